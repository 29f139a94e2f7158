/*
 * Checks the text list clsCStrings and the number list clsCInts, both in how they split text into
 * items and join items back into text. Splitting runs through a constructor or SetFromText,
 * joining through GetAsText with an optional quote character and index range. The text list is
 * also loaded from and saved to real files, which the helpers write and read in binary mode so
 * that line ends reach the checks unchanged.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "torvbase/clscstrings.h"
#include "torvbase/tests/test_text.h"

using namespace torvbase;

namespace {

using torvbase::testing::Str;

// Shows a null slot as <null>, which keeps it distinct from an item holding empty text.
std::vector<std::string> Items(const clsCStrings& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count; ++i) out.push_back(list.Items[i] ? Str(*list.Items[i]) : "<null>");
    return out;
}

std::string TempPath(const char* name) { return std::string(VELMORA_BINARY_DIR) + "/collection_typed_" + name; }

void WriteFile(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a test opens the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// The two ways of splitting differ only for empty text: the constructor makes one empty item,
// SetFromText makes none. In both, a separator at the end closes the last item without starting
// another, so "a,b," gives two items and "," gives one empty item.
TEST(CStrings, SplittingConstructorAndSetFromText) {
    struct Case {
        const char* text;
        std::vector<std::string> constructed;  // rule A
        std::vector<std::string> set;          // rule B
    } cases[] = {
        {"", {""}, {}},
        {"a,,b", {"a", "", "b"}, {"a", "", "b"}},
        {"a,b,", {"a", "b"}, {"a", "b"}},
        {",a", {"", "a"}, {"", "a"}},
        {",", {""}, {""}},
        {"abc", {"abc"}, {"abc"}},
    };
    for (const Case& c : cases) {
        const clsCStrings constructed(clsString(c.text), ',');
        EXPECT_EQ(Items(constructed), c.constructed) << c.text;
        clsCStrings set;
        // Old items must be gone after SetFromText; without them the test could not tell replacing
        // from appending.
        set.Add(clsString("old"), 2);
        EXPECT_EQ(set.SetFromText(clsString(c.text), ',', false), static_cast<int>(c.set.size()));
        EXPECT_EQ(Items(set), c.set) << c.text;
    }
    clsCStrings trimmed;
    trimmed.SetFromText(clsString(" a , b b ,c"), ',', true);
    // Trimming takes blanks off the ends of an item only, so the one inside "b b" stays.
    EXPECT_EQ(Items(trimmed), (std::vector<std::string>{"a", "b b", "c"}));
}

TEST(CStrings, AddGetAndPopLast) {
    clsCStrings list;
    EXPECT_EQ(list.Add(clsString("x"), 0), -1);
    EXPECT_EQ(list.Add(clsString("x"), 3), 0);
    EXPECT_EQ(list.Add(clsString("y")), 3);
    EXPECT_NE(list.Items[0], list.Items[1]);  // separate copies
    EXPECT_EQ(Str(list.GetAt(3)), "y");
    EXPECT_EQ(Str(list.GetAt(4)), "");
    EXPECT_EQ(Str(list.GetAt(-1)), "");

    EXPECT_EQ(Str(list.PopLast()), "y");
    EXPECT_EQ(list.Count, 3);
    clsCStrings empty;
    EXPECT_EQ(Str(empty.PopLast()), "");
    EXPECT_EQ(empty.Count, 0);
    clsCStrings nullLast;
    nullLast.Add(clsString("a"));
    // The qualified call reaches the base class Add that takes a pointer, the way to put a null
    // slot into this list.
    nullLast.clsPCollection<clsString>::Add(nullptr);
    // A null last slot gives the same empty text as an empty list, so the result alone does not
    // tell whether an item was taken; Count does.
    EXPECT_EQ(Str(nullLast.PopLast()), "");
    EXPECT_EQ(nullLast.Count, 2);  // nothing removed
}

// The range includes both ends. A last index of -1 or one past the end means up to the last item,
// while a first index past the end or above the last gives empty text.
TEST(CStrings, GetAsTextRanges) {
    clsCStrings list(clsString("a,b,c,d"), ',');
    struct Case {
        int first, last;
        const char* expected;
    } cases[] = {
        {0, -1, "a, b, c, d"},
        {1, 2, "b, c"},
        {2, 99, "c, d"},
        {3, 3, "d"},
        {4, -1, ""},
        {2, 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(list.GetAsText(clsString(", "), '\0', c.first, c.last)), c.expected) << c.first << ".." << c.last;
    EXPECT_EQ(Str(list.GetAsText(clsString(","), '\'')), "'a','b','c','d'");
    clsCStrings quoted(clsString("it's"), ',');
    // A quote character inside an item is doubled, as in SQL literals, so the end of the item
    // stays recognizable.
    EXPECT_EQ(Str(quoted.GetAsText(clsString(","), '\'')), "'it''s'");

    clsCStrings holes;
    holes.clsPCollection<clsString>::Add(nullptr);
    holes.Add(clsString("x"));
    EXPECT_EQ(Str(holes.GetAsText(clsString(";"))), ";x");  // an empty first slot still separates
}

TEST(CStrings, LoadAndSaveLines) {
    const std::string in = TempPath("in.txt");
    std::string longLine(70000, 'L');
    // Mixes CR LF and bare LF ends, an empty line, a very long line and a last line without an
    // end: five lines in total.
    WriteFile(in, "first\r\nsecond\n\n" + longLine + "\nlast without newline");
    clsCStrings list;
    list.Add(clsString("kept"));
    ASSERT_TRUE(list.LoadLines(clsString(in.c_str())));
    // Six because LoadLines appends: the item already there plus the five lines.
    ASSERT_EQ(list.Count, 6);
    EXPECT_EQ(Str(list.GetAt(0)), "kept");
    EXPECT_EQ(Str(list.GetAt(1)), "first");  // no CR left
    EXPECT_EQ(Str(list.GetAt(2)), "second");
    EXPECT_EQ(Str(list.GetAt(3)), "");
    EXPECT_EQ(list.GetAt(4).Length(), 70000);  // long lines stay whole
    EXPECT_EQ(Str(list.GetAt(5)), "last without newline");

    ASSERT_TRUE(list.LoadFile(clsString(in.c_str())));
    EXPECT_EQ(list.Count, 5);  // LoadFile replaces
    EXPECT_FALSE(list.LoadFile(clsString((in + ".missing").c_str())));
    // A failed LoadFile still drops the old items, so a caller cannot count on keeping the
    // previous list.
    EXPECT_EQ(list.Count, 0);
    EXPECT_FALSE(list.LoadLines(clsString()));

    const std::string out = TempPath("out.txt");
    WriteFile(out, "previous content that must go");
    clsCStrings lines(clsString("a,b"), ',');
    lines.clsPCollection<clsString>::Add(nullptr);
    lines.SaveLines(clsString(out.c_str()), clsString("\r\n"));
    // The line end follows the last item as well, and a null slot is written as an empty line. The
    // earlier, longer content shows that the file is truncated.
    EXPECT_EQ(ReadFile(out), "a\r\nb\r\n\r\n");
    clsCStrings none;
    none.SaveLines(clsString(out.c_str()), clsString("\n"));
    EXPECT_EQ(ReadFile(out), "");
    std::remove(in.c_str());
    std::remove(out.c_str());
}

TEST(CInts, AddSplitAndJoin) {
    clsCInts values;
    EXPECT_EQ(values.Add(5, 0), -1);
    EXPECT_EQ(values.Add(0), 0);  // a value, not a null item
    ASSERT_NE(values.Items[0], nullptr);
    EXPECT_EQ(values.Add(7, 2), 1);
    EXPECT_EQ(values.GetAt(2), 7);
    // An index past the end reads as 0, the same as a stored zero.
    EXPECT_EQ(values.GetAt(3), 0);

    // Parsing takes an optional sign and the leading digits and stops at the first other
    // character: "12ab" gives 12, "x9" and an empty item give 0. 4294967297 is 2^32+1, and only
    // its low 32 bits remain, giving 1.
    struct Case {
        const char* text;
        bool trim;
        std::vector<int> expected;
    } cases[] = {
        {" 1 , 2 ", true, {1, 2}},
        {"1,,3", false, {1, 0, 3}},
        {"-4,+5,x9,12ab", false, {-4, 5, 0, 12}},
        {"", false, {}},
        {"8,", false, {8}},
        {"4294967297", false, {1}},
    };
    for (const Case& c : cases) {
        clsCInts list;
        EXPECT_EQ(list.SetFromText(clsString(c.text), ',', c.trim), static_cast<int>(c.expected.size()));
        std::vector<int> got;
        for (int i = 0; i < list.Count; ++i) got.push_back(list.GetAt(i));
        EXPECT_EQ(got, c.expected) << c.text;
    }

    clsCInts three;
    three.SetFromText(clsString("1,-2,3"), ',');
    EXPECT_EQ(Str(three.GetAsText(clsString(", "))), "1, -2, 3");
    EXPECT_EQ(Str(three.GetAsText(clsString(", "), '\'')), "'1', '-2', '3'");
    // The minus sign is data and quote at once: -2 becomes --2 by doubling, and the surrounding
    // quotes make it ---2-.
    EXPECT_EQ(Str(three.GetAsText(clsString(","), '-')), "-1-,---2-,-3-");  // quote doubled inside
    EXPECT_EQ(Str(three.GetAsText(clsString(" "), '\0', 1, 1)), "-2");
}
