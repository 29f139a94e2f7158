// The JSON reader: text -> tokens -> clsJSON values -> XML text -> clsXML.
//
// Values without a key become elements named "_object_", a null becomes an
// empty element and a scalar's text becomes its element's text. The reader
// is tolerant about structure (a "]" or "}" closes any level, commas are
// optional) but checks every token that stands where a value is expected.
#include "torvbase/xml/clsjson.h"

#include <string>
#include <vector>

#include "torvbase/xml/clsxml.h"
#include "torvbase/text.h"
#include "torvbase/xml/clsxml_context.h"

namespace torvbase {

using text::EqualsNoCase;
using text::IsBlankOrLineEnd;  // the white space of JSON: space, tab, CR, LF
using text::ToCls;
using text::View;

namespace {

// BadString can only be the last token, because the scanner stops at a string without a closing
// quote.
enum class JType { Struct,
                   String,
                   BadString,
                   Word };

struct JToken {
    JType Type;
    std::string Text;  // as written; a string with its quotes
};

bool IsStruct(char c) {
    return c == ':' || c == '{' || c == '[' || c == ',' || c == ']' || c == '}';
}

int HexValue(char c) {
    if (ascii::IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Needs four hex digits from at onwards. On failure out may hold a partial number, so it counts
// only when the result is true.
bool Hex4(std::string_view s, std::size_t at, std::uint32_t& out) {
    if (at + 4 > s.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const int v = HexValue(s[i]);
        if (v < 0) return false;
        out = out * 16 + static_cast<std::uint32_t>(v);
    }
    return true;
}

// The text of a string token with its escapes resolved (quotes taken off).
std::string DecodeString(std::string_view tok) {
    // The quotes come off only as a pair, so text without them is decoded as it stands.
    if (tok.size() >= 2 && tok.front() == '"' && tok.back() == '"') tok = tok.substr(1, tok.size() - 2);
    std::string out;
    out.reserve(tok.size());
    for (std::size_t i = 0; i < tok.size(); ++i) {
        const char c = tok[i];
        // A backslash that is the last character has nothing to escape and is copied like any
        // other.
        if (c != '\\' || i + 1 >= tok.size()) {
            out += c;
            continue;
        }
        const char e = tok[++i];
        switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'v': out += '\v'; break;
            case '0': out += '\0'; break;
            case 'u': {
                std::uint32_t cp;
                if (!Hex4(tok, i + 1, cp)) {
                    out += 'u';
                    break;
                }
                // Moves i to the last hex digit; the loop's own step then goes past it.
                i += 4;
                std::uint32_t low;
                if (cp >= 0xD800 && cp <= 0xDBFF && i + 2 < tok.size() && tok[i + 1] == '\\' &&
                    tok[i + 2] == 'u' && Hex4(tok, i + 3, low) && low >= 0xDC00 && low <= 0xDFFF) {
                    // Joins a surrogate pair into one code point: D83D and DE00 give 10000 + F400
                    // + 200 = 1F600 (hex). The six characters of the second escape are then
                    // skipped. A high half without a valid low half keeps its own value, and the
                    // next escape is read separately.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    i += 6;
                }
                // A code point that AppendUtf8 refuses is replaced by U+FFFD, so the rest of the
                // string is still read.
                if (!xmldetail::AppendUtf8(out, cp)) xmldetail::AppendUtf8(out, 0xFFFD);
                break;
            }
            default: out += e;  // \" \\ \/ \' and anything else stand for themselves
        }
    }
    return out;
}

// Cuts the text into tokens without judging their order; ParseValue does that. Tokens own copies
// of their text, still escaped, so they do not depend on the source buffer.
std::vector<JToken> ScanJson(std::string_view s) {
    std::vector<JToken> out;
    if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (IsBlankOrLineEnd(c)) {
            ++i;
        } else if (IsStruct(c)) {
            out.push_back({JType::Struct, std::string(1, c)});
            ++i;
        } else if (c == '"') {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string. That step of two can carry j past the end, which is why the test below is
            // ">=".
            std::size_t j = i + 1;
            while (j < s.size() && s[j] != '"') j += s[j] == '\\' ? 2 : 1;
            if (j >= s.size()) {
                out.push_back({JType::BadString, std::string(s.substr(i))});
                break;
            }
            out.push_back({JType::String, std::string(s.substr(i, j + 1 - i))});
            i = j + 1;
        } else {
            std::size_t j = i;
            while (j < s.size() && !IsBlankOrLineEnd(s[j]) && !IsStruct(s[j]) && s[j] != '"') ++j;
            out.push_back({JType::Word, std::string(s.substr(i, j - i))});
            i = j;
        }
    }
    return out;
}

// A number is recognised by its first digit, or by "-" and a digit; what follows is not examined
// and is kept as written.
bool IsScalarWord(std::string_view w) {
    if (!w.empty() && ascii::IsDigit(w[0])) return true;
    if (w.size() >= 2 && w[0] == '-' && ascii::IsDigit(w[1])) return true;
    return EqualsNoCase(w, "null") || EqualsNoCase(w, "true") || EqualsNoCase(w, "false");
}

// Adds the quotes without escaping anything inside, because the text is already decoded.
// WriteValue takes off just this outer pair.
std::string Quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

}  // namespace

struct clsJSONTokens {
    std::vector<JToken> list;
    int Count() const { return static_cast<int>(list.size()); }
};

clsString clsJSON::TokenDumpFile;

clsJSON::~clsJSON() = default;

bool clsJSON::Parse(const clsString& fileName) {
    std::string text;
    if (!xmldetail::ReadFileText(View(fileName), text)) return false;
    return ParseText(ToCls(text)) == -1;
}

int clsJSON::ParseText(const clsString& text) {
    clsJSONTokens tokens{ScanJson(View(text))};
    if (!View(TokenDumpFile).empty()) {
        std::string dump;
        for (const JToken& t : tokens.list) dump += t.Text + "\r\n";
        ToCls(dump).SaveToFile(TokenDumpFile, true);
    }
    int index = 0;
    // ParseValue leaves index one past the last token it took, so after a failure index - 1 is the
    // token where reading stopped. The 0 covers a failure before any token was taken.
    return ParseValue(tokens, index) ? -1 : (index > 0 ? index - 1 : 0);
}

// Reads values into Children until a closing bracket or the end of the tokens. All levels share
// index, so when a nested call returns, the caller goes on right after the bracket that ended it.
// The text {"a":1} gives a root with one unnamed child, which holds a child "a" with the Value 1.
// A false result passes up through every level at once.
bool clsJSON::ParseValue(const clsJSONTokens& tokens, int& index, int depth) {
    const std::vector<JToken>& t = tokens.list;
    auto bad = [&](int at, std::string_view why) {
        // The tokens around the bad one, then the bad token itself.
        for (int p = at + 1 - 32; p <= at + 1 + 32; ++p)
            if (p >= 0) xmldetail::ConsoleLine(p < tokens.Count() ? t[static_cast<std::size_t>(p)].Text : std::string());
        // The token is shown in single quotes, with each single quote inside it doubled.
        std::string quoted = "'";
        for (char c : t[static_cast<std::size_t>(at)].Text) {
            quoted += c;
            if (c == '\'') quoted += '\'';
        }
        xmldetail::ConsoleLine("# bad JSON token: " + quoted + "'" + (why.empty() ? "" : " (" + std::string(why) + ")"));
        return false;
    };
    while (index < tokens.Count()) {
        const int at = index++;
        const JToken& tok = t[static_cast<std::size_t>(at)];
        if (tok.Type == JType::Struct) {
            const char c = tok.Text[0];
            if (c == '{' || c == '[') {
                if (depth >= kMaxDepth) return bad(at, "nested too deep");
                // The child joins the tree before it is read, so a failure deeper down keeps the
                // values read so far. It has no Name, and WriteValue then uses "_object_".
                clsJSON* child = new clsJSON;
                Children.Add(child);
                if (!child->ParseValue(tokens, index, depth + 1)) return false;
            } else if (c == ']' || c == '}') {
                return true;
            } else if (c == ':') {
                // The ":" after a key is consumed together with that key, so one met here has no
                // string before it.
                return bad(at, "");
            }
            continue;
        }
        if (tok.Type == JType::BadString) return bad(at, "unterminated string");
        if (tok.Type == JType::Word) {
            if (!IsScalarWord(tok.Text)) return bad(at, "");
            clsJSON* child = new clsJSON;
            child->Name = "_object_";
            child->Value = ToCls(tok.Text);
            Children.Add(clsString("_object_"), child);
            continue;
        }
        // A string: a key when a ":" follows, else a value of its own.
        if (index < tokens.Count() && t[static_cast<std::size_t>(index)].Type == JType::Struct &&
            t[static_cast<std::size_t>(index)].Text == ":") {
            ++index;
            clsJSON* child = new clsJSON;
            child->Name = ToCls(tok.Text);
            Children.Add(child->Name, child);
            // The key is already in the tree at this point and stays there with an empty Value.
            if (index >= tokens.Count()) return bad(at, "missing value");
            const int vat = index++;
            const JToken& v = t[static_cast<std::size_t>(vat)];
            if (v.Type == JType::Struct) {
                // Only an opening bracket can start a value here; a comma, a closing bracket or a
                // second ":" means that the key has none.
                if (v.Text != "[" && v.Text != "{") return bad(vat, "missing value");
                if (depth >= kMaxDepth) return bad(vat, "nested too deep");
                // The keyed child reads the members itself, so no unnamed level comes between the
                // key and its contents.
                if (!child->ParseValue(tokens, index, depth + 1)) return false;
            } else if (v.Type == JType::BadString) {
                return bad(vat, "unterminated string");
            } else {
                // The quotes put back around a decoded string keep its type visible: the string
                // "null" is stored with quotes and written as text, while the bare word null
                // becomes an empty element.
                child->Value = ToCls(v.Type == JType::String ? Quoted(DecodeString(v.Text)) : v.Text);
            }
            continue;
        }
        clsJSON* child = new clsJSON;
        child->Name = "_object_";
        child->Value = ToCls(Quoted(DecodeString(tok.Text)));
        Children.Add(clsString("_object_"), child);
    }
    // Running out of tokens ends every open level without an error.
    return true;
}

namespace {

// One value as XML, appended to out; indent is a text of TABs.
void WriteValue(const clsJSON& v, std::string& out, std::string& indent) {
    // The element stands one TAB deeper than the indent passed in, and the loop below adds another
    // for the children: from an empty indent the element gets one TAB and its children three. Each
    // added TAB is removed again, so the caller finds its indent unchanged.
    indent += '\t';
    // A key that is no element name (blanks, markup, empty, ...) is carried in
    // an attribute, so JSON data can never add markup of its own.
    std::string tag = "_object_";
    std::string keyAttribute;
    const std::string_view name = View(v.Name);
    if (!name.empty()) {
        // Keys are stored as raw tokens, so their quotes and escapes are resolved only here;
        // "_object_" has no quote and is taken as it is.
        const std::string key = name[0] == '"' ? DecodeString(name) : std::string(name);
        if (xmldetail::IsXmlName(key)) {
            tag = key;
        } else {
            tag = "_key_";
            keyAttribute = " key=\"" + xmldetail::XmlEscape(key) + "\"";
        }
    }
    tag = xmldetail::XmlEscape(tag);
    out += "\r\n" + indent + "<" + tag + keyAttribute;
    const std::string_view value = View(v.Value);
    if (EqualsNoCase(value, "null")) {
        out += " />";
    } else {
        out += ">";
        // An empty JSON string still has its two quotes in Value, so an empty Value means an
        // object or array. One without children gets a start and an end tag with nothing between.
        if (value.empty() && v.Children.Count > 0) {
            for (int i = 0; i < v.Children.Count; ++i) {
                if (const clsJSON* c = v.Children.GetItemAt(i)) {
                    indent += '\t';
                    WriteValue(*c, out, indent);
                    indent.pop_back();
                }
            }
            out += "\r\n" + indent;
        } else if (!value.empty()) {
            out += xmldetail::XmlEscape(value[0] == '"' && value.size() >= 2 ? value.substr(1, value.size() - 2) : value);
        }
        out += "</" + tag + ">";
    }
    indent.pop_back();
}

}  // namespace

// Works on a copy of indent, so the caller's string stays as it was.
clsString& clsJSON::WriteXML(clsString& output, clsString& indent) const {
    std::string out;
    std::string ind(View(indent));
    WriteValue(*this, out, ind);
    output += ToCls(out);
    return output;
}

int clsXML::LoadJSON(const clsString& fileName) {
    std::string text;
    if (!xmldetail::ReadFileText(View(fileName), text)) {
        ClearChildren();
        xmldetail::ConsoleLine("# file not found: " + std::string(View(fileName)));
        return 0;
    }
    // The JSON is turned into XML text and read back by Parse. The root has neither name nor
    // value, so everything ends up inside one outer "_object_" element.
    clsJSON root;
    const int bad = root.ParseText(ToCls(text));
    clsString xml;
    clsString indent;
    root.WriteXML(xml, indent);
    const int rc = Parse(xml, clsString());
    // What was read before a bad token is loaded all the same; the JSON token index takes
    // precedence over the result of the XML parse.
    return bad != -1 ? bad : rc;
}

}  // namespace torvbase
