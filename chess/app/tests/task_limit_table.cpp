// The own engine's table set-up under a limit on tasks: its threads give way
// to the input reader and to the search, so that a search asked for while
// the table is being set up still plays a legal move.
#include <gtest/gtest.h>

#include <string>

#include "chess/app/tests/move_checker.h"
#include "chess/app/tests/program_run.h"
#include "chess/app/tests/task_limit.h"
#include "chess/app/tests/temp_folder.h"
#include "chess/engines/engine_interface.h"

using namespace apptest;

TEST(TaskLimitedTable, AGoDuringTheSetUpPlaysALegalMove) {
    TempFolder folder;
    const TaskLimit limit(folder.Path());
    if (limit.Skipped())
        GTEST_SKIP() << limit.Why();
    // Four tasks are what the program needs: its own, the application's,
    // the input reader and the search. The go comes at once, while a table
    // of 512 MB (or the default one) is being set up on up to eight threads.
    const struct {
        int tasks;
        const char* memory;
    } cases[] = {{4, "memory=1024"}, {5, "memory=1024"}, {6, "memory=1024"}, {7, "memory=1024"}, {8, "memory=1024"}, {5, ""}, {7, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tasks << " tasks " << c.memory);
        const ProgramRun run = RunProgram(folder.Path(), std::string("-engine=velmora ") + c.memory,
                                          {{"uci", "uciok"},
                                           {"position startpos moves e2e4", ""},
                                           {"go wtime 300 btime 300", "bestmove "},
                                           {"quit", ""}},
                                          60000, limit.Prefix(c.tasks));
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("cannot start"), std::string::npos) << run.output;
        const size_t at = run.output.find("bestmove ");
        ASSERT_NE(at, std::string::npos) << run.output;
        const std::string move = run.output.substr(at + 9, run.output.find_first_of(" \n", at + 9) - at - 9);
        MoveChecker checker;
        checker.SetPosition(trvChess::StartFen);
        checker.Play("e2e4");
        EXPECT_TRUE(checker.IsLegal(move)) << move << "\n"
                                           << run.output;
    }
}
