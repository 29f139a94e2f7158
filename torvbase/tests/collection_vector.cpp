// The vector of 8-byte entries: growth, removal with and without shifting,
// compaction, moves, ownership, and the sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "torvbase/clsvcollection.h"

using torvbase::clsVCollection;
using Entry = clsVCollection::Entry;

namespace {

// Copies the entries up to the count, empty ones included as 0, so a comparison covers order,
// holes and length together.
std::vector<Entry> Entries(const clsVCollection& c) {
    std::vector<Entry> out;
    for (int i = 0; i < c.GetCount(); ++i) out.push_back(*c.GetAt(i));
    return out;
}

// Shared by the tests that count releases; each sets it to zero before building its collections.
int g_released = 0;
// Gets the address of the slot and empties it, so the entry reads as 0 afterwards.
void CountRelease(Entry* e) {
    ++g_released;
    *e = 0;
}

int g_compares = 0;
// Compares instead of subtracting, because the difference of two 8-byte entries need not fit the
// int result.
int Ascending(const Entry* a, const Entry* b) {
    ++g_compares;
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

TEST(VectorCollection, GrowthFollowsTheQuarterRule) {
    clsVCollection c;
    std::vector<int> capacities;
    for (int i = 1; i <= 7; ++i) {
        c.Add(static_cast<Entry>(i));
        capacities.push_back(c.GetCapacity());
    }
    // (count*5+1)/4+1 when full: 0 -> 1, 1 -> 2, 2 -> 3, 3 -> 5, 5 -> 7
    EXPECT_EQ(capacities, (std::vector<int>{1, 2, 3, 5, 5, 7, 7}));
    clsVCollection four;
    // Adding one by one jumps from 3 to 5 slots, so a capacity of 4 has to be reserved to test
    // growth from there: (4*5+1)/4+1 is 6.
    ASSERT_TRUE(four.Reserve(4));
    for (Entry v : {1, 2, 3, 4}) four.Add(v);
    ASSERT_EQ(four.GetCapacity(), 4);
    four.Add(5);
    EXPECT_EQ(four.GetCapacity(), 6);  // 4 -> 6
}

TEST(VectorCollection, EmptyEntriesAreNeverFoundAndCompactAway) {
    clsVCollection c;
    for (Entry v : {5, 0, 7, 0}) c.Add(v);
    // Slots 1 and 3 do hold 0, yet the search reports nothing, because 0 marks an empty entry and
    // is not a value to look for.
    EXPECT_EQ(c.IndexOf(0), -1);
    EXPECT_EQ(c.IndexOf(7), 2);
    c.Compact();
    EXPECT_EQ(Entries(c), (std::vector<Entry>{5, 7}));
    EXPECT_EQ(c.GetCount(), 2);
}

TEST(VectorCollection, RemoveWithoutShiftKeepsTheSlotUnlessLast) {
    g_released = 0;
    clsVCollection c(&CountRelease, true);
    c.Add(10);
    c.Add(20);
    // Without shifting, the slot is emptied and later entries keep their indexes, so the count
    // stays 2.
    EXPECT_TRUE(c.RemoveAt(0, false));
    EXPECT_EQ(g_released, 1);
    EXPECT_EQ(Entries(c), (std::vector<Entry>{0, 20}));
    EXPECT_TRUE(c.RemoveAt(1, false));
    // Removing the last entry lowers the count by one only; the empty entry that is now last
    // stays.
    EXPECT_EQ(Entries(c), (std::vector<Entry>{0}));
    EXPECT_FALSE(c.RemoveAt(5, true));
    // The emptied entry is not released again.
    c.Clear(true);
    EXPECT_EQ(g_released, 2);
}

TEST(VectorCollection, InsertSetMoveSwap) {
    clsVCollection c;
    for (Entry v : {1, 2, 3}) c.Add(v);
    EXPECT_EQ(c.InsertAt(9, 1), 1);
    EXPECT_EQ(c.InsertAt(8, -1), 4);
    EXPECT_EQ(c.InsertAt(7, 100), 5);  // past the count: appended
    EXPECT_EQ(Entries(c), (std::vector<Entry>{1, 9, 2, 3, 8, 7}));
    // The entry is taken out, those between close the gap, and it ends up exactly at the target
    // index: 1 leaves slot 0, then 9, 2 and 3 move down, and 1 lands in slot 3.
    EXPECT_TRUE(c.Move(0, 3));
    EXPECT_EQ(Entries(c), (std::vector<Entry>{9, 2, 3, 1, 8, 7}));
    EXPECT_TRUE(c.Move(4, 1));
    EXPECT_EQ(Entries(c), (std::vector<Entry>{9, 8, 2, 3, 1, 7}));
    EXPECT_FALSE(c.Move(2, 2));
    EXPECT_TRUE(c.Swap(0, 5));
    // Six entries are present, so index 6 is just past the end and nothing is exchanged.
    EXPECT_FALSE(c.Swap(0, 6));
    EXPECT_EQ(Entries(c), (std::vector<Entry>{7, 8, 2, 3, 1, 9}));

    c.SetAt(10, 4, false);  // past the count without grow: nothing
    EXPECT_EQ(c.GetCount(), 6);
    // Writing at 8 with six entries raises the count to 9 and fills the skipped slots 6 and 7 with
    // 0.
    c.SetAt(8, 4, true);
    EXPECT_EQ(Entries(c), (std::vector<Entry>{7, 8, 2, 3, 1, 9, 0, 0, 4}));
    EXPECT_LE(c.GetCount(), c.GetCapacity());
    c.SetAt(-1, 4, true);
    EXPECT_EQ(c.GetCount(), 9);
}

TEST(VectorCollection, SetAtReleasesTheReplacedEntry) {
    g_released = 0;
    clsVCollection c(&CountRelease, true);
    c.Add(1);
    // Releasing here would destroy what the slot goes on holding.
    c.SetAt(0, 1, false);  // same value: kept
    EXPECT_EQ(g_released, 0);
    c.SetAt(0, 2, false);
    EXPECT_EQ(g_released, 1);
    EXPECT_EQ(Entries(c), (std::vector<Entry>{2}));
}

// Assign releases the target's own entries, takes over the source's values and gives up ownership.
// At the end of the block b is destroyed first and releases nothing, then a releases its two,
// which makes 1+2=3.
TEST(VectorCollection, AssignFromAnOwnerBorrowsSoNothingIsReleasedTwice) {
    g_released = 0;
    {
        clsVCollection a(&CountRelease, true);
        clsVCollection b(&CountRelease, true);
        a.Add(1);
        a.Add(2);
        b.Add(3);
        b.Assign(a);
        EXPECT_EQ(g_released, 1);  // b's own entry
        EXPECT_EQ(Entries(b), (std::vector<Entry>{1, 2}));
        EXPECT_FALSE(b.OwnsEntries());
    }
    EXPECT_EQ(g_released, 3);  // a's two entries, once each
}

TEST(VectorCollection, SortOfThreeUsesThreeComparisons) {
    clsVCollection c;
    for (Entry v : {3, 1, 2}) c.Add(v);
    g_compares = 0;
    c.Sort(&Ascending);
    // The exact number ties this test to the way the sort handles three entries, so a different
    // algorithm can fail here even if its order is right.
    EXPECT_EQ(g_compares, 3);
    EXPECT_EQ(Entries(c), (std::vector<Entry>{1, 2, 3}));
}

TEST(VectorCollection, SortOrdersEveryShapeOfInput) {
    // A fixed seed gives the same input on each run, so a failure can be repeated.
    std::mt19937_64 rng(7);
    const std::vector<std::vector<Entry>> shapes = [&] {
        std::vector<std::vector<Entry>> s;
        std::vector<Entry> random(5000), few(5000), sorted(5000), reversed(5000);
        // The +1 keeps 0 out of the generated values, since the sort would drop it as empty.
        for (auto& v : random) v = rng() % 100000 + 1;
        // Only the values 1 to 4 occur, so long runs of equal entries test the partitioning.
        for (auto& v : few) v = rng() % 4 + 1;
        for (int i = 0; i < 5000; ++i) sorted[i] = i + 1, reversed[i] = 5000 - i;
        s = {random, few, sorted, reversed, {4, 0, 2, 0, 9, 1}, {5, 5, 5, 5, 5}};
        return s;
    }();
    for (const auto& input : shapes) {
        clsVCollection c;
        for (Entry v : input) c.Add(v);
        c.Sort(&Ascending);
        std::vector<Entry> expected;
        for (Entry v : input) {
            // Sort also removes empty entries, so the expected result leaves them out: 4, 0, 2, 0,
            // 9, 1 ends as the four entries 1, 2, 4, 9.
            if (v) expected.push_back(v);
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Entries(c), expected);
    }
}

// Sorted input is the worst case for a quicksort that takes its pivot from one end: about 5*10^11
// comparisons and a recursion a million levels deep. The reserve up front keeps array growth out
// of the picture.
TEST(VectorCollection, MillionSortedEntriesSort) {
    clsVCollection c;
    ASSERT_TRUE(c.Reserve(1000000));
    for (int i = 1; i <= 1000000; ++i) c.Add(static_cast<Entry>(i));
    c.Sort(&Ascending);
    ASSERT_EQ(c.GetCount(), 1000000);
    for (int i = 0; i < 1000000; ++i) ASSERT_EQ(*c.GetAt(i), static_cast<Entry>(i + 1));
}

}  // namespace
