/*
 * Keeps the entries in one heap array: the first Count slots are in use, and those behind them up
 * to Capacity hold 0. Add and InsertAt get room through GrowForOne, which relies on Reserve; SetAt
 * calls Reserve itself. Growing replaces the array, so a pointer obtained from GetAt must not be
 * used afterwards. Clear, SetAt and RemoveAt give entries up through ReleaseEntry, which does
 * nothing for a collection that doesn't own them.
 */
#include "torvbase/clsvcollection.h"

#include <algorithm>
#include <climits>
#include <new>
#include <utility>

namespace torvbase {

clsVCollection::~clsVCollection() { Clear(true); }

clsVCollection& clsVCollection::Assign(const clsVCollection& other) {
    if (&other == this) return *this;
    // Must run while Owns still has its old value: were the flag cleared first, the objects this
    // collection owned would never be released. The self-check above keeps this call from
    // destroying the entries about to be copied.
    Clear(true);
    if (other.Owns && other.Release) Owns = false;
    for (int i = 0; i < other.Count; ++i) Add(other.Entries[i]);
    return *this;
}

clsVCollection::Entry* clsVCollection::GetAt(int index) const {
    if (index < 0 || index >= Count) return nullptr;
    return &Entries[index];
}

bool clsVCollection::Reserve(int capacity) {
    if (capacity <= Capacity) return true;
    Entry* fresh = new (std::nothrow) Entry[static_cast<std::size_t>(capacity)];
    if (!fresh) return false;
    // Fills the spare slots too, which keeps everything behind Count at 0. If the allocation
    // fails, the old array and its entries stay as they were.
    for (int i = 0; i < capacity; ++i) InitEntry(&fresh[i]);
    std::copy(Entries, Entries + Count, fresh);
    delete[] Entries;
    Entries = fresh;
    Capacity = capacity;
    return true;
}

bool clsVCollection::GrowForOne() {
    if (Count < Capacity) return true;
    // Grows by about a quarter plus one: a full array of 8 goes to 41 / 4 + 1 = 11, an empty one
    // to 1. The sum is done in long long so that a large Count can't overflow before the INT_MAX
    // test.
    const long long wanted = std::max((static_cast<long long>(Count) * 5 + 1) / 4 + 1, 1LL);
    if (wanted > INT_MAX) return false;
    return Reserve(static_cast<int>(wanted));
}

void clsVCollection::Clear(bool release) {
    if (release) {
        for (int i = 0; i < Count; ++i) ReleaseEntry(&Entries[i]);
    }
    delete[] Entries;
    Entries = nullptr;
    Count = Capacity = 0;
}

int clsVCollection::Add(Entry value) {
    if (!GrowForOne()) return -1;
    Entries[Count] = value;
    return Count++;
}

int clsVCollection::InsertAt(Entry value, int index) {
    if (!GrowForOne()) return -1;
    // An index outside 0..Count means append, so the caller should use the returned position, not
    // the one it passed.
    if (index < 0 || index > Count) index = Count;
    // Runs from the end downward so that each entry is copied before its slot is overwritten.
    for (int i = Count; i > index; --i) Entries[i] = Entries[i - 1];
    Entries[index] = value;
    ++Count;
    return index;
}

void clsVCollection::SetAt(int index, Entry value, bool grow) {
    if (index < 0) return;
    // Storing the same value again must not reach ReleaseEntry, which would delete the object and
    // then keep its dangling pointer.
    if (index < Count && Entries[index] == value) return;
    if (index >= Count) {
        if (!grow) return;
        // INT_MAX is refused because index + 1 would overflow. With Count 2, setting index 5
        // leaves slots 2 to 4 empty and makes Count 6.
        if (index == INT_MAX || !Reserve(std::max(index + 1, Capacity))) return;
        while (Count <= index) InitEntry(&Entries[Count++]);
    }
    ReleaseEntry(&Entries[index]);
    Entries[index] = value;
}

bool clsVCollection::RemoveAt(int index, bool shift) {
    if (index < 0 || index >= Count) return false;
    ReleaseEntry(&Entries[index]);
    if (shift || index == Count - 1) {
        for (int i = index; i < Count - 1; ++i) Entries[i] = Entries[i + 1];
        InitEntry(&Entries[--Count]);
    }
    return true;
}

void clsVCollection::Compact() {
    int kept = 0;
    for (int i = 0; i < Count; ++i) {
        if (Entries[i] != 0) Entries[kept++] = Entries[i];
    }
    // The vacated tail still holds copies of entries that moved down; zeroing it leaves each
    // object with a single slot.
    for (int i = kept; i < Count; ++i) InitEntry(&Entries[i]);
    Count = kept;
}

bool clsVCollection::Swap(int i, int j) {
    if (i < 0 || j < 0 || i >= Count || j >= Count) return false;
    std::swap(Entries[i], Entries[j]);
    return true;
}

// The target is the final position: moving 0 to 2 in a b c d gives b c a d.
bool clsVCollection::Move(int from, int to) {
    if (from < 0 || to < 0 || from >= Count || to >= Count || from == to) return false;
    const Entry moved = Entries[from];
    if (from < to) {
        for (int i = from; i < to; ++i) Entries[i] = Entries[i + 1];
    } else {
        for (int i = from; i > to; --i) Entries[i] = Entries[i - 1];
    }
    Entries[to] = moved;
    return true;
}

int clsVCollection::IndexOf(Entry value) const {
    if (value == 0) return -1;
    for (int i = 0; i < Count; ++i) {
        if (Entries[i] == value) return i;
    }
    return -1;
}

void clsVCollection::Sort(CompareFunction compare) {
    if (Count < 2 || !compare) return;
    // Drops the empty entries first, so the callback gets no 0 to compare, and Count may be
    // smaller after sorting.
    Compact();
    QuickSort(0, Count - 1, compare);
}

// Three-way quicksort. Small ranges are ordered directly; larger ones take the
// median of the first, middle and last entry as pivot (so sorted input stays
// fast), gather the entries equal to it in the middle, and recurse into the
// smaller side while looping on the larger, so the depth stays logarithmic.
void clsVCollection::QuickSort(int lo, int hi, CompareFunction compare) {
    Entry* e = Entries;
    const auto cmp = [&](int a, int b) { return compare(&e[a], &e[b]); };
    while (hi - lo + 1 >= 2) {
        const int n = hi - lo + 1;
        if (n == 2) {
            if (cmp(lo, hi) > 0) std::swap(e[lo], e[hi]);
            return;
        }
        if (n == 3) {
            const int m = lo + 1;
            if (cmp(lo, hi) > 0) std::swap(e[lo], e[hi]);
            if (cmp(m, hi) > 0) std::swap(e[m], e[hi]);
            if (cmp(lo, m) > 0) std::swap(e[lo], e[m]);
            return;
        }
        // Median of three into hi.
        const int mid = lo + (hi - lo) / 2;
        if (cmp(mid, lo) < 0) std::swap(e[mid], e[lo]);
        if (cmp(hi, lo) < 0) std::swap(e[hi], e[lo]);
        // The smallest of the three is at lo by now, so the smaller of mid and hi is the median.
        if (cmp(mid, hi) < 0) std::swap(e[mid], e[hi]);
        // Dutch-flag partition of lo..hi-1 around the pivot at hi:
        // [lo, lt) below, [lt, i) equal, (gt, hi-1] above.
        const Entry pivot = e[hi];
        int lt = lo, i = lo, gt = hi - 1;
        while (i <= gt) {
            const int c = compare(&e[i], &pivot);
            if (c < 0) {
                std::swap(e[lt++], e[i++]);
            } else if (c > 0) {
                // i stays put because the entry swapped in from gt hasn't been compared yet.
                std::swap(e[i], e[gt--]);
            } else {
                ++i;
            }
        }
        // The pivot joins the equal block.
        std::swap(e[gt + 1], e[hi]);
        // Keys 5 2 5 9 5 become 2 5 5 5 9 here with lt = 1 and gt = 2, leaving 0..0 and 4..4 to
        // sort.
        const int lowerHi = lt - 1;
        const int upperLo = gt + 2;
        if (lowerHi - lo < hi - upperLo) {
            QuickSort(lo, lowerHi, compare);
            lo = upperLo;
        } else {
            QuickSort(upperLo, hi, compare);
            hi = lowerHi;
        }
    }
}

}  // namespace torvbase
