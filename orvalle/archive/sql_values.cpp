// A select reads each cell of a number field as its exact text, made in SQL
// (the drivers' own conversions are not exact: SQLite's reads an integer
// column holding 2.9 as 2 and doubles through 15 digits), and ReadCell
// reads or refuses it. Where clauses and update values check the cells in
// SQL by the same rules: a failed check fails the whole statement, so
// nothing changes.
#include "orvalle/archive/sql_values.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "orvalle/fields/clsfield.h"
#include "orvalle/fields/clstfield.h"
#include "torvbase/clscurrency.h"
#include "torvbase/text.h"

namespace orvalle {

using torvbase::clsString;

namespace {

// The integer range of a field type.
struct Range {
    const char* low;
    const char* high;
};

Range IntegerRange(char letter) {
    switch (letter) {
        case 'I': return {"-32768", "32767"};
        case 'U': return {"0", "18446744073709551615"};
        default: return {"-2147483648", "2147483647"};
    }
}

// Largest amount whose cents a double still holds exactly.
constexpr const char* CurrencyLimit = "90000000000000";
// Integers a double holds exactly.
constexpr const char* DoubleIntegerLimit = "9007199254740992";
// The largest float.
constexpr const char* FloatLimit = "3.4028234663852886e38";
// How far a double may lie from its amount of cents: SQLite's round() reads
// the rounded text back with its own parser, which may be one unit in the
// last place off.
constexpr const char* CentsTolerance = "2.3e-16";
constexpr double CentsToleranceValue = 2.3e-16;

clsString Checked(const clsString& x, const clsString& held, const clsString& value, const clsString& failure) {
    return "(case when " + x + " is null then 0 when " + held + " then " + value + " else " + failure + " end)";
}

// SQLite: abs() of the smallest 64-bit integer stops the statement with
// "integer overflow"; the operand depends on the value so that it is
// computed only for the row that needs it.
clsString SqliteFailure(const clsString& x) { return "abs(-9223372036854775807 - 1 + 0 * length(" + x + "))"; }

// SQLite's number of cell x: a text that is a whole number (what a column
// of numeric affinity would make of it, blanks around it allowed) as that
// number, any other cell as it is. The comparison gives x numeric affinity,
// so it holds only for such a text.
clsString SqliteNumber(const clsString& x) {
    return "(case when typeof(" + x + ") = 'text' and cast(" + x + " as numeric) = " + x + " then cast(" + x +
           " as numeric) else " + x + " end)";
}

// Whether SQLite's number n is one the field holds (n not NULL); the same
// rules as ReadCell.
clsString SqliteHolds(const clsString& n, char letter) {
    const clsString isInteger = "typeof(" + n + ") = 'integer'";
    const clsString isReal = "typeof(" + n + ") = 'real'";
    const clsString finite = n + " between -1.7976931348623157e308 and 1.7976931348623157e308";
    switch (letter) {
        case 'F':
            return "((" + isInteger + " and " + n + " between -" + DoubleIntegerLimit + " and " + DoubleIntegerLimit +
                   ") or (" + isReal + " and " + finite + "))";
        case 'S': return "((" + isInteger + ") or (" + isReal + " and " + n + " between -" + FloatLimit + " and " + FloatLimit + "))";
        case 'C':
            return "((" + isInteger + " or " + isReal + ") and " + n + " between -" + CurrencyLimit + " and " +
                   CurrencyLimit + " and abs(" + n + " - round(" + n + ", 2)) <= abs(" + n + ") * " + CentsTolerance + ")";
        default: {
            const Range r = IntegerRange(letter);
            const clsString whole = "(" + isInteger + " or (" + isReal + " and " + n + " between -9223372036854775808.0 and " +
                                    "9223372036854775807.0 and cast(" + n + " as integer) = " + n + "))";
            if (letter == 'U') return "(" + whole + " and " + n + " >= 0)";
            return "(" + whole + " and " + n + " between " + r.low + " and " + r.high + ")";
        }
    }
}

// The value a field reads of SQLite's number n: integers as integers,
// currency by its cents (as the constants the program writes are read).
clsString SqliteValue(const clsString& n, char letter) {
    switch (letter) {
        case 'F':
        case 'S': return n;
        case 'C': return "round(" + n + ", 2)";
        default: return "cast(" + n + " as integer)";
    }
}

clsString SqliteHeld(const clsString& x, char letter) {
    const clsString n = SqliteNumber(x);
    return Checked(x, SqliteHolds(n, letter), SqliteValue(n, letter), SqliteFailure(x));
}

// Whether PostgreSQL's value x is one the field holds (x not NULL), without
// failing on any value: the casts of PostgresHeld, told in advance; the same
// rules as ReadCell.
clsString PostgresHolds(const clsString& x, char letter) {
    const clsString text = "cast(" + x + " as text)";
    const clsString n = "cast(" + text + " as numeric)";
    const clsString integer = text + " ~ '^ *[-+]?[0-9]+ *$'";
    const clsString number = text + " ~ '^ *[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)? *$'";
    const clsString special = "lower(trim(" + text + ")) in ('nan', 'infinity', '-infinity', 'inf', '-inf')";
    switch (letter) {
        case 'F':
        case 'S': {
            const clsString limit = letter == 'F' ? clsString("1.7976931348623157e308") : clsString(FloatLimit);
            const clsString exact = letter == 'F' ? " and (not (" + integer + ") or abs(" + n + ") <= " + DoubleIntegerLimit + ")"
                                                  : clsString();
            return "(case when " + number + " then abs(" + n + ") <= " + limit + exact + " else " + special + " end)";
        }
        case 'C':
            return "(case when " + number + " then " + n + " = round(" + n + ", 2) and abs(" + n + ") <= " +
                   CurrencyLimit + " else false end)";
        default: {
            const Range r = IntegerRange(letter);
            return "(case when " + number + " then " + n + " = trunc(" + n + ") and " + n + " between " + r.low +
                   " and " + r.high + " else false end)";
        }
    }
}

// PostgreSQL reads a value through its text; a value the field cannot hold
// fails the statement with a cast that names it.
clsString PostgresHeld(const clsString& x, char letter) {
    const clsString text = "cast(" + x + " as text)";
    const clsString failure = "cast(" + text + " || ' is a value its field cannot hold' as integer)";
    const clsString n = "cast(" + text + " as numeric)";
    clsString value;
    switch (letter) {
        case 'F':
        case 'S': value = "cast(" + text + " as double precision)"; break;
        case 'C': value = n; break;
        default: value = "trunc(" + n + ")"; break;
    }
    return Checked(x, PostgresHolds(x, letter), value, failure);
}

// A double as SQL that SQLite computes exactly. Its parser reads a decimal
// of up to 18 digits exactly when that decimal is the double's own value
// (2.75, not 0.1); any other fraction goes as an integer scaled by powers of
// two, each step exact.
clsString SqliteDouble(double value) {
    if (value == std::trunc(value) && std::fabs(value) <= 9007199254740992.0)
        return torvbase::text::Decimal(static_cast<int64_t>(value));
    int exponent = 0;
    int64_t mantissa = static_cast<int64_t>(std::ldexp(std::frexp(value, &exponent), 53));
    exponent -= 53;
    while (mantissa % 2 == 0) mantissa /= 2, ++exponent;
    // value = mantissa * 5^-exponent / 10^-exponent.
    constexpr __int128 limit = static_cast<__int128>(1) << 62;
    __int128 digits = mantissa < 0 ? -static_cast<__int128>(mantissa) : mantissa;
    for (int k = 0; k < -exponent && digits < limit; ++k) digits *= 5;
    if (exponent < 0 && digits < limit) {
        const std::string whole = std::to_string(static_cast<int64_t>(digits));
        const size_t places = static_cast<size_t>(-exponent);
        const std::string padded = std::string(whole.size() <= places ? places + 1 - whole.size() : 0, '0') + whole;
        const std::string text = (mantissa < 0 ? "-" : "") + padded.substr(0, padded.size() - places) + "." +
                                 padded.substr(padded.size() - places);
        return clsString(text.c_str());
    }
    clsString sql = "(" + torvbase::text::Decimal(mantissa) + ".0";
    for (int left = exponent; left != 0;) {
        const int step = std::clamp(left, -62, 62);
        sql += (step > 0 ? " * " : " / ") + torvbase::text::Decimal(int64_t{1} << std::abs(step)) + ".0";
        left -= step;
    }
    return sql + ")";
}

}  // namespace

bool IsCheckedNumber(char letter) {
    return letter == 'L' || letter == 'I' || letter == 'U' || letter == 'F' || letter == 'S' || letter == 'C';
}

double HeldDouble(const clsField& field) {
    if (const auto* d = dynamic_cast<const clsTField<double>*>(&field)) return *d->ValuePtr();
    if (const auto* f = dynamic_cast<const clsTField<float>*>(&field)) return static_cast<double>(*f->ValuePtr());
    return field.AsDouble(0);
}

clsString TextValue(const clsString& x, SqlDialect dialect) {
    if (dialect == SqlDialect::Postgres) return "format('%s', " + x + ")";
    return "coalesce(cast(" + x + " as text), '')";
}

clsString CellValue(const clsString& x, SqlDialect dialect) {
    if (dialect == SqlDialect::Postgres) return "cast(" + x + " as text)";
    // Twenty digits: SQLite's own conversion of a double to 17 is not always
    // the nearest text, and its parser not always exact; twenty read exactly.
    const clsString n = SqliteNumber(x);
    return "(case typeof(" + n + ") when 'real' then printf('%!.20e', " + n + ") else cast(" + n + " as text) end)";
}

clsString HoldsValue(const clsString& x, char letter, SqlDialect dialect) {
    if (!IsCheckedNumber(letter)) return clsString();
    return dialect == SqlDialect::Postgres ? PostgresHolds(x, letter) : SqliteHolds(SqliteNumber(x), letter);
}

clsString HeldValue(const clsString& x, char letter, SqlDialect dialect) {
    if (!IsCheckedNumber(letter)) return clsString();
    return dialect == SqlDialect::Postgres ? PostgresHeld(x, letter) : SqliteHeld(x, letter);
}

bool ReadExactDouble(const clsString& text, double& value) {
    const char* begin = text.GetText();
    if (!begin || text.IsEmpty()) return false;
    const char* end = begin + text.Length();
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

namespace {

// The shape of a number's text: [-+] digits [. digits] [e [-+] digits], or
// [-+] . digits [e ...]; digits alone make an integer.
struct NumberShape {
    bool number = false;
    bool integer = false;
    bool exponent = false;
    bool fractionIsZero = true;  // digits after the point past the second are 0
};

NumberShape ShapeOf(std::string_view t) {
    NumberShape shape;
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const auto digits = [&] {
        const size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        return i - from;
    };
    const size_t whole = digits();
    size_t fraction = 0;
    bool point = false;
    if (i < t.size() && t[i] == '.') {
        point = true;
        ++i;
        const size_t from = i;
        fraction = digits();
        for (size_t k = from + 2; k < i; ++k) shape.fractionIsZero = shape.fractionIsZero && t[k] == '0';
    }
    if (whole == 0 && fraction == 0) return shape;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (digits() == 0) return shape;
        shape.exponent = true;
    }
    shape.number = i == t.size();
    shape.integer = shape.number && !point && !shape.exponent;
    return shape;
}

template <class T>
bool ParseWhole(std::string_view t, T& value) {
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    const auto result = std::from_chars(t.data(), t.data() + t.size(), value);
    return result.ec == std::errc() && result.ptr == t.data() + t.size();
}

bool ParseDouble(std::string_view t, double& value) {
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    const auto result = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::general);
    return result.ec == std::errc() && result.ptr == t.data() + t.size() && std::isfinite(value);
}

// PostgreSQL's names of the doubles that are no number.
bool SpecialDouble(std::string_view t, double& value) {
    const std::string name = torvbase::text::ToLower(t);
    if (name == "nan")
        value = std::nan("");
    else if (name == "infinity" || name == "inf")
        value = HUGE_VAL;
    else if (name == "-infinity" || name == "-inf")
        value = -HUGE_VAL;
    else
        return false;
    return true;
}

bool WithinCents(double value) {
    const double cents = static_cast<double>(torvbase::RoundToInt64(value * 100)) / 100;
    return std::fabs(value) <= 9e13 && std::fabs(value - cents) <= std::fabs(value) * CentsToleranceValue;
}

bool ReadInteger(std::string_view t, const NumberShape& shape, char letter, SqlDialect dialect, CellNumber& out) {
    if (letter == 'U') {
        uint64_t u = 0;
        if (shape.integer) {
            if (!ParseWhole(t, u)) return false;
        } else {
            double d = 0;
            const double end = dialect == SqlDialect::Postgres ? 18446744073709551616.0 : 9223372036854775808.0;
            if (!ParseDouble(t, d) || d != std::trunc(d) || d < 0 || d >= end) return false;
            u = static_cast<uint64_t>(d);
        }
        out.text.FromUInt64(u);
        return true;
    }
    int64_t v = 0;
    if (shape.integer) {
        if (!ParseWhole(t, v)) return false;
    } else {
        double d = 0;
        if (!ParseDouble(t, d) || d != std::trunc(d) || std::fabs(d) > 4e9) return false;
        v = static_cast<int64_t>(d);
    }
    const int64_t low = letter == 'I' ? INT16_MIN : INT32_MIN, high = letter == 'I' ? INT16_MAX : INT32_MAX;
    if (v < low || v > high) return false;
    out.text = torvbase::text::Decimal(v);
    return true;
}

}  // namespace

