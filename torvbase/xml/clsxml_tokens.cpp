/*
 * Turns the bytes of an XML document into UTF-8 and then into a flat token list, and converts text
 * between its plain and escaped forms. ParseWith passes the result of FromEncodedText to ScanXml,
 * whose Scanner sends each "<" to Markup and the text between to TextRun. Free text is folded
 * first and decoded after, so white space given as a reference survives; the escape functions rely
 * on this when they write such references. Tags keep their entities until the reader has split
 * them. Markup that does not end gives Open and Tag tokens without a Close, by which the reader
 * notices it.
 */
#include "torvbase/xml/clsxml_tokens.h"

#include <cctype>

#include "torvbase/text.h"

namespace torvbase::xmldetail {

// Returns the text unchanged unless the same quote stands at both ends. Inside, a doubled quote
// stands for one: "a""b" gives a"b.
std::string Unquote(std::string_view s, char quote) {
    if (s.size() < 2 || s.front() != quote || s.back() != quote) return std::string(s);
    std::string out;
    std::string_view inner = s.substr(1, s.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        out += inner[i];
        if (inner[i] == quote && i + 1 < inner.size() && inner[i + 1] == quote) ++i;
    }
    return out;
}

// Refuses surrogates and values above 0x10FFFF and appends nothing for them, so the caller can
// choose a substitute.
bool AppendUtf8(std::string& out, std::uint32_t cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return true;
}

bool IsLatin1Name(std::string_view name) {
    return EqualsNoCase(name, "ISO-8859-1") || EqualsNoCase(name, "ISO8859-1") ||
           EqualsNoCase(name, "ISO_8859-1") || EqualsNoCase(name, "latin1") || EqualsNoCase(name, "l1");
}

// The encoding named by an XML declaration at the very start of the text;
// empty when there is none.
static std::string_view DeclaredEncoding(std::string_view text) {
    // White space must follow "<?xml", so "<?xml-stylesheet" is not taken for a declaration.
    if (text.substr(0, 6) != "<?xml " && text.substr(0, 6) != "<?xml\t" && text.substr(0, 6) != "<?xml\n" &&
        text.substr(0, 6) != "<?xml\r")
        return {};
    const std::string_view decl = text.substr(0, text.find("?>"));
    const std::size_t at = decl.find("encoding");
    if (at == decl.npos) return {};
    std::size_t p = at + 8;
    while (p < decl.size() && torvbase::text::IsBlankOrLineEnd(decl[p])) ++p;
    if (p >= decl.size() || decl[p] != '=') return {};
    ++p;
    while (p < decl.size() && torvbase::text::IsBlankOrLineEnd(decl[p])) ++p;
    if (p >= decl.size() || (decl[p] != '"' && decl[p] != '\'')) return {};
    const std::size_t close = decl.find(decl[p], p + 1);
    if (close == decl.npos) return {};
    return decl.substr(p + 1, close - p - 1);
}

// A byte order mark wins: the declared name is looked at just when there is none. Text with
// neither a mark nor a Latin-1 name is returned as it came.
std::string FromEncodedText(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") return std::string(text.substr(3));
    const bool le = text.substr(0, 2) == "\xFF\xFE";
    const bool be = text.substr(0, 2) == "\xFE\xFF";
    if (!le && !be) {
        if (!IsLatin1Name(DeclaredEncoding(text))) return std::string(text);
        // Every Latin-1 byte is the code point of the same value.
        std::string out;
        out.reserve(text.size() + text.size() / 8);
        // The cast keeps a byte such as 0xE9 from turning into a huge value that AppendUtf8 would
        // refuse; it goes out as C3 A9.
        for (char c : text) AppendUtf8(out, static_cast<unsigned char>(c));
        return out;
    }
    std::string out;
    out.reserve(text.size());
    auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(text[i + 1]);
        return static_cast<std::uint32_t>(le ? (b << 8 | a) : (a << 8 | b));
    };
    // Starts behind the two-byte mark; an odd byte at the end is dropped.
    for (std::size_t i = 2; i + 1 < text.size(); i += 2) {
        std::uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < text.size()) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // A surrogate without its partner is refused and becomes U+FFFD; the unit after it was not
        // consumed and is read on its own next.
        if (!AppendUtf8(out, cp)) AppendUtf8(out, 0xFFFD);
    }
    return out;
}

// Reads "&...;" at s[0]; on success appends the decoded text and returns the
// length of the reference, else 0. A numeric reference may have any number
// of digits (leading zeros included); the value must stay a code point.
static std::size_t DecodeOne(std::string_view s, std::string& out) {
    static constexpr struct {
        std::string_view name;
        char c;
    } named[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& n : named)
        if (s.substr(0, n.name.size()) == n.name) {
            out += n.c;
            return n.name.size();
        }
    if (s.size() < 3 || s[1] != '#') return 0;
    const bool hex = s[2] == 'x';
    std::size_t i = hex ? 3 : 2;
    const std::size_t first = i;
    std::uint32_t cp = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int v;
        if (ascii::IsDigit(c))
            v = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            break;
        cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
        // Checked after each digit, so cp is at most 0x10FFFF before the next multiplication and
        // cannot overflow 32 bits, however many digits follow.
        if (cp > 0x10FFFF) return 0;
    }
    // At least one digit and the closing semicolon are required. "&#x41;" reaches the semicolon
    // with i = 5 and cp = 65, so the result is 6.
    if (i == first || i >= s.size() || s[i] != ';') return 0;
    if (cp == 0 || !AppendUtf8(out, cp)) return 0;
    return i + 1;
}

