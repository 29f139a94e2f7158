// clsString used as a growable byte array: positional writes, sized integers
// and variable-length unsigned integers.
#include <cstring>

#include "torvbase/clsstring.h"

namespace torvbase {

bool clsString::PutBytes(const void* data, int len, int& pos) {
    if (len < 1 || pos < 0 || data == nullptr) return false;
    const int64_t needed = static_cast<int64_t>(pos) + 2 + len;
    if (needed > INT32_MAX - 2) return false;
    if (m_capacity < needed || m_text == nullptr) {
        if (!Grow(static_cast<int>(needed))) return false;
    }
    std::memmove(m_text + pos, data, static_cast<size_t>(len));
    if (pos + len > Length()) {
        m_length = pos + len;
        m_text[m_length] = '\0';
    }
    pos += len;
    return true;
}

// One count byte n (negated for a negative value), then the n low-order bytes
// of the magnitude, least significant first; n is 0 for zero.
bool clsString::PutSizedInt(int64_t value, int& pos) {
    if (pos < 0) return false;
    uint64_t magnitude = value < 0 ? ~static_cast<uint64_t>(value) + 1 : static_cast<uint64_t>(value);
    unsigned char bytes[9];
    int n = 0;
    while (magnitude != 0) {
        bytes[1 + n++] = static_cast<unsigned char>(magnitude & 0xFF);
        magnitude >>= 8;
    }
    bytes[0] = static_cast<unsigned char>(value < 0 ? -n : n);
    const int64_t needed = static_cast<int64_t>(pos) + n + 1;
    if (needed > INT32_MAX - 2) return false;
    if (m_capacity < needed || m_text == nullptr) {
        if (!Grow(static_cast<int>(needed))) return false;
    }
    std::memcpy(m_text + pos, bytes, static_cast<size_t>(n) + 1);
    if (needed > Length()) {
        m_length = static_cast<int>(needed);
        m_text[m_length] = '\0';
    }
    pos += n + 1;
    return true;
}

// Seven bits per byte, lowest group first; 0x80 marks that more groups follow.
clsString& clsString::AppendVarUInt(unsigned int value) {
    unsigned char bytes[5];
    int n = 0;
    do {
        unsigned char b = static_cast<unsigned char>(value & 0x7F);
        value >>= 7;
        if (value != 0) b |= 0x80;
        bytes[n++] = b;
    } while (value != 0);
    const int len = Length();
    if (static_cast<int64_t>(len) + n > INT32_MAX - 2) return *this;
    if (m_capacity < len + n || m_text == nullptr) {
        if (!Grow(len + n)) return *this;
    }
    std::memcpy(m_text + len, bytes, static_cast<size_t>(n));
    m_length = len + n;
    m_text[m_length] = '\0';
    return *this;
}

// One raw byte; grows by 16 whenever fewer than 4 bytes of room are left.
clsString& clsString::AppendByte(char b) {
    const int len = Length();
    if (m_text == nullptr || m_capacity - len < 4) {
        if (m_capacity > INT32_MAX - 32) return *this;
        if (!Grow(m_capacity + 16)) return *this;
    }
    m_text[len] = b;
    m_length = len + 1;
    m_text[m_length] = '\0';
    return *this;
}

}  // namespace torvbase
