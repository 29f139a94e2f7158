// A real tournament: a round robin of stockfish (UCI), fairymax (XBoard) and
// the own engine in this process, two rounds at 10 s + 0.1 s, three games at
// once. Every game must end by the rules of chess, every PGN file must pass
// pgn-extract, and every move in it must be legal on the own move generator.
#include <gtest/gtest.h>

#include <set>

#include "chess/app/tests/tourney_support.h"
#include "chess/engines/engine_velmora.h"
#include "torvbase/platform/filesystem.h"

using namespace apptest;
namespace fs = std::filesystem;

namespace {

const char* const Stockfish = "/usr/games/stockfish";
const char* const Fairymax = "/usr/games/fairymax";

bool Installed() {
    for (const char* p : {Stockfish, Fairymax, PgnExtract})
        if (!torvbase::platform::IsExecutableFile(p))
            return false;
    return true;
}

class TourneyPeers : public torvbase::testing::ScriptFolderTest {
protected:
    TourneyPeers() : ScriptFolderTest("peers") {}
};

}  // namespace

TEST_F(TourneyPeers, RoundRobinOfStockfishFairymaxAndTheOwnEngine) {
    if (!Installed())
        GTEST_SKIP() << "stockfish, fairymax or pgn-extract missing (scripts/run-tests installs them)";
    std::ofstream(dir / "t.xml") << TourneyXml(
        "peers",
        {{"Stockfish", "uci", Stockfish, ""}, {"Fairymax", "xboard", Fairymax, ""}, {"Velmora", "embedded", "", ""}},
        "<rounds>2</rounds><logfolder>logs</logfolder><threads>3</threads>"
        "<clock game_ms=\"10000\" increment_ms=\"100\"/>");
    const RunResult r = RunTourney(dir, "t.xml", 280000);
    ASSERT_TRUE(r.ended) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    EXPECT_EQ(r.status, 0);

    const std::set<std::string> chessReasons = {"mate", "stalemate", "insufficient material", "triple repetition",
                                                "50 moves", "resign", "adjudication"};
    int games = 0;
    for (int round = 1; round <= 2; ++round) {
        for (int g = 1; g <= 6; ++g) {
            SCOPED_TRACE("round " + std::to_string(round) + " game " + std::to_string(g));
            const fs::path file = dir / "logs" / ("peers.T1.R" + std::to_string(round) + ".G" + std::to_string(g) + ".pgn");
            const std::string pgn = ReadFile(file);
            ASSERT_FALSE(pgn.empty()) << file;
            ++games;
            const std::string reason = Tag(pgn, "Reason");
            if (!chessReasons.count(reason)) {
                const std::string log = ReadFile(fs::path(file).replace_extension(".log"));
                ADD_FAILURE() << "reason \"" << reason << "\"\n"
                              << pgn << "\n--- end of the game log:\n"
                              << log.substr(log.size() > 1500 ? log.size() - 1500 : 0);
            }
            EXPECT_NE(Tag(pgn, "Result"), "*");

            const std::string report = PgnExtractReport(file);
            EXPECT_NE(report.find("1 game matched out of 1"), std::string::npos) << report;
            for (const char* bad : {"Failed", "Unknown", "llegal", "rror", "issing"})
                EXPECT_EQ(report.find(bad), std::string::npos) << report;

            // Replay: move numbers and the result token aside, every move is legal.
            trvChess::clsEngineVelmora board(nullptr, "replay", nullptr, nullptr, false);
            std::istringstream moves(MoveSection(pgn));
            std::vector<std::string> tokens;
            for (std::string t; moves >> t;)
                tokens.push_back(t);
            ASSERT_FALSE(tokens.empty());
            EXPECT_EQ(tokens.back(), Tag(pgn, "Result"));
            tokens.pop_back();
            int plies = 0;
            for (const std::string& t : tokens) {
                if (t.back() == '.')
                    continue;
                ASSERT_TRUE(board.PlayMoveText(torvbase::clsString(t.c_str()))) << "move " << t << " after " << plies;
                ++plies;
            }
            EXPECT_GT(plies, 0);
            if (reason == "mate") {
                EXPECT_EQ(board.GameState() & trvChess::RESULT_MATE, trvChess::RESULT_MATE) << "the last move mates";
            }
        }
    }
    EXPECT_EQ(games, 12);
    const std::string log = ReadFile(dir / "logs" / "peers.log");
    EXPECT_NE(log.find("----------------- tournament has finished"), std::string::npos) << log;
}
