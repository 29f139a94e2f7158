// Feeds arbitrary bytes and indicators through the ODBC layer's column
// buffers, as a driver's SQLGetData would return them, and reads each value
// as text, without a driver. The first byte picks the SQL type and the text
// form; then come parts: a return-code byte, a 16-bit part length, a 32-bit
// indicator and the part's bytes. Text that is well-formed UTF-8 must
// also survive the trip to wide text and back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "qzodbc/odbc_column.h"
#include "qzodbc/wide_text.h"

namespace {

constexpr SQLSMALLINT Types[] = {SQL_CHAR, SQL_VARCHAR, SQL_LONGVARCHAR, SQL_WCHAR, SQL_WVARCHAR,
                                 SQL_WLONGVARCHAR, SQL_GUID, SQL_TYPE_DATE, SQL_TYPE_TIMESTAMP, SQL_BINARY,
                                 SQL_BIT, SQL_TINYINT, SQL_SMALLINT, SQL_INTEGER, SQL_BIGINT,
                                 SQL_DECIMAL, SQL_DOUBLE, SQL_INTERVAL_DAY, SQL_UNKNOWN_TYPE};
constexpr SQLRETURN Codes[] = {SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_NO_DATA, SQL_ERROR, SQL_NEED_DATA};

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool Has(size_t n) const { return size - at >= n; }
    uint32_t Take(size_t n) {
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i) v = v << 8 | data[at++];
        return v;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 1 << 16) return 0;
    Reader in{data, size};
    const uint8_t head = static_cast<uint8_t>(in.Take(1));
    const SQLSMALLINT type = Types[(head & 0x7F) % (sizeof Types / sizeof Types[0])];
    qzodbc::clsOdbcColumn column(nullptr, 1);
    column.Shape(type, 10, (head & 0x80) != 0);

    if (!column.IsText()) {
        // A fixed-size value: the buffer's bytes and any indicator.
        if (in.Has(4)) column.Indicator = static_cast<SQLLEN>(static_cast<int32_t>(in.Take(4)));
        if (column.Data) {
            const size_t n = static_cast<size_t>(column.BufferLength);
            for (size_t i = 0; i < n && in.Has(1); ++i) column.Data[i] = static_cast<unsigned char>(in.Take(1));
        }
        volatile int length = column.AsString().Length();
        (void)length;
        return 0;
    }

    column.BeginText();
    bool complete = false;
    std::vector<unsigned char> part;
    while (!complete && in.Has(7)) {
        const SQLRETURN code = Codes[in.Take(1) % (sizeof Codes / sizeof Codes[0])];
        const size_t length = in.Take(2);
        const SQLLEN indicator = static_cast<SQLLEN>(static_cast<int32_t>(in.Take(4)));
        const size_t n = length < size - in.at ? length : size - in.at;
        part.assign(data + in.at, data + in.at + n);
        in.at += n;
        if (!column.AppendPart(code, part.data(), static_cast<SQLLEN>(part.size()), indicator, complete)) break;
        if (column.Indicator != SQL_NULL_DATA &&
            (column.Indicator < 0 || column.Indicator > qzodbc::MaxValueBytes || column.Indicator > column.BufferLength))
            __builtin_trap();
    }
    const torvbase::clsString text = column.AsString();
    // 8-bit text comes out as the bytes held; never more.
    if (column.TargetType() == SQL_C_CHAR && column.Indicator >= 0 && text.Length() > column.Indicator) __builtin_trap();
    // Text the wide path accepts goes there and back unchanged.
    if (qzodbc::IsUtf8(text)) {
        const qzodbc::WideText wide = qzodbc::ToWide(text);
        const torvbase::clsString back = qzodbc::FromWide(wide.data(), static_cast<long>(wide.size()));
        if (back.Length() != text.Length() ||
            (text.Length() > 0 && std::memcmp(back.GetText(), text.GetText(), static_cast<size_t>(text.Length())) != 0))
            __builtin_trap();
    }
    return 0;
}
