// Single fields: the text forms, the getters read out of them, the setters of
// every type into every type, the line forms and the comparisons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>

#include "orvalle/fields/clsfield.h"
#include "orvalle/fields/clstfield.h"

namespace orvalle {
namespace {

using Field = std::unique_ptr<clsField>;

// Sets a value through one path, then checks what comes out through another. Most tests go through
// the text form, because the getters work from it: a value that loses digits or changes shape
// there changes for the getters too. The helpers below reach the stored value or a typed getter
// where text would hide a difference. Tests share no fields, and every field made here is owned by
// its pointer, so cases can be added in any order.
Field Make(char letter) { return Field(CreateField(letter)); }

// Keeps bytes by length, so control characters and bytes above 127 compare exactly. A null pointer
// is replaced by "", which works only because a null text has length 0: the constructor reads as
// many bytes as the length says.
std::string S(const clsString& s) { return std::string(s.GetText() ? s.GetText() : "", s.Length()); }

// The last argument counts milliseconds within the minute, seconds included, so 45.250 seconds is
// passed as 45250.
clsDateTime Date(int y, int mo, int d, int h = 0, int mi = 0, int ms = 0) { return clsDateTime(y, mo, d, h, mi, ms); }

// Reads the stored value without going through text. T has to be the field's own value type, such
// as int for 'L' or double for 'F'. The result is a reference, so the field must outlive its use.
template <class T>
const T& ValueOf(const Field& f) {
    auto* typed = dynamic_cast<const clsTField<T>*>(f.get());
    EXPECT_NE(typed, nullptr);
    return *typed->ValuePtr();
}

// AsInt64 is called on the concrete class, so the field is tried against each class the tests
// need. The classes are distinct, so the order of the casts does not matter. Any other field
// records a failure and gives 0.
int64_t AsInt64(const Field& f) {
    if (auto* t = dynamic_cast<const clsTField<int>*>(f.get())) return t->AsInt64(0);
    if (auto* t = dynamic_cast<const clsTField<double>*>(f.get())) return t->AsInt64(0);
    if (auto* t = dynamic_cast<const clsTField<uint64_t>*>(f.get())) return t->AsInt64(0);
    if (auto* t = dynamic_cast<const clsTField<clsString>*>(f.get())) return t->AsInt64(0);
    ADD_FAILURE() << "no AsInt64 for this field";
    return 0;
}

// Getters of one value, all read from its text form.
struct GetterCase {
    char letter;
    const char* set;  // given through SetText
    const char* text;
    int asInt;
    char asChar;
    bool asBool;
    double asDouble;
    long long units;  // AsCurrency, 2 decimals
    // Negative numbers wrap modulo 2^64, so -7 is expected as 18446744073709551609.
    uint64_t asUInt64;
};

// Each getter sees what the field kept, not what was given. "70000" in a short wraps to 70000 -
// 65536 = 4464, and all getters work from 4464. A float given 0.1 has the text "0.1000000015", and
// AsDouble returns that number. A date gives 17 because its text starts with the day. The unsigned
// maximum is cut to the largest int and the largest currency units instead of wrapping.
TEST(ScalarFields, GettersReadTheTextForm) {
    const GetterCase cases[] = {
        {'F', "2.5", "2.5", 2, '2', true, 2.5, 250, 2},
        {'F', "3.0", "3", 3, '3', true, 3.0, 300, 3},
        {'F', "0.1", "0.1", 0, '0', false, 0.1, 10, 0},
        {'F', "-0.5", "-0.5", 0, '-', true, -0.5, -50, 0},
        {'L', "-7", "-7", -7, '-', true, -7.0, -700, 18446744073709551609ULL},
        {'L', "0", "0", 0, '0', false, 0.0, 0, 0},
        {'L', "  42xyz", "42", 42, '4', true, 42.0, 4200, 42},
        {'I', "70000", "4464", 4464, '4', true, 4464.0, 446400, 4464},
        {'I', "-3", "-3", -3, '-', true, -3.0, -300, 18446744073709551613ULL},
        {'H', "N", "N", 0, 'N', false, 0.0, 0, 0},
        {'H', "yes", "y", 0, 'y', true, 0.0, 0, 0},
        {'H', "", "", 0, '\0', false, 0.0, 0, 0},
        {'B', "yes", "1", 1, '1', true, 1.0, 100, 1},
        {'B', "no", "0", 0, '0', false, 0.0, 0, 0},
        {'U', "-1", "18446744073709551615", 2147483647, '1', true, 18446744073709551615.0, INT64_MAX, UINT64_MAX},
        {'U', "2.5", "2", 2, '2', true, 2.0, 200, 2},
        {'S', "0.1", "0.1000000015", 0, '0', false, 0.1000000015, 10, 0},
        {'C', "12.345", "12.35", 12, '1', true, 12.35, 1235, 12},
        {'C', "-1.006", "-1.01", -1, '-', true, -1.01, -101, 18446744073709551615ULL},
        {'T', "abc", "abc", 0, 'a', true, 0.0, 0, 0},
        {'T', "12.5kg", "12.5kg", 12, '1', true, 12.5, 1250, 12},
        {'D', "17/12/2026 10:30", "17/12/2026 10:30:00", 17, '1', true, 17.0, 1700, 17},
        {'D', "not a date", "", 0, '\0', false, 0.0, 0, 0},
    };
    for (const GetterCase& c : cases) {
        Field f = Make(c.letter);
        f->SetText(clsString(c.set), 0);
        const std::string where = std::string(1, c.letter) + " \"" + c.set + "\"";
        EXPECT_EQ(S(f->AsText(0)), c.text) << where;
        EXPECT_EQ(f->AsInt(0), c.asInt) << where;
        EXPECT_EQ(f->AsChar(0), c.asChar) << where;
        // The bool getter follows the first character of the text, not the number: 0.1 is false
        // because its text starts with '0', while -0.5 is true because its text starts with '-'.
        EXPECT_EQ(f->AsBool(0), c.asBool) << where;
        // This comparison allows a few units in the last place, unlike the exact checks in the
        // exponent test.
        EXPECT_DOUBLE_EQ(f->AsDouble(0), c.asDouble) << where;
        const clsCurrency money = f->AsCurrency(0);
        EXPECT_EQ(money.Units, c.units) << where;
        EXPECT_EQ(money.Decimals, 2) << where;
        EXPECT_EQ(f->AsUInt64(0), c.asUInt64) << where;
    }
}

// A number with an exponent reads as the same number written without one:
// the same double, not just a near one.
TEST(ScalarFields, NumberTextsWithAnExponent) {
    struct Case {
        const char* exponentForm;
        const char* plainForm;
    };
    // The rows also fix where reading stops. "1,000e3" skips the comma and gives 1000 * 1000,
    // "1.5e1.5" ends its exponent at the second point and gives 15, and "3e-2kg" ignores what
    // follows the number. Zero with a huge exponent stays 0, and 1e-400 is too small for a double
    // and becomes 0.
    const Case same[] = {
        {"1e2", "100"},
        {"1E-2", "0.01"},
        {"2.5E+1", "25"},
        {"-1.5e-3", "-0.0015"},
        {".5e1", "5"},
        {"2.5e-3", "0.0025"},
        {"1.5E+2", "150"},
        {"12.345e1", "123.45"},
        {"0.0015e3", "1.5"},
        {"123456e-3", "123.456"},
        {"1,000e3", "1000000"},
        {"7e0", "7"},
        {"1.5e1.5", "15"},
        {"3e-2kg", "0.03"},
        {"  -2e1", "-20"},
        {"0e9999", "0"},
        {"1e-400", "0"},
        {"1.23456789e-7", "0.000000123456789"},
    };
    for (const Case& c : same) {
        Field exponent = Make('F');
        Field plain = Make('F');
        exponent->SetText(clsString(c.exponentForm), 0);
        plain->SetText(clsString(c.plainForm), 0);
        EXPECT_EQ(ValueOf<double>(exponent), ValueOf<double>(plain)) << c.exponentForm;
    }
    // 1e400 lies beyond the largest double, about 1.8e308, so it becomes infinity and is not cut
    // to the largest finite value.
    Field huge = Make('F');
    huge->SetText(clsString("1e400"), 0);
    EXPECT_EQ(ValueOf<double>(huge), HUGE_VAL);

    // Decimal texts of any length read as their nearest double, as the
    // compiler reads the same literal.
    struct Exact {
        const char* text;
        double value;
    };
    // These rows need correct rounding, not digit-by-digit arithmetic. 9007199254740993 is 2^53 +
    // 1, which no double holds, so it must round to 9007199254740992. The rows near e-308 and
    // below reach into the subnormal range, where precision shrinks.
    const Exact exact[] = {
        {"0.30000000000000004", 0.30000000000000004},
        {"0.3333333333333333", 0.3333333333333333},
        {"2.718281828459045", 2.718281828459045},
        {"9007199254740993", 9007199254740993.0},
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
        {"2.2250738585072014e-308", 2.2250738585072014e-308},
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"-1.7976931348623157e308", -1.7976931348623157e308},
        {"0.1e-320", 0.1e-320},
    };
    for (const Exact& c : exact) {
        Field f = Make('F');
        f->SetText(clsString(c.text), 0);
        EXPECT_EQ(ValueOf<double>(f), c.value) << c.text;
    }
    // The same overflow and underflow without an exponent: 1 followed by 400 zeros is 1e400, and
    // the fraction is -1e-401. The number of digits alone must not upset the reader.
    const std::string longWhole = "1" + std::string(400, '0');
    const std::string longFraction = "-0." + std::string(400, '0') + "1";
    Field past = Make('F');
    past->SetText(clsString(longWhole.c_str()), 0);
    EXPECT_EQ(ValueOf<double>(past), HUGE_VAL);
    past->SetText(clsString(longFraction.c_str()), 0);
    EXPECT_EQ(ValueOf<double>(past), 0.0);
    // Negative zero compares equal to 0.0, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(ValueOf<double>(past)));

