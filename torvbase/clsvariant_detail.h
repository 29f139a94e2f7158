// Helpers shared by the variant sources; not part of the library's interface.
#pragma once

#include <cstdint>
#include <type_traits>

#include "torvbase/clscurrency.h"
#include "torvbase/clsstring.h"

namespace torvbase::variant_detail {

inline int LowerAscii(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Three-way, ASCII case-blind: common length first, then the shorter text is
// the smaller; an empty text is smaller than any other.
int CompareNoCase(const clsString& a, const clsString& b);

// Little-endian integers of 1..8 bytes at a position of a byte buffer.
bool PutLE(clsString& buffer, int& pos, uint64_t value, int bytes);
bool GetLE(const clsString& buffer, int& pos, int bytes, uint64_t& value);

// The text in single quotes, each single quote inside doubled.
clsString QuoteSQL(const clsString& text);

// Low 32 bits of the truncation toward zero.
inline int TruncToInt32(double x) { return static_cast<int>(static_cast<uint32_t>(TruncToInt64(x))); }

inline clsString DoubleText(double x) {
    clsString s;
    s.FromDouble(x, -1);
    return s;
}

}  // namespace torvbase::variant_detail
