// Number texts of the parser, in the C locale and without allocation.
//
// A double is written in fixed notation with up to 10 decimals, trailing
// zeros and a trailing point removed, "." as the decimal point; NaN is
// written "nan" and the infinities "inf" and "-inf"; a negative value that
// rounds to zero keeps its sign ("-0"), as the fields write it. Conversions
// from double to integers are defined for every value.
#pragma once

#include <cstdint>

namespace orvalle {

// Room for the longest text FormatNumber writes (1.8e308 with 10 decimals).
inline constexpr int NumberTextSize = 336;

// Writes the text of value into out (NumberTextSize bytes, NUL-terminated); returns its length.
int FormatNumber(double value, char* out);

// The double's text form as the unsigned field of a value: below 2^63 the
// truncated signed integer's bits (so -1.0 gives the largest value), from 2^63
// up the rest truncated with the top bit set; NaN gives 0, values of 2^64 and
// above the largest value, values below -2^63 the bits of -2^63.
uint64_t DoubleToUInt64(double value);

// Truncation toward zero to a signed 32-bit integer; NaN and values outside
// the range give -2147483648.
int32_t DoubleToInt32(double value);

// Reads a number the way the parser reads number texts: blanks skipped, an
// optional sign, "," or "." as the decimal point, an E or e exponent; a text
// without a leading number gives 0, the empty text the default.
double ReadNumber(const char* text, double defaultValue = 0.0);

// True when the len characters at text are a decimal number up to its
// exponent mark ("2e", "2.5E", ".5e"): a sign with digits after them belongs
// to the number ("2.5e-3"), not to an operator.
bool EndsWithExponentMark(const char* text, int len);

}  // namespace orvalle
