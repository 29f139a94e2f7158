// The conversions of one field value of each of the ten types, shared by the
// single fields and the elements of array fields.
//
// Every type has one text form. Getters read the asked type out of that text
// (except the date-time getter of numbers); setters convert the given value
// to the field's type directly. Currency values made by a conversion always
// have 2 decimals.
#pragma once

#include <cstdint>
#include <type_traits>

#include "torvbase/clscurrency.h"
#include "torvbase/clsdatetime.h"
#include "torvbase/clsstring.h"

namespace orvalle::fieldvalue {

using torvbase::clsCurrency;
using torvbase::clsDateTime;
using torvbase::clsString;

template <class T>
inline constexpr bool IsFieldType =
    std::is_same_v<T, clsString> || std::is_same_v<T, int> || std::is_same_v<T, bool> ||
    std::is_same_v<T, double> || std::is_same_v<T, char> || std::is_same_v<T, uint64_t> ||
    std::is_same_v<T, float> || std::is_same_v<T, clsCurrency> || std::is_same_v<T, short> ||
    std::is_same_v<T, clsDateTime>;

// Text helpers ------------------------------------------------------------------

// False for an empty text or one that begins with "0", "F", "N", "f", "n" or a
// blank; true otherwise.
bool TextIsTrue(const clsString& text);
// Decimal text of a double: ten decimals with trailing zeros and a bare point
// removed; "nan", "inf" and "-inf" for the values that have no digits.
clsString DoubleText(double value);
// The signed 64-bit reading of a text: minus the unsigned reading when the
// text begins with "-", else the unsigned reading (digits up to the first
// non-digit, wrapping).
int64_t TextToInt64(const clsString& text);
// The runtime-style decimal parse: blanks, a sign, digits; saturated.
int TextToInt(const clsString& text);
// True when the text begins with a decimal number with an exponent ("1e2",
// "-1.5e-3", "2.5E+1", ".5e1"); value is then the nearest double, the same
// as of the number written without an exponent ("0.0015").
bool ReadExponentNumber(const clsString& text, double& value);
// The number of a text given to a number field: a decimal number (with or
// without an exponent) as its nearest double, other forms by
// clsString::ToDouble.
double TextToDouble(const clsString& text);
// A double narrowed to float; out-of-range values become infinities.
float NarrowToFloat(double value);
// Cut toward zero into the int range (saturating, NaN 0).
int TruncToInt32(double value);
// The numeric day value of a date-time: day number plus the time of day as
// a fraction (0 for a value that is no valid date).
double DayValue(const clsDateTime& value);

// Text form ------------------------------------------------------------------------

clsString Text(int value);
clsString Text(short value);
clsString Text(char value);
clsString Text(bool value);
clsString Text(uint64_t value);
clsString Text(double value);
clsString Text(float value);
clsString Text(const clsCurrency& value);
clsString Text(const clsDateTime& value);
inline const clsString& Text(const clsString& value) { return value; }

// Setter conversions ---------------------------------------------------------------

template <class T>
void FromDouble(double x, T& out) {
    if constexpr (std::is_same_v<T, int>) {
        out = TruncToInt32(x);
    } else if constexpr (std::is_same_v<T, short> || std::is_same_v<T, char>) {
        out = static_cast<T>(TruncToInt32(x));
    } else if constexpr (std::is_same_v<T, bool>) {
        out = x != 0.0;
    } else if constexpr (std::is_same_v<T, uint64_t>) {
        out = torvbase::TruncToUInt64(x);
    } else if constexpr (std::is_same_v<T, double>) {
        out = x;
    } else if constexpr (std::is_same_v<T, float>) {
        out = NarrowToFloat(x);
    } else if constexpr (std::is_same_v<T, clsCurrency>) {
        out.FromDouble(x);
    } else if constexpr (std::is_same_v<T, clsDateTime>) {
        out.FromDouble(x);
    } else {
        out = DoubleText(x);
    }
}

template <class T>
void FromInt(int v, T& out) {
    if constexpr (std::is_same_v<T, int> || std::is_same_v<T, short> || std::is_same_v<T, char>) {
        out = static_cast<T>(v);  // the low bits
    } else if constexpr (std::is_same_v<T, bool>) {
        out = v != 0;
    } else if constexpr (std::is_same_v<T, uint64_t>) {
        out = static_cast<uint64_t>(static_cast<int64_t>(v));
    } else if constexpr (std::is_same_v<T, clsString>) {
        out = clsString(v);
    } else if constexpr (std::is_same_v<T, float>) {
        out = static_cast<float>(v);
    } else {
        FromDouble(static_cast<double>(v), out);
    }
}

template <class T>
void FromChar(char c, T& out) {
    const int8_t code = static_cast<int8_t>(c);
    if constexpr (std::is_same_v<T, char>) {
        out = c;
    } else if constexpr (std::is_same_v<T, clsString>) {
        out = clsString(c);
    } else if constexpr (std::is_same_v<T, uint64_t>) {
        out = static_cast<uint64_t>(static_cast<int64_t>(code));
    } else {
        FromInt(code, out);
    }
}

template <class T>
void FromBool(bool b, T& out) {
    if constexpr (std::is_same_v<T, bool>) {
        out = b;
    } else if constexpr (std::is_same_v<T, clsString>) {
        out = b ? "1" : "0";
    } else if constexpr (std::is_same_v<T, clsCurrency>) {
        out = clsCurrency(b ? 100 : 0, 2);
    } else {
        FromInt(b ? 1 : 0, out);
    }
}

template <class T>
void FromUInt64(uint64_t u, T& out) {
    if constexpr (std::is_same_v<T, int> || std::is_same_v<T, short> || std::is_same_v<T, char>) {
        out = static_cast<T>(u);  // the low bits
    } else if constexpr (std::is_same_v<T, bool>) {
        out = u != 0;
    } else if constexpr (std::is_same_v<T, uint64_t>) {
        out = u;
    } else if constexpr (std::is_same_v<T, clsString>) {
        out.FromUInt64(u);
    } else if constexpr (std::is_same_v<T, float>) {
        out = static_cast<float>(u);
    } else {
        FromDouble(static_cast<double>(u), out);
    }
}

template <class T>
void FromDateTime(const clsDateTime& d, T& out) {
    if constexpr (std::is_same_v<T, clsDateTime>) {
        out = d;
    } else if constexpr (std::is_same_v<T, clsString>) {
        out = d.Format();
    } else {
        FromDouble(DayValue(d), out);
    }
}

template <class T>
void FromText(const clsString& t, T& out) {
    if constexpr (std::is_same_v<T, int> || std::is_same_v<T, short> || std::is_same_v<T, uint64_t>) {
        // An exponent form reads as the whole number it stands for ("1e2" is 100).
        double x = 0;
        if (ReadExponentNumber(t, x)) {
            FromDouble(x, out);
            return;
        }
    }
    if constexpr (std::is_same_v<T, int>) {
        out = TextToInt(t);
    } else if constexpr (std::is_same_v<T, short>) {
        out = static_cast<short>(TextToInt(t));
    } else if constexpr (std::is_same_v<T, char>) {
        out = t.IsEmpty() ? '\0' : t.GetText()[0];
    } else if constexpr (std::is_same_v<T, bool>) {
        out = TextIsTrue(t);
    } else if constexpr (std::is_same_v<T, uint64_t>) {
        out = static_cast<uint64_t>(TextToInt64(t));
    } else if constexpr (std::is_same_v<T, double>) {
        out = TextToDouble(t);
    } else if constexpr (std::is_same_v<T, float>) {
        out = NarrowToFloat(TextToDouble(t));
    } else if constexpr (std::is_same_v<T, clsCurrency>) {
        out.FromDouble(TextToDouble(t));
    } else if constexpr (std::is_same_v<T, clsDateTime>) {
        out.Parse(t);
    } else {
        out = t;
    }
}

// Getter conversions that do not go through the text form -------------------------

// The date-time of a single field's value: numbers as a day value, currency
// by its amount (null without a valid scale), texts parsed.
template <class T>
clsDateTime ToDateTime(const T& v) {
    clsDateTime d;
    if constexpr (std::is_same_v<T, clsDateTime>) {
        d = v;
    } else if constexpr (std::is_same_v<T, clsString>) {
        d.Parse(v);
    } else if constexpr (std::is_same_v<T, clsCurrency>) {
        if (v.HasScale()) d.FromDouble(v.Amount());
    } else if constexpr (std::is_same_v<T, char>) {
        d.FromDouble(static_cast<int8_t>(v));
    } else {
        d.FromDouble(static_cast<double>(v));
    }
    return d;
}

// Orders -----------------------------------------------------------------------------

// Scaled comparison of two currency amounts; an amount without a valid scale
// counts as 0.
int CurrencyOrder(const clsCurrency& a, const clsCurrency& b);

template <class T>
constexpr int Sign(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// How two values of a single field compare. Text is case-blind; a double or
// float comparison with a NaN on either side gives -1.
template <class T>
int FieldOrder(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, clsString>) {
        if (a == b) return 0;
        return a > b ? 1 : -1;
    } else if constexpr (std::is_same_v<T, char>) {
        return Sign<int>(static_cast<int8_t>(a), static_cast<int8_t>(b));
    } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
        if (a != a || b != b) return -1;
        return Sign(a, b);
    } else if constexpr (std::is_same_v<T, clsCurrency>) {
        return CurrencyOrder(a, b);
    } else if constexpr (std::is_same_v<T, clsDateTime>) {
        return a.Compare(b);
    } else {
        return Sign(a, b);
    }
}

// How two elements of an array compare: as single values, except that a NaN
// element equals any element.
template <class T>
int ElementOrder(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
        if (a != a || b != b) return 0;
        return Sign(a, b);
    } else {
        return FieldOrder(a, b);
    }
}

// A strict weak order of values for sorting: NaN first, equal to NaN.
template <class T>
int SortOrder(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
        const bool an = a != a;
        const bool bn = b != b;
        if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
        return Sign(a, b);
    } else {
        return FieldOrder(a, b);
    }
}

}  // namespace orvalle::fieldvalue
