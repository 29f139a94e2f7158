/*
 * Checks the book container and its two orders. AddEntry keeps entries sorted by unsigned key and
 * adds the counters of equal keys, which is what Find and MergeWith are tested against. Entries
 * collected for a move choice are sorted by score instead, with the best one last.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "chess/engines/book.h"

using namespace trvChess;

namespace {

// Reads the keys in stored order, without going through Find, so a wrongly placed entry shows up.
std::vector<std::uint64_t> Keys(const clsBook& book) {
    std::vector<std::uint64_t> keys;
    for (int i = 0; i < book.Count; ++i) keys.push_back(book.Items[i]->Key);
    return keys;
}

TEST(Book, SortedInsertMergesEqualKeys) {
    clsBook book;
    // Enough entries for the halving to run, in a scrambled order.
    std::vector<std::uint64_t> keys;
    // 7919 and 40 share no factor, so the 40 keys all differ: i = 0 gives 5, i = 1 gives 39005, i
    // = 39 gives 1005.
    for (std::uint64_t i = 0; i < 40; ++i) keys.push_back((i * 7919) % 40 * 1000 + 5);
    // Read as signed this key would be negative and come first.
    keys.push_back(0xFFFFFFFFFFFFFFF0ULL);  // ordered as unsigned
    for (std::uint64_t k : keys) book.AddEntry(new clsBookEntry(k, 1, 0, 0));
    auto got = Keys(book);
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
    EXPECT_EQ(book.Count, 41);

    clsBookEntry* again = new clsBookEntry(17005, 2, 3, 4);
    // 17005 is already in the book, so the counters are added: 1+2, 0+3, 0+4. Go on with the
    // returned pointer, not with the entry passed in.
    clsBookEntry* kept = book.AddEntry(again);
    EXPECT_EQ(book.Count, 41);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Key, 17005u);
    EXPECT_EQ(kept->A, 3);
    EXPECT_EQ(kept->B, 3);
    EXPECT_EQ(kept->C, 4);
    EXPECT_EQ(book.Find(17005), kept);
    EXPECT_EQ(book.Find(17006), nullptr);

    // Counters from a book file near the top of the range do not overflow.
    book.AddEntry(new clsBookEntry(17005, 2147483647, 0, 0));
    // 3 + 2147483647 would pass the int range; the counter stops at the maximum.
    EXPECT_EQ(kept->A, 2147483647);
}

TEST(Book, MergeWithItselfDoublesCounters) {
    clsBook book;
    for (std::uint64_t k : {5u, 1u, 9u, 3u}) book.AddEntry(new clsBookEntry(k, 1, 2, 3));
    // The merged book is a new object that the caller must delete.
    std::unique_ptr<clsBook> merged(book.MergeWith(book));
    ASSERT_TRUE(merged);
    EXPECT_EQ(Keys(*merged), (std::vector<std::uint64_t>{1, 3, 5, 9}));
    for (int i = 0; i < merged->Count; ++i) {
        EXPECT_EQ(merged->Items[i]->A, 2);
        EXPECT_EQ(merged->Items[i]->B, 4);
        EXPECT_EQ(merged->Items[i]->C, 6);
    }
    clsBook other;
    other.AddEntry(new clsBookEntry(4, 1, 0, 0));
    other.AddEntry(new clsBookEntry(9, 0, 1, 0));
    other.AddEntry(new clsBookEntry(12, 0, 0, 1));
    std::unique_ptr<clsBook> both(book.MergeWith(other));
    EXPECT_EQ(Keys(*both), (std::vector<std::uint64_t>{1, 3, 4, 5, 9, 12}));
    // Index 4 is key 9, found in both books: 2 + 1 losses.
    EXPECT_EQ(both->Items[4]->B, 3);
    EXPECT_EQ(book.Count, 4);  // the inputs stay as they were
    EXPECT_EQ(book.Items[3]->A, 1);
}

TEST(Book, ComparatorOrdersNullsKeysAndScores) {
    clsBookEntry low(1, 0, 0, 0), high(2, 0, 0, 0);
    EXPECT_EQ(CompareBookEntries(nullptr, nullptr), 0);
    EXPECT_LT(CompareBookEntries(nullptr, &low), 0);
    EXPECT_GT(CompareBookEntries(&low, nullptr), 0);
    EXPECT_LT(CompareBookEntries(&low, &high), 0);
    EXPECT_EQ(CompareBookEntries(&low, &low), 0);

    // The keys 9, 1 and 5 run against the scores, so sorting by key would give another order.
    clsBookEntryExt win(clsBookEntry(9, 3, 0, 0), torvbase::clsString("Pe2-e4"));
    clsBookEntryExt draw(clsBookEntry(1, 0, 0, 2), torvbase::clsString("Pd2-d4"));
    clsBookEntryExt loss(clsBookEntry(5, 0, 4, 0), torvbase::clsString("Pf2-f3"));
    clsBookEntryExt none(clsBookEntry(7, 0, 0, 0), torvbase::clsString("Pa2-a3"));
    EXPECT_EQ(win.Score(), 1000);
    EXPECT_EQ(draw.Score(), 500);
    EXPECT_EQ(loss.Score(), 0);
    EXPECT_EQ(none.Score(), 0);
    std::vector<clsBookEntry*> list = {&win, nullptr, &loss, &draw};
    // qsort hands the comparator pointers to the array's elements, so it gets pointers to
    // pointers. Nulls sort first.
    std::qsort(list.data(), list.size(), sizeof(clsBookEntry*), CompareBookEntryPointers);
    EXPECT_EQ(list[0], nullptr);
    EXPECT_EQ(list[1], &loss);
    EXPECT_EQ(list[2], &draw);
    EXPECT_EQ(list[3], &win);  // the best-scored move comes last
}

}  // namespace
