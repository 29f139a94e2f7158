// The XML writer: exact bytes, escaping, and load/save round trips.
#include <gtest/gtest.h>

#include <string>

#include "torvbase/clsxml.h"
#include "torvbase/tests/xml_test_util.h"

using namespace torvbase;
using xmltest::Dump;
using xmltest::S;

// Compares the complete output, so indentation by tabs, CR LF line ends and the spacing inside
// tags are all fixed here. The document node writes no tag of its own.
TEST(XmlWriter, ExactBytes) {
    clsXML doc(clsXML::kDocument, nullptr);
    clsXML* t = doc.AddChild(clsXML::kElement, "tourney");
    t->Attributes.Set("name", "A&B <x>", false);
    clsXML* engines = t->AddChild(clsXML::kElement, "engines");
    clsXML* e = engines->AddChild(clsXML::kEmptyElement, "engine");
    e->Attributes.Set("id", "1", false);
    e->Attributes.Set("id", "2", false);  // a repeated name is written twice
    engines->AddChild(clsXML::kElement, "none");
    clsXML* text = t->AddChild(clsXML::kTextElement, "title");
    text->Text = "Round \"1\" & 'two'";
    clsXML* pi = t->AddChild(clsXML::kInstruction, "pi");
    pi->Attributes.Set("a", "b", false);
    clsXML* cd = t->AddChild(clsXML::kCData, "");
    // "]]>" would end the section early. The writer closes it after "]]" and opens a new one that
    // starts with ">", so the text survives when the two are joined.
    cd->Text = "<raw> & ]]> end";
    EXPECT_EQ(S(doc.ToString()),
              "<tourney name=\"A&amp;B &lt;x&gt;\">\r\n"
              "\t<engines>\r\n"
              "\t\t<engine id=\"1\" id=\"2\"/>\r\n"
              "\t\t<none />\r\n"
              "\t</engines>\r\n"
              "\t<title>Round &quot;1&quot; &amp; &apos;two&apos;</title>\r\n"
              "\t<?pi a=\"b\"?>\r\n"
              "\t<![CDATA[<raw> & ]]]]><![CDATA[> end]]>\r\n"
              "</tourney>\r\n");
}

TEST(XmlWriter, SingleElementAndNames) {
    clsXML doc(clsXML::kDocument, nullptr);
    // "--" in a name comes out as "==", in the opening and the closing tag alike.
    doc.AddChild(clsXML::kElement, "a--b")->Attributes.Set("k", "v", false);
    EXPECT_EQ(S(doc.ToString()), "<a==b k=\"v\" />\r\n");

    clsXML t(clsXML::kDocument, nullptr);
    clsXML* x = t.AddChild(clsXML::kTextElement, "x--y");
    x->Text = "t";
    // With both text and a child, the text follows the opening tag directly and the child comes
    // after it on the same line.
    x->AddChild(clsXML::kEmptyElement, "c");
    EXPECT_EQ(S(t.ToString()), "<x==y>t\t<c/>\r\n</x==y>\r\n");
}

TEST(XmlWriter, CommentsAndDeclarationsWrittenAsRead) {
    clsXML doc(clsXML::kDocument, nullptr);
    // Parse returns -1 when it finds no error.
    ASSERT_EQ(doc.Parse("<!DOCTYPE r [<!ELEMENT r ANY>]><r><!-- note --></r>", ""), -1);
    const std::string text = S(doc.ToString());
    EXPECT_EQ(text, "<!DOCTYPE r [<!ELEMENT r ANY>]>\r\n<r>\r\n\t<!-- note -->\r\n</r>\r\n");
    clsXML again(clsXML::kDocument, nullptr);
    // Parsing the output again must give the same tree, so the line breaks and tabs added by the
    // writer may not turn into content.
    ASSERT_EQ(again.Parse(text.c_str(), ""), -1);
    EXPECT_EQ(Dump(again), Dump(doc));

    clsXML made(clsXML::kDocument, nullptr);
    made.AddChild(clsXML::kComment, "")->Text = " made ";
    EXPECT_EQ(S(made.ToString()), "<!-- made -->\r\n");
}

// The content decides the form, not the declared kind: an empty element that gained a child gets a
// closing tag, and a plain element with Text writes that text.
TEST(XmlWriter, KindsThatNoLongerFitReadBackTheSame) {
    clsXML doc(clsXML::kDocument, nullptr);
    clsXML* a = doc.AddChild(clsXML::kEmptyElement, "a");
    a->AddChild(clsXML::kEmptyElement, "child");
    clsXML* b = doc.AddChild(clsXML::kElement, "b");
    b->Text = "template text";
    EXPECT_EQ(S(doc.ToString()), "<a>\r\n\t<child/>\r\n</a>\r\n<b>template text</b>\r\n");
}

TEST(XmlWriter, RoundTripKeepsEntitiesAndTree) {
    const std::string src = xmltest::ReadAll(xmltest::DataPath("xml_tourney.xml"));
    clsXML doc(clsXML::kDocument, nullptr);
    ASSERT_EQ(doc.Parse(src.c_str(), ""), -1);
    const std::string once = S(doc.ToString());
    EXPECT_NE(once.find("Fritz &amp; Co"), std::string::npos);
    // "&amp;amp;" would show that an entity was kept undecoded on reading and then escaped a
    // second time.
    EXPECT_EQ(once.find("&amp;amp;"), std::string::npos);
    clsXML again(clsXML::kDocument, nullptr);
    ASSERT_EQ(again.Parse(once.c_str(), ""), -1);
    EXPECT_EQ(Dump(again), Dump(doc));
    // Writing is stable: a second load and save changes no byte.
    EXPECT_EQ(S(again.ToString()), once);
}

TEST(XmlWriter, SaveToFile) {
    const std::string dir = xmltest::TempDir("writer");
    const std::string path = dir + "/out.xml";
    clsXML doc(clsXML::kDocument, nullptr);
    doc.AddChild(clsXML::kEmptyElement, "a");
    EXPECT_TRUE(doc.SaveToFile(path.c_str()));
    EXPECT_EQ(xmltest::ReadAll(path), "<a/>\r\n");

    // Saving a document without children reports failure but still empties the file, so the
    // earlier "<a/>" is lost.
    clsXML empty(clsXML::kDocument, nullptr);
    EXPECT_FALSE(empty.SaveToFile(path.c_str()));
    EXPECT_EQ(xmltest::ReadAll(path), "");  // emptied
    EXPECT_FALSE(doc.SaveToFile((dir + "/no/such/dir/x.xml").c_str()));
}
