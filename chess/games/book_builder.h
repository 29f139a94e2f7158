#pragma once
// BookBuilder: counts games into an opening book. The records of the latest
// games are gathered in a batch, which is sorted and merged into the book's
// sorted entries as it fills. The book holds each key once; the batch stays
// small, so memory is the book's own.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "chess/engines/book.h"
#include "chess/engines/bookfile.h"

namespace trvChess {

class clsGame;

class BookBuilder {
public:
    // Entries already in the book are taken in again, so that it is sorted
    // with each key once before the merges.
    explicit BookBuilder(clsBook& book);
    BookBuilder(const BookBuilder&) = delete;
    BookBuilder& operator=(const BookBuilder&) = delete;

    // The book records of a game, keys holding the position after each of
    // its moves: each position credited to the side that moved into it.
    void AddGame(const std::vector<std::uint64_t>& keys, const clsGame& game);
    void Add(const BookRecord& r);
    // Merges what is left of the batch.
    void Finish();

private:
    void Merge();

    // A batch is merged at a quarter of the book (at least MinBatch records),
    // and held in exactly that room.
    static constexpr std::size_t MinBatch = std::size_t{1} << 13;
    clsBook& book_;
    std::vector<BookRecord> batch_;
    std::size_t limit_ = MinBatch;
};

}  // namespace trvChess
