// clsXML: one node of an XML document tree, and the document itself.
//
// A node owns its children; the parent pointer is a plain back pointer.
// Readers: Parse/LoadFromFile (XML text with vx: directives), LoadJSON,
// LoadFormFile. Writer: ToString/SaveToFile (CR LF, one TAB per level).
// Lookups compare names and values ignoring case.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "torvbase/clscollection.h"
#include "torvbase/clspcollection.h"
#include "torvbase/clsstring.h"

namespace torvbase {

class clsXML;
namespace xmldetail {
struct LoadState;
}

// Node pointers collected by clsXML::FindAll; such a list must not own its
// items (set OwnsItems to false, as the constructor does), since the nodes
// belong to their tree.
class clsXMLCollection : public clsPCollection<clsXML> {
public:
    clsXMLCollection() { OwnsItems = false; }
    ~clsXMLCollection() override = default;
};

// Thrown by the node constructor for a kind above 6.
class clsXMLError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class clsXML {
public:
    // Node kinds.
    static constexpr std::uint32_t kDocument = 0;
    static constexpr std::uint32_t kElement = 1;
    static constexpr std::uint32_t kEmptyElement = 2;
    static constexpr std::uint32_t kTextElement = 3;
    static constexpr std::uint32_t kInstruction = 4;
    static constexpr std::uint32_t kComment = 5;  // also a declaration
    static constexpr std::uint32_t kCData = 6;

    // Limits that keep hostile or broken input from exhausting the stack or
    // the memory: element nesting, nested include/merge files, and the nodes
    // that one load may copy (templates, merges) or read from the files that
    // its directives name.
    static constexpr int kMaxDepth = 1000;
    static constexpr int kMaxFileDepth = 16;
    static constexpr long kMaxNodes = 100000;

    // Whether vx:include, vx:merge and vx:update may read files (on by
    // default). Turned off, those directives read nothing.
    static bool FileDirectives;

    // One pending "vx:class" template reference.
    struct clsMergeClass {
        clsXML* Element;
        clsString Item;
        clsString Path;
        clsString Key;
        clsString Value;
        clsMergeClass(clsXML* element, const clsString& item);
    };

    struct ParseContext;  // one parse: tokens, class list, base folder, limits

    clsXML* Parent;
    std::uint32_t Kind;
    clsString Name;
    clsStrings Attributes;
    clsString Text;
    clsCollection<clsXML> Children;

    clsXML(std::uint32_t kind, clsXML* parent);
    // A document filled at once by Parse(text, baseFolder).
    clsXML(const clsString& text, const clsString& baseFolder);
    virtual ~clsXML();
    clsXML(const clsXML&) = delete;
    clsXML& operator=(const clsXML&) = delete;

    // Reading (-1 on success, else the token index where reading stopped; a
    // file that cannot be read gives 0).
    virtual int LoadFromFile(const clsString& path);
    virtual bool SaveToFile(const clsString& path);
    virtual int LoadFormFile(const clsString& fileName, bool keepData);
    virtual int LoadJSON(const clsString& fileName);

    int Parse(const clsString& text, const clsString& baseFolder);
    int ParseChildren(ParseContext& ctx, int& index);
    int ParseElement(ParseContext& ctx, int& index);

    // Tree.
    clsString GetAttribute(const clsString& name) const;
    clsXML* AddChild(std::uint32_t kind, const clsString& name);
    clsXML* Clone(clsXML* parent) const;
    clsXML* AppendChildren(const clsXML* other);
    clsXML* Merge(const clsXML* other, const clsString& keyName, bool updateOnly);
    int ChildCount() const { return Children.Count; }
    clsXML* ChildAt(int index) const { return Children.GetItemAt(index); }

    // Lookups.
    clsXML* FindDescendant(const clsString& name);
    clsXML* FindByAttribute(const clsString& attribute, const clsString& value);
    clsXML* FindPath(clsString path, clsString key, clsString value);
    clsString GetText(const clsString& path, const clsString& defaultText);
    int FindAll(const clsString& name, clsXMLCollection& list);

    // Writing.
    clsString ToString();
    void WriteNode(clsCStrings& entries, clsString indent);

private:
    void AppendChild(clsXML* child);
    void ClearChildren();
    void ReleaseChildren();  // empties the list without destroying the nodes
    int ParseWith(const clsString& text, const clsString& baseFolder, xmldetail::LoadState& load);
    int RunDirective(ParseContext& ctx, int index, const clsString& name, const clsString& value);
    bool ResolveClasses(ParseContext& ctx);
    clsXML* CloneCounted(clsXML* parent, ParseContext* ctx) const;
    void MergeCounted(const clsXML* other, const clsString& keyName, bool updateOnly, ParseContext* ctx);
    void ImportFormTable(const clsString& text, const clsString& table);
};

}  // namespace torvbase
