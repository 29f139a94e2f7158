/*
 * Takes one SQL text from preparation to its last row. Open has Prepare fetch a pooled statement,
 * binds the parameters, executes and builds a column object for each result column; Fetch then
 * moves the cursor and lets the columns load their values. OpenReads and PendingChanges on the
 * database are shared by its queries and decide in EndRead whether the transaction may end. Close
 * hands the statement back, and Prepare calls it first, so an object can be opened again.
 */
#include "qzodbc/odbc_sql.h"

#include "qzodbc/odbc_database.h"
#include "qzodbc/odbc_statement.h"

namespace qzodbc {

clsOdbcSql::clsOdbcSql(clsOdbcDatabase* database, const clsString& text) : Database(database), Text(text) {
    Columns.SetOwnsItems(true);
}

// Close reaches into the database and its pooled statement, so the database must outlive its
// queries.
clsOdbcSql::~clsOdbcSql() { Close(); }

SQLHSTMT clsOdbcSql::Handle() const { return Statement ? Statement->Handle : SQL_NULL_HSTMT; }

void clsOdbcSql::EndRead() {
    // The last Fetch and the later Close both come here; the flag makes a result count down once.
    if (!Reading) return;
    Reading = false;
    if (Statement && Statement->Handle != SQL_NULL_HSTMT) SQLFreeStmt(Statement->Handle, SQL_CLOSE);
    if (!Database) return;
    // With two results open, the first to end takes the count from 2 to 1 and leaves the
    // transaction alone, since a rollback could close the other's cursor. The second takes it to 0
    // and, with no change pending, ends the transaction.
    if (Database->OpenReads > 0) --Database->OpenReads;
    // Rolling back a transaction that only read loses nothing.
    if (Database->OpenReads == 0 && !Database->PendingChanges) Database->Rollback();
}

void clsOdbcSql::Close() {
    EndRead();
    if (Statement) {
        if (Statement->Handle != SQL_NULL_HSTMT) SQLFreeStmt(Statement->Handle, SQL_UNBIND);
        Statement->Close();
        // The pool may give this statement to another query next, so no pointer to it is kept.
        Statement = nullptr;
    }
    Columns.Clear(true);
    Success = false;
}

// A refusal made here comes before the driver's diagnostics, which can be read while the statement
// still holds its handle, that is, before Close.
clsString clsOdbcSql::GetLastErrorText() {
    if (!ErrorText.IsEmpty()) return ErrorText;
    if (Statement) return Statement->GetLastErrorText();
    if (Database) return Database->LastErrorText;
    return clsString(UnknownErrorText);
}

// Open passes Text itself as the argument, so Close must leave Text alone.
bool clsOdbcSql::Prepare(const clsString& text) {
    Close();
    ErrorText.Clear();
    Text = text;
    ListTables = Text == "[ListTables]";  // clsString compares without case
    if (!Database) return false;
    Statement = Database->AcquireStatement();
    if (!Statement || Statement->Handle == SQL_NULL_HSTMT) return false;
    Statement->LastCode = SQLSetStmtAttrW(Statement->Handle, SQL_ATTR_CURSOR_TYPE,
                                          reinterpret_cast<SQLPOINTER>(SQL_CURSOR_DYNAMIC), 0);
    if (ListTables) return true;
    if (Database->WideFunctions) {
        // ToWide puts U+FFFD in place of broken bytes, so without this check the database would
        // silently get a different text.
        if (!IsUtf8(Text)) {
            ErrorText = "refused: the text is not UTF-8 and cannot reach the database exactly";
            return false;
        }
        WideText wide = ToWide(Text);
        LastCode = SQLPrepareW(Statement->Handle, wide.data(), static_cast<SQLINTEGER>(wide.size()));
    } else {
        // The driver reads 8-bit text: it gets the UTF-8 bytes as they are.
        std::string bytes(Text.GetText() ? Text.GetText() : "", static_cast<std::size_t>(Text.Length()));
        LastCode = SQLPrepare(Statement->Handle, reinterpret_cast<SQLCHAR*>(bytes.data()),
                              static_cast<SQLINTEGER>(bytes.size()));
    }
    Statement->LastCode = LastCode;
    return IsSuccess(LastCode);
}

bool clsOdbcSql::BindParameters() {
    const bool wide = Database->WideFunctions;
    ParameterText.clear();
    ParameterBytes.clear();
    ParameterLengths.assign(Parameters.size(), 0);
    // The driver reads the bound buffers at SQLExecute, so they are members, and their addresses
    // must hold until then. Without the reserve, a growing vector would move earlier values, and a
    // short std::string keeps its characters inside itself.
    ParameterText.reserve(Parameters.size());
    ParameterBytes.reserve(Parameters.size());
    for (std::size_t i = 0; i < Parameters.size(); ++i) {
        const auto number = static_cast<SQLUSMALLINT>(i + 1);
        if (wide) {
            if (!IsUtf8(Parameters[i])) {
                ErrorText = "refused: a value is not UTF-8 and cannot reach the database exactly";
                return false;
            }
            ParameterText.push_back(ToWide(Parameters[i]));
            WideText& value = ParameterText.back();
            // Counted before the terminator is added: "ab" gives 2 units and, with 2-byte units, a
            // length of 4 bytes in a buffer of 6. An empty value has length 0 but is declared with
            // size 1, because drivers may reject a size of 0.
            const SQLULEN units = value.size();
            value.push_back(0);
            ParameterLengths[i] = static_cast<SQLLEN>(units * sizeof(SQLWCHAR));
            LastCode = SQLBindParameter(Statement->Handle, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                        units == 0 ? 1 : units, 0, value.data(),
                                        static_cast<SQLLEN>(value.size() * sizeof(SQLWCHAR)), &ParameterLengths[i]);
        } else {
            const clsString& text = Parameters[i];
            ParameterBytes.emplace_back(text.GetText() ? text.GetText() : "", static_cast<std::size_t>(text.Length()));
            std::string& value = ParameterBytes.back();
            const SQLULEN bytes = value.size();
            ParameterLengths[i] = static_cast<SQLLEN>(bytes);
            LastCode = SQLBindParameter(Statement->Handle, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                        bytes == 0 ? 1 : bytes, 0, value.data(), static_cast<SQLLEN>(bytes + 1),
                                        &ParameterLengths[i]);
        }
        if (!IsSuccess(LastCode)) return false;
    }
    return true;
}

bool clsOdbcSql::Open() {
    Success = false;
    if (!Prepare(Text)) return false;
    const SQLHSTMT handle = Statement->Handle;
    if (ListTables) {
        LastCode = SQLTablesW(handle, nullptr, 0, nullptr, SQL_NTS, nullptr, SQL_NTS, nullptr, 0);
    } else {
        if (!BindParameters()) return false;
        LastCode = SQLExecute(handle);
    }
    // A searched update or delete that touches no row is not a failure; it
    // opens no result, even with "returning".
    const bool noRow = LastCode == SQL_NO_DATA;
    // Left as SQL_NO_DATA, the code would count as a failure below and make AtEnd true.
    if (noRow) LastCode = SQL_SUCCESS;
    Statement->LastCode = LastCode;
    if (!IsSuccess(LastCode)) return false;

    SQLSMALLINT count = 0;
    if (!noRow && IsSuccess(SQLNumResultCols(handle, &count)) && count > 0) {
        for (SQLSMALLINT n = 1; n <= count; ++n) {
            auto* column = new clsOdbcColumn(Statement, static_cast<SQLUSMALLINT>(n));
            column->Describe();
            Columns.Add(column->Name, column);
        }
        Reading = true;
        ++Database->OpenReads;
    } else {
        Database->PendingChanges = true;
    }
    // Nothing is bound: each fetch reads the values in column order.
    const SQLRETURN unbind = SQLFreeStmt(handle, SQL_UNBIND);
    Success = IsSuccess(unbind);
    return Success;
}

bool clsOdbcSql::Fetch() {
    ErrorText.Clear();
    // The cursor is already closed here, so another SQLFetch would give an error and overwrite the
    // code that AtEnd reads.
    if (!Reading && AtEnd()) return false;  // read to its end and closed
    const SQLHSTMT handle = Handle();
    if (handle == SQL_NULL_HSTMT) return false;
    LastCode = SQLFetch(handle);
    if (!IsSuccess(LastCode)) {
        if (LastCode != SQL_NO_DATA)
            ErrorText = GetLastErrorText();
        else
            EndRead();
        return false;
    }
    for (int i = 0; i < Columns.GetCount(); ++i) {
        clsOdbcColumn* column = Columns.GetItemAt(i);
        if (column && !column->Load()) {
            ErrorText = column->ErrorText;
            // SQLFetch itself succeeded, so the failure of the column has to be recorded by hand.
            LastCode = SQL_ERROR;
            return false;
        }
    }
    return true;
}

}  // namespace qzodbc
