/*
 * Pins down how clsPCollection keeps an array of item pointers: growth, reserving, removal,
 * insertion, ownership and copying. The tests fill a list through Add, InsertAt, SetAt or AddValue
 * and then compare Count, Capacity and the slots in Items. A list owns its items unless OwnsItems
 * is cleared, which is why the new expressions here have no matching delete. The deletion checks
 * rest on the live count in Tracked, a shared static that a test sets to zero before it builds its
 * list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "torvbase/clspcollection.h"

using torvbase::clsPCollection;

namespace {

// Counts live instances so tests can see which items a list deleted.
struct Tracked {
    static int alive;
    int value;
    explicit Tracked(int v) : value(v) { ++alive; }
    // Copies must be counted too, since the destructor lowers the count for them as well;
    // otherwise one copy would push the count below the true number.
    Tracked(const Tracked& o) : value(o.value) { ++alive; }
    ~Tracked() { --alive; }
};
int Tracked::alive = 0;

// A null slot shows as -999, so one comparison covers both values and holes. Test data must not
// use -999 as a real value.
std::vector<int> Values(const clsPCollection<int>& list) {
    std::vector<int> out;
    for (int i = 0; i < list.Count; ++i) out.push_back(list.Items[i] ? *list.Items[i] : -999);
    return out;
}

}  // namespace

TEST(PCollection, GrowthRunsByAQuarterPlusOne) {
    clsPCollection<int> list;
    EXPECT_EQ(list.Items, nullptr);
    std::vector<int> caps;
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(list.Add(new int(i)), i);
        // Only changes of capacity are noted, so the result is the series of array sizes and not
        // one size per item.
        if (caps.empty() || caps.back() != list.Capacity) caps.push_back(list.Capacity);
    }
    // A full array of n slots grows to n*5/4+1 in whole numbers: 4 gives 5+1=6, 6 gives 7+1=8, 11
    // gives 13+1=14. The fifteenth item finds 14 slots full and leads to 18.
    EXPECT_EQ(caps, (std::vector<int>{1, 2, 3, 4, 6, 8, 11, 14, 18}));
    EXPECT_EQ(list.Count, 15);
}

TEST(PCollection, ReserveRules) {
    clsPCollection<int> list;
    EXPECT_TRUE(list.Reserve(0));  // no array yet: at least one slot
    EXPECT_EQ(list.Capacity, 1);
    for (int i = 0; i < 4; ++i) list.Add(new int(i));
    // Four adds from one slot go 1, 2, 3, 4, so count and capacity are both 4 here. That makes 3
    // the nearest refused size and 4 the nearest size that changes nothing.
    const int cap = list.Capacity;
    int** before = list.Items;
    EXPECT_FALSE(list.Reserve(3));   // below the count
    EXPECT_TRUE(list.Reserve(cap));  // not above the capacity: unchanged
    EXPECT_EQ(list.Items, before);
    EXPECT_TRUE(list.Reserve(cap + 10));
    // An explicit reserve takes the exact size asked for, here 14, and not a size from the growth
    // rule.
    EXPECT_EQ(list.Capacity, cap + 10);
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2, 3}));
    for (int i = list.Count; i < list.Capacity; ++i) EXPECT_EQ(list.Items[i], nullptr);
}

// Past the large-array size the array is grown in place or remapped: the
// items stay, slots past the count read null, also after a removal.
TEST(PCollection, LargeArraysKeepTheirItemsWhenGrown) {
    clsPCollection<int> list;
    const int large = static_cast<int>(clsPCollection<int>::LargeArrayBytes / sizeof(int*));
    // Three times the threshold makes Add itself cross from a small to a large array and then grow
    // the large one further.
    for (int i = 0; i < 3 * large; ++i) ASSERT_EQ(list.Add(new int(i)), i);
    EXPECT_TRUE(list.Reserve(list.Count + large));
    bool kept = true;
    for (int i = 0; i < list.Count; ++i) kept = kept && list.Items[i] && *list.Items[i] == i;
    EXPECT_TRUE(kept);
    // The removed item's slot held a pointer. It is now the first slot past the count, so the loop
    // below would catch a stale value carried along by the next growth.
    EXPECT_TRUE(list.RemoveAt(list.Count - 1));
    EXPECT_TRUE(list.Reserve(list.Capacity + large));
    for (int i = list.Count; i < list.Capacity; ++i) ASSERT_EQ(list.Items[i], nullptr) << i;
}

TEST(PCollection, RemoveAtShiftsAndDropsTrailingEmptySlots) {
    clsPCollection<int> list;
    list.Add(new int(1));
    list.Add(new int(2));
    list.Add(new int(3));
    EXPECT_TRUE(list.RemoveAt(1));
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
    // Two items are left, so index 2 equals the count and is refused just like a negative one.
    EXPECT_FALSE(list.RemoveAt(2));
    EXPECT_FALSE(list.RemoveAt(-1));

    clsPCollection<int> holes;
    holes.Add(new int(7));
    holes.Add(nullptr);
    holes.Add(new int(8));
    EXPECT_TRUE(holes.RemoveAt(2));
    EXPECT_EQ(holes.Count, 1);  // the null slot before the last went too
    EXPECT_EQ(*holes.Items[0], 7);
}

TEST(PCollection, InsertAt) {
    clsPCollection<int> list;
    EXPECT_EQ(list.InsertAt(new int(5), 3), 0);  // no array: appends at the count
    EXPECT_GE(list.Capacity, 4);                 // reserved index + 1 slots
    list.Clear(false);
    list.Add(new int(1));
    list.Add(new int(2));
    EXPECT_EQ(list.InsertAt(new int(9), 0), 0);
    EXPECT_EQ(list.InsertAt(new int(4), -1), 3);
    // With 9, 1, 2, 4 in place, index 2 puts 6 before the 2 and shifts the rest up by one.
    EXPECT_EQ(list.InsertAt(new int(6), 2), 2);
    EXPECT_EQ(Values(list), (std::vector<int>{9, 1, 6, 2, 4}));
    EXPECT_EQ(list.InsertAt(new int(8), 99), 5);  // past the count appends
}

// Follows the live count through removal, clearing and destruction for an owning list, then
// repeats removal and destruction with a list that only borrows.
TEST(PCollection, OwnershipDecidesWhatIsDeleted) {
    Tracked::alive = 0;
    {
        clsPCollection<Tracked> owning;
        owning.Add(new Tracked(1));
        owning.Add(new Tracked(2));
        owning.Add(new Tracked(3));
        owning.RemoveAt(0);
        EXPECT_EQ(Tracked::alive, 2);
        const int cap = owning.Capacity;
        owning.Clear(true);
        EXPECT_EQ(Tracked::alive, 0);
        EXPECT_EQ(owning.Capacity, cap);  // array kept: next append does not reallocate
        Tracked** array = owning.Items;
        owning.Add(new Tracked(4));
        EXPECT_EQ(owning.Items, array);
    }
    EXPECT_EQ(Tracked::alive, 0);  // the destructor deleted the last item

    Tracked a(1), b(2);
    {
        clsPCollection<Tracked> borrowed;
        // Must be set before the list removes anything or is destroyed: a and b live on the stack,
        // and deleting them would be undefined behavior.
        borrowed.OwnsItems = false;
        borrowed.Add(&a);
        borrowed.Add(&b);
        borrowed.RemoveAt(0);
    }
    EXPECT_EQ(Tracked::alive, 2);
}

// Reading outside the list gives null, the same answer as for an empty slot, so only Count tells
// the two apart. Writing past the end extends the list; a negative index is refused.
TEST(PCollection, ReadAtAndSetAt) {
    clsPCollection<double> list;
    EXPECT_EQ(list.GetAt(0), nullptr);
    EXPECT_TRUE(list.SetAt(3, new double(2.5)));  // grows with empty slots
    EXPECT_EQ(list.Count, 4);
    EXPECT_EQ(list.GetAt(0), nullptr);
    ASSERT_NE(list.GetAt(3), nullptr);
    EXPECT_EQ(*list.GetAt(3), 2.5);
    EXPECT_EQ(list.GetAt(4), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    double* same = list.GetAt(3);
    // Deleting the old item without comparing pointers first would leave the slot pointing at
    // freed memory, and the next line would read it.
    EXPECT_TRUE(list.SetAt(3, same));  // the same item is kept, not deleted
    EXPECT_EQ(*list.GetAt(3), 2.5);
    EXPECT_TRUE(list.SetAt(3, new double(7.0)));  // the old owned item goes
    EXPECT_EQ(*list.GetAt(3), 7.0);
    EXPECT_FALSE(list.SetAt(-1, nullptr));

    Tracked::alive = 0;
    clsPCollection<Tracked> fields;
    fields.Add(new Tracked(1));
    fields.SetAt(0, new Tracked(2));
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_EQ(fields.GetAt(0)->value, 2);
}

TEST(PCollection, AddValueMakesSeparateCopies) {
    clsPCollection<unsigned long long> keys;
    EXPECT_EQ(keys.AddValue(5ULL, 0), -1);
    EXPECT_EQ(keys.Count, 0);
    EXPECT_EQ(keys.AddValue(0xFFFFFFFFFFFFFFFFULL, 3), 0);
    // The return value is the index of the first copy added: three copies fill 0 to 2, so this one
    // lands at 3.
    EXPECT_EQ(keys.AddValue(1ULL, 1), 3);
    ASSERT_EQ(keys.Count, 4);
    EXPECT_NE(keys.Items[0], keys.Items[1]);
    *keys.Items[0] = 0;
    EXPECT_EQ(*keys.Items[1], 0xFFFFFFFFFFFFFFFFULL);
}

TEST(PCollection, CopyOfOwningListIsDeep) {
    clsPCollection<int> a;
    a.Add(new int(1));
    a.Add(nullptr);
    a.Add(new int(3));
    // An owning copy needs its own items, or both destructors would delete the same pointers. Null
    // slots are copied as null and keep their positions.
    clsPCollection<int> b(a);
    ASSERT_EQ(b.Count, 3);
    EXPECT_NE(b.Items[0], a.Items[0]);
    EXPECT_EQ(b.Items[1], nullptr);
    *a.Items[0] = 10;
    EXPECT_EQ(*b.Items[0], 1);
    // The move hands over the array and leaves the source empty with a null Items, so the source's
    // destructor has nothing left to delete.
    clsPCollection<int> c(std::move(b));
    EXPECT_EQ(b.Count, 0);
    EXPECT_EQ(b.Items, nullptr);
    EXPECT_EQ(Values(c), (std::vector<int>{1, -999, 3}));
}
