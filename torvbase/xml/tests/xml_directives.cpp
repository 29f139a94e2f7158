// The vx: directives: include, merge, update, class, null and form tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "torvbase/xml/clsxml.h"
#include "torvbase/xml/tests/xml_test_util.h"

using namespace torvbase;
using xmltest::DataPath;
using xmltest::Dump;
using xmltest::S;

namespace {

// Checks what the vx: attributes do to a tree while a document is read. The fixture loads one data
// file before a test and At turns the node at a path into a Dump string, so those tests come down
// to string comparisons. The other tests parse their own text or files and compare the tree, the
// return code, where -1 means success, or the captured stdout, where the reader reports errors.
// FileDirectives is static state, so a test that changes it has to set it back.
class XmlDirectives : public testing::Test {
protected:
    clsXML doc{clsXML::kDocument, nullptr};
    void SetUp() override { ASSERT_EQ(doc.LoadFromFile(DataPath("xml_dir_main.xml").c_str()), -1); }
    std::string At(const char* path) {
        clsXML* n = doc.FindPath(path, "", "");
        return n ? Dump(*n) : "(missing)";
    }
};

}  // namespace

TEST_F(XmlDirectives, IncludeKeepsTheLastFileAndItsFreeText) {
    EXPECT_EQ(At("tourney/included"), "3:included{freetext}(2:engine[id=b1])");
}

TEST_F(XmlDirectives, BlankAfterCommaNamesAMissingFile) {
    EXPECT_EQ(At("tourney/blank"), "1:blank");
}

TEST_F(XmlDirectives, MergeMatchesByIdAndAddsTheRest) {
    EXPECT_EQ(At("tourney/engines"),
              "1:engines(1:engine[id=a1,depth=9,color=white](3:book[id=bk]{new} 2:nested[id=n1]) "
              "2:engine[id=a2] 2:engine[id=x9])");
}

// The outcome is the merge result above without x9: a1 takes the same attributes and both
// children, so a matched element is filled in full while a new top-level one stays out.
TEST_F(XmlDirectives, UpdateDropsUnmatchedTopLevelOnly) {
    EXPECT_EQ(At("tourney/updated"),
              "1:updated(1:engine[id=a1,depth=9,color=white](3:book[id=bk]{new} 2:nested[id=n1]) "
              "2:engine[id=a2])");
}

// w1 and w2 stand directly below players, with no node for their wrapper. Dump keeps attribute
// order, so time before depth in p1 and depth before time in w2 are part of the check. p2 stays
// kind 1 although it has text.
TEST_F(XmlDirectives, ClassAndNullWrapper) {
    EXPECT_EQ(At("tourney/players"),
              "1:players("
              "1:engine[id=p1,time=10,depth=5](3:option[name=Hash]{64}) "
              "1:engine[id=p2]{template text} "
              "1:engine[id=p3] "
              "2:engine[id=w1] "
              "1:engine[id=w2,depth=5,time=60](3:option[name=Hash]{64}) "
              "2:engine[id=last])");
}

TEST_F(XmlDirectives, FormTableFields) {
    EXPECT_EQ(At("tourney/fields"),
              "1:fields(2:field[id=idGame,type=integer] 2:field[id=White,type=string] "
              "2:field[id=Price,type=currency] 2:field[id=Short,type=])");
    EXPECT_EQ(At("tourney/nofields"), "1:nofields");
}

TEST(XmlDirectivesParse, ClassResolvesInOrderAndCopiesEmptyText) {
    clsXML doc(clsXML::kDocument, nullptr);
    ASSERT_EQ(doc.Parse("<r><t>tt<c/></t><a vx:class=\"t\"/><b vx:class=\"a\"/>"
                        "<x>keep</x><x vx:class=\"empty\"/><empty/></r>",
                        ""),
              -1);
    clsXMLCollection xs;
    doc.FindAll("x", xs);
    EXPECT_EQ(Dump(*doc.FindPath("r/a", "", "")), "1:a{tt}(2:c)");
    EXPECT_EQ(Dump(*doc.FindPath("r/b", "", "")), "1:b{tt}(2:c)");  // copies a as already filled
    EXPECT_EQ(Dump(*xs.GetAt(1)), "1:x");
}

TEST(XmlDirectivesParse, NoClassResolvedWhenParseFails) {
    clsXML doc(clsXML::kDocument, nullptr);
    EXPECT_NE(doc.Parse("<r><t>tt</t><a vx:class=\"t\"/></q>", ""), -1);
    EXPECT_EQ(Dump(doc), "0:");
}

