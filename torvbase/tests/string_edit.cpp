// clsString editing in place, case changes, quoting and escaping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "torvbase/clsstring.h"
#include "torvbase/tests/string_bytes.h"

using torvbase::clsString;

namespace {

using torvbase::testing::Bytes;

using torvbase::testing::Make;

}  // namespace

// Positions from 0 up to and including the length are valid for inserting, so position 3 in "abc"
// appends. Each step works on the string the step before left, so adding or reordering a call
// changes the later expectations.
TEST(StringEdit, InsertAndDelete) {
    clsString s("abc");
    s.Insert(3, clsString("de"));
    EXPECT_EQ(Bytes(s), "abcde");
    EXPECT_EQ(s.Capacity(), 5);
    s.Insert(6, clsString("x"));
    EXPECT_EQ(Bytes(s), "abcde") << "beyond the length: nothing";
    s.Insert(0, clsString("<"));
    // The argument is the string being changed, so Insert must not read source bytes it has
    // already moved. From "<abcde" the result is "<a", then the whole old text, then "bcde".
    s.Insert(2, s);  // itself
    EXPECT_EQ(Bytes(s), "<a<abcdebcde");
    EXPECT_EQ(s.InsertChar(1, '!'), '!');
    EXPECT_EQ(Bytes(s), "<!a<abcdebcde");
    // A negative position leaves the text alone, like one beyond the length.
    s.InsertChar(-1, '?');
    EXPECT_EQ(Bytes(s), "<!a<abcdebcde");

    struct Case {
        const char* text;
        int pos, count;
        const char* expected;
    };
    // A count running past the end is clamped: from position 2, a count of 10 leaves "ab".
    // Deleting at the length, or deleting zero characters, changes nothing.
    const std::vector<Case> cases = {
        {"abcdefg", 2, 3, "abfg"},
        {"abcdefg", 2, 10, "ab"},
        {"abcdefg", 7, 1, "abcdefg"},
        {"abcdefg", 0, 7, ""},
        {"abcdefg", 6, 1, "abcdef"},
        {"abc", 1, 0, "abc"},
    };
    for (const Case& c : cases) {
        clsString t(c.text);
        t.Delete(c.pos, c.count);
        EXPECT_EQ(Bytes(t), c.expected) << c.text << " " << c.pos << " " << c.count;
        // The terminator must follow the shortened text. Bytes compares content, so this checks
        // the byte after it separately.
        EXPECT_EQ(t.CharPtr(0)[t.Length()], '\0');
    }
}

// A cut to length zero and a freed buffer both have no text, so the GetText checks tell them
// apart: null means freed.
TEST(StringEdit, Cutting) {
    clsString s("abcdef");
    s.CutLeft(2);
    EXPECT_EQ(Bytes(s), "cdef");
    s.CutLeft(0);
    EXPECT_EQ(Bytes(s), "cdef");
    s.CutRight(1);
    EXPECT_EQ(Bytes(s), "cde");
    // Cutting more than the length empties the string but keeps its buffer.
    s.CutRight(10);
    EXPECT_EQ(Bytes(s), "");
    EXPECT_NE(s.GetText(), nullptr);
    s = "abc";
    // A negative count does nothing here, whereas CutLeft with a negative count releases the
    // buffer.
    s.CutRight(-3);
    EXPECT_EQ(Bytes(s), "abc");
    s.CutLeft(5);
    EXPECT_EQ(s.Length(), 0);
    EXPECT_NE(s.GetText(), nullptr);
    s = "abc";
    s.CutLeft(-1);
    EXPECT_EQ(s.GetText(), nullptr) << "a negative count frees the buffer";
    s = "abcdef";
    s.SetLength(4);
    EXPECT_EQ(Bytes(s), "abcd");
    // SetLength can shorten but not extend: 99 on a text of four characters is ignored.
    s.SetLength(99);
    EXPECT_EQ(Bytes(s), "abcd");

    clsString file("file.tar.gz");
    // The return value is the length left after the cut, which equals the index of the character
    // found. With no match that is the full length, 6 for "README".
    EXPECT_EQ(file.CutAtLastChar('.'), 8);
    EXPECT_EQ(Bytes(file), "file.tar");
    clsString readme("README");
    EXPECT_EQ(readme.CutAtLastChar('.'), 6);
    EXPECT_EQ(Bytes(readme), "README");
    // With the second argument true, a missing character clears the string and frees the buffer
    // instead of keeping the text.
    EXPECT_EQ(readme.CutAtLastChar('.', true), 0);
    EXPECT_EQ(readme.GetText(), nullptr);
    // The explicit size 5 keeps the embedded NUL. Searching from the right meets it at index 3
    // before the dot at index 1, hence the result 3.
    clsString nul = Make(std::string("a.b\0c", 5));
    EXPECT_EQ(nul.CutAtLastChar('.'), 3) << "a NUL met first counts as the character";
}