    // Generated: doubles of every size in the forms other programs print,
    // each read as the C library reads it.
    std::mt19937_64 random(20261226);
    const char* formats[] = {"%.17g", "%.20e", "%.3E", "%.15g", "%g"};
    for (int i = 0; i < 4000; ++i) {
        double value = 0;
        // Random bits taken as a double spread over all exponents, whereas a random number from a
        // range would cluster near its upper end. Infinities and NaNs turn up among them and are
        // passed over.
        const uint64_t bits = random();
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) continue;
        // The longest output comes from "%.20e": sign, digit, point, 20 digits and an exponent
        // such as e-308 make 28 characters, well within the buffer.
        char text[64];
        std::snprintf(text, sizeof text, formats[i % 5], value);
        Field f = Make('F');
        f->SetText(clsString(text), 0);
        // The text is compared with strtod of the same text, not with the generated value, because
        // formats such as "%.3E" drop digits. The assertion ends the test at the first mismatch,
        // which keeps a broken reader from printing thousands of messages.
        ASSERT_EQ(ValueOf<double>(f), std::strtod(text, nullptr)) << text;
    }

    // Texts that are no number with an exponent read as before: up to the e.
    struct Plain {
        const char* text;
        double value;
    };
    // An exponent counts only when digits follow the e directly or after one sign, so the blank in
    // "2E +1" leaves 2. In "0x1e-1" the e is a hexadecimal digit: 0x1e is 30 and reading stops at
    // the minus. A leading plus is not read as part of a number, so "+1e2" gives 0.
    const Plain plain[] = {
        {"1e", 1.0},
        {"1e+", 1.0},
        {"1e-x", 1.0},
        {"2E +1", 2.0},
        {"e2", 0.0},
        {"+1e2", 0.0},
        {"0x1e-1", 30.0},
        {"0b1e2", 1.0},
        {".e2", 0.0},
        {"-.e2", 0.0},
    };
    for (const Plain& c : plain) {
        Field f = Make('F');
        f->SetText(clsString(c.text), 0);
        EXPECT_EQ(ValueOf<double>(f), c.value) << c.text;
    }

