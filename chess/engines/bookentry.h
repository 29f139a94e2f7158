#pragma once
// The entries of an opening book: the game counts of one position by its book
// key, and the comparators that keep a book sorted (the book is book.h).

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>

#include "torvbase/clspcollection.h"
#include "torvbase/clsstring.h"

namespace trvChess {

// Book counters can come from files near the top of the range: sums saturate.
constexpr std::int32_t SaturatedAdd(std::int32_t x, std::int32_t y) {
    const std::int64_t sum = std::int64_t{x} + y;
    if (sum > INT32_MAX) return INT32_MAX;
    if (sum < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(sum);
}

// Adds game counters to counters, each to the one at its place, saturating;
// both sides are std::tie of a record's counters (entry, file record, FEN counts).
template <typename... To, typename... Add>
constexpr void AddCounts(const std::tuple<To&...>& to, const std::tuple<Add&...>& add) {
    static_assert(sizeof...(To) == sizeof...(Add), "one added counter a counter");
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((std::get<I>(to) = SaturatedAdd(std::get<I>(to), std::get<I>(add))), ...);
    }
    (std::index_sequence_for<To...>{});
}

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

    // Adds games to the counters, saturating.
    void AddCounts(std::int32_t a, std::int32_t b, std::int32_t c) { trvChess::AddCounts(std::tie(A, B, C), std::tie(a, b, c)); }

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

}  // namespace trvChess
