// How searches end, through the built program with each engine in turn: a
// move whenever one exists however early the search is stopped, depth and
// time limits together, clocks of any size, the moves of a time-control
// period, perft that can be stopped, and repetitions of the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <regex>

#include "chess/app/tests/engine_process.h"
#include "chess/app/tests/move_checker.h"
#include "chess/engines/engine_interface.h"

using apptest::EngineProcess;
using apptest::MoveChecker;

namespace {

struct EngineCase {
    const char* argument;
    const char* name;
};

void PrintTo(const EngineCase& c, std::ostream* os) { *os << c.name; }

// A start position, a middlegame, and positions with a single legal move
// (a quiet one and a capture).
const char* const TryPositions[] = {
    trvChess::StartFen,
    "r2q1rk1/pp2bppp/2n1bn2/3p4/3P4/2NBBN2/PP3PPP/R2Q1RK1 w - - 0 11",
    "7k/8/8/8/8/8/6q1/4K3 w - - 0 1",
    "k7/8/8/8/8/8/6r1/7K w - - 0 1",
};

int64_t MsSince(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
}

// The numbers of a think-time message "moves c/m - time t/o ms".
struct ThinkMessage {
    long long moves = -1, period = -1, think = 0, own = 0;
};

bool ReadThinkMessage(const std::string& line, ThinkMessage& out) {
    static const std::regex form(".*moves (-?[0-9]+)/(-?[0-9]+) - time (-?[0-9]+)/(-?[0-9]+) ms");
    std::smatch m;
    if (!std::regex_match(line, m, form))
        return false;
    out = {std::stoll(m[1]), std::stoll(m[2]), std::stoll(m[3]), std::stoll(m[4])};
    return true;
}

bool IsThinkMessage(const std::string& line) {
    ThinkMessage ignored;
    return ReadThinkMessage(line, ignored);
}

class SearchLimits : public ::testing::TestWithParam<EngineCase> {
protected:
    void StartIn(const char* protocol) {
        process = std::make_unique<EngineProcess>(std::vector<std::string>{GetParam().argument});
        ASSERT_TRUE(process->Started());
        ASSERT_TRUE(process->Send(protocol));
        ASSERT_TRUE(Sync());
    }
    void TearDown() override {
        if (process)
            process->Send("quit");
    }
    // Everything sent before has been handled (XBoard answers a ping, UCI isready).
    bool Sync() {
        if (xboard_) {
            std::string n = std::to_string(++pings_);
            return process->Send("ping " + n) && process->WaitForLine("pong " + n);
        }
        return process->Send("isready") && process->WaitForLine("readyok");
    }
    void Uci() { StartIn("uci"); }
    void XBoard() {
        xboard_ = true;
        StartIn("xboard");
    }
    std::string Answer(int timeoutMs = 20000) {
        std::string line;
        const char* prefix = xboard_ ? "move " : "bestmove ";
        if (!process->WaitForPrefix(prefix, &line, timeoutMs))
            return "(none)";
        return line.substr(std::string(prefix).size());
    }
    bool Legal(const char* fen, const std::string& move) {
        MoveChecker checker;
        checker.SetPosition(fen);
        return checker.IsLegal(move);
    }
    // The next think-time message.
    ThinkMessage NextThinkMessage() {
        std::string line;
        ThinkMessage message;
        EXPECT_TRUE(process->WaitFor(IsThinkMessage, &line)) << "no think-time message";
        ReadThinkMessage(line, message);
        return message;
    }

    std::unique_ptr<EngineProcess> process;

private:
    bool xboard_ = false;
    int pings_ = 0;
};

}  // namespace

TEST_P(SearchLimits, UciAnswersAMoveHoweverEarlyTheSearchEnds) {
    Uci();
    // A clock already run out, and an analysis stopped at once.
    const char* const stops[][2] = {{"go wtime -100 btime -100", nullptr}, {"go infinite", "stop"}};
    for (int round = 0; round < 30; ++round)
        for (const char* fen : TryPositions)
            for (const auto& stop : stops) {
                ASSERT_TRUE(process->Send(std::string("position fen ") + fen));
                ASSERT_TRUE(process->Send(stop[0]));
                if (stop[1]) {
                    ASSERT_TRUE(process->Send(stop[1]));
                }
                const std::string move = Answer();
                ASSERT_TRUE(Legal(fen, move)) << stop[0] << " in " << fen << " gave " << move;
            }
}