    // Every number field: the text form after SetText.
    struct Form {
        char letter;
        const char* text;
        const char* form;
    };
    // Each field turns the number into its own type after the exponent is applied. For 'L', 1e-2
    // is cut to 0 and 1e10 stops at the largest int. For 'C', -0.0015 rounds to 0 units and shows
    // no minus sign. A text field keeps "1e2" as given.
    const Form forms[] = {
        {'L', "1e2", "100"},
        {'L', "2.5E+1", "25"},
        {'L', "-1.5e3", "-1500"},
        {'L', "1e-2", "0"},
        {'L', "1e10", "2147483647"},
        {'L', "1e", "1"},
        {'I', "1e2", "100"},
        {'I', "-2e1", "-20"},
        {'U', "1e2", "100"},
        {'U', "1.5E+1", "15"},
        {'U', "0x1e", "30"},
        {'S', "2.5E+1", "25"},
        {'C', "1e-2", "0.01"},
        {'C', "-1.5e-3", "0"},
        {'C', "1.2345E+3", "1234.5"},
        {'T', "1e2", "1e2"},
    };
    for (const Form& c : forms) {
        Field f = Make(c.letter);
        f->SetText(clsString(c.text), 0);
        EXPECT_EQ(S(f->AsText(0)), c.form) << c.letter << " \"" << c.text << "\"";
    }
}