// Works in one pass and does not look at decoded text again: "&amp;lt;" gives "&lt;" and not "<".
// A reference that can't be decoded, such as "&nbsp;", stays as written.
std::string DecodeEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '&') {
            const std::size_t used = DecodeOne(text.substr(i), out);
            if (used) {
                i += used;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

static void AppendEscaped(std::string& out, char c) {
    switch (c) {
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
    }
}

std::string XmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) AppendEscaped(out, c);
    return out;
}

// The white-space characters that reading would fold into blanks.
static bool AppendBlankReference(std::string& out, char c) {
    switch (c) {
        case '\n': out += "&#10;"; return true;
        case '\r': out += "&#13;"; return true;
        case '\t': out += "&#9;"; return true;
        default: return false;
    }
}

// Quoted text keeps runs of blanks when read, so plain blanks go out unchanged; a tab or line end
// would come back as a blank and needs a reference.
std::string XmlEscapeValue(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text)
        if (!AppendBlankReference(out, c)) AppendEscaped(out, c);
    return out;
}

std::string XmlEscapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    // A leading blank, then a, two blanks and b go out as "&#32;a &#32;b": the first blank after a
    // letter can stay plain.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (AppendBlankReference(out, c)) continue;
        // Reading trims text and folds runs of blanks: a blank at either end
        // or after another blank goes out as a reference.
        if (c == ' ' && (i == 0 || i + 1 == text.size() || torvbase::text::IsBlankOrLineEnd(text[i - 1]))) {
            out += "&#32;";
            continue;
        }
        AppendEscaped(out, c);
    }
    return out;
}

// Bytes from 0x80 up count as letters, so UTF-8 names pass without being decoded. "a-1" is a name;
// "1a" and "a--b" are not.
bool IsXmlName(std::string_view name) {
    if (name.empty()) return false;
    auto start = [](unsigned char c) {
        return std::isalpha(c) || c == '_' || c == ':' || c >= 0x80;
    };
    if (!start(static_cast<unsigned char>(name[0]))) return false;
    for (unsigned char c : name)
        if (!start(c) && !std::isdigit(c) && c != '.' && c != '-') return false;
    return name.find("--") == std::string_view::npos;
}

namespace {

// Folds white space to single blanks and trims the ends. With quotes, parts
// between two ' or two " are copied as they are (each white-space character
// becoming one blank), and blanks next to an "=" outside them are dropped so
// that a = "v" reads as a="v".
std::string Flatten(std::string_view s, bool quotes) {
    std::string out;
    out.reserve(s.size());
    char quote = 0;
    bool pendingBlank = false;
    for (char c : s) {
        if (quote) {
            out += torvbase::text::IsBlankOrLineEnd(c) ? ' ' : c;
            if (c == quote) quote = 0;
            continue;
        }
        if (torvbase::text::IsBlankOrLineEnd(c)) {
            pendingBlank = true;
            continue;
        }
        // A run of white space is written as one blank when the next character arrives, so blanks
        // at the start and end vanish. With quotes set, a  =  "x  y" becomes a="x  y".
        if (pendingBlank && !out.empty() && !(quotes && (out.back() == '=' || c == '='))) out += ' ';
        pendingBlank = false;
        out += c;
        if (quotes && (c == '"' || c == '\'')) quote = c;
    }
    return out;
}

// Holds a view of the text, which must outlive it, and is good for one Run, which moves the tokens
// out. The position moves through AdvanceTo alone, which keeps line_ in step with it.
class Scanner {
public:
    explicit Scanner(std::string_view text) : s_(text) {}

