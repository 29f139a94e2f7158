// What the expression parser needs of the record archive that owns it.
//
// The parser computes only under an owner: a parser built without one can
// tokenize a single operand, but every operator and function fails with
// "Archive is closed". The archive implements clsParserOwner; its row sets
// (stored tables and statement results) implement clsParserRows, so variable
// scopes can show the fields of a row and the table functions can read rows.
//
// Handles are indexes into the archive's list of row sets; -1 reports a failed
// statement. Every handle operation answers an invalid handle with the value
// its comment names and changes nothing. A row argument of -3 means the row
// set's current row; -1 and -2 are the cursor before the first and past the
// last row.
//
// The parser and the archive are used by one thread; nothing here locks.
#pragma once

#include "torvbase/clscollection.h"
#include "torvbase/clscstrings.h"
#include "torvbase/clsstring.h"

namespace orvalle {

class clsParser;

using torvbase::clsCInts;
using torvbase::clsString;
using torvbase::clsStrings;

// Row-set-level markers of the row argument.
inline constexpr int CurrentRow = -3;
inline constexpr int BeforeFirstRow = -1;
inline constexpr int PastLastRow = -2;

// A row set as the parser sees it: a named list of rows with typed fields.
class clsParserRows {
public:
    virtual ~clsParserRows() = default;

    // The row set's name; a bound scope shows its fields as "<name>.<field>".
    virtual clsString GetRowsName() const = 0;
    // Number of fields of the row set's definition.
    virtual int GetFieldCount() const = 0;
    // Name of field k (0-based); empty outside the fields.
    virtual clsString GetFieldName(int field) const = 0;
    // Index of the named field (letter case ignored, "@" aliases accepted); -1 when absent.
    virtual int FindField(const clsString& name) const = 0;
    // Text of field k in the given row (-3: the current row); empty for a
    // missing row or field.
    virtual clsString GetFieldText(int row, int field) const = 0;
    // Integer value of field k in the given row (-3: the current row); 0 for a
    // missing row or field.
    virtual int GetFieldInt(int row, int field) const = 0;
    // Sets field k of the given row (-3: the current row) from text; false
    // when the row or the field is missing.
    virtual bool SetFieldText(int row, int field, const clsString& text) = 0;

    // Cursor: the current row, or -1 / -2 outside the rows.
    virtual int GetCurrentRow() const = 0;
    // Makes the first non-empty row current; returns it, or -2 when none.
    virtual int MoveFirst() = 0;
    // Makes the next non-empty row current; returns it, or a negative value at the end.
    virtual int MoveNext() = 0;
    // True when the row set has no rows or the cursor is past the last row.
    virtual bool IsEof() const = 0;

    // The definition's field names joined with ",".
    virtual clsString GetFieldList() const = 0;
    // The definition's lookup field names joined with "," (may be empty).
    virtual clsString GetLookupFieldList() const = 0;

    // True when some row makes the formula compute to a non-zero integer in
    // the given parser (computed in a pushed expression state, the scope bound
    // to the row under test).
    virtual bool AnyRowMatches(clsParser& parser, const clsString& formula) = 0;
};

// The archive as the parser sees it.
class clsParserOwner {
public:
    virtual ~clsParserOwner() = default;

    // Variables -------------------------------------------------------------
    // Called by the parser's construction and by clsParser::ResetVariables,
    // between pushing scope 0 and scope 1: the archive puts its global
    // variables (clsParser::SetGlobalVariable) into scope 0 of the parser it
    // chooses (its current user's).
    virtual void LoadVariables(clsParser& parser) = 0;

    // Message log -------------------------------------------------------------
    // True when every formula a parser computes is to be logged (logging
    // switch bit 1); the parser then passes it to Log before computing it.
    virtual bool LogsFormulas() const = 0;
    // Appends one line to the archive's message log.
    virtual void Log(const clsString& text) = 0;
    // The path that a formula's file function (FTEXT) opens for the path it
    // names; empty refuses the file. The archive opens paths unchanged.
    virtual clsString FilePath(const clsString& path) { return path; }

    // Marks the archive as changed (the script interpreter's field changes).
    virtual void SetModified() = 0;