// The text of an unsigned field can exceed the signed range. 18446744073709551615 must come back
// as -1 here, whereas AsInt on that same text gives 2147483647.
TEST(ScalarFields, AsInt64ReadsTheTextAsSigned) {
    Field d = Make('F');
    d->SetDouble(2.5, 0);
    EXPECT_EQ(AsInt64(d), 2);
    Field i = Make('L');
    i->SetInt(-7, 0);
    EXPECT_EQ(AsInt64(i), -7);
    Field u = Make('U');
    u->SetInt(-1, 0);
    EXPECT_EQ(S(u->AsText(0)), "18446744073709551615");
    EXPECT_EQ(AsInt64(u), -1);
    Field u2 = Make('U');
    u2->SetText(clsString("-1"), 0);
    EXPECT_EQ(ValueOf<uint64_t>(u2), UINT64_MAX);
    // A double holding 2.5 reads 2 as unsigned too (digits up to the point).
    EXPECT_EQ(d->AsUInt64(0), 2u);
}

// One setter into every field type: the text form after the set.
struct SetterCase {
    const char* setter;
    void (*set)(clsField&);
    const char* expect[10];  // L I H B U F S C D T
};

// The position in this string is the column in the expect array, so the two orders must change
// together.
const char kLetters[] = "LIHBUFSCDT";

// Each of these helpers makes one setter call. They are named functions, so the loop below can
// recognise a case by comparing addresses.
void SetInt7(clsField& f) { f.SetInt(-7, 0); }
void SetInt65(clsField& f) { f.SetInt(65, 0); }
void SetChar65(clsField& f) { f.SetChar('A', 0); }
// As a signed 8-bit value 0xC8 is -56, which is why number fields show -56 and the unsigned field
// 2^64 - 56.
void SetCharHigh(clsField& f) { f.SetChar(static_cast<char>(0xC8), 0); }
void SetBoolTrue(clsField& f) { f.SetBool(true, 0); }
// 0x100000041 is 2^32 + 65. Int, short and char keep the low bits, 65 or 'A'. A float cannot hold
// the sum, as its neighbours there are 512 apart, and falls back to 4294967296.
void SetUIntBig(clsField& f) { f.SetUInt64(0x100000041ULL, 0); }
// Integer fields drop the fraction, giving -2 and not -3. The unsigned field then wraps to 2^64 -
// 2, and the char field holds the byte 0xFE.
void SetDoubleNeg(clsField& f) { f.SetDouble(-2.7, 0); }
// A bool field becomes true here because the number is not zero, although the text "0.1" would
// read as false. A setter with a number does not go through the text rule.
void SetDoubleTenth(clsField& f) { f.SetDouble(0.1, 0); }
// A text field receives "12.50" with both decimals, while a currency field holding the same amount
// shows "12.5". The char field takes '1', the first character, and not the character numbered 12.
void SetCurrency1250(clsField& f) { f.SetCurrency(clsCurrency(1250, 2), 0); }
// At midnight the text form leaves out the time, so the date and text columns expect only the day.
void SetDateMidnight(clsField& f) { f.SetDateTime(Date(2026, 12, 17), 0); }
void SetDateNull(clsField& f) { f.SetDateTime(clsDateTime(), 0); }

