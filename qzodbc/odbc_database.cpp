/*
 * Owns the ODBC environment and connection and runs SQL in transactions that are ended by hand.
 * Connect turns autocommit off, so work stays open until EndTransaction or Disconnect. Query runs
 * one statement and leaves the transaction open; ExecuteCommit and ExecuteChecked build on it and
 * finish with a commit or a rollback. Statement handles come from a pool that is emptied before
 * the connection closes.
 */
#include "qzodbc/odbc_database.h"

#include <algorithm>
#include <memory>

#include "qzodbc/wide_text.h"

namespace qzodbc {

// Scans once, with quote holding the open quotation mark, or 0 outside quoted text. "SELECT ';';"
// passes because its first semicolon is quoted, while "a; b" is refused. An empty text passes.
bool IsSingleStatement(const clsString& text) {
    const char* p = text.GetText();
    const int n = text.Length();
    char quote = 0;
    bool escapes = false;  // inside E'...', where a backslash escapes
    for (int i = 0; i < n; ++i) {
        const char c = p[i];
        // A NUL stands in past the end, so looking ahead stays inside the text.
        const char next = i + 1 < n ? p[i + 1] : '\0';
        if (quote) {
            if (escapes && c == '\\') {
                // Steps over the escaped character, so the middle quote in E'a\'b' does not close
                // the string.
                ++i;
            } else if (c == quote) {
                quote = 0;  // a doubled quote reopens at once
            }
        } else if (c == '\'' || c == '"' || c == '`') {
            quote = c;
            // Backslash counts as an escape only when the E stands directly before the quote; in a
            // plain string it is an ordinary character.
            escapes = c == '\'' && i > 0 && (p[i - 1] == 'E' || p[i - 1] == 'e');
        } else if (c == '-' && next == '-') {
            while (i < n && p[i] != '\n') ++i;  // to the end of the line
        } else if (c == '/' && next == '*') {
            // Block comments: one that opens another inside is read
            // differently by different databases, and refused.
            int k = i + 2;
            while (k + 1 < n && !(p[k] == '*' && p[k + 1] == '/')) {
                if (p[k] == '/' && p[k + 1] == '*') return false;
                ++k;
            }
            if (k + 1 >= n) return false;  // never closed
            // Leaves i on the closing slash, which the loop then steps past.
            i = k + 1;
        } else if (c == ';') {
            // Only blanks and line ends may follow the semicolon; even a trailing comment is
            // refused.
            for (int k = i + 1; k < n; ++k) {
                if (p[k] != ' ' && p[k] != '\t' && p[k] != '\r' && p[k] != '\n') return false;
            }
            return true;
        }
    }
    // A quotation mark left open is refused too.
    return quote == 0;
}

clsOdbcDatabase::clsOdbcDatabase() { Pool.OwnsItems = true; }

clsOdbcDatabase::~clsOdbcDatabase() { Disconnect(); }

bool clsOdbcDatabase::Connect(const clsString& connectionString) {
    Disconnect();
    LastErrorText.Clear();
    LastCode = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &Environment);
    if (!IsSuccess(LastCode)) {
        // Reset so that a later Disconnect does not free a handle that was not allocated.
        Environment = SQL_NULL_HENV;
        LastErrorText = UnknownErrorText;
        return false;
    }
    // The ODBC version has to be set before a connection handle can be allocated from the
    // environment.
    LastCode = SQLSetEnvAttr(Environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (IsSuccess(LastCode)) LastCode = SQLAllocHandle(SQL_HANDLE_DBC, Environment, &Connection);
    if (!IsSuccess(LastCode)) {
        // The diagnostics belong to the environment handle, so they are read before Disconnect
        // frees it.
        LastErrorText = clsOdbc::DiagnosticText(SQL_HANDLE_ENV, Environment);
        Connection = SQL_NULL_HDBC;
        Disconnect();
        return false;
    }
    WideText wide = ToWide(connectionString);
    LastCode = SQLDriverConnectW(Connection, nullptr, wide.data(), static_cast<SQLSMALLINT>(wide.size()), nullptr,
                                 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (IsSuccess(LastCode)) {
        LastCode = SQLSetConnectAttrW(Connection, SQL_ATTR_AUTOCOMMIT,
                                      reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    }
    if (IsSuccess(LastCode)) {
        WideFunctions = WideTextIsExact();
        SQLWCHAR name[128] = {};
        SQLSMALLINT bytes = 0;
        // The result is kept out of LastCode: failing to learn the name leaves DbmsName empty but
        // the connection usable. The length comes in bytes, so 20 means 10 characters.
        if (IsSuccess(SQLGetInfoW(Connection, SQL_DBMS_NAME, name, sizeof name, &bytes)))
            DbmsName = FromWide(name, std::clamp<long>(bytes / 2, 0, 127));
    }
    if (!IsSuccess(LastCode)) {
        LastErrorText = clsOdbc::DiagnosticText(SQL_HANDLE_DBC, Connection);
        if (LastErrorText.IsEmpty()) LastErrorText = UnknownErrorText;
        SQLFreeHandle(SQL_HANDLE_DBC, Connection);
        Connection = SQL_NULL_HDBC;
        Disconnect();
        return false;
    }
    return true;
}

// Sends a probe through the driver's SQL translation, which does not execute it, and checks that
// it returns unchanged. The result decides between wide and 8-bit functions for this connection.
bool clsOdbcDatabase::WideTextIsExact() {
    // Two bytes, three bytes and a surrogate pair in UTF-8.
    const WideText probe = ToWide(clsString("\xC3\x9C\xE2\x9C\x93\xF0\x9F\x98\x80x"));
    WideText copy(probe);
    SQLWCHAR back[32] = {};
    SQLINTEGER length = 0;
    const SQLRETURN code = SQLNativeSqlW(Connection, copy.data(), static_cast<SQLINTEGER>(copy.size()), back, 32, &length);
    // Comparing the lengths first makes sure that back holds as many units as the comparison below
    // reads.
    if (!IsSuccess(code) || length != static_cast<SQLINTEGER>(probe.size())) return false;
    return std::equal(probe.begin(), probe.end(), back);
}

// May be called repeatedly, since both handles are set to null once freed; Connect relies on this
// to start afresh.
void clsOdbcDatabase::Disconnect() {
    // Done while the connection still stands, because statement handles are allocated from it.
    Pool.Clear(false);
    OpenReads = 0;
    PendingChanges = false;
    WideFunctions = true;
    DbmsName.Clear();
    if (Connection != SQL_NULL_HDBC) {
        // ODBC refuses to disconnect while a transaction is open, so pending work is rolled back
        // first.
        SQLEndTran(SQL_HANDLE_DBC, Connection, SQL_ROLLBACK);
        SQLDisconnect(Connection);
        SQLFreeHandle(SQL_HANDLE_DBC, Connection);
        Connection = SQL_NULL_HDBC;
    }
    if (Environment != SQL_NULL_HENV) {
        SQLFreeHandle(SQL_HANDLE_ENV, Environment);
        Environment = SQL_NULL_HENV;
    }
}

clsOdbcStatement* clsOdbcDatabase::AcquireStatement() {
    for (int i = 0; i < Pool.GetCount(); ++i) {
        clsOdbcStatement* statement = Pool.GetAt(i);
        // A free statement that cannot be opened is passed over and stays in the pool.
        if (statement && statement->Free && statement->Open()) {
            statement->Free = false;
            return statement;
        }
    }
    auto statement = std::make_unique<clsOdbcStatement>(this);
    // If opening or adding fails, the unique_ptr deletes the statement.
    if (!statement->Open() || Pool.Add(statement.get()) < 0) return nullptr;
    statement->Free = false;
    // The pool owns the statement from here on, so the caller must not delete it.
    return statement.release();
}

// The caller owns the returned object; null means failure, with the reason in LastErrorText. A
// failure does not roll back here, that is left to the caller.
clsOdbcSql* clsOdbcDatabase::Query(const clsString& text, std::vector<clsString> params) {
    LastErrorText.Clear();
    if (!IsSingleStatement(text)) {
        LastErrorText = "refused: the text holds more than one statement";
        return nullptr;
    }
    auto sql = std::make_unique<clsOdbcSql>(this, text);
    sql->SetParameters(std::move(params));
    if (!sql->Open()) {
        // Copied now, because the statement object is destroyed on return.
        LastErrorText = sql->GetLastErrorText();
        return nullptr;
    }
    return sql.release();
}

bool clsOdbcDatabase::EndTransaction(SQLSMALLINT completion) {
    if (Connection == SQL_NULL_HDBC) return false;
    // Acts on the connection, so it ends the work of all its statements, not just the latest.
    LastCode = SQLEndTran(SQL_HANDLE_DBC, Connection, completion);
    PendingChanges = false;
    return IsSuccess(LastCode);
}

bool clsOdbcDatabase::Commit() { return EndTransaction(SQL_COMMIT); }

bool clsOdbcDatabase::Rollback() { return EndTransaction(SQL_ROLLBACK); }

bool clsOdbcDatabase::ExecuteCommit(const clsString& text, std::vector<clsString> params) {
    std::unique_ptr<clsOdbcSql> sql(Query(text, std::move(params)));
    if (!sql) {
        // This also discards earlier uncommitted work on the connection, even if the text was
        // refused before reaching the driver.
        Rollback();
        return false;
    }
    const bool ok = IsSuccess(sql->LastCode);
    // The code is read before this and the transaction ended after it, so the statement object is
    // gone by the time of the commit.
    sql.reset();
    if (ok) return Commit();
    Rollback();
    return false;
}

bool clsOdbcDatabase::ExecuteChecked(const clsString& text, std::vector<clsString> params,
                                     const std::function<bool(clsOdbcSql&)>& accept) {
    std::unique_ptr<clsOdbcSql> sql(Query(text, std::move(params)));
    if (!sql) {
        Rollback();
        return false;
    }
    // The change waits for the decision: reading its rows to the end must not
    // end the transaction.
    PendingChanges = true;
    // The callback sees the open statement and its rows; its answer alone chooses between commit
    // and rollback.
    const bool ok = accept(*sql);
    sql.reset();
    if (ok) return Commit();
    Rollback();
    return false;
}

// What the connection itself reports comes first; the stored text serves when it reports nothing
// or is closed.
clsString clsOdbcDatabase::GetLastErrorText() const {
    if (Connection != SQL_NULL_HDBC) {
        clsString text = clsOdbc::DiagnosticText(SQL_HANDLE_DBC, Connection, WideFunctions);
        if (!text.IsEmpty()) return text;
    }
    return LastErrorText;
}

}  // namespace qzodbc