// An element with a class directive has to be written as an empty tag, since the pair form fails.
// The second parse has no element t and still succeeds: a class name that finds nothing is no
// error.
TEST(XmlDirectivesParse, DirectiveElementWithEndTag) {
    clsXML doc(clsXML::kDocument, nullptr);
    EXPECT_NE(doc.Parse("<r><a vx:class=\"t\"></a></r>", ""), -1);
    EXPECT_EQ(doc.Parse("<r><a vx:class=\"t\"/></r>", ""), -1);
}

// The children of w move up into its place, and a still gets k=v and c from t. w2 has no children
// to move up, so it vanishes and leaves no copy of its class behind.
TEST(XmlDirectivesParse, ClassWithinNullWrapperSurvivesTheWrapper) {
    clsXML doc(clsXML::kDocument, nullptr);
    ASSERT_EQ(doc.Parse("<r><t k=\"v\"><c/></t><w vx:null=\"TRUE\"><a vx:class=\"t\"/><b/></w>"
                        "<w2 vx:null=\"true\" vx:class=\"t\"/><z/></r>",
                        ""),
              -1);
    EXPECT_EQ(Dump(doc), "0:(1:r(1:t[k=v](2:c) 1:a[k=v](2:c) 2:b 2:z))");
}

TEST(XmlDirectivesParse, ClassCopiesAreBounded) {
    // Each level copies the previous one twice: 2^40 nodes unless limited.
    std::string text = "<r><l0><x/></l0>";
    // l1 names l0 twice and so gets 2 copies of x, l2 gets 4 and l3 gets 8, while the text itself
    // stays short.
    for (int i = 1; i <= 40; ++i)
        text += "<l" + std::to_string(i) + " vx:class=\"l" + std::to_string(i - 1) + ",l" +
                std::to_string(i - 1) + "\"/>";
    text += "</r>";
    clsXML doc(clsXML::kDocument, nullptr);
    EXPECT_NE(doc.Parse(text.c_str(), ""), -1);
}

TEST(XmlDirectivesFiles, IncludeLoopsFailCleanly) {
    for (const char* name : {"xml_dir_self.xml", "xml_dir_loop_a.xml"}) {
        clsXML doc(clsXML::kDocument, nullptr);
        // GoogleTest allows one stdout capture at a time and prints its own failures to stdout, so
        // the capture has to end before the checks run.
        testing::internal::CaptureStdout();
        const int rc = doc.LoadFromFile(DataPath(name).c_str());
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(rc, -1) << name;
        EXPECT_NE(out.find(" line 1: file includes itself: "), std::string::npos) << out;
    }
}