TEST(ScalarFields, SettersConvertIntoEveryType) {
    const int day = Date(2026, 12, 17).DayNumber();
    // The table below holds pointers into this string, so it must stay alive and unchanged while
    // the cases are in use. The day number comes from clsDateTime, so no fixed count is written
    // into the expectations.
    const std::string dayText = std::to_string(day);
    // The two entries in brackets are placeholders, replaced in the loop. In the date column small
    // numbers such as 65 give empty text, since a day that early is no date.
    const SetterCase cases[] = {
        {"SetInt(-7)", SetInt7, {"-7", "-7", "\xF9", "1", "18446744073709551609", "-7", "-7", "-7", "", "-7"}},
        {"SetInt(65)", SetInt65, {"65", "65", "A", "1", "65", "65", "65", "65", "", "65"}},
        {"SetChar('A')", SetChar65, {"65", "65", "A", "1", "65", "65", "65", "65", "", "A"}},
        {"SetChar(200)", SetCharHigh, {"-56", "-56", "\xC8", "1", "18446744073709551560", "-56", "-56", "-56", "", "\xC8"}},
        {"SetBool(true)", SetBoolTrue, {"1", "1", "\x01", "1", "1", "1", "1", "1", "", "1"}},
        {"SetUInt64(2^32+65)", SetUIntBig, {"65", "65", "A", "1", "4294967361", "4294967361", "4294967296", "4294967361", "", "4294967361"}},
        {"SetDouble(-2.7)", SetDoubleNeg, {"-2", "-2", "\xFE", "1", "18446744073709551614", "-2.7", "-2.7000000477", "-2.7", "", "-2.7"}},
        {"SetDouble(0.1)", SetDoubleTenth, {"0", "0", "", "1", "0", "0.1", "0.1000000015", "0.1", "", "0.1"}},
        {"SetCurrency(12.50)", SetCurrency1250, {"12", "12", "1", "1", "12", "12.5", "12.5", "12.5", "", "12.50"}},
        {"SetDateTime(17/12/2026)", SetDateMidnight, {dayText.c_str(), "(low 16 bits)", "(low 8 bits)", "1", dayText.c_str(), dayText.c_str(), dayText.c_str(), dayText.c_str(), "17/12/2026", "17/12/2026"}},
        {"SetDateTime(null)", SetDateNull, {"0", "0", "", "0", "0", "0", "0", "0", "", ""}},
    };
    // The short and char results of a day number are its low bits.
    const std::string dayShort = std::to_string(static_cast<short>(day));
    for (const SetterCase& c : cases) {
        for (int k = 0; k < 10; ++k) {
            Field f = Make(kLetters[k]);
            c.set(*f);
            std::string expect = c.expect[k];
            // The short and char columns cannot be written in the table, because they depend on
            // the computed day number.
            if (c.set == SetDateMidnight && kLetters[k] == 'I') expect = dayShort;
            if (c.set == SetDateMidnight && kLetters[k] == 'H') expect = std::string(1, static_cast<char>(day));
            EXPECT_EQ(S(f->AsText(0)), expect) << c.setter << " into " << kLetters[k];
        }
    }
}

TEST(ScalarFields, CurrencyFromSettersHasTwoDecimals) {
    Field c = Make('C');
    c->SetInt(5, 0);
    EXPECT_EQ(ValueOf<clsCurrency>(c).Units, 500);
    EXPECT_EQ(ValueOf<clsCurrency>(c).Decimals, 2);
    // -0.125 is exact in binary, so this is a true tie: -12.5 units round away from zero to -13.
    c->SetDouble(-0.125, 0);
    EXPECT_EQ(ValueOf<clsCurrency>(c).Units, -13);
    c->SetBool(true, 0);
    EXPECT_EQ(ValueOf<clsCurrency>(c).Units, 100);
    c->SetText(clsString("12.345"), 0);
    EXPECT_EQ(ValueOf<clsCurrency>(c).Units, 1235);
    EXPECT_EQ(ValueOf<clsCurrency>(c).Decimals, 2);
}

TEST(ScalarFields, CurrencyWithOtherScale) {
    // 12345 units with 3 decimals, as a raw read gives them.
    clsTField<clsCurrency> c;
    const clsCurrency raw(12345, 3);
    // SetValue keeps the scale it is given, so the text shows all three decimals. AsCurrency
    // brings the amount to 2 decimals, and 1234.5 units round to 1235.
    c.SetValue(&raw);
    EXPECT_EQ(S(c.AsText(0)), "12.345");
    EXPECT_EQ(c.AsCurrency(0).Units, 1235);
    EXPECT_EQ(c.AsCurrency(0).Decimals, 2);
    // A scale outside 0..19 reads as 0 everywhere.
    const clsCurrency bad(500, 25);
    c.SetValue(&bad);
    EXPECT_EQ(S(c.AsText(0)), "0");
    EXPECT_EQ(c.AsInt(0), 0);
    EXPECT_TRUE(c.AsDateTime(0).IsNull());
}

TEST(ScalarFields, DateTimeTextAndNumbers) {
    Field d = Make('D');
    d->SetDateTime(Date(2026, 12, 17, 10, 30), 0);
    EXPECT_EQ(S(d->AsText(0)), "17/12/2026 10:30:00");
    // AsInt reads the leading digits of the text, the 17 of "17/12/2026", and not the day number.
    // Setting an int works the other way, by day number, so the two do not undo each other on a
    // date field.
    EXPECT_EQ(d->AsInt(0), 17);
    d->SetDateTime(Date(2026, 12, 17, 10, 30, 45 * 1000 + 250), 0);
    // Milliseconds appear only when they are not zero; the whole second above ends without them.
    EXPECT_EQ(S(d->AsText(0)), "17/12/2026 10:30:45.250");
    d->SetDateTime(clsDateTime(), 0);
    EXPECT_EQ(S(d->AsText(0)), "");

    Field i = Make('D');
    i->SetInt(1, 0);  // day 1 lies in year 0: no date
    EXPECT_TRUE(i->AsDateTime(0).IsNull());
    const int day = Date(2026, 12, 17).DayNumber();
    i->SetInt(day, 0);
    EXPECT_EQ(i->AsDateTime(0), Date(2026, 12, 17));

    // An int holding a day number reads back as that date.
    Field n = Make('L');
    n->SetInt(day, 0);
    EXPECT_EQ(n->AsDateTime(0), Date(2026, 12, 17));
}

