// What every getter returns and every setter stores, class by class.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "torvbase/clsvariant.h"
#include "torvbase/tests/test_text.h"

using namespace torvbase;

namespace {

using torvbase::testing::Str;

// Noon makes the time of day visible: as a day count this moment is 730484.5, so a conversion that
// keeps only the date loses the half.
const clsDateTime kNoon2000(2000, 1, 1, 12, 0, 0);

}  // namespace

// The getters read the same text by different rules. AsInt takes decimal digits only, so "0x1F" is
// 0, while AsInt64 understands hex and gives 31. AsUInt64 drops a minus sign: "-7" gives 7. AsBool
// looks at how the text begins, not at its number, so "  42" is false and "-0x10" true.
TEST(VariantConversions, TextGetters) {
    struct Case {
        const char* text;
        int asInt;
        long long asInt64;
        unsigned long long asUInt64;
        double asDouble;
        bool asBool;
        long long currencyUnits;
    } cases[] = {
        {"12abc", 12, 12, 12, 12.0, true, 1200},
        {"no", 0, 0, 0, 0.0, false, 0},
        {"", 0, 0, 0, 0.0, false, 0},
        {"-0x10", 0, -16, 16, -16.0, true, -1600},
        {"0x1F", 0, 31, 31, 31.0, false, 3100},   // begins with "0": false
        {"  42", 42, 42, 42, 42.0, false, 4200},  // begins with a blank: false
        {"-7", -7, -7, 7, -7.0, true, -700},
        {"1,234.5", 1, 1, 1, 1234.5, true, 123450},  // only ToDouble skips the comma
        {"Yes", 0, 0, 0, 0.0, true, 0},
        {"false", 0, 0, 0, 0.0, false, 0},
        {"18446744073709551615", -1, -1, 18446744073709551615ULL, 18446744073709551615.0, true, LLONG_MAX},
    };
    for (const Case& c : cases) {
        const clsVariantString v(c.text);
        EXPECT_EQ(v.AsInt(), c.asInt) << c.text;
        EXPECT_EQ(v.AsInt64(), c.asInt64) << c.text;
        EXPECT_EQ(v.AsUInt64(), c.asUInt64) << c.text;
        EXPECT_DOUBLE_EQ(v.AsDouble(), c.asDouble) << c.text;
        EXPECT_EQ(v.AsBool(), c.asBool) << c.text;
        // Currency counts hundredths, so 1234.5 becomes 123450. The largest row saturates here,
        // although AsInt64 wraps the same text to -1.
        EXPECT_EQ(v.AsCurrency().Units, c.currencyUnits) << c.text;
        EXPECT_EQ(v.AsCurrency().Decimals, 2);
    }
    // Narrow getters keep the low bits: 300 - 256 = 44. In the short date the day comes first, so
    // "2/3/21" is 2 March 2021.
    EXPECT_EQ(clsVariantString("70000").AsShort(), static_cast<short>(70000));
    EXPECT_EQ(clsVariantString("300").AsUChar(), 44);
    EXPECT_EQ(clsVariantString("2/3/21").AsDateTime(), clsDateTime(2021, 3, 2));
}

// Set returns the variant itself, which allows the chained AsString. Character types are stored as
// numbers, bools as 1 or 0, and fractions lose needless zeros, so 2.0 becomes "2".
TEST(VariantConversions, TextSetters) {
    clsVariantString s;
    EXPECT_EQ(Str(s.Set(5000000000LL).AsString()), "5000000000");
    EXPECT_EQ(Str(s.Set(18446744073709551615ULL).AsString()), "18446744073709551615");
    EXPECT_EQ(Str(s.Set(LLONG_MIN).AsString()), "-9223372036854775808");
    EXPECT_EQ(Str(s.Set(-5).AsString()), "-5");
    EXPECT_EQ(Str(s.Set(static_cast<unsigned int>(4000000000u)).AsString()), "4000000000");
    EXPECT_EQ(Str(s.Set(static_cast<short>(-3)).AsString()), "-3");
    EXPECT_EQ(Str(s.Set(static_cast<unsigned char>(200)).AsString()), "200");
    EXPECT_EQ(Str(s.Set(static_cast<char>(-56)).AsString()), "-56");
    EXPECT_EQ(Str(s.Set(true).AsString()), "1");
    EXPECT_EQ(Str(s.Set(false).AsString()), "0");
    EXPECT_EQ(Str(s.Set(2.5).AsString()), "2.5");
    EXPECT_EQ(Str(s.Set(2.0).AsString()), "2");
    EXPECT_EQ(Str(s.Set(kNoon2000).AsString()), "730484.5");  // the day count
    EXPECT_EQ(Str(s.Set(clsCurrency(150, 2)).AsString()), "1.5");
    // On some platforms uint64_t is unsigned long and not unsigned long long, so this also checks
    // that such an argument finds a matching overload.
    EXPECT_EQ(Str(s.Set(static_cast<uint64_t>(7)).AsString()), "7");
}

