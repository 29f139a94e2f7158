// The vx: directives: include, merge, update and class (vx:null is handled
// where the children are read), and the merge of one tree into another.
#include <algorithm>
#include <string>

#include "torvbase/text.h"
#include "torvbase/xml/clsxml.h"
#include "torvbase/xml/clsxml_context.h"

namespace torvbase {

using text::EqualsNoCase;
using xmldetail::LoadState;
using text::ToCls;
using text::View;

namespace {

// Pieces of a directive value cut at every ",", kept untrimmed.
std::vector<std::string_view> SplitItems(std::string_view s) {
    // The pieces are views into the value, so it must outlive them. Empty pieces are kept: "a,,b"
    // gives three, and an empty value gives one empty piece.
    std::vector<std::string_view> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = s.find(',', start);
        items.push_back(s.substr(start, comma == s.npos ? s.npos : comma - start));
        if (comma == s.npos) break;
        start = comma + 1;
    }
    return items;
}

// Skips what may stand before a root element: blanks, an XML declaration,
// processing instructions, comments and a document type declaration.
std::size_t SkipProlog(std::string_view s) {
    std::size_t p = 0;
    for (;;) {
        while (p < s.size() && torvbase::text::IsBlankOrLineEnd(s[p])) ++p;
        if (s.substr(p, 2) == "<?") {
            const std::size_t e = s.find("?>", p + 2);
            // An unclosed construct swallows the rest of the text, so RootContent finds no start
            // tag and returns nothing.
            if (e == s.npos) return s.size();
            p = e + 2;
        } else if (s.substr(p, 4) == "<!--") {
            const std::size_t e = s.find("-->", p + 4);
            if (e == s.npos) return s.size();
            p = e + 3;
        } else if (s.substr(p, 2) == "<!") {
            // An internal subset in brackets may hold declarations with their own ">", so only a
            // ">" outside the brackets ends the document type. Comments also begin with "<!",
            // which is why they are tested first.
            int depth = 0;
            std::size_t e = p + 2;
            for (; e < s.size(); ++e) {
                if (s[e] == '[')
                    ++depth;
                else if (s[e] == ']' && depth > 0)
                    --depth;
                else if (s[e] == '>' && depth == 0)
                    break;
            }
            if (e >= s.size()) return s.size();
            p = e + 1;
        } else {
            return p;
        }
    }
}

// The content of a file's root element: from after its start tag up to the
// last "<" of the text. A root written as an empty-element tag has none.
std::string_view RootContent(std::string_view s) {
    // Quotes are tracked so that a ">" inside an attribute value does not end the start tag: <a
    // x=">"><b/></a> gives <b/>. The result is a view into s.
    const std::size_t start = SkipProlog(s);
    char quote = 0;
    std::size_t close = s.npos;
    for (std::size_t p = start; p < s.size(); ++p) {
        const char c = s[p];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            close = p;
            break;
        }
    }
    if (close == s.npos || (close > 0 && s[close - 1] == '/')) return {};
    const std::string_view rest = s.substr(close + 1);
    const std::size_t last = rest.rfind('<');
    return last == rest.npos ? std::string_view() : rest.substr(0, last);
}

// A name without a dot is returned whole, so a file called just "dfm" also counts as having that
// extension.
std::string_view Extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == name.npos ? name : name.substr(dot + 1);
}

// Keeps the list of open files of a load in step with nested reads.
class FileScope {
public:
    // The entry in files lets a nested read recognise a file that is still open, and the raised
    // nested count makes CountNode count the nodes read meanwhile. The destructor undoes both on
    // every way out.
    FileScope(LoadState& load, std::string id) : load_(load) {
        load_.files.push_back(std::move(id));
        ++load_.nested;
    }
    ~FileScope() {
        load_.files.pop_back();
        --load_.nested;
    }

private:
    LoadState& load_;
};

}  // namespace

void clsXML::ReleaseChildren() {
    // Runs from the last index down, so a removal does not shift the entries still to be visited.
    for (int i = ChildCount() - 1; i >= 0; --i) Children.RemoveAt(i, true, true, false);
    Children.Clear(true);
}

