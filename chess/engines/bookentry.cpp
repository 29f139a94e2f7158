/*
 * Orders book entries by rank: plain entries compare by key, while two clsBookEntryExt compare by
 * Score(), so different moves with the same score count as equal. The comparators put null first
 * and ask the left entry's virtual methods.
 */
#include "chess/engines/bookentry.h"

#include <cstdint>

namespace trvChess {

// Summing in 64 bits keeps large counters from overflowing; division truncates: A=3, B=1, C=2
// gives 8 * 500 / 6 = 666.
std::int32_t clsBookEntryExt::Score() const {
    const std::int64_t games = static_cast<std::int64_t>(A) + B + C;
    if (games == 0) return 0;
    return static_cast<std::int32_t>((2 * static_cast<std::int64_t>(A) + C) * 500 / games);
}

bool clsBookEntryExt::IsEqual(const clsBookEntry& other) const {
    const auto* ext = dynamic_cast<const clsBookEntryExt*>(&other);
    return ext ? Score() == ext->Score() : Key == other.Key;
}

bool clsBookEntryExt::IsGreater(const clsBookEntry& other) const {
    const auto* ext = dynamic_cast<const clsBookEntryExt*>(&other);
    return ext ? Score() > ext->Score() : Key > other.Key;
}

int CompareBookEntries(const clsBookEntry* x, const clsBookEntry* y) {
    if (!x) return y ? -1 : 0;
    if (!y) return 1;
    if (x->IsEqual(*y)) return 0;
    return x->IsGreater(*y) ? 1 : -1;
}

int CompareBookEntryPointers(const void* x, const void* y) {
    return CompareBookEntries(*static_cast<const clsBookEntry* const*>(x), *static_cast<const clsBookEntry* const*>(y));
}

}  // namespace trvChess
