// The shared text helpers: clsString bridges, case-blind compares, trimming
// and the leading-integer reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "torvbase/text.h"

using namespace torvbase;
using namespace torvbase::text;

// The bridges copy by length in both directions. A default clsString has a null text pointer, and
// a string_view or std::string must not be built from that, so View and ToStd have to turn it into
// an empty text.
TEST(TextBridge, KeepsEmbeddedNulAndEmptyBuffers) {
    const std::string bytes("a\0b", 3);
    const clsString s = ToCls(bytes);
    EXPECT_EQ(s.Length(), 3);
    EXPECT_EQ(ToStd(s), bytes);
    EXPECT_EQ(View(s), std::string_view(bytes));
    const clsString none;
    EXPECT_EQ(none.GetText(), nullptr);
    EXPECT_TRUE(View(none).empty());
    EXPECT_EQ(ToStd(none), "");
    EXPECT_TRUE(ToCls("").IsEmpty());
}

// The edges are where a shared conversion goes wrong: INT64_MIN has no positive counterpart in its
// own type, UINT64_MAX must keep its unsigned type, and a signed char must print as a number, not
// as a character.
TEST(TextNumbers, DecimalOfEveryWidthAndSign) {
    EXPECT_EQ(ToStd(Decimal(0)), "0");
    EXPECT_EQ(ToStd(Decimal(-12)), "-12");
    EXPECT_EQ(ToStd(Decimal(std::int64_t{INT64_MIN})), "-9223372036854775808");
    EXPECT_EQ(ToStd(Decimal(std::int64_t{INT64_MAX})), "9223372036854775807");
    EXPECT_EQ(ToStd(Decimal(UINT64_MAX)), "18446744073709551615");  // not read as -1
    EXPECT_EQ(ToStd(Decimal(std::uint32_t{4000000000u})), "4000000000");
    EXPECT_EQ(ToStd(Decimal(static_cast<signed char>(-128))), "-128");
}

// The text is the shortest one that reads back to the same double. 0.1 + 0.2 is not the double
// nearest 0.3, so it needs 17 digits, and 1600000000000 turns into "1.6e+12" because that is
// shorter.
TEST(TextNumbers, ShortestDoubleReadsBackExactly) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{0.1, "0.1"}, {0.1 + 0.2, "0.30000000000000004"}, {1.0 / 3, "0.3333333333333333"}, {1e300, "1e+300"}, {-2.5, "-2.5"}, {1600000000000.0, "1.6e+12"}, {5e-324, "5e-324"}, {0.0, "0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ToStd(ShortestDouble(c.value)), c.text);
        // Exact equality is intended here; a tolerance would hide a lost last digit.
        EXPECT_EQ(std::strtod(ToStd(ShortestDouble(c.value)).c_str(), nullptr), c.value) << c.text;
    }
}

// Length counts in a full comparison, and a text shorter than the prefix cannot start with it.
// Bytes above ASCII are compared and passed through as they are.
TEST(TextCompare, AsciiCaseOnly) {
    EXPECT_TRUE(EqualsNoCase("UciNewGame", "ucinewgame"));
    EXPECT_FALSE(EqualsNoCase("go", "go "));
    EXPECT_FALSE(EqualsNoCase("\xC4", "\xE4"));  // no case beyond ASCII
    EXPECT_TRUE(StartsWithNoCase("FEN 8/8", "fen "));
    EXPECT_FALSE(StartsWithNoCase("fe", "fen"));
    EXPECT_EQ(ToLower("E7E8Q \xC4"), "e7e8q \xC4");
}

// Characters of the set are removed from both ends until one outside it is met. With " \t" the
// leading "\r" stops the trimming at once, so the blanks behind it stay.
TEST(TextTrim, ByCharacterSet) {
    struct Case {
        const char* text;
        const char* chars;
        const char* expected;
    };
    const Case cases[] = {
        {"  go \t", " \t", "go"},
        {"\r\n x \n", " \t", "\r\n x \n"},
        {"\r\n x \n", " \t\r\n", "x"},
        {"", " ", ""},
        {" \t ", " \t", ""},
        {"a b", " ", "a b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Trim(c.text, c.chars), c.expected) << c.text;
    EXPECT_EQ(Trim("\t name value "), "name value");
}

// Leading white space and one sign are accepted, then digits up to the first other character. A
// blank after the sign ends the number before it starts, giving 0. Values too large for 64 bits
// stop at the nearest limit.
TEST(TextNumbers, LeadingIntLikeAtoi) {
    struct Case {
        const char* text;
        int64_t value;
    };
    const Case cases[] = {
        {"256", 256},
        {"  -12x", -12},
        {"+7", 7},
        {"abc", 0},
        {"", 0},
        {"3.9", 3},
        {"\t\r\n 5", 5},
        {"- 5", 0},
        {"99999999999999999999999", INT64_MAX},
        {"-99999999999999999999999", INT64_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeadingInt(c.text), c.value) << c.text;
    // Two ways down to 32 bits: LeadingInt32 stops at the limits, LowBits32 drops the upper half.
    // 4294967297 is 2^32 + 1, so its low bits give 1.
    EXPECT_EQ(LeadingInt32("99999999999"), INT32_MAX);
    EXPECT_EQ(LeadingInt32("-99999999999"), INT32_MIN);
    EXPECT_EQ(LeadingInt32("-2147483648"), INT32_MIN);
    EXPECT_EQ(LowBits32(LeadingInt("4294967297")), 1);
    EXPECT_EQ(LowBits32(LeadingInt("-1")), -1);
}

TEST(TextWords, OneSplitterOneBlankRule) {
    struct Case {
        const char* text;
        const char* word;
        const char* rest;
    };
    // Space and tab are the blanks; the rest starts right after the first one.
    const Case cases[] = {
        {"go", "go", ""},
        {"go depth 6", "go", "depth 6"},
        {"go\tdepth 6", "go", "depth 6"},
        {"position startpos moves e2e4  e7e5", "position", "startpos moves e2e4  e7e5"},
        {"ping\t7", "ping", "7"},
        {" isready", "", "isready"},
        {"ping ", "ping", ""},
        {"e2e4  e7e5", "e2e4", " e7e5"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // Just one blank is consumed. A leading blank therefore gives an empty word, and a double
        // blank leaves one at the front of the rest.
        const auto [word, rest] = SplitFirstWord(c.text);
        EXPECT_EQ(word, c.word) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
    using List = std::vector<std::string_view>;
    // Unlike SplitFirstWord, Words treats a run of blanks as one gap and yields no empty words.
    EXPECT_EQ(Words(" e2e4 \t e7e5  g1f3 "), (List{"e2e4", "e7e5", "g1f3"}));
    EXPECT_EQ(Words("8/8/8/8/8/8/8/K6k\tb - -"), (List{"8/8/8/8/8/8/8/K6k", "b", "-", "-"}));
    EXPECT_TRUE(Words(" \t ").empty());
    EXPECT_TRUE(Words("").empty());
    // The words are views into the text, not copies.
    const std::string_view text = "a bc";
    // Equal addresses prove the view: "bc" starts at offset 2 of the text. The words are valid
    // only as long as that text lives.
    EXPECT_EQ(Words(text)[1].data(), text.data() + 2);
}
