// A connection to an ODBC database: environment and connection handles, the
// pool of statement handles, queries and transactions. Autocommit is off, so
// statements take effect at Commit.
#pragma once

#include <functional>
#include <vector>

#include "qzodbc/odbc.h"
#include "qzodbc/odbc_sql.h"
#include "qzodbc/odbc_statement.h"
#include "torvbase/clspcollection.h"

namespace qzodbc {

// True when text holds one statement: no ";" outside quotes and comments
// ("--" to the line end, "/* */"), apart from a final one followed only by
// blanks. A nested or unclosed block comment is refused.
bool IsSingleStatement(const clsString& text);

class clsOdbcDatabase {
public:
    clsOdbcDatabase();
    clsOdbcDatabase(const clsOdbcDatabase&) = delete;
    clsOdbcDatabase& operator=(const clsOdbcDatabase&) = delete;
    ~clsOdbcDatabase();

    // Opens an ODBC 3 environment, connects with the connection string
    // (SQLDriverConnect, no prompt), turns autocommit off and finds out how
    // text reaches the driver. The connection string is neither kept nor
    // written anywhere.
    bool Connect(const clsString& connectionString);
    // Rolls back what is not committed, frees the statements, disconnects.
    void Disconnect();
    bool IsConnected() const { return Connection != SQL_NULL_HDBC; }

    // A free pooled statement with a fresh handle, or a new one.
    clsOdbcStatement* AcquireStatement();

    // Runs the text (a single statement; "?" markers take params in order);
    // the caller deletes the open result. Null on failure, with LastErrorText set.
    clsOdbcSql* Query(const clsString& text, std::vector<clsString> params = {});

    bool Commit();
    bool Rollback();
    // Runs the text and commits it, or rolls back when it fails.
    bool ExecuteCommit(const clsString& text, std::vector<clsString> params = {});
    // Runs a change that returns rows (an update or insert with "returning"),
    // hands its open result to accept, and commits when accept returns true;
    // otherwise, or when the text fails, rolls back.
    bool ExecuteChecked(const clsString& text, std::vector<clsString> params,
                        const std::function<bool(clsOdbcSql&)>& accept);

    // Diagnostics of the connection, else the last error text.
    clsString GetLastErrorText() const;

    SQLHDBC Connection = SQL_NULL_HDBC;
    // True when text goes through the wide functions exactly; false for a
    // driver that reads 8-bit text (UTF-8 is then passed as it is).
    bool WideFunctions = true;
    SQLRETURN LastCode = SQL_SUCCESS;
    // The product name the driver reports ("SQLite", "PostgreSQL", ...),
    // for the SQL forms that differ between databases.
    clsString DbmsName;
    torvbase::clsPCollection<clsOdbcStatement> Pool;
    clsString LastErrorText;
    // Results not yet read to their end or closed.
    int OpenReads = 0;
    // A statement other than a read ran since the last commit or rollback.
    bool PendingChanges = false;

private:
    bool EndTransaction(SQLSMALLINT completion);
    // Sends a probe through the wide native-SQL call and checks it comes back
    // unchanged: a driver without wide functions gets it converted to 8-bit
    // text and back by the driver manager, which keeps only the low byte.
    bool WideTextIsExact();

    SQLHENV Environment = SQL_NULL_HENV;
};

}  // namespace qzodbc
