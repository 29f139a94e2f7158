// Number values of tables bound to a database, exactly as the program's
// fields hold them: a cell read as its exact text and then as the field
// reads it, the same reading in SQL for where clauses (a value the field
// cannot hold stops the statement with an error), and the constants of the
// dialect written as the exact numbers their fields make.
#pragma once

#include "orvalle/archive/where_sql.h"
#include "torvbase/clsstring.h"

namespace orvalle {

// True for the field types whose stored values are checked: "L", "I", "U",
// "F", "S" and "C".
bool IsCheckedNumber(char letter);

class clsField;

// The double a field holds, exactly (AsDouble gives its ten-decimal text).
double HeldDouble(const clsField& field);

// True for "F", "S" and "C".
bool IsFractional(char letter);

// The SQL of a bound table's cell x for a number field: its exact text (an
// integer's digits, a double's shortest or, in SQLite, twenty-digit text, a
// text that SQLite takes for a number as that number), NULL as NULL.
torvbase::clsString CellValue(const torvbase::clsString& x, SqlDialect dialect);

// A cell as a number field reads it: whole numbers as their digits, for
// SetFieldText; fractional fields as a double.
struct CellNumber {
    bool isDouble = false;
    double number = 0;
    torvbase::clsString text;
};

// Reads the text CellValue gave for a cell (not NULL) as a field of that
// type holds it. False for a cell that is no number or that the field
// cannot hold: out of range, a fraction in an integer field, a currency
// beyond 2 decimals or 90000000000000, an integer beyond 2^53 in a double,
// beyond a float's range in a float. shown is the cell as stored, for the
// reason.
bool ReadCell(const torvbase::clsString& cell, char letter, SqlDialect dialect, CellNumber& out,
              torvbase::clsString& shown);

// The SQL value of expression x for a field of that type: NULL reads 0, a
// value the field holds reads as itself, any other value (out of range, a
// fraction in an integer field, a currency beyond 2 decimals, a double the
// database cannot hand over exactly, a text) makes the database fail the
// statement. Empty for a type that is not checked.
torvbase::clsString HeldValue(const torvbase::clsString& x, char letter, SqlDialect dialect);

// An SQL condition that holds when the value of expression x (not NULL) is
// one HeldValue reads without failing; it fails on no value. Empty for a
// type that is not checked.
torvbase::clsString HoldsValue(const torvbase::clsString& x, char letter, SqlDialect dialect);

// The SQL text of expression x for a text field, NULL as the empty text: in
// PostgreSQL the text the driver hands over (a char column with its padding,
// a numeric with its scale), not the text a cast makes of it.
torvbase::clsString TextValue(const torvbase::clsString& x, SqlDialect dialect);

// The SQL number for a constant of a number field: the value the field makes
// of text, written exactly. False when text does not begin with a number or
// the field cannot hold that number (2.9 or 1750000000000 for a 32-bit
// field); what follows the number is ignored, as the field ignores it.
bool ExactConstant(const torvbase::clsString& text, char letter, SqlDialect dialect, torvbase::clsString& sql);

// The value a field of that type makes of text (as an insert or update in
// memory stores it) as an SQL number. False when the database cannot store
// that number as it is (SQLite's integers end at 2^63 - 1) or a field could
// not read it back (currency beyond 90000000000000).
bool FieldValue(const torvbase::clsString& text, char letter, SqlDialect dialect, torvbase::clsString& sql);

// Whether a field of that type reads back from a column the value it makes
// of text (currency up to 90000000000000); true for other types.
bool ValueReadsBack(const torvbase::clsString& text, char letter);

// A number a change writes into a column. PostgreSQL rounds a value its
// column cannot keep (a real column keeps 24 bits, a numeric column its
// scale) without saying so; there the change returns what each column then
// holds, read as the program reads it, and is undone when that is not the
// value written.
struct WrittenNumber {
    int field = -1;
    torvbase::clsString value;  // the number sent, as plain text; empty for integer arithmetic
};

// True when sql is a plain number (or NULL) as FieldValue writes it; plain
// is then its number text (the shortest text of a product SQLite computes).
bool IsPlainNumber(const torvbase::clsString& sql, torvbase::clsString* plain = nullptr);

// Reads a whole decimal number (sign, digits, point, exponent) exactly, as
// a database writes it. False for anything else.
bool ReadExactDouble(const torvbase::clsString& text, double& value);

}  // namespace orvalle