bool ReadCell(const clsString& cell, char letter, SqlDialect dialect, CellNumber& out, clsString& shown) {
    out = CellNumber{};
    const std::string_view t = torvbase::text::Trim(torvbase::text::View(cell), " ");
    const NumberShape shape = ShapeOf(t);
    shown = cell;
    // SQLite's doubles come as twenty digits: named by their shortest text.
    double d = 0;
    if (dialect != SqlDialect::Postgres && shape.exponent && ParseDouble(t, d)) shown = torvbase::text::ShortestDouble(d);
    if (!shape.number) {
        if (dialect != SqlDialect::Postgres || (letter != 'F' && letter != 'S') || !SpecialDouble(t, d)) return false;
        out.isDouble = true;
        out.number = d;
        return true;
    }
    if (!IsFractional(letter)) return ReadInteger(t, shape, letter, dialect, out);
    out.isDouble = true;
    if (shape.integer) {
        int64_t v = 0;
        if (!ParseWhole(t, v)) return letter == 'S' && ParseDouble(t, out.number) && std::fabs(out.number) <= FLT_MAX;
        const int64_t limit = letter == 'F' ? int64_t{9007199254740992} : letter == 'C' ? int64_t{90000000000000}
                                                                                        : INT64_MAX;
        out.number = static_cast<double>(v);
        return v >= -limit && v <= limit;
    }
    if (!ParseDouble(t, out.number)) return false;
    switch (letter) {
        case 'S': return std::fabs(out.number) <= FLT_MAX;
        case 'C': return shape.exponent ? WithinCents(out.number) : shape.fractionIsZero && std::fabs(out.number) <= 9e13;
        default: return true;
    }
}

