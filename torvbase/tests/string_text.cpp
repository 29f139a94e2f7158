// clsString search, CompareText modes, pieces, token readers, list splitting,
// keywords and the small parsers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "torvbase/clscollection.h"
#include "torvbase/clscstrings.h"
#include "torvbase/clsstring.h"
#include "torvbase/tests/string_bytes.h"

using torvbase::clsCStrings;
using torvbase::clsString;
using torvbase::clsStrings;

namespace {

using torvbase::testing::Bytes;

// Copies the list into a vector in index order, so one comparison checks count, order and empty
// entries at once. Bytes takes the text by length, so a NUL inside an entry still counts.
std::vector<std::string> Entries(const clsCStrings& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(Bytes(list.GetAt(i)));
    return out;
}

}  // namespace

// The start index is inclusive: from 2 the 'b' at index 1 is passed over and the one at 4 is
// found. A start at the length (6) or below zero gives -1; a negative start is not clamped to 0.
TEST(StringSearch, IndexOf) {
    const clsString s("abcabc");
    EXPECT_EQ(s.IndexOf('b', 0), 1);
    EXPECT_EQ(s.IndexOf('b', 2), 4);
    EXPECT_EQ(s.IndexOf('z', 0), -1);
    EXPECT_EQ(s.IndexOf('a', 6), -1);
    EXPECT_EQ(s.IndexOf('a', -1), -1);
    EXPECT_EQ(clsString().IndexOf('a', 0), -1);
}

// Find ignores case and skips text between quote characters. q1 and q2 name two possible quotes,
// and '\0' switches one off.
TEST(StringSearch, FindOutsideQuotes) {
    struct Case {
        const char* text;
        const char* what;
        int from;
        char q1, q2;
        int expected;
    };
    // In "'ab'b" the b at index 2 lies inside the quotes, so the hit is 4; without quote
    // characters it is 2. An empty search text matches at the start index itself, while a start
    // past the end gives -1. In the last row the quote at 0 opens the quoted part before any match
    // is tried, so the result is 2 and not 0.
    const std::vector<Case> cases = {
        {"'ab'b", "b", 0, '\'', '\'', 4},
        {"'ab'b", "b", 0, '\0', '\0', 2},
        {"Hello World", "WORLD", 0, '\0', '\0', 6},
        {"x \"a=b\" a=c", "a=", 0, '\'', '"', 8},
        {"abcabc", "abc", 1, '\0', '\0', 3},
        {"abc", "abcd", 0, '\0', '\0', -1},
        {"abc", "", 1, '\0', '\0', 1},
        {"abc", "c", 5, '\0', '\0', -1},
        {"'x'x", "'x", 0, '\'', '\0', 2},  // a match may start at the closing quote
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clsString(c.text).Find(c.what, c.from, c.q1, c.q2), c.expected) << c.text << " / " << c.what;
    }
    EXPECT_EQ(clsString().Find("a"), -1);
}

