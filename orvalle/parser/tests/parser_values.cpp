// Parser values: kinds, conversions, arithmetic, comparison and text forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "orvalle/parser/number_text.h"
#include "orvalle/parser/parservalue.h"

using namespace orvalle;

namespace {

// Exercises a tagged value class on its own: tests build values from a double, a text, an unsigned
// integer or an error position, apply an operation, then read the kind and the content back. Text
// copies by the value's own length and turns a null pointer into an empty string, so expected
// texts compare as std::string. U and Error exist because these two kinds are set by a method, not
// by a constructor. No state is shared, so the tests can run in any order.
std::string Text(const clsParserValue& v) {
    const clsString s = v.AsText();
    return std::string(s.GetText() ? s.GetText() : "", static_cast<size_t>(s.Length()));
}

clsParserValue U(uint64_t n) {
    clsParserValue v;
    v.SetUInt64(n);
    return v;
}

clsParserValue Error(int position) {
    clsParserValue v;
    v.SetError(position);
    return v;
}

}  // namespace

TEST(ParserValues, ArithmeticKeepsUnsignedOnlyBetweenUnsigned) {
    clsParserValue a = U(2);
    a += U(3);
    EXPECT_EQ(a.GetType(), clsParserValue::KindUnsigned);
    EXPECT_EQ(a.AsUInt64(), 5u);

    clsParserValue b = U(2);
    b += clsParserValue(3.5);
    EXPECT_EQ(b.GetType(), clsParserValue::KindNumber);
    EXPECT_EQ(b.AsDouble(), 5.5);

    // Two texts are added as numbers, giving 5; joining them to "23" is the work of Concatenate.
    clsParserValue c("2");
    c += clsParserValue("3");
    EXPECT_EQ(c.GetType(), clsParserValue::KindNumber);
    EXPECT_EQ(Text(c), "5");

    // A text with no leading number counts as 0, so the product is 0 and not an error.
    clsParserValue d("abc");
    d *= clsParserValue(4.0);
    EXPECT_EQ(Text(d), "0");

    // Unsigned arithmetic wraps modulo 2^64 without raising an error value.
    clsParserValue wrap = U(UINT64_MAX);
    wrap += U(1);
    EXPECT_EQ(wrap.AsUInt64(), 0u);
    clsParserValue under = U(0);
    under -= U(1);
    EXPECT_EQ(under.AsUInt64(), UINT64_MAX);
}

TEST(ParserValues, DivisionInBothKindsAndByZero) {
    // Two unsigned operands divide as integers, so 7/2 drops the remainder; the doubles below keep
    // it.
    clsParserValue u = U(7);
    u /= U(2);
    EXPECT_EQ(u.GetType(), clsParserValue::KindUnsigned);
    EXPECT_EQ(Text(u), "3");

    clsParserValue d(7.0);
    d /= clsParserValue(2.0);
    EXPECT_EQ(Text(d), "3.5");

    clsParserValue uz = U(7);
    uz /= U(0);
    EXPECT_TRUE(uz.IsError());
    // The double path tests for zero too, after converting the text "0", so the result is an error
    // and not infinity.
    clsParserValue dz(7.0);
    dz /= clsParserValue("0");
    EXPECT_TRUE(dz.IsError());
    EXPECT_EQ(dz.GetPosition(), 0);
}

// With errors on both sides the left position wins, 4 over 9; an error on the right replaces a
// valid left value.
TEST(ParserValues, ErrorValuesPassOnLeftFirst) {
    clsParserValue left = Error(4);
    left += Error(9);
    EXPECT_EQ(left.GetPosition(), 4);
    clsParserValue right(1.0);
    right *= Error(9);
    EXPECT_TRUE(right.IsError());
    EXPECT_EQ(right.GetPosition(), 9);

    clsParserValue text("abc");
    text.Concatenate(Error(6));
    EXPECT_TRUE(text.IsError());
    EXPECT_EQ(text.GetPosition(), 6);
    clsParserValue err = Error(2);
    err.Concatenate(clsParserValue("x"));
    EXPECT_EQ(err.GetPosition(), 2);
    // An error reads as empty text, 0.0 and length 0, so only IsError tells it from a real empty
    // or zero value.
    EXPECT_EQ(Text(err), "");
    EXPECT_EQ(err.AsDouble(), 0.0);
    EXPECT_EQ(err.Length(), 0);
}

TEST(ParserValues, FloorAndTextForms) {
    // Floor goes towards minus infinity; truncation would give -2.
    clsParserValue v(-2.5);
    v.Floor();
    EXPECT_EQ(Text(v), "-3");
    clsParserValue u = U(7);
    u.Floor();
    EXPECT_EQ(u.GetType(), clsParserValue::KindUnsigned);

    // Texts carry at most ten decimals here and no exponent. A value that rounds to zero keeps its
    // sign: -1e-12 becomes "-0".
    struct Case {
        double value;
        const char* text;
    } cases[] = {{2.0, "2"},
                 {1.5, "1.5"},
                 {0.1, "0.1"},
                 {-0.25, "-0.25"},
                 {1e15, "1000000000000000"},
                 {1.0 / 3, "0.3333333333"},
                 {-1e-12, "-0"},
                 {-0.0, "-0"},
                 {0.0, "0"},
                 {std::numeric_limits<double>::quiet_NaN(), "nan"},
                 {std::numeric_limits<double>::infinity(), "inf"},
                 {-std::numeric_limits<double>::infinity(), "-inf"}};
    for (const Case& c : cases) EXPECT_EQ(Text(clsParserValue(c.value)), c.text) << c.value;
    EXPECT_EQ(clsParserValue(2.5).Length(), 3);
    EXPECT_EQ(U(12345).Length(), 5);
}

