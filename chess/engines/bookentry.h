#pragma once
// Opening book in memory: entries keyed by the book key, kept sorted ascending.

#include <cstdint>

#include "torvbase/clspcollection.h"
#include "torvbase/clsstring.h"

namespace trvChess {

class clsEngineInterface;

class clsBookEntry {
public:
    std::int32_t A = 0;  // games won by the side that moved into the position
    std::int32_t B = 0;  // games lost by that side
    std::int32_t C = 0;  // games drawn or without result
    std::uint64_t Key = 0;

    clsBookEntry() = default;
    clsBookEntry(std::uint64_t key, std::int32_t a, std::int32_t b, std::int32_t c) : A(a), B(b), C(c), Key(key) {}
    clsBookEntry(const clsBookEntry&) = default;
    clsBookEntry& operator=(const clsBookEntry&) = default;
    virtual ~clsBookEntry() = default;

    virtual bool IsEqual(const clsBookEntry& other) const { return Key == other.Key; }
    virtual bool IsGreater(const clsBookEntry& other) const { return Key > other.Key; }
};

// An entry with the move that leads into its position; ordered by score.
class clsBookEntryExt : public clsBookEntry {
public:
    torvbase::clsString Text;  // long move text

    clsBookEntryExt() = default;
    clsBookEntryExt(const clsBookEntry& entry, const torvbase::clsString& text) : clsBookEntry(entry), Text(text) {}
    ~clsBookEntryExt() override = default;

    // Per-mille of the points won by the mover, a draw counting half; 0 without games.
    std::int32_t Score() const;
    bool IsEqual(const clsBookEntry& other) const override;
    bool IsGreater(const clsBookEntry& other) const override;
};

// Comparator for sorting and binary search over arrays of entry pointers: a null
// entry is less than any entry; otherwise each entry's own IsEqual / IsGreater decide.
int CompareBookEntries(const clsBookEntry* x, const clsBookEntry* y);
// The same for qsort / bsearch on arrays of clsBookEntry*.
int CompareBookEntryPointers(const void* x, const void* y);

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
    // Book files (bookfile.cpp).
    bool SaveToFile(const torvbase::clsString& path, int limit) const;
    bool LoadFromFile(const torvbase::clsString& path, int limit);
    bool ReloadFromFile(const torvbase::clsString& path, int limit);
};

}  // namespace trvChess
