// clsString editing: insert, delete, cut, trim, pad, replace, reverse, case,
// quoting and escaping.
#include <cstring>
#include <vector>

#include "torvbase/clsstring.h"
#include "torvbase/clsstring_ascii.h"

namespace torvbase {

// In place ------------------------------------------------------------------------

clsString& clsString::Insert(int pos, const clsString& text) {
    // Inserts before byte pos; pos equal to the length appends. An out-of-range pos, an empty text
    // or a result too long for the int length leaves the string as it is, and no error is
    // reported.
    const int len = Length();
    const int tl = text.Length();
    if (pos < 0 || pos > len || tl == 0) return *this;
    if (static_cast<int64_t>(len) + tl > INT32_MAX - 2) return *this;
    // Inserting a string into itself needs a copy first, because growing and shifting this buffer
    // would change the source bytes before they are copied.
    if (&text == this) {
        const clsString copy(text);
        return Insert(pos, copy);
    }
    if (!Grow(len + tl)) return *this;
    // The tail moves first to open a gap of tl bytes, and source and target may overlap, hence
    // memmove. Inserting "cd" at 2 in "abef" moves "ef" from 2 to 4, then fills 2 and 3.
    std::memmove(m_text + pos + tl, m_text + pos, static_cast<size_t>(len - pos));
    std::memcpy(m_text + pos, text.m_text, static_cast<size_t>(tl));
    m_length = len + tl;
    m_text[m_length] = '\0';
    return *this;
}

// Returns c whether or not it was inserted, so the result does not tell a caller about a bad pos
// or a failed Grow. Compare Length() before and after to find out.
char clsString::InsertChar(int pos, char c) {
    const int len = Length();
    if (pos < 0 || pos > len || len > INT32_MAX - 4) return c;
    if (m_capacity < len + 2 || m_text == nullptr) {
        if (!Grow(len + 2)) return c;
    }
    std::memmove(m_text + pos + 1, m_text + pos, static_cast<size_t>(len - pos));
    m_text[pos] = c;
    m_length = len + 1;
    m_text[m_length] = '\0';
    return c;
}

// A count that reaches past the end cuts everything from pos on. A pos at or beyond the end, or a
// negative argument, changes nothing, which also keeps a string without a buffer away from the
// writes below.
clsString& clsString::Delete(int pos, int count) {
    const int len = Length();
    if (pos < 0 || count < 0 || pos >= len) return *this;
    // Comparing with len - pos rather than adding pos + count keeps a huge count from overflowing.
    // For "abcdef", Delete(2, 3) takes the other branch, moves one byte and leaves "abf".
    if (count >= len - pos) {
        m_length = pos;
    } else {
        std::memmove(m_text + pos, m_text + pos + count, static_cast<size_t>(len - pos - count));
        m_length = len - count;
    }
    m_text[m_length] = '\0';
    return *this;
}

// Drops the first n bytes. A negative n is a special request that calls Free, while n at or above
// the length only clears the text.
clsString& clsString::CutLeft(int n) {
    const int len = Length();
    if (n < 0) {
        Free();
        return *this;
    }
    if (n == 0 || len == 0) return *this;
    if (n >= len) {
        // The qualified name bypasses virtual dispatch, so an override of Clear in a derived class
        // does not run here.
        clsString::Clear(false, false);
        return *this;
    }
    std::memmove(m_text, m_text + n, static_cast<size_t>(len - n));
    m_length = len - n;
    m_text[m_length] = '\0';
    return *this;
}

clsString& clsString::CutRight(int n) {
    const int len = Length();
    if (m_text == nullptr) return *this;
    // The subtraction is done in 64 bits because a very negative n would overflow an int. The
    // clamps below turn a negative n into no change and an n beyond the length into an empty text.
    int64_t target = static_cast<int64_t>(len) - n;
    if (target < 0) target = 0;
    if (target > len) target = len;
    m_length = static_cast<int>(target);
    m_text[m_length] = '\0';
    return *this;
}

// Only shortens: n is clamped to 0..Length(), so this cannot expose bytes past the current text.
clsString& clsString::SetLength(int n) {
    const int len = Length();
    if (m_text == nullptr) return *this;
    if (n < 0) n = 0;
    if (n > len) n = len;
    m_length = n;
    m_text[n] = '\0';
    return *this;
}

// Cuts at the last c, searching from the end; a NUL byte met on the way
// counts as c.
int clsString::CutAtLastChar(char c, bool clearIfAbsent) {
    const int len = Length();
    for (int i = len - 1; i >= 0; --i) {
        if (m_text[i] == c || m_text[i] == '\0') {
            m_length = i;
            m_text[i] = '\0';
            return i;
        }
    }
    if (clearIfAbsent) {
        Free();
        return 0;
    }
    return len;
}

// Trims the left end only when both flags are false, both ends with alsoRight alone, and the right
// end only whenever onlyRight is set.
clsString& clsString::TrimChar(char c, bool alsoRight, bool onlyRight) {
    int len = Length();
    if (len == 0) return *this;
    // The right end is shortened first, so the left scan stops at the new end and fewer bytes are
    // moved. "xxabx" trimmed of 'x' gets len 4, then start 2, and keeps 2 bytes. A text made up of
    // c alone ends with len 0.
    if (alsoRight || onlyRight) {
        while (len > 0 && m_text[len - 1] == c) --len;
    }
    int start = 0;
    if (!onlyRight) {
        while (start < len && m_text[start] == c) ++start;
    }
    if (start > 0) std::memmove(m_text, m_text + start, static_cast<size_t>(len - start));
    m_length = len - start;
    m_text[m_length] = '\0';
    return *this;
}

clsString& clsString::TrimRightChar(char c) { return TrimChar(c, true, true); }

// Makes the text exactly width bytes long: a shorter one is filled with c at the end, a longer one
// loses its right end. A negative width counts as 0.
clsString& clsString::PadRight(char c, int width) {
    if (width < 0) width = 0;
    const int len = Length();
    if (len > width) {
        m_length = width;
        m_text[width] = '\0';
        return *this;
    }
    if (len == width) return *this;
    if (m_capacity < width || m_text == nullptr) {
        if (!Grow(width)) return *this;
    }
    std::memset(m_text + len, static_cast<unsigned char>(c), static_cast<size_t>(width - len));
    m_length = width;
    m_text[width] = '\0';
    return *this;
}

// Makes the text exactly width bytes long by working at the left: a longer text keeps its last
// width bytes, so "abcdef" at width 4 becomes "cdef". A string without a buffer is left alone.
clsString& clsString::PadLeft(char c, int width) {
    if (width < 0) width = 0;
    const int len = Length();
    if (m_text == nullptr || len == width) return *this;
    if (len > width) {
        std::memmove(m_text, m_text + len - width, static_cast<size_t>(width));
        m_length = width;
        m_text[width] = '\0';
        return *this;
    }
    if (m_capacity < width) {
        if (!Grow(width)) return *this;
    }
    // The text must move right before the fill, which would otherwise overwrite it. Padding "42"
    // with '0' to width 5 moves it to offset 3 and then fills offsets 0 to 2, giving "00042".
    std::memmove(m_text + width - len, m_text, static_cast<size_t>(len));
    std::memset(m_text, static_cast<unsigned char>(c), static_cast<size_t>(width - len));
    m_length = width;
    m_text[width] = '\0';
    return *this;
}

// Compacts in place: out never passes i, so no byte is overwritten before it has been read. The
// comparison is case-sensitive.
clsString& clsString::RemoveChar(char c) {
    const int len = Length();
    int out = 0;
    for (int i = 0; i < len; ++i) {
        if (m_text[i] != c) m_text[out++] = m_text[i];
    }
    if (m_text != nullptr) {
        m_length = out;
        m_text[out] = '\0';
    }
    return *this;
}

// Runs of blanks, CR and LF outside quoted parts become one blank; quoted
// parts (single or double quotes) are kept as they are; trailing blanks go.
clsString& clsString::NormalizeBlanks() {
    const int len = Length();
    if (len == 0) return *this;
    int out = 0;
    int i = 0;
    while (i < len) {
        // Only a quote of the same kind closes a quoted part, so an apostrophe between double
        // quotes is plain text. An unclosed quote protects the rest of the text from collapsing,
        // though not from the trailing trim.
        const char c = m_text[i];
        if (c == '\'' || c == '"') {
            m_text[out++] = m_text[i++];
            while (i < len && m_text[i] != c) m_text[out++] = m_text[i++];
            if (i < len) m_text[out++] = m_text[i++];
            continue;
        }
        // A tab is not in this set and is copied unchanged. A run at the very start also leaves
        // one blank.
        if (c == ' ' || c == '\r' || c == '\n') {
            while (i < len && (m_text[i] == ' ' || m_text[i] == '\r' || m_text[i] == '\n')) ++i;
            m_text[out++] = ' ';
            continue;
        }
        m_text[out++] = m_text[i++];
    }
    while (out > 0 && m_text[out - 1] == ' ') --out;
    m_text[out] = '\0';
    // The length is measured again with strlen, so a NUL byte inside the text becomes its end.
    m_length = static_cast<int>(std::strlen(m_text));
    return *this;
}

// Case-blind replacement of every non-overlapping occurrence, found in one
// scan from the left; the inserted text is never searched again.
clsString& clsString::Replace(const clsString& find, const clsString& with) {
    const int len = Length();
    const int fl = find.Length();
    if (len == 0 || fl == 0) return *this;
    // The copies keep the search and replacement texts stable while this buffer is rewritten, and
    // the nested call cannot come back here because both are separate objects.
    if (&find == this || &with == this) {
        const clsString f(find);
        const clsString w(with);
        return Replace(f, w);
    }
    // All matches are located before any byte changes, which fixes the final length in advance.
    // Skipping fl bytes after a hit keeps matches apart: "aa" is found once in "aaa".
    std::vector<int> matches;
    for (int i = 0; i + fl <= len;) {
        if (ascii::CaseCompareN(m_text + i, find.m_text, fl) == 0) {
            matches.push_back(i);
            i += fl;
        } else {
            ++i;
        }
    }
    if (matches.empty()) return *this;
    const int wl = with.Length();
    const int64_t newLen = static_cast<int64_t>(len) + static_cast<int64_t>(matches.size()) * (wl - fl);
    if (newLen > INT32_MAX - 2) return *this;
    // A replacement no longer than the search text fits in place, since out never gets ahead of
    // the unread bytes. Replacing "--" by "+" in "a--b--c" has matches 1 and 4; 'b' moves to 2,
    // 'c' to 4, and the length is 5.
    if (wl <= fl) {
        int out = matches[0];
        for (size_t k = 0; k < matches.size(); ++k) {
            if (wl > 0) std::memcpy(m_text + out, with.m_text, static_cast<size_t>(wl));
            out += wl;
            const int from = matches[k] + fl;
            const int to = k + 1 < matches.size() ? matches[k + 1] : len;
            std::memmove(m_text + out, m_text + from, static_cast<size_t>(to - from));
            out += to - from;
        }
        m_length = out;
        m_text[out] = '\0';
        return *this;
    }
    // A longer replacement would overrun unread text, so the result is built in a second string
    // reserved at its final size. If that fails, this string is still untouched.
    clsString result;
    if (!result.Reserve(static_cast<int>(newLen), false, false)) return *this;
    int from = 0;
    for (const int m : matches) {
        if (m > from) result.Append(m_text + from, m - from);
        result.Append(with.m_text, wl);
        from = m + fl;
    }
    if (len > from) result.Append(m_text + from, len - from);
    // The old buffer can go only now, as the appends above read from it. This string then takes
    // over the buffer of result, whose fields are reset so that its destructor does not release it
    // too.
    delete[] m_text;
    m_text = result.m_text;
    m_length = result.m_length;
    m_capacity = result.m_capacity;
    result.m_text = nullptr;
    result.m_length = 0;
    result.m_capacity = 0;
    return *this;
}

// Reverses the order of units of unitSize bytes and keeps the bytes within each unit in order:
// "abcdef" with unit 2 becomes "efcdab". A text shorter than two units is unchanged.
clsString& clsString::Reverse(int unitSize) {
    const int len = Length();
    if (unitSize < 1 || len < 2 * static_cast<int64_t>(unitSize)) return *this;
    for (int k = 0; 2 * static_cast<int64_t>(k) * unitSize < len; ++k) {
        char* a = m_text + k * unitSize;
        char* b = m_text + len - (k + 1) * unitSize;
        // With an odd number of units both pointers meet on the middle one, which stays where it
        // is.
        if (a >= b) break;
        for (int j = 0; j < unitSize; ++j) {
            const char t = a[j];
            a[j] = b[j];
            b[j] = t;
        }
    }
    return *this;
}

// Removes the quotes that open and close the text and halves doubled quotes
// inside. With q NUL both quote characters count, until the first character
// has been removed as a quote: then only that one does.
clsString& clsString::Unquote(char q) {
    const int len = Length();
    if (len == 0) return *this;
    char only = q;
    auto isQuote = [&only](char c) {
        if (only != '\0') return c == only;
        return c == '\'' || c == '"';
    };
    int out = 0;
    for (int i = 0; i < len; ++i) {
        const char c = m_text[i];
        if (!isQuote(c)) {
            m_text[out++] = c;
            continue;
        }
        if (i == 0) {
            only = c;
            continue;
        }
        // A quote in last place is dropped as the closing one. This test also guarantees that
        // m_text[i + 1] below is still part of the text.
        if (i == len - 1) continue;
        // An inner quote is kept once and its twin is skipped, so "a""b" with its outer quotes
        // yields a"b. A single inner quote stays.
        m_text[out++] = c;
        if (m_text[i + 1] == c) ++i;
    }
    m_length = out;
    m_text[out] = '\0';
    return *this;
}

// Edited copies ---------------------------------------------------------------------

clsString clsString::Replaced(const clsString& find, const clsString& with) const {
    clsString copy(*this);
    copy.Replace(find, with);
    return copy;
}

clsString clsString::ToUpper() const {
    clsString copy(*this);
    // Stops at the first NUL byte, so anything stored after one keeps its case. ToLower works the
    // same way.
    for (char* p = copy.m_text; p != nullptr && *p != '\0'; ++p) *p = ascii::ToUpper(*p);
    return copy;
}

clsString clsString::ToLower() const {
    clsString copy(*this);
    for (char* p = copy.m_text; p != nullptr && *p != '\0'; ++p) *p = ascii::ToLower(*p);
    return copy;
}

clsString clsString::Capitalize() const {
    clsString copy(*this);
    if (copy.Length() > 0) copy.m_text[0] = ascii::ToUpper(copy.m_text[0]);
    return copy;
}

// Digits count as part of a word, while any other byte that is not an ASCII letter starts a new
// one: "3RD o'neil" becomes "3rd O'Neil".
clsString clsString::ToProperCase() const {
    clsString copy(*this);
    bool wordStart = true;
    for (int i = 0; i < copy.Length(); ++i) {
        const char c = copy.m_text[i];
        if (ascii::IsAlnum(c)) {
            copy.m_text[i] = wordStart ? ascii::ToUpper(c) : ascii::ToLower(c);
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return copy;
}

// Wraps the text in q and doubles each q inside, the form that Unquote(q) turns back. A NUL q
// gives a plain copy, and a result that would be too long gives an empty string.
clsString clsString::Quote(char q) const {
    if (q == '\0') return *this;
    const int len = Length();
    int quotes = 0;
    for (int i = 0; i < len; ++i) quotes += m_text[i] == q;
    clsString result;
    if (static_cast<int64_t>(len) + quotes + 2 > INT32_MAX - 2) return result;
    result.Reserve(len + quotes + 2, false, false);
    result.Append(&q, 1);
    int from = 0;
    for (int i = 0; i < len; ++i) {
        if (m_text[i] == q) {
            // The pending run is copied up to and including the quote, and the next append adds
            // its double.
            result.Append(m_text + from, i - from + 1);
            result.Append(&q, 1);
            from = i + 1;
        }
    }
    if (len > from) result.Append(m_text + from, len - from);
    result.Append(&q, 1);
    return result;
}

namespace {

// Gives the number of bytes XmlEscape writes for c. These lengths must match the entities in its
// switch, because they decide the reserved size and whether anything is escaped at all.
int EntityLength(char c) {
    switch (c) {
        case '&': return 5;
        case '\'': return 6;
        case '"': return 6;
        case '<': return 4;
        case '>': return 4;
        default: return 1;
    }
}

}  // namespace

clsString clsString::XmlEscape() const {
    const int len = Length();
    int64_t escaped = 0;
    for (int i = 0; i < len; ++i) escaped += EntityLength(m_text[i]);
    // Each entity is longer than the one byte it replaces, so equal totals mean there is nothing
    // to escape. For "a<b" the total is 1 + 4 + 1 = 6 against a length of 3.
    if (escaped == len) return *this;
    clsString result;
    if (escaped > INT32_MAX - 2 || !result.Reserve(static_cast<int>(escaped), false, false)) return result;
    int from = 0;
    for (int i = 0; i < len; ++i) {
        const char* entity = nullptr;
        switch (m_text[i]) {
            case '&': entity = "&amp;"; break;
            case '\'': entity = "&apos;"; break;
            case '"': entity = "&quot;"; break;
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            // This continues the for loop, not the switch, so an ordinary byte just lengthens the
            // run that starts at from.
            default: continue;
        }
        if (i > from) result.Append(m_text + from, i - from);
        result += entity;
        from = i + 1;
    }
    if (len > from) result.Append(m_text + from, len - from);
    return result;
}

// Backslash escapes: \n \r \t \v \b \f \0, an escaped backslash or quote, and
// three-character octal codes starting with 1-7; any other escaped byte
// stands for itself, and a final lone backslash gives a NUL byte.
clsString clsString::UnescapeC() const {
    const int len = Length();
    clsString result;
    if (m_text == nullptr) return result;
    // No escape produces more bytes than it consumes, so len + 1 bytes of room are enough for
    // direct writes through dst without further checks.
    result.Reserve(len + 1, false, true);
    int out = 0;
    char* dst = result.m_text;
    if (dst == nullptr) return result;
    for (int i = 0; i < len; ++i) {
        const char c = m_text[i];
        if (c != '\\') {
            dst[out++] = c;
            continue;
        }
        if (i + 1 >= len) {
            dst[out++] = '\0';
            break;
        }
        const char e = m_text[++i];
        switch (e) {
            case 'n': dst[out++] = '\n'; break;
            case 'r': dst[out++] = '\r'; break;
            case 't': dst[out++] = '\t'; break;
            case 'v': dst[out++] = '\v'; break;
            case 'b': dst[out++] = '\b'; break;
            case 'f': dst[out++] = '\f'; break;
            // Only the '0' itself is consumed, so digits after it are copied as text.
            case '0': dst[out++] = '\0'; break;
            default:
                if (e >= '1' && e <= '7') {
                    // Up to three characters are read, fewer when the text ends. For \101 the
                    // value is 1 * 64 + 0 * 8 + 1 = 65, the letter A; i then rests on the last
                    // character read because the loop advances it again.
                    unsigned value = 0;
                    int j = i;
                    for (; j < i + 3 && j < len; ++j) {
                        value = value * 8 + static_cast<unsigned>(static_cast<unsigned char>(m_text[j]) - '0');
                    }
                    i = j - 1;
                    dst[out++] = static_cast<char>(value & 0xFF);
                } else {
                    dst[out++] = e;
                }
        }
    }
    // The length comes from out and not from a NUL search, so NUL bytes produced by escapes remain
    // part of the result.
    result.m_length = out;
    dst[out] = '\0';
    return result;
}

clsString SpacePrefixed(const clsString& text) {
    if (text.Length() == 0) return clsString();
    return " " + text;
}

}  // namespace torvbase