TEST_P(SearchLimits, XBoardAnswersAMoveHoweverEarlyTheSearchEnds) {
    XBoard();
    for (int round = 0; round < 30; ++round)
        for (const char* fen : TryPositions)
            for (bool moveNow : {false, true}) {
                ASSERT_TRUE(process->Send("force"));
                ASSERT_TRUE(process->Send(std::string("setboard ") + fen));
                // 10 ms on the clock; or a long clock cut short by "?"
                ASSERT_TRUE(process->Send(moveNow ? "time 100000" : "time 1"));
                ASSERT_TRUE(process->Send("go"));
                if (moveNow) {
                    ASSERT_TRUE(process->Send("?"));
                }
                const std::string move = Answer();
                ASSERT_TRUE(Legal(fen, move)) << (moveNow ? "?" : "time 1") << " in " << fen << " gave " << move;
            }
}

TEST_P(SearchLimits, DepthAndTimeStopAtWhicheverComesFirst) {
    Uci();
    const char* fen = TryPositions[1];
    ASSERT_TRUE(process->Send(std::string("position fen ") + fen));
    auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(process->Send("go depth 30 movetime 300"));
    std::string move = Answer();
    const int64_t ms = MsSince(begin);
    EXPECT_TRUE(Legal(fen, move)) << move;
    EXPECT_GE(ms, 250);
    // Depth 30 would take hours; the move time ends it (400 ms when the
    // machine is not busy).
    EXPECT_LT(ms, 10000);

    begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(process->Send("go depth 30 wtime 4000 btime 4000"));  // about 100 ms
    move = Answer();
    EXPECT_TRUE(Legal(fen, move)) << move;
    EXPECT_LT(MsSince(begin), 10000);

    // A depth alone still has no deadline: a shallow one ends by itself.
    ASSERT_TRUE(process->Send("go depth 2"));
    EXPECT_TRUE(Legal(fen, Answer()));
}

TEST_P(SearchLimits, HugeUciClocksGiveASanePlan) {
    Uci();
    const char* fen = TryPositions[0];
    ASSERT_TRUE(process->Send(std::string("position fen ") + fen));
    ASSERT_TRUE(process->Send("go movestogo 99999999999999999999 wtime 60000"));
    ThinkMessage m = NextThinkMessage();
    EXPECT_EQ(m.period, INT64_MAX);
    EXPECT_GE(m.think, 0);
    EXPECT_EQ(m.own, 60000);
    EXPECT_TRUE(Legal(fen, Answer()));

    // Clock plus increment, then charged after the move.
    ASSERT_TRUE(process->Send("go wtime 9223372036854775807 winc 9223372036854775807"));
    m = NextThinkMessage();
    EXPECT_EQ(m.own, INT64_MAX);
    EXPECT_GT(m.think, 0);
    ASSERT_TRUE(process->Send("stop"));
    EXPECT_TRUE(Legal(fen, Answer()));

    // Now plus the think time; the clock charged with the increment stays
    // at the top instead of wrapping round.
    ASSERT_TRUE(process->Send("go movetime 9223372036854775807"));
    m = NextThinkMessage();
    EXPECT_EQ(m.think, INT64_MAX);
    EXPECT_GT(m.own, INT64_MAX - 1000000);
    ASSERT_TRUE(process->Send("isready"));
    EXPECT_TRUE(process->WaitForLine("readyok"));
    ASSERT_TRUE(process->Send("stop"));
    EXPECT_TRUE(Legal(fen, Answer()));
}

TEST_P(SearchLimits, HugeXBoardClocksGiveASanePlan) {
    XBoard();
    ASSERT_TRUE(process->Send("new"));
    ASSERT_TRUE(process->Send("force"));
    ASSERT_TRUE(process->Send("level 40 5 99999999999999999999"));
    ASSERT_TRUE(process->Send("time -99999999999999999999"));
    EXPECT_TRUE(process->WaitForLine("# engine time set to -9223372036854775808 ms"));
    ASSERT_TRUE(process->Send("otim -99999999999999999999"));
    EXPECT_TRUE(process->WaitForLine("# opponent time set to -9223372036854775808 ms"));
    ASSERT_TRUE(process->Send("go"));
    ThinkMessage m = NextThinkMessage();
    EXPECT_LT(m.think, 0);  // past its time: stopped at once, with a move
    EXPECT_EQ(m.own, INT64_MIN);
    EXPECT_NE(Answer(), "(none)");

    ASSERT_TRUE(process->Send("time 99999999999999999999"));
    EXPECT_TRUE(process->WaitForLine("# engine time set to 9223372036854775807 ms"));
    ASSERT_TRUE(process->Send("go"));
    EXPECT_EQ(NextThinkMessage().own, INT64_MAX);
    ASSERT_TRUE(process->Send("?"));
    EXPECT_NE(Answer(), "(none)");
    // Clock plus the huge increment stays at the top.
    ASSERT_TRUE(process->Send("go"));
    EXPECT_GT(NextThinkMessage().own, INT64_MAX - 1000000);
    ASSERT_TRUE(process->Send("?"));
    EXPECT_NE(Answer(), "(none)");
}

