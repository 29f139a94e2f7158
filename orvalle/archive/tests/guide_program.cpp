// The guide's program that binds a table to a SQLite file (docs/calculator.md,
// the block marked "cpp velmora-program"): the build compiles it as the page
// shows it, and this test runs it in a fresh folder and compares what it
// prints with the "text" block that follows it on the page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "qzodbc/tests/odbc_databases.h"

namespace {

namespace fs = std::filesystem;

// The text of the first fenced block after the line marker (the fence
// itself excluded); empty when there is none.
std::string BlockAfter(const std::string& page, const std::string& marker, std::size_t& at) {
    const std::size_t open = page.find(marker, at);
    if (open == std::string::npos) return {};
    const std::size_t begin = page.find('\n', open) + 1;
    const std::size_t end = page.find("\n```\n", begin);
    if (end == std::string::npos) return {};
    at = end + 5;
    return page.substr(begin, end + 1 - begin);
}

TEST(GuideProgram, BindsATableAndPrintsWhatThePageShows) {
    std::ifstream in(VELMORA_GUIDE_PAGE);
    ASSERT_TRUE(in) << VELMORA_GUIDE_PAGE;
    std::stringstream text;
    text << in.rdbuf();
    const std::string page = text.str();
    std::size_t at = 0;
    ASSERT_NE(BlockAfter(page, "```cpp velmora-program\n", at), "");
    const std::string shown = BlockAfter(page, "```text\n", at);
    ASSERT_NE(shown, "");

    auto& files = odbctest::OdbcFiles::Get();  // the private driver file, for the child too
    if (!files.HasSqlite()) GTEST_SKIP() << "SQLite ODBC driver not installed";
    const fs::path folder = odbctest::MakeTempFolder("guide-program");
    ASSERT_FALSE(folder.empty());
    const std::string run = "cd " + odbctest::Quote(folder.string()) + " && " + odbctest::Quote(VELMORA_GUIDE_PROGRAM);
    // Twice: the program starts its table afresh.
    for (int pass = 0; pass < 2; ++pass) {
        int status = -1;
        const std::string out = odbctest::Run(run + " 2>&1", &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out, shown) << "pass " << pass;
    }
    EXPECT_TRUE(fs::exists(folder / "shop.db"));
    std::error_code ec;
    fs::remove_all(folder, ec);
}

}  // namespace
