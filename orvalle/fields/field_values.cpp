#include "orvalle/fields/field_values.h"

#include <cfloat>
#include <climits>
#include <cmath>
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

// The digits are written again with the point moved by the exponent and read
// by ParseDouble, which reads the exponent only after a fraction; "," in the
// whole part is a thousands mark there too.
bool ReadExponentNumber(const clsString& text, double& value) {
    namespace ascii = torvbase::ascii;
    const char* p = text.GetText();
    if (p == nullptr) return false;
    while (*p == ' ') ++p;
    const bool negative = *p == '-';
    if (negative) ++p;
    // The digits are only counted first: most number texts have no exponent.
    const char* start = p;
    int whole = 0;
    for (; ascii::IsDigit(*p) || *p == ','; ++p)
        if (*p != ',') ++whole;
    const char* fraction = p;
    int count = whole;
    if (*p == '.')
        for (++p; ascii::IsDigit(*p); ++p) ++count;
    if (count == 0 || (*p != 'e' && *p != 'E')) return false;
    ++p;
    const bool negativeExponent = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (!ascii::IsDigit(*p)) return false;
    int exponent = 0;  // kept within +-9999, far past what a double holds
    for (; ascii::IsDigit(*p); ++p)
        if (exponent < 9999) exponent = exponent * 10 + (*p - '0');
    if (exponent > 9999) exponent = 9999;

    std::string digits;
    digits.reserve(static_cast<size_t>(count));
    for (const char* q = start; q < fraction; ++q)
        if (*q != ',') digits += *q;
    if (*fraction == '.') digits.append(fraction + 1, static_cast<size_t>(count - whole));
    const int point = whole + (negativeExponent ? -exponent : exponent);
    std::string fixed(negative ? "-" : "");
    if (point <= 0) {
        fixed += "0.";
        fixed.append(static_cast<size_t>(-point), '0');
        fixed += digits;
    } else if (point >= count) {
        fixed += digits;
        fixed.append(static_cast<size_t>(point - count), '0');
    } else {
        fixed.append(digits, 0, static_cast<size_t>(point));
        fixed += '.';
        fixed.append(digits, static_cast<size_t>(point));
    }
    value = clsString::ParseDouble(fixed.c_str());
    return true;
}

double TextToDouble(const clsString& text) {
    double value = 0;
    return ReadExponentNumber(text, value) ? value : text.ToDouble(0.0);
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