TEST(StringEdit, TrimAndPad) {
    struct Case {
        const char* text;
        // onlyRight spares the left side even when alsoRight is false; with both false only the
        // left side is trimmed.
        bool alsoRight, onlyRight;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"  ab  ", false, false, "ab  "},
        {"  ab  ", true, false, "ab"},
        {"  ab  ", false, true, "  ab"},
        {"    ", true, false, ""},
        {"ab", true, false, "ab"},
        {"", true, false, ""},
    };
    for (const Case& c : cases) {
        clsString s(c.text);
        s.TrimChar(' ', c.alsoRight, c.onlyRight);
        EXPECT_EQ(Bytes(s), c.expected) << "[" << c.text << "]";
    }
    clsString t("x00");
    t.TrimRightChar('0');
    EXPECT_EQ(Bytes(t), "x");

    clsString p("42");
    p.PadLeft('0', 5);
    EXPECT_EQ(Bytes(p), "00042");
    EXPECT_EQ(p.Capacity(), 5);
    clsString q("1234567");
    // The width is exact, not a minimum: longer text is cut too. PadLeft keeps the rightmost
    // characters, so "1234567" at width 5 loses "12", while PadRight keeps the leftmost.
    q.PadLeft('0', 5);
    EXPECT_EQ(Bytes(q), "34567");
    clsString r("ab");
    r.PadRight('.', 4);
    EXPECT_EQ(Bytes(r), "ab..");
    r.PadRight('.', 1);
    EXPECT_EQ(Bytes(r), "a");
    // A negative width acts as zero and empties the text.
    r.PadRight('.', -2);
    EXPECT_EQ(Bytes(r), "");
    clsString none;
    // On a string without a buffer PadLeft does nothing, but PadRight builds the padding from
    // scratch.
    none.PadLeft('0', 3);
    EXPECT_EQ(none.GetText(), nullptr);
    none.PadRight('-', 3);
    EXPECT_EQ(Bytes(none), "---");
}

TEST(StringEdit, RemoveAndNormalize) {
    clsString s = Make(std::string("a,b\0,c", 6));
    s.RemoveChar(',');
    EXPECT_EQ(Bytes(s), std::string("ab\0c", 4)) << "over the whole length";

    struct Case {
        const char* text;
        const char* expected;
    };
    // A run of spaces, CR and LF becomes one space, and a blank left at the end is dropped, so "
    // " ends up empty while "  lead" keeps one. Tabs stay. Text inside either kind of quote is
    // untouched, and an unclosed quote protects everything after it.
    const std::vector<Case> cases = {
        {"a  \r\nb 'x  y'  ", "a b 'x  y'"},
        {"  lead", " lead"},
        {"tab\t\tkept", "tab\t\tkept"},
        {"say \"a   b\"   now", "say \"a   b\" now"},
        {"'open  quote", "'open  quote"},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        clsString t(c.text);
        t.NormalizeBlanks();
        EXPECT_EQ(Bytes(t), c.expected) << "[" << c.text << "]";
    }
}

TEST(StringEdit, Replace) {
    struct Case {
        const char* text;
        const char* find;
        const char* with;
        const char* expected;
    };
    // Matching ignores ASCII case, and inserted text is not searched again: "aaaa" with "aa" to
    // "a" gives "aa", not "a". An empty search text matches nothing, which also avoids an endless
    // loop.
    const std::vector<Case> cases = {
        {"50%", "%", "%%", "50%%"},
        {"AaA", "a", "b", "bbb"},
        {"aaaa", "aa", "a", "aa"},
        {"    ", "  ", " ", "  "},
        {"abc", "x", "y", "abc"},
        {"abc", "", "y", "abc"},
        {"", "a", "b", ""},
        {"one two", "TWO", "", "one "},
        {"xyx", "x", "long", "longylong"},
    };
    for (const Case& c : cases) {
        clsString s(c.text);
        s.Replace(c.find, c.with);
        EXPECT_EQ(Bytes(s), c.expected) << c.text << ": " << c.find << " -> " << c.with;
    }
    clsString grown("a-b");
    grown.Replace("-", "+++");
    EXPECT_EQ(grown.Capacity(), 5) << "a new buffer of exactly the new length";
    const clsString original("a.b");
    EXPECT_EQ(Bytes(original.Replaced(".", "::")), "a::b");
    EXPECT_EQ(Bytes(original), "a.b");
    clsString self("ab");
    // The search text is the string being rewritten, so it must stay readable until the
    // replacement is complete.
    self.Replace(self, clsString("x"));
    EXPECT_EQ(Bytes(self), "x");
}

