/*
 * Checks clsCurrency, which holds an amount as a whole number of units and a count of decimals, so
 * 123456 with 2 decimals is 1234.56. The tests cover both directions, from amount to text or
 * double and from double to units, with the weight on the limits of 64-bit integers. The
 * conversion helpers for truncating and rounding doubles are tested at the end.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "torvbase/clscurrency.h"
#include "torvbase/clsstring.h"

using torvbase::clsCurrency;
using torvbase::clsString;

namespace {

// The text starts as "stale", so any part that ToText fails to overwrite shows up in the result.
std::string Text(const clsCurrency& c, bool comma, bool grouping) {
    clsString out("stale");
    clsString& ref = c.ToText(out, comma, grouping);
    EXPECT_EQ(&ref, &out);  // ToText hands back the text it filled
    return out.Length() ? std::string(out.GetText(), out.Length()) : std::string();
}

}  // namespace

// The comma flag swaps the roles of the two marks, and grouping sets a mark after every third
// digit of the whole part. LLONG_MIN is included because its magnitude, 9223372036854775808, does
// not fit a long long, so negating the units before printing would overflow.
TEST(Currency, FormatTable) {
    struct Case {
        long long units;
        int decimals;
        bool comma, grouping;
        const char* expected;
    } cases[] = {
        {123456, 2, false, false, "1234.56"},
        {123456, 2, false, true, "1,234.56"},
        {123456, 2, true, true, "1.234,56"},
        {5, 2, false, false, "0.05"},
        {-150, 2, true, false, "-1,50"},
        {1250, 2, false, false, "12.50"},
        {0, 2, false, false, "0.00"},
        {0, 4, false, false, "0.0000"},
        {123456, 3, false, true, "123.456"},  // no stray group mark before the first digit
        {123456789, 0, false, true, "123,456,789."},
        {5, 0, false, false, "5."},  // 0 decimals: the mark ends the text
        {0, 0, false, false, "0."},
        {1000, 0, true, true, "1.000,"},
        {LLONG_MIN, 2, false, true, "-92,233,720,368,547,758.08"},
        {LLONG_MAX, 0, false, false, "9223372036854775807."},
        // A count of decimals read from a buffer may be anything: no mark, no fault.
        {5, -3, false, false, "5"},
        {5, INT_MIN, false, true, "5"},
    };
    for (const Case& c : cases) {
        const clsCurrency value(c.units, c.decimals);
        EXPECT_EQ(Text(value, c.comma, c.grouping), c.expected) << c.units << "/" << c.decimals;
        clsString viaFormat;
        // Format must give the same text as ToText, so one expected value serves both.
        value.Format(viaFormat, c.comma, c.grouping);
        EXPECT_EQ(std::string(viaFormat.GetText(), viaFormat.Length()), c.expected);
    }
}

TEST(Currency, FromDoubleRoundsTheProduct) {
    struct Case {
        double value;
        long long units;
    } cases[] = {
        {1.005, 100},  // 100.49999... : the product is rounded, not the decimal text
        {0.125, 13},
        {-0.005, -1},
        {1.234, 123},
        {-2.5, -250},
        {0.0, 0},
        {1e30, LLONG_MAX},
        {-1e30, LLONG_MIN},
        {std::nan(""), 0},
    };
    for (const Case& c : cases) {
        // Starting from 7 units and 5 decimals shows that both fields are set, even where the
        // result is 0.
        clsCurrency v(7, 5);
        v.FromDouble(c.value);
        EXPECT_EQ(v.Units, c.units) << c.value;
        EXPECT_EQ(v.Decimals, 2);
    }
}

// The checked conversion refuses what FromDouble saturates, and keeps the
// amount it had.
TEST(Currency, TryFromDoubleRefusesAmountsOutsideTheUnits) {
    // The limits are not symmetric: -2^63 is a valid number of units, but +2^63 is one more than
    // the largest. 9e16 still fits, as its product 9e18 lies below about 9.22e18. For refused
    // values the units column is not read.
    struct Case {
        double value;
        bool fits;
        long long units;
    } cases[] = {
        {1.005, true, 100},
        {-0.005, true, -1},
        {9e16, true, 9000000000000000000LL},
        {-92233720368547758.08, true, LLONG_MIN},
        {92233720368547758.07, false, 0},  // the nearest double is above the top
        {1e20, false, 0},
        {-1e20, false, 0},
        {std::nan(""), false, 0},
        {HUGE_VAL, false, 0},
        {-HUGE_VAL, false, 0},
    };
    for (const Case& c : cases) {
        clsCurrency v(7, 5);
        EXPECT_EQ(v.TryFromDouble(c.value), c.fits) << c.value;
        if (c.fits) {
            EXPECT_EQ(v.Units, c.units) << c.value;
            EXPECT_EQ(v.Decimals, 2);
        } else {
            // A refused value leaves the earlier amount in place, including its decimals.
            EXPECT_EQ(v, clsCurrency(7, 5)) << c.value;
        }
    }
}

TEST(Currency, AmountNeedsAMeaningfulScale) {
    EXPECT_DOUBLE_EQ(clsCurrency(123456, 2).Amount(), 1234.56);
    EXPECT_DOUBLE_EQ(clsCurrency(-5, 0).Amount(), -5.0);
    // 19 is the last usable scale: 10^19 is the largest power of ten that an unsigned 64-bit
    // integer holds. Outside 0 to 19 the result is 0.0, which looks the same as a true zero
    // amount.
    EXPECT_DOUBLE_EQ(clsCurrency(1, 19).Amount(), 1e-19);
    EXPECT_EQ(clsCurrency(123, 20).Amount(), 0.0);
    EXPECT_EQ(clsCurrency(123, -1).Amount(), 0.0);
}

TEST(Currency, HugeDecimalsStayBounded) {
    // Formatting must not run past its work area for absurd scales.
    const std::string text = Text(clsCurrency(42, 100000), false, true);
    // Writing out 100000 decimals would need that many zeros; the result has to stay short and
    // still begin like a fraction.
    EXPECT_LT(text.size(), 200u);
    EXPECT_EQ(text.substr(0, 2), "0.");
}

// Converting a double that is out of range to an integer type is undefined in C++, so these
// helpers define the result themselves. -1.0 gives the bit pattern of a signed -1, 1e30 the
// largest unsigned value, and halves round away from zero.
TEST(Currency, Truncations) {
    EXPECT_EQ(torvbase::TruncToInt64(-2.7), -2);
    EXPECT_EQ(torvbase::TruncToUInt64(9223372036854775808.0 * 1.5), 13835058055282163712ULL);
    EXPECT_EQ(torvbase::TruncToUInt64(-1.0), 0xFFFFFFFFFFFFFFFFULL);
    EXPECT_EQ(torvbase::TruncToUInt64(1e30), 0xFFFFFFFFFFFFFFFFULL);
    EXPECT_EQ(torvbase::RoundToInt64(2.5), 3);
    EXPECT_EQ(torvbase::RoundToInt64(-2.5), -3);
}