TEST(VariantConversions, IntegerClasses) {
    clsVariantInt i;
    // Fractions are cut toward zero, not rounded: -2.7 gives -2, and 1999 thousandths below zero
    // give -1.
    EXPECT_EQ(i.Set(-2.7).AsInt(), -2);
    EXPECT_EQ(i.Set(clsString("3.9")).AsInt(), 3);
    EXPECT_EQ(i.Set(0x123456789LL).AsInt(), 0x23456789);  // low 32 bits
    EXPECT_EQ(i.Set(kNoon2000).AsInt(), 730484);
    EXPECT_EQ(i.Set(clsCurrency(-1999, 3)).AsInt(), -1);
    i.Set(-1);
    EXPECT_EQ(i.AsInt64(), -1);
    EXPECT_EQ(i.AsUInt64(), 0xFFFFFFFFFFFFFFFFULL);  // sign-extended
    EXPECT_EQ(i.AsUInt(), 0xFFFFFFFFu);
    EXPECT_EQ(i.AsCurrency().Units, -100);
    i.Set(730484);
    EXPECT_EQ(i.AsDateTime(), clsDateTime(2000, 1, 1));

    clsVariantInt64 d;
    EXPECT_EQ(d.Set(-5000000000.9).AsInt64(), -5000000000LL);
    EXPECT_EQ(d.Set(0xFFFFFFFFFFFFFFFFULL).AsInt64(), -1);
    EXPECT_EQ(d.Set(clsString("123456789012")).AsInt64(), 123456789012LL);
    // All 33 low bits are set. AsInt keeps 32 of them, which read as -1, while the text shows the
    // full value.
    d.Set(0x1FFFFFFFFLL);
    EXPECT_EQ(d.AsInt(), -1);
    EXPECT_EQ(Str(d.AsString()), "8589934591");

    clsVariantUInt64 e;
    e.Set(-1);
    EXPECT_EQ(e.Value, 0xFFFFFFFFFFFFFFFFULL);
    EXPECT_EQ(Str(e.AsString()), "18446744073709551615");
    EXPECT_DOUBLE_EQ(e.AsDouble(), 18446744073709551615.0);                        // as unsigned
    // This is 1.5 * 2^63, which a double holds exactly but a signed 64-bit integer cannot, so the
    // conversion must not pass through the signed type.
    EXPECT_EQ(e.Set(13835058055282163712.0).AsUInt64(), 13835058055282163712ULL);  // above 2^63
    // Setting from text wraps a negative number to 2^64 - 5, whereas AsUInt64 on a text variant
    // would give 5.
    EXPECT_EQ(e.Set(clsString("-5")).AsUInt64(), 0xFFFFFFFFFFFFFFFBULL);

    clsVariantBool b;
    EXPECT_EQ(b.Set(5).AsInt(), 5);  // setters store the integer unchanged
    EXPECT_TRUE(b.AsBool());
    // Assign from another variant goes by truth and stores 1 or 0, unlike Set above, which kept
    // the 5.
    clsVariantBool normalised;
    normalised.Assign(clsVariantInt(5));
    EXPECT_EQ(normalised.Value, 1);
    normalised.Assign(clsVariantString("no"));
    EXPECT_EQ(normalised.Value, 0);
}

// 64-bit classes read a text's integer part exactly; a double would round
// anything past 2^53. Exponents and integer parts beyond 64 bits still go
// through ToDouble, out-of-range values saturate.
TEST(VariantConversions, SixtyFourBitTextIsExact) {
    // 9007199254740993 is 2^53 + 1, the first positive integer a double cannot hold. For the
    // unsigned class a negative text is limited to the signed range first and then wrapped:
    // -9223372036854775809 stops at LLONG_MIN and becomes 2^63. Text above LLONG_MAX saturates in
    // the signed class, while AsInt64 on a text variant wraps.
    struct Case {
        const char* text;
        long long asInt64;
        unsigned long long asUInt64;
    } cases[] = {
        {"9007199254740993", 9007199254740993LL, 9007199254740993ULL},
        {"-9223372036854775807", -9223372036854775807LL, 9223372036854775809ULL},
        {"18446744073709551614", LLONG_MAX, 18446744073709551614ULL},
        {"-9223372036854775808", LLONG_MIN, 9223372036854775808ULL},
        {"-9223372036854775809", LLONG_MIN, 9223372036854775808ULL},
        {"  9007199254740993.999", 9007199254740993LL, 9007199254740993ULL},  // truncated, not rounded up
        {"9,007,199,254,740,993", 9007199254740993LL, 9007199254740993ULL},   // ToDouble skips the commas
        {"0x20000000000001", 9007199254740993LL, 9007199254740993ULL},
        {"-1", -1, 0xFFFFFFFFFFFFFFFFULL},
        {"1.5E3", 1500, 1500},  // an exponent: through ToDouble
        {"99999999999999999999", LLONG_MAX, 0xFFFFFFFFFFFFFFFFULL},
        {"", 0, 0},
        {"abc", 0, 0},
    };
    for (const Case& c : cases) {
        clsVariantInt64 d;
        clsVariantUInt64 e;
        EXPECT_EQ(d.Set(clsString(c.text)).AsInt64(), c.asInt64) << c.text;
        EXPECT_EQ(e.Set(clsString(c.text)).AsUInt64(), c.asUInt64) << c.text;
    }
}

