// The node tree: construction, copies and the lookups.
#include <gtest/gtest.h>

#include <string>

#include "torvbase/xml/clsxml.h"

using namespace torvbase;

namespace {

// Checks the node tree without the reader: nodes are built by hand and then looked up, copied and
// split into references. Sample supplies a small tournament tree with pointers to its nodes, which
// doc owns, so lookups can be compared by address and not just by content. S turns a clsString
// into a std::string and gives "" for null text, so comparisons through it do not tell null from
// empty.
std::string S(const clsString& s) { return s.GetText() ? std::string(s.GetText(), s.Length()) : std::string(); }

// <tourney><engines><engine id="a"><name>A</name></engine><engine id="b"/></engines>
//   <options><clock/></options></tourney>, built by hand.
struct Sample {
    clsXML doc{clsXML::kDocument, nullptr};
    clsXML* tourney;
    clsXML* engines;
    clsXML* a;
    clsXML* b;
    clsXML* options;
    Sample() {
        tourney = doc.AddChild(clsXML::kElement, "tourney");
        engines = tourney->AddChild(clsXML::kElement, "engines");
        a = engines->AddChild(clsXML::kElement, "engine");
        a->Attributes.Set("id", "a", false);
        clsXML* name = a->AddChild(clsXML::kTextElement, "name");
        name->Text = "A";
        b = engines->AddChild(clsXML::kEmptyElement, "engine");
        b->Attributes.Set("id", "b", false);
        options = tourney->AddChild(clsXML::kElement, "options");
        options->AddChild(clsXML::kEmptyElement, "clock");
    }
};

}  // namespace

TEST(XmlTree, ConstructorRefusesUnknownKind) {
    // 6 is the highest kind the constructor accepts; 7 throws instead of making a node of unknown
    // kind.
    EXPECT_NO_THROW(clsXML(6, nullptr));
    try {
        clsXML bad(7, nullptr);
        FAIL() << "kind 7 accepted";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "invalid xml type");
    }
}

TEST(XmlTree, AddChildKeepsOrderParentAndDuplicates) {
    Sample s;
    ASSERT_EQ(s.engines->ChildCount(), 2);
    EXPECT_EQ(s.engines->ChildAt(0), s.a);
    EXPECT_EQ(s.engines->ChildAt(1), s.b);
    EXPECT_EQ(s.a->Parent, s.engines);
    // Children are keyed by their names, and a repeated name gets an entry of its own.
    EXPECT_EQ(S(s.engines->Children.GetKeyText(1)), "engine");
    EXPECT_EQ(s.doc.FindDescendant("ENGINE"), s.a);  // first of two, any case
}

TEST(XmlTree, GetAttributeFindsFirstIgnoringCase) {
    clsXML n(clsXML::kElement, nullptr);
    // With false as the last argument Set adds an entry even when the name exists, so both
    // spellings are stored. "DEPTH" matches either one and the first gives "5".
    n.Attributes.Set("Depth", "5", false);
    n.Attributes.Set("depth", "9", false);
    EXPECT_EQ(S(n.GetAttribute("DEPTH")), "5");
    EXPECT_EQ(S(n.GetAttribute("missing")), "");
}

