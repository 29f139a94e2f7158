// One pooled statement handle of a database.
#pragma once

#include "qzodbc/odbc.h"

namespace qzodbc {

class clsOdbcDatabase;

class clsOdbcStatement : public clsOdbc {
public:
    explicit clsOdbcStatement(clsOdbcDatabase* database) : Database(database) {}
    ~clsOdbcStatement() override;

    // Frees a held handle and allocates a new one on the database's connection.
    bool Open() override;
    // Frees the handle; the statement is free in its pool again.
    void Close() override;
    clsString GetLastErrorText() override;

    clsOdbcDatabase* Database = nullptr;
    SQLHSTMT Handle = SQL_NULL_HSTMT;
    bool Free = true;

private:
    void FreeHandle();
};

}  // namespace qzodbc
