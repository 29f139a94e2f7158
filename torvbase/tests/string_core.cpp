// clsString storage, assignment, appending, comparison, number conversions,
// byte writers and whole-file load and save.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "torvbase/clsdatetime.h"
#include "torvbase/clsstring.h"
#include "torvbase/tests/string_bytes.h"

using torvbase::clsString;

namespace {

using torvbase::testing::Bytes;

std::string TempPath(const char* name) { return std::string(VELMORA_BINARY_DIR) + "/string_core_" + name; }

}  // namespace

// Storage ------------------------------------------------------------------------

TEST(StringStorage, EmptyStatesCompareEqual) {
    // A string can be empty in two ways: with no buffer, where GetText gives null, or with a kept
    // buffer that holds just the NUL. Comparisons must not tell them apart, and a null text equals
    // both.
    clsString none;
    clsString cleared("abc");
    // The first flag frees the buffer and the second zeroes it; with both false the buffer stays
    // and the text becomes empty.
    cleared.Clear(false, false);
    EXPECT_EQ(none.Length(), 0);
    EXPECT_EQ(cleared.Length(), 0);
    EXPECT_EQ(none.GetText(), nullptr);
    ASSERT_NE(cleared.GetText(), nullptr);
    EXPECT_EQ(cleared.GetText()[0], '\0');
    EXPECT_TRUE(none == cleared);
    EXPECT_TRUE(none == "");
    EXPECT_TRUE(cleared == "");
    EXPECT_TRUE(none == static_cast<const char*>(nullptr));
    EXPECT_FALSE(none < cleared);
    EXPECT_FALSE(none > cleared);
    EXPECT_TRUE(torvbase::EmptyString.IsEmpty());
    EXPECT_EQ(torvbase::EmptyString.GetText(), nullptr);
}

TEST(StringStorage, ExactGrowth) {
    clsString s;
    // The second argument tells whether the present text survives the call; the capacity becomes
    // exactly what was asked for.
    s.Reserve(20, false, false);
    const char* buffer = s.GetText();
    s.Assign(7, "abcdefg", 0);
    EXPECT_EQ(s.Capacity(), 20);
    EXPECT_EQ(s.GetText(), buffer) << "assigning into a large enough buffer keeps it";

    clsString t("abc");
    EXPECT_EQ(t.Capacity(), 4) << "an assignment asks for length + 1";
    // The length may equal the capacity, since the closing NUL has a byte of its own beyond the
    // counted ones.
    t.Append("d", 1);  // length 4 = capacity: fits
    EXPECT_EQ(t.Capacity(), 4);
    t.Append("e", 1);
    EXPECT_EQ(t.Capacity(), 6) << "appending grows by half again";
    EXPECT_EQ(Bytes(t), "abcde");
    // Half again of 6 would be 9, but the text needs 5 + 10 = 15, so the need decides.
    t.Append("0123456789", 10);
    EXPECT_EQ(t.Capacity(), 15) << "at least what the append needs";

    // A text built by appending is moved a logarithmic number of times.
    clsString built;
    int moves = 0;
    const char* last = nullptr;
    for (int i = 0; i < 100000; ++i) {
        built += "e2e4 ";
        // A changed address is taken as a move. Growth by half needs about 28 steps from 5 to
        // 500000 bytes, well below the bound of 40, while growth by a fixed amount would need
        // thousands.
        if (built.GetText() != last) ++moves;
        last = built.GetText();
    }
    EXPECT_EQ(built.Length(), 500000);
    EXPECT_LT(moves, 40);

    clsString x('x', 5);
    EXPECT_EQ(Bytes(x), "xxxxx");
    // A fill of n characters takes a capacity of n, not the n + 1 that an assigned text asks for.
    EXPECT_EQ(x.Capacity(), 5);
    EXPECT_TRUE(clsString('x', 0).IsEmpty());
    // A single NUL character makes the string without a buffer, not a text of one NUL byte.
    EXPECT_EQ(clsString('\0').GetText(), nullptr);
}