    std::vector<Token> Run() {
        while (pos_ < s_.size()) {
            if (s_[pos_] == '<') {
                if (!Markup()) break;
            } else {
                TextRun();
            }
        }
        Emit(TokenType::End, {}, line_);
        return std::move(out_);
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
    int line_ = 1;
    std::vector<Token> out_;

    void Emit(TokenType t, std::string text, int line) { out_.push_back({t, std::move(text), line}); }

    // Moves the position to `to`, counting the line feeds passed.
    void AdvanceTo(std::size_t to) {
        for (; pos_ < to && pos_ < s_.size(); ++pos_)
            if (s_[pos_] == '\n') ++line_;
    }

    bool At(std::size_t p, std::string_view what) const { return s_.substr(p, what.size()) == what; }

    void TextRun() {
        const int line = line_;
        std::size_t end = s_.find('<', pos_);
        if (end == std::string_view::npos) end = s_.size();
        std::string flat = Flatten(s_.substr(pos_, end - pos_), false);
        AdvanceTo(end);
        // Decoding comes after folding, so a line feed given as "&#10;" is kept. White space alone
        // gives no token.
        if (!flat.empty()) Emit(TokenType::Text, DecodeEntities(flat), line);
    }

    // An unterminated construct: Open and its text without Close, then stop.
    bool Unterminated(std::string tag, int line) {
        // Moving to the end and returning false stops Run, which still adds its End token.
        Emit(TokenType::Open, "<", line);
        Emit(TokenType::Tag, std::move(tag), line);
        AdvanceTo(s_.size());
        return false;
    }

    void Whole(std::string tag, int line, std::size_t next) {
        Emit(TokenType::Open, "<", line);
        Emit(TokenType::Tag, std::move(tag), line);
        AdvanceTo(next);
        // line_ is read after the move, so a tag spread over several lines gives its last line
        // here.
        Emit(TokenType::Close, ">", line_);
    }

    // Reads one construct that starts with "<"; false when it never ends.
    bool Markup() {
        const int line = line_;
        // This test and the next must come before the plain "<!" one, which would match both. The
        // data becomes a text token without folding or decoding, so "&lt;" in it stays four
        // characters.
        if (At(pos_, "<![CDATA[")) {
            const std::size_t from = pos_ + 9;
            const std::size_t end = s_.find("]]>", from);
            if (end == std::string_view::npos) return Unterminated("![CDATA[", line);
            std::string data(s_.substr(from, end - from));
            for (char& c : data)
                if (torvbase::text::IsBlankOrLineEnd(c)) c = ' ';
            AdvanceTo(end + 3);
            Emit(TokenType::Text, std::move(data), line);
            return true;
        }
        if (At(pos_, "<!--")) {
            const std::size_t end = s_.find("-->", pos_ + 4);
            if (end == std::string_view::npos) return Unterminated(Flatten(s_.substr(pos_ + 1), false), line);
            // Takes the text after "<" up to and including both dashes: "<!--x-->" gives "!--x--".
            Whole(Flatten(s_.substr(pos_ + 1, end + 2 - pos_ - 1), false), line, end + 3);
            return true;
        }
        if (At(pos_, "<?")) {
            const std::size_t end = s_.find("?>", pos_ + 2);
            if (end == std::string_view::npos) return Unterminated(Flatten(s_.substr(pos_ + 1), true), line);
            // The closing "?" stays in the tag, where ParseElement uses it to see an instruction
            // without content.
            Whole(Flatten(s_.substr(pos_ + 1, end + 1 - pos_ - 1), true), line, end + 2);
            return true;
        }
        if (At(pos_, "<!")) return Declaration(line);
        return Tag(line);
    }

    // "<!DOCTYPE ... [ ... ]>" and the like: ends at the first ">" outside
    // quotes, brackets, comments and processing instructions.
    bool Declaration(int line) {
        int depth = 0;
        char quote = 0;
        for (std::size_t p = pos_ + 2; p < s_.size(); ++p) {
            const char c = s_[p];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (At(p, "<!--") || At(p, "<?")) {
                // Skipped as a whole, so that an apostrophe, bracket or ">" inside does not count.
                // p is left on the final ">", and the loop steps past it.
                const bool comment = At(p, "<!--");
                const std::size_t end = s_.find(comment ? "-->" : "?>", p + 2);
                if (end == std::string_view::npos) break;
                p = end + (comment ? 2 : 1);
            } else if (c == '[') {
                // A ">" inside the brackets ends an inner declaration, not this one.
                ++depth;
            } else if (c == ']') {
                if (depth > 0) --depth;
            } else if (c == '>' && depth == 0) {
                Whole(Flatten(s_.substr(pos_ + 1, p - pos_ - 1), true), line, p + 1);
                return true;
            }
        }
        return Unterminated(Flatten(s_.substr(pos_ + 1), true), line);
    }

    // A start or end tag: up to the first ">" outside quotes. A "<" before it
    // leaves the tag without its ">", which the reader reports.
    bool Tag(int line) {
        char quote = 0;
        for (std::size_t p = pos_ + 1; p < s_.size(); ++p) {
            const char c = s_[p];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                // Entities in attribute values stay undecoded here, so a "&quot;" can't be taken
                // for a real quote when the tag is split.
                Whole(std::string(Trim(Flatten(s_.substr(pos_ + 1, p - pos_ - 1), true))), line, p + 1);
                return true;
            } else if (c == '<') {
                // The position stops on the new "<", so "<a <b>" gives "a" without its Close and
                // then a whole tag "b".
                Emit(TokenType::Open, "<", line);
                Emit(TokenType::Tag, std::string(Trim(Flatten(s_.substr(pos_ + 1, p - pos_ - 1), true))), line);
                AdvanceTo(p);
                return true;
            }
        }
        return Unterminated(std::string(Trim(Flatten(s_.substr(pos_ + 1), true))), line);
    }
};

}  // namespace

std::vector<Token> ScanXml(std::string_view text) { return Scanner(text).Run(); }

}  // namespace torvbase::xmldetail