bool IsFractional(char letter) { return letter == 'F' || letter == 'S' || letter == 'C'; }

namespace {

// The number a text begins with, read exactly (blanks before it skipped);
// false when it begins with none.
bool ReadLeadingNumber(const clsString& text, double& value) {
    const char* begin = text.GetText();
    if (!begin) return false;
    const char* end = begin + text.Length();
    while (begin < end && *begin == ' ') ++begin;
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    return result.ec == std::errc() && std::isfinite(value);
}

// The SQL number of a field's value: a double as the shortest text that reads
// back as it (in SQLite as its exact product), currency as the exact decimal
// of its units (12345678.91, not the ten-decimal text of the double
// 12345678.9100000001), which a numeric column compares as the same units.
clsString NumberText(const clsField& field, char letter, SqlDialect dialect) {
    if (letter == 'F' || letter == 'S')
        return dialect == SqlDialect::Postgres ? torvbase::text::ShortestDouble(HeldDouble(field))
                                               : SqliteDouble(HeldDouble(field));
    clsString text;
    if (letter == 'C') return field.AsCurrency(0).ToText(text, false, false);
    return field.AsText(0);
}

// The double of SqliteDouble's product: "(m.0 * p.0 / p.0)".
bool ReadSqliteDouble(const clsString& sql, double& value) {
    const std::string_view t = torvbase::text::View(sql);
    if (t.size() < 4 || t.front() != '(' || t.back() != ')') return false;
    const std::vector<std::string_view> words = torvbase::text::Words(t.substr(1, t.size() - 2));
    if (words.empty() || words.size() % 2 == 0 || !ParseDouble(words[0], value)) return false;
    for (size_t k = 1; k + 1 < words.size(); k += 2) {
        double factor = 0;
        if (!ParseDouble(words[k + 1], factor) || (words[k] != "*" && words[k] != "/")) return false;
        value = words[k] == "*" ? value * factor : value / factor;
    }
    return true;
}

}  // namespace