TEST(ParserValues, NumberTextsReadBack) {
    // Reading stops at the first character that cannot continue the number, and a comma serves as
    // decimal point: "1,5" is 1.5, "12abc" is 12.
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"1e3", 1000}, {"  2.5", 2.5}, {"-4", -4}, {"1,5", 1.5}, {"12abc", 12}, {"abc", 0}, {"1.5E-2", 0.015}, {"+3", 3}, {"9e99999", HUGE_VAL}, {"1e-99999", 0}};
    for (const Case& c : cases) EXPECT_EQ(ReadNumber(c.text), c.value) << c.text;
    EXPECT_TRUE(std::isnan(ReadNumber("nan")));
    EXPECT_EQ(ReadNumber("-inf"), -HUGE_VAL);
    EXPECT_EQ(ReadNumber("", 7.0), 7.0);
}

TEST(ParserValues, DoubleConversionsAreDefinedForEveryValue) {
    // A plain C++ cast is undefined for these values, so each case has a fixed result: -1 wraps,
    // 1e30 saturates and NaN gives 0.
    EXPECT_EQ(clsParserValue(-1.0).AsUInt64(), UINT64_MAX);
    EXPECT_EQ(clsParserValue(9223372036854775808.0).AsUInt64(), 1ULL << 63);
    EXPECT_EQ(clsParserValue(1e30).AsUInt64(), UINT64_MAX);
    EXPECT_EQ(clsParserValue(std::nan("")).AsUInt64(), 0u);
    EXPECT_EQ(clsParserValue(2.9).AsInt(), 2);
    EXPECT_EQ(clsParserValue(-2.9).AsInt(), -2);
    // Values outside the int range, and NaN, give INT32_MIN.
    EXPECT_EQ(clsParserValue(3e9).AsInt(), INT32_MIN);
    EXPECT_EQ(clsParserValue(std::nan("")).AsInt(), INT32_MIN);
    EXPECT_EQ(DoubleToInt32(2147483647.0), INT32_MAX);
    EXPECT_EQ(U(UINT64_MAX).AsDouble(), 18446744073709551616.0);
}

TEST(ParserValues, CompareByTheLeftKind) {
    EXPECT_EQ(clsParserValue("abc").Compare(clsParserValue("ABC")), 0);
    EXPECT_LT(clsParserValue("abc").Compare(clsParserValue("abcd")), 0);
    // A number on the left turns "9" into 9, so 10 is greater. A text on the left turns 9.0 into
    // "9", and "10" sorts before it.
    EXPECT_GT(clsParserValue(10.0).Compare(clsParserValue("9")), 0);
    EXPECT_LT(clsParserValue("10").Compare(clsParserValue(9.0)), 0);
    EXPECT_EQ(clsParserValue(std::nan("")).Compare(clsParserValue(1.0)), 0);
    EXPECT_GT(U(1ULL << 63).Compare(U(1)), 0);
    EXPECT_EQ(Error(0).Compare(clsParserValue(1.0)), -1);
    // An error makes both == and != false, so neither may be written as the negation of the other.
    EXPECT_FALSE(Error(0) == Error(0));
    EXPECT_FALSE(Error(0) != clsParserValue(1.0));
    EXPECT_TRUE(clsParserValue("2") == clsParserValue("2"));
}

TEST(ParserValues, AndOrTestNonZero) {
    EXPECT_TRUE(clsParserValue(1.0).And(clsParserValue("2")));
    EXPECT_FALSE(clsParserValue(1.0).And(clsParserValue(0.0)));
    // NaN counts as non-zero.
    EXPECT_TRUE(clsParserValue(0.0).Or(clsParserValue(std::nan(""))));
    EXPECT_TRUE(U(4).And(clsParserValue("0x1")));
    EXPECT_FALSE(Error(0).Or(clsParserValue(1.0)));
}

TEST(ParserValues, AssignmentKeepsTheInvariants) {
    clsParserValue v("text");
    v = clsParserValue(3.0);
    // Assigning a number must drop the old text, or GetText would still return "text".
    EXPECT_TRUE(v.GetText().IsEmpty());
    EXPECT_EQ(v.AsUInt64(), 3u);
    clsParserValue colon;
    colon.SetColonText("A1:B2");
    EXPECT_EQ(colon.GetType(), clsParserValue::KindColon);
    EXPECT_EQ(Text(colon), "A1:B2");
    EXPECT_EQ(colon.Length(), 5);
    v = colon;
    EXPECT_EQ(v.GetType(), clsParserValue::KindColon);
    v.SetInt(-1);
    EXPECT_EQ(v.AsUInt64(), UINT64_MAX);
    EXPECT_EQ(v.GetType(), clsParserValue::KindNumber);
    clsParserValue self("ab");
    // Source and target are one object, so appending must not read from a buffer it has already
    // changed.
    self.Concatenate(self);
    EXPECT_EQ(Text(self), "abab");
}