// The flags choose the question asked, so the meaning of the result changes with them: 0x01 gives
// an ordering where 0 means equal, while the other modes used here give 1 for yes and 0 for no.
// Adding 0x100 makes trailing blanks irrelevant on either side.
TEST(StringSearch, CompareTextModes) {
    struct Case {
        const char* self;  // null: a string without buffer
        const char* text;
        int flags;
        int expected;
    };
    // Empty and null operands differ by mode. An empty text is contained in "abc" (0x10) but is
    // neither its start (0x20) nor its end (0x40). Two empty strings are unequal under 0x02 yet
    // equal under 0x80 and 0x200. With 0x80 a % stands for any run of characters, also none, and
    // the fixed head and tail may overlap: "aba" matches "ab%ba" with the b used twice.
    const std::vector<Case> cases = {
        {"", "", 0x02, 0},
        {"abc", "ABC", 0x02, 1},
        {"abc", "abd", 0x02, 0},
        {"abc", "abc  ", 0x102, 1},
        {"abc  ", "abc", 0x102, 1},
        {"abc", "abc  ", 0x02, 0},
        {"abc", "", 0x10, 1},
        {"abc", "", 0x20, 0},
        {"abc", "", 0x40, 0},
        {"", "", 0x80, 1},
        {"abc", "", 0x80, 0},
        {"hello", "ELL", 0x10, 1},
        {"hello", "HE", 0x20, 1},
        {"hello", "LO", 0x40, 1},
        {"he", "hello", 0x20, 0},
        {"ell", "hello", 0x400, 1},
        {"hello", "ell", 0x400, 0},
        {"abc", "ABC", 0x200, 0},
        {"abc", "abc", 0x200, 1},
        {"", "", 0x200, 1},
        {"abc", "abc", 0x1000, 0},
        {"abcxyz", "ab%yz", 0x80, 1},
        {"ABxYZ", "ab%yz", 0x80, 1},
        {"abcxy", "ab%yz", 0x80, 0},
        {"x", "%%", 0x80, 1},
        {"abcdef", "abc%", 0x80, 1},
        {"xabc", "%abc", 0x80, 1},
        {"xabcx", "%abc%", 0x80, 1},
        {"xabx", "%abc%", 0x80, 0},
        {"abc", "abc", 0x80, 1},
        {"abcabc", "abc", 0x80, 0},
        {"aba", "a", 0x80, 0},
        {"ABC", "abc", 0x80, 1},
        {"", "%", 0x80, 1},
        {nullptr, "%", 0x80, 1},
        {nullptr, "a%", 0x80, 0},
        {"ab ", "%b", 0x80, 0},
        {"ab ", "%b", 0x180, 1},
        {"ab ", "ab", 0x180, 1},
        {"ab", "ab  ", 0x180, 1},
        {"   ", "%", 0x180, 1},
        {"   ", "", 0x180, 1},
        {"   ", "%a%", 0x180, 0},
        {"aba", "ab%ba", 0x80, 1},
        {"abxc", "abc", 0x80, 0},
        {"a1b2c", "a%1%c", 0x80, 1},
        {"a1b2c", "a%z%c", 0x80, 0},
        {nullptr, "x", 0x01, -1},
        {"x", nullptr, 0x01, 1},
        {nullptr, nullptr, 0x01, 0},
        {nullptr, nullptr, 0x20, 1},
        {nullptr, "x", 0x20, 0},
        {"x", nullptr, 0x10, 1},
        {nullptr, "x", 0x10, 0},
        {nullptr, nullptr, 0x02, 0},
    };
    for (const Case& c : cases) {
        const clsString self = c.self == nullptr ? clsString() : clsString(c.self);
        // Rows with an empty self text need an object that has a buffer but no characters, which
        // is a different state from the null rows. Here only zero against nonzero is compared, and
        // the continue keeps these rows away from the exact check below.
        if (c.self != nullptr && c.self[0] == '\0') {
            // an empty text with a buffer
            clsString withBuffer("x");
            withBuffer.Clear(false, false);
            EXPECT_EQ(withBuffer.CompareText(c.text, c.flags) != 0, c.expected != 0)
                << "[" << c.self << "] flags " << c.flags << " [" << (c.text ? c.text : "null") << "]";
            continue;
        }
        EXPECT_EQ(self.CompareText(c.text, c.flags), c.expected)
            << "[" << (c.self ? c.self : "null") << "] flags " << c.flags << " [" << (c.text ? c.text : "null")
            << "]";
    }
    // Only the sign of the ordering is fixed, not its size. Case is ignored, and when one text is
    // the beginning of the other the longer one is greater.
    EXPECT_LT(clsString("abc").CompareText("abd", 0x01), 0);
    EXPECT_GT(clsString("abcd").CompareText("ABC", 0x01), 0);
    EXPECT_EQ(clsString("ABC").CompareText("abc", 0x01), 0);
    EXPECT_EQ(clsString("abc").CompareText("abcdef", 0x02, 3), 1) << "the length limits the text";
}

