// Test support: clsString contents as std::string bytes and back, keeping
// embedded NUL bytes.
#pragma once

#include <string>

#include "torvbase/clsstring.h"

namespace torvbase::testing {

inline std::string Bytes(const clsString& s) {
    return std::string(s.CharPtr(0), static_cast<size_t>(s.Length()));
}

inline clsString Make(const std::string& bytes) {
    clsString s;
    s.Assign(static_cast<int>(bytes.size()), bytes.data(), 0);
    return s;
}

}  // namespace torvbase::testing
