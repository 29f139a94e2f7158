/*
 * Converts text between UTF-8 bytes and the UTF-16 units of the wide ODBC functions, and tests
 * whether bytes are well formed. IsUtf8 and ToWide walk their input with the same decoder, so what
 * the test rejects is what the conversion replaces with U+FFFD. FromWide goes the other way,
 * joining surrogate pairs and encoding one code point at a time. No state is kept between calls.
 */
#include "qzodbc/wide_text.h"

#include <string>

namespace qzodbc {

namespace {

constexpr char32_t Replacement = 0xFFFD;

// Reads one UTF-8 sequence at text[i]; advances i.
char32_t DecodeUtf8(const unsigned char* text, int length, int& i) {
    const unsigned char lead = text[i++];
    if (lead < 0x80) return lead;
    int extra = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
        // A stray continuation byte or a lead from 0xF8 up ends here with one byte consumed, so
        // the callers' loops still move on.
        return Replacement;
    }
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks a sequence is not consumed and is read next as a lead: C3 41 gives
        // U+FFFD, then "A".
        if (i >= length || (text[i] & 0xC0) != 0x80) return Replacement;
        code = (code << 6) | (text[i++] & 0x3F);
    }
    // Overlong forms and surrogates are refused after their bytes are consumed: C0 80 decodes to
    // 0, below the minimum 0x80, and gives one U+FFFD.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return Replacement;
    return code;
}

// Picks the shortest form for the code: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t code) {
    char bytes[4];
    int n = 0;
    if (code < 0x80) {
        bytes[n++] = static_cast<char>(code);
    } else if (code < 0x800) {
        bytes[n++] = static_cast<char>(0xC0 | (code >> 6));
        bytes[n++] = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes[n++] = static_cast<char>(0xE0 | (code >> 12));
        bytes[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        bytes[n++] = static_cast<char>(0xF0 | (code >> 18));
        bytes[n++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | (code & 0x3F));
    }
    out.append(bytes, static_cast<std::size_t>(n));
}

}  // namespace

bool IsUtf8(const char* text, int length) {
    if (!text) return true;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (int i = 0; i < length;) {
        const int start = i;
        const char32_t code = DecodeUtf8(bytes, length, i);
        // A replacement character is fine only where the text itself holds one.
        if (code == Replacement && !(i - start == 3 && bytes[start] == 0xEF && bytes[start + 1] == 0xBF &&
                                     bytes[start + 2] == 0xBD))
            return false;
    }
    return true;
}

WideText ToWide(const char* text, int length) {
    WideText out;
    if (!text || length <= 0) return out;
    // Each unit pushed uses up at least one byte, and a pair uses four, so the byte length is
    // enough room.
    out.reserve(static_cast<std::size_t>(length));
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    int i = 0;
    while (i < length) {
        const char32_t code = DecodeUtf8(bytes, length, i);
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600 after the subtraction; its upper bits give D83D and its lower
            // ten DE00.
            out.push_back(static_cast<SQLWCHAR>(0xD800 + ((code - 0x10000) >> 10)));
            out.push_back(static_cast<SQLWCHAR>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<SQLWCHAR>(code));
        }
    }
    return out;
}

torvbase::clsString FromWide(const SQLWCHAR* text, long length) {
    torvbase::clsString result;
    if (!text) return result;
    // Built whole first: the text grows once, not once per character.
    std::string out;
    // A negative length requires a terminating zero unit; with an explicit length, zero units are
    // converted like other characters.
    if (length < 0) {
        length = 0;
        while (text[length] != 0) ++length;
    }
    for (long i = 0; i < length; ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // Half a pair without its partner has no valid UTF-8 form.
            code = Replacement;
        }
        AppendUtf8(out, code);
    }
    if (!out.empty()) result.Assign(static_cast<int>(out.size()), out.data(), 0);
    return result;
}

}  // namespace qzodbc
