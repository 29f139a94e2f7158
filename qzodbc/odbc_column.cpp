#include "qzodbc/odbc_column.h"

#include <algorithm>
#include <cstring>

#include "qzodbc/odbc_statement.h"
#include "qzodbc/wide_text.h"

namespace qzodbc {

namespace {

struct Layout {
    SQLLEN length;
    SQLSMALLINT target;
};

// Every character column is read as UTF-16 (the driver's own conversion to
// 8-bit text depends on the process locale) and turned into UTF-8 here: up to
// two units of two bytes per character, plus the terminator.
Layout LayoutFor(SQLSMALLINT type, SQLULEN size) {
    const SQLULEN limit = static_cast<SQLULEN>(MaxTextBuffer);
    switch (type) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
            if (size == 0) return {0, SQL_C_WCHAR};
            return {static_cast<SQLLEN>(size >= limit / 4 ? limit : size * 4 + 2), SQL_C_WCHAR};
        case SQL_LONGVARCHAR:
        case SQL_WLONGVARCHAR:
            return {LongTextBuffer, SQL_C_WCHAR};
        case SQL_GUID:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TYPE_TIMESTAMP:
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            return {64, SQL_C_CHAR};
        case SQL_BIT:
            return {4, SQL_C_BIT};
        case SQL_TINYINT:
            return {1, SQL_C_STINYINT};
        case SQL_SMALLINT:
            return {2, SQL_C_SSHORT};
        case SQL_INTEGER:
            return {4, SQL_C_SLONG};
        case SQL_BIGINT:
            return {8, SQL_C_SBIGINT};
        case SQL_NUMERIC:
        case SQL_DECIMAL:
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
            return {8, SQL_C_DOUBLE};
        default:
            if (type >= SQL_INTERVAL_YEAR && type <= SQL_INTERVAL_MINUTE_TO_SECOND) return {64, SQL_C_CHAR};
            return {0, 0};
    }
}

template <class T>
T Read(const unsigned char* data) {
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

}  // namespace

clsString clsOdbcColumn::GetLastErrorText() {
    if (!Owner) return clsString(UnknownErrorText);
    return Owner->GetLastErrorText();
}

void clsOdbcColumn::FreeBuffer() {
    Data.reset();
    BufferLength = 0;
}

bool clsOdbcColumn::Describe() {
    Success = false;
    if (!Owner || Owner->Handle == SQL_NULL_HSTMT) return false;
    SQLWCHAR name[256] = {};
    LastCode = SQLDescribeColW(Owner->Handle, Number, name, 256, &NameLength, &DataType, &ColumnSize,
                               &DecimalDigits, &Nullable);
    if (!IsSuccess(LastCode)) return false;
    FreeBuffer();
    const Layout layout = LayoutFor(DataType, ColumnSize);
    Target = layout.target;
    BufferLength = layout.length;
    if (BufferLength > 0) {
        Data.reset(new unsigned char[static_cast<std::size_t>(BufferLength) + 1]());
    }
    Name = FromWide(name, std::clamp<long>(NameLength, 0, 255));
    Success = true;
    return true;
}

bool clsOdbcColumn::Bind() {
    if (!Owner || Owner->Handle == SQL_NULL_HSTMT || !Data || Target == 0) return false;
    LastCode = SQLBindCol(Owner->Handle, Number, Target, Data.get(), BufferLength, &Indicator);
    Success = IsSuccess(LastCode);
    return Success;
}

bool clsOdbcColumn::IsTruncated() const {
    if (!Data || Indicator == SQL_NULL_DATA) return false;
    if (Target != SQL_C_CHAR && Target != SQL_C_WCHAR) return false;
    const SQLLEN terminator = Target == SQL_C_WCHAR ? 2 : 1;
    return Indicator == SQL_NO_TOTAL || Indicator > BufferLength - terminator;
}

clsString clsOdbcColumn::AsString() const {
    clsString text;
    if (!Data || Indicator == SQL_NULL_DATA) return text;
    const unsigned char* data = Data.get();
    switch (Target) {
        case SQL_C_CHAR:
            if (DataType == SQL_BINARY || DataType == SQL_VARBINARY || DataType == SQL_LONGVARBINARY) return text;
            return clsString(reinterpret_cast<const char*>(data));
        case SQL_C_WCHAR: {
            const long units = static_cast<long>(BufferLength / 2);
            std::basic_string<SQLWCHAR> wide(units, 0);
            std::memcpy(wide.data(), data, static_cast<std::size_t>(units) * 2);
            long n = 0;
            while (n < units && wide[static_cast<std::size_t>(n)] != 0) ++n;
            return FromWide(wide.data(), n);
        }
        case SQL_C_BIT:
            return clsString(static_cast<int>(data[0]));
        case SQL_C_STINYINT:
            return clsString(static_cast<int>(static_cast<signed char>(data[0])));
        case SQL_C_SSHORT:
            return clsString(static_cast<int>(Read<int16_t>(data)));
        case SQL_C_SLONG:
            return clsString(static_cast<int>(Read<int32_t>(data)));
        case SQL_C_SBIGINT:
            return clsString(static_cast<int64_t>(Read<int64_t>(data)));
        case SQL_C_DOUBLE:
            text.FromDouble(Read<double>(data), -1);
            return text;
        default:
            return text;
    }
}

}  // namespace qzodbc