// A missing separator is not handled alike: BeforeChar and AfterLastChar return the whole text,
// AfterChar returns nothing. Counts differ too: Left with too large a count gives everything, but
// Right(12) on these 11 characters gives an empty text.
TEST(StringPieces, Table) {
    const clsString s("key=value=x");
    EXPECT_EQ(Bytes(s.BeforeChar('=')), "key");
    EXPECT_EQ(Bytes(s.BeforeChar('#')), "key=value=x");
    EXPECT_EQ(Bytes(s.BeforeChar('k')), "");
    EXPECT_EQ(Bytes(s.AfterChar('=')), "value=x");
    EXPECT_EQ(Bytes(s.AfterChar('#')), "");
    EXPECT_EQ(Bytes(s.AfterChar('x')), "");
    EXPECT_EQ(Bytes(s.AfterLastChar('=')), "x");
    EXPECT_EQ(Bytes(s.AfterLastChar('#')), "key=value=x");
    EXPECT_EQ(Bytes(s.AfterLastChar('x')), "");
    EXPECT_EQ(Bytes(s.Left(3)), "key");
    EXPECT_EQ(Bytes(s.Left(0)), "");
    EXPECT_EQ(Bytes(s.Left(99)), "key=value=x");
    EXPECT_EQ(Bytes(s.Left(-1)), "key=value=x");
    EXPECT_EQ(Bytes(s.Right(1)), "x");
    EXPECT_EQ(Bytes(s.Right(11)), "key=value=x");
    EXPECT_EQ(Bytes(s.Right(12)), "");
    EXPECT_EQ(Bytes(s.Mid(4, 5)), "value");
    // A count of -1 or one beyond the end means up to the end. A start at the length or below zero
    // gives an empty text instead of being moved into range.
    EXPECT_EQ(Bytes(s.Mid(4, -1)), "value=x");
    EXPECT_EQ(Bytes(s.Mid(4, 100)), "value=x");
    EXPECT_EQ(Bytes(s.Mid(11, 1)), "");
    EXPECT_EQ(Bytes(s.Mid(-1, 1)), "");
    EXPECT_EQ(Bytes(s.MidToEnd(10)), "x");
    EXPECT_EQ(Bytes(s.MidToEnd(11)), "");
    EXPECT_EQ(Bytes(clsString().BeforeChar('a')), "");

    clsString nul;
    // Five bytes with a NUL in the middle separate the calls that go by length from those that
    // stop at the first NUL. MidToEnd(1) keeps "b", NUL, "cd"; SuffixFrom(1) stops after "b", and
    // Left(-1) returns just "ab".
    nul.Assign(5, "ab\0cd", 0);
    EXPECT_EQ(Bytes(nul.MidToEnd(1)), std::string("b\0cd", 4)) << "by length";
    EXPECT_EQ(Bytes(nul.SuffixFrom(1)), "b") << "up to the NUL";
    EXPECT_EQ(Bytes(nul.Left(-1)), "ab");
    EXPECT_EQ(Bytes(nul.SuffixFrom(5)), "");
}

// The position is both input and output: each call starts there and leaves it behind the closing
// mark, or at -1 when nothing is left. The first close is at index 10, so the next search starts
// at 11. Calling again with -1 is harmless and gives an empty text.
TEST(StringTokens, NextEnclosed) {
    const clsString s("[Event \"x\"] [Site \"y\"]");
    int pos = 0;
    EXPECT_EQ(Bytes(s.NextEnclosed('[', ']', pos)), "Event \"x\"");
    EXPECT_EQ(pos, 11);
    EXPECT_EQ(Bytes(s.NextEnclosed('[', ']', pos)), "Site \"y\"");
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(Bytes(s.NextEnclosed('[', ']', pos)), "");
    EXPECT_EQ(pos, -1);

    const clsString open("a[]b[c");
    pos = 0;
    // An empty result alone does not mean the end, since "[]" is a valid empty item. A loop has to
    // test the position, which is 3 here and -1 only once the text is used up.
    EXPECT_EQ(Bytes(open.NextEnclosed('[', ']', pos)), "");
    EXPECT_EQ(pos, 3) << "past the close right after the open";
    EXPECT_EQ(Bytes(open.NextEnclosed('[', ']', pos)), "c") << "a missing close gives the rest";
    EXPECT_EQ(pos, -1);
    pos = 0;
    EXPECT_EQ(Bytes(clsString("abc").NextEnclosed('(', ')', pos)), "");
    EXPECT_EQ(pos, -1);
}

