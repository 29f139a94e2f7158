// clsString encodings: the UTF-8 byte-order mark, Latin-1 to UTF-8, and the
// 16-bit wide form handed to wide-character platform calls.
#include <cstring>
#include <new>

#include "torvbase/clsstring.h"

namespace torvbase {

clsString& clsString::StripUtf8Bom() {
    if (Length() >= 3 && static_cast<unsigned char>(m_text[0]) == 0xEF &&
        static_cast<unsigned char>(m_text[1]) == 0xBB && static_cast<unsigned char>(m_text[2]) == 0xBF) {
        CutLeft(3);
    }
    return *this;
}

// Every byte is taken as Latin-1: bytes from 0x80 up become two bytes.
clsString clsString::ToUtf8() const {
    const int len = Length();
    clsString result;
    if (len == 0 || len > (INT32_MAX - 4) / 2) return result;
    result.Reserve(2 * len + 2, false, false);
    for (int i = 0; i < len; ++i) {
        const unsigned char b = static_cast<unsigned char>(m_text[i]);
        if (b < 0x80) {
            result.AppendByte(static_cast<char>(b));
        } else {
            result.AppendByte(static_cast<char>(0xC0 + (b >> 6)));
            result.AppendByte(static_cast<char>(0x80 + (b & 0x3F)));
        }
    }
    return result;
}

// Each byte becomes the 16-bit unit of the same value, stored little-endian;
// length and capacity then count bytes, the 16-bit terminator included.
clsString& clsString::ToWide() {
    const int len = Length();
    if (len == 0) return *this;
    if (len > (INT32_MAX - 8) / 2) {
        Free();
        return *this;
    }
    const int bytes = 2 * len + 2;
    char* wide = new (std::nothrow) char[static_cast<size_t>(bytes) + 2]();
    if (wide == nullptr) {
        Free();
        return *this;
    }
    for (int i = 0; i < len; ++i) wide[2 * i] = m_text[i];
    delete[] m_text;
    m_text = wide;
    m_length = bytes;
    m_capacity = bytes;
    return *this;
}

clsString clsString::ToWideUtf8() const {
    clsString wide = ToUtf8();
    wide.ToWide();
    return wide;
}

}  // namespace torvbase