TEST_P(SearchLimits, XBoardCountsTheMovesOfThePeriod) {
    XBoard();
    ASSERT_TRUE(process->Send("new"));
    ASSERT_TRUE(process->Send("level 40 1 0"));
    ASSERT_TRUE(process->Send("force"));
    // The engine plays both sides: White's and Black's first moves are
    // move 1, then move 2 ... (5 s on the clock keeps the moves short).
    const long long expected[] = {1, 1, 2, 2, 3, 3, 4};
    for (long long number : expected) {
        ASSERT_TRUE(process->Send("time 500"));
        ASSERT_TRUE(process->Send("go"));
        ThinkMessage m = NextThinkMessage();
        EXPECT_EQ(m.moves, number);
        EXPECT_EQ(m.period, 40);
        Answer();
        ASSERT_TRUE(process->Send("force"));
    }
    // Taking two moves back goes back a move.
    ASSERT_TRUE(process->Send("remove"));
    ASSERT_TRUE(process->Send("time 500"));
    ASSERT_TRUE(process->Send("go"));
    EXPECT_EQ(NextThinkMessage().moves, 3);
    Answer();
    ASSERT_TRUE(process->Send("force"));
    // A position set by the GUI counts from its own move number.
    ASSERT_TRUE(process->Send("setboard 4k3/8/8/8/8/8/4P3/4K3 b - - 0 41"));
    ASSERT_TRUE(process->Send("time 500"));
    ASSERT_TRUE(process->Send("go"));
    EXPECT_EQ(NextThinkMessage().moves, 1);  // move 41: the first of the second period
    Answer();
}

TEST_P(SearchLimits, UciShowsTheFullMoveNumber) {
    Uci();
    ASSERT_TRUE(process->Send("position startpos moves e2e4 e7e5 g1f3"));
    ASSERT_TRUE(process->Send("go movetime 50"));
    EXPECT_EQ(NextThinkMessage().moves, 2);
    Answer();
    ASSERT_TRUE(process->Send("position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 30 moves e2e4"));
    ASSERT_TRUE(process->Send("go movetime 50"));
    EXPECT_EQ(NextThinkMessage().moves, 30);
    Answer();
}

// Lines that come while a count runs wait for it; only quit and the stop
// words of the protocol end it.
TEST_P(SearchLimits, LinesDuringAPerftWaitForIt) {
    XBoard();
    ASSERT_TRUE(process->Send("new"));
    ASSERT_TRUE(process->Send("perft 5"));
    ASSERT_TRUE(process->Send("setboard 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"));
    ASSERT_TRUE(process->Send("perft 2"));
    std::string line;
    ASSERT_TRUE(process->WaitForPrefix("Nodes: ", &line));
    EXPECT_EQ(line.rfind("Nodes: 4865609, ", 0), 0u) << "the first count ran to its end: " << line;
    ASSERT_TRUE(process->WaitForPrefix("Nodes: ", &line));
    EXPECT_EQ(line.rfind("Nodes: 191, ", 0), 0u) << "then the position was set: " << line;

    ASSERT_TRUE(process->Send("perft 200"));
    ASSERT_TRUE(process->Send("ping 77"));
    EXPECT_FALSE(process->WaitForLine("pong 77", 300)) << "a ping waits for the count";
    ASSERT_TRUE(process->Send("force"));
    EXPECT_TRUE(process->WaitForLine("pong 77", 5000));

    // A count held behind another, ended by the line after it.
    ASSERT_TRUE(process->Send("divide 200"));
    ASSERT_TRUE(process->Send("ping 78"));
    ASSERT_TRUE(process->Send("perft 200"));
    ASSERT_TRUE(process->Send("new"));
    EXPECT_TRUE(process->WaitForLine("pong 78", 5000));
    ASSERT_TRUE(Sync());
    int results = 0;
    for (const std::string& l : process->AllLines())
        results += l.rfind("Nodes: ", 0) == 0;
    EXPECT_EQ(results, 2) << "a stopped count is no result";
}

