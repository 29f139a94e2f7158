// Tokens of the XML reader and the small text helpers shared by the XML
// and JSON code. Internal to torvbase: callers use clsxml.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "torvbase/text.h"

namespace torvbase::xmldetail {

// A tag reads as Open, Tag, Close; an unterminated tag lacks its Close, which
// makes the reader stop there. Text tokens are already flattened and have
// their character references decoded (CDATA text is kept as written).
enum class TokenType : std::uint8_t { Open,
                                      Close,
                                      Tag,
                                      Text,
                                      End };

struct Token {
    TokenType Type;
    std::string Text;
    int Line;  // 1-based line of the token's first character
};

// Cuts prepared XML text (byte-order mark already removed) into tokens.
// Comments, processing instructions, CDATA sections and declarations are each
// read up to their own closing text. The list always ends with an End token.
std::vector<Token> ScanXml(std::string_view text);

// Turns the text of a document into the UTF-8 the tree holds: a UTF-8
// byte-order mark is taken off, UTF-16 text (either byte order) and text
// whose XML declaration names ISO-8859-1 are converted.
std::string FromEncodedText(std::string_view text);

// True for the names of ISO-8859-1 in an encoding declaration.
bool IsLatin1Name(std::string_view name);

// Decodes the five predefined entities and numeric character references;
// anything else, an unknown or malformed reference included, stays as written.
std::string DecodeEntities(std::string_view text);

// "&" first, then "'", '"', "<" and ">".
std::string XmlEscape(std::string_view text);

// XmlEscape, and LF, CR and TAB as character references, so that reading
// the value back does not fold them into blanks.
std::string XmlEscapeValue(std::string_view text);

// XmlEscapeValue for element text, where reading also trims the ends and
// folds runs of blanks: such blanks go out as references too.
std::string XmlEscapeText(std::string_view text);

// Appends the UTF-8 form of a code point; false (nothing appended) for a
// surrogate or a value above U+10FFFF.
bool AppendUtf8(std::string& out, std::uint32_t cp);

// True for a text that can stand as an element name of its own: a letter,
// "_", ":" or a non-ASCII byte first, then those, digits, "." and "-", and
// no "--" (the writer would change it).
bool IsXmlName(std::string_view name);

// Blank, TAB, CR and LF: the white space of XML, JSON and form texts.
inline constexpr std::string_view XmlBlanks = " \t\r\n";
inline std::string_view Trim(std::string_view s) { return text::Trim(s, XmlBlanks); }
using text::EqualsNoCase;
using text::StartsWithNoCase;
using text::ToLower;

// Takes a quote character off both ends when the text is wrapped in it, and
// turns each doubled quote inside into one.
std::string Unquote(std::string_view s, char quote);

}  // namespace torvbase::xmldetail
