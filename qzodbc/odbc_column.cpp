/*
 * Reads the value of one result column through ODBC and turns it into text. Describe asks the
 * driver for the column's type and Shape picks the C type from it; after each fetch Load fills
 * Data and Indicator, and AsString or AsExactString decodes them according to Target. Fixed-size
 * values arrive in one call, while text is gathered in parts by AppendPart. Indicator is either
 * SQL_NULL_DATA or the number of bytes held. Changing the shape drops the current value, so it has
 * to happen before the Load whose value is wanted.
 */
#include "qzodbc/odbc_column.h"

#include <algorithm>
#include <cstring>

#include "qzodbc/odbc_database.h"
#include "qzodbc/odbc_statement.h"
#include "qzodbc/wide_text.h"
#include "torvbase/text.h"

namespace qzodbc {

namespace {

template <class T>
T Read(const unsigned char* data) {
    T value;
    // Copying avoids reading a byte buffer through a pointer of another type.
    std::memcpy(&value, data, sizeof value);
    return value;
}

bool IsBinary(SQLSMALLINT type) { return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY; }

// Bytes of a text buffer before its first NUL unit (one or two bytes wide).
SQLLEN TextLength(const unsigned char* data, SQLLEN bytes, SQLLEN unit) {
    // Stepping by whole units keeps the zero high byte of a UTF-16 "A" (41 00) from passing for
    // the end.
    for (SQLLEN i = 0; i + unit <= bytes; i += unit) {
        if (data[i] == 0 && (unit == 1 || data[i + 1] == 0)) return i;
    }
    // Without a NUL a trailing half unit is dropped: 5 bytes of two-byte text count as 4.
    return bytes - bytes % unit;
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

void clsOdbcColumn::Shape(SQLSMALLINT type, SQLULEN size, bool wide) {
    FreeBuffer();
    DataType = type;
    ColumnSize = size;
    // Until the next Load the column reads as NULL.
    Indicator = SQL_NULL_DATA;
    SQLLEN length = 0;
    switch (type) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
        case SQL_WLONGVARCHAR:
            // Read in parts, whatever size the driver reports.
            Target = wide ? SQL_C_WCHAR : SQL_C_CHAR;
            break;
        // The driver converts these to text, so they take the same path in parts as character
        // columns.
        case SQL_GUID:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TYPE_TIMESTAMP:
            Target = SQL_C_CHAR;
            break;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            Target = SQL_C_CHAR, length = 64;  // reads as empty text
            break;
        case SQL_BIT: Target = SQL_C_BIT, length = 4; break;
        // Every integer column is read as a 64-bit value: a driver may
        // describe a column narrower than the values it holds (SQLite's
        // says 32 bits for every integer column).
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT: Target = SQL_C_SBIGINT, length = 8; break;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
            Target = SQL_C_DOUBLE, length = 8;
            break;
        default:
            // Intervals are read as text. Any other type gets 0, for which Load records NULL
            // without asking the driver.
            Target = type >= SQL_INTERVAL_YEAR && type <= SQL_INTERVAL_MINUTE_TO_SECOND ? SQL_C_CHAR : 0;
            break;
    }
    // Text columns get no buffer here; BeginText allocates it at the first Load.
    if (length > 0) {
        BufferLength = length;
        Data.reset(new unsigned char[static_cast<std::size_t>(length) + 1]());
    }
}

void clsOdbcColumn::ReadAsDouble() {
    if (Target == SQL_C_DOUBLE) return;
    FreeBuffer();
    Target = SQL_C_DOUBLE;
    BufferLength = 8;
    Data.reset(new unsigned char[9]());
    Indicator = SQL_NULL_DATA;
}

void clsOdbcColumn::ReadAsText() {
    if (IsText()) return;
    // Without a database to ask, the wide form is assumed.
    const bool wide = !Owner || !Owner->Database || Owner->Database->WideFunctions;
    Shape(wide ? SQL_WVARCHAR : SQL_VARCHAR, ColumnSize, wide);
}

bool clsOdbcColumn::Describe() {
    Success = false;
    if (!Owner || Owner->Handle == SQL_NULL_HSTMT) return false;
    const bool wide = !Owner->Database || Owner->Database->WideFunctions;
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    if (wide) {
        SQLWCHAR name[256] = {};
        LastCode = SQLDescribeColW(Owner->Handle, Number, name, 256, &NameLength, &type, &size, &DecimalDigits,
                                   &Nullable);
        if (!IsSuccess(LastCode)) return false;
        // A name cut to fit still reports its full length, so 300 becomes 255.
        Name = FromWide(name, std::clamp<long>(NameLength, 0, 255));
    } else {
        SQLCHAR name[1024] = {};
        LastCode = SQLDescribeCol(Owner->Handle, Number, name, 1024, &NameLength, &type, &size, &DecimalDigits,
                                  &Nullable);
        if (!IsSuccess(LastCode)) return false;
        Name.Clear();
        Name.Append(reinterpret_cast<const char*>(name), std::clamp<int>(NameLength, 0, 1023));
    }
    Shape(type, size, wide);
    Success = true;
    return true;
}

void clsOdbcColumn::Reserve(SQLLEN bytes) {
    const SQLLEN need = bytes + 2;  // room for a two-byte terminator
    if (Data && need <= BufferLength) return;
    // Doubling keeps long texts from being copied for each part. From an empty column, a first
    // wide part of 65534 bytes makes the capacity 65536, and a second one makes it 131072.
    const SQLLEN capacity = std::max<SQLLEN>({need, BufferLength * 2, 256});
    std::unique_ptr<unsigned char[]> grown(new unsigned char[static_cast<std::size_t>(capacity) + 1]());
    // Indicator must still be the old length here, which is why AppendPart raises it only after
    // this call; a negative indicator copies nothing.
    const SQLLEN held = Data ? std::clamp<SQLLEN>(Indicator, 0, BufferLength) : 0;
    if (held > 0) std::memcpy(grown.get(), Data.get(), static_cast<std::size_t>(held));
    Data = std::move(grown);
    BufferLength = capacity;
}

void clsOdbcColumn::BeginText() {
    // Zero marks an empty text rather than NULL, and setting it first spares Reserve from copying
    // the previous row's value. The buffer itself is reused from row to row.
    Indicator = 0;
    Reserve(0);
    std::memset(Data.get(), 0, 2);
}

bool clsOdbcColumn::AppendPart(SQLRETURN code, const unsigned char* part, SQLLEN partLength, SQLLEN indicator,
                               bool& complete) {
    complete = true;
    // The driver has already handed over everything, so what was gathered stands.
    if (code == SQL_NO_DATA) return true;
    if (!IsSuccess(code)) return false;
    if (indicator == SQL_NULL_DATA) {
        Indicator = SQL_NULL_DATA;
        return true;
    }
    if (Indicator < 0) BeginText();
    const SQLLEN unit = Target == SQL_C_WCHAR ? 2 : 1;
    // A part holds its bytes and a terminator; the indicator is what was left
    // before it, or SQL_NO_TOTAL.
    SQLLEN room = std::max<SQLLEN>(partLength - unit, 0);
    room -= room % unit;
    // An 8-bit text of 100000 bytes first reports 100000, which does not fit, so 65535 are taken;
    // the next part reports 34465 and completes it. SQL_NO_TOTAL is negative and so never counts
    // as fitting.
    const bool fits = indicator >= 0 && indicator <= room;
    SQLLEN n = fits ? indicator - indicator % unit : room;
    complete = code == SQL_SUCCESS || fits;
    if (part) {
        const SQLLEN text = TextLength(part, n, unit);
        if (text < n) n = text, complete = true;  // the text ends at a NUL
    } else {
        n = 0;
    }
    // Without this, a driver that keeps returning empty parts would hold Load in its loop.
    if (n == 0) complete = true;  // nothing more comes
    // Tested before Reserve, so a value over the limit is not allocated for; exactly MaxValueBytes
    // still passes.
    if (Indicator + n > MaxValueBytes) return false;
    Reserve(Indicator + n);
    if (n > 0) std::memcpy(Data.get() + Indicator, part, static_cast<std::size_t>(n));
    Indicator += n;
    Data[static_cast<std::size_t>(Indicator)] = 0;
    // The second zero completes a two-byte terminator; Reserve left room for both.
    Data[static_cast<std::size_t>(Indicator) + 1] = 0;
    return true;
}

bool clsOdbcColumn::Load() {
    ErrorText.Clear();
    if (!Owner || Owner->Handle == SQL_NULL_HSTMT) return false;
    const SQLHSTMT handle = Owner->Handle;
    if (Target == 0 || IsBinary(DataType)) {
        Indicator = SQL_NULL_DATA;
        return true;
    }
    if (!IsText()) {
        // The driver writes the length or SQL_NULL_DATA straight into Indicator.
        LastCode = SQLGetData(handle, Number, Target, Data.get(), BufferLength, &Indicator);
        if (IsSuccess(LastCode)) return true;
        if (LastCode == SQL_NO_DATA) {
            Indicator = SQL_NULL_DATA;
            return true;
        }
        ErrorText = "cannot read column " + Name + ": " + Owner->GetLastErrorText();
        return false;
    }
    Indicator = SQL_NULL_DATA;
    BeginText();
    std::unique_ptr<unsigned char[]> part(new unsigned char[static_cast<std::size_t>(TextPartBytes)]);
    for (bool complete = false; !complete;) {
        SQLLEN indicator = 0;
        // Repeated calls for the same column continue where the last one stopped.
        LastCode = SQLGetData(handle, Number, Target, part.get(), TextPartBytes, &indicator);
        if (!IsSuccess(LastCode) && LastCode != SQL_NO_DATA) {
            ErrorText = "cannot read column " + Name + ": " + Owner->GetLastErrorText();
            return false;
        }
        // Driver errors were handled above, so false can only mean the length limit here.
        if (!AppendPart(LastCode, part.get(), TextPartBytes, indicator, complete)) {
            ErrorText = "the value of column " + Name + " is longer than " +
                        clsString(static_cast<int64_t>(MaxValueBytes)) + " bytes";
            return false;
        }
    }
    return true;
}

clsString clsOdbcColumn::AsString() const {
    clsString text;
    if (!Data || Indicator == SQL_NULL_DATA) return text;
    const unsigned char* data = Data.get();
    switch (Target) {
        case SQL_C_CHAR:
        case SQL_C_WCHAR: {
            if (IsBinary(DataType)) return text;
            const SQLLEN unit = Target == SQL_C_WCHAR ? 2 : 1;
            // An indicator outside the buffer falls back to the whole buffer, where TextLength
            // looks for the end.
            const SQLLEN held = Indicator >= 0 && Indicator <= BufferLength ? Indicator : BufferLength;
            const SQLLEN n = TextLength(data, held, unit);
            if (unit == 1) {
                text.Append(reinterpret_cast<const char*>(data), static_cast<int>(n));
                return text;
            }
            // The bytes are copied into real wide units, since the byte buffer cannot be passed as
            // such.
            WideText wide(static_cast<std::size_t>(n / 2), 0);
            if (n > 0) std::memcpy(wide.data(), data, static_cast<std::size_t>(n));
            return FromWide(wide.data(), static_cast<long>(wide.size()));
        }
        case SQL_C_BIT:
            return clsString(static_cast<int>(data[0]));
        case SQL_C_SBIGINT:
            return BufferLength >= 8 ? clsString(static_cast<int64_t>(Read<int64_t>(data))) : text;
        case SQL_C_DOUBLE:
            if (BufferLength >= 8) text.FromDouble(Read<double>(data), -1);
            return text;
        default:
            return text;
    }
}

clsString clsOdbcColumn::AsExactString() const {
    // Only a held double takes this path; NULL and the other types give the same text as AsString.
    if (Target == SQL_C_DOUBLE && Data && Indicator != SQL_NULL_DATA && BufferLength >= 8)
        return torvbase::text::ShortestDouble(Read<double>(Data.get()));
    return AsString();
}

}  // namespace qzodbc
