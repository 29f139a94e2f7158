// Real tournaments: a round robin of stockfish (UCI), fairymax (XBoard) and
// the own engine in this process, a gauntlet of the own engine against
// phalanx and fairymax (XBoard engines that castle and promote in their own
// notations), and one of GNU Chess (which waits for the answer to each of
// its features) against the own engine and fairymax, and against Stockfish,
// which makes it resign, at 5 s + 0.1 s (no engine lost on time in these
// games on two busy cores under the sanitizers; ctest keeps the cores free
// for them). Every game must end by the rules of chess, every PGN file must
// pass pgn-extract, and every move in it must be legal on the own move
// generator; a move refused as illegal must be one that the own move reader
// cannot read on that position; a resignation ends its game.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <regex>
#include <set>

#include "chess/app/tests/tourney_support.h"
#include "chess/engines/engine_velmora.h"
#include "torvbase/platform/filesystem.h"

using namespace apptest;
namespace fs = std::filesystem;

namespace {

const char* const Stockfish = "/usr/games/stockfish";
const char* const Fairymax = "/usr/games/fairymax";
const char* const Phalanx = "/usr/games/phalanx";
const char* const GnuChess = "/usr/games/gnuchess";

bool Installed(std::initializer_list<const char*> programs) {
    for (const char* p : programs)
        if (!torvbase::platform::IsExecutableFile(p))
            return false;
    return torvbase::platform::IsExecutableFile(PgnExtract);
}

class TourneyPeers : public torvbase::testing::ScriptFolderTest {
protected:
    TourneyPeers() : ScriptFolderTest("peers") {}

    // Plays t.xml; again (twice at most) when a peer program died on its
    // own in a game, by a fault signal or a failing exit status: the referee
    // rightly scores that as a crash, and it says nothing of this program. A
    // peer ended by SIGTERM or SIGKILL, or with status 0, may be this
    // program's doing and is not played again.
    RunResult RunPeers() {
        RunResult r;
        for (int attempt = 0; attempt < 3; ++attempt) {
            fs::remove_all(dir / "logs");
            r = RunTourney(dir, "t.xml", 280000);
            const std::string died = PeerDiedOnItsOwn();
            if (!r.ended || died.empty())
                break;
            std::cerr << "a peer died on its own (" << died << "): the tournament is played again\n";
        }
        return r;
    }
    // The crash line of a game log whose program died on its own; empty
    // when there is none.
    std::string PeerDiedOnItsOwn() const {
        static const std::regex crash("has crashed! \\((exit status [1-9][0-9]*|killed by signal ([0-9]+)) ?");
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(dir / "logs", error)) {
            if (entry.path().extension() != ".log")
                continue;
            for (const std::string& line : Lines(ReadFile(entry.path()))) {
                std::smatch m;
                if (!std::regex_search(line, m, crash))
                    continue;
                const std::string signal = m[2].str();
                if (signal != std::to_string(SIGTERM) && signal != std::to_string(SIGKILL))
                    return line;
            }
        }
        return std::string();
    }

    // Checks one game file as above.
    void CheckGame(const fs::path& file) {
        static const std::set<std::string> chessReasons = {"mate", "stalemate", "insufficient material",
                                                           "triple repetition", "50 moves", "resign", "adjudication"};
        const std::string pgn = ReadFile(file);
        ASSERT_FALSE(pgn.empty()) << file;
        const std::string reason = Tag(pgn, "Reason");
        const std::string log = ReadFile(fs::path(file).replace_extension(".log"));
        const std::string logEnd = log.substr(log.size() > 1500 ? log.size() - 1500 : 0);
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
        if (reason == "mate") {
            EXPECT_EQ(board.GameState() & trvChess::RESULT_MATE, trvChess::RESULT_MATE) << "the last move mates";
        }
        if (reason == "illegal move") {
            // The refused move is the mover's last "move" line of the log.
            const char side = plies % 2 == 0 ? 'W' : 'B';
            std::string refused;
            for (const std::string& line : Lines(log))
                if (line.size() > 7 && line[0] == side && line.compare(1, 6, "\tmove ") == 0)
                    refused = line.substr(7);
            refused = refused.substr(0, refused.find_first_of(" \t"));
            while (!refused.empty() && (refused.back() == '+' || refused.back() == '#'))
                refused.pop_back();
            EXPECT_TRUE(board.clsVelmoraCore::ParseMoveText(refused, true).empty())
                << "refused as illegal, but it is a legal move: " << refused << "\n"
                << logEnd;
        } else if (!chessReasons.count(reason)) {
            ADD_FAILURE() << "reason \"" << reason << "\"\n"
                          << pgn << "\n--- end of the game log:\n"
                          << logEnd;
        }
    }

