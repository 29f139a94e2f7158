/*
 * Converts doubles to the parser's number texts and back, and to 32-bit and 64-bit integers.
 * ReadNumber accepts whatever FormatNumber writes, "nan" and "-inf" included. EndsWithExponentMark
 * serves the formula compiler, which asks it whether a sign continues a number. The functions
 * share no state and can be called in any order.
 */
#include "orvalle/parser/number_text.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "torvbase/clscurrency.h"
#include "torvbase/clsstring.h"
#include "torvbase/clsstring_ascii.h"

namespace orvalle {

int FormatNumber(double value, char* out) {
    if (std::isnan(value)) {
        // Four bytes are copied to include the terminator, which the returned length leaves out.
        std::memcpy(out, "nan", 4);
        return 3;
    }
    if (std::isinf(value)) {
        const char* text = value < 0 ? "-inf" : "inf";
        const int len = value < 0 ? 4 : 3;
        std::memcpy(out, text, static_cast<size_t>(len) + 1);
        return len;
    }
    // One byte is held back from to_chars, which writes no terminator, for the one added at the
    // end.
    const auto result = std::to_chars(out, out + NumberTextSize - 1, value, std::chars_format::fixed, 10);
    if (result.ec != std::errc()) {
        std::memcpy(out, "0", 2);
        return 1;
    }
    // Ten decimals are always written, so a point is there to stop the trimming before it reaches
    // the integer part: 100 goes from "100.0000000000" to "100." and then "100".
    int len = static_cast<int>(result.ptr - out);
    while (len > 0 && out[len - 1] == '0') --len;
    if (len > 0 && out[len - 1] == '.') --len;
    out[len] = '\0';
    return len;
}

uint64_t DoubleToUInt64(double value) { return torvbase::TruncToUInt64(value); }

int32_t DoubleToInt32(double value) {
    // Casting a double whose truncation does not fit is undefined, so such values are caught
    // first. The lower bound lies one further out because -2147483648.9 still truncates to a valid
    // -2147483648.
    if (std::isnan(value) || value >= 2147483648.0 || value <= -2147483649.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

namespace {

// The word must be in lower case, as only the text is folded. The text's terminator matches no
// letter, so the comparison stops there.
bool StartsWithWord(const char* p, const char* word) {
    for (; *word; ++p, ++word)
        if (torvbase::ascii::ToLower(*p) != *word) return false;
    return true;
}

}  // namespace

// The matched characters are copied (with "," turned into ".") into a small
// buffer and read by from_chars, which rounds exactly and ignores the locale.
// Fraction digits that do not fit the buffer are dropped; an exponent is kept
// within +-9999, far outside what a double holds.
double ReadNumber(const char* text, double defaultValue) {
    if (text == nullptr) return defaultValue;
    const char* p = text;
    while (*p == ' ') ++p;
    // A text of blanks alone counts as empty and gives the default, while a lone sign reaches the
    // digit check below and gives 0.
    if (*p == '\0') return defaultValue;
    bool negative = false;
    // The sign stays out of the buffer and is applied to the finished value.
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    if (StartsWithWord(p, "nan")) return std::nan("");
    if (StartsWithWord(p, "inf")) return negative ? -HUGE_VAL : HUGE_VAL;

    char buffer[400];
    // The longest exponent, "e-9999", takes 6 characters and a terminator, which fits in the 8
    // bytes held back.
    constexpr int room = static_cast<int>(sizeof(buffer)) - 8;  // keeps space for an exponent
    int n = 0;
    bool digits = false;
    while (torvbase::ascii::IsDigit(*p)) {
        if (n < room)
            buffer[n++] = *p;
        else
            return negative ? -HUGE_VAL : HUGE_VAL;
        digits = true;
        ++p;
    }
    if (*p == '.' || *p == ',') {
        ++p;
        if (n < room) buffer[n++] = '.';
        while (torvbase::ascii::IsDigit(*p)) {
            if (n < room) buffer[n++] = *p;
            digits = true;
            ++p;
        }
    }
    if (!digits) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        bool minus = false;
        if (*q == '-' || *q == '+') minus = *q++ == '-';
        // An exponent mark without a digit after it is ignored, so "2ex" reads as 2.
        if (torvbase::ascii::IsDigit(*q)) {
            int exponent = 0;
            while (torvbase::ascii::IsDigit(*q)) {
                // Testing before multiplying keeps the int from overflowing on a long run of
                // digits: the largest result is 9998 * 10 + 9 = 99989, which is then cut to 9999.
                if (exponent < 9999) exponent = exponent * 10 + (*q - '0');
                ++q;
            }
            if (exponent > 9999) exponent = 9999;
            n += std::snprintf(buffer + n, sizeof(buffer) - static_cast<size_t>(n), "e%s%d", minus ? "-" : "",
                               exponent);
        }
    }
    double value = 0.0;
    const auto result = std::from_chars(buffer, buffer + n, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on overflow and underflow.
        const bool tiny = std::memchr(buffer, '-', static_cast<size_t>(n)) != nullptr;
        value = tiny ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

bool EndsWithExponentMark(const char* text, int len) {
    if (len < 2 || (text[len - 1] != 'e' && text[len - 1] != 'E')) return false;
    bool digits = false;
    bool point = false;
    // Only digits and one point may precede the mark. In "X2e-3" the letter X makes this false, so
    // the "-" there stays a subtraction.
    for (int k = 0; k < len - 1; ++k) {
        if (torvbase::ascii::IsDigit(text[k]))
            digits = true;
        else if (text[k] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

}  // namespace orvalle
