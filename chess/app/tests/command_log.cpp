// The XBoard command log of "-log=" on a device that takes no byte: said
// once, the game played on, the exit status 1; a log that is written leaves
// the status 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "chess/app/tests/program_run.h"
#include "chess/app/tests/temp_folder.h"

using apptest::RunProgram;

namespace {

std::size_t Count(const std::string& s, const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(CommandLog, LogThatCannotBeWrittenIsSaidOnce) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    apptest::TempFolder folder;
    const apptest::ProgramRun full =
        RunProgram(folder.Path(), "-log=/dev/full",
                   {{"xboard", ""}, {"new", ""}, {"force", ""}, {"e2e4", ""}, {"ping 1", "pong 1"}, {"quit", ""}}, 20000);
    EXPECT_EQ(Count(full.output, "# cannot write the command log /dev/full"), 1u) << full.output;
    EXPECT_NE(full.output.find("pong 1"), std::string::npos) << "the session goes on";
    EXPECT_EQ(full.status, 1) << full.output;

    const apptest::ProgramRun written =
        RunProgram(folder.Path(), "-log=cmd.txt", {{"xboard", ""}, {"ping 1", "pong 1"}, {"quit", ""}}, 20000);
    EXPECT_EQ(written.output.find("cannot write"), std::string::npos) << written.output;
    EXPECT_EQ(written.status, 0) << written.output;
    EXPECT_EQ(folder.Read("cmd.txt"), "ping\t1\nquit\t\n");
}
