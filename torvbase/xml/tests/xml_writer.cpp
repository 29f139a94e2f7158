// The XML writer: exact bytes, escaping, and load/save round trips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "torvbase/xml/clsxml.h"
#include "torvbase/platform/filesystem.h"
#include "torvbase/xml/tests/xml_test_util.h"

using namespace torvbase;
using xmltest::Dump;
using xmltest::S;

// Checks the text that ToString and SaveToFile produce, byte for byte where layout and escaping
// matter. Children go on their own lines, indented by one tab for each level, and lines end in CR
// LF. The round-trip tests chain reader and writer: they parse, write, parse again and compare
// both the Dump of the trees and the second output with the first. The last test compares with
// another XML program when that is installed.
TEST(XmlWriter, ExactBytes) {
    clsXML doc(clsXML::kDocument, nullptr);
    clsXML* t = doc.AddChild(clsXML::kElement, "tourney");
    t->Attributes.Set("name", "A&B <x>", false);
    clsXML* engines = t->AddChild(clsXML::kElement, "engines");
    clsXML* e = engines->AddChild(clsXML::kEmptyElement, "engine");
    e->Attributes.Set("id", "1", false);
    e->Attributes.Set("id", "2", false);  // a repeated name is written twice
    // An element of kind kElement without content is written with a blank before the slash, unlike
    // the kEmptyElement above it.
    engines->AddChild(clsXML::kElement, "none");
    clsXML* text = t->AddChild(clsXML::kTextElement, "title");
    text->Text = "Round \"1\" & 'two'";
    clsXML* pi = t->AddChild(clsXML::kInstruction, "pi");
    pi->Attributes.Set("a", "b", false);
    clsXML* cd = t->AddChild(clsXML::kCData, "");
    // "]]>" would end the section early, so the writer cuts it in two: the first section ends
    // after "]]" and a second one starts with ">".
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
    // A double hyphen in a name is written as "==", in the start tag and, as the next case shows,
    // in the end tag too.
    doc.AddChild(clsXML::kElement, "a--b")->Attributes.Set("k", "v", false);
    EXPECT_EQ(S(doc.ToString()), "<a==b k=\"v\" />\r\n");

    clsXML t(clsXML::kDocument, nullptr);
    clsXML* x = t.AddChild(clsXML::kTextElement, "x--y");
    x->Text = "t";
    x->AddChild(clsXML::kEmptyElement, "c");
    EXPECT_EQ(S(t.ToString()), "<x==y>t\t<c/>\r\n</x==y>\r\n");
}

TEST(XmlWriter, CommentsAndDeclarationsWrittenAsRead) {
    clsXML doc(clsXML::kDocument, nullptr);
    ASSERT_EQ(doc.Parse("<!DOCTYPE r [<!ELEMENT r ANY>]><r><!-- note --></r>", ""), -1);
    const std::string text = S(doc.ToString());
    EXPECT_EQ(text, "<!DOCTYPE r [<!ELEMENT r ANY>]>\r\n<r>\r\n\t<!-- note -->\r\n</r>\r\n");
    clsXML again(clsXML::kDocument, nullptr);
    ASSERT_EQ(again.Parse(text.c_str(), ""), -1);
    EXPECT_EQ(Dump(again), Dump(doc));

    // A comment that was read holds its markup in Name, while one made in code has an empty name
    // and its words in Text. The writer has to handle both forms.
    clsXML made(clsXML::kDocument, nullptr);
    made.AddChild(clsXML::kComment, "")->Text = " made ";
    EXPECT_EQ(S(made.ToString()), "<!-- made -->\r\n");
}

TEST(XmlWriter, KindsThatNoLongerFitReadBackTheSame) {
    clsXML doc(clsXML::kDocument, nullptr);
    // The writer goes by content where the kind no longer fits: an empty element that got a child
    // is written as a pair, and a plain element with text goes on one line.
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
    // "&amp;amp;" would mean that an escaped & was escaped a second time.
    EXPECT_EQ(once.find("&amp;amp;"), std::string::npos);
    clsXML again(clsXML::kDocument, nullptr);
    ASSERT_EQ(again.Parse(once.c_str(), ""), -1);
    EXPECT_EQ(Dump(again), Dump(doc));
    EXPECT_EQ(S(again.ToString()), once);
}