TEST(ScalarFields, DateTimeNumericFormRoundTrips) {
    // The moments sit where rounding would show: a millisecond before midnight, a millisecond
    // after the start of a leap day, and the first day of year 1. One lost digit in the fraction
    // could move the first of these to the next day.
    const clsDateTime moments[] = {Date(2026, 12, 17, 10, 30, 45000), Date(1999, 1, 1, 23, 59, 59999),
                                   Date(2000, 2, 29, 0, 0, 1), Date(1, 1, 1)};
    for (const clsDateTime& m : moments) {
        Field f = Make('F');
        f->SetDateTime(m, 0);
        // The double field gives the date back from its number, so its digits must resolve one
        // millisecond.
        EXPECT_EQ(f->AsDateTime(0), m) << S(m.Format());
        Field c = Make('D');
        c->SetDouble(m.ToDouble(), 0);
        EXPECT_EQ(S(c->AsText(0)), S(m.Format()));
    }
}

TEST(ScalarFields, FloatAndDoubleSpecialValues) {
    Field f = Make('F');
    f->SetDouble(std::numeric_limits<double>::quiet_NaN(), 0);
    EXPECT_EQ(S(f->AsText(0)), "nan");
    // The sign of a NaN is dropped in the text, while negative infinity keeps its sign.
    f->SetDouble(-std::numeric_limits<double>::quiet_NaN(), 0);
    EXPECT_EQ(S(f->AsText(0)), "nan");
    f->SetDouble(std::numeric_limits<double>::infinity(), 0);
    EXPECT_EQ(S(f->AsText(0)), "inf");
    f->SetDouble(-std::numeric_limits<double>::infinity(), 0);
    EXPECT_EQ(S(f->AsText(0)), "-inf");

    Field s = Make('S');
    s->SetDouble(1e300, 0);  // beyond float: infinity, not undefined behaviour
    EXPECT_EQ(S(s->AsText(0)), "inf");
    Field b = Make('B');
    b->SetDouble(std::numeric_limits<double>::quiet_NaN(), 0);
    // NaN is not equal to zero, so it counts as true.
    EXPECT_TRUE(b->AsBool(0));
    Field i = Make('L');
    // Converting an out-of-range double to int is undefined in C++, so the setter must handle it
    // first: too large a value gives the largest int, and NaN gives 0.
    i->SetDouble(1e20, 0);
    EXPECT_EQ(i->AsInt(0), 2147483647);
    i->SetDouble(std::numeric_limits<double>::quiet_NaN(), 0);
    EXPECT_EQ(i->AsInt(0), 0);
}

TEST(ScalarFields, TextLineForm) {
    Field t = Make('T');
    t->SetText(clsString("a\r\nb"), 0);
    // In the line form the text is quoted and its line break, two characters, is replaced by the
    // separator passed in. Reading with the same separator puts the break back, so both calls must
    // use the same one.
    EXPECT_EQ(S(t->GetAsLine(clsString("\t"))), "\"a\tb\"");
    Field back = Make('T');
    back->SetFromLine(t->GetAsLine(clsString("\t")), clsString("\t"));
    EXPECT_EQ(S(back->AsText(0)), "a\r\nb");

    t->SetText(clsString("say \"hi\""), 0);
    // Quotes inside the text are doubled, so the line ends in three: two for the inner quote and
    // one that closes the text.
    EXPECT_EQ(S(t->GetAsLine(clsString(","))), "\"say \"\"hi\"\"\"");
    back->SetFromLine(t->GetAsLine(clsString(",")), clsString(","));
    EXPECT_EQ(S(back->AsText(0)), "say \"hi\"");

    Field empty = Make('T');
    EXPECT_EQ(S(empty->GetAsLine(clsString(","))), "\"\"");
    // The target still holds the text from the step above, so this also shows that an empty quoted
    // text overwrites the old value.
    back->SetFromLine(clsString("\"\""), clsString(","));
    EXPECT_EQ(S(back->AsText(0)), "");

    Field n = Make('F');
    n->SetDouble(2.5, 0);
    // Number fields are written without quotes.
    EXPECT_EQ(S(n->GetAsLine(clsString(","))), "2.5");
    Field n2 = Make('F');
    n2->SetFromLine(clsString("7.25"), clsString(","));
    EXPECT_EQ(n2->AsDouble(0), 7.25);
}