TEST(VariantConversions, DoubleClass) {
    clsVariantDouble l;
    EXPECT_DOUBLE_EQ(l.Set(clsString("1.5E2")).AsDouble(), 150.0);
    EXPECT_DOUBLE_EQ(l.Set(18446744073709551615ULL).AsDouble(), 18446744073709551615.0);
    EXPECT_DOUBLE_EQ(l.Set(true).AsDouble(), 1.0);
    EXPECT_DOUBLE_EQ(l.Set(kNoon2000).AsDouble(), 730484.5);
    // The day count stored by the line before is read back as a date, fraction included, so the
    // round trip keeps the time.
    EXPECT_EQ(l.AsDateTime(), kNoon2000);
    EXPECT_DOUBLE_EQ(l.Set(clsCurrency(-98765, 4)).AsDouble(), -9.8765);
    l.Set(-3.99);
    EXPECT_EQ(l.AsInt(), -3);
    EXPECT_EQ(l.AsInt64(), -3);
    EXPECT_EQ(l.AsCurrency().Units, -399);
    EXPECT_EQ(Str(l.AsString()), "-3.99");
    l.Set(1.0 / 3.0);
    // The text has ten decimals here, so reading it back does not give the same double.
    EXPECT_EQ(Str(l.AsString()), "0.3333333333");
    l.Set(1e300);  // far outside every integer: saturated, never undefined
    EXPECT_EQ(l.AsInt64(), LLONG_MAX);
    EXPECT_EQ(l.AsUInt64(), 0xFFFFFFFFFFFFFFFFULL);
}

TEST(VariantConversions, CurrencyClass) {
    clsVariantCurrency n;  // 2 decimals
    EXPECT_EQ(n.Set(1.234).AsCurrency().Units, 123);
    // The value 15 is stored with two decimals as 1500 units.
    n.Set(clsString("1,5"));  // the comma is a thousands separator: 15
    EXPECT_EQ(n.Value.Units, 1500);
    EXPECT_EQ(n.Value.Decimals, 2);
    // The half day is dropped: 730484 * 100 units.
    n.Set(kNoon2000);  // the date only
    EXPECT_EQ(n.Value.Units, 73048400);

    // Set with a plain number keeps the decimals already there and scales to them: 7 * 10^4 is
    // 70000, and 1.23456 is rounded to 12346 units.
    clsVariantCurrency four(clsCurrency(0, 4));
    four.Set(7);
    EXPECT_EQ(four.Value.Units, 70000);
    four.Set(true);
    EXPECT_EQ(four.Value.Units, 10000);
    four.Set(false);
    EXPECT_EQ(four.Value.Units, 0);
    four.Set(1.23456);
    EXPECT_EQ(four.Value.Units, 12346);
    four.Set(9223372036854775807LL);
    EXPECT_EQ(four.Value.Units, LLONG_MAX);  // saturates
    EXPECT_EQ(four.Value.Decimals, 4);
    // A currency argument brings its own decimals along. The value becomes 5 units with 1 decimal
    // and is not rescaled to 4.
    four.Set(clsCurrency(5, 1));
    EXPECT_EQ(four.Value.Units, 5);
    EXPECT_EQ(four.Value.Decimals, 1);

    const clsVariantCurrency amount(clsCurrency(-1999, 2));
    EXPECT_EQ(amount.AsInt(), -19);
    EXPECT_EQ(amount.AsInt64(), -19);
    EXPECT_DOUBLE_EQ(amount.AsDouble(), -19.99);
    EXPECT_EQ(Str(amount.AsString()), "-19.99");
    EXPECT_TRUE(amount.AsBool());
    // With 20 decimals the amount reads as exactly zero in every getter checked here, although its
    // units are not zero.
    const clsVariantCurrency unscaled(clsCurrency(12345, 20));
    EXPECT_EQ(unscaled.AsDouble(), 0.0);
    EXPECT_EQ(Str(unscaled.AsString()), "0");
    EXPECT_FALSE(unscaled.AsBool());
    EXPECT_EQ(clsVariantCurrency(clsCurrency(73048450, 2)).AsDateTime(), kNoon2000);
}

