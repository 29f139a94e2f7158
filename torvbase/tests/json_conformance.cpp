// JSON and XML conformance cases: the copied JSON cases always, and the whole
// public suites when VELMORA_JSON_SUITE (the test_parsing folder) or
// VELMORA_XML_SUITE (the xmltest folder of the W3C suite) name them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "torvbase/clsjson.h"
#include "torvbase/clsxml.h"
#include "torvbase/tests/xml_test_util.h"

using namespace torvbase;
namespace fs = std::filesystem;

namespace {

// The size is passed along, so a NUL byte inside a case file reaches the parser instead of ending
// the text early.
clsString Text(const std::string& s) {
    clsString t;
    t.Assign(static_cast<int>(s.size()), s.data());
    return t;
}

// Reads a JSON case the way LoadJSON does; true when every token was good.
bool JsonAccepted(const std::string& path) {
    clsJSON root;
    // Anything the parse prints is captured and dropped, so rejected cases don't fill the test
    // log.
    testing::internal::CaptureStdout();
    // ParseText answers -1 when it met no error; any other value counts as a rejection.
    const bool ok = root.ParseText(Text(xmltest::ReadAll(path))) == -1;
    testing::internal::GetCapturedStdout();
    clsString xml, indent;
    // The tree is written out even after a failed parse, so whatever was built up to the error
    // must still give XML that parses. A failure here is reported on the spot and leaves the
    // returned verdict as it is.
    root.WriteXML(xml, indent);
    clsXML doc(clsXML::kDocument, nullptr);
    EXPECT_EQ(doc.Parse(xml, ""), -1) << "XML of " << path;
    return ok;
}

// Looks in the folder itself, not below it. The directory iterator gives no fixed order, so the
// paths are sorted to keep runs comparable.
std::vector<fs::path> Files(const fs::path& dir, const std::string& prefix, const std::string& ext) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // With 0 as the start, rfind can match at the front alone, so this is a prefix test; an
        // empty prefix matches every name.
        if (name.rfind(prefix, 0) == 0 && e.path().extension() == ext) out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(JsonConformance, CopiedCases) {
    const fs::path data(VELMORA_TEST_DATA);
    int y = 0, n = 0;
    for (const fs::path& p : Files(data, "json_suite_y_", ".json")) {
        EXPECT_TRUE(JsonAccepted(p.string())) << p;
        ++y;
    }
    for (const fs::path& p : Files(data, "json_suite_n_", ".json")) {
        EXPECT_FALSE(JsonAccepted(p.string())) << p;
        ++n;
    }
    // The verdict of these cases is ignored, but the XML check inside JsonAccepted still applies
    // to them.
    for (const fs::path& p : Files(data, "json_suite_i_", ".json")) JsonAccepted(p.string());
    // A folder without matching files would run no case and pass, so both groups must have had at
    // least one.
    EXPECT_GT(y, 0);
    EXPECT_GT(n, 0);
}

TEST(JsonConformance, WholeSuite) {
    const char* dir = std::getenv("VELMORA_JSON_SUITE");
    if (!dir) GTEST_SKIP() << "VELMORA_JSON_SUITE not set";
    int rejected = 0, nCount = 0;
    for (const fs::path& p : Files(dir, "y_", ".json")) EXPECT_TRUE(JsonAccepted(p.string())) << p;
    // Unlike the copied cases, an accepted n_ case is counted here and doesn't fail the test.
    for (const fs::path& p : Files(dir, "n_", ".json")) {
        ++nCount;
        if (!JsonAccepted(p.string())) ++rejected;
    }
    for (const fs::path& p : Files(dir, "i_", ".json")) JsonAccepted(p.string());
    std::printf("n_ cases rejected: %d of %d\n", rejected, nCount);
}

TEST(XmlConformance, WholeSuite) {
    const char* dir = std::getenv("VELMORA_XML_SUITE");
    if (!dir) GTEST_SKIP() << "VELMORA_XML_SUITE not set";
    // The switch is static and so holds for each clsXML until it is set back below. An ASSERT_ in
    // between would return early and leave it off for later tests.
    clsXML::FileDirectives = false;
    for (const fs::path& p : Files(fs::path(dir) / "valid" / "sa", "", ".xml")) {
        clsXML doc(clsXML::kDocument, nullptr);
        EXPECT_EQ(doc.Parse(Text(xmltest::ReadAll(p.string())), ""), -1) << p;
    }
    int rejected = 0, count = 0;
    for (const fs::path& p : Files(fs::path(dir) / "not-wf" / "sa", "", ".xml")) {
        clsXML doc(clsXML::kDocument, nullptr);
        ++count;
        // Accepted malformed documents lower the printed count but fail nothing.
        if (doc.Parse(Text(xmltest::ReadAll(p.string())), "") != -1) ++rejected;
    }
    clsXML::FileDirectives = true;
    std::printf("not-wf documents rejected: %d of %d\n", rejected, count);
}
