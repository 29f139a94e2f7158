// Conversion between the program's 8-bit text (UTF-8) and the UTF-16 text of
// the wide ODBC functions. Malformed bytes become U+FFFD; nothing throws.
#pragma once

#include <sql.h>

#include <string>

#include "torvbase/clsstring.h"

namespace qzodbc {

using WideText = std::basic_string<SQLWCHAR>;

WideText ToWide(const char* text, int length);
inline WideText ToWide(const torvbase::clsString& text) { return ToWide(text.GetText(), text.Length()); }

// True when the bytes are well-formed UTF-8 (they then convert exactly).
bool IsUtf8(const char* text, int length);
inline bool IsUtf8(const torvbase::clsString& text) { return IsUtf8(text.GetText(), text.Length()); }

// length: characters of the wide text, or -1 up to its first NUL.
torvbase::clsString FromWide(const SQLWCHAR* text, long length = -1);

}  // namespace qzodbc
