// Small text helpers shared by every library: the bridge between clsString
// and the standard string types, ASCII case-blind compares, trimming and the
// leading-integer reader. Nothing here depends on the locale.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "torvbase/clsstring.h"
#include "torvbase/clsstring_ascii.h"

namespace torvbase::text {

// clsString <-> std::string / std::string_view, by length (embedded NUL
// bytes kept, a string without buffer reads as empty).
inline std::string_view View(const clsString& s) {
    const char* p = s.GetText();
    return p ? std::string_view(p, static_cast<std::size_t>(s.Length())) : std::string_view();
}

inline std::string ToStd(const clsString& s) {
    return std::string(View(s));
}

inline clsString ToCls(std::string_view s) {
    clsString out;
    if (!s.empty())
        out.Assign(static_cast<int>(s.size()), s.data());
    return out;
}

inline bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii::ToLower(a[i]) != ascii::ToLower(b[i]))
            return false;
    return true;
}

// Case-blind order: lower-case codes (as unsigned bytes) over the common
// length, then the shorter first; <0, 0 or >0.
inline int CompareNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    const int r = n > 0 ? ascii::CaseCompareN(a.data(), b.data(), static_cast<int>(n)) : 0;
    if (r != 0)
        return r;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

inline bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

inline std::string ToLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = ascii::ToLower(c);
    return out;
}

// The decimal text of an integer of any width and sign ("-12", "18446744073709551615").
template <std::integral T>
clsString Decimal(T value) {
    if constexpr (std::is_signed_v<T>) {
        return clsString(static_cast<std::int64_t>(value));
    } else {
        clsString out;
        out.FromUInt64(static_cast<std::uint64_t>(value));
        return out;
    }
}

// Space and tab: the blanks of command lines and fields.
inline constexpr std::string_view Blanks = " \t";

// The text without the characters of `chars` at either end.
inline std::string_view Trim(std::string_view text, std::string_view chars = Blanks) {
    const std::size_t first = text.find_first_not_of(chars);
    if (first == std::string_view::npos)
        return std::string_view();
    return text.substr(first, text.find_last_not_of(chars) - first + 1);
}

// The word splitter of command lines and fields: the text before the first
// blank and the text after that blank, as views into it ("go  depth" gives
// "go" and " depth"; a leading blank gives an empty word; no blank gives the
// whole text and an empty rest).
inline std::pair<std::string_view, std::string_view> SplitFirstWord(std::string_view text) {
    const std::size_t blank = text.find_first_of(Blanks);
    if (blank == std::string_view::npos)
        return {text, std::string_view()};
    return {text.substr(0, blank), text.substr(blank + 1)};
}

// The words of a text separated by runs of blanks (no empty words), as views
// into it.
inline std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const auto [word, rest] = SplitFirstWord(text);
        if (!word.empty())
            words.push_back(word);
        text = rest;
    }
    return words;
}

// A copy of the text without its leading and trailing spaces (the pieces of
// statements and lists).
inline clsString Trimmed(const clsString& s) {
    clsString t(s);
    t.TrimChar(' ', true, false);
    return t;
}

// Space or tab: one of the Blanks.
constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Space, tab, CR or LF: the white space of statements and markup.
constexpr bool IsBlankOrLineEnd(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The lines of a text: split at LF, a CR before it dropped; a final LF
// starts no empty last line.
std::vector<std::string> SplitLines(std::string_view text);

// The leading decimal integer, the way atoi reads it: white space, an
// optional sign, then digits up to the first other character; no digits
// give 0. Saturates at the int64 range instead of overflowing.
std::int64_t LeadingInt(std::string_view text);
// The same, saturated to the int range.
int LeadingInt32(std::string_view text);

// The low 32 bits of a number: how the readers that keep numbers in 32 bits
// narrow a longer one ("4294967297" reads as 1).
constexpr int LowBits32(std::int64_t value) {
    return static_cast<int>(static_cast<std::uint32_t>(value));
}

// A double as the shortest decimal text that reads back as the same double
// ("0.1", "0.30000000000000004", "1.6e+12").
clsString ShortestDouble(double value);

}  // namespace torvbase::text