TEST(StringStorage, ClearFreeReserve) {
    clsString s("hello");
    s.Clear(false, true);
    EXPECT_EQ(s.Length(), 0);
    // The whole capacity must be zeroed, not just the five bytes that held text.
    for (int i = 0; i < s.Capacity(); ++i) EXPECT_EQ(s.GetText()[i], '\0');
    s = "abc";
    s.Clear(true, false);
    EXPECT_EQ(s.GetText(), nullptr);
    EXPECT_EQ(s.Capacity(), 0);

    s = "abc";
    EXPECT_TRUE(s.Reserve(10, true, false));
    EXPECT_EQ(Bytes(s), "abc");
    EXPECT_EQ(s.Capacity(), 10);
    EXPECT_TRUE(s.Reserve(5, false, false));  // no growth, but the text goes
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(s.Capacity(), 10);
}

TEST(StringStorage, CharPtrStaysInsideTheBuffer) {
    clsString s("abc");
    EXPECT_EQ(s.CharPtr(0), s.GetText());
    // For a text of length 3, index 3 is still valid and gives the closing NUL. Indexes 4 and -1,
    // and index 0 of a string without a buffer, give the address of the shared NullChar rather
    // than null, so a caller can read one character without a check.
    EXPECT_EQ(s.CharPtr(3), s.GetText() + 3);
    EXPECT_EQ(*s.CharPtr(3), '\0');
    EXPECT_EQ(s.CharPtr(4), &torvbase::NullChar);
    EXPECT_EQ(s.CharPtr(-1), &torvbase::NullChar);
    EXPECT_EQ(clsString().CharPtr(0), &torvbase::NullChar);
}

TEST(StringStorage, SetAt) {
    clsString s;
    // Growing to index 3 from nothing makes the length 4, and the gap before the new character is
    // filled with NULs.
    s.SetAt(3, 'x', true);
    EXPECT_EQ(s.Length(), 4);
    EXPECT_EQ(s.Capacity(), 4);
    EXPECT_EQ(std::string(s.GetText(), 4), std::string("\0\0\0x", 4));
    // Reads at index 4 with a capacity of 4: the terminator lies just behind the counted bytes.
    EXPECT_EQ(s.GetText()[4], '\0');
    clsString t("abc");
    EXPECT_EQ(t.SetAt(1, 'Z'), 'Z');
    EXPECT_EQ(Bytes(t), "aZc");
    t.SetAt(10, 'q');  // beyond the capacity without grow: ignored
    EXPECT_EQ(Bytes(t), "aZc");
}

// Assignment ------------------------------------------------------------------------