// The position moves just past the separator, so "a,,b" gives 0, 2, 3 and then -1. The empty token
// between the commas is returned like any other, which again makes the position, not the text, the
// sign of the end.
TEST(StringTokens, NextToken) {
    const clsString s("a,,b");
    int pos = 0;
    EXPECT_EQ(Bytes(s.NextToken(',', pos)), "a");
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(Bytes(s.NextToken(',', pos)), "");
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(Bytes(s.NextToken(',', pos)), "b");
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(Bytes(s.NextToken(',', pos)), "");
    EXPECT_EQ(pos, -1);

    pos = 0;
    // The fourth argument skips empty tokens. The first call consumes "a"; the second passes over
    // the empty token at 2 and returns "b".
    s.NextToken(',', pos, false, true);
    EXPECT_EQ(Bytes(s.NextToken(',', pos, false, true)), "b");

    const clsString quoted("'a,b',c");
    pos = 0;
    // With the third argument set, separators inside single or double quotes do not split, and the
    // quotes stay part of the token. Without it the same text breaks at the first comma.
    EXPECT_EQ(Bytes(quoted.NextToken(',', pos, true)), "'a,b'");
    EXPECT_EQ(Bytes(quoted.NextToken(',', pos, true)), "c");
    pos = 0;
    EXPECT_EQ(Bytes(quoted.NextToken(',', pos, false)), "'a");

    const clsString dq("\"x y\" z");
    pos = 0;
    EXPECT_EQ(Bytes(dq.NextToken(' ', pos, true)), "\"x y\"");
    EXPECT_EQ(Bytes(dq.NextToken(' ', pos, true)), "z");

    const clsString trailing("a,");
    pos = 0;
    EXPECT_EQ(Bytes(trailing.NextToken(',', pos)), "a");
    EXPECT_EQ(pos, -1) << "a separator at the very end starts no token";
}

// The index counts from zero, starting at the given position. After token 0 the position is 3, the
// start of "wtime"; asking beyond the last token gives an empty text and -1.
TEST(StringTokens, NthToken) {
    const clsString s("go wtime 100");
    int pos = 0;
    EXPECT_EQ(Bytes(s.NthToken(' ', pos, 2)), "100");
    EXPECT_EQ(pos, -1);
    pos = 0;
    EXPECT_EQ(Bytes(s.NthToken(' ', pos, 0)), "go");
    EXPECT_EQ(pos, 3);
    pos = 0;
    EXPECT_EQ(Bytes(clsString("a,,c").NthToken(',', pos, 1)), "") << "empty tokens count";
    pos = 0;
    EXPECT_EQ(Bytes(s.NthToken(' ', pos, 5)), "");
    EXPECT_EQ(pos, -1);
    pos = 0;
    EXPECT_EQ(Bytes(s.NthToken(' ', pos, -1)), "");
}

// Separators become entries of their own, blanks around tokens are trimmed, and a successful split
// ends with one extra empty entry. So "a=b" gives four entries, not three, and "==" gives no empty
// entry between the two signs.
TEST(StringLists, SplitToList) {
    struct Case {
        const char* text;
        const char* separators;
        bool quoteEndsToken;
        char quote, escape;
        const char* openMark;
        const char* closeMark;
        std::vector<std::string> expected;
    };
    // A doubled quote or an escaped one stays inside its token, unchanged. Text between the open
    // and close marks becomes one entry without the marks and is not split, so "<x>" survives
    // whole. An unclosed quote keeps the rest as a token when an escape character is set; with
    // none the split fails with an empty list and 0.
    const std::vector<Case> cases = {
        {"a=b", "=", false, '\'', '\0', "", "", {"a", "=", "b", ""}},
        {" a = b ", "=", false, '\'', '\0', "", "", {"a", "=", "b", ""}},
        {"==", "=", false, '\'', '\0', "", "", {"=", "=", ""}},
        {"x 'a b' y", " ", false, '\'', '\0', "", "", {"x", " ", "'a b'", " ", "y", ""}},
        {"x 'a b'y", " ", true, '\'', '\0', "", "", {"x", " ", "'a b'", "y", ""}},
        {"'it''s'", " ", false, '\'', '\0', "", "", {"'it''s'", ""}},
        {"{\"k\":\"a\\\"b\"}", ":{[,]}", false, '"', '\\', "", "", {"{", "\"k\"", ":", "\"a\\\"b\"", "}", ""}},
        {"<a><![CDATA[<x>]]></a>", "<>", false, '\0', '\0', "<![CDATA[", "]]>", {"<", "a", ">", "<x>", "<", "/a", ">", ""}},
        {"'open", " ", false, '\'', '\\', "", "", {"'open", ""}},
        {"'open", " ", false, '\'', '\0', "", "", {}},
    };
    for (const Case& c : cases) {
        clsCStrings out;
        // The old entry must be gone afterwards, also in the row where the split fails and the
        // list is expected empty.
        out.Add(clsString("stale"));
        const int n = clsString(c.text).SplitToList(c.separators, out, c.quoteEndsToken, c.quote, c.escape,
                                                    clsString(c.openMark), clsString(c.closeMark));
        EXPECT_EQ(Entries(out), c.expected) << c.text;
        EXPECT_EQ(n, static_cast<int>(c.expected.size())) << c.text;
    }
    clsCStrings out;
    EXPECT_EQ(clsString().SplitToList(",", out, false, '\'', '\0'), 0);
}

