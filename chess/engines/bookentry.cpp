#include "chess/engines/bookentry.h"

#include <cstdint>
#include <new>

namespace trvChess {

namespace {
// Counters from book files can be near the top of the range; sums saturate.
std::int32_t SatAdd(std::int32_t x, std::int32_t y) {
    const std::int64_t sum = static_cast<std::int64_t>(x) + y;
    if (sum > INT32_MAX) return INT32_MAX;
    if (sum < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(sum);
}
}  // namespace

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

clsBookEntry* clsBook::AddEntry(clsBookEntry* entry) {
    if (!entry) return nullptr;
    int lo = 0, hi = Count, pos = -1;
    while (hi - lo >= 9) {
        const int mid = (lo + hi) / 2;
        const clsBookEntry* at = Items[mid];
        if (CompareBookEntries(entry, at) > 0) {
            lo = mid;
        } else if (at && entry->IsEqual(*at)) {
            pos = mid;
            break;
        } else {
            hi = mid;
        }
    }
    if (pos < 0) {
        pos = hi;
        for (int i = lo; i < hi; ++i) {
            if (Items[i] && CompareBookEntries(Items[i], entry) >= 0) {
                pos = i;
                break;
            }
        }
    }
    clsBookEntry* at = GetAt(pos);
    if (at && at->Key == entry->Key) {
        at->A = SatAdd(at->A, entry->A);
        at->B = SatAdd(at->B, entry->B);
        at->C = SatAdd(at->C, entry->C);
        at->Key = entry->Key;
        if (entry != at) delete entry;
        return at;
    }
    if (InsertAt(entry, pos) < 0) {
        delete entry;
        return nullptr;
    }
    return entry;
}

clsBook* clsBook::MergeWith(const clsBook& other) const {
    auto* merged = new (std::nothrow) clsBook();
    if (!merged) return nullptr;
    int i = 0, j = 0;
    while (i < Count || j < other.Count) {
        const clsBookEntry* x = i < Count ? Items[i] : nullptr;
        const clsBookEntry* y = j < other.Count ? other.Items[j] : nullptr;
        if (i < Count && !x) { ++i; continue; }
        if (j < other.Count && !y) { ++j; continue; }
        clsBookEntry* fresh = nullptr;
        if (x && (!y || x->Key < y->Key)) {
            fresh = new (std::nothrow) clsBookEntry(x->Key, x->A, x->B, x->C);
            ++i;
        } else if (y && (!x || y->Key < x->Key)) {
            fresh = new (std::nothrow) clsBookEntry(y->Key, y->A, y->B, y->C);
            ++j;
        } else {
            fresh = new (std::nothrow) clsBookEntry(x->Key, SatAdd(x->A, y->A), SatAdd(x->B, y->B), SatAdd(x->C, y->C));
            ++i;
            ++j;
        }
        if (fresh && merged->Add(fresh) < 0) delete fresh;
    }
    return merged;
}

clsBookEntry* clsBook::Find(std::uint64_t key) const {
    int lo = 0, hi = Count - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        clsBookEntry* at = Items[mid];
        if (!at) return nullptr;
        if (at->Key == key) return at;
        if (at->Key < key)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

}  // namespace trvChess
