// A real XBoard engine on a clock under one second: HoiChess exits when a
// "level" gives it a base of 0, so every game it played was scored "engine
// crashed". It is told a base of 0:01 and plays.
#include <gtest/gtest.h>

#include "chess/app/tests/tourney_support.h"
#include "torvbase/platform/filesystem.h"

using namespace apptest;
namespace fs = std::filesystem;

namespace {

const char* const HoiChess = "/usr/games/hoichess";

class TourneyShortClocks : public torvbase::testing::ScriptFolderTest {
protected:
    TourneyShortClocks() : ScriptFolderTest("short-clocks") {}
};

}  // namespace

TEST_F(TourneyShortClocks, HoiChessPlaysUnderOneSecond) {
    if (!torvbase::platform::IsExecutableFile(HoiChess))
        GTEST_SKIP() << "hoichess missing (scripts/run-tests installs it)";
    std::ofstream(dir / "t.xml") << TourneyXml(
        "short", {{"HoiChess", "xboard", HoiChess, ""}, {"Velmora", "embedded", "", ""}},
        "<logfolder>logs</logfolder><clock game_ms=\"500\" increment_ms=\"50\"/>", "", "gauntlet");
    const RunResult r = RunTourney(dir, "t.xml", 120000);
    ASSERT_TRUE(r.ended) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    EXPECT_EQ(r.status, 0);
    // Game 1: HoiChess with White, game 2 with Black.
    for (int g = 1; g <= 2; ++g) {
        SCOPED_TRACE("game " + std::to_string(g));
        const fs::path pgn = dir / "logs" / ("short.T1.R1.G" + std::to_string(g) + ".pgn");
        const std::string log = ReadFile(fs::path(pgn).replace_extension(".log"));
        EXPECT_NE(Tag(ReadFile(pgn), "Reason"), "engine crashed") << log;
        EXPECT_EQ(log.find("has crashed"), std::string::npos) << log;
        const char* const hoiMove = g == 1 ? "W\tmove " : "B\tmove ";
        EXPECT_NE(log.find(hoiMove), std::string::npos) << "no move of HoiChess:\n"
                                                        << log;
    }
}