TEST(ScalarFields, Variants) {
    struct Case {
        char letter;
        char variantType;  // 0: none
    };
    // The type letter of a variant is not the letter of its field: 'L' gives 'C', while 'F' gives
    // 'L'. Char, short and float fields have no variant and return null, so callers must check
    // before use. The caller owns what it gets.
    const Case cases[] = {{'L', 'C'}, {'B', 'B'}, {'U', 'E'}, {'F', 'L'}, {'C', 'N'}, {'D', 'O'}, {'T', 'M'}, {'H', 0}, {'I', 0}, {'S', 0}};
    for (const Case& c : cases) {
        Field f = Make(c.letter);
        f->SetText(clsString("1"), 0);
        std::unique_ptr<clsVariant> v(f->NewVariant(0));
        if (c.variantType == 0) {
            EXPECT_EQ(v, nullptr) << c.letter;
        } else {
            ASSERT_NE(v, nullptr) << c.letter;
            EXPECT_EQ(v->GetType(), c.variantType) << c.letter;
        }
    }
    Field b = Make('B');
    std::unique_ptr<clsVariant> v(b->NewVariant(0));
    EXPECT_FALSE(v->AsBool());
}

TEST(ScalarFields, CompareWithinAClass) {
    struct Case {
        char letter;
        const char* a;
        const char* b;
        int result;
    };
    // Text ignores case, and a text that begins another sorts before it. The unsigned "-1" is the
    // largest value and so comes after 1. An empty date sorts before the first day of year 1.
    const Case cases[] = {
        {'T', "abc", "ABC", 0},
        {'T', "ab", "abc", -1},
        {'T', "abc", "ab", 1},
        {'T', "", "a", -1},
        {'T', "b", "A", 1},
        {'L', "-5", "3", -1},
        {'L', "3", "3", 0},
        {'I', "-1", "1", -1},
        {'U', "-1", "1", 1},
        {'F', "2.5", "2.25", 1},
        {'B', "0", "1", -1},
        {'C', "1.5", "1.50", 0},
        {'D', "1/1/2020", "31/12/2019", 1},
        {'D', "", "1/1/0001", -1},
    };
    for (const Case& c : cases) {
        Field a = Make(c.letter);
        Field b = Make(c.letter);
        a->SetText(clsString(c.a), 0);
        b->SetText(clsString(c.b), 0);
        EXPECT_EQ(a->CompareSame(b.get()), c.result) << c.letter << " " << c.a << " vs " << c.b;
        // For two fields of one class Compare and CompareSame must agree, and the result is
        // exactly -1, 0 or 1, not just a sign.
        EXPECT_EQ(a->Compare(b.get()), c.result) << c.letter << " " << c.a << " vs " << c.b;
    }
    Field c1 = Make('H');
    Field c2 = Make('H');
    c1->SetInt(200, 0);
    c2->SetInt(65, 0);
    EXPECT_EQ(c1->CompareSame(c2.get()), -1);  // signed 8-bit: 200 is -56
}

TEST(ScalarFields, CurrencyCompareAlignsScales) {
    clsTField<clsCurrency> a, b;
    // 15 units with 1 decimal and 150 with 2 are both 1.5. The other pair is the extreme case, the
    // largest unit count against 10^-19, where lining up the scales goes beyond 64 bits.
    const clsCurrency fifteen(15, 1), hundredFifty(150, 2), big(INT64_MAX, 0), small(1, 19);
    a.SetValue(&fifteen);
    b.SetValue(&hundredFifty);
    EXPECT_EQ(a.CompareSame(&b), 0);
    EXPECT_EQ(b.CompareSame(&a), 0);
    a.SetValue(&big);
    b.SetValue(&small);
    EXPECT_EQ(a.CompareSame(&b), 1);  // scaling by 10^19 must not overflow
    EXPECT_EQ(b.CompareSame(&a), -1);
}

