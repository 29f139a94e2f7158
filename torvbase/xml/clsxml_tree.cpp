// The node: construction, ownership, copies and lookups.
#include "torvbase/xml/clsxml.h"

#include "torvbase/xml/clsxml_context.h"

namespace torvbase {

using text::EqualsNoCase;
using text::View;

// One process-wide switch, not a per-document one: code that turns it off around a parse has to
// turn it back on, as the XML conformance suite does.
bool clsXML::FileDirectives = true;

clsXML::clsMergeClass::clsMergeClass(clsXML* element, const clsString& item)
    : Element(element), Item(item) {
    // path[:key[=value]], split without trimming and without regard to quotes
    const std::string_view s = View(item);
    // The first colon ends the path and the first "=" after it ends the key, so "a/b:id=x=y" gives
    // Path "a/b", Key "id" and Value "x=y". Without a colon the whole item is the path, even if it
    // holds "=".
    const std::size_t colon = s.find(':');
    if (colon == std::string_view::npos) {
        Path = item;
        return;
    }
    Path = text::ToCls(s.substr(0, colon));
    const std::string_view rest = s.substr(colon + 1);
    const std::size_t eq = rest.find('=');
    // With no "=", eq is npos and substr takes all of the rest: "a:id" gives Key "id" and leaves
    // Value empty.
    Key = text::ToCls(rest.substr(0, eq));
    if (eq != std::string_view::npos) Value = text::ToCls(rest.substr(eq + 1));
}

clsXML::clsXML(std::uint32_t kind, clsXML* parent) : Parent(parent), Kind(kind) {
    // Kind is unsigned, so this one comparison rejects everything outside 0 to kCData.
    if (kind > kCData) throw clsXMLError("invalid xml type");
}

clsXML::clsXML(const clsString& text, const clsString& baseFolder) : Parent(nullptr), Kind(kDocument) {
    Parse(text, baseFolder);
}

clsXML::~clsXML() = default;

// Files the child under the name it has at this moment, so AddChild and CloneCounted set Name
// before they call this. Parent is not touched here: the child must already have been built with
// this node as its parent.
void clsXML::AppendChild(clsXML* child) { Children.Add(child->Name, child); }

void clsXML::ClearChildren() { Children.Clear(true); }

// Names compare without regard to case and the first match wins. A missing attribute and an empty
// one both give an empty string.
clsString clsXML::GetAttribute(const clsString& name) const {
    const std::string_view n = View(name);
    for (int i = 0; i < Attributes.Count; ++i)
        if (EqualsNoCase(View(Attributes.GetKeyText(i)), n)) return Attributes.GetAt(i);
    return clsString();
}

clsXML* clsXML::AddChild(std::uint32_t kind, const clsString& name) {
    clsXML* child = new clsXML(kind, this);
    child->Name = name;
    AppendChild(child);
    return child;
}

clsXML* clsXML::CloneCounted(clsXML* parent, ParseContext* ctx) const {
    // With a context, a node is counted before it is created, so null means that this very node
    // was refused and nothing was allocated. Clone passes no context and therefore gets a full
    // copy.
    if (ctx && !ctx->load->CountNode(0, true)) return nullptr;
    clsXML* copy = new clsXML(Kind, parent);
    copy->Name = Name;
    for (int i = 0; i < Attributes.Count; ++i)
        copy->Attributes.Set(Attributes.GetKeyText(i), Attributes.GetAt(i), false);
    copy->Text = Text;
    for (int i = 0; i < ChildCount(); ++i) {
        const clsXML* child = ChildAt(i);
        if (!child) continue;
        clsXML* c = child->CloneCounted(copy, ctx);
        if (!c) break;  // node limit reached: the copy stays partial
        copy->AppendChild(c);
    }
    return copy;
}

clsXML* clsXML::Clone(clsXML* parent) const { return CloneCounted(parent, nullptr); }

clsXML* clsXML::AppendChildren(const clsXML* other) {
    if (!other || other == this) {
        // Appending a node's children to itself doubles them: [a, b] becomes [a, b, a, b].
        if (other == this) {
            // Copy from a snapshot so the loop does not read its own output.
            const int n = ChildCount();
            for (int i = 0; i < n; ++i)
                if (const clsXML* c = ChildAt(i)) AppendChild(c->Clone(this));
        }
        return this;
    }
    for (int i = 0; i < other->ChildCount(); ++i)
        if (const clsXML* c = other->ChildAt(i)) AppendChild(c->Clone(this));
    return this;
}

// Depth first, parents before children, starting with this node itself, so the result can be the
// node it was called on.
clsXML* clsXML::FindDescendant(const clsString& name) {
    if (Name == name) return this;
    for (int i = 0; i < ChildCount(); ++i)
        if (clsXML* c = ChildAt(i))
            if (clsXML* found = c->FindDescendant(name)) return found;
    return nullptr;
}

clsXML* clsXML::FindByAttribute(const clsString& attribute, const clsString& value) {
    // GetAttribute gives an empty string for a missing attribute, so a search for an empty value
    // also matches a node that lacks the attribute.
    if (GetAttribute(attribute) == value) return this;
    for (int i = 0; i < ChildCount(); ++i)
        if (clsXML* c = ChildAt(i))
            if (clsXML* found = c->FindByAttribute(attribute, value)) return found;
    return nullptr;
}

// Each segment may match at any depth below the previous match, or that match itself. Only the
// first match of a segment is followed: if the next segment is not under it, the result is null
// even when a later match would have led there.
clsXML* clsXML::FindPath(clsString path, clsString key, clsString value) {
    const std::string_view p = View(path);
    clsXML* current = this;
    clsXML* result = nullptr;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t slash = p.find('/', pos);
        const std::string_view segment = p.substr(pos, slash == std::string_view::npos ? p.npos : slash - pos);
        // An empty segment ends the walk: "a//b" yields the node for "a", while "" and "/a" yield
        // null.
        if (segment.empty()) break;
        clsXML* found = current->FindDescendant(text::ToCls(segment));
        if (!found) return nullptr;
        result = current = found;
        if (slash == std::string_view::npos || slash + 1 >= p.size()) break;
        pos = slash + 1;
    }
    // The key search starts at the node the path reached and goes on through its descendants, so
    // the result may lie deeper than the path says.
    if (result && !View(key).empty()) result = result->FindByAttribute(key, value);
    return result;
}

clsString clsXML::GetText(const clsString& path, const clsString& defaultText) {
    const clsXML* node = FindPath(path, clsString(), clsString());
    // The default stands in only for a missing node; a node that exists without text gives its own
    // empty text.
    return node ? node->Text : defaultText;
}

// Matches are appended in document order and the return value is the size of the whole list,
// entries from earlier calls included. A list that owns its items is left as it is, since these
// nodes belong to the tree.
int clsXML::FindAll(const clsString& name, clsXMLCollection& list) {
    if (list.OwnsItems) return list.Count;
    if (!View(name).empty() && Name == name) list.Add(this);
    for (int i = 0; i < ChildCount(); ++i)
        if (clsXML* c = ChildAt(i)) c->FindAll(name, list);
    return list.Count;
}

}  // namespace torvbase
