// ASCII character helpers for clsString: case folding and classes that never
// depend on the locale.
#pragma once

namespace torvbase::ascii {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsAlpha(char c) { return IsUpper(c) || IsLower(c); }
constexpr bool IsAlnum(char c) { return IsAlpha(c) || IsDigit(c); }
constexpr bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr char ToLower(char c) { return IsUpper(c) ? static_cast<char>(c + 32) : c; }
constexpr char ToUpper(char c) { return IsLower(c) ? static_cast<char>(c - 32) : c; }

// Case-blind compare of n bytes (NUL bytes included), as unsigned lower-case codes.
inline int CaseCompareN(const char* a, const char* b, int n) {
    for (int i = 0; i < n; ++i) {
        const int x = static_cast<unsigned char>(ToLower(a[i]));
        const int y = static_cast<unsigned char>(ToLower(b[i]));
        if (x != y) return x - y;
    }
    return 0;
}

// Case-blind compare of two NUL-terminated texts.
inline int CaseCompareZ(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int x = static_cast<unsigned char>(ToLower(*a));
        const int y = static_cast<unsigned char>(ToLower(*b));
        if (x != y || x == 0) return x - y;
    }
}

// First case-blind occurrence of the m bytes of what in the n bytes of text; -1 when none.
inline int CaseSearch(const char* text, int n, const char* what, int m) {
    if (m == 0) return 0;
    for (int i = 0; i + m <= n; ++i) {
        if (CaseCompareN(text + i, what, m) == 0) return i;
    }
    return -1;
}

}  // namespace torvbase::ascii
