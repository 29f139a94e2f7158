// Stored values are checked in SQL rather than after loading because a
// driver may hand over a value altered (SQLite's driver reads an integer column
// holding 2.9 as 2 and doubles through 15 digits); the check runs where the
// value is, and a failed check fails the whole statement, so nothing
// changes.
#include "orvalle/archive/sql_values.h"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <memory>

#include "orvalle/fields/clsfield.h"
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

clsString Checked(const clsString& x, const clsString& held, const clsString& value, const clsString& failure) {
    return "(case when " + x + " is null then 0 when " + held + " then " + value + " else " + failure + " end)";
}

// SQLite: abs() of the smallest 64-bit integer stops the statement with
// "integer overflow"; the operand depends on the value so that it is
// computed only for the row that needs it.
clsString SqliteFailure(const clsString& x) { return "abs(-9223372036854775807 - 1 + 0 * length(" + x + "))"; }

// Whether SQLite's value x is one the field holds (x not NULL).
clsString SqliteHolds(const clsString& x, char letter) {
    const clsString isInteger = "typeof(" + x + ") = 'integer'";
    // The double the database hands over: its 15-digit text read back.
    const clsString exactReal = "typeof(" + x + ") = 'real' and cast(cast(" + x + " as text) as real) = " + x;
    switch (letter) {
        case 'F':
            return "(" + isInteger + " and " + x + " between -" + DoubleIntegerLimit + " and " + DoubleIntegerLimit +
                   ") or (" + exactReal + ")";
        case 'C':
            return "(" + isInteger + " or " + exactReal + ") and " + x + " between -" + CurrencyLimit + " and " +
                   CurrencyLimit + " and round(" + x + ", 2) = " + x;
        case 'U': return isInteger + " and " + x + " >= 0";
        default: {
            const Range r = IntegerRange(letter);
            return isInteger + " and " + x + " between " + r.low + " and " + r.high;
        }
    }
}

clsString SqliteHeld(const clsString& x, char letter) {
    return Checked(x, SqliteHolds(x, letter), x, SqliteFailure(x));
}

// Whether PostgreSQL's value x is one the field holds (x not NULL), without
// failing on any value: the casts of PostgresHeld, told in advance.
clsString PostgresHolds(const clsString& x, char letter) {
    const clsString text = "cast(" + x + " as text)";
    const clsString n = "cast(" + text + " as numeric)";
    const clsString integer = text + " ~ '^ *[-+]?[0-9]+ *$'";
    const clsString number = text + " ~ '^ *[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)? *$'";
    switch (letter) {
        case 'F': return "(" + number + " or lower(trim(" + text + ")) in ('nan', 'infinity', '-infinity', 'inf', '-inf'))";
        case 'C':
            return "(case when " + number + " then " + n + " = round(" + n + ", 2) and abs(" + n + ") <= " +
                   CurrencyLimit + " else false end)";
        default: {
            const Range r = IntegerRange(letter);
            return "(case when " + integer + " then " + n + " between " + r.low + " and " + r.high + " else false end)";
        }
    }
}

// PostgreSQL reads a value the way the driver hands it over, through its
// text; the casts from that text fail on what the type cannot hold.
clsString PostgresHeld(const clsString& x, char letter) {
    const clsString text = "cast(" + x + " as text)";
    const clsString failure = "cast(" + text + " || ' is a value its field cannot hold' as integer)";
    switch (letter) {
        case 'L': return "coalesce(cast(" + text + " as integer), 0)";
        case 'I': return "coalesce(cast(" + text + " as smallint), 0)";
        case 'F': return "coalesce(cast(" + text + " as double precision), 0)";
        case 'C': {
            const clsString n = "cast(" + text + " as numeric)";
            return Checked(x, n + " = round(" + n + ", 2) and abs(" + n + ") <= " + CurrencyLimit, n, failure);
        }
        default: {
            // As text: the driver would hand a numeric over as a double.
            const clsString n = "cast(" + text + " as numeric)";
            return "cast(" +
                   Checked(x, n + " = trunc(" + n + ") and " + n + " between 0 and " + IntegerRange('U').high, n,
                           failure) +
                   " as text)";
        }
    }
}

}  // namespace

bool IsCheckedNumber(char letter) {
    return letter == 'L' || letter == 'I' || letter == 'U' || letter == 'F' || letter == 'C';
}

clsString TextValue(const clsString& x, SqlDialect dialect) {
    if (dialect == SqlDialect::Postgres) return "format('%s', " + x + ")";
    return "coalesce(cast(" + x + " as text), '')";
}

clsString HoldsValue(const clsString& x, char letter, SqlDialect dialect) {
    if (!IsCheckedNumber(letter)) return clsString();
    return dialect == SqlDialect::Postgres ? PostgresHolds(x, letter) : SqliteHolds(x, letter);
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
// back as it, currency as the exact decimal of its units (12345678.91, not
// the ten-decimal text of the double 12345678.9100000001), which a numeric
// column compares as the same units.
clsString NumberText(const clsField& field, char letter) {
    if (letter == 'F') return torvbase::text::ShortestDouble(field.AsDouble(0));
    clsString text;
    if (letter == 'C') return field.AsCurrency(0).ToText(text, false, false);
    return field.AsText(0);
}

}  // namespace

bool IsPlainNumber(const clsString& sql) {
    double value = 0;
    return sql == "NULL" || ReadExactDouble(sql, value);
}

bool ExactConstant(const clsString& text, char letter, clsString& sql) {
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
    sql = NumberText(*field, letter);
    return !sql.IsEmpty();
}

bool FieldValue(const clsString& text, char letter, SqlDialect dialect, clsString& sql) {
    if (!IsCheckedNumber(letter)) return false;
    const std::unique_ptr<clsField> field(CreateField(letter));
    field->SetText(text, 0);
    if (letter == 'U' && dialect != SqlDialect::Postgres && field->AsUInt64(0) > uint64_t{INT64_MAX}) return false;
    sql = NumberText(*field, letter);
    return !sql.IsEmpty();
}

}  // namespace orvalle