    // Statements and handles ---------------------------------------------------
    // Executes a statement text; mode 1 asks a select for its first matching
    // row only, mode 0 for all rows. The first row of a select result is
    // current. Returns the handle, or -1.
    virtual int Execute(const clsString& statement, int mode) = 0;
    // Why the last statement failed, said after the error text of the
    // function that ran it; empty when unknown or when it worked.
    virtual clsString StatementError() const { return clsString(); }
    // The row count of the statement's result (all rows), without keeping
    // the result; -1 when the statement fails.
    virtual int CountRows(const clsString& statement) {
        const int handle = Execute(statement, 0);
        if (handle < 0) return -1;
        const int count = GetRowCount(handle);
        CloseHandle(handle);
        return count;
    }
    // Executes with mode 1 and returns the integer of field 0 of row 0, or 0;
    // the handle is closed.
    virtual int QueryInt(const clsString& statement) = 0;
    // Closes the handle and deletes its row set. Invalid: false.
    virtual bool CloseHandle(int handle) = 0;
    // The row set behind a handle, or null for an invalid handle.
    virtual clsParserRows* GetRows(int handle) = 0;
    // Number of row slots, empty ones included. Invalid: -1.
    virtual int GetRowCount(int handle) = 0;
    // True when there are no row slots or the cursor is past the last row. Invalid: true.
    virtual bool IsEof(int handle) = 0;
    // The current row, or -1 / -2. Invalid: -1.
    virtual int GetCurrentRow(int handle) = 0;
    // Makes the first row current; returns it. Invalid: -1.
    virtual int MoveFirst(int handle) = 0;
    // Moves to the next row; returns it, or a negative value at the end. Invalid: -1.
    virtual int MoveNext(int handle) = 0;
    // Makes the row current (-3 keeps the current row); returns the new current
    // row, -1 or -2 when the row is missing. Invalid: -1.
    virtual int MoveTo(int handle, int row) = 0;
    // Appends an empty row; returns its index. Invalid: -1.
    virtual int AddRow(int handle) = 0;
    // Adds a row holding a copy of the given row's values (-3: the current row);
    // returns the new row's index. Invalid: -1.
    virtual int InsertRow(int handle, int row) = 0;
    // Index of the named field of the handle's row set; -1 when absent. Invalid: -1.
    virtual int GetFieldIndex(int handle, const clsString& name) = 0;
    // Text of field k of the current row. Invalid: empty.
    virtual clsString GetFieldText(int handle, int field) = 0;
    // Text of the named field of the current row, with the element index that
    // the select item carries. Invalid: empty.
    virtual clsString GetFieldTextByName(int handle, const clsString& name) = 0;
    // Sets the row variables of the current row in the parser's current scope:
    // "<prefix>.<field>" per field and "<prefix>.$ROW_INDEX". Returns the
    // count set. Invalid: -1.
    virtual int SetRowVariables(int handle, const clsString& prefix) = 0;
    // Makes current the first row whose field A is at most the value and whose
    // field B is at least it (the value compared as text converted to each
    // field's type); returns it, or -2 when none. Invalid: -1.
    virtual int FindRowInRange(int handle, const clsString& fieldA, const clsString& fieldB,
                               const clsString& value) = 0;

    // Tables ---------------------------------------------------------------------
    // The stored table of that name (the current user's, then the system
    // user's), or null.
    virtual clsParserRows* FindTable(const clsString& name) = 0;
    // Appends the names of all tables (the current user's, then the system
    // user's), each as key and item.
    virtual void ListTables(clsStrings& names) = 0;
    // Names of the tables having rows whose named field matches one of the
    // values under the comparison flags of clsString::CompareText; hits gets
    // per table the hit count followed by the matching row ids. Returns the
    // count of names.
    virtual int SearchTables(const clsString& field, const clsStrings& values, clsStrings& names,
                             clsCInts& hits, int flags) = 0;
    // The names of the table's folder and the folders above it, outermost
    // first, joined with ".".
    virtual clsString GetFolderPath(const clsString& table) = 0;
};

}  // namespace orvalle
