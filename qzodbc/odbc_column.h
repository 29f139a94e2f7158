// One result column of an executed statement, with the buffer its value is
// read into after each fetch.
#pragma once

#include <cstdint>
#include <memory>

#include "qzodbc/odbc.h"

namespace qzodbc {

class clsOdbcStatement;

// Longest value one column may hold, in bytes; a longer one fails the fetch.
inline constexpr int64_t MaxValueBytes = int64_t{64} << 20;
// Size of each part in which a text value is read.
inline constexpr int64_t TextPartBytes = 65536;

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

    // The buffer and C type for an SQL type; wide: text is read as UTF-16,
    // else as 8-bit (UTF-8) text.
    void Shape(SQLSMALLINT type, SQLULEN size, bool wide);
    // Reads the value as a double from the next fetch on, whatever type the
    // column was described with: a driver may describe a computed column by
    // the type of its first value (SQLite's says integer when the first row
    // holds 0), which would cut every later value to an integer.
    void ReadAsDouble();
    // Reads the value as text from the next fetch on, whatever type the
    // column was described with: a driver's conversion of a number text to a
    // double may not be exact.
    void ReadAsText();

    // Reads the value of the current row (SQLGetData; text in parts until it
    // is complete). False on a driver failure or a value longer than
    // MaxValueBytes, with the reason in ErrorText.
    bool Load();

    // Text values: clears the value before the first part.
    void BeginText();
    // Adds one part as SQLGetData returned it: code, the part's buffer of
    // partLength bytes (terminator included) and the indicator. complete is
    // set when the value needs no further part. False when the value grows
    // beyond MaxValueBytes.
    bool AppendPart(SQLRETURN code, const unsigned char* part, SQLLEN partLength, SQLLEN indicator, bool& complete);

    // The fetched value as text; empty for NULL and for columns not read.
    clsString AsString() const;
    // The same, but a double as the shortest text that reads back as that
    // very double (AsString keeps 10 decimals).
    clsString AsExactString() const;

    // C type the value is read as, 0 for none.
    SQLSMALLINT TargetType() const { return Target; }
    bool IsText() const { return Target == SQL_C_CHAR || Target == SQL_C_WCHAR; }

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
    clsString ErrorText;  // why the last Load failed

private:
    // Makes room for at least bytes value bytes plus a terminator, keeping the value.
    void Reserve(SQLLEN bytes);

    SQLSMALLINT Target = 0;
};

}  // namespace qzodbc