// Integer setters and getters of this class work on the packed form, not on the day count used by
// the other classes. A number that is no valid packed value, such as 12345, leaves a null date
// instead of an error.
TEST(VariantConversions, DateTimeClassWorksOnThePackedValue) {
    clsVariantDateTime o;
    o.Set(0);
    EXPECT_TRUE(o.Value.IsNull());
    EXPECT_FALSE(o.AsBool());
    EXPECT_EQ(Str(o.AsString()), "");

    // The last argument is in milliseconds: 7250 is 7 seconds and 250 ms, as the text below shows.
    const clsDateTime moment(2021, 3, 2, 8, 5, 7250);
    const unsigned long long packed = moment.ToPacked();
    o.Set(packed);
    EXPECT_EQ(o.Value, moment);
    EXPECT_EQ(o.AsUInt64(), packed);
    EXPECT_EQ(o.AsInt(), static_cast<int>(static_cast<uint32_t>(packed)));
    EXPECT_EQ(o.AsUShort(), static_cast<unsigned short>(packed));
    EXPECT_EQ(o.AsUChar(), 0x07);
    EXPECT_DOUBLE_EQ(o.AsDouble(), static_cast<double>(packed));
    EXPECT_EQ(Str(o.AsString()), "02/03/2021 08:05:07.250");
    EXPECT_TRUE(o.AsBool());

    // A bool carries no date, so true keeps the stored moment and only false clears it.
    o.Set(true);  // unchanged
    EXPECT_EQ(o.Value, moment);
    o.Set(false);
    EXPECT_TRUE(o.Value.IsNull());
    o.Set(12345);  // not a valid packed value
    EXPECT_TRUE(o.Value.IsNull());
    o.Set(clsString("2021-03-02T08:05:07"));
    EXPECT_EQ(o.Value, clsDateTime(2021, 3, 2, 8, 5, 7000));

    // Assigning to a double stores the packed value; Set(date-time) the day count.
    clsVariantDouble viaAssign, viaSet;
    viaAssign.Assign(clsVariantDateTime(kNoon2000));
    viaSet.Set(kNoon2000);
    // Assign reads the source through its AsDouble, which for a date-time is the packed value; the
    // two paths store different numbers for the same moment.
    EXPECT_DOUBLE_EQ(viaAssign.Value, static_cast<double>(kNoon2000.ToPacked()));
    EXPECT_DOUBLE_EQ(viaSet.Value, 730484.5);
}

TEST(VariantConversions, CloneAndAssignKeepTheClass) {
    const std::unique_ptr<clsVariant> sources[] = {
        std::make_unique<clsVariantInt>(42), std::make_unique<clsVariantInt64>(-9),
        std::make_unique<clsVariantUInt64>(7), std::make_unique<clsVariantDouble>(0.5),
        std::make_unique<clsVariantString>("x"), std::make_unique<clsVariantCurrency>(clsCurrency(9, 3)),
        std::make_unique<clsVariantDateTime>(kNoon2000)};
    for (const auto& src : sources) {
        // Clone hands over a new object that the caller must delete, so it goes straight into a
        // unique_ptr. Type, comparison and text are then checked through the base class.
        std::unique_ptr<clsVariant> copy(src->Clone());
        EXPECT_EQ(copy->GetType(), src->GetType());
        EXPECT_EQ(copy->Compare(*src), 0) << src->GetType();
        EXPECT_EQ(Str(copy->AsString()), Str(src->AsString()));
    }
    clsVariantInt target;
    // Assign converts the value into the target's class; the target does not take on the class of
    // the source.
    target.Assign(clsVariantString("12abc"));
    EXPECT_EQ(target.Value, 12);
    clsVariantString text;
    text.Assign(clsVariantCurrency(clsCurrency(250, 2)));
    EXPECT_EQ(Str(text.Value), "2.5");
    clsVariantCurrency money(clsCurrency(0, 4));
    // The target had 4 decimals but takes over the 2 of the converted amount, so 1.005 ends as 100
    // units and the third decimal is lost.
    money.Assign(clsVariantDouble(1.005));  // AsCurrency: hundredths, 2 decimals
    EXPECT_EQ(money.Value.Units, 100);
    EXPECT_EQ(money.Value.Decimals, 2);
    text.Assign(text);  // self-assignment keeps the text
    EXPECT_EQ(Str(text.Value), "2.5");
}
