// The XML writer: a subtree back to text, CR LF line ends, one TAB per level.
#include <string>

#include "torvbase/xml/clsxml.h"
#include "torvbase/clscstrings.h"
#include "torvbase/xml/clsxml_context.h"

namespace torvbase {

using text::ToCls;
using text::View;
using xmldetail::XmlEscape;

namespace {

constexpr std::string_view kEol = "\r\n";

std::string TagName(std::string_view name) {
    std::string tag = XmlEscape(name);
    for (std::size_t p = tag.find("--"); p != tag.npos; p = tag.find("--", p + 2)) tag.replace(p, 2, "==");
    return tag;
}

// CDATA text that holds "]]>" is split over two sections.
std::string CDataText(std::string_view text) {
    std::string out;
    for (std::size_t p = 0;;) {
        const std::size_t e = text.find("]]>", p);
        if (e == text.npos) {
            out += text.substr(p);
            return out;
        }
        out += text.substr(p, e + 2 - p);
        out += "]]><![CDATA[";
        p = e + 2;
    }
}

// An attribute value as written. The tree holds UTF-8 whatever the document
// was read from, so a declaration naming ISO-8859-1 is written as UTF-8.
std::string DeclaredValue(std::uint32_t kind, std::string_view node, std::string_view name, std::string_view value) {
    if (kind == clsXML::kInstruction && xmldetail::EqualsNoCase(node, "xml") &&
        xmldetail::EqualsNoCase(name, "encoding") && xmldetail::IsLatin1Name(value))
        return "UTF-8";
    return xmldetail::XmlEscapeValue(value);
}

}  // namespace

void clsXML::WriteNode(clsCStrings& entries, clsString indent) {
    const std::string_view I = View(indent);
    const std::string tag = TagName(View(Name));
    const bool children = ChildCount() > 0;
    // A node whose kind no longer fits its content (text or children given
    // by a merge or a template) is written so that it reads back the same.
    std::uint32_t kind = Kind;
    if ((kind == kElement || kind == kEmptyElement) && !View(Text).empty()) kind = kTextElement;
    if (kind == kEmptyElement && children) kind = kElement;
    // A comment or declaration read from a file keeps its whole tag text,
    // from the "!" on, as its name; it is written back as it was read.
    const bool asRead = kind == kComment && View(Name).substr(0, 1) == "!";

    std::string open;
    std::string close;
    if (kind != kDocument) {
        open = I;
        if (asRead) {
            open += "<";
            open += View(Name);
        } else {
            open += kind == kInstruction ? "<?" : kind == kComment ? "<!--"
                                              : kind == kCData     ? "<![CDATA["
                                                                   : "<";
            open += tag;
        }
        for (int i = 0; i < Attributes.Count; ++i) {
            const clsString name = Attributes.GetKeyText(i);
            const clsString value = Attributes.GetAt(i);
            if (name.Length() == 0) continue;  // no form reads back as it
            open += ' ';
            open += View(name);
            // An instruction's bare words stay bare; an element's attribute
            // always gets a value.
            if (kind == kInstruction && value.Length() == 0) continue;
            open += "=\"";
            open += DeclaredValue(kind, View(Name), View(name), View(value));
            open += '"';
        }
        switch (kind) {
            case kElement:
                open += children ? ">" : " />";
                open += kEol;
                if (children) close = std::string(I) + "</" + tag + ">" + std::string(kEol);
                break;
            case kEmptyElement:
                open += "/>";
                open += kEol;
                break;
            case kTextElement:
                open += ">" + xmldetail::XmlEscapeText(View(Text));
                close = "</" + tag + ">" + std::string(kEol);
                break;
            case kInstruction:
                open += "?>";
                open += kEol;
                break;
            case kComment:
                open += View(Text);
                close = std::string(asRead ? ">" : "-->") + std::string(kEol);
                break;
            case kCData:
                open += CDataText(View(Text));
                close = "]]>" + std::string(kEol);
                break;
            default:
                break;
        }
    }
    entries.Add(ToCls(open), 1);
    if (children) {
        const clsString inner = kind == kDocument ? indent : indent + "\t";
        for (int i = 0; i < ChildCount(); ++i)
            if (clsXML* c = ChildAt(i)) c->WriteNode(entries, inner);
    }
    entries.Add(ToCls(close), 1);
}

clsString clsXML::ToString() {
    clsCStrings entries;
    WriteNode(entries, clsString());
    return entries.GetAsText(clsString(), '\0', 0, -1);
}

bool clsXML::SaveToFile(const clsString& path) {
    // Overwrites the file, also when there is nothing to write (then false).
    clsString text = ToString();
    return text.SaveToFile(path, true);
}

}  // namespace torvbase
