// One result column of an executed statement, with the buffer it is bound to.
#pragma once

#include <cstdint>
#include <memory>

#include "qzodbc/odbc.h"

namespace qzodbc {

class clsOdbcStatement;

// Longest text buffer bound for one character column (drivers may report
// unbounded column sizes).
inline constexpr int64_t MaxTextBuffer = 1 << 20;
// Buffer of a long character column.
inline constexpr int64_t LongTextBuffer = 131072;

class clsOdbcColumn : public clsOdbc {
public:
    clsOdbcColumn(clsOdbcStatement* owner, SQLUSMALLINT number) : Owner(owner), Number(number) {}
    ~clsOdbcColumn() override { FreeBuffer(); }

    // Describe: name, type and size of the column; sizes and allocates its buffer.
    bool Open() override { return Describe(); }
    void Close() override { FreeBuffer(); }
    clsString GetLastErrorText() override;

    bool Describe();
    void FreeBuffer();

    // Binds the buffer to the statement; false when the type is not bound.
    bool Bind();

    // The fetched value as text; empty for NULL and for unbound columns.
    clsString AsString() const;

    // True when the last fetched value did not fit in the buffer.
    bool IsTruncated() const;

    // C type the buffer is bound as, 0 for none.
    SQLSMALLINT TargetType() const { return Target; }

    clsOdbcStatement* Owner = nullptr;
    SQLUSMALLINT Number = 0;
    std::unique_ptr<unsigned char[]> Data;
    SQLLEN BufferLength = 0;
    SQLLEN Indicator = SQL_NULL_DATA;
    clsString Name;
    SQLSMALLINT NameLength = 0;
    SQLSMALLINT DataType = 0;
    SQLULEN ColumnSize = 0;
    SQLSMALLINT DecimalDigits = 0;
    SQLSMALLINT Nullable = 0;

private:
    SQLSMALLINT Target = 0;
};

}  // namespace qzodbc
