// The application object driven in-process: lines handed to it one at a
// time, its protocol lines captured, its clocks and states read back.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <stdexcept>
#include <thread>

#include "chess/app/application.h"
#include "chess/app/engine_kinds.h"
#include "chess/app/tests/move_checker.h"
#include "chess/app/text_util.h"
#include "chess/engines/engine_velmora.h"
#include "torvbase/clstsafeoutput.h"
#include "torvbase/text.h"

using namespace trvChess;
using apptest::MoveChecker;

namespace {

class Harness {
public:
    explicit Harness(std::vector<const char*> args = {}) {
        args.insert(args.begin(), "velmora");
        app = std::make_unique<clsChessApplication>(clsArguments(static_cast<int>(args.size()), args.data()));
        app->SetStartReader(false);
        app->SetLineHook([this](const std::string& l) { lines.push_back(l); });
        app->StartUp();
    }
    ~Harness() { app->HandleLine("quit"); }

    int Send(const std::string& line) { return app->HandleLine(torvbase::text::ToCls(line)); }

    // Runs the loop's supervision until a line with the prefix is written.
    bool WaitFor(const std::string& prefix, std::string* found = nullptr, int timeoutMs = 30000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            for (; seen < lines.size(); ++seen)
                if (lines[seen].rfind(prefix, 0) == 0) {
                    if (found)
                        *found = lines[seen];
                    ++seen;
                    return true;
                }
            app->SupervisePass();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Supervision for a while, returning what was written meanwhile.
    std::vector<std::string> RunFor(int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            app->SupervisePass();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::vector<std::string> out(lines.begin() + static_cast<long>(seen), lines.end());
        seen = lines.size();
        return out;
    }

    std::unique_ptr<clsChessApplication> app;
    std::vector<std::string> lines;
    size_t seen = 0;
};

}  // namespace

TEST(ApplicationObject, CommandLineChoosesEngineTableAndLog) {
    {
        Harness h;
        EXPECT_EQ(torvbase::text::ToStd(h.app->Engine()->GetName()), "Tivor");
        EXPECT_EQ(h.app->Protocol(), clsEngineInterface::ProtocolUci);
        EXPECT_EQ(h.app->LogFileName(), "");
        EXPECT_GT(h.app->EngineShare().entries, 0u);
        EXPECT_LE(h.app->EngineShare().entries, uint64_t{1} << 20);  // 64 MB of 32-byte entries, half used
    }
    {
        Harness h({"memory=2", "-engine=VELMORA", "-log=cmd.txt"});
        EXPECT_EQ(torvbase::text::ToStd(h.app->Engine()->GetName()), "Velmora");
        EXPECT_EQ(h.app->LogFileName(), "cmd.txt");
        EXPECT_EQ(h.app->EngineShare().entries, uint64_t{1} << 15);  // 2 MB / 32, halved once
    }
    {
        Harness h({"memory=0", "-engine=other"});
        EXPECT_EQ(torvbase::text::ToStd(h.app->Engine()->GetName()), "Tivor");
        EXPECT_EQ(h.app->EngineShare().entries, 0u);
    }
}

TEST(ApplicationObject, UciClocksForTheSideToMove) {
    struct Case {
        const char* position;
        const char* go;
        int64_t own, opponent, increment;
    };
    const Case cases[] = {
        {"position startpos", "go wtime 60000 btime 30000 winc 1000 binc 500", 60000, 30000, 1000},
        {"position startpos moves e2e4", "go wtime 60000 btime 30000 winc 1000 binc 500", 30000, 60000, 500},
        {"position startpos moves e2e4", "go binc 7 btime 4000", 4000, 300000, 7},
        {"position startpos", "go wtime -500 btime 1", -500, 1, 0},  // an overstepped clock is still the clock
    };
    for (const char* engineArg : {"-engine=tivor", "-engine=velmora"}) {
        for (const Case& c : cases) {
            Harness h({engineArg});
            h.Send(c.position);
            h.Send(c.go);
            EXPECT_EQ(h.app->OwnTimeLeft(), c.own) << c.go;
            EXPECT_EQ(h.app->OpponentTimeLeft(), c.opponent) << c.go;
            EXPECT_EQ(h.app->Increment(), c.increment) << c.go;
            int64_t think = h.app->Deadline() - h.app->ThinkStart();
            EXPECT_EQ(think, (c.own - (c.own > 100 ? 50 : 0)) / 40) << c.go;
            ASSERT_TRUE(h.WaitFor("bestmove ")) << engineArg << " " << c.go;
            // charged: the increment added, the time used taken
            EXPECT_LE(h.app->OwnTimeLeft(), c.own + c.increment);
            EXPECT_GT(h.app->OwnTimeLeft(), c.own + c.increment - (think > 0 ? think : 0) - 1000);
            EXPECT_EQ(h.app->SearchState(), SearchIdle);
        }
    }
}

TEST(ApplicationObject, FreshClockAndFixedMoveTime) {
    Harness h;
    h.Send("position startpos");
    h.Send("go");
    EXPECT_EQ(h.app->Deadline() - h.app->ThinkStart(), 7498);
    h.Send("stop");
    ASSERT_TRUE(h.WaitFor("bestmove "));
    h.Send("go movetime 150");
    EXPECT_EQ(h.app->Deadline() - h.app->ThinkStart(), 150);
    auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(h.WaitFor("bestmove "));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_LT(ms, 10000);  // without the move time it would think 7.5 s
}

TEST(ApplicationObject, XBoardLevelTimeAndOtim) {
    Harness h;
    h.Send("xboard");
    EXPECT_EQ(h.app->Protocol(), clsEngineInterface::ProtocolXBoard);
    struct Case {
        const char* level;
        int64_t moves, base, inc;
    };
    const Case cases[] = {{"level 40 5 0", 40, 300000, 0}, {"level 0 2:30 12", 0, 150000, 12000}, {"level 0 0:30", 0, 30000, 0}};
    for (const Case& c : cases) {
        h.Send(c.level);
        EXPECT_EQ(h.app->MovesPerPeriod(), c.moves) << c.level;
        EXPECT_EQ(h.app->BaseTime(), c.base) << c.level;
        EXPECT_EQ(h.app->Increment(), c.inc) << c.level;
        EXPECT_EQ(h.app->OwnTimeLeft(), c.base) << c.level;
        EXPECT_EQ(h.app->OpponentTimeLeft(), c.base) << c.level;
    }
    h.Send("time 6000");
    h.Send("otim 4500");
    EXPECT_EQ(h.app->OwnTimeLeft(), 60000);
    EXPECT_EQ(h.app->OpponentTimeLeft(), 45000);
    h.Send("new");  // both clocks back to the initial time
    EXPECT_EQ(h.app->OwnTimeLeft(), 300000);
    EXPECT_EQ(h.app->SearchState(), EnginePlaysBlack);
}

TEST(ApplicationObject, HistoryUndoAndRemove) {
    for (const char* engineArg : {"-engine=tivor", "-engine=velmora"}) {
        Harness h({engineArg});
        h.Send("xboard");
        h.Send("new");
        h.Send("force");
        EXPECT_EQ(h.Send("e2e4"), HandledOk);
        EXPECT_EQ(h.Send("usermove e7e5"), HandledOk);
        EXPECT_EQ(h.Send("usermove e9e4"), HandledStarted);
        EXPECT_EQ(h.lines.back(), "Illegal move: e9e4");
        EXPECT_EQ(h.app->HistorySize(), 2u);
        h.Send("undo");
        EXPECT_EQ(h.app->HistorySize(), 1u);
        h.Send("undo");
        h.Send("undo");  // empty history: nothing happens
        EXPECT_EQ(h.app->HistorySize(), 0u);
        MoveChecker start;
        start.SetPosition(StartFen);
        EXPECT_EQ(apptext::Words(torvbase::text::View(h.app->CurrentFen()))[0], apptext::Words(start.Fen())[0]);

        // a game: the engine's replies are recorded too; remove keeps playing
        h.Send("white");  // the engine plays Black
        h.Send("level 0 0:05 0");
        h.Send("e2e4");
        ASSERT_TRUE(h.WaitFor("move ")) << engineArg;
        EXPECT_EQ(h.app->HistorySize(), 2u);
        h.Send("remove");
        EXPECT_EQ(h.app->HistorySize(), 0u);
        EXPECT_EQ(h.app->SearchState(), EnginePlaysBlack);
    }
}

// Undo reaches back to the start of the game: "new" and a taken "setboard"
// begin the history again, a refused one keeps it.
TEST(ApplicationObject, HistoryStartsAgainAtNewAndSetboard) {
    Harness h({"-engine=tivor"});
    h.Send("xboard");
    h.Send("new");
    h.Send("force");
    h.Send("e2e4");
    h.Send("e7e5");
    EXPECT_EQ(h.app->HistorySize(), 2u);
    h.Send("new");
    EXPECT_EQ(h.app->HistorySize(), 0u);
    h.Send("force");
    h.Send("d2d4");
    h.Send("setboard " + std::string(600, 'x'));  // refused: the game goes on
    EXPECT_EQ(h.app->HistorySize(), 1u);
    h.Send("setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    EXPECT_EQ(h.app->HistorySize(), 0u);
    h.Send("undo");
    EXPECT_EQ(apptext::Words(torvbase::text::View(h.app->CurrentFen()))[0], "4k3/8/8/8/8/8/4P3/4K3");
}

TEST(ApplicationObject, AbandonedSearchMoveIsNeverPlayed) {
    for (const char* engineArg : {"-engine=tivor", "-engine=velmora"}) {
        Harness h({engineArg});
        h.Send("xboard");
        h.Send("new");
        h.Send("level 0 10 0");  // 15 s for the first move
        h.Send("go");
        EXPECT_TRUE(h.app->IsEngineThinking());
        h.Send("new");
        EXPECT_FALSE(h.app->IsEngineThinking());
        EXPECT_FALSE(h.app->SearchPending());
        for (const std::string& l : h.RunFor(300))
            EXPECT_NE(l.rfind("move ", 0), 0u) << engineArg << ": " << l;
        // the next game answers the user's move, from the new position
        h.Send("level 0 0:05 0");
        h.Send("d2d4");
        std::string line;
        ASSERT_TRUE(h.WaitFor("move ", &line));
        MoveChecker checker;
        checker.SetPosition(StartFen);
        checker.Play("d2d4");
        EXPECT_TRUE(checker.Play(line.substr(5))) << engineArg << ": " << line;
    }
}

TEST(ApplicationObject, PingWaitsForTheMoveAndMemoryForTheSearch) {
    Harness h;
    h.Send("xboard");
    h.Send("new");
    h.Send("ping 1");
    EXPECT_EQ(h.lines.back(), "pong 1");
    h.Send("level 0 0:20 0");
    h.Send("e2e4");
    ASSERT_TRUE(h.app->IsEngineThinking());
    EXPECT_FALSE(h.app->SetMemory(1));  // never under a running search
    size_t before = h.lines.size();
    h.Send("ping 7");
    EXPECT_EQ(h.lines.size(), before);
    ASSERT_TRUE(h.WaitFor("move "));
    ASSERT_TRUE(h.WaitFor("pong 7"));
    EXPECT_TRUE(h.app->SetMemory(1));
}

// With the own engine the table is set up in the background from start-up
// and from each XBoard "memory": no command waits for it, and a first move
// asked for at once, with or without "isready" or "ping", is a legal one
// whether the table is ready by then or not.
TEST(ApplicationObject, FirstMoveWithoutReadinessIsLegal) {
    struct Case {
        std::vector<std::string> before;  // the lines before the search
        const char* search;
        const char* answer;
    };
    const Case cases[] = {
        {{"uci", "position startpos moves e2e4"}, "go wtime 300 btime 300", "bestmove "},
        {{"uci", "isready", "position startpos moves e2e4"}, "go wtime 300 btime 300", "bestmove "},
        {{"xboard", "new", "level 0 0:02 0"}, "e2e4", "move "},
        {{"xboard", "new", "ping 3", "level 0 0:02 0"}, "e2e4", "move "},
        // each size replaces the table and its set-up under way
        {{"xboard", "memory 300", "memory 600", "memory 0", "memory 512", "new", "level 0 0:02 0"}, "e2e4", "move "},
    };
    for (const Case& c : cases) {
        Harness h({"-engine=velmora", "memory=512"});
        for (const std::string& line : c.before) {
            h.Send(line);
            // answered at once, the set-up under way or not
            if (line == "isready") {
                EXPECT_EQ(h.lines.back(), "readyok");
            } else if (line == "ping 3") {
                EXPECT_EQ(h.lines.back(), "pong 3");
            }
        }
        h.Send(c.search);
        std::string line;
        ASSERT_TRUE(h.WaitFor(c.answer, &line)) << c.before.back();
        MoveChecker checker;
        checker.SetPosition(StartFen);
        checker.Play("e2e4");
        EXPECT_TRUE(checker.Play(line.substr(std::string(c.answer).size()))) << line;
    }
}

// Tivor has no table: a program that plays with it takes none of the
// table's memory.
TEST(ApplicationObject, TivorLeavesTheTableUntaken) {
    Harness h({"-engine=tivor", "memory=512"});
    h.Send("uci");
    h.Send("isready");
    h.Send("position startpos");
    h.Send("go depth 1");
    ASSERT_TRUE(h.WaitFor("bestmove "));
    const clsEngineShare& share = h.app->EngineShare();
    EXPECT_FALSE(share.TableReady());
    EXPECT_EQ(share.SearchesBeforeReady(), 0u);
}

TEST(ApplicationObject, ProtocolSwitchesAndUnknownWords) {
    Harness h;
    EXPECT_EQ(h.Send("xboard"), HandledOk);
    EXPECT_EQ(h.Send("hint"), NotSupported);
    // XBoard's own answer to a word it does not know.
    EXPECT_EQ(h.Send("\\nothing"), HandledOk);
    EXPECT_EQ(h.lines.back(), "Error (unknown command): \\nothing");
    EXPECT_EQ(h.Send("uci"), HandledOk);
    EXPECT_EQ(h.app->Protocol(), clsEngineInterface::ProtocolUci);
    EXPECT_EQ(h.lines.back(), "uciok");
    // In UCI it is an engine message, no protocol line.
    EXPECT_EQ(h.Send("\\nothing"), HandledOk);
    EXPECT_EQ(h.lines.back(), "uciok");
    EXPECT_EQ(h.Send("quit"), QuitProgram);
}

TEST(ApplicationObject, GamesBetweenSoulsReturnTheResultForTheFirstEngine) {
    Harness h;
    struct Case {
        const char* fen;
        int maxMoves;
        int expected;  // from the first engine's side
        const char* lineEnd;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 10, 1, " win 1"},   // White mates at once
        {"r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", 10, 1, " win -1"},  // Black mates: still the first engine's win
        {StartFen, 1, 0, nullptr},                                   // one move, then the limit
        {StartFen, 0, 0, nullptr},                                   // nothing played
    };
    for (const Case& c : cases) {
        clsEngineVelmora* a = NewVelmora(nullptr, &torvbase::ConsoleOutput);
        clsEngineVelmora* b = NewVelmora(nullptr, &torvbase::ConsoleOutput);
        testing::internal::CaptureStdout();
        const std::optional<int> result = h.app->PlayGame(a, b, 200, c.maxMoves, c.fen);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.expected) << c.fen;
        if (c.lineEnd) {
            EXPECT_NE(out.find(std::string(c.lineEnd) + "\n"), std::string::npos) << out;
        }
        if (c.maxMoves == 1) {
            EXPECT_TRUE(std::regex_search(out, std::regex("^info string [a-h][1-8][a-h][1-8] 0\n"))) << out;
        }
        if (c.maxMoves == 0) {
            EXPECT_EQ(out, "info string 0\n");
        }
        DeleteEngine(a);
        DeleteEngine(b);
    }
}

// A failure escaping the main loop ends the run with an error line in the
// protocol's form and a failing exit status; a "quit" ends it with status 0.
TEST(ApplicationObject, FailureInTheLoopEndsWithAnErrorAndStatusOne) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;  // then the input source fails, unless "quit" came first
        int status;
        const char* lastLine;
    } cases[] = {
        {"UCI", {"uci"}, 1, "info string error: input lost, the program ends"},
        {"XBoard", {"xboard", "new"}, 1, "# error: input lost, the program ends"},
        {"quit first", {"uci", "quit"}, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        size_t next = 0;
        h.app->SetInputSource([&]() -> std::optional<torvbase::clsString> {
            if (next < c.lines.size()) return torvbase::text::ToCls(c.lines[next++]);
            throw std::runtime_error("input lost");
        });
        h.app->Run();
        EXPECT_EQ(h.app->ExitStatus(), c.status);
        if (c.lastLine) {
            ASSERT_FALSE(h.lines.empty());
            EXPECT_EQ(h.lines.back(), c.lastLine);
        }
    }
}