TEST(XmlDirectivesFiles, FilesIncludedManyTimesAreBounded) {
    // Level k holds eight elements that each include level k+1: 8^7 reads
    // unless the nodes read from included files are limited.
    const std::string dir = xmltest::TempDir("fanout");
    for (int k = 0; k < 8; ++k) {
        std::string text = "<l>";
        for (int i = 0; i < 8; ++i) text += "<e vx:include=\"f" + std::to_string(k + 1) + ".xml\"/>";
        xmltest::WriteAll(dir + "/f" + std::to_string(k) + ".xml", text + "</l>");
    }
    xmltest::WriteAll(dir + "/f8.xml", "<l><end/></l>");
    clsXML doc(clsXML::kDocument, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_NE(doc.LoadFromFile((dir + "/f0.xml").c_str()), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("too many nodes"), std::string::npos);
    // A large document of its own is not limited.
    std::string big = "<r>";
    for (long i = 0; i < clsXML::kMaxNodes + 10; ++i) big += "<a/>";
    EXPECT_EQ(doc.Parse((big + "</r>").c_str(), ""), -1);
}

TEST(XmlDirectivesFiles, AbsoluteNamesAndSwitchingFilesOff) {
    const std::string dir = xmltest::TempDir("directives");
    xmltest::WriteAll(dir + "/inc.xml", "<l><found/></l>");
    const std::string text = "<r><a vx:include=\"" + dir + "/inc.xml\"/><b vx:include=\"inc.xml\"/></r>";
    clsXML doc(clsXML::kDocument, nullptr);
    // The second argument is the folder for relative names. With /elsewhere the absolute name
    // still finds its file, while b finds none and stays empty without failing the parse.
    ASSERT_EQ(doc.Parse(text.c_str(), "/elsewhere"), -1);
    EXPECT_EQ(Dump(doc), "0:(1:r(1:a(2:found) 1:b))");
    ASSERT_EQ(doc.Parse(text.c_str(), dir.c_str()), -1);
    EXPECT_EQ(Dump(doc), "0:(1:r(1:a(2:found) 1:b(2:found)))");

    clsXML::FileDirectives = false;
    ASSERT_EQ(doc.Parse(text.c_str(), dir.c_str()), -1);
    clsXML::FileDirectives = true;
    EXPECT_EQ(Dump(doc), "0:(1:r(1:a 1:b))");
}

TEST(XmlDirectivesFiles, IncludeChainsAreLimitedAndSeparatorsJoined) {
    const std::string dir = xmltest::TempDir("chain");
    std::filesystem::create_directories(dir + "/sub");
    // Starting at c0 the chain is n + 1 files long, which is kMaxFileDepth + 5 and too deep.
    // Starting at c15 it is n - 14 files, or kMaxFileDepth - 10, and fits.
    const int n = clsXML::kMaxFileDepth + 4;
    // The files lie in sub yet name each other with sub in front: names are joined to the folder
    // given to Parse, not to the folder of the including file.
    for (int k = 0; k < n; ++k)
        xmltest::WriteAll(dir + "/sub/c" + std::to_string(k) + ".xml",
                          "<l><e vx:include=\"sub\\c" + std::to_string(k + 1) + ".xml\"/></l>");
    xmltest::WriteAll(dir + "/sub/c" + std::to_string(n) + ".xml", "<l><end/></l>");
    clsXML doc(clsXML::kDocument, nullptr);
    // A short chain reads through (names written with "\\" are joined with
    // the platform separator).
    ASSERT_EQ(doc.Parse("<r vx:include=\"sub\\c15.xml\"/>", dir.c_str()), -1);
    clsXMLCollection ends;
    EXPECT_EQ(doc.FindAll("end", ends), 1);
    // A chain deeper than the limit fails as a whole.
    EXPECT_NE(doc.Parse("<r vx:include=\"sub/c0.xml\"/>", dir.c_str()), -1);
}

TEST(XmlDirectivesFiles, ErrorInIncludedFileKeepsWhatWasRead) {
    const std::string dir = xmltest::TempDir("incerror");
    xmltest::WriteAll(dir + "/bad.xml", "<l><ok/><broken></oops></l>");
    xmltest::WriteAll(dir + "/main.xml", "<r>\n<a vx:include=\"bad.xml\"/>\n<b/>\n</q>");
    clsXML doc(clsXML::kDocument, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_NE(doc.LoadFromFile((dir + "/main.xml").c_str()), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Dump(doc), "0:");
    EXPECT_NE(out.find(" line 4: end tag </q> does not close <r>"), std::string::npos) << out;

    // Now the load succeeds although bad.xml is still broken: its syntax error does not fail the
    // including document, and a keeps ok, which was complete before the error.
    xmltest::WriteAll(dir + "/main.xml", "<r><a vx:include=\"bad.xml\"/><b/></r>");
    EXPECT_EQ(doc.LoadFromFile((dir + "/main.xml").c_str()), -1);
    EXPECT_EQ(Dump(doc), "0:(1:r(1:a(2:ok) 2:b))");
}

TEST(XmlDirectivesFiles, MergeAndUpdateCalledDirectly) {
    clsXML base(clsXML::kDocument, nullptr);
    ASSERT_EQ(base.Parse("<e id=\"1\" v=\"old\"/><e id=\"2\"/>", ""), -1);
    clsXML other("<e id=\"1\" v=\"new\" w=\"x\"/><e id=\"3\"/>", "");
    clsXML updated(clsXML::kDocument, nullptr);
    updated.Parse("<e id=\"1\" v=\"old\"/><e id=\"2\"/>", "");
    // For id 1 the value of v is replaced in place and w is added behind it, id 2 is untouched and
    // id 3 is appended. With true as the last argument, as below, id 3 is left out.
    EXPECT_EQ(base.Merge(&other, "id", false), &base);
    EXPECT_EQ(Dump(base), "0:(2:e[id=1,v=new,w=x] 2:e[id=2] 2:e[id=3])");
    updated.Merge(&other, "id", true);
    EXPECT_EQ(Dump(updated), "0:(2:e[id=1,v=new,w=x] 2:e[id=2])");
    EXPECT_EQ(base.Merge(nullptr, "id", false), &base);
}