TEST(StringEdit, Reverse) {
    clsString s("abcde");
    s.Reverse(1);
    EXPECT_EQ(Bytes(s), "edcba");
    clsString units("aabbcc");
    // The argument is the unit size: units swap places while the bytes inside each keep their
    // order. A size of 0 leaves the text alone.
    units.Reverse(2);
    EXPECT_EQ(Bytes(units), "ccbbaa");
    clsString quads("11112222");
    quads.Reverse(4);
    EXPECT_EQ(Bytes(quads), "22221111");
    clsString shortOne("abc");
    shortOne.Reverse(2);
    EXPECT_EQ(Bytes(shortOne), "abc") << "shorter than two units";
    shortOne.Reverse(0);
    EXPECT_EQ(Bytes(shortOne), "abc");
}

TEST(StringEdit, Case) {
    // The byte E9 lies outside ASCII and must pass through both conversions unchanged.
    const clsString s("hello WORLD-x \xE9");
    EXPECT_EQ(Bytes(s.ToUpper()), "HELLO WORLD-X \xE9") << "ASCII letters only";
    EXPECT_EQ(Bytes(s.ToLower()), "hello world-x \xE9");
    EXPECT_EQ(Bytes(clsString("hello WORLD-x").ToProperCase()), "Hello World-X");
    // A digit counts as part of the word, so the "r" in "3rd" stays small, while a hyphen starts a
    // new word, as in "World-X".
    EXPECT_EQ(Bytes(clsString("3rd place").ToProperCase()), "3rd Place");
    EXPECT_EQ(Bytes(clsString("abc def").Capitalize()), "Abc def");
    EXPECT_EQ(Bytes(clsString().ToUpper()), "");
}

TEST(StringEdit, QuoteAndUnquote) {
    EXPECT_EQ(Bytes(clsString("it's").Quote('\'')), "'it''s'");
    // A NUL quote character means no quoting, while a string without text still gets its pair of
    // quotes.
    EXPECT_EQ(Bytes(clsString("plain").Quote('\0')), "plain");
    EXPECT_EQ(Bytes(clsString().Quote('"')), "\"\"");

    struct Case {
        const char* text;
        char q;
        const char* expected;
    };
    // With q as NUL, the first character decides which quote to strip. Only doubled copies of that
    // quote are reduced, so "" inside single quotes stays doubled. Text not wrapped in the
    // requested quote is left as it is.
    const std::vector<Case> cases = {
        {"'abc'", '\0', "abc"},
        {"'it''s'", '\0', "it's"},
        {"\"a'b\"", '\0', "a'b"},
        {"'a\"\"b'", '\0', "a\"\"b"},
        {"\"x\"\"y\"", '"', "x\"y"},
        {"'abc'", '"', "'abc'"},
        {"a'b", '\0', "a'b"},
        {"", '\0', ""},
    };
    for (const Case& c : cases) {
        clsString s(c.text);
        s.Unquote(c.q);
        EXPECT_EQ(Bytes(s), c.expected) << c.text;
    }
    clsString round("it's");
    clsString quoted = round.Quote('\'');
    quoted.Unquote('\'');
    EXPECT_EQ(Bytes(quoted), "it's");
}

TEST(StringEdit, Escapes) {
    EXPECT_EQ(Bytes(clsString("a<b & 'c'").XmlEscape()), "a&lt;b &amp; &apos;c&apos;");
    // Existing entities are not recognised: the ampersand of "&amp;" is escaped again, so applying
    // XmlEscape twice changes the text twice.
    EXPECT_EQ(Bytes(clsString("\"&amp;\">").XmlEscape()), "&quot;&amp;amp;&quot;&gt;");
    EXPECT_EQ(Bytes(clsString("none").XmlEscape()), "none");
    const clsString escaped = clsString("<>").XmlEscape();
    EXPECT_EQ(escaped.Capacity(), 8) << "sized once for the whole result";

    struct Case {
        std::string text;
        std::string expected;
    };
    // Up to three octal digits form one byte: 101 is 65, the letter A, and 777 is 511, of which
    // the low eight bits give FF. An unknown escape drops its backslash, and a lone backslash at
    // the end yields a NUL.
    const std::vector<Case> cases = {
        {"a\\tb\\101",
         "a\tb"
         "A"},
        {"\\n\\r\\v\\b\\f", "\n\r\v\b\f"},
        {"x\\0y", std::string("x\0y", 3)},
        {"\\\\ \\' \\\"", "\\ ' \""},
        {"\\q", "q"},
        {"end\\", std::string("end\0", 4)},
        {"\\777", "\xFF"},
        {"\\12", "\n"},  // an octal code cut short by the end of the text
    };
    for (const Case& c : cases) EXPECT_EQ(Bytes(Make(c.text).UnescapeC()), c.expected) << c.text;
    EXPECT_EQ(Bytes(torvbase::SpacePrefixed(clsString("x"))), " x");
    // An empty string gets no prefix, so a missing part leaves no stray blank.
    EXPECT_EQ(Bytes(torvbase::SpacePrefixed(clsString())), "");
}
