/*
 * Allocates and frees the driver handle behind a pooled statement. The object stays in the pool
 * while its handles come and go, and Handle is null whenever none is held.
 */
#include "qzodbc/odbc_statement.h"

#include "qzodbc/odbc_database.h"

namespace qzodbc {

clsOdbcStatement::~clsOdbcStatement() { FreeHandle(); }

void clsOdbcStatement::FreeHandle() {
    if (Handle != SQL_NULL_HSTMT) {
        LastCode = SQLFreeHandle(SQL_HANDLE_STMT, Handle);
        Handle = SQL_NULL_HSTMT;
    }
}

bool clsOdbcStatement::Open() {
    FreeHandle();
    // Open does not mark the statement as taken; that is left to the code that acquires it.
    Free = true;
    Success = false;
    if (!Database || Database->Connection == SQL_NULL_HDBC) return false;
    LastCode = SQLAllocHandle(SQL_HANDLE_STMT, Database->Connection, &Handle);
    Success = IsSuccess(LastCode);
    // Keeps a failed allocation from leaving a value that FreeHandle would later free.
    if (!Success) Handle = SQL_NULL_HSTMT;
    return Success;
}

void clsOdbcStatement::Close() {
    FreeHandle();
    Free = true;
    Success = false;
}

clsString clsOdbcStatement::GetLastErrorText() {
    if (Handle == SQL_NULL_HSTMT) return clsString(UnknownErrorText);
    return DiagnosticText(SQL_HANDLE_STMT, Handle, !Database || Database->WideFunctions);
}

}  // namespace qzodbc
