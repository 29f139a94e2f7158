// Test support: a clsString's text as std::string, by length, so embedded
// NUL bytes stay visible to the check.
#pragma once

#include <string>

#include "torvbase/clsstring.h"
#include "torvbase/text.h"

namespace torvbase::testing {

inline std::string Str(const clsString& s) { return text::ToStd(s); }

}  // namespace torvbase::testing
