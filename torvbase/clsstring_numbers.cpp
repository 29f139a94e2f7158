// clsString number conversions in both directions. Parsing is exact in
// 64-bit integer arithmetic; printing always uses the C locale's decimal point.
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "torvbase/clsstring.h"
#include "torvbase/clsstring_ascii.h"
#include "torvbase/text.h"

namespace torvbase {

namespace {

// Value of a digit character: 0-9 for "0"-"9", 10-35 for letters of either
// case; -1 for anything that is no digit in any base.
int DigitValue(char c) {
    if (ascii::IsDigit(c)) return c - '0';
    const int v = static_cast<unsigned char>(ascii::ToLower(c)) - 87;
    return (v >= 10 && v <= 35) ? v : -1;
}

bool IsPrefixLetter(char c, int& base) {
    if (c == 'x' || c == 'X') {
        base = 16;
        return true;
    }
    if (c == 'b' || c == 'B') {
        base = 2;
        return true;
    }
    return false;
}

// Finds a "0x" or "0b" prefix at the first character, or at the second one
// behind a character that is not a digit; returns where the digits begin.
const char* SkipBasePrefix(const char* p, int& base) {
    base = 10;
    if (p[0] == '\0') return p;
    if (p[0] == '0' && IsPrefixLetter(p[1], base)) return p + 2;
    if (!ascii::IsDigit(p[0]) && p[1] == '0' && IsPrefixLetter(p[2], base)) return p + 3;
    return p;
}

struct DigitRun {
    uint64_t value = 0;       // wrapped 64-bit value
    double real = 0.0;        // the same value in floating point, never wrapped
    bool overflowed = false;  // value wrapped at least once
    const char* end = nullptr;
    int digits = 0;
};

// Reads digits of base from p, skipping the ignored character (NUL: none).
DigitRun ReadDigits(const char* p, int base, char ignored) {
    DigitRun run;
    for (;; ++p) {
        if (ignored != '\0' && *p == ignored) continue;
        const int d = DigitValue(*p);
        if (d < 0 || d >= base) break;
        uint64_t next = 0;
        if (__builtin_mul_overflow(run.value, static_cast<uint64_t>(base), &next) ||
            __builtin_add_overflow(next, static_cast<uint64_t>(d), &next)) {
            run.overflowed = true;
        }
        run.value = run.value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        run.real = run.real * base + d;
        ++run.digits;
    }
    run.end = p;
    return run;
}

double PowerOfTen(int n) {
    static constexpr double table[12] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11};
    if (n >= 0 && n < 12) return table[n];
    return std::pow(10.0, n);
}

}  // namespace

int clsString::ToInt(int defaultValue) const {
    if (m_text == nullptr) return defaultValue;
    return text::LeadingInt32(text::View(*this));
}