bool IsPlainNumber(const clsString& sql, clsString* plain) {
    double value = 0;
    if (sql == "NULL" || ReadExactDouble(sql, value)) {
        if (plain) *plain = sql;
        return true;
    }
    if (!ReadSqliteDouble(sql, value)) return false;
    if (plain) *plain = torvbase::text::ShortestDouble(value);
    return true;
}

bool ExactConstant(const clsString& text, char letter, SqlDialect dialect, clsString& sql) {
    if (!IsCheckedNumber(letter)) return false;
    // What follows the number is ignored by the field, as in memory.
    double exact = 0;
    if (!ReadLeadingNumber(text, exact)) return false;
    const std::unique_ptr<clsField> field(CreateField(letter));
    field->SetText(text, 0);
    const double held = field->AsDouble(0);
    // A double may read the text one unit in the last place apart; anything
    // more is a value the field does not hold.
    if (std::fabs(held - exact) > std::fabs(exact) * 4e-16) return false;
    sql = NumberText(*field, letter, dialect);
    return !sql.IsEmpty();
}

namespace {

// Whether a bound field reads back what a field of that type holds.
bool ReadsBack(const clsField& field, char letter) {
    if (letter == 'C') return std::fabs(field.AsCurrency(0).Amount()) <= 9e13;
    if (letter == 'F' || letter == 'S') return std::isfinite(HeldDouble(field));
    return true;
}

}  // namespace

bool ValueReadsBack(const clsString& text, char letter) {
    if (!IsCheckedNumber(letter)) return true;
    const std::unique_ptr<clsField> field(CreateField(letter));
    field->SetText(text, 0);
    return ReadsBack(*field, letter);
}

bool FieldValue(const clsString& text, char letter, SqlDialect dialect, clsString& sql) {
    if (!IsCheckedNumber(letter)) return false;
    const std::unique_ptr<clsField> field(CreateField(letter));
    field->SetText(text, 0);
    if (letter == 'U' && dialect != SqlDialect::Postgres && field->AsUInt64(0) > uint64_t{INT64_MAX}) return false;
    if (!ReadsBack(*field, letter)) return false;
    sql = NumberText(*field, letter, dialect);
    return !sql.IsEmpty();
}

}  // namespace orvalle
