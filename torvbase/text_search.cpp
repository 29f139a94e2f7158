/*
 * Compares and searches byte ranges with ASCII letters folded to lower case, working on pointers
 * and lengths, so NUL bytes are ordinary data. CaseFind first derives a fallback table from the
 * wanted text and then reads the searched text once without stepping back. CaseMatchPattern
 * compares the fixed ends of a pattern in place and hands only a non-empty middle part to
 * CaseFind, together with the caller's table.
 */
#include "torvbase/text_search.h"

#include <cstddef>

#include "torvbase/clsstring_ascii.h"

namespace torvbase::text {

namespace {

char Fold(char c) { return ascii::ToLower(c); }

bool SameFolded(const char* a, const char* b, int n) {
    for (int i = 0; i < n; ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

}  // namespace

int CaseFind(const char* text, int n, const char* what, int m, std::vector<int>& table) {
    if (m <= 0) return 0;
    if (m > n) return -1;
    table.assign(static_cast<std::size_t>(m), 0);
    // Entry i is the length of the longest proper prefix that also ends at i: "abab" gives 0, 0,
    // 1, 2. After a mismatch the search resumes from that length.
    for (int i = 1, k = 0; i < m; ++i) {
        while (k > 0 && Fold(what[i]) != Fold(what[k])) k = table[static_cast<std::size_t>(k - 1)];
        if (Fold(what[i]) == Fold(what[k])) ++k;
        table[static_cast<std::size_t>(i)] = k;
    }
    for (int i = 0, k = 0; i < n; ++i) {
        while (k > 0 && Fold(text[i]) != Fold(what[k])) k = table[static_cast<std::size_t>(k - 1)];
        if (Fold(text[i]) == Fold(what[k])) ++k;
        if (k == m) return i - m + 1;
    }
    return -1;
}

bool CaseMatchPattern(const char* text, int n, const char* pattern, int m, std::vector<int>& table) {
    if (m == 0) return n == 0;
    int first = -1;
    int last = -1;
    int second = -1;
    for (int i = 0; i < m; ++i) {
        if (pattern[i] != '%') continue;
        if (first < 0)
            first = i;
        else if (second < 0)
            second = i;
        last = i;
    }
    if (first < 0) return n == m && SameFolded(text, pattern, n);
    const int headLen = first;
    const int tailLen = m - last - 1;
    if (headLen > n || !SameFolded(text, pattern, headLen)) return false;
    if (tailLen > n || !SameFolded(text + n - tailLen, pattern + last + 1, tailLen)) return false;
    // With a single "%" second is still -1, and with "%%" it equals first + 1; neither leaves a
    // middle part to look for.
    if (second > first + 1) {
        const int midLen = second - first - 1;
        if (CaseFind(text, n, pattern + first + 1, midLen, table) < 0) return false;
    }
    return true;
}

}  // namespace torvbase::text
