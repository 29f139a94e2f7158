#pragma once
// clsBook: an opening book in memory, its entries keyed by the book key and
// kept sorted ascending.

#include <cstdint>
#include <string>

#include "chess/engines/bookentry.h"
#include "chess/engines/bookfile.h"
#include "torvbase/clspcollection.h"
#include "torvbase/clsstring.h"

namespace trvChess {

class clsEngineInterface;

// The credit of the position after a move for a game's result, given as book
// codes (2 won, 1 drawn, 0 lost or no result): won (A) or lost (B) for the
// side that made the move when the codes differ, else drawn or without
// result (C).
inline BookRecord BookCredit(std::uint64_t key, int whiteResult, int blackResult, bool whiteMoved) {
    BookRecord r;
    r.key = key;
    if (whiteResult != blackResult) {
        const bool moverWon = whiteMoved == (whiteResult == 2);
        r.a = moverWon ? 1 : 0;
        r.b = moverWon ? 0 : 1;
    } else {
        r.c = 1;
    }
    return r;
}

class clsBook : public torvbase::clsPCollection<clsBookEntry> {
public:
    clsBook() { OwnsItems = true; }
    clsBook(const clsBook&) = delete;
    clsBook& operator=(const clsBook&) = delete;
    clsBook(clsBook&&) noexcept = default;
    clsBook& operator=(clsBook&&) noexcept = default;

    // Sorted insert of an owned entry, or merge into the entry with its key (the
    // new entry is then deleted); returns the entry that stays in the book.
    clsBookEntry* AddEntry(clsBookEntry* entry);
    // A new book with the entries of both (both must be sorted); the caller owns it.
    clsBook* MergeWith(const clsBook& other) const;
    // The entry with the key, or null (binary search).
    clsBookEntry* Find(std::uint64_t key) const;

    // Counts one game given as move text from the start position (book.cpp).
    int AddGame(clsEngineInterface* engine, const torvbase::clsString& moves, int whiteResult, int blackResult);
    // Book files (their byte form is bookfile.h); a path as a user writes it,
    // "\\" read as a separator. A save puts a new file in place (a link there
    // is replaced, never followed); false when it could not be written whole.
    bool SaveToFile(const torvbase::clsString& path, int limit) const;
    bool LoadFromFile(const torvbase::clsString& path, int limit);
    // The same with a path as the file system names it (from a folder
    // listing): every character of a name is part of it.
    bool SaveToPath(const std::string& path, int limit) const;
    bool LoadFromPath(const std::string& path, int limit);
    bool ReloadFromFile(const torvbase::clsString& path, int limit);
};

}  // namespace trvChess
