// clsString storage, construction, assignment, appending and comparison.
#include "torvbase/clsstring.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

#include "torvbase/clsstring_ascii.h"

namespace torvbase {

namespace {

// Allocates a zeroed buffer of capacity + 2 bytes; null on failure.
char* AllocateBuffer(int capacity) {
    // A negative capacity counts as a failed allocation, so callers need only the null test.
    if (capacity < 0) return nullptr;
    // Added as size_t, so a capacity near INT32_MAX does not overflow. The two extra bytes leave
    // room for the terminator even when the text fills the whole capacity.
    const size_t bytes = static_cast<size_t>(capacity) + 2;
    return new (std::nothrow) char[bytes]();
}

// True when p points into the buffer [text, text + bytes).
bool PointsInto(const char* p, const char* text, int bytes) {
    // std::less orders pointers into unrelated arrays too, where the built-in operators promise no
    // result.
    return text != nullptr && p != nullptr && bytes > 0 && std::less_equal<const char*>()(text, p) &&
           std::less<const char*>()(p, text + bytes);
}

}  // namespace

// Exact growth: a buffer of exactly capacity + 2 bytes replaces a smaller one,
// keeping the text and its terminator. On allocation failure the string is
// left without a buffer.
bool clsString::Grow(int capacity) {
    if (capacity <= m_capacity && m_text != nullptr) return true;
    // Past the test above this can be true only without a buffer; it raises a negative request to
    // the current capacity.
    if (capacity < m_capacity) capacity = m_capacity;
    char* fresh = AllocateBuffer(capacity);
    if (fresh == nullptr) {
        delete[] m_text;
        m_text = nullptr;
        m_length = 0;
        m_capacity = 0;
        return false;
    }
    const int len = Length();
    // The extra byte is the terminator. The old buffer is freed only after this copy.
    if (m_text != nullptr && len > 0) std::memcpy(fresh, m_text, static_cast<size_t>(len) + 1);
    delete[] m_text;
    m_text = fresh;
    m_capacity = capacity;
    m_length = len;
    return true;
}

// Construction -------------------------------------------------------------

clsString::clsString(const char* text) { Assign(-1, text, 0); }

// Example: "abc" gets 6 bytes, the text and three NULs, with capacity 4, the same sizes as Assign
// would choose. If the allocation fails, the copy is an empty string.
clsString::clsString(const clsString& other) : clsString() {
    const int len = other.m_length;
    // Assign deals with a missing, empty or oversized source; the upper bound keeps len + 1 and
    // the two spare bytes within an int.
    if (other.m_text == nullptr || len < 1 || len > INT32_MAX - 3) {
        Assign(len, other.m_text, 0);
        return;
    }
    // The buffer Assign would make, without clearing what the copy fills.
    char* fresh = new (std::nothrow) char[static_cast<size_t>(len) + 3];
    if (fresh == nullptr) return;
    std::memcpy(fresh, other.m_text, static_cast<size_t>(len));
    fresh[len] = fresh[len + 1] = fresh[len + 2] = '\0';
    m_text = fresh;
    m_length = len;
    m_capacity = len + 1;
}

clsString::clsString(clsString&& other) noexcept
    : m_text(other.m_text), m_length(other.m_length), m_capacity(other.m_capacity) {
    // The source gives up the buffer, so only one destructor frees it, and it can be assigned to
    // again.
    other.m_text = nullptr;
    other.m_length = 0;
    other.m_capacity = 0;
}

clsString::clsString(int value, int minDigits) {
    const bool negative = value < 0;
    // Widened before the sign is turned, as -INT32_MIN does not fit an int; it becomes 2147483648
    // here.
    const uint64_t magnitude = negative ? static_cast<uint64_t>(-static_cast<int64_t>(value))
                                        : static_cast<uint64_t>(value);
    FromUInt64(magnitude, negative, 10, minDigits);
}

clsString::clsString(int64_t value) {
    const bool negative = value < 0;
    // There is no wider type to negate in, so the two's complement is taken unsigned: for -5,
    // ~value is 4 and adding 1 gives 5. INT64_MIN gives 2^63 without overflow.
    const uint64_t magnitude = negative ? ~static_cast<uint64_t>(value) + 1 : static_cast<uint64_t>(value);
    FromUInt64(magnitude, negative, 10, 0);
}

clsString::clsString(char c) {
    // A NUL character makes an empty string, not a string of length 1.
    if (c != '\0') Assign(1, &c, 0);
}

clsString::clsString(char c, int count) {
    if (count < 1) return;
    // Capacity count is enough, because the terminator at index count falls in the spare bytes.
    if (!Grow(count)) return;
    std::memset(m_text, static_cast<unsigned char>(c), static_cast<size_t>(count));
    m_text[count] = '\0';
    m_length = count;
}

clsString::clsString(double value, int decimals) { FromDouble(value, decimals); }

clsString::~clsString() {
    delete[] m_text;
    m_text = nullptr;
    m_length = 0;
    m_capacity = 0;
}

// Assignment and storage -----------------------------------------------------

clsString& clsString::Assign(int len, const char* text, int flags) {
    // A negative length asks for the text to be measured up to its NUL; with a given length, NUL
    // bytes inside are copied as well.
    if (text != nullptr && len < 0) len = static_cast<int>(std::strlen(text));
    // A source inside our own buffer is copied away first: clearing and
    // growing would overwrite or free it.
    if (text != nullptr && len > 0 && PointsInto(text, m_text, m_capacity + 2)) {
        // The second Assign gets text from the copy's own buffer, so it does not come back into
        // this branch. If the copy could not be allocated, its text is null and this string ends
        // up empty.
        clsString copy;
        copy.Assign(len, text, 0);
        return Assign(copy.m_length, copy.m_text, flags);
    }
    // Cleared before the checks, so a null, empty or oversized source leaves an empty string. The
    // buffer is kept for reuse.
    clsString::Clear(false, false);
    if (text == nullptr || len < 1 || len > INT32_MAX - 3) return *this;
    if (m_capacity < len + 1 || m_text == nullptr) {
        if (!Grow(len + 1)) return *this;
    }
    if (flags == 0) {
        std::memcpy(m_text, text, static_cast<size_t>(len));
        m_text[len] = '\0';
        m_length = len;
        return *this;
    }
    // The normalising loop writes at most one byte for each source byte, so the room made for len
    // is enough.
    AssignNormalised(len, text, flags);
    return *this;
}

// The normalising copy of Assign: single quotes protect their contents; line
// ends become blanks, blanks that do not separate two words are dropped, and
// the text is trimmed, as the flags ask.
void clsString::AssignNormalised(int len, const char* text, int flags) {
    // Example with all three flags: "  a  =  b c\n" becomes "a=b c". The blanks around = go, the
    // one between b and c stays, and the LF becomes a blank that the final trim removes.
    int src = 0;
    if (flags & AssignTrim) {
        while (src < len && text[src] == ' ') ++src;
    }
    int out = 0;
    bool quoted = false;
    for (; src < len; ++src) {
        const char c = text[src];
        if (c == '\'') {
            // The quote itself is kept. One that is never closed protects the rest of the text
            // from the changes in this loop.
            quoted = !quoted;
            m_text[out++] = c;
            continue;
        }
        if (quoted) {
            m_text[out++] = c;
            continue;
        }
        if ((flags & AssignLineEnds) && (c == '\r' || c == '\n')) {
            // With AssignBlanks, "a\r\nb" becomes "a b": the CR writes a blank and the LF finds it
            // there. Without that flag both write one.
            if ((flags & AssignBlanks) && out > 0 && m_text[out - 1] == ' ') continue;
            m_text[out++] = ' ';
            continue;
        }
        if ((flags & AssignBlanks) && c == ' ') {
            // Without AssignTrim, a blank at the very start is kept although no word comes before
            // it.
            const bool veryFirst = src == 0;
            const char next = src + 1 < len ? text[src + 1] : '\0';
            // The left side is looked up in the output and the right side in the source, so of
            // several blanks between two words just the last is kept: in "a  b" the first is
            // followed by a blank and dropped.
            const bool between = out > 0 && ascii::IsAlnum(m_text[out - 1]) && ascii::IsAlnum(next);
            if (!veryFirst && !between) continue;
        }
        m_text[out++] = c;
    }
    if (flags & AssignTrim) {
        while (out > 0 && m_text[out - 1] == ' ') --out;
    }
    m_text[out] = '\0';
    m_length = out;
}

clsString& clsString::operator=(const char* text) { return Assign(-1, text, 0); }

clsString& clsString::operator=(const clsString& other) {
    if (this != &other) Assign(other.m_length, other.m_text, 0);
    return *this;
}

clsString& clsString::operator=(char c) {
    // Empties the string but keeps its buffer, in line with the constructor from a character.
    if (c == '\0') {
        clsString::Clear(false, false);
        return *this;
    }
    return Assign(1, &c, 0);
}

clsString& clsString::operator=(int value) {
    const bool negative = value < 0;
    const uint64_t magnitude = negative ? static_cast<uint64_t>(-static_cast<int64_t>(value))
                                        : static_cast<uint64_t>(value);
    return FromUInt64(magnitude, negative, 10, 0);
}

void clsString::CopyFrom(const clsString& other) {
    // Unlike operator=, a source without a buffer leaves the present text as it is.
    if (this == &other || other.m_text == nullptr) return;
    Assign(other.m_length, other.m_text, 0);
}

void clsString::Clear(bool freeBuffer, bool zeroFill) {
    // Freeing wins over zeroFill, which then has no effect.
    if (freeBuffer) {
        Free();
        return;
    }
    if (m_text != nullptr) {
        if (zeroFill) std::memset(m_text, 0, static_cast<size_t>(m_capacity));
        // Valid even at capacity 0, since a buffer has at least its two spare bytes.
        m_text[0] = '\0';
    }
    m_length = 0;
}

void clsString::Free() {
    delete[] m_text;
    m_text = nullptr;
    m_length = 0;
    m_capacity = 0;
}

// New buffers come zeroed, which is what zeroFill asks for the new bytes.
bool clsString::Reserve(int capacity, bool keepText, [[maybe_unused]] bool zeroFill) {
    // Like Grow this never shrinks the buffer. A negative capacity with no buffer allocates
    // nothing and ends in the false at the bottom.
    if (capacity > m_capacity || (m_text == nullptr && capacity >= 0)) {
        char* fresh = AllocateBuffer(capacity);
        if (fresh == nullptr) {
            // The old text is lost on failure even when keepText is set.
            Free();
            return false;
        }
        const int len = Length();
        if (keepText && m_text != nullptr && len > 0) {
            std::memcpy(fresh, m_text, static_cast<size_t>(len) + 1);
        } else {
            m_length = 0;
        }
        delete[] m_text;
        m_text = fresh;
        m_capacity = capacity;
    }
    if (!keepText) {
        m_length = 0;
        if (m_text != nullptr) m_text[0] = '\0';
    }
    return m_text != nullptr;
}

const char* clsString::CharPtr(int i) const {
    // The index Length() is allowed and gives the terminator. Others outside the text give the
    // address of NullChar, so the caller can always read one character.
    if (m_text == nullptr || i < 0 || i > Length()) return &NullChar;
    return m_text + i;
}

char clsString::SetAt(int i, char c, bool grow) {
    if (grow && i >= 0) {
        if (i + 1 > m_capacity || m_text == nullptr) {
            if (!Grow(i + 1)) return c;  // new bytes come zeroed
        }
        // Example: index 5 on "ab" with capacity 3 grows the buffer to 6 and makes the length 6,
        // with NULs at 2 to 4.
        if (i + 1 > Length()) m_length = i + 1;
    }
    // Without grow, a write is bounded by the capacity, not the length, and leaves the length
    // alone. The return value is c whether or not it was stored.
    if (m_text != nullptr && i >= 0 && i < m_capacity) {
        m_text[i] = c;
        if (i == Length() - 1) m_text[i + 1] = '\0';
    }
    return c;
}

// Appending and concatenation ------------------------------------------------

// Room for an append: at least needed, and half as much again as the buffer
// had, so a text built by appending is copied a bounded number of times per
// byte (geometric growth) instead of once per append.
bool clsString::GrowForAppend(int needed) {
    if (needed <= m_capacity && m_text != nullptr) return true;
    // Computed in 64 bits, since one and a half times a large capacity would overflow an int.
    // Example: from capacity 100, a need of 101 gives 150, while a need of 400 gives exactly 400.
    const std::int64_t grown = static_cast<std::int64_t>(m_capacity) + m_capacity / 2;
    const std::int64_t target = grown > needed ? std::min<std::int64_t>(grown, INT32_MAX - 2) : needed;
    return Grow(static_cast<int>(target));
}

clsString& clsString::Append(const char* text, int len) {
    // Assign also measures the text when len is negative; once there is text here, a negative len
    // adds nothing.
    if (Length() == 0) return Assign(len, text, 0);
    if (text == nullptr || len <= 0) return *this;
    // Appending a piece of our own text: remember where it sits, since the
    // growth below may move the buffer.
    if (PointsInto(text, m_text, m_capacity + 2)) {
        // After growth text may point into the freed buffer, but the offset still holds in the new
        // one.
        const int offset = static_cast<int>(text - m_text);
        const int oldLen = m_length;
        // The sum is checked in 64 bits before it is used as an int; a text that would become too
        // long is left unchanged.
        if (static_cast<int64_t>(oldLen) + len > INT32_MAX) return *this;
        // When growth fails, Grow has already freed the old text, so the string comes back empty,
        // not unchanged.
        if (!GrowForAppend(oldLen + len)) return *this;
        // Appending 2 bytes from offset 1 of "abc" gives "abcbc". memmove is used because a piece
        // that reaches the old end may overlap its destination.
        std::memmove(m_text + oldLen, m_text + offset, static_cast<size_t>(len));
        m_length = oldLen + len;
        m_text[m_length] = '\0';
        return *this;
    }
    const int oldLen = m_length;
    if (static_cast<int64_t>(oldLen) + len > INT32_MAX) return *this;
    if (!GrowForAppend(oldLen + len)) return *this;
    std::memcpy(m_text + oldLen, text, static_cast<size_t>(len));
    m_length = oldLen + len;
    m_text[m_length] = '\0';
    return *this;
}

clsString& clsString::operator+=(const clsString& other) {
    if (other.Length() == 0) return *this;
    // Appending a string to itself works, because Append recognises its own buffer.
    return Append(other.m_text, other.Length());
}

clsString& clsString::operator+=(const char* text) {
    if (text == nullptr) return *this;
    return Append(text, static_cast<int>(std::strlen(text)));
}

namespace {

// Concatenation allocating the sum of both lengths at once.
clsString Concatenate(const char* a, int alen, const char* b, int blen) {
    clsString result;
    const int64_t total = static_cast<int64_t>(alen) + blen;
    // A sum that does not fit an int leaves the left part alone as the result.
    if (total <= 0 || total > INT32_MAX) {
        if (alen > 0) result.Assign(alen, a, 0);
        return result;
    }
    // For "abc" and "de" 5 is reserved: the first Append goes through Assign, which asks for 4,
    // and the second needs 5, so the buffer is not replaced.
    if (!result.Reserve(static_cast<int>(total), false, false)) return result;
    if (alen > 0) result.Append(a, alen);
    if (blen > 0) result.Append(b, blen);
    return result;
}

}  // namespace

clsString clsString::operator+(const char* text) const {
    // A null text counts as empty, here and in the operator with the text on the left.
    const int tlen = text == nullptr ? 0 : static_cast<int>(std::strlen(text));
    return Concatenate(m_text, Length(), text, tlen);
}

clsString clsString::operator+(const clsString& other) const {
    return Concatenate(m_text, Length(), other.m_text, other.Length());
}

clsString operator+(const char* text, const clsString& s) {
    const int tlen = text == nullptr ? 0 : static_cast<int>(std::strlen(text));
    clsString result;
    const int64_t total = static_cast<int64_t>(tlen) + s.Length();
    // A sum above INT32_MAX gives an empty result here, where Concatenate keeps the left part.
    if (total <= 0 || total > INT32_MAX) return result;
    if (!result.Reserve(static_cast<int>(total), false, false)) return result;
    if (tlen > 0) result.Append(text, tlen);
    if (s.Length() > 0) result.Append(s.GetText(), s.Length());
    return result;
}

// Comparison -----------------------------------------------------------------

bool clsString::operator==(const char* text) const {
    // An empty string equals both null and "". Answering here also keeps a missing buffer from
    // being read below.
    if (Length() == 0) return text == nullptr || text[0] == '\0';
    if (text == nullptr) return m_text[0] == '\0';
    return ascii::CaseCompareZ(m_text, text) == 0;
}

bool clsString::operator==(const clsString& other) const {
    const int a = Length();
    const int b = other.Length();
    // Settled before the comparison, as an empty string may have no buffer.
    if (a == 0 || b == 0) return a == b;
    if (a != b) return false;
    return ascii::CaseCompareN(m_text, other.m_text, a) == 0;
}

bool clsString::operator>(const clsString& other) const {
    const int a = Length();
    const int b = other.Length();
    // An empty string sorts before any non-empty one, and two empty ones are not greater either
    // way.
    if (a == 0) return false;
    if (b == 0) return true;
    const int r = ascii::CaseCompareN(m_text, other.m_text, a < b ? a : b);
    if (r != 0) return r > 0;
    // The common part is equal, so the longer string is the greater: "abc" > "ab".
    return a > b;
}

bool clsString::operator<(const clsString& other) const {
    const int a = Length();
    const int b = other.Length();
    // Mirrors operator>, so for two strings with the same text both operators return false.
    if (a == 0) return b != 0;
    if (b == 0) return false;
    const int r = ascii::CaseCompareN(m_text, other.m_text, a < b ? a : b);
    if (r != 0) return r < 0;
    return a < b;
}

}  // namespace torvbase