    // Whether the game ended by a resignation of the side ('W' or 'B'). A
    // resignation in the log, whoever was to move, ends the game at once:
    // the line after it is the result, lost by the side that resigned, and
    // no move follows (GNU Chess resigns right after its own move).
    static bool EndedByResignation(const fs::path& file, char side) {
        const std::string pgn = ReadFile(file);
        const std::vector<std::string> log = Lines(ReadFile(fs::path(file).replace_extension(".log")));
        const auto resign = std::find_if(log.begin(), log.end(), [](const std::string& line) {
            return line.size() == 8 && line.compare(1, 7, "\tresign") == 0;
        });
        if (resign == log.end())
            return false;
        const std::string result = (*resign)[0] == 'W' ? "0-1" : "1-0";
        EXPECT_EQ(Tag(pgn, "Reason"), "resign") << file;
        EXPECT_EQ(Tag(pgn, "Result"), result) << file;
        EXPECT_TRUE(resign + 1 != log.end() && *(resign + 1) == "-\t" + result + " resign")
            << "the resignation ends the game:\n"
            << ReadFile(fs::path(file).replace_extension(".log"));
        for (auto line = resign; line != log.end(); ++line)
            EXPECT_NE(line->substr(1, 6), "\tmove ") << "a move after the resignation: " << *line;
        return (*resign)[0] == side;
    }
};

}  // namespace

TEST_F(TourneyPeers, RoundRobinOfStockfishFairymaxAndTheOwnEngine) {
    if (!Installed({Stockfish, Fairymax}))
        GTEST_SKIP() << "stockfish, fairymax or pgn-extract missing (scripts/run-tests installs them)";
    std::ofstream(dir / "t.xml") << TourneyXml(
        "peers",
        {{"Stockfish", "uci", Stockfish, ""}, {"Fairymax", "xboard", Fairymax, ""}, {"Velmora", "embedded", "", ""}},
        "<rounds>2</rounds><logfolder>logs</logfolder><threads>3</threads>"
        "<clock game_ms=\"5000\" increment_ms=\"100\"/>");
    const RunResult r = RunPeers();
    ASSERT_TRUE(r.ended) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    EXPECT_EQ(r.status, 0);
    for (int round = 1; round <= 2; ++round) {
        for (int g = 1; g <= 6; ++g) {
            SCOPED_TRACE("round " + std::to_string(round) + " game " + std::to_string(g));
            CheckGame(dir / "logs" / ("peers.T1.R" + std::to_string(round) + ".G" + std::to_string(g) + ".pgn"));
        }
    }
    const std::string log = ReadFile(dir / "logs" / "peers.log");
    EXPECT_NE(log.find("----------------- tournament has finished"), std::string::npos) << log;
}