TEST_P(SearchLimits, PerftEndsOnTheStopWordsOfTheProtocol) {
    const struct {
        const char* protocol;
        const char* word;
    } cases[] = {
        {"xboard", "?"},
        {"xboard", "new"},
        {"xboard", "force"},
        {"xboard", "QUIT"},
        {"uci", "stop"},
        {"uci", "quit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.protocol) + " " + c.word);
        EngineProcess p({GetParam().argument});
        ASSERT_TRUE(p.Started());
        ASSERT_TRUE(p.Send(c.protocol));
        ASSERT_TRUE(p.Send("perft 200"));
        ASSERT_TRUE(p.Send(c.word));
        const bool quits = c.word[0] == 'q' || c.word[0] == 'Q';
        if (quits) {
            EXPECT_TRUE(p.WaitForEnd(5000));
        } else {
            ASSERT_TRUE(p.Send("perft 2"));
            std::string line;
            ASSERT_TRUE(p.WaitForPrefix("Nodes: ", &line, 5000));
            EXPECT_EQ(line.rfind("Nodes: 400, ", 0), 0u) << line;
        }
        int results = 0;
        for (const std::string& l : p.AllLines())
            results += l.rfind("Nodes: ", 0) == 0;
        EXPECT_EQ(results, quits ? 0 : 1) << "the stopped count is no result";
    }
}

TEST_P(SearchLimits, PerftEndsSoonAfterQuit) {
    XBoard();
    ASSERT_TRUE(process->Send("perft 200"));
    ASSERT_TRUE(process->Send("ping 79"));
    EXPECT_FALSE(process->WaitForLine("pong 79", 300));
    ASSERT_TRUE(process->Send("quit"));
    EXPECT_TRUE(process->WaitForEnd(5000));
}

// The end of the input lets the count finish and print before the program ends.
TEST_P(SearchLimits, PipedPerftPrintsItsCount) {
    for (const char* protocol : {"xboard", "uci"}) {
        SCOPED_TRACE(protocol);
        EngineProcess p({GetParam().argument});
        ASSERT_TRUE(p.Started());
        ASSERT_TRUE(p.Send(protocol));
        ASSERT_TRUE(p.Send("perft 4"));
        p.CloseInput();
        ASSERT_TRUE(p.WaitForEnd(20000));
        const std::vector<std::string> lines = p.AllLines();
        const auto count = std::find_if(lines.begin(), lines.end(),
                                        [](const std::string& l) { return l.rfind("Nodes: ", 0) == 0; });
        ASSERT_NE(count, lines.end()) << "no count printed";
        EXPECT_EQ(count->rfind("Nodes: 197281, Time: ", 0), 0u) << *count;
        EXPECT_EQ(lines.back(), std::string(protocol[0] == 'x' ? "# " : "info string ") + "end");
    }
}

INSTANTIATE_TEST_SUITE_P(BothEngines, SearchLimits,
                         ::testing::Values(EngineCase{"-engine=tivor", "Tivor"}, EngineCase{"-engine=velmora", "Velmora"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SearchRepetition, OwnEngineAvoidsRepeatingAndCountsTheHits) {
    // White is pawns ahead; Kf3 would bring the position after Nd5 back a
    // third time.
    EngineProcess process({"-engine=velmora"});
    ASSERT_TRUE(process.Started());
    ASSERT_TRUE(process.Send("uci"));
    ASSERT_TRUE(process.Send(
        "position fen 6k1/2N5/3R1p2/p4Pb1/3P2P1/2P2K2/3r4/8 w - - 1 47 moves c7d5 d2d3 f3f2 "
        "d3d2 f2f3 d2d3 f3e2 d3d2"));
    ASSERT_TRUE(process.Send("go movetime 1000"));
    std::string statistics, best;
    ASSERT_TRUE(process.WaitForPrefix("info string ", &statistics, 20000));
    while (statistics.find("Rept.Hits: ") == std::string::npos)
        ASSERT_TRUE(process.WaitForPrefix("info string ", &statistics, 20000));
    ASSERT_TRUE(process.WaitForPrefix("bestmove ", &best));
    EXPECT_NE(best, "bestmove e2f3");
    std::smatch hits;
    ASSERT_TRUE(std::regex_search(statistics, hits, std::regex("Rept.Hits: ([0-9]+)")));
    EXPECT_GT(std::stoll(hits[1]), 0) << statistics;
    process.Send("quit");
}
