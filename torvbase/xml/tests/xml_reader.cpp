// The XML reader: text to tree, results and errors.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "torvbase/xml/clsxml.h"
#include "torvbase/xml/tests/xml_test_util.h"

using namespace torvbase;
using xmltest::Dump;
using xmltest::S;

namespace {

// Checks how XML text becomes a tree and what the reader reports when it cannot build one.
// ParseDump parses into a fresh document and renders the result even after a failure, so a table
// row can state both the outcome and the tree that is left. Parse and LoadFromFile return -1 on
// success and another number on failure. For a missing or broken file LoadFromFile also prints a
// message to stdout, which the tests capture and compare word for word.
struct ParseCase {
    const char* name;
    const char* input;
    bool ok;
    const char* tree;  // Dump of the document; null: not checked
};

std::string ParseDump(const std::string& text, int* rc = nullptr) {
    clsXML doc(clsXML::kDocument, nullptr);
    const int r = doc.Parse(text.c_str(), "");
    if (rc) *rc = r;
    return Dump(doc);
}

}  // namespace

TEST(XmlReader, ParseTable) {
    // The number before a name in the tree is the node kind: 0 document, 1 element, 2 empty tag, 3
    // element with text, 4 instruction or declaration, 5 comment. White space shrinks to one blank
    // inside an ordinary text piece and is dropped at its ends, and pieces are joined without a
    // blank, so "one two" and "three" give "one twothree". In "<a><b></>rest" the nameless end tag
    // closes b, so rest lands in a, which may stay open at the end of the input.
    const ParseCase cases[] = {
        {"element with text", "<a>hi</a>", true, "0:(3:a{hi})"},
        {"empty pair", "<a></a>", true, "0:(1:a)"},
        {"empty tag", "<a/>", true, "0:(2:a)"},
        {"attributes kept in order, names may repeat", "<e b=\"1\" a='2' b=\"3\"/>", true,
         "0:(2:e[b=1,a=2,b=3])"},
        {"blanks around = ", "<e a = \"1\"  b =\n'2'/>", true, "0:(2:e[a=1,b=2])"},
        {"attribute without value", "<e flag/>", true, "0:(2:e[flag=])"},
        {"white space folded, text pieces joined", "<a>\n  one\t two <b/> three  </a>", true,
         "0:(3:a{one twothree}(2:b))"},
        {"text outside the root keeps the document kind", "lead<a/>tail", true, "0:{leadtail}(2:a)"},
        {"nested", "<a><b><c>x</c></b><b/></a>", true, "0:(1:a(1:b(3:c{x}) 2:b))"},
        {"end tag any case", "<Engine></ENGINE>", true, "0:(1:Engine)"},
        {"empty end tag closes anything", "<a><b></>rest", true, "0:(3:a{rest}(1:b))"},
        {"declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>", true,
         "0:(4:xml[version=1.0,encoding=UTF-8] 2:r)"},
        {"comment is a unit, markup inside stays in it", "<r><!-- <engine/> --></r>", true,
         "0:(1:r(5:!-- <engine/> --))"},
        {"comment holding > and quotes", "<r><!-- a > \" b --><x/></r>", true,
         "0:(1:r(5:!-- a > \" b -- 2:x))"},
        {"processing instruction with > inside", "<r><?pi a > b?></r>", true, "0:(1:r(4:pi[a=,>=,b=]))"},
        {"doctype with internal subset", "<!DOCTYPE d [ <!ELEMENT d (#PCDATA)> <!ENTITY e \"]>\"> ]><d/>", true,
         nullptr},
        {"quote in text hides nothing", "<a>say \"hi</a><b/>", true, "0:(3:a{say \"hi} 2:b)"},
        {"single quote in text", "<a>it's</a>", true, "0:(3:a{it's})"},
        {"> inside a quoted value", "<a v=\"x>y\" w='p>q'/>", true, "0:(2:a[v=x>y,w=p>q])"},
        {"entities decoded in text and values", "<a v=\"&lt;&amp;&quot;&apos;&gt;\">&amp;&#65;&#x42;&#x20AC;</a>",
         true, "0:(3:a[v=<&\"'>]{&AB\xE2\x82\xAC})"},
        {"numeric references of any length", "<a v=\"&#0000000065;\">&#x000000000042;&#00000000000000000000067;</a>",
         true, "0:(3:a[v=A]{BC})"},
        {"references to white space", "<a v=\"1&#10;2&#9;3\">x&#13;&#10;y</a>", true, "0:(3:a[v=1\n2\t3]{x\r\ny})"},
        {"reference past the last code point", "<a>&#x110000; &#99999999999999999999;</a>", true,
         "0:(3:a{&#x110000; &#99999999999999999999;})"},
        {"unknown or broken references stay", "<a>&nbsp; &#xZZ; &amp &#0;</a>", true,
         "0:(3:a{&nbsp; &#xZZ; &amp &#0;})"},
        {"CDATA is text, kept as written", "<a>x<![CDATA[<b> &amp; ]]>y</a>", true, "0:(3:a{x<b> &amp; y})"},
        {"CDATA of one <", "<a><![CDATA[<]]></a>", true, "0:(3:a{<})"},
        {"byte-order mark skipped", "\xEF\xBB\xBF<a/>", true, "0:(2:a)"},
        {"unclosed element is tolerated", "<a><b>x", true, "0:(1:a(3:b{x}))"},
        {"stray > is text", "<a>1 > 0</a>", true, "0:(3:a{1 > 0})"},
        // failures
        {"end tag that closes nothing", "<a></b>", false, "0:"},
        {"end tag at top level", "</a>", false, "0:"},
        {"unterminated tag", "<a b=\"1\"", false, "0:"},
        {"unterminated quoted value", "<a b=\"1>text</a>", false, "0:"},
        {"unterminated comment", "<a><!-- x </a>", false, "0:"},
        {"unterminated CDATA", "<a><![CDATA[ x </a>", false, "0:"},
        {"unterminated instruction", "<?xml version", false, "0:"},
        {"< inside a tag", "<a <b>", false, "0:"},
        {"children before an error stay", "<r/><a></b>", false, "0:(2:r)"},
    };
    for (const ParseCase& c : cases) {
        int rc = 0;
        const std::string tree = ParseDump(c.input, &rc);
        // The failure code depends on where in the text the error lies, so a row states just
        // success or failure and the number goes into the message.
        EXPECT_EQ(rc == -1, c.ok) << c.name << " rc=" << rc;
        if (c.tree) {
            EXPECT_EQ(tree, c.tree) << c.name;
        }
    }
}

