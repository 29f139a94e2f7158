// Matches under the real XBoard GUI (headless, on a virtual display) against
// fairymax: the program in XBoard mode with each engine, and in UCI mode
// through polyglot.  Every game must end with a result, with no illegal
// move, no time forfeit of the program and no lost engine.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <regex>
#include <thread>
#include <vector>

#include "chess/app/tests/temp_folder.h"
#include "torvbase/platform/filesystem.h"
#include "torvbase/platform/process.h"

using apptest::TempFolder;

namespace {

const char* const XvfbRun = "/usr/bin/xvfb-run";
const char* const XBoard = "/usr/games/xboard";
const char* const Fairymax = "/usr/games/fairymax";
const char* const Polyglot = "/usr/games/polyglot";

bool Installed() {
    return torvbase::platform::IsExecutableFile(XvfbRun) && torvbase::platform::IsExecutableFile(XBoard) &&
           torvbase::platform::IsExecutableFile(Fairymax) && torvbase::platform::IsExecutableFile(Polyglot);
}

// 40 moves in 20 s, the clock refilled after every 40 moves.  Passing "-inc"
// (even 0) would switch xboard to one period for the whole game, in which a
// long game runs a peer's clock down to nothing.
// A game that is not decided by this move is a draw, so that two games end
// well within the test's time.
constexpr int MoveLimit = 80;

// Debian's fairymax crashes on about half of its starts when it is sent
// "computer", which xboard sends to both engines of an engine match; the
// wrapper drops that line on its way in.
std::string FairymaxWrapper(const TempFolder& folder) {
    folder.Write("fairymax.sh", std::string("#!/bin/sh\nsed -u '/^computer$/d' | exec ") + Fairymax + "\n");
    const std::string path = folder.File("fairymax.sh");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    return path;
}

// Runs a two-game match and returns the saved games.
// Each match gets its own range of display numbers, so that matches started
// at the same moment never race for one display.
std::string PlayMatch(const TempFolder& folder, const std::string& engineArgument, bool uci, int firstDisplay) {
    std::vector<std::string> args = {"-a",
                                     "--server-num=" + std::to_string(firstDisplay),
                                     XBoard,
                                     "-noGUI",
                                     "-saveSettingsOnExit",
                                     "false",
                                     "-fcp",
                                     std::string(VELMORA_EXE) + " " + engineArgument,
                                     "-fd",
                                     folder.Path(),
                                     "-scp",
                                     FairymaxWrapper(folder),
                                     "-sd",
                                     folder.Path(),
                                     "-mg",
                                     "2",
                                     "-tc",
                                     "0:20",
                                     "-mps",
                                     "40",
                                     "-adjudicateDrawMoves",
                                     std::to_string(MoveLimit),
                                     "-sgf",
                                     folder.File("games.pgn"),
                                     "-debug",
                                     "-nameOfDebugFile",
                                     folder.File("xboard.debug"),
                                     "-popupExitMessage",
                                     "false",
                                     "-autoCallFlag",
                                     "true"};
    if (uci) {
        args.push_back("-fUCI");
        args.push_back("-adapterCommand");
        args.push_back(std::string(Polyglot) + " -noini -ec \"%fcp\" -ed \"%fd\"");
    }
    torvbase::platform::ChildProcess xboard;
    if (xboard.Start(XvfbRun, args, folder.Path()) != torvbase::platform::StartResult::Started)
        return "";
    char buffer[4096];
    auto end = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (std::chrono::steady_clock::now() < end) {
        long n = xboard.ReadOutput(buffer, sizeof buffer, 100);
        if (n < 0 && xboard.HasExited())
            break;
    }
    xboard.Stop(1000, 1000);
    return folder.Read("games.pgn");
}

void CheckGames(const std::string& pgn, const TempFolder& folder) {
    std::regex result("\\[Result \"([^\"]*)\"\\]");
    int games = 0;
    for (auto it = std::sregex_iterator(pgn.begin(), pgn.end(), result); it != std::sregex_iterator(); ++it) {
        ++games;
        std::string r = (*it)[1].str();
        EXPECT_TRUE(r == "1-0" || r == "0-1" || r == "1/2-1/2") << "game " << games << " result " << r;
    }
    std::string debug = folder.Read("xboard.debug");
    EXPECT_EQ(games, 2) << pgn << "\n--- end of the xboard debug file:\n"
                        << debug.substr(debug.size() > 4000 ? debug.size() - 4000 : 0);
    for (const char* bad : {"llegal", "onnection", "crash", "forfeit", "xboard exit"})
        EXPECT_EQ(pgn.find(bad), std::string::npos) << bad << " in\n"
                                                    << pgn;
    // Only fairymax may run out of time: on a loaded machine it sometimes
    // does, which says nothing of the program.
    for (std::size_t at = pgn.find("[Event "); at != std::string::npos;) {
        const std::size_t next = pgn.find("[Event ", at + 1);
        const std::string game = pgn.substr(at, next == std::string::npos ? std::string::npos : next - at);
        at = next;
        std::smatch loser;
        const bool whiteWon = game.find("{White wins on time}") != std::string::npos;
        const bool blackWon = game.find("{Black wins on time}") != std::string::npos;
        if (!whiteWon && !blackWon) continue;
        const std::regex tag(whiteWon ? "\\[Black \"([^\"]*)\"\\]" : "\\[White \"([^\"]*)\"\\]");
        ASSERT_TRUE(std::regex_search(game, loser, tag)) << game;
        EXPECT_NE(loser[1].str().find("Fairy"), std::string::npos) << "the program lost on time:\n"
                                                                   << game;
    }
    EXPECT_NE(pgn.find("[TimeControl \"40/20\"]"), std::string::npos) << "not played at 40 moves in 20 s:\n"
                                                                      << pgn;
}

}  // namespace

// The three matches are played at the same time: each waits on its clocks
// most of the time (together they keep less than one core busy), so they
// take the time of one.
TEST(XBoardMatch, TivorAndTheOwnEngineInXBoardAndUciModeAgainstFairymax) {
    if (!Installed())
        GTEST_SKIP() << "xboard, xvfb-run, polyglot or fairymax missing (scripts/run-tests installs them)";
    struct Match {
        const char* name;
        const char* engineArgument;
        bool uci;
        int firstDisplay;
    };
    const Match matches[] = {{"Tivor in XBoard mode", "-engine=tivor", false, 140},
                             {"the own engine in XBoard mode", "-engine=velmora", false, 240},
                             {"UCI mode through polyglot", "-engine=velmora", true, 340}};
    TempFolder folders[std::size(matches)];
    std::string games[std::size(matches)];
    std::vector<std::thread> players;
    for (std::size_t i = 0; i < std::size(matches); ++i)
        players.emplace_back([&, i] {
            games[i] = PlayMatch(folders[i], matches[i].engineArgument, matches[i].uci, matches[i].firstDisplay);
        });
    for (std::thread& player : players)
        player.join();
    for (std::size_t i = 0; i < std::size(matches); ++i) {
        SCOPED_TRACE(matches[i].name);
        CheckGames(games[i], folders[i]);
    }
}