TEST_F(TourneyPeers, GauntletOfTheOwnEngineAgainstPhalanxAndFairymax) {
    if (!Installed({Phalanx, Fairymax}))
        GTEST_SKIP() << "phalanx, fairymax or pgn-extract missing (scripts/run-tests installs them)";
    // Phalanx without its learning file, which it would write beside itself.
    std::ofstream(dir / "t.xml") << TourneyXml(
        "gauntlet",
        {{"Velmora", "embedded", "", ""}, {"Phalanx", "xboard", Phalanx, "-l-"}, {"Fairymax", "xboard", Fairymax, ""}},
        "<rounds>2</rounds><logfolder>logs</logfolder><threads>3</threads>"
        "<clock game_ms=\"5000\" increment_ms=\"100\"/>",
        "", "gauntlet");
    const RunResult r = RunPeers();
    ASSERT_TRUE(r.ended) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    EXPECT_EQ(r.status, 0);
    int games = 0;
    for (int round = 1; round <= 2; ++round) {
        for (int g = 1; g <= 4; ++g) {
            SCOPED_TRACE("round " + std::to_string(round) + " game " + std::to_string(g));
            CheckGame(dir / "logs" / ("gauntlet.T1.R" + std::to_string(round) + ".G" + std::to_string(g) + ".pgn"));
            ++games;
        }
    }
    EXPECT_EQ(games, 8);
    EXPECT_FALSE(fs::exists(dir / "logs" / "gauntlet.T1.R1.G5.pgn")) << "four games a round";
}

TEST_F(TourneyPeers, GauntletOfGnuChessAgainstTheOwnEngineAndFairymax) {
    if (!Installed({GnuChess, Fairymax}))
        GTEST_SKIP() << "gnuchess, fairymax or pgn-extract missing (scripts/run-tests installs them)";
    std::ofstream(dir / "t.xml") << TourneyXml(
        "gnu",
        {{"GNU Chess", "xboard", GnuChess, "--xboard"}, {"Velmora", "embedded", "", ""}, {"Fairymax", "xboard", Fairymax, ""}},
        "<rounds>1</rounds><logfolder>logs</logfolder><threads>2</threads>"
        "<clock game_ms=\"5000\" increment_ms=\"100\"/>",
        "", "gauntlet");
    const RunResult r = RunPeers();
    ASSERT_TRUE(r.ended) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    EXPECT_EQ(r.status, 0);
    // Games: GNU Chess with White against each, then with Black.
    for (int g = 1; g <= 4; ++g) {
        SCOPED_TRACE("game " + std::to_string(g));
        const fs::path file = dir / "logs" / ("gnu.T1.R1.G" + std::to_string(g) + ".pgn");
        CheckGame(file);
        const std::string gnu = g <= 2 ? "W\tmove " : "B\tmove ";
        int moves = 0;
        for (const std::string& line : Lines(ReadFile(fs::path(file).replace_extension(".log"))))
            moves += line.rfind(gnu, 0) == 0;
        EXPECT_GE(moves, 5) << "GNU Chess's moves in the game log";
        EndedByResignation(file, g <= 2 ? 'W' : 'B');
    }
}

TEST_F(TourneyPeers, GnuChessResigningAgainstStockfishEndsEachGame) {
    if (!Installed({GnuChess, Stockfish}))
        GTEST_SKIP() << "gnuchess, stockfish or pgn-extract missing (scripts/run-tests installs them)";
    // GNU Chess resigns lost games, right after its own move: against
    // Stockfish it resigned all four games of each trial run.
    std::ofstream(dir / "t.xml") << TourneyXml(
        "gnu", {{"GNU Chess", "xboard", GnuChess, "--xboard"}, {"Stockfish", "uci", Stockfish, ""}},
        "<rounds>2</rounds><logfolder>logs</logfolder><threads>2</threads>"
        "<clock game_ms=\"5000\" increment_ms=\"100\"/>",
        "", "gauntlet");
    const RunResult r = RunPeers();
    ASSERT_TRUE(r.ended) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
    EXPECT_EQ(r.status, 0);
    int resigned = 0;
    for (int round = 1; round <= 2; ++round) {
        for (int g = 1; g <= 2; ++g) {
            SCOPED_TRACE("round " + std::to_string(round) + " game " + std::to_string(g));
            const fs::path file = dir / "logs" / ("gnu.T1.R" + std::to_string(round) + ".G" + std::to_string(g) + ".pgn");
            CheckGame(file);
            // Game 1 of a round: GNU Chess with White.
            resigned += EndedByResignation(file, g == 1 ? 'W' : 'B');
        }
    }
    EXPECT_GE(resigned, 1) << "GNU Chess resigned no game of four";
}