TEST(XmlReader, FailureCodeIsTheTokenIndex) {
    clsXML doc(clsXML::kDocument, nullptr);
    // tokens: < a > < /b > ... the end tag's ">" is token 5, reading stops past it
    EXPECT_EQ(doc.Parse("<a></b>", ""), 6);
    // Here "<" and "a" are tokens 0 and 1 and the input ends inside the tag, so the code is 2, the
    // index just past the last token.
    EXPECT_EQ(doc.Parse("<a", ""), 2);
}

TEST(XmlReader, ParseReplacesChildrenOnly) {
    clsXML node(clsXML::kElement, nullptr);
    node.Name = "keep";
    node.Attributes.Set("k", "v", false);
    node.AddChild(clsXML::kElement, "old");
    // The node keeps its kind, name and attributes while the old child goes away, so parsing into
    // a filled node replaces its content and does not add to it.
    EXPECT_EQ(node.Parse("<new/>", ""), -1);
    EXPECT_EQ(Dump(node), "1:keep[k=v](2:new)");
}

TEST(XmlReader, NestingDepthIsLimited) {
    auto nested = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "<a>";
        for (int i = 0; i < n; ++i) s += "</a>";
        return s;
    };
    clsXML doc(clsXML::kDocument, nullptr);
    // kMaxDepth itself is still allowed and one more level fails. The last text nests 100000 deep
    // in 700000 bytes, so the limit has to stop the reader before its stack runs out.
    EXPECT_EQ(doc.Parse(nested(clsXML::kMaxDepth).c_str(), ""), -1);
    EXPECT_NE(doc.Parse(nested(clsXML::kMaxDepth + 1).c_str(), ""), -1);
    EXPECT_NE(doc.Parse(nested(100000).c_str(), ""), -1);  // no stack overflow
}