TEST(XmlTree, FindPathCases) {
    Sample s;
    // An element "engine" outside <engines> that comes first in the document.
    clsXML doc(clsXML::kDocument, nullptr);
    clsXML* stray = doc.AddChild(clsXML::kElement, "engine");
    clsXML* engines = doc.AddChild(clsXML::kElement, "engines");
    clsXML* inner = engines->AddChild(clsXML::kElement, "engine");
    EXPECT_EQ(doc.FindPath("engines/engine", "", ""), inner);
    EXPECT_EQ(doc.FindPath("engine", "", ""), stray);

    // A segment is sought among all descendants, so "options/clock" works from the document
    // although options lies two levels down. The key search starts at the node the path found and
    // goes on below it: "engines/engine" stops at the first engine, a, so id=a gives a itself,
    // while id=b gives null because b is its sibling.
    struct Case {
        const char* path;
        const char* key;
        const char* value;
        clsXML* expected;
    } cases[] = {
        {"tourney", "", "", s.tourney},
        {"tourney/engines", "", "", s.engines},
        {"tourney/tourney/engines", "", "", s.engines},  // repeating a name keeps the node
        {"engines/", "", "", s.engines},                 // trailing "/" ends the path
        {"tourney//options", "", "", s.tourney},         // empty segment stops
        {"", "", "", nullptr},
        {"/tourney", "", "", nullptr},
        {"tourney/nothing", "", "", nullptr},
        {"options/clock", "", "", s.options->ChildAt(0)},
        {"engines", "id", "b", s.b},             // first descendant with the value
        {"engines/engine", "id", "a", s.a},      // the found node itself
        {"engines/engine", "id", "b", nullptr},  // a sibling is not considered
        {"engines", "id", "zzz", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.doc.FindPath(c.path, c.key, c.value), c.expected) << c.path << " " << c.key << "=" << c.value;
}

TEST(XmlTree, FindByAttributeEmptyValueMatchesNodeWithoutIt) {
    Sample s;
    // engines has no id, which reads as "" and matches at once. In the next line a has an id and
    // is passed over, so its child name is the first match.
    EXPECT_EQ(s.engines->FindByAttribute("id", ""), s.engines);
    EXPECT_EQ(s.a->FindByAttribute("id", ""), s.a->ChildAt(0));
    EXPECT_EQ(s.doc.FindByAttribute("id", "B"), s.b);
}

TEST(XmlTree, GetTextDistinguishesEmptyFromMissing) {
    Sample s;
    EXPECT_EQ(S(s.doc.GetText("engines/name", "dflt")), "A");
    // options exists but has no text, so the result is "" and the default is kept for paths that
    // find nothing.
    EXPECT_EQ(S(s.doc.GetText("options", "dflt")), "");
    EXPECT_EQ(S(s.doc.GetText("nowhere", "dflt")), "dflt");
}

TEST(XmlTree, FindAllCollectsPreorderWithoutOwning) {
    Sample s;
    clsXMLCollection list;
    EXPECT_FALSE(list.OwnsItems);
    EXPECT_EQ(s.doc.FindAll("engine", list), 2);
    EXPECT_EQ(list.GetAt(0), s.a);
    EXPECT_EQ(list.GetAt(1), s.b);

    clsXMLCollection self;
    EXPECT_EQ(s.a->FindAll("engine", self), 1);  // the node itself first
    EXPECT_EQ(self.GetAt(0), s.a);

    clsXMLCollection none;
    EXPECT_EQ(s.doc.FindAll("", none), 0);  // an empty name never matches the document

    // Found nodes belong to their tree, and a list that owned them would delete them a second
    // time. FindAll therefore refuses such a list and returns 0.
    clsXMLCollection owning;
    owning.OwnsItems = true;
    EXPECT_EQ(s.doc.FindAll("engine", owning), 0);
}

TEST(XmlTree, CloneIsDeepAndIndependent) {
    Sample s;
    clsXML other(clsXML::kDocument, nullptr);
    clsXML* copy = s.engines->Clone(&other);
    // Clone sets the parent pointer but does not enter the copy among the parent's children, so
    // the caller owns it until it is added, and this test deletes it.
    EXPECT_EQ(copy->Parent, &other);
    EXPECT_EQ(other.ChildCount(), 0);  // the caller adds it
    ASSERT_EQ(copy->ChildCount(), 2);
    EXPECT_NE(copy->ChildAt(0), s.a);
    EXPECT_EQ(copy->ChildAt(0)->Parent, copy);
    EXPECT_EQ(S(copy->ChildAt(0)->GetAttribute("id")), "a");
    EXPECT_EQ(S(copy->ChildAt(0)->ChildAt(0)->Text), "A");
    EXPECT_EQ(copy->ChildAt(1)->Kind, clsXML::kEmptyElement);
    s.a->Attributes.Set("id", "changed", true);
    EXPECT_EQ(S(copy->ChildAt(0)->GetAttribute("id")), "a");
    delete copy;
}

TEST(XmlTree, AppendChildrenCopiesInOrderAlsoFromItself) {
    Sample s;
    clsXML target(clsXML::kElement, nullptr);
    target.AddChild(clsXML::kElement, "own");
    EXPECT_EQ(target.AppendChildren(s.engines), &target);
    ASSERT_EQ(target.ChildCount(), 3);
    EXPECT_EQ(S(target.ChildAt(1)->GetAttribute("id")), "a");
    EXPECT_EQ(target.ChildAt(2)->Parent, &target);

    // Source and target are the same node. The 2 children present at the start are copied once,
    // giving 4; copies made on the way must not be copied again.
    s.engines->AppendChildren(s.engines);
    EXPECT_EQ(s.engines->ChildCount(), 4);
}

TEST(XmlTree, MergeClassSplitsReference) {
    struct Case {
        const char* item;
        const char* path;
        const char* key;
        const char* value;
    } cases[] = {
        {"a/b", "a/b", "", ""},
        {"a/b:id=x", "a/b", "id", "x"},
        {"a:id", "a", "id", ""},
        {":id=x", "", "id", "x"},
        {"a:=x", "a", "", "x"},
        {"a:k=x=y", "a", "k", "x=y"},
    };
    // The first "=" after the colon splits key from value, so "a:k=x=y" gives k and "x=y". Absent
    // parts come out empty, and Item keeps the whole reference.
    for (const Case& c : cases) {
        clsXML::clsMergeClass m(nullptr, c.item);
        EXPECT_EQ(S(m.Path), c.path) << c.item;
        EXPECT_EQ(S(m.Key), c.key) << c.item;
        EXPECT_EQ(S(m.Value), c.value) << c.item;
        EXPECT_EQ(S(m.Item), c.item);
    }
}