// Carries out one directive of this element. The result is -1 to go on reading, or index - 1 when
// a limit or a file including itself has stopped the whole load.
int clsXML::RunDirective(ParseContext& ctx, int index, const clsString& name, const clsString& value) {
    LoadState& load = *ctx.load;
    const std::vector<std::string_view> items = SplitItems(View(value));
    if (EqualsNoCase(View(name), "vx:class")) {
        // Only notes the reference, cut at the "|"; ResolveClasses does the copying later, when it
        // can search the tree for the template.
        for (std::string_view item : items)
            ctx.classes.Add(new clsMergeClass(this, ToCls(item.substr(0, item.find('|')))));
        return -1;
    }
    const bool include = EqualsNoCase(View(name), "vx:include");
    const bool update = EqualsNoCase(View(name), "vx:update");
    const int line = ctx.LineAt(index - 1);
    for (std::string_view item : items) {
        if (!FileDirectives) continue;
        const std::size_t bar = item.find('|');
        const std::string_view file = item.substr(0, bar);
        const std::string_view selector = bar == item.npos ? std::string_view() : item.substr(bar + 1);
        const std::string joined = xmldetail::JoinPath(View(ctx.base), file);
        std::string text;
        xmldetail::ReadFileText(joined, text);
        std::string_view t = text;
        if (t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);

        if (EqualsNoCase(Extension(joined), "dfm")) {
            // Expects a selector such as "table=Orders", which imports the table Orders. Without
            // "=" the whole selector is compared, so the second test is needed to keep a bare
            // "table" from importing.
            const std::size_t eq = selector.find('=');
            if (EqualsNoCase(selector.substr(0, eq), "table") && eq != selector.npos)
                ImportFormTable(ToCls(t), ToCls(selector.substr(eq + 1)));
            continue;
        }

        std::string id = xmldetail::FileIdentity(joined);
        // Tested before this file is added to the list, so a match means that it is already open
        // further out. Setting fatal stops the nested levels as well, unlike an ordinary error
        // inside a file.
        if (std::find(load.files.begin(), load.files.end(), id) != load.files.end()) {
            load.fatal = true;
            load.Fail("file includes itself: " + joined, line);
            return index - 1;
        }
        if (static_cast<int>(load.files.size()) >= kMaxFileDepth) {
            load.fatal = true;
            load.Fail("files nested too deep: " + joined, line);
            return index - 1;
        }
        // Lives for one item only: the same file may be named twice in a row, but not from within
        // itself.
        FileScope scope(load, std::move(id));
        const clsString content = ToCls(RootContent(t));
        // Fail keeps the first message it gets, so the state from before the nested read is saved
        // here and put back below; otherwise an error in that file would hide a later one of this
        // text.
        const std::string error = load.error;
        const int errorLine = load.errorLine;
        if (include) {
            // An error inside the included file keeps what was read before it.
            ParseWith(content, ctx.base, load);
        } else {
            // Merge and update read the file into a tree of its own first. Its nodes are then
            // matched by "id" and copied, so the temporary tree can go at the end of the block.
            clsXML other(kDocument, nullptr);
            other.ParseWith(content, ctx.base, load);
            if (!load.fatal) MergeCounted(&other, ToCls("id"), update, &ctx);
        }
        if (load.fatal) {
            // Each level that returns through here writes its own line, so the outermost directive
            // has the last word.
            load.errorLine = line;  // reported at the directive of this file
            return index - 1;
        }
        load.error = error;  // an error inside the other file is not ours
        load.errorLine = errorLine;
    }
    return -1;
}

// Looks up every noted template from this node and copies it into the element that asked for it. A
// template that is not found is passed over; false means that copying was stopped.
bool clsXML::ResolveClasses(ParseContext& ctx) {
    for (int i = 0; i < ctx.classes.Count; ++i) {
        const clsMergeClass* m = ctx.classes.GetAt(i);
        if (!m || !m->Element) continue;
        clsXML* element = m->Element;
        const clsXML* tpl = FindPath(m->Path, m->Key, m->Value);
        if (!tpl) continue;
        for (int a = 0; a < tpl->Attributes.Count; ++a) {
            const clsString key = tpl->Attributes.GetKeyText(a);
            // Attributes the element already has win over those of the template, the reverse of
            // MergeCounted. Two attributes without a key count as the same one.
            bool present = false;
            for (int b = 0; b < element->Attributes.Count && !present; ++b)
                present = element->Attributes.GetKeyText(b) == key ||
                          (View(key).empty() && View(element->Attributes.GetKeyText(b)).empty());
            if (!present) element->Attributes.Set(key, tpl->Attributes.GetAt(a), false);
        }
        // The text is replaced even when the template has none.
        element->Text = tpl->Text;
        // Copy from the template's child list as it stands now, also when the
        // template is the element itself.
        const int n = tpl->ChildCount();
        for (int c = 0; c < n; ++c) {
            const clsXML* child = tpl->ChildAt(c);
            if (!child) continue;
            clsXML* copy = child->CloneCounted(element, &ctx);
            if (!copy) return false;
            // Attached before the limit is tested, so the copy has an owner even when the load
            // stops here.
            element->AppendChild(copy);
            if (ctx.load->fatal) return false;
        }
    }
    return true;
}

clsXML* clsXML::Merge(const clsXML* other, const clsString& keyName, bool updateOnly) {
    // Without a context there is no load to count against, so the node limit does not apply to a
    // direct merge.
    MergeCounted(other, keyName, updateOnly, nullptr);
    return this;
}

// Brings the children of other into this node, matched by the value of keyName. The source is only
// read: unmatched children are added as copies with this node as parent, or skipped when
// updateOnly is set.
void clsXML::MergeCounted(const clsXML* other, const clsString& keyName, bool updateOnly, ParseContext* ctx) {
    if (!other) return;
    for (int i = 0; i < other->ChildCount(); ++i) {
        const clsXML* merged = other->ChildAt(i);
        if (!merged) continue;
        clsXML* match = FindByAttribute(keyName, merged->GetAttribute(keyName));
        if (match) {
            // A merged value replaces the value of the same name; new names
            // are appended.
            for (int a = 0; a < merged->Attributes.Count; ++a) {
                const clsString key = merged->Attributes.GetKeyText(a);
                bool replaced = false;
                for (int b = 0; b < match->Attributes.Count && !replaced; ++b)
                    if (match->Attributes.GetKeyText(b) == key ||
                        (View(key).empty() && View(match->Attributes.GetKeyText(b)).empty())) {
                        if (clsString* item = match->Attributes.GetItemAt(b)) *item = merged->Attributes.GetAt(a);
                        replaced = true;
                    }
                if (!replaced) match->Attributes.Set(key, merged->Attributes.GetAt(a), false);
            }
            match->Text = merged->Text;
            // updateOnly is not passed down: inside a matched node, children without a match are
            // appended under vx:update too.
            match->MergeCounted(merged, keyName, false, ctx);
        } else if (!updateOnly) {
            clsXML* copy = merged->CloneCounted(this, ctx);
            if (!copy) return;
            AppendChild(copy);
        }
        // The limit may have been hit in the recursive call or in the copy, so it is tested after
        // each child.
        if (ctx && ctx->load->fatal) return;
    }
}

}  // namespace torvbase
