// Small text helpers of the function families. Internal to the parser library.
#pragma once

#include "orvalle/parser/function_call.h"
#include "orvalle/parser/number_text.h"
#include "torvbase/text_search.h"
#include "torvbase/clsstring_ascii.h"
#include "torvbase/text.h"

namespace orvalle::detail {

using torvbase::text::CaseFind;

// Longest text a function or "&" builds; longer results are error values.
inline constexpr int MaxBuiltText = 1 << 20;

// The text's bytes; never null.
inline const char* Chars(const clsString& s) { return s.GetText() ? s.GetText() : ""; }

// Reads the number at the start of len bytes (not NUL-terminated).
inline double ReadNumberN(const char* p, int len, clsString& scratch) {
    char buffer[128];
    if (len < static_cast<int>(sizeof(buffer))) {
        for (int i = 0; i < len; ++i) buffer[i] = p[i];
        buffer[len] = '\0';
        return ReadNumber(buffer, 0.0);
    }
    scratch.Assign(len, p, 0);
    return ReadNumber(scratch.GetText(), 0.0);
}

// Appends with doubling growth, so texts built piece by piece stay linear.
inline void AppendGrow(clsString& out, const char* p, int len) {
    if (len <= 0) return;
    const int needed = out.Length() + len;
    if (needed > out.Capacity()) {
        const int doubled = out.Capacity() > (1 << 29) ? needed : 2 * out.Capacity();
        out.Reserve(needed > doubled ? needed : doubled);
    }
    out.Append(p, len);
}
inline void AppendGrow(clsString& out, const clsString& text) { AppendGrow(out, text.GetText(), text.Length()); }

// Length of the text without its trailing blanks.
inline int TrimmedRightLength(const char* p, int len) {
    while (len > 0 && p[len - 1] == ' ') --len;
    return len;
}

// out := text with every case-blind occurrence of find replaced by with, in
// one left-to-right scan of non-overlapping occurrences; false when the
// result would pass MaxBuiltText.
inline bool ReplaceAll(const clsString& text, const clsString& find, const clsString& with, clsString& out,
                       std::vector<int>& table) {
    out.Clear(false, false);
    const char* t = text.GetText();
    const int len = text.Length();
    const int fl = find.Length();
    if (len == 0 || fl == 0) {
        if (len > 0) out.Append(t, len);
        return true;
    }
    int from = 0;
    for (;;) {
        const int at = CaseFind(t + from, len - from, find.GetText(), fl, table);
        if (at < 0) break;
        if (out.Length() + at + with.Length() > MaxBuiltText) return false;
        AppendGrow(out, t + from, at);
        AppendGrow(out, with);
        from += at + fl;
    }
    if (out.Length() + len - from > MaxBuiltText) return false;
    out.Append(t + from, len - from);
    return true;
}

}  // namespace orvalle::detail
