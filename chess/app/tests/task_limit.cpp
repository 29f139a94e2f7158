// The built program under a limit on tasks (processes and threads), as a
// container's pids limit or "ulimit -u" sets one: every thread or engine
// that cannot be started is said, what it would have played is aborted and
// not scored, and the program ends with status 1. Each test runs the
// program under a range of limits, from one task (no thread at all) to room
// for everything, so that each thread in turn is the one that cannot be made.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "chess/app/tests/program_run.h"
#include "chess/app/tests/task_limit.h"
#include "chess/app/tests/tourney_fakes.h"
#include "torvbase/platform/clock.h"

using namespace apptest;
namespace fs = std::filesystem;

namespace {

class TaskLimited : public TourneyFakes {
protected:
    void SetUp() override {
        TourneyFakes::SetUp();
        limit = std::make_unique<TaskLimit>(dir);
        if (limit->Skipped())
            GTEST_SKIP() << limit->Why();
    }

    std::unique_ptr<TaskLimit> limit;
};

// Whether the output says that something could not be started.
bool SaysCannotStart(const std::string& output) {
    return output.find("cannot start") != std::string::npos;
}

// Limits from no thread at all up to room for everything (the last).
constexpr int Limits[] = {1, 2, 3, 4, 5, 6, 7, 8, 32};

}  // namespace

TEST_F(TaskLimited, GamesThatCannotStartAreAbortedAndSaid) {
    // The own engine against an XBoard engine that resigns when it is to
    // move: a game takes the tournament's thread, its own, the engine's
    // thread and program, and a thread for each search of the own engine.
    std::ofstream(dir / "t.xml") << TourneyXml("t", {{"Own", "embedded", "", ""}, XBoard("Fake", "resign")},
                                               Options(5000, 1), "", "gauntlet");
    std::string all;
    for (int tasks : Limits) {
        SCOPED_TRACE(tasks);
        fs::remove_all(dir / "logs");
        const auto start = torvbase::platform::ProcessClockMs();
        const RunResult r = RunTourney(dir, "t.xml", 60000, limit->Prefix(tasks));
        ASSERT_TRUE(r.ended) << r.output;
        // An engine that never started used to be waited for 30 s a game.
        EXPECT_LT(torvbase::platform::ProcessClockMs() - start, 25000) << "ms of the run";
        const bool failed = SaysCannotStart(r.output);
        EXPECT_EQ(r.status, failed ? 1 : 0) << r.output;
        for (int g : {1, 2}) {
            const fs::path file = dir / "logs" / ("t.T1.R1.G" + std::to_string(g) + ".pgn");
            if (!fs::exists(file)) {
                EXPECT_TRUE(failed) << "game " << g << " not played without a word\n"
                                    << r.output;
                continue;
            }
            const std::string pgn = ReadFile(file);
            if (Tag(pgn, "Reason") == "game aborted") {
                EXPECT_EQ(Tag(pgn, "Result"), "*");
                EXPECT_NE(r.output.find("\n# game " + std::to_string(g) + " game aborted: cannot start '"),
                          std::string::npos)
                    << r.output;
            } else {
                EXPECT_EQ(Tag(pgn, "Reason"), "resign") << "a game started is played to its end\n"
                                                        << pgn;
            }
        }
        if (tasks == Limits[std::size(Limits) - 1]) {
            EXPECT_FALSE(failed) << r.output;
        }
        all += r.output;
    }
    EXPECT_EQ(all.find("forfeit"), std::string::npos) << "no engine that never ran loses on time";
    // Each thread in turn could not be made: the program's, the
    // tournament's, a game's, the external engine's (its thread, or its
    // program) and a search of the own engine.
    for (const char* line :
         {"# error: cannot start: no thread could be started (",
          "info string error: cannot start tourney 't.xml': no thread could be started (",
          "\n# cannot start game 1: no thread could be started (", ": the tournament stops, 2 games of round 1/1 not played\n",
          "\n# game 1 game aborted: cannot start 'Fake': ", "\n# game 1 game aborted: cannot start 'Own': no thread could be started ("})
        EXPECT_NE(all.find(line), std::string::npos) << line << "\n"
                                                     << all;
}

TEST_F(TaskLimited, TheConsoleSaysWhatCannotStart) {
    // The console itself, its input reader, a search and a game between
    // two souls (\play), each in turn without a thread.
    const std::vector<Exchange> session = {{"uci", "uciok"},
                                           {"go movetime 50", "bestmove"},
                                           {"\\play 50 2 game.pgn", ""},
                                           {"isready", "readyok"},
                                           {"quit", ""}};
    std::string all;
    for (int tasks : Limits) {
        SCOPED_TRACE(tasks);
        const ProgramRun run = RunProgram(dir.string(), "", session, 60000, limit->Prefix(tasks));
        ASSERT_NE(run.status, -1) << run.output;
        const bool failed = SaysCannotStart(run.output);
        EXPECT_EQ(run.status, failed ? 1 : 0) << run.output;
        if (tasks == 1) {
            EXPECT_EQ(run.output,
                      "# error: cannot start: no thread could be started (Resource temporarily unavailable), the "
                      "program ends\nexit=1\n");
        }
        // A search that could not start still answers the GUI.
        if (run.output.find("cannot start the search") != std::string::npos) {
            EXPECT_NE(run.output.find("\nbestmove 0000\n"), std::string::npos) << run.output;
        }
        if (tasks == Limits[std::size(Limits) - 1]) {
            EXPECT_FALSE(failed) << run.output;
        }
        all += run.output;
    }
    for (const char* line : {"info string error: cannot start the input reader: no thread could be started (",
                             "info string error: cannot start the search: no thread could be started (",
                             "info string game aborted: cannot start 'Velmora': no thread could be started ("})
        EXPECT_NE(all.find(line), std::string::npos) << line << "\n"
                                                     << all;
}

TEST_F(TaskLimited, LearntScoresNoSoulByGamesNotPlayed) {
    // \learnt with no thread left for its tournament, for a game, or for a
    // search, counted from the fewest tasks with which the program reads
    // its commands: the first soul is not scored and the run stops.
    int reading = 0;
    for (int tasks = 1; tasks <= 16 && reading == 0; ++tasks)
        if (RunProgram(dir.string(), "", {{"isready", "readyok"}, {"quit", ""}}, 30000, limit->Prefix(tasks))
                .output.find("readyok") != std::string::npos)
            reading = tasks;
    ASSERT_NE(reading, 0);
    std::ofstream(dir / "tourney.xml") << TourneyXml("t", {{"A", "embedded", "", ""}, {"B", "embedded", "", ""}},
                                                     "<clock game_ms=\"2000\"/>");
    for (int tasks = reading; tasks <= reading + 2; ++tasks) {
        SCOPED_TRACE(tasks);
        const ProgramRun run =
            RunProgram(dir.string(), "", {{"\\learnt", ""}, {"isready", "readyok"}, {"quit", ""}}, 60000, limit->Prefix(tasks));
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_TRUE(SaysCannotStart(run.output)) << run.output;
        EXPECT_EQ(run.output.find("=================> 0 ="), std::string::npos) << run.output;
        EXPECT_TRUE(run.output.find("info string error: cannot start the tournament of soul 0: ") != std::string::npos ||
                    run.output.find("info string =================> 0: games not played, \\learnt stops\n") !=
                        std::string::npos)
            << run.output;
    }
}