int64_t clsString::ToInt64() const {
    const int len = Length();
    uint64_t value = 0;
    bool negative = false;
    for (int i = 0; i < len; ++i) {
        const char c = m_text[i];
        if (c == '-') {
            negative = true;
            continue;
        }
        if (!ascii::IsDigit(c)) break;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (negative) value = ~value + 1;
    return static_cast<int64_t>(value);
}

uint64_t clsString::ToUInt64() const {
    if (m_text == nullptr || Length() == 0) return 0;
    const char* p = m_text;
    if (*p == '-') ++p;
    while (*p == ' ') ++p;
    if (*p == '\0') return 0;
    return ParseUnsigned(p, nullptr, '\0');
}

uint64_t clsString::ParseUnsigned(const char* p, const char** end, char ignored) {
    if (p == nullptr) {
        if (end != nullptr) *end = nullptr;
        return 0;
    }
    int base = 10;
    const char* digits = SkipBasePrefix(p, base);
    const DigitRun run = ReadDigits(digits, base, ignored);
    if (end != nullptr) *end = run.end;
    return run.value;
}

namespace {

// ToDouble's parse. The exponent is read the same way but without an
// exponent of its own, so no input can nest the parse deeply.
double ParseDecimal(const char* p, bool withExponent) {
    if (p == nullptr || *p == '\0') return 0.0;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    int base = 10;
    const char* digits = SkipBasePrefix(p, base);
    const DigitRun whole = ReadDigits(digits, base, ',');
    // Past 64 bits the integer part goes on in floating point instead of wrapping.
    double result = whole.overflowed ? whole.real : static_cast<double>(whole.value);
    const char* q = whole.end;
    if (*q == '.') {
        ++q;
        // Fraction digits that no longer fit in 64 bits are dropped.
        uint64_t fraction = 0;
        int used = 0;
        while (ascii::IsDigit(*q)) {
            const uint64_t d = static_cast<uint64_t>(*q - '0');
            if (fraction <= (UINT64_MAX - d) / 10) {
                fraction = fraction * 10 + d;
                ++used;
            }
            ++q;
        }
        if (used > 0) result += static_cast<double>(fraction) / PowerOfTen(used);
        if (withExponent && (*q == 'E' || *q == 'e')) {
            const double exponent = ParseDecimal(q + 1, false);
            if (exponent >= 0) {
                result *= std::pow(10.0, exponent);
            } else {
                result /= std::pow(10.0, -exponent);
            }
        }
    }
    return negative ? -result : result;
}

}  // namespace

double clsString::ParseDouble(const char* p) { return ParseDecimal(p, true); }

bool clsString::ParseWholeNumber(const char* p, uint64_t& magnitude, bool& negative) {
    magnitude = 0;
    negative = false;
    if (p == nullptr || *p == '\0') return true;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    int base = 10;
    const char* digits = SkipBasePrefix(p, base);
    const DigitRun whole = ReadDigits(digits, base, ',');
    if (whole.overflowed) return false;
    magnitude = whole.value;
    const char* q = whole.end;
    if (*q != '.') return true;
    ++q;
    while (ascii::IsDigit(*q)) ++q;
    return *q != 'E' && *q != 'e';
}

double clsString::ToDouble(double defaultValue) const {
    if (m_text == nullptr) return defaultValue;
    const char* p = m_text;
    while (*p == ' ') ++p;
    if (*p == '\0') return defaultValue;
    return ParseDouble(p);
}

// Numbers to text ----------------------------------------------------------------

clsString& clsString::FromUInt64(uint64_t value, bool negative, int base, int minDigits) {
    if (base < 2) base = 2;
    if (base > 36) base = 36;
    if (minDigits < 0) minDigits = 0;
    if (minDigits > 64) minDigits = 64;
    char digits[64];
    int n = 0;
    do {
        const int d = static_cast<int>(value % static_cast<uint64_t>(base));
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
        value /= static_cast<uint64_t>(base);
    } while (value != 0);
    while (n < minDigits) digits[n++] = '0';
    char text[66];
    int len = 0;
    if (negative) text[len++] = '-';
    while (n > 0) text[len++] = digits[--n];
    clsString::Clear(false, false);
    const int needed = len - (negative ? 1 : 0) + 2;
    if (m_capacity < needed || m_text == nullptr) {
        if (!Grow(needed)) return *this;
    }
    std::memcpy(m_text, text, static_cast<size_t>(len));
    m_text[len] = '\0';
    m_length = len;
    return *this;
}

// Fixed-point text with the given decimals; -1 means 10 decimals with the
// trailing zeros (and a bare point) removed.
clsString& clsString::FromDouble(double value, int decimals) {
    const bool trim = decimals < 0;
    int precision = trim ? 10 : decimals;
    if (precision > 1100) precision = 1100;
    std::string buffer(static_cast<size_t>(precision) + 340, '\0');
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, precision);
    if (result.ec != std::errc()) return Assign(1, "0", 0);
    int len = static_cast<int>(result.ptr - buffer.data());
    if (trim && std::memchr(buffer.data(), '.', static_cast<size_t>(len)) != nullptr) {
        while (len > 0 && buffer[static_cast<size_t>(len) - 1] == '0') --len;
        if (len > 0 && buffer[static_cast<size_t>(len) - 1] == '.') --len;
    }
    return Assign(len, buffer.data(), 0);
}

clsString& clsString::AssignHex8(unsigned int value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    char text[8];
    for (int i = 7; i >= 0; --i) {
        text[i] = hex[value & 0xF];
        value >>= 4;
    }
    return Assign(8, text, 0);
}

}  // namespace torvbase
