#include "orvalle/fields/field_values.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <algorithm>
#include <charconv>
#include <string>

#include "torvbase/clsstring_ascii.h"

namespace orvalle::fieldvalue {

bool TextIsTrue(const clsString& text) {
    if (text.IsEmpty()) return false;
    switch (text.GetText()[0]) {
        case '0':
        case 'F':
        case 'N':
        case 'f':
        case 'n':
        case ' ':
            return false;
        default:
            return true;
    }
}

clsString DoubleText(double value) {
    if (std::isnan(value)) return clsString("nan");
    if (std::isinf(value)) return clsString(value > 0 ? "inf" : "-inf");
    clsString text;
    text.FromDouble(value, -1);
    return text;
}

int64_t TextToInt64(const clsString& text) {
    const uint64_t magnitude = text.ToUInt64();
    if (!text.IsEmpty() && text.GetText()[0] == '-') return static_cast<int64_t>(0 - magnitude);
    return static_cast<int64_t>(magnitude);
}

int TextToInt(const clsString& text) { return text.ToInt(0); }

namespace {

// A decimal number at the start of a text, as a number field reads it:
// blanks, "-", digits ("," in the whole part is a thousands mark), "." and
// digits, and an exponent e[+-]digits. The value is the nearest double.
struct DecimalNumber {
    bool found = false;     // at least one digit, and no "0x"/"0b" prefix
    bool exponent = false;  // an exponent was read
    double value = 0;
};

DecimalNumber ScanDecimal(const clsString& text) {
    namespace ascii = torvbase::ascii;
    DecimalNumber n;
    const char* p = text.GetText();
    if (p == nullptr) return n;
    while (*p == ' ') ++p;
    const char* begin = p;
    if (*p == '-') ++p;
    bool commas = false;
    int digits = 0;
    const char* firstDigit = nullptr;  // first non-zero digit, for the range
    for (; ascii::IsDigit(*p) || *p == ','; ++p) {
        if (*p == ',') {
            commas = true;
        } else {
            if (*p != '0' && !firstDigit) firstDigit = p;
            ++digits;
        }
    }
    const char* wholeEnd = p;
    // A base prefix is clsString::ToDouble's own form.
    if (*p == 'x' || *p == 'X' || *p == 'b' || *p == 'B') return n;
    if (*p == '.') {
        for (++p; ascii::IsDigit(*p); ++p) {
            if (*p != '0' && !firstDigit) firstDigit = p;
            ++digits;
        }
    }
    if (digits == 0) return n;
    n.found = true;
    long exponent = 0;
    if ((*p == 'e' || *p == 'E') && (ascii::IsDigit(p[1]) || ((p[1] == '-' || p[1] == '+') && ascii::IsDigit(p[2])))) {
        n.exponent = true;
        const char* q = p + 1;
        const bool negative = *q == '-';
        if (*q == '-' || *q == '+') ++q;
        for (; ascii::IsDigit(*q); ++q)
            if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
        if (negative) exponent = -exponent;
        p = q;
    }
    // from_chars takes neither thousands marks nor a "+" after the "e".
    std::string cleaned;
    const char* from = begin;
    const char* to = p;
    if (commas || std::find(from, to, '+') != to) {
        for (const char* q = from; q < to; ++q)
            if (*q != ',' && *q != '+') cleaned += *q;
        from = cleaned.data();
        to = from + cleaned.size();
    }
    const auto result = std::from_chars(from, to, n.value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Past a double's range: the place of the first non-zero digit and
        // the exponent say which end.
        long magnitude = 0;
        if (firstDigit && firstDigit > wholeEnd) {
            magnitude = -static_cast<long>(firstDigit - wholeEnd - 1);
        } else if (firstDigit) {
            for (const char* q = firstDigit; q < wholeEnd; ++q)
                if (*q != ',') ++magnitude;
        }
        n.value = magnitude + exponent > 0 ? HUGE_VAL : 0.0;
        if (*begin == '-') n.value = -n.value;
    } else if (result.ec != std::errc()) {
        n.found = false;
    }
    return n;
}

}  // namespace

bool ReadExponentNumber(const clsString& text, double& value) {
    const DecimalNumber n = ScanDecimal(text);
    if (!n.found || !n.exponent) return false;
    value = n.value;
    return true;
}

double TextToDouble(const clsString& text) {
    const DecimalNumber n = ScanDecimal(text);
    return n.found ? n.value : text.ToDouble(0.0);
}

float NarrowToFloat(double value) {
    if (value > FLT_MAX) return INFINITY;
    if (value < -FLT_MAX) return -INFINITY;
    return static_cast<float>(value);
}

int TruncToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT_MAX;
    if (value <= -2147483648.0) return INT_MIN;
    return static_cast<int>(value);
}

double DayValue(const clsDateTime& value) { return value.ToDouble(); }

clsString Text(int value) { return clsString(value); }
clsString Text(short value) { return clsString(static_cast<int>(value)); }
clsString Text(char value) { return clsString(value); }
clsString Text(bool value) { return clsString(value ? "1" : "0"); }

clsString Text(uint64_t value) {
    clsString text;
    text.FromUInt64(value);
    return text;
}

clsString Text(double value) { return DoubleText(value); }
clsString Text(float value) { return DoubleText(static_cast<double>(value)); }
clsString Text(const clsCurrency& value) { return DoubleText(value.Amount()); }
clsString Text(const clsDateTime& value) { return value.Format(); }

// Both amounts are brought to the larger scale in 128-bit arithmetic, where
// 64-bit units times 10^19 always fit.
int CurrencyOrder(const clsCurrency& a, const clsCurrency& b) {
    if (&a == &b) return 0;
    const int da = a.HasScale() ? a.Decimals : 0;
    const int db = b.HasScale() ? b.Decimals : 0;
    __int128 ua = a.HasScale() ? a.Units : 0;
    __int128 ub = b.HasScale() ? b.Units : 0;
    const int d = da - db;
    if (d > 0) ub *= static_cast<__int128>(static_cast<uint64_t>(torvbase::PowersOfTen[d]));
    if (d < 0) ua *= static_cast<__int128>(static_cast<uint64_t>(torvbase::PowersOfTen[-d]));
    return ua < ub ? -1 : (ub < ua ? 1 : 0);
}

}  // namespace orvalle::fieldvalue