TEST(ScalarFields, CompareAcrossClassesAndNull) {
    Field i = Make('L');
    Field d = Make('F');
    i->SetInt(3, 0);
    d->SetDouble(3.0, 0);
    // Fields of different classes give 1 in both directions even when the numbers match. The
    // result only says they differ and cannot be used to order them.
    EXPECT_EQ(i->Compare(d.get()), 1);
    EXPECT_EQ(d->Compare(i.get()), 1);
    EXPECT_EQ(i->Compare(nullptr), 1);
    // Null is allowed even for CompareSame and ranks as different, so callers need no check of
    // their own.
    EXPECT_EQ(i->CompareSame(nullptr), 1);
    Field arr = Make('l');
    EXPECT_EQ(i->Compare(arr.get()), 1);
    EXPECT_EQ(arr->Compare(i.get()), 1);
}

TEST(ScalarFields, NaNComparisons) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Field a = Make('F');
    Field b = Make('F');
    a->SetDouble(nan, 0);
    b->SetDouble(1.0, 0);
    // With a NaN on either side, or on both, CompareSame gives -1, so swapping the fields does not
    // swap the result. A sort needs consistent answers and must use SortCompare.
    EXPECT_EQ(a->CompareSame(b.get()), -1);
    EXPECT_EQ(b->CompareSame(a.get()), -1);
    b->SetDouble(nan, 0);
    EXPECT_EQ(a->CompareSame(b.get()), -1);
    // The sort order is a strict weak order: NaN first, equal to NaN.
    EXPECT_EQ(a->SortCompare(b.get()), 0);
    b->SetDouble(-1e300, 0);
    // NaN goes in front of even a very large negative number, which keeps all NaNs together at the
    // start.
    EXPECT_EQ(a->SortCompare(b.get()), -1);
    EXPECT_EQ(b->SortCompare(a.get()), 1);
    Field s1 = Make('S');
    Field s2 = Make('S');
    s1->SetDouble(nan, 0);
    s2->SetDouble(2.0, 0);
    EXPECT_EQ(s1->CompareSame(s2.get()), -1);
    EXPECT_EQ(s2->SortCompare(s1.get()), 1);
    // Other classes sort as they compare.
    Field t1 = Make('T');
    Field t2 = Make('T');
    t1->SetText(clsString("a"), 0);
    t2->SetText(clsString("B"), 0);
    // By byte value 'B' comes before 'a', so -1 shows that case is ignored here as well.
    EXPECT_EQ(t1->SortCompare(t2.get()), -1);
}

TEST(ScalarFields, CloneCopiesTheValue) {
    for (char letter : std::string("LIHBUFSCDT")) {
        Field f = Make(letter);
        f->SetText(clsString("17/12/2026"), 0);
        const std::string before = S(f->AsText(0));
        Field copy(f->Clone());
        // Applied to a reference to a polymorphic class, typeid gives the class of the object
        // itself, so a clone of the wrong class is noticed.
        const clsField& a = *copy;
        const clsField& b = *f;
        EXPECT_EQ(typeid(a), typeid(b)) << letter;
        EXPECT_EQ(copy->CompareSame(f.get()), 0) << letter;
        // Changing the original afterwards must leave the copy alone.
        f->SetText(clsString("2"), 0);
        EXPECT_EQ(S(copy->AsText(0)), before) << letter;
    }
    Field t = Make('T');
    t->SetText(clsString("x"), 0);
    Field copy(t->Clone());
    // The copy is read after the original is gone, so it must own its text and not point into the
    // original's.
    t.reset();
    EXPECT_EQ(S(copy->AsText(0)), "x");
}

TEST(ScalarFields, IndexIsIgnored) {
    Field f = Make('L');
    // A single field takes any index, even one past its count or below zero, and always works on
    // its one value.
    f->SetInt(9, 5);
    EXPECT_EQ(f->AsInt(0), 9);
    EXPECT_EQ(f->AsInt(-3), 9);
    EXPECT_EQ(f->Count(), 1);
}

}  // namespace
}  // namespace orvalle

namespace orvalle {
namespace {

// CompareSame reads the other field as its own class; debug builds refuse
// a field of another class instead of reading it.
TEST(ScalarFieldsDeathTest, CompareSameChecksTheClassInDebugBuilds) {
#ifdef NDEBUG
    GTEST_SKIP() << "release build: the class check is compiled out";
#else
    Field i = Make('L');
    Field t = Make('T');
    Field a = Make('l');
    // Each statement runs in a child process that is expected to end, so the fields here stay
    // usable for the next line. The empty pattern accepts any message. The three lines cover two
    // single classes, an array against a single field, and SortCompare.
    EXPECT_DEATH(i->CompareSame(t.get()), "");
    EXPECT_DEATH(a->CompareSame(i.get()), "");
    EXPECT_DEATH(t->SortCompare(a.get()), "");
#endif
}

}  // namespace
}  // namespace orvalle
