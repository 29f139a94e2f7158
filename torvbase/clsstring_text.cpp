// clsString search, pieces, token readers and the small text parsers.
#include <cstring>
#include <vector>

#include "torvbase/clsstring.h"
#include "torvbase/clsstring_ascii.h"
#include "torvbase/text_search.h"

namespace torvbase {

namespace {

// Does no range check of its own: callers clamp from and count first. With a count of zero or
// less, text is not touched, so it may then be null.
clsString Piece(const char* text, int from, int count) {
    clsString s;
    if (count > 0) s.Assign(count, text + from, 0);
    return s;
}

// Length of the text up to its first NUL, within len bytes.
int LengthToNul(const char* text, int len) {
    const void* nul = std::memchr(text, '\0', static_cast<size_t>(len));
    return nul == nullptr ? len : static_cast<int>(static_cast<const char*>(nul) - text);
}

}  // namespace

// Search -----------------------------------------------------------------------

int clsString::IndexOf(char c, int from) const {
    const int len = Length();
    if (m_text == nullptr || from < 0 || from >= len) return -1;
    // Runs up to and including the terminator, and tests for c before stopping at a NUL. Searching
    // "abc" for NUL therefore gives 3, while text behind an embedded NUL is not searched.
    for (int i = from; i <= len; ++i) {
        if (m_text[i] == c) return i;
        if (m_text[i] == '\0') break;
    }
    return -1;
}

// Case-blind search outside quoted parts. A quote character opens a part and
// the same character closes it; a match may start at the closing quote but
// nowhere else inside the part.
int clsString::Find(const clsString& what, int from, char quote1, char quote2) const {
    const int m = what.Length();
    if (m_text == nullptr || from < 0) return -1;
    // The number of places where a match still fits: length 10, a 3-character text and from = 2
    // leave 6 starts, 2 to 7.
    const int candidates = Length() - m - from + 1;
    if (candidates < 1) return -1;
    // Quote tracking begins at from, so a start position inside a quoted part is read as being
    // outside.
    char open = '\0';
    for (int i = from; i < from + candidates; ++i) {
        const char c = m_text[i];
        if (open == '\0') {
            if (c != '\0' && (c == quote1 || c == quote2)) {
                open = c;
                continue;
            }
        } else if (c == open) {
            open = '\0';
        } else {
            continue;
        }
        // A NUL is passed over, not taken as the end, so unlike IndexOf this search goes on behind
        // it. It also keeps an empty search text from matching at the terminator.
        if (c == '\0') continue;
        if (m == 0 || ascii::CaseCompareN(m_text + i, what.m_text, m) == 0) return i;
    }
    return -1;
}

namespace {

// The mode that decides a CompareText call, in the order the flags rank.
int CompareMode(int flags) {
    // With several mode flags set, the first one in this list wins: CompareOrder together with
    // CompareContains compares for order. CompareExact outranks them all and is tested by the
    // caller.
    static constexpr int order[] = {CompareEqual, CompareOrder, CompareStartsWith, CompareEndsWith,
                                    CompareContains, CompareContainedIn, ComparePattern};
    for (int mode : order) {
        if (flags & mode) return mode;
    }
    return 0;
}

// CompareText settles missing and empty texts before it calls this or the next two helpers.
bool StartsWith(const char* a, int la, const char* b, int lb) {
    return lb <= la && ascii::CaseCompareN(a, b, lb) == 0;
}

bool EndsWith(const char* a, int la, const char* b, int lb) {
    // The length test comes first because it keeps the start offset from going negative: lengths
    // 10 and 4 compare from offset 6.
    return lb <= la && ascii::CaseCompareN(a + la - lb, b, lb) == 0;
}

bool Contains(const char* a, int la, const char* b, int lb) { return ascii::CaseSearch(a, la, b, lb) >= 0; }

// The length of the n bytes of t without their trailing blanks.
int WithoutTrailingBlanks(const char* t, int n) {
    while (n > 0 && t[n - 1] == ' ') --n;
    return n;
}

// The "%" pattern test of the formulas' "#%", a missing text read as the
// empty one; with ignoreBlanks both texts lose their trailing blanks first.
int MatchPattern(const char* a, int la, const char* b, int lb, bool ignoreBlanks) {
    // The lengths are cut at the first NUL, and a null pointer must not reach memchr. Length 0
    // also keeps the blank trimming below from reading it.
    la = a == nullptr ? 0 : LengthToNul(a, la);
    lb = b == nullptr ? 0 : LengthToNul(b, lb);
    if (ignoreBlanks) {
        la = WithoutTrailingBlanks(a, la);
        lb = WithoutTrailingBlanks(b, lb);
    }
    std::vector<int> table;
    return text::CaseMatchPattern(a == nullptr ? "" : a, la, b == nullptr ? "" : b, lb, table);
}

}  // namespace

// The meaning of the result depends on the mode: CompareOrder gives a negative, zero or positive
// number, so 0 means equal there, while in the yes-or-no modes 0 means no match. A negative len
// has the length measured up to the NUL.
int clsString::CompareText(const char* text, int flags, int len) const {
    if (len < 0) len = text == nullptr ? 0 : static_cast<int>(std::strlen(text));
    const int mode = (flags & CompareExact) ? CompareExact : CompareMode(flags);
    // Must come before the null branch below, since a pattern test treats a missing text as an
    // empty one and can still succeed.
    if (mode == ComparePattern) return MatchPattern(m_text, Length(), text, len, (flags & CompareIgnoreTrailingBlanks) != 0);
    if (m_text == nullptr || text == nullptr) {
        const bool mine = m_text != nullptr;
        const bool theirs = text != nullptr;
        switch (mode) {
            // At least one text is null here, so having one's own text already means that the
            // other is missing. A missing text ranks below an existing one, even an empty one.
            case CompareOrder: return mine ? 1 : (theirs ? -1 : 0);
            case CompareStartsWith:
            case CompareEndsWith: return !mine && !theirs;
            case CompareContains: return !theirs;
            default: return 0;
        }
    }
    if (mode == CompareExact) {
        // Compares every byte, embedded NULs included, with case significant; the trailing-blanks
        // flag has no effect here. The other modes below stop at the first NUL.
        return len == m_length && (len == 0 || std::memcmp(m_text, text, static_cast<size_t>(len)) == 0);
    }
    int la = LengthToNul(m_text, Length());
    int lb = LengthToNul(text, len);
    if (flags & CompareIgnoreTrailingBlanks) {
        la = WithoutTrailingBlanks(m_text, la);
        lb = WithoutTrailingBlanks(text, lb);
    }
    // Also reached by a text that starts with NUL or was only blanks before trimming. CompareOrder
    // puts the empty text first and CompareContains accepts an empty argument; the other modes
    // answer 0.
    if (la == 0 || lb == 0) {
        switch (mode) {
            case CompareOrder: return la > 0 ? 1 : (lb > 0 ? -1 : 0);
            case CompareContains: return lb == 0;
            default: return 0;
        }
    }
    switch (mode) {
        case CompareEqual:
        case CompareOrder: {
            int r = ascii::CaseCompareN(m_text, text, la < lb ? la : lb);
            // When the common part is equal the shorter text ranks first: "ab" against "abc" gives
            // 2 - 3 = -1.
            if (r == 0) r = la - lb;
            return mode == CompareEqual ? r == 0 : r;
        }
        case CompareStartsWith: return StartsWith(m_text, la, text, lb);
        case CompareEndsWith: return EndsWith(m_text, la, text, lb);
        case CompareContains: return Contains(m_text, la, text, lb);
        // The same search with the roles exchanged: this text is looked for in the argument.
        case CompareContainedIn: return Contains(text, lb, m_text, la);
        default: return 0;
    }
}

// Pieces -------------------------------------------------------------------------

clsString clsString::BeforeChar(char c) const {
    // The first c counts, and without one the whole text is returned, whereas AfterChar then
    // returns an empty one. ClockToSeconds builds on this difference.
    const int p = IndexOf(c, 0);
    if (p < 0) return *this;
    return Piece(m_text, 0, p);
}

clsString clsString::AfterChar(char c) const {
    const int p = IndexOf(c, 0);
    if (p < 0) return clsString();
    return SuffixFrom(p + 1);
}

// Searches backwards through the full length, so an embedded NUL does not stop it. "a/b/c" with
// '/' gives "c"; without a match the whole text comes back.
clsString clsString::AfterLastChar(char c) const {
    const int len = Length();
    for (int i = len - 1; i >= 0; --i) {
        if (m_text[i] == c) return Piece(m_text, i + 1, len - i - 1);
    }
    return *this;
}

clsString clsString::Left(int n) const {
    const int len = Length();
    if (n == 0 || len == 0) return clsString();
    // A negative n asks for the text up to its first NUL; an n beyond the end is cut to the
    // length.
    if (n < 0) return Piece(m_text, 0, LengthToNul(m_text, len));
    return Piece(m_text, 0, n < len ? n : len);
}

clsString clsString::Right(int n) const {
    const int len = Length();
    // Unlike Left, asking for more than there is gives an empty text, not the whole one.
    if (n < 0 || n > len) return clsString();
    return Piece(m_text, len - n, n);
}

clsString clsString::Mid(int from, int count) const {
    const int len = Length();
    if (from < 0 || from >= len) return clsString();
    // Compared with len - from because from + count could overflow for a huge count. A negative
    // count means up to the end.
    if (count < 0 || count > len - from) count = len - from;
    return Piece(m_text, from, count);
}

clsString clsString::MidToEnd(int from) const {
    const int len = Length();
    if (from < 0 || from >= len) return clsString();
    return Piece(m_text, from, len - from);
}

clsString clsString::SuffixFrom(int from) const {
    const int len = Length();
    if (m_text == nullptr || from < 0 || from >= len) return clsString();
    // Stops at the next NUL, where MidToEnd keeps everything up to the full length.
    return Piece(m_text, from, LengthToNul(m_text + from, len - from));
}

// Token readers ------------------------------------------------------------------

clsString clsString::NextEnclosed(char open, char close, int& pos) const {
    const int len = Length();
    // pos is both cursor and end mark: a position outside the text, or no further opening
    // character, sets it to -1.
    const int at = (pos >= 0 && pos < len) ? IndexOf(open, pos) : -1;
    if (at < 0) {
        pos = -1;
        return clsString();
    }
    const int s = at + 1;
    pos = s;
    if (s < len) {
        int e = s;
        while (e < len && m_text[e] != close && m_text[e] != '\0') ++e;
        if (e > s) {
            // A missing closing character is accepted and the part then runs to the end. For
            // "f(a)(b)" from 0 the result is "a" and pos becomes 4, ready for "(b)".
            pos = e + 1 < len ? e + 1 : -1;
            return Piece(m_text, s, e - s);
        }
    }
    // Nothing was enclosed, so this steps over the character behind the opening one, normally the
    // closing one. An empty result alone does not mean the end; pos tells.
    pos = s + 1 < len ? s + 1 : -1;
    return clsString();
}

// The next sep-delimited token. With quoteAware a sep inside a quoted part
// (double quotes when the token starts with one, else single quotes) does not
// end the token, unless it is the last character of the text.
clsString clsString::NextToken(char sep, int& pos, bool quoteAware, bool skipEmpty) const {
    if (pos < 0) return clsString();
    const int len = Length();
    for (;;) {
        const int start = pos;
        if (start >= len) {
            pos = -1;
            return clsString();
        }
        // Chosen anew for each token, so the other kind of quote is an ordinary character within
        // it.
        const char quote = m_text[start] == '"' ? '"' : '\'';
        bool quoted = false;
        int i = start;
        for (; i < len && m_text[i] != '\0'; ++i) {
            const char c = m_text[i];
            if (c == sep && !(quoteAware && quoted && i != len - 1)) break;
            if (c == quote) quoted = !quoted;
        }
        if (i > start) {
            // Steps over the separator. In "a,b" the first call leaves pos at 2, the second at -1;
            // in "a," the first already leaves -1, so no empty token follows a final separator.
            pos = i + 1 < len ? i + 1 : -1;
            return Piece(m_text, start, i - start);
        }
        // An empty token still moves pos by one, which is what ends the loop when skipEmpty
        // repeats it.
        pos = start + 1;
        if (!skipEmpty) {
            if (pos >= len) pos = -1;
            return clsString();
        }
    }
}

// Counts from pos, not from the start of the text, with 0 as the next token: "a,b,c" with pos 0
// and n = 1 gives "b" and leaves pos at 4. Quotes have no meaning here and empty tokens are
// counted.
clsString clsString::NthToken(char sep, int& pos, int n) const {
    if (n < 0) return clsString();
    const int len = Length();
    clsString token;
    for (int k = 0; k <= n; ++k) {
        // Cleared on each pass so that running out of text yields an empty result and not the last
        // token read.
        token.Clear(false, false);
        if (pos < 0) continue;
        if (pos >= len) {
            pos = -1;
            continue;
        }
        const int start = pos;
        int i = start;
        while (i < len && m_text[i] != '\0' && m_text[i] != sep) ++i;
        if (i > start) {
            token = Piece(m_text, start, i - start);
            pos = i + 1 < len ? i + 1 : -1;
        } else {
            pos = start + 1 < len ? start + 1 : -1;
        }
    }
    return token;
}

// Small parsers ------------------------------------------------------------------

int clsString::ClockToSeconds() const {
    // Held in 64 bits so that the product cannot overflow before the clamping below: 40000000
    // minutes are 2400000000 seconds, which becomes INT32_MAX. "2:30" gives 2 * 60 + 30 = 150.
    const int64_t minutes = BeforeChar(':').ToInt(0);
    const int64_t seconds = AfterChar(':').ToInt(0);
    const int64_t total = minutes * 60 + seconds;
    if (total > INT32_MAX) return INT32_MAX;
    if (total < INT32_MIN) return INT32_MIN;
    return static_cast<int>(total);
}

// A spreadsheet cell address such as $B$12: column letters in base 26 with
// A = 1 (so AA is 27), then the row digits. A "$" before the letters marks an
// absolute column (flag 2), one before the digits an absolute row (flag 1).
int clsString::ParseCellAddress(int& row, int& col) const {
    // Set before the early return, so an empty text leaves both at 0.
    row = 0;
    col = 0;
    const int len = Length();
    if (len == 0) return 0;
    int flags = 0;
    int i = 0;
    bool letters = false;
    uint32_t column = 0;
    for (; i < len && !ascii::IsDigit(m_text[i]); ++i) {
        const char c = m_text[i];
        if (c == '$') {
            // Letters already seen decide which part the "$" belongs to: $B$12 sets 2, then 1, and
            // returns 3 with column 2 and row 12.
            flags |= letters ? 1 : 2;
            continue;
        }
        letters = true;
        column = column * 26 + static_cast<uint32_t>(static_cast<unsigned char>(ascii::ToUpper(c)) - 'A' + 1);
    }
    // Without column letters the address means the first column: "12" is column 1, row 12.
    col = letters ? static_cast<int>(column) : 1;
    uint32_t value = 0;
    bool negative = false;
    for (; i < len; ++i) {
        const char c = m_text[i];
        if (c == '-') {
            negative = true;
            continue;
        }
        const int code = static_cast<unsigned char>(c);
        value = value * 10 + static_cast<uint32_t>(code <= '9' ? code - 48 : code - 55);
    }
    row = static_cast<int>(negative ? 0u - value : value);
    return flags;
}

}  // namespace torvbase
