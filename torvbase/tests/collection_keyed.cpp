/*
 * Exercises the keyed collections clsCollection, clsCollectionExt and clsStrings through their
 * counters, node array and flags, so the tests pin the storage layout as well as the results. Many
 * text tests build a list with Keyed, change it, then compare snapshots from Keys or Items, in
 * which an empty slot shows as "<hole>". Ownership tests count live Tracked objects instead; the
 * counter is one static shared between tests, so a test that reads it sets it to zero before
 * creating its first object. Several tests check that node count, sort state and key order lead to
 * the right kind of search, and the last ones split and join text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "torvbase/clscollection.h"
#include "torvbase/tests/test_text.h"

using namespace torvbase;

namespace {

using torvbase::testing::Str;

// Count includes empty slots, so the node is checked before its key is read. A keyless node gives
// "", which keeps it distinct from "<hole>".
std::vector<std::string> Keys(const clsStrings& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count; ++i) out.push_back(list.Nodes[i] ? Str(list.GetKeyText(i)) : "<hole>");
    return out;
}

std::vector<std::string> Items(const clsStrings& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count; ++i) out.push_back(list.Nodes[i] ? Str(list.GetAt(i)) : "<hole>");
    return out;
}

// Each key doubles as its own item, so a node can be recognised from either side after a reorder.
// The false makes AddValue append instead of replacing the item of an equal key.
clsStrings Keyed(std::initializer_list<const char*> keys) {
    clsStrings list;
    for (const char* k : keys) list.AddValue(k, clsString(k), false);
    return list;
}

// Both constructors count up and the destructor counts down, so alive stays exact when copies are
// made. Declaring the copy constructor suppresses the implicit move, so a move would be counted as
// a copy. The less-than operator gives SortByItem its order.
struct Tracked {
    static int alive;
    int score;
    explicit Tracked(int s) : score(s) { ++alive; }
    Tracked(const Tracked& o) : score(o.score) { ++alive; }
    ~Tracked() { --alive; }
    bool operator<(const Tracked& o) const { return score < o.score; }
};
int Tracked::alive = 0;

}  // namespace

// Growth happens as soon as an add would fill the array, not on the add after it: the 2nd item
// raises the capacity from 2 to 4, the 4th to 8, the 8th to 16. This keeps Nodes[Count] readable
// and null after each add.
TEST(Collection, NodeArrayDoublesAndKeepsAFreeSlot) {
    clsCollection<int> c;
    std::vector<int> caps;
    for (int i = 0; i < 8; ++i) {
        c.Add(new int(i));
        caps.push_back(c.Capacity);
        EXPECT_LT(c.Count, c.Capacity);
        EXPECT_EQ(c.Nodes[c.Count], nullptr);
    }
    EXPECT_EQ(caps, (std::vector<int>{2, 4, 4, 8, 8, 8, 8, 16}));
}

TEST(Collection, SortAscendingAndDescending) {
    clsStrings list = Keyed({"b", "a", "c"});
    list.Sort();
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(list.IsSorted());
    list.SortDescending();
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(list.Flags & clsStrings::DescendingFlag, 0);  // bit 3 restored
    EXPECT_TRUE(list.IsSorted());
    // The first SortDescending began with the flag clear, this one begins with it set. Together
    // they show that the call puts back the value it found; always clearing it would satisfy only
    // the first check.
    list.Flags |= clsStrings::DescendingFlag;
    list.SortDescending();
    EXPECT_NE(list.Flags & clsStrings::DescendingFlag, 0);  // restored to set
    list.AddText("x");
    EXPECT_FALSE(list.IsSorted());  // adding clears the flag

    // Keyless nodes sort first; the caller's comparator replaces the keys' order.
    clsStrings mixed = Keyed({"b", "a"});
    mixed.AddText("keyless");
    mixed.Sort();
    EXPECT_EQ(Items(mixed), (std::vector<std::string>{"keyless", "a", "b"}));
    // The lengths are 1, 1 and 7, so "keyless" goes last. "a" and "b" compare as equal here, which
    // is why only index 2 is checked.
    mixed.Sort([](const clsStrings::Node* x, const clsStrings::Node* y) {
        return x->Item->Length() - y->Item->Length();
    });
    EXPECT_EQ(Items(mixed)[2], "keyless");
}

TEST(Collection, SortCompactsHolesAndItemlessNodes) {
    clsStrings list = Keyed({"d", "c", "b", "a"});
    // The hole still counts, so Count stays 4 and the itemless node becomes the 5th. Sort drops
    // both and leaves three nodes, so indexes taken before a sort can't be used after it.
    list.RemoveAt(1, false, false, false);  // hole
    list.Add(clsString("noitem"), nullptr);
    list.Sort();
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_EQ(list.Nodes[3], nullptr);
}

TEST(Collection, FindIgnoresCaseAndSetReplaces) {
    clsStrings list;
    list.Set(clsString("Hash"), clsString("64"));
    list.Set(clsString("Threads"), clsString("1"));
    EXPECT_EQ(list.IndexOfString(clsString("HASH")), 0);
    EXPECT_EQ(list.Find(clsVariantString("threads")), 1);
    EXPECT_EQ(list.IndexOfString(clsString("ponder")), -1);
    EXPECT_EQ(list.Set(clsString("HASH"), clsString("128")), 0);
    EXPECT_EQ(list.Count, 2);
    EXPECT_EQ(Str(list.Get(clsString("hash"))), "128");
    EXPECT_EQ(Str(list.GetKeyText(0)), "HASH");  // the key takes the case just given
    // An absent key and an index past the end both read as empty text, just like a stored empty
    // item. A caller who must tell them apart needs IndexOfString, which answers -1 for an absent
    // key.
    EXPECT_EQ(Str(list.Get(clsString("absent"))), "");
    EXPECT_EQ(Str(list.GetKeyText(5)), "");
    EXPECT_EQ(list.GetItemAt(-1), nullptr);

    // Set with replace false always appends.
    list.Set(clsString("hash"), clsString("1"), false);
    EXPECT_EQ(list.Count, 3);
    EXPECT_EQ(Str(list.Get(clsString("hash"))), "128");  // the first equal key answers

    // Non-text keys compare as their own class does.
    clsCollection<int> numbers;
    numbers.Add(clsVariantInt(10), new int(1));
    numbers.Add(clsVariantDouble(2.5), new int(2));
    EXPECT_EQ(numbers.Find(clsVariantString("2.5")), 1);
    EXPECT_EQ(numbers.Find(clsVariantInt(10)), 0);
}

TEST(Collection, AddUniqueLeavesTheCallersItem) {
    clsCollection<Tracked> c;
    Tracked::alive = 0;
    c.Add(clsString("k"), new Tracked(1));
    Tracked* mine = new Tracked(2);
    // "K" equals "k", so the index of the existing node comes back and the passed pointer is not
    // taken over. Two objects are alive, the stored one and mine, and the caller must delete the
    // second. An unchanged Count is the sign of this case.
    EXPECT_EQ(c.AddUnique(clsString("K"), mine), 0);
    EXPECT_EQ(c.Count, 1);
    EXPECT_EQ(c.GetItemAt(0)->score, 1);
    EXPECT_EQ(Tracked::alive, 2);
    delete mine;
    EXPECT_EQ(c.AddUnique(clsString("j"), new Tracked(3)), 1);
}

TEST(Collection, RemoveAtModes) {
    clsStrings hole = Keyed({"a", "b", "c"});
    // The three flags after the index select the mode: all false leaves a hole, the last one alone
    // moves the final node into the gap, and the defaults shift later nodes down. The answer is
    // the resulting Count, not an index.
    EXPECT_EQ(hole.RemoveAt(1, false, false, false), 3);  // empty slot, same count
    EXPECT_EQ(Keys(hole), (std::vector<std::string>{"a", "<hole>", "c"}));
    EXPECT_EQ(hole.Compact(), 2);
    EXPECT_EQ(Keys(hole), (std::vector<std::string>{"a", "c"}));

    clsStrings swap = Keyed({"a", "b", "c"});
    EXPECT_EQ(swap.RemoveAt(0, false, false, true), 2);
    EXPECT_EQ(Keys(swap), (std::vector<std::string>{"c", "b"}));

    clsStrings shift = Keyed({"a", "b", "c"});
    EXPECT_EQ(shift.RemoveAt(0), 2);
    EXPECT_EQ(Keys(shift), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(shift.RemoveAt(7), 2);  // out of range: unchanged count
    EXPECT_EQ(shift.RemoveAt(-1), 2);

    Tracked::alive = 0;
    clsCollection<Tracked> owning;
    Tracked* kept = new Tracked(1);
    owning.Add(clsString("a"), kept);
    owning.Add(clsString("b"), new Tracked(2));
    owning.RemoveAt(0, true, true, false);  // keep-item: the node goes, the item stays
    EXPECT_EQ(Tracked::alive, 2);
    // The collection no longer refers to this item, so the caller deletes it, taking alive from 2
    // to 1. Node "b" has shifted to slot 0, so the next RemoveAt(0) deletes the last one.
    delete kept;
    owning.RemoveAt(0);
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(Collection, RemoveKeyAndRemoveItem) {
    clsStrings list = Keyed({"a", "b", "c"});
    EXPECT_EQ(list.RemoveKey(clsString("B")), 2);
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"a", "c"}));
    // An absent key removes nothing and answers the unchanged count.
    EXPECT_EQ(list.RemoveKey(clsString("zz")), 2);

    clsCollection<int> c;
    int* x = new int(1);
    c.Add(x);
    c.Add(new int(2));
    // RemoveItem answers -1 for a null or unknown pointer, whereas RemoveKey answers the unchanged
    // count for an absent key. Callers can't test both for failure in the same way.
    EXPECT_EQ(c.RemoveItem(nullptr), -1);
    int other = 5;
    EXPECT_EQ(c.RemoveItem(&other), -1);
    EXPECT_EQ(c.RemoveItem(x), 1);
    EXPECT_EQ(*c.GetItemAt(0), 2);
}

TEST(Collection, Move) {
    clsStrings list = Keyed({"a", "b", "c", "d"});
    // The second index is the node's final position, and the nodes between shift by one. Equal
    // indexes, a negative index or a target equal to Count give false.
    EXPECT_TRUE(list.Move(3, 0));
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"d", "a", "b", "c"}));
    clsStrings other = Keyed({"a", "b", "c", "d"});
    EXPECT_TRUE(other.Move(0, 3));
    EXPECT_EQ(Keys(other), (std::vector<std::string>{"b", "c", "d", "a"}));
    EXPECT_FALSE(other.Move(1, 1));
    EXPECT_FALSE(other.Move(0, 4));
    EXPECT_FALSE(other.Move(-1, 2));
}

TEST(Collection, TruncateEnds) {
    Tracked::alive = 0;
    clsCollection<Tracked> c;
    for (int i = 0; i < 5; ++i) c.Add(new Tracked(i));
    // Scores 0 to 4 go in and the first two stay, so three items are deleted. Truncating to 0 also
    // releases the node array: Nodes is then null, and Nodes[Count] can't be read.
    EXPECT_EQ(c.Truncate(2, false, false, false), 2);  // no endless loop without shift
    EXPECT_EQ(Tracked::alive, 2);
    EXPECT_EQ(c.GetItemAt(1)->score, 1);
    EXPECT_EQ(c.Truncate(0), 0);
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(c.Nodes, nullptr);
}

TEST(Collection, ClearWithoutDeletingNodes) {
    Tracked::alive = 0;
    clsCollection<Tracked> c;
    c.Add(new Tracked(1));
    // The pointer must be saved before Clear, which makes the collection forget it. Deleting the
    // node later also deletes its item, so item ownership travels with the node.
    clsNodo<Tracked>* node = c.Nodes[0];
    c.Clear(false);  // the nodes are the caller's now
    EXPECT_EQ(c.Count, 0);
    EXPECT_EQ(Tracked::alive, 1);
    delete node;
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(Collection, NoOwnAndNodeOwnership) {
    Tracked::alive = 0;
    Tracked borrowed(7);
    {
        clsCollection<Tracked> c;
        c.Add(&borrowed, true);  // no-own
        c.Add(new Tracked(8));
        // Ownership is fixed per node when it is added. This call affects mine but not the
        // Tracked(8) added before it, which still dies with the collection: alive is 3 inside the
        // block and 1 after it.
        c.SetOwnsItems(false);
        Tracked mine(9);
        c.Add(&mine);
        c.RemoveAt(2);
        EXPECT_EQ(Tracked::alive, 3);
    }
    EXPECT_EQ(Tracked::alive, 1);  // only the owned item went with the collection
}

// Binary search runs on collections sorted ascending by key with more than
// 5 nodes; the others are searched linearly.
TEST(Collection, BinarySearchOnSortedLists) {
    const char* letters[] = {"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"};
    // Sizes 1 to 10 cross the limit of 5 nodes, so the same checks run on both searches. Items are
    // compared rather than indexes because sorting moves the nodes.
    for (int n = 1; n <= 10; ++n) {
        clsStrings list;
        for (int i = 0; i < n; ++i) list.AddValue(letters[i], clsString(letters[i]), false);
        list.Sort();
        for (int i = 0; i < n; ++i) {
            const int at = list.IndexOfString(clsString(letters[i]).ToUpper());
            ASSERT_GE(at, 0) << n << " " << letters[i];
            EXPECT_EQ(Str(list.GetAt(at)), letters[i]);
        }
        // The smallest letter is "e" and the largest "y", so "a" and "z" miss beyond either end,
        // while "j" falls into a gap within the longer lists.
        EXPECT_EQ(list.IndexOfString(clsString("a")), -1);
        EXPECT_EQ(list.IndexOfString(clsString("z")), -1);
        EXPECT_EQ(list.IndexOfString(clsString("j")), -1);
    }

    // With duplicate keys the linear search gives the first node, the binary
    // search the one it probes: that tells the two apart.
    clsStrings same;
    for (int i = 0; i < 7; ++i) same.AddValue("k", clsString(std::to_string(i).c_str()), false);
    EXPECT_EQ(same.IndexOfString(clsString("k")), 0);  // unsorted: linear
    same.Sort();
    EXPECT_EQ(same.IndexOfString(clsString("k")), 3);  // halved
    clsStrings five;
    for (int i = 0; i < 5; ++i) five.AddValue("k", clsString("v"), false);
    five.Sort();
    EXPECT_EQ(five.IndexOfString(clsString("k")), 0);  // 5 nodes: linear
}

// 64-bit keys that one double cannot tell apart stay two keys, found by
// linear and by binary search.
TEST(Collection, SixtyFourBitKeysStayApart) {
    for (const int extra : {0, 6}) {  // 2 nodes: linear; 8 nodes: binary search
        clsCollection<int> c;
        c.SetOwnsItems(true);
        // From 2^53 upwards a double can't hold each integer: 2^53 + 1 rounds to 2^53. If keys
        // were compared as doubles, the second AddUnique would answer the first key's index. The
        // lookups also cross signed and unsigned keys, which must match by value.
        const long long base = 1LL << 53;
        for (int i = 0; i < extra; ++i) c.Add(clsVariantInt64(i), new int(100 + i));
        EXPECT_EQ(c.AddUnique(clsVariantInt64(base), new int(1)), extra);
        EXPECT_EQ(c.AddUnique(clsVariantUInt64(base + 1), new int(2)), extra + 1);
        c.Sort();
        const int at = c.Find(clsVariantInt64(base + 1));
        ASSERT_GE(at, 0) << extra;
        EXPECT_EQ(*c.GetItemAt(at), 2);
        EXPECT_EQ(*c.GetItemAt(c.Find(clsVariantUInt64(base))), 1);
        EXPECT_EQ(c.Find(clsVariantInt64(base + 2)), -1);
    }
}

TEST(Collection, BinarySearchSkipsEmptySlots) {
    clsStrings list = Keyed({"a", "b", "c", "d", "e", "f", "g", "h"});
    list.Sort();
    // Without shifting, "e" keeps index 4, so the next call empties the neighbouring slot. The
    // midpoint of 0 to 7 is then a hole whichever way it rounds, and the search must neither read
    // a key there nor take it for a miss.
    list.RemoveAt(3, false, false, false);  // d leaves a hole in the middle
    list.RemoveAt(4, false, false, false);
    for (const char* k : {"a", "b", "c", "f", "g", "h"}) EXPECT_GE(list.IndexOfString(clsString(k)), 0) << k;
    EXPECT_EQ(list.IndexOfString(clsString("d")), -1);
    EXPECT_EQ(list.IndexOfString(clsString("e")), -1);
}

// A collection flagged sorted but not in ascending key order is searched
// linearly, so every key is still found.
TEST(Collection, FindOnOtherOrdersStaysCorrect) {
    clsStrings down = Keyed({"a", "b", "c", "d", "e", "f", "g"});
    down.SortDescending();
    for (const char* k : {"a", "b", "c", "d", "e", "f", "g"}) EXPECT_GE(down.IndexOfString(clsString(k)), 0) << k;

    clsStrings moved = Keyed({"a", "b", "c", "d", "e", "f", "g"});
    moved.Sort();
    // The move gives b c d e f g a, and the removal then puts "a" in slot 1. Six nodes remain,
    // enough for binary search, so only the broken key order calls for the linear one.
    moved.Move(0, 6);
    moved.RemoveAt(1, false, false, true);  // c goes, a takes its slot
    EXPECT_EQ(Keys(moved), (std::vector<std::string>{"b", "a", "d", "e", "f", "g"}));
    for (const char* k : {"a", "b", "d", "e", "f", "g"}) EXPECT_GE(moved.IndexOfString(clsString(k)), 0) << k;
}

TEST(Collection, SortByItem) {
    clsCollectionExt<Tracked> players;
    for (int s : {3, 9, 1, 5}) players.Add(new Tracked(s));
    // Unlike SortDescending, which restores the flag, SortByItem(true) leaves DescendingFlag set.
    players.SortByItem(true);
    std::vector<int> order;
    for (int i = 0; i < players.Count; ++i) order.push_back(players.GetItemAt(i)->score);
    EXPECT_EQ(order, (std::vector<int>{9, 5, 3, 1}));
    EXPECT_NE(players.Flags & clsCollection<Tracked>::DescendingFlag, 0);
    players.SortByItem(false);
    order.clear();
    for (int i = 0; i < players.Count; ++i) order.push_back(players.GetItemAt(i)->score);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 5, 9}));
    EXPECT_TRUE(players.IsSorted());
}

TEST(Collection, CopiesAreDeep) {
    clsStrings a = Keyed({"x", "y"});
    clsStrings b(a);
    *b.GetItemAt(0) = "changed";
    EXPECT_EQ(Str(a.Get(clsString("x"))), "x");
    EXPECT_EQ(Str(b.Get(clsString("x"))), "changed");
    clsStrings c(std::move(b));
    EXPECT_EQ(b.Count, 0);
    EXPECT_EQ(Keys(c), (std::vector<std::string>{"x", "y"}));
}

// Mode 0 stores pieces without keys, 1 uses the whole piece as key and item, 2 splits at "=", and
// 3 takes the key before "=" but keeps the whole piece as item. Mode 7 adds nothing. A leading or
// doubled separator yields an empty piece, a trailing one does not: "a,,b," gives three.
TEST(Strings, SplitKeyModes) {
    struct Case {
        const char* text;
        int mode;
        bool trim, quotes;
        std::vector<std::string> keys, items;
    } cases[] = {
        {"a=1,b=2", 2, false, false, {"a", "b"}, {"1", "2"}},
        {"a=1,b=2", 3, false, false, {"a", "b"}, {"a=1", "b=2"}},
        {"alone,b=", 2, false, false, {"alone", "b"}, {"", ""}},
        {"=v", 2, false, false, {""}, {"v"}},
        {"x,y", 1, false, false, {"x", "y"}, {"x", "y"}},
        {"x,y", 0, false, false, {"", ""}, {"x", "y"}},
        {"x,y", 7, false, false, {}, {}},
        {"a,'b,c',d", 0, false, true, {"", "", ""}, {"a", "'b,c'", "d"}},
        {"a,'b,c',d", 0, false, false, {"", "", "", ""}, {"a", "'b", "c'", "d"}},
        {" a = 1 , b=2 ", 2, true, false, {"a", "b"}, {"1", "2"}},
        {"a,,b,", 0, false, false, {"", "", ""}, {"a", "", "b"}},
        {",a", 0, false, false, {"", ""}, {"", "a"}},
        {"k='x=y'", 2, false, true, {"k"}, {"'x=y'"}},  // quotes do not hide "=" from the key split
    };
    for (const Case& c : cases) {
        clsStrings list;
        const int n = list.Split(clsString(c.text), ',', c.mode, c.trim, c.quotes);
        EXPECT_EQ(n, static_cast<int>(c.items.size())) << c.text;
        EXPECT_EQ(Items(list), c.items) << c.text << " mode " << c.mode;
        EXPECT_EQ(Keys(list), c.keys) << c.text << " mode " << c.mode;
        for (int i = 0; i < list.Count; ++i)
            if (c.mode == 0) {
                // Keys shows "" both for a missing key and for an empty one, so the pointer itself
                // has to be checked.
                EXPECT_EQ(list.Nodes[i]->Key, nullptr);
            }
    }
    clsStrings empty;
    EXPECT_EQ(empty.Split(clsString(""), ',', 2), 0);
}

TEST(Strings, AddSplitSetLinesAndJoin) {
    clsStrings list(clsString("a,,b,"), ',');
    EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(list.AddSplit(clsString(""), ','), 3);

    clsStrings lines;
    // Both line endings are accepted in one text, and the final line break adds no fourth line.
    EXPECT_EQ(lines.SetLines(clsString("k1=v1\r\nk2=v2\nk3=v3\r\n"), 2), 3);
    EXPECT_EQ(Keys(lines), (std::vector<std::string>{"k1", "k2", "k3"}));
    EXPECT_EQ(Items(lines), (std::vector<std::string>{"v1", "v2", "v3"}));
    EXPECT_EQ(Str(lines.Join(clsString(","), true)), "k1=v1,k2=v2,k3=v3");
    EXPECT_EQ(Str(lines.Join(clsString(" | "))), "v1 | v2 | v3");
    // SetSplit replaces the three existing nodes, hence 1, whereas AddSplit appends to what is
    // there.
    EXPECT_EQ(lines.SetSplit(clsString("a=1"), ',', 2), 1);

    clsStrings pairs;
    pairs.Split(clsString("a=1,b=2"), ',', 2);
    EXPECT_EQ(Str(pairs.Join(clsString(","), true)), "a=1,b=2");
    pairs.AddText("free");
    EXPECT_EQ(Str(pairs.Join(clsString(","), true)), "a=1,b=2,=free");
    pairs.RemoveAt(0, false, false, false);
    EXPECT_EQ(Str(pairs.Join(clsString(","), false)), ",2,free");  // empty slot 0: leading separator
}

TEST(Strings, ExtractAddValueCopyAndAddFrom) {
    clsStrings list;
    EXPECT_EQ(list.AddValue("-hash", clsString("64")), 0);
    EXPECT_EQ(list.AddValue("-hash", clsString("32"), false), 1);
    // The first node with an equal key gets the new item but keeps its key as "-hash". Set
    // differs: it takes over the case just given.
    EXPECT_EQ(list.AddValue("-HASH", clsString("16"), true), 0);
    EXPECT_EQ(Str(list.GetAt(0)), "16");
    EXPECT_EQ(Str(list.GetKeyText(0)), "-hash");
    list.AddValue("-log", clsString("on"));

    EXPECT_EQ(Str(list.Extract(clsString("-LOG"))), "on");
    EXPECT_EQ(list.Count, 3);  // the slot stays, empty
    EXPECT_EQ(list.GetItemAt(2), nullptr);
    EXPECT_EQ(Str(list.Extract(clsString("-log"))), "");

    clsStrings copy;
    copy.AddText("old");
    // The old content is dropped and the slot emptied by Extract is not copied, so three slots
    // become two nodes.
    copy.CopyFrom(list);
    EXPECT_EQ(Items(copy), (std::vector<std::string>{"16", "32"}));

    clsStrings more = Keyed({"-hash", "-new"});
    more.AddText("free");
    copy.AddFrom(more);  // -hash is already there
    EXPECT_EQ(Keys(copy), (std::vector<std::string>{"-hash", "-hash", "-new", ""}));
    // With true, keys already present are added too: 4 nodes plus all 3 from more make 7. The call
    // before it skipped "-hash" but took the keyless node.
    copy.AddFrom(more, true);
    EXPECT_EQ(copy.Count, 7);
}
