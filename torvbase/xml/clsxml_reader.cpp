// The XML reader: text -> tokens -> node tree.
//
// The text is cut into tokens first (clsxml_tokens.cpp); two mutually
// recursive readers then walk the list by index: ParseChildren reads the
// content of a node up to the end tag that closes it, ParseElement reads one
// tag and, when it opens content, that content. The result is -1 on success,
// else the index of the token at which reading stopped; the same code passes
// up through every level.
#include <string>

#include "torvbase/xml/clsxml.h"
#include "torvbase/xml/clsxml_context.h"

namespace torvbase {

using text::EqualsNoCase;
using xmldetail::LoadState;
using text::ToCls;
using xmldetail::Token;
using xmldetail::TokenType;
using text::View;

namespace {

// Counts the open elements of a load; refuses one level past the limit.
class DepthGuard {
public:
    explicit DepthGuard(LoadState& load) : load_(load) { ++load_.depth; }
    ~DepthGuard() { --load_.depth; }
    // The document level is one more than the elements below it.
    bool TooDeep() const { return load_.depth > clsXML::kMaxDepth + 1; }

private:
    LoadState& load_;
};

// Text appended to a node's text, written back when the reading ends.
class PendingText {
public:
    explicit PendingText(clsString& target) : target_(target) {}
    ~PendingText() {
        if (!added_.empty()) target_ += ToCls(added_);
    }
    void Append(const std::string& piece) { added_ += piece; }

private:
    clsString& target_;
    std::string added_;
};

// Splits tag text at blanks outside quotes ('...' and "..." both protect).
std::vector<std::string_view> SplitTag(std::string_view s) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    char quote = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        const char c = i < s.size() ? s[i] : ' ';
        if (quote) {
            if (c == quote) quote = 0;
            if (i < s.size()) continue;
        } else if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (c == ' ' || i == s.size()) {
            pieces.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

bool IsDirective(std::string_view name) {
    return EqualsNoCase(name, "vx:include") || EqualsNoCase(name, "vx:merge") ||
           EqualsNoCase(name, "vx:update") || EqualsNoCase(name, "vx:class");
}

}  // namespace

int clsXML::LoadFromFile(const clsString& path) {
    ClearChildren();
    std::string text;
    if (!xmldetail::ReadFileText(View(path), text)) {
        xmldetail::ConsoleLine("# file not found: " + std::string(View(path)));
        return 0;
    }
    LoadState load;
    load.files.push_back(xmldetail::FileIdentity(View(path)));
    const int rc = ParseWith(ToCls(text), ToCls(xmldetail::ExtractFolder(View(path))), load);
    if (rc != -1) {
        std::string line = "# xml error in " + std::string(View(path));
        if (load.errorLine > 0) line += " line " + std::to_string(load.errorLine);
        line += ": " + (load.error.empty() ? std::string("unreadable markup") : load.error);
        xmldetail::ConsoleLine(line);
    }
    return rc;
}

int clsXML::Parse(const clsString& text, const clsString& baseFolder) {
    LoadState load;
    return ParseWith(text, baseFolder, load);
}

int clsXML::ParseWith(const clsString& text, const clsString& baseFolder, LoadState& load) {
    ClearChildren();
    ParseContext ctx;
    ctx.tokens = xmldetail::ScanXml(xmldetail::FromEncodedText(View(text)));
    ctx.base = baseFolder;
    ctx.load = &load;
    int index = 0;
    int rc = ParseChildren(ctx, index);
    if (rc == -1 && !ResolveClasses(ctx)) rc = index > 0 ? index - 1 : 0;
    return rc;
}

int clsXML::ParseChildren(ParseContext& ctx, int& index) {
    LoadState& load = *ctx.load;
    DepthGuard depth(load);
    if (depth.TooDeep()) {
        load.fatal = true;
        load.Fail("elements nested too deep", ctx.LineAt(index));
        return index;
    }
    // Free text is collected here and stored once, on every way out, so a
    // node with many text pieces is not copied again for each piece.
    PendingText text(Text);
    const int count = static_cast<int>(ctx.tokens.size());
    while (index < count) {
        const Token& tok = ctx.tokens[static_cast<std::size_t>(index++)];
        if (tok.Type == TokenType::End || tok.Text.empty()) continue;
        if (tok.Type != TokenType::Open) {
            // Free text. Text outside the root element leaves a document a
            // document.
            text.Append(tok.Text);
            if (Kind != kDocument) Kind = kTextElement;
            continue;
        }
        const std::string tag = index < count ? ctx.tokens[static_cast<std::size_t>(index)].Text : std::string();
        ++index;
        if (!tag.empty() && tag[0] == '/') {
            if (index >= count || ctx.tokens[static_cast<std::size_t>(index)].Type != TokenType::Close) {
                load.Fail("end tag without \">\"", ctx.LineAt(index - 1));
                return index;
            }
            ++index;
            const std::string_view name = xmldetail::Trim(std::string_view(tag).substr(1));
            if (name.empty() || EqualsNoCase(name, View(Name))) return -1;
            load.Fail("end tag </" + std::string(name) + "> does not close <" + std::string(View(Name)) + ">",
                      ctx.LineAt(index - 1));
            return index;
        }
        index -= 2;
        if (!load.CountNode(ctx.LineAt(index))) return index;
        clsXML* child = new clsXML(!tag.empty() && tag[0] == '?' ? kInstruction : kElement, this);
        const int rc = child->ParseElement(ctx, index);
        if (View(child->Name).substr(0, 1) == "?") child->Name = ToCls(View(child->Name).substr(1));
        if (rc != -1) {
            delete child;
            return rc;
        }
        if (EqualsNoCase(View(child->GetAttribute(ToCls("vx:null"))), "true")) {
            // A transparent wrapper: its children move up to this node and the
            // wrapper goes. Moving (not copying) keeps every pending class
            // reference into them valid; references to the wrapper itself go.
            for (int i = 0; i < child->ChildCount(); ++i)
                if (clsXML* c = child->ChildAt(i)) {
                    c->Parent = this;
                    AppendChild(c);
                }
            child->ReleaseChildren();
            for (int i = 0; i < ctx.classes.Count; ++i)
                if (clsMergeClass* m = ctx.classes.GetAt(i))
                    if (m->Element == child) m->Element = nullptr;
            delete child;
        } else {
            AppendChild(child);
        }
    }
    return -1;
}

int clsXML::ParseElement(ParseContext& ctx, int& index) {
    LoadState& load = *ctx.load;
    const int count = static_cast<int>(ctx.tokens.size());
    if (index >= count) return -1;
    if (ctx.tokens[static_cast<std::size_t>(index++)].Type != TokenType::Open) return -1;
    std::string tag = index < count ? ctx.tokens[static_cast<std::size_t>(index)].Text : std::string();
    ++index;
    if (index >= count || ctx.tokens[static_cast<std::size_t>(index)].Type != TokenType::Close) {
        load.Fail("unterminated tag <" + tag.substr(0, 40) + ">", ctx.LineAt(index - 1));
        return index;
    }
    ++index;
    if (!tag.empty() && tag[0] == '!') {
        Name = ToCls(tag);
        Kind = EqualsNoCase(tag, "![CDATA[") ? kCData : kComment;
        return -1;
    }
    bool content = true;
    if (!tag.empty() && (tag.back() == '?' || tag.back() == '/')) {
        Kind = tag.back() == '?' ? kInstruction : kEmptyElement;
        tag.pop_back();
        content = false;
    }
    const std::vector<std::string_view> pieces = SplitTag(tag);
    Name = pieces.empty() ? clsString() : ToCls(pieces[0]);
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const std::string_view piece = xmldetail::Trim(pieces[i]);
        if (piece.empty() || piece == "?") continue;
        // A piece without "=" is an attribute without a value: its name is
        // the piece and its value is empty, so it cannot swallow a neighbour
        // when written back.
        const std::size_t eq = piece.find('=');
        const std::string_view name = eq == std::string_view::npos ? piece : piece.substr(0, eq);
        std::string value;
        if (eq != std::string_view::npos) {
            const std::string_view raw = piece.substr(eq + 1);
            value = xmldetail::DecodeEntities(
                xmldetail::Unquote(raw, !raw.empty() && raw[0] == '\'' ? '\'' : '"'));
        }
        if (eq != std::string_view::npos && IsDirective(name)) {
            Kind = kElement;
            content = false;
            const int rc = RunDirective(ctx, index, ToCls(name), ToCls(value));
            if (rc != -1) return rc;
            continue;
        }
        Attributes.Set(ToCls(name), ToCls(value), false);
    }
    return content ? ParseChildren(ctx, index) : -1;
}

}  // namespace torvbase
