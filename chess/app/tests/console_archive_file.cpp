// The archive file that \console saves, through the built program: written
// into its folder even where a link stands, and saved whole by every one of
// several programs that save into one folder at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine_process.h"
#include "temp_folder.h"

using apptest::EngineProcess;
using apptest::TempFolder;

namespace fs = std::filesystem;

namespace {

// The last line of the help text: the archive is saved before it.
constexpr const char* LastHelpLine = "to exit the console : exit";
constexpr const char* SaveFailure = "could not save test.trv";

std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A whole archive file: its first bytes are those of every archive, its last
// the end marker's.
bool IsWholeArchive(const fs::path& p) {
    const std::string bytes = Bytes(p);
    const std::string head("\xBB\xC5\xA8\x8D\x01\x24", 6);
    return bytes.size() > 100 && bytes.compare(0, head.size(), head) == 0 &&
           bytes.substr(bytes.size() - 5) == std::string("\x80\x88\xDD\x9B\x03", 5);
}

// Runs \console in the folder and leaves it; false when it said it could not save.
bool RunConsole(EngineProcess& p) {
    EXPECT_TRUE(p.Send("\\console"));
    std::string line;
    EXPECT_TRUE(p.WaitFor([](const std::string& l) { return l == LastHelpLine || l.find(SaveFailure) != std::string::npos; },
                          &line));
    const bool saved = line == LastHelpLine;
    EXPECT_TRUE(p.Send("exit"));
    EXPECT_TRUE(p.WaitForLine("info string back to uci mode"));
    return saved;
}

TEST(ConsoleArchiveFile, LinkAtTestTrvIsReplacedNeverFollowed) {
    TempFolder folder, elsewhere;
    const fs::path dir = folder.Path();
    const fs::path outside = fs::path(elsewhere.Path()) / "written-through-the-link";
    fs::create_symlink(outside, dir / "test.trv");
    EngineProcess p({"-engine=tivor"}, folder.Path());
    ASSERT_TRUE(p.Started());
    EXPECT_TRUE(RunConsole(p));
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "test.trv")));
    EXPECT_TRUE(IsWholeArchive(dir / "test.trv"));
}

TEST(ConsoleArchiveFile, ProgramsSavingAtOnceEachSaveWhole) {
    TempFolder folder;
    const fs::path dir = folder.Path();
    int saves = 0;
    for (int round = 0; round < 5; ++round) {
        std::vector<std::unique_ptr<EngineProcess>> programs;
        for (int i = 0; i < 8; ++i) {
            programs.push_back(std::make_unique<EngineProcess>(std::vector<std::string>{"-engine=tivor"}, folder.Path()));
            ASSERT_TRUE(programs.back()->Started());
        }
        // All of them are running before any saves.
        for (auto& p : programs) {
            ASSERT_TRUE(p->Send("isready"));
            ASSERT_TRUE(p->WaitForLine("readyok"));
        }
        for (auto& p : programs) ASSERT_TRUE(p->Send("\\console"));
        for (auto& p : programs) {
            std::string line;
            ASSERT_TRUE(p->WaitFor(
                [](const std::string& l) { return l == LastHelpLine || l.find(SaveFailure) != std::string::npos; },
                &line));
            saves += line == LastHelpLine ? 1 : 0;
            ASSERT_TRUE(p->Send("exit"));
        }
        for (auto& p : programs) EXPECT_TRUE(p->WaitForLine("info string back to uci mode"));
    }
    // Every save that reported success is there whole: the last as test.trv,
    // each one before it under a backup name of its own.
    EXPECT_EQ(saves, 40);
    int archives = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "test.trv" || name.rfind("test.~0_", 0) == 0) << name;
        EXPECT_TRUE(IsWholeArchive(e.path())) << name;
        ++archives;
    }
    EXPECT_EQ(archives, saves);
}

}  // namespace