// ParseKeywords returns how many keywords were found and stores each value under its keyword;
// "missing" adds nothing to the count. A value runs unchanged up to the next keyword, so its
// surrounding blanks remain.
TEST(StringLists, ParseKeywordsAndValues) {
    clsCStrings keywords;
    keywords.Add(clsString("name"));
    keywords.Add(clsString("missing"));
    keywords.Add(clsString("value"));
    clsStrings out;
    const int n = clsString("setoption name Hash 'value' value 64").ParseKeywords(keywords, out);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(Bytes(out.Get("name")), " Hash 'value' ") << "a keyword inside quotes is not found";
    EXPECT_EQ(Bytes(out.Get("value")), " 64");

    // The two arguments go in as keywords and come back as their values, trimmed this time. They
    // are overwritten, so a second call needs fresh ones.
    clsString key1("name");
    clsString key2("value");
    EXPECT_TRUE(clsString("name Hash value 64").GetKeywordValues(key1, key2));
    EXPECT_EQ(Bytes(key1), "Hash");
    EXPECT_EQ(Bytes(key2), "64");

    clsString k1("name");
    clsString k2("value");
    // One missing keyword makes the result false, but the value that was found is still delivered
    // and the other argument is emptied.
    EXPECT_FALSE(clsString("name Ponder").GetKeywordValues(k1, k2));
    EXPECT_EQ(Bytes(k1), "Ponder");
    EXPECT_EQ(Bytes(k2), "");
}

// A number without a colon counts as minutes, so "2" is 120. Either side of the colon may be
// empty: ":30" is 30 and "10:" is 600. Text without a number gives 0.
TEST(StringParsers, ClockToSeconds) {
    struct Case {
        const char* text;
        int expected;
    };
    const std::vector<Case> cases = {{"5:30", 330}, {"2", 120}, {"1:05", 65}, {":30", 30}, {"3", 180}, {"", 0}, {"x", 0}, {"10:", 600}};
    for (const Case& c : cases) EXPECT_EQ(clsString(c.text).ClockToSeconds(), c.expected) << c.text;
}

// The result tells which parts carry a $: 2 for the column, 1 for the row, 3 for both. Column
// letters count in base 26 from A = 1, so "BA" is 2 * 26 + 1 = 53. Without letters the column is
// 1, and a minus after the digits makes the row negative.
TEST(StringParsers, ParseCellAddress) {
    struct Case {
        const char* text;
        int row, col, flags;
    };
    const std::vector<Case> cases = {
        {"$B$12", 12, 2, 3},
        {"C7", 7, 3, 0},
        {"AA1", 1, 27, 0},
        {"Z9", 9, 26, 0},
        {"BA3", 3, 53, 0},
        {"$A1", 1, 1, 2},
        {"A$1", 1, 1, 1},
        {"b2", 2, 2, 0},
        {"", 0, 0, 0},
        {"12", 12, 1, 0},
        {"A3-", -3, 1, 0},
        {"AZ10", 10, 52, 0},
    };
    for (const Case& c : cases) {
        // Start values that no row expects show that both outputs are written in every case, also
        // for the empty text, which must give 0 and 0.
        int row = -99;
        int col = -99;
        EXPECT_EQ(clsString(c.text).ParseCellAddress(row, col), c.flags) << c.text;
        EXPECT_EQ(row, c.row) << c.text;
        EXPECT_EQ(col, c.col) << c.text;
    }
}