TEST(XmlReader, LoadFromFileReadsFixture) {
    clsXML doc(clsXML::kDocument, nullptr);
    ASSERT_EQ(doc.LoadFromFile(xmltest::DataPath("xml_tourney.xml").c_str()), -1);
    clsXML* engines = doc.FindPath("tourney/engines", "", "");
    ASSERT_NE(engines, nullptr);
    clsXMLCollection list;
    EXPECT_EQ(engines->FindAll("engine", list), 2);
    // References are already decoded in the tree, so callers get & and < as plain characters.
    EXPECT_EQ(S(list.GetAt(1)->GetAttribute("name")), "Fritz & Co");
    EXPECT_EQ(S(doc.GetText("tourney/pgn/header", "")), "Round <1>");
    EXPECT_EQ(S(doc.FindPath("tourney", "", "")->GetAttribute("rounds")), "4");
}

TEST(XmlReader, MissingFileFailsWithMessage) {
    clsXML doc(clsXML::kDocument, nullptr);
    // This child must be gone afterwards: a load that finds no file still empties the document.
    doc.AddChild(clsXML::kElement, "old");
    testing::internal::CaptureStdout();
    const int rc = doc.LoadFromFile("/nonexistent/velmora.xml");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(rc, -1);
    EXPECT_EQ(out, "# file not found: /nonexistent/velmora.xml\n");
    EXPECT_EQ(doc.ChildCount(), 0);
}

TEST(XmlReader, BrokenFileFailsWithErrorLine) {
    const std::string dir = xmltest::TempDir("reader");
    const std::string path = dir + "/broken.xml";
    // engines is still open when </tourney> arrives on the third line, so that end tag fails
    // instead of closing both elements. The message repeats the path as it was passed in.
    xmltest::WriteAll(path, "<tourney>\n<engines>\n</tourney>\n");
    clsXML doc(clsXML::kDocument, nullptr);
    testing::internal::CaptureStdout();
    const int rc = doc.LoadFromFile(path.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(rc, -1);
    EXPECT_EQ(out, "# xml error in " + path + " line 3: end tag </tourney> does not close <engines>\n");
}

// The document reader takes only regular files: a pipe without a writer, a
// folder and an endless device are refused at once.
TEST(XmlReader, LoadFromFileTakesOnlyRegularFiles) {
    const std::string dir = xmltest::TempDir("regular_only");
    const std::string fifo = dir + "/pipe.xml";
    // The folder outlives a test run and mkfifo fails when the name exists, so a pipe left from an
    // earlier run goes first. Removing a name that is not there is no error.
    std::filesystem::remove(fifo);
    ASSERT_EQ(std::system(("mkfifo '" + fifo + "'").c_str()), 0);
    std::vector<std::string> refused = {fifo, dir};
    for (const char* device : {"/dev/zero", "/dev/urandom"})
        if (std::filesystem::exists(device)) refused.push_back(device);
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        const auto start = std::chrono::steady_clock::now();
        torvbase::clsXML doc(torvbase::clsXML::kDocument, nullptr);
        ::testing::internal::CaptureStdout();
        EXPECT_NE(doc.LoadFromFile(path.c_str()), -1);
        ::testing::internal::GetCapturedStdout();
        // Opening a pipe for reading normally blocks until a writer comes, which would hang the
        // load above; this bound catches a reader that works through an endless device for a while
        // before it gives up.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
}