// Load, save, load: the second load gives the tree of the first, and saving
// it again gives the same bytes.
TEST(XmlWriter, LoadSaveLoadKeepsTheTree) {
    // Line feeds given as references survive the first load, so the save must not write them as
    // bare line feeds in text, which the second load would fold into blanks. In CDATA the line
    // feed and the tab become one blank each and are not folded, hence two blanks between "two"
    // and "blanks". Beside CDATA, "x " loses its end blank, but the blanks inside " y " stay,
    // which gives "x y z".
    struct Case {
        const char* name;
        const char* input;
        const char* tree;  // Dump after the first load
    } cases[] = {
        {"attribute without a value beside others", "<engine name=\"x\" active protocol=\"uci\"/>",
         "0:(2:engine[name=x,active=,protocol=uci])"},
        {"processing instruction with bare words", "<?pi some data?><r/>", "0:(4:pi[some=,data=] 2:r)"},
        {"references to LF, CR and TAB", "<a v=\"1&#10;2&#13;3&#9;4\">x&#10;y&#9;z&#13;</a>",
         "0:(3:a[v=1\n2\r3\t4]{x\ny\tz\r})"},
        {"CDATA white space", "<a><![CDATA[  two\n\tblanks  ]]></a>", "0:(3:a{  two  blanks  })"},
        {"CDATA beside text", "<a>x <![CDATA[ y ]]> z</a>", "0:(3:a{x y z})"},
        {"zero-padded references", "<a>&#00065;&#x0042;</a>", "0:(3:a{AB})"},
    };
    for (const Case& c : cases) {
        clsXML first(clsXML::kDocument, nullptr);
        ASSERT_EQ(first.Parse(c.input, ""), -1) << c.name;
        EXPECT_EQ(Dump(first), c.tree) << c.name;
        const std::string saved = S(first.ToString());
        clsXML second(clsXML::kDocument, nullptr);
        ASSERT_EQ(second.Parse(saved.c_str(), ""), -1) << c.name << ": " << saved;
        EXPECT_EQ(Dump(second), Dump(first)) << c.name << ": " << saved;
        EXPECT_EQ(S(second.ToString()), saved) << c.name;
    }
    // Bare words of an instruction come back as bare words, while an attribute without a value on
    // an element gains ="" when written.
    clsXML pi(clsXML::kDocument, nullptr);
    ASSERT_EQ(pi.Parse("<?pi some data?>", ""), -1);
    EXPECT_EQ(S(pi.ToString()), "<?pi some data?>\r\n");
    clsXML element(clsXML::kDocument, nullptr);
    ASSERT_EQ(element.Parse("<e flag/>", ""), -1);
    EXPECT_EQ(S(element.ToString()), "<e flag=\"\"/>\r\n");
}

TEST(XmlWriter, SaveToFile) {
    const std::string dir = xmltest::TempDir("writer");
    const std::string path = dir + "/out.xml";
    clsXML doc(clsXML::kDocument, nullptr);
    doc.AddChild(clsXML::kEmptyElement, "a");
    EXPECT_TRUE(doc.SaveToFile(path.c_str()));
    EXPECT_EQ(xmltest::ReadAll(path), "<a/>\r\n");

    // Saving a document without content returns false, yet the file written just before is
    // emptied, so a false result does not mean that the old file is intact.
    clsXML empty(clsXML::kDocument, nullptr);
    EXPECT_FALSE(empty.SaveToFile(path.c_str()));
    EXPECT_EQ(xmltest::ReadAll(path), "");  // emptied
    EXPECT_FALSE(doc.SaveToFile((dir + "/no/such/dir/x.xml").c_str()));
}

namespace {

// What xmllint reads as the string value of an XPath in a file.
std::string XmllintString(const std::string& file, const std::string& xpath, const std::string& out) {
    // The arguments stand in single quotes for the shell, so none of them may hold one. Error
    // output goes to the same file as the result.
    const std::string command = "xmllint --xpath '" + xpath + "' '" + file + "' > '" + out + "' 2>&1";
    // EXPECT is used because ASSERT needs a function that returns void.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return xmltest::ReadAll(out);
}

}  // namespace

// A document declared as ISO-8859-1 is held in UTF-8 and written as UTF-8
// under a UTF-8 declaration, so another reader gets the same characters.
TEST(XmlWriter, Latin1DocumentKeepsItsText) {
    const std::string dir = xmltest::TempDir("latin1");
    const std::string source = dir + "/latin1.xml";
    const std::string saved = dir + "/saved.xml";
    xmltest::WriteAll(source,
                      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                      "<r name=\"caf\xE9\">na\xEFve &#8364; \xBD</r>\n");
    clsXML doc(clsXML::kDocument, nullptr);
    ASSERT_EQ(doc.LoadFromFile(source.c_str()), -1);
    // Child 0 is the XML declaration, so the root element is child 1.
    const clsXML* r = doc.ChildAt(1);
    ASSERT_NE(r, nullptr);
    // The Latin-1 byte E9 becomes the UTF-8 pair C3 A9. In the text below, the reference 8364
    // gives the three bytes E2 82 AC whatever the declared encoding is.
    EXPECT_EQ(S(r->GetAttribute("name")), "caf\xC3\xA9");
    EXPECT_EQ(S(r->Text), "na\xC3\xAFve \xE2\x82\xAC \xC2\xBD");
    ASSERT_TRUE(doc.SaveToFile(saved.c_str()));
    const std::string written = xmltest::ReadAll(saved);
    EXPECT_EQ(written.find("ISO-8859-1"), std::string::npos) << written;
    EXPECT_NE(written.find("encoding=\"UTF-8\""), std::string::npos) << written;

    // The skip comes after the checks that need no other program, so those still run where xmllint
    // is absent.
    if (platform::ResolveProgram("xmllint").empty()) GTEST_SKIP() << "xmllint not installed (libxml2-utils)";
    const std::string out = dir + "/xpath.txt";
    for (const char* xpath : {"string(/r)", "string(/r/@name)"}) {
        const std::string before = XmllintString(source, xpath, out);
        EXPECT_EQ(XmllintString(saved, xpath, out), before) << xpath;
    }
    EXPECT_EQ(XmllintString(saved, "string(/r)", out), S(r->Text) + "\n");  // xmllint ends the line
}
