// clsCurrency: a fixed-point amount, a 64-bit count of units and a number of
// decimals (the amount is Units / 10^Decimals). Decimals outside 0..19 make
// every numeric reading of the amount 0.
#pragma once

#include <cstdint>

namespace torvbase {

class clsString;

extern const long long PowersOfTen[20];

// The amounts that 64-bit units hold with 2 decimals.
inline constexpr const char* HundredthsRange = "-92,233,720,368,547,758.08 to 92,233,720,368,547,758.07";

class clsCurrency {
public:
    long long Units = 0;
    int Decimals = 2;

    clsCurrency() = default;
    clsCurrency(long long units, int decimals) : Units(units), Decimals(decimals) {}

    bool HasScale() const { return Decimals >= 0 && Decimals < 20; }
    // Units / 10^Decimals as a double; 0 when Decimals is outside 0..19.
    double Amount() const;

    // Decimals := 2; Units := value * 100 rounded half away from zero,
    // saturating at the ends of the 64-bit units (NaN gives 0).
    void FromDouble(double value);
    // As FromDouble when the rounded hundredths fit the 64-bit units; false
    // for NaN, the infinities and amounts outside HundredthsRange, which
    // leave the amount as it was.
    bool TryFromDouble(double value);

    // Text form: the decimal mark before the last Decimals digits ("," with
    // commaDecimal, else "."), the other mark between groups of three digits
    // with grouping, "-" in front of a negative amount. With 0 decimals the
    // mark ends the text.
    void Format(clsString& out, bool commaDecimal, bool grouping) const;
    clsString& ToText(clsString& out, bool commaDecimal, bool grouping) const;

    bool operator==(const clsCurrency& other) const {
        return Units == other.Units && Decimals == other.Decimals;
    }
};

// Rounds half away from zero into a signed 64-bit integer, saturating at the
// ends of the range; NaN gives 0.
long long RoundToInt64(double x);
// Truncates toward zero, saturating; NaN gives 0.
long long TruncToInt64(double x);
// Truncates toward zero into an unsigned 64-bit integer; values from 2^63 up
// keep their top bit, negative values wrap as their signed truncation does.
uint64_t TruncToUInt64(double x);

}  // namespace torvbase