TEST(StringAssign, NormalisingFlags) {
    struct Case {
        std::string input;
        int flags;
        std::string expected;
    };
    // Flag 0x01 turns each CR and LF into a blank, so one line break gives two. Flag 0x02 trims
    // both ends. Flag 0x04 reduces runs of blanks to one and drops them around * and =; at a comma
    // the blank before goes and the one after stays. Text in single quotes is left alone by all
    // three. In the 0x05 case the line break becomes blanks first and these are then reduced,
    // hence "a b". Flag 0x04 alone keeps a leading blank.
    const std::vector<Case> cases = {
        {"  SELECT  a ,\r\n b  ", 0x07, "SELECT a, b"},
        {"select  *  from t", 0x04, "select*from t"},
        {"x = 'a  b'", 0x04, "x='a  b'"},
        {"a\r\nb", 0x01, "a  b"},
        {"a\r\nb", 0x05, "a b"},
        {"   ", 0x02, ""},
        {" a b", 0x04, " a b"},
        {"  trim me  ", 0x02, "trim me"},
        {"'it\r\nx'\r\n", 0x01, "'it\r\nx'  "},
        {std::string("a\0b", 3), 0x00, std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        clsString s;
        s.Assign(static_cast<int>(c.input.size()), c.input.data(), c.flags);
        EXPECT_EQ(Bytes(s), c.expected) << "flags " << c.flags << " on [" << c.input << "]";
        // The terminator is required even where the text holds a NUL of its own.
        EXPECT_EQ(s.CharPtr(0)[s.Length()], '\0');
    }
}

TEST(StringAssign, LengthsNullsAndSelfAssignment) {
    clsString s;
    // A negative length reads up to the NUL, while 2 takes just the first two bytes; a null source
    // empties the string whatever length is given.
    s.Assign(-1, "abc", 0);
    EXPECT_EQ(Bytes(s), "abc");
    s.Assign(2, "xyz", 0);
    EXPECT_EQ(Bytes(s), "xy");
    s.Assign(3, nullptr, 0);
    EXPECT_TRUE(s.IsEmpty());
    s = "hello world";
    // The source lies inside the buffer that is being written, so its five bytes must not be lost
    // before they are copied to the front.
    s.Assign(5, s.GetText() + 6, 0);  // a piece of its own text
    EXPECT_EQ(Bytes(s), "world");
    const clsString& alias = s;
    s = alias;
    EXPECT_EQ(Bytes(s), "world");
    s = 'c';
    EXPECT_EQ(Bytes(s), "c");
    s = '\0';
    EXPECT_TRUE(s.IsEmpty());
    s = -42;
    EXPECT_EQ(Bytes(s), "-42");

    clsString kept("keep");
    kept.CopyFrom(clsString());
    EXPECT_EQ(Bytes(kept), "keep") << "a source without buffer changes nothing";
    // The two empty states differ for CopyFrom: an empty source that still owns a buffer does
    // empty the target.
    clsString emptyWithBuffer("x");
    emptyWithBuffer.Clear(false, false);
    kept.CopyFrom(emptyWithBuffer);
    EXPECT_TRUE(kept.IsEmpty());
}

TEST(StringAssign, MoveLeavesSourceEmpty) {
    clsString a("moved text");
    clsString b(std::move(a));
    EXPECT_EQ(Bytes(b), "moved text");
    // The source ends up in the state without a buffer, not with an empty one.
    EXPECT_EQ(a.GetText(), nullptr);  // NOLINT(bugprone-use-after-move)
}

// Appending ---------------------------------------------------------------------------

TEST(StringAppend, AppendAndConcatenate) {
    clsString s;
    s.Append("abc", -1);  // on an empty string a negative length reads to the NUL
    EXPECT_EQ(Bytes(s), "abc");
    s.Append("def", -1);  // on a non-empty string it changes nothing
    EXPECT_EQ(Bytes(s), "abc");
    s.Append(nullptr, 3);
    EXPECT_EQ(Bytes(s), "abc");
    s.Append("defg", 2);
    EXPECT_EQ(Bytes(s), "abcde");
    s += clsString("!");
    s += "?";
    EXPECT_EQ(Bytes(s), "abcde!?");
    // The pointer is taken before the call. Growing from 7 to 14 characters moves the text, so the
    // bytes must be copied before the old buffer goes away.
    s.Append(s.GetText(), s.Length());  // its own text, across a reallocation
    EXPECT_EQ(Bytes(s), "abcde!?abcde!?");

    const clsString a("foo");
    EXPECT_EQ(Bytes(a + "bar"), "foobar");
    EXPECT_EQ(Bytes(a + static_cast<const char*>(nullptr)), "foo");
    EXPECT_EQ(Bytes(a + clsString("baz")), "foobaz");
    const clsString joined = "pre-" + a;
    EXPECT_EQ(Bytes(joined), "pre-foo");
    // The capacity is the bare sum 4 + 3 = 7, without the extra one that a plain assignment asks
    // for.
    EXPECT_EQ(joined.Capacity(), 7) << "the free operator allocates the sum once";
    EXPECT_EQ(Bytes(static_cast<const char*>(nullptr) + a), "foo");
}

// Comparison -----------------------------------------------------------------------------

TEST(StringCompare, CaseBlindThenByLength) {
    struct Case {
        const char* a;
        const char* b;
        bool equal, less, greater;
    };
    // Letters are compared without case, and when one text is the start of the other the shorter
    // comes first. "Zebra" follows "apple", although a plain byte comparison would put the capital
    // first. The pair "a[" and "A{" guards the folding: the two signs differ by the same bit as
    // upper and lower case letters, yet they must stay different.
    const std::vector<Case> cases = {
        {"abc", "ABC", true, false, false},
        {"abc", "abd", false, true, false},
        {"ab", "abc", false, true, false},
        {"abc", "ab", false, false, true},
        {"", "a", false, true, false},
        {"a", "", false, false, true},
        {"", "", true, false, false},
        {"Zebra", "apple", false, false, true},
        {"a[", "A{", false, true, false},
    };
    for (const Case& c : cases) {
        const clsString a(c.a);
        const clsString b(c.b);
        EXPECT_EQ(a == b, c.equal) << c.a << " == " << c.b;
        EXPECT_EQ(a != b, !c.equal) << c.a << " != " << c.b;
        EXPECT_EQ(a < b, c.less) << c.a << " < " << c.b;
        EXPECT_EQ(a > b, c.greater) << c.a << " > " << c.b;
        EXPECT_EQ(a == c.b, c.equal) << c.a << " == text " << c.b;
    }
    clsString withNul;
    // The length is given because the literal would otherwise end at its inner NUL and both
    // strings would be equal.
    withNul.Assign(3, "a\0b", 0);
    clsString withOtherNul;
    withOtherNul.Assign(3, "a\0c", 0);
    EXPECT_FALSE(withNul == withOtherNul) << "bytes after a NUL still count";
}

// Numbers from text -----------------------------------------------------------------------

TEST(StringNumbers, ToUInt64) {
    struct Case {
        const char* text;
        uint64_t expected;
    };
    // The sign is skipped, so "-5" gives 5, and so are other leading characters such as the #
    // before 0x10. Without a prefix, reading ends at the first character that is no digit. The
    // value is computed in 64-bit arithmetic: 9007199254740993 would lose its last digit in a
    // double, and 2 to the power of 64 comes out as 0.
    const std::vector<Case> cases = {
        {"-5", 5},
        {"0x1F", 31},
        {"0x1f", 31},
        {"0X1f", 31},
        {"0b101", 5},
        {"12ab", 12},
        {" 42", 42},
        {"", 0},
        {"   ", 0},
        {"18446744073709551615", 18446744073709551615ull},
        {"9007199254740993", 9007199254740993ull},  // not representable as a double
        {"18446744073709551616", 0},                // wraps
        {"#0x10", 16},
        {"10x10", 10},  // a digit before "0x" is no prefix
        {"0xffffffffffffffff", 18446744073709551615ull},
    };
    for (const Case& c : cases) EXPECT_EQ(clsString(c.text).ToUInt64(), c.expected) << c.text;
    EXPECT_EQ(clsString().ToUInt64(), 0u);
}

TEST(StringNumbers, ToInt64StopsAtTheFirstNonDigit) {
    struct Case {
        const char* text;
        int64_t expected;
    };
    // A minus makes the result negative wherever it stands before the stop and doesn't end the
    // digits, so "1-2" gives -12. Letters, blanks and commas do end them, and "A5" stops before
    // its first digit. The lowest value is a case of its own, as its magnitude doesn't fit a
    // positive int64_t.
    const std::vector<Case> cases = {
        {"-12", -12},
        {"1-2", -12},
        {"12ab", 12},
        {"12 34", 12},
        {"1,000", 1},
        {"A5", 0},
        {"", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"-9007199254740993", -9007199254740993LL},
    };
    for (const Case& c : cases) EXPECT_EQ(clsString(c.text).ToInt64(), c.expected) << c.text;
}

TEST(StringNumbers, ToInt) {
    EXPECT_EQ(clsString("  -17xyz").ToInt(5), -17);
    EXPECT_EQ(clsString("+8").ToInt(5), 8);
    // The default stands in for a string without text; "abc" has text but no number and gives 0,
    // not 5.
    EXPECT_EQ(clsString().ToInt(5), 5);
    EXPECT_EQ(clsString("abc").ToInt(5), 0);
    // Values outside the 32-bit range are held at its ends and do not wrap.
    EXPECT_EQ(clsString("99999999999").ToInt(), INT32_MAX);
    EXPECT_EQ(clsString("-99999999999").ToInt(), INT32_MIN);
}

TEST(StringNumbers, ToDouble) {
    struct Case {
        const char* text;
        double expected;
    };
    // An exponent counts after a decimal point: "1.5E2" is 150, but "1E5" stops at the E and gives
    // 1. The exponent may be a fraction, so "1.5e1.5" is 1.5 times 10 to the power of 1.5, about
    // 47.43. A leading plus is not read as a sign and gives 0.
    const std::vector<Case> cases = {
        {"1,234.5", 1234.5},
        {"1,5", 15.0},  // a comma is a thousands mark, never the decimal point
        {"1.5E2", 150.0},
        {"1.5e-1", 0.15},
        {"1E5", 1.0},
        {"abc", 0.0},
        {"-2.25", -2.25},
        {"  3.5", 3.5},
        {"+3", 0.0},
        {"0x10", 16.0},
        {"0.1", 0.1},
        {"2.", 2.0},
        {"1.000000000000000000000000001", 1.0},  // digits past 64 bits are dropped
        {"0.12345678901234567890123", 0.12345678901234568},
        {"123456789012345678901234", 1.2345678901234568e23},  // no wrap past 64 bits
        {"18446744073709551616", 18446744073709551616.0},
        {"18446744073709551615", 18446744073709551615.0},
        {"1.5e1.5", 1.5 * std::pow(10.0, 1.5)},
        {"1.5e1.5e3", 1.5 * std::pow(10.0, 1.5)},  // an exponent has no exponent of its own
    };
    // None of these texts is blank, so the default of -1 must not appear, not even for "abc".
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(clsString(c.text).ToDouble(-1.0), c.expected) << c.text;
    // A text of blanks counts as empty here and gives the default.
    EXPECT_EQ(clsString("   ").ToDouble(7.0), 7.0);
    EXPECT_EQ(clsString().ToDouble(7.0), 7.0);
    EXPECT_EQ(clsString::ParseDouble(nullptr), 0.0);
    EXPECT_EQ(clsString::ParseDouble(""), 0.0);
}

TEST(StringNumbers, ParseUnsignedReportsWhereItStopped) {
    const char* text = "1,234;rest";
    const char* end = nullptr;
    // With the comma as separator the digits on both sides join to 1234 and the end points at the
    // semicolon, index 5. With NUL as separator the comma itself ends the number at index 1.
    EXPECT_EQ(clsString::ParseUnsigned(text, &end, ','), 1234u);
    EXPECT_EQ(end, text + 5);
    EXPECT_EQ(clsString::ParseUnsigned(text, &end, '\0'), 1u);
    EXPECT_EQ(end, text + 1);
}

// Numbers to text -----------------------------------------------------------------------------

TEST(StringNumbers, FromUInt64) {
    struct Case {
        uint64_t value;
        bool negative;
        int base, minDigits;
        const char* expected;
    };
    // The minimum counts digits and not the sign, so 7 with three digits gives "-007". A base
    // outside 2 to 36 is moved to the nearer end: 10 in base 1 is written in binary, and 36 in
    // base 99 becomes "10" in base 36. A minimum of 100 digits is cut down as well.
    const std::vector<Case> cases = {
        {255, false, 16, 4, "00FF"},
        {0, false, 10, 0, "0"},
        {35, false, 36, 0, "Z"},
        {5, false, 2, 8, "00000101"},
        {7, true, 10, 3, "-007"},
        {18446744073709551615ull, false, 10, 0, "18446744073709551615"},
        {10, false, 1, 0, "1010"},  // base clamped to 2
        {36, false, 99, 0, "10"},   // base clamped to 36
        {1, false, 10, 100, "0000000000000000000000000000000000000000000000000000000000000001"},
    };
    for (const Case& c : cases) {
        clsString s;
        s.FromUInt64(c.value, c.negative, c.base, c.minDigits);
        EXPECT_EQ(Bytes(s), c.expected) << c.value << " base " << c.base;
    }
    EXPECT_EQ(Bytes(clsString(-7, 3)), "-007");
    // The lowest values have no positive counterpart in their own type, so negating them before
    // the conversion would overflow.
    EXPECT_EQ(Bytes(clsString(INT32_MIN)), "-2147483648");
    EXPECT_EQ(Bytes(clsString(static_cast<int64_t>(INT64_MIN))), "-9223372036854775808");
    clsString s;
    s.FromUInt64(255, false, 16, 4);
    // The four digits of "00FF" plus 2 give 6.
    EXPECT_EQ(s.Capacity(), 6) << "digit count + 2";
}

TEST(StringNumbers, FromDouble) {
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    // With -1 decimals, up to ten are written and trailing zeros go, together with a bare point;
    // the zero of "10" belongs to the whole part and stays. A count of 0 or more writes exactly
    // that many. The tie -0.25 rounds to the even digit, giving "-0.2".
    const std::vector<Case> cases = {
        {1.5, -1, "1.5"},
        {2.0, -1, "2"},
        {10.0, -1, "10"},
        {1.0 / 3.0, -1, "0.3333333333"},
        {1.5, 2, "1.50"},
        {2.675, 0, "3"},
        {-0.25, 1, "-0.2"},
        {1234567.0, 0, "1234567"},
        {0.0, -1, "0"},
        {100.0, 3, "100.000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Bytes(clsString(c.value, c.decimals)), c.expected) << c.value << " / " << c.decimals;
    }
    const std::string huge = Bytes(clsString(1e300, 10));
    // 1e300 has 301 digits before the point; the point and ten decimals add 11.
    EXPECT_EQ(huge.size(), 301u + 11u);
    EXPECT_EQ(huge.substr(0, 2), "10");
}

TEST(StringNumbers, AssignHex8) {
    clsString s;
    EXPECT_EQ(Bytes(s.AssignHex8(0x1A)), "0000001A");
    EXPECT_EQ(Bytes(s.AssignHex8(0xDEADBEEF)), "DEADBEEF");
}

TEST(StringNumbers, DateTimeText) {
    // The last argument holds seconds as milliseconds, so 7000 becomes 07. The text has no place
    // for milliseconds, so the trip back is exact just for whole seconds.
    const torvbase::clsDateTime when(2024, 3, 9, 14, 5, 7000);
    const clsString text(when);
    EXPECT_EQ(Bytes(text), "09/03/2024 14:05:07");
    torvbase::clsDateTime back;
    text.ToDateTime(back);
    EXPECT_TRUE(back == when);
    EXPECT_TRUE(clsString(torvbase::clsDateTime()).IsEmpty());
    // The variable still holds the date from above; a text that can't be read must set it to null,
    // not leave the old date.
    clsString("not a date").ToDateTime(back);
    EXPECT_TRUE(back.IsNull());
}

// Byte writers ------------------------------------------------------------------------------------

TEST(StringBytes, PutSizedInt) {
    struct Case {
        int64_t value;
        std::vector<unsigned char> bytes;
    };
    // The first byte is a signed count of the bytes that follow, negative for a negative value,
    // and then comes the magnitude with its lowest byte first. For -256 that is 0xFE, which is -2,
    // followed by 00 01. Zero needs no bytes after its count, and the lowest int64_t uses all
    // eight for a magnitude of 2 to the power of 63.
    const std::vector<Case> cases = {
        {0, {0x00}},
        {-256, {0xFE, 0x00, 0x01}},
        {255, {0x01, 0xFF}},
        {-1, {0xFF, 0x01}},
        {65536, {0x03, 0x00, 0x00, 0x01}},
        {INT64_MIN, {0xF8, 0, 0, 0, 0, 0, 0, 0, 0x80}},
        {INT64_MAX, {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        clsString s;
        int pos = 0;
        ASSERT_TRUE(s.PutSizedInt(c.value, pos));
        EXPECT_EQ(pos, static_cast<int>(c.bytes.size()));
        EXPECT_EQ(s.Length(), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(s.Capacity(), static_cast<int>(c.bytes.size())) << "exact growth";
        EXPECT_EQ(std::memcmp(s.GetText(), c.bytes.data(), c.bytes.size()), 0) << c.value;
    }
    clsString s("abcdef");
    int pos = 1;
    // 258 is 0x0102, so the bytes 02 02 01 replace "bcd" and the position moves from 1 to 4.
    s.PutSizedInt(258, pos);  // overwrites in the middle, length unchanged
    EXPECT_EQ(s.Length(), 6);
    // The literal is split because a hex escape takes every hex digit that follows, and "ef" would
    // become part of it.
    EXPECT_EQ(Bytes(s), std::string("a\x02\x02\x01"
                                    "ef"));
    EXPECT_EQ(pos, 4);
}

TEST(StringBytes, AppendVarUInt) {
    struct Case {
        unsigned value;
        std::vector<unsigned char> bytes;
    };
    // Each byte carries seven bits, lowest first, and its top bit says that another follows. 300
    // is 2 * 128 + 44, so 44 with the top bit gives 0xAC and then comes 0x02. In 0xA00000 the low
    // 21 bits are zero, which still takes three bytes before the 5.
    const std::vector<Case> cases = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {0xA00000, {0x80, 0x80, 0x80, 0x05}},
        {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
    for (const Case& c : cases) {
        // The string starts with one character, so the comparison begins at index 1 and shows that
        // the number is added behind it.
        clsString s("x");
        clsString& back = s.AppendVarUInt(c.value);
        EXPECT_EQ(&back, &s);
        ASSERT_EQ(s.Length(), 1 + static_cast<int>(c.bytes.size()));
        EXPECT_EQ(std::memcmp(s.GetText() + 1, c.bytes.data(), c.bytes.size()), 0) << c.value;
    }
}

TEST(StringBytes, PutBytes) {
    clsString s;
    int pos = 0;
    // A count of 0 is refused, as is a negative position below.
    EXPECT_FALSE(s.PutBytes("ab", 0, pos));
    pos = -1;
    EXPECT_FALSE(s.PutBytes("ab", 2, pos));
    pos = 0;
    ASSERT_TRUE(s.PutBytes("abc", 3, pos));
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(s.Capacity(), 5) << "position + 2 + count";
    // The first call moved the position to 3, so this write follows on without a gap.
    ASSERT_TRUE(s.PutBytes("XY", 2, pos));
    EXPECT_EQ(Bytes(s), "abcXY");
    EXPECT_EQ(s.GetText()[5], '\0');
    pos = 1;
    // A write inside the text replaces the byte at index 1 and keeps the length at 5.
    ASSERT_TRUE(s.PutBytes("-", 1, pos));
    EXPECT_EQ(Bytes(s), "a-cXY");
}

// Whole files ---------------------------------------------------------------------------------------

TEST(StringFiles, SaveAndLoad) {
    const std::string path = TempPath("roundtrip.bin");
    std::remove(path.c_str());
    clsString data;
    // Five bytes with a NUL and a line break inside, so a save that stops at the NUL or alters
    // line ends would show.
    data.Assign(5, "a\0b\r\n", 0);
    // The flag chooses between replacing the file, as here, and adding to its end, as below.
    ASSERT_TRUE(data.SaveToFile(path.c_str(), true));
    clsString more("tail");
    ASSERT_TRUE(more.SaveToFile(path.c_str(), false));  // appends
    clsString loaded;
    // 5 bytes from the first save and 4 from the second.
    EXPECT_EQ(loaded.LoadFromFile(path.c_str()), 9);
    EXPECT_EQ(Bytes(loaded), std::string("a\0b\r\ntail", 9));
    EXPECT_EQ(loaded.Capacity(), 9);

    // The call returns false but still empties the file, as the load below shows; it is not a call
    // without effect.
    EXPECT_FALSE(clsString().SaveToFile(path.c_str(), true)) << "nothing written";
    // Old text is put in first because a load that yields nothing must drop it and the buffer, not
    // leave it in place.
    loaded = "old";
    EXPECT_EQ(loaded.LoadFromFile(path.c_str()), 0) << "the empty file";
    EXPECT_EQ(loaded.GetText(), nullptr);
    std::remove(path.c_str());
    loaded = "old";
    EXPECT_EQ(loaded.LoadFromFile(path.c_str()), 0) << "a missing file";
    EXPECT_EQ(loaded.GetText(), nullptr);
    // A name without text is answered with 0 or false.
    EXPECT_EQ(loaded.LoadFromFile(clsString()), 0);
    EXPECT_FALSE(data.SaveToFile(clsString(), true));
    // Missing folders on the way are not created; the save fails.
    EXPECT_FALSE(data.SaveToFile((TempPath("no/such/dir") + "/x").c_str(), true));
}

TEST(StringFiles, BackslashIsASeparator) {
    const std::string dir = std::string(VELMORA_BINARY_DIR);
    std::string windowsStyle = dir + "\\string_core_backslash.txt";
    clsString text("content");
    // Loading through the slash form proves that the file landed in the folder and not under a
    // name that contains the backslash.
    ASSERT_TRUE(text.SaveToFile(windowsStyle.c_str(), true));
    clsString loaded;
    EXPECT_EQ(loaded.LoadFromFile((dir + "/string_core_backslash.txt").c_str()), 7);
    std::remove((dir + "/string_core_backslash.txt").c_str());
}
