// Counting games into an opening book.
#include "chess/games/book_builder.h"

#include <algorithm>
#include <string_view>
#include <tuple>

#include "chess/engines/bookentry.h"
#include "chess/engines/game_result.h"
#include "chess/games/game.h"
#include "torvbase/text.h"

namespace trvChess {

using torvbase::clsString;
using torvbase::text::View;

namespace {

// Whether White makes the first move of the game (no FEN tag, or one with
// White to move).
bool WhiteMovesFirst(const clsGame& game) {
    // The side to move is the FEN's second field. A missing tag, a FEN cut off after its first
    // field, or a letter other than 'b' all count as White to move.
    const clsString fen = game.Tags.Get("FEN");
    const std::string_view v = View(fen);
    const std::size_t blank = v.find(' ');
    return blank == std::string_view::npos || blank + 1 >= v.size() || v[blank + 1] != 'b';
}

// The book codes of a game's result: 2 won, 1 drawn, 0 lost or no result.
void BookCodes(int result, int& white, int& black) {
    // Both codes start at 0, so the losing side needs no assignment. The unfinished flag is tested
    // first and overrides any other flag: such a game leaves 0 and 0.
    white = black = 0;
    if (result & RESULT_UNFINISHED) return;
    if (result & RESULT_DRAW) {
        white = black = 1;
    } else if (result & RESULT_DECISIVE) {
        if (result & RESULT_WHITE_WON)
            white = 2;
        else if (result & RESULT_BLACK_WON)
            black = 2;
    }
}

}  // namespace

// The entries are copied out as records before the book is emptied, and Merge then puts them back
// as new keys. Duplicates in the old book are added together on the way, and null slots are
// skipped.
BookBuilder::BookBuilder(clsBook& book) : book_(book) {
    if (book_.GetCount() == 0) return;
    for (int i = 0; i < book_.GetCount(); ++i)
        if (const clsBookEntry* e = book_.Items[i]) batch_.push_back({e->A, e->B, e->C, e->Key});
    book_.Clear(false);
    Merge();
}

// keys[0] is the position after the first move, so it belongs to the side that moved first, and
// the side flips with every key. After a FEN with Black to move, keys[0] is Black's and keys[1]
// White's.
void BookBuilder::AddGame(const std::vector<std::uint64_t>& keys, const clsGame& game) {
    int white, black;
    BookCodes(game.Result, white, black);
    bool whiteMoved = WhiteMovesFirst(game);
    for (const std::uint64_t key : keys) {
        Add(BookCredit(key, white, black, whiteMoved));
        whiteMoved = !whiteMoved;
    }
}

void BookBuilder::Add(const BookRecord& r) {
    // Reserving the whole limit at once keeps push_back from growing the vector in steps that
    // could overshoot it.
    if (batch_.capacity() < limit_) batch_.reserve(limit_);
    batch_.push_back(r);
    if (batch_.size() >= limit_) Merge();
}

// Records added since the last merge are not in the book until this runs, so call it before the
// book is used.
void BookBuilder::Finish() {
    Merge();
    batch_ = {};
}

// Works in two passes and relies on the book being sorted by key. The first walks batch and book
// forward together, adding up known keys and packing the new ones at the front of the batch; the
// second moves those into the book.
void BookBuilder::Merge() {
    if (batch_.empty()) return;
    std::sort(batch_.begin(), batch_.end(), [](const BookRecord& x, const BookRecord& y) { return x.key < y.key; });
    // One record per key; a key the book holds goes into its entry.
    std::size_t fresh = 0;
    const int count = book_.GetCount();
    int i = 0;
    for (std::size_t j = 0; j < batch_.size(); ++j) {
        const BookRecord& r = batch_[j];
        if (fresh > 0 && batch_[fresh - 1].key == r.key) {
            BookRecord& to = batch_[fresh - 1];
            AddCounts(std::tie(to.a, to.b, to.c), std::tie(r.a, r.b, r.c));
            continue;
        }
        while (i < count && book_.Items[i]->Key < r.key) ++i;
        // i stays on this entry, so further records with the same key are added to it too.
        if (i < count && book_.Items[i]->Key == r.key) {
            book_.Items[i]->AddCounts(r.a, r.b, r.c);
            continue;
        }
        // fresh never exceeds j, so packing overwrites only records already handled.
        batch_[fresh++] = r;
    }
    batch_.resize(fresh);
    if (fresh == 0 || !book_.Reserve(count + static_cast<int>(fresh))) {
        batch_.clear();
        return;
    }
    // The new keys merged in from the back.
    int k = count + static_cast<int>(fresh);
    i = count;
    std::size_t j = fresh;
    // Filling from the back moves each entry before its slot is reused. With keys 10 and 30 in the
    // book and 20 new, 30 goes to slot 2 and 20 to slot 1; then j is 0 and 10 is already in place.
    while (j > 0) {
        if (i > 0 && book_.Items[i - 1]->Key > batch_[j - 1].key) {
            book_.Items[--k] = book_.Items[--i];
        } else {
            const BookRecord& r = batch_[--j];
            book_.Items[--k] = new clsBookEntry(r.key, r.a, r.b, r.c);
        }
    }
    book_.Count = count + static_cast<int>(fresh);
    batch_.clear();
    // A book of 100000 entries gives a limit of 25000; at 32768 entries or fewer the minimum of
    // 8192 holds.
    limit_ = std::max(MinBatch, static_cast<std::size_t>(book_.Count) / 4);
}

}  // namespace trvChess
