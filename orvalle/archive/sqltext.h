// Reading the archive's statement texts: the normalised form of a statement,
// its clauses found by keyword, select lists, join texts, insert values and
// update assignments. These are pure text functions; the row sets run what
// they read.
#pragma once

#include <vector>

#include "torvbase/clsstring.h"

namespace orvalle::sql {

using torvbase::clsString;

// Line ends and tabs outside quotes become blanks, the text is trimmed, and a
// run of blanks outside quotes is kept as one blank only between two word
// characters (letters, digits, "_", "@", "$"); single and double quotes both
// protect their contents. A text that then starts with "select*" reads
// "select * ".
clsString NormaliseStatement(const clsString& text);

// True for the characters that make up names and words.
bool IsWordChar(char c);

// One clause of a statement: whether its keyword was found, where, and the
// text from after the keyword (and one blank) up to the next keyword found,
// trimmed of blanks.
struct Clause {
    bool found = false;
    int at = -1;
    clsString text;
};

// Finds the keywords (words such as "from" or "order by", without their
// trailing blank) in list order, each after the previous one found, outside
// quotes and at word boundaries, without regard to case. `ordered` is false
// when a keyword occurs anywhere else as well (twice, or out of order), so
// that a clause would be swallowed by another. Returns the number found.
int ReadClauses(const clsString& text, const std::vector<const char*>& keywords, std::vector<Clause>& out,
                bool& ordered);

// An item of a select list: a field name and its "[n]" element index.
struct SelectItem {
    clsString name;
    int element = 0;
};

// Splits a select list at "," into items: "count(*)as name" becomes name, a
// leading "table." is dropped, "[n]" gives the element index. False for an
// empty item (",a", "a,,b") or an empty name; a final "," ends the list.
bool ReadSelectList(const clsString& list, const clsString& table, std::vector<SelectItem>& out);

// Drops "table." at the start of the name.
clsString StripTablePrefix(const clsString& name, const clsString& table);

// One join of a select: type 1 left, 2 right, 3 inner, the joined table and
// the field pairs of its "on" condition.
struct JoinStep {
    int type = 0;
    clsString table;
    std::vector<clsString> left;
    std::vector<clsString> right;
};

// Reads the join text after the first table: 0 when it is read completely,
// -3 for a join without "on", -1 for anything else that is no join (stray
// words, a condition that is not a list of name=name pairs joined by blanks
// or "and").
int ReadJoins(const clsString& text, std::vector<JoinStep>& out);

// Splits an insert value list: a value runs to the next "," outside quotes
// (the quote being the value's first character when that is a quote, else
// the single quote); missing values between commas are empty. "NULL" (any
// case) gives the empty text, every other value is unquoted. With nulls, it
// tells for each value whether it was "NULL".
void ReadInsertValues(const clsString& values, std::vector<clsString>& out, std::vector<bool>* nulls = nullptr);

// One assignment of an update: the field name and its formula.
struct Assignment {
    clsString name;
    clsString formula;
};

// Splits "a=1,b='x,y',c=F(1,2)" at the commas that stand outside quotes,
// parentheses and braces; each piece is split at its first "=". False when a
// piece is empty or has no name before its "=".
bool ReadAssignments(const clsString& text, std::vector<Assignment>& out);

// True when the text is one name: a letter, "_" or "@" first, then word
// characters or ".".
bool IsName(const clsString& text);

}  // namespace orvalle::sql
