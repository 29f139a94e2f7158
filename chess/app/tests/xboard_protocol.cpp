// The XBoard front end, driven through the built program on pipes, with
// each engine in turn.  Every "move" is checked for legality.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>

#include "chess/app/tests/engine_process.h"
#include "chess/app/tests/move_checker.h"
#include "chess/app/tests/temp_folder.h"
#include "chess/engines/engine_interface.h"

using apptest::EngineProcess;
using apptest::MoveChecker;

namespace {

using trvChess::StartFen;

struct EngineCase {
    const char* argument;
    const char* name;
};

void PrintTo(const EngineCase& c, std::ostream* os) { *os << c.name; }

class XBoardTest : public ::testing::TestWithParam<EngineCase> {
protected:
    void SetUp() override {
        process = std::make_unique<EngineProcess>(std::vector<std::string>{GetParam().argument});
        ASSERT_TRUE(process->Started());
        ASSERT_TRUE(process->Send("xboard"));
        ASSERT_TRUE(process->Send("protover 2"));
        std::string line;
        ASSERT_TRUE(process->WaitForPrefix("feature ", &line));
        EXPECT_EQ(line, std::string("feature ping=1 setboard=1 usermove=1 time=1 draw=1 reuse=1 myname=\"") +
                            GetParam().name +
                            "\" ics=1 name=1 debug=1 memory=1 smp=1 nps=0 san=0 sigint=0 sigterm=0 analyze=0 "
                            "colors=0 done=1");
        ASSERT_TRUE(Ping());
    }
    void TearDown() override {
        if (process)
            process->Send("quit");
    }

    // A ping and its pong: everything sent before has been handled.
    bool Ping() {
        std::string n = std::to_string(++pings);
        return process->Send("ping " + n) && process->WaitForLine("pong " + n);
    }
    std::string NextMove(int timeoutMs = 30000) {
        std::string line;
        EXPECT_TRUE(process->WaitForPrefix("move ", &line, timeoutMs)) << "no move";
        return line.size() > 5 ? line.substr(5) : "";
    }
    // The position the program holds, read from its board display.
    std::string ShownFen() {
        // "\\" shows the board and toggles the display flag: twice leaves the
        // flag as it was, and both displays are consumed here
        process->Send("\\");
        process->Send("\\");
        auto side = [](const std::string& l) { return l.rfind("# white [", 0) == 0 || l.rfind("# black [", 0) == 0; };
        std::string line, again;
        bool found = process->WaitFor(side, &line) && process->WaitFor(side, &again);
        EXPECT_TRUE(found);
        size_t open = line.find('['), close = line.rfind(']');
        return open == std::string::npos || close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
    }
    // The placement and side fields only: engines differ in the counters.
    static std::string Board(const std::string& fen) {
        size_t blank = fen.find(' ');
        return blank == std::string::npos ? fen : fen.substr(0, fen.find(' ', blank + 1));
    }

    std::unique_ptr<EngineProcess> process;
    int pings = 0;
};

}  // namespace

TEST_P(XBoardTest, NewGameUserMovesAndReplies) {
    MoveChecker checker;
    checker.SetPosition(StartFen);
    ASSERT_TRUE(process->Send("new"));
    ASSERT_TRUE(process->Send("level 40 0:30 0"));
    ASSERT_TRUE(process->Send("post"));
    const char* user[] = {"e2e4", "usermove g1f3", "d2d4"};
    for (const char* u : user) {
        ASSERT_TRUE(process->Send("time 3000"));
        ASSERT_TRUE(process->Send("otim 3000"));
        std::string text = u;
        std::string mv = text.rfind("usermove ", 0) == 0 ? text.substr(9) : text;
        ASSERT_TRUE(process->Send(text));
        ASSERT_TRUE(checker.Play(mv));
        std::string reply = NextMove();
        ASSERT_TRUE(checker.Play(reply)) << "after " << mv << ": " << reply;
        if (!checker.GameOver())
            continue;
        break;
    }
    EXPECT_EQ(Board(ShownFen()), Board(checker.Fen()));
}

TEST_P(XBoardTest, ClockCommandsAnswerWithMessages) {
    ASSERT_TRUE(process->Send("time 6000"));
    EXPECT_TRUE(process->WaitForLine("# engine time set to 60000 ms"));
    ASSERT_TRUE(process->Send("otim 4500"));
    EXPECT_TRUE(process->WaitForLine("# opponent time set to 45000 ms"));
    // a level and then go: the engine plays White with the level's clock
    ASSERT_TRUE(process->Send("new"));
    ASSERT_TRUE(process->Send("level 0 0:02 0"));
    ASSERT_TRUE(process->Send("go"));
    std::string line;
    ASSERT_TRUE(process->WaitForPrefix("# moves ", &line));
    EXPECT_EQ(line.substr(line.find(" - time ")), " - time 48/2000 ms");
    MoveChecker checker;
    checker.SetPosition(StartFen);
    EXPECT_TRUE(checker.Play(NextMove()));
}

TEST_P(XBoardTest, ForceUndoRemoveAndSetboard) {
    ASSERT_TRUE(process->Send("new"));
    ASSERT_TRUE(process->Send("force"));
    ASSERT_TRUE(process->Send("usermove e2e4"));
    EXPECT_TRUE(process->WaitForLine("# I'm not thinking"));
    ASSERT_TRUE(process->Send("e7e5"));
    EXPECT_TRUE(process->WaitForLine("# I'm not thinking"));
    ASSERT_TRUE(process->Send("g1f3"));
    ASSERT_TRUE(Ping());

    MoveChecker checker;
    checker.SetPosition(StartFen);
    checker.Play("e2e4");
    std::string afterE4 = checker.Fen();
    checker.Play("e7e5");
    std::string afterE5 = checker.Fen();

    ASSERT_TRUE(process->Send("undo"));
    EXPECT_EQ(Board(ShownFen()), Board(afterE5));
    ASSERT_TRUE(process->Send("remove"));
    EXPECT_EQ(Board(ShownFen()), Board(StartFen));
    ASSERT_TRUE(process->Send("undo"));  // nothing left to take back: nothing happens
    EXPECT_EQ(Board(ShownFen()), Board(StartFen));
    (void)afterE4;

    const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    ASSERT_TRUE(process->Send(std::string("setboard ") + fen));
    EXPECT_EQ(Board(ShownFen()), Board(fen));
    // castling still works in the set position
    ASSERT_TRUE(process->Send("usermove e1g1"));
    ASSERT_TRUE(Ping());
    for (const std::string& l : process->PendingLines())
        EXPECT_EQ(l.find("Illegal move"), std::string::npos) << l;
}

TEST_P(XBoardTest, BrokenSetboardIsRefusedAndThePositionKept) {
    const char* fen = "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1";
    ASSERT_TRUE(process->Send("new"));
    ASSERT_TRUE(process->Send("force"));
    ASSERT_TRUE(process->Send("level 0 0:02 0"));
    ASSERT_TRUE(process->Send(std::string("setboard ") + fen));
    for (const char* broken : {"garbage", "8/8/8/8/8/8/8/8 w - -", "4k3/8/8/8/8/8/4P3/4K3 white - -",
                               "3k4/8/8/8/8/8/8/3K3r b - - 0 1", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 -3"}) {
        ASSERT_TRUE(process->Send(std::string("setboard ") + broken));
        EXPECT_TRUE(process->WaitForLine(std::string("# error: position refused: ") + broken));
    }
    // The board line names the side to move.
    ASSERT_TRUE(process->Send("\\"));
    EXPECT_TRUE(process->WaitForLine("# black [4k3/8/8/8/8/8/4P3/4K3 b - -]"));
    ASSERT_TRUE(process->Send("\\"));  // the display after each move off again
    ASSERT_TRUE(process->Send("go"));
    MoveChecker checker;
    checker.SetPosition(fen);
    const std::string move = NextMove();
    EXPECT_TRUE(checker.IsLegal(move)) << move;
}

TEST_P(XBoardTest, RemoveKeepsPlayingTheGame) {
    ASSERT_TRUE(process->Send("new"));
    ASSERT_TRUE(process->Send("level 0 0:02 0"));
    ASSERT_TRUE(process->Send("e2e4"));
    std::string first = NextMove();
    ASSERT_TRUE(process->Send("remove"));
    ASSERT_TRUE(Ping());
    // still playing Black: the next user move gets an answer
    ASSERT_TRUE(process->Send("d2d4"));
    MoveChecker checker;
    checker.SetPosition(StartFen);
    checker.Play("d2d4");
    EXPECT_TRUE(checker.Play(NextMove()));
    (void)first;
}

TEST_P(XBoardTest, IllegalMovesAreRefused) {
    ASSERT_TRUE(process->Send("new"));
    ASSERT_TRUE(process->Send("force"));
    const char* bad[] = {"e9e4", "e2e5", "e2", "a1a1"};
    for (const char* b : bad) {
        ASSERT_TRUE(process->Send(std::string("usermove ") + b));
        EXPECT_TRUE(process->WaitForLine(std::string("Illegal move: ") + b)) << b;
    }
    EXPECT_EQ(Board(ShownFen()), Board(StartFen));
}

// The moves a GUI sends after a setboard, one command each: a refused one is
// answered as the protocol has it and leaves the position as it was, so the
// GUI takes it back and the game goes on from there.
TEST_P(XBoardTest, RefusedMoveAfterSetboardKeepsThePosition) {
    ASSERT_TRUE(process->Send("new"));
    ASSERT_TRUE(process->Send("force"));
    ASSERT_TRUE(process->Send("setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"));
    struct Case {
        const char* line;
        const char* refused;  // null: the move is played
        const char* board;    // placement and side after the line
    };
    const Case cases[] = {
        {"usermove e2e4", nullptr, "4k3/8/8/8/4P3/8/8/4K3 b"},
        {"usermove e4e5", "e4e5", "4k3/8/8/8/4P3/8/8/4K3 b"},  // White's move, Black to move
        {"e8e6", "e8e6", "4k3/8/8/8/4P3/8/8/4K3 b"},
        {"e8d8", nullptr, "3k4/8/8/8/4P3/8/8/4K3 w"},
        {"usermove e1e3", "e1e3", "3k4/8/8/8/4P3/8/8/4K3 w"},
        {"e4e5", nullptr, "3k4/8/8/4P3/8/8/8/4K3 b"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(process->Send(c.line));
        if (c.refused)
            EXPECT_TRUE(process->WaitForLine(std::string("Illegal move: ") + c.refused)) << c.line;
        else
            EXPECT_TRUE(process->WaitForLine("# I'm not thinking")) << c.line;
        EXPECT_EQ(Board(ShownFen()), c.board) << c.line;
    }
}

TEST_P(XBoardTest, PerftAndDivideCounts) {
    ASSERT_TRUE(process->Send("new"));
    ASSERT_TRUE(process->Send("divide 2"));
    ASSERT_TRUE(Ping());
    // per root move (own engine) or per depth (Tivor), the counts add up
    uint64_t perMove = 0;
    bool perDepth = false;
    std::regex moveLine("[PNBRQK][a-h][1-8][-x][A-Z]?[a-h][1-8]\\S* ([0-9]+)");
    for (const std::string& l : process->AllLines()) {
        std::smatch m;
        if (std::regex_match(l, m, moveLine))
            perMove += std::stoull(m[1].str());
        perDepth = perDepth || l == "# 2\t400";
    }
    EXPECT_TRUE(perMove == 400 || perDepth) << perMove;

    ASSERT_TRUE(process->Send("perft 3"));
    std::string line;
    ASSERT_TRUE(process->WaitForPrefix("Nodes: ", &line));
    EXPECT_EQ(line.rfind("Nodes: 8902, Time: ", 0), 0u) << line;
    EXPECT_NE(line.find(" ms, Nodes/s: "), std::string::npos);
    ASSERT_TRUE(process->Send("setboard 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"));
    ASSERT_TRUE(process->Send("perft 2"));
    ASSERT_TRUE(process->WaitForPrefix("Nodes: ", &line));
    EXPECT_EQ(line.rfind("Nodes: 191, ", 0), 0u) << line;
}

TEST_P(XBoardTest, PingDuringASearchComesAfterTheMove) {
    ASSERT_TRUE(process->Send("new"));
    ASSERT_TRUE(process->Send("level 0 0:20 0"));  // about half a second per move
    ASSERT_TRUE(process->Send("usermove e2e4"));
    ASSERT_TRUE(process->Send("ping 77"));
    std::string line;
    ASSERT_TRUE(process->WaitFor([](const std::string& l) { return l.rfind("move ", 0) == 0 || l == "pong 77"; },
                                 &line));
    EXPECT_EQ(line.rfind("move ", 0), 0u) << "pong came before the move";
    EXPECT_TRUE(process->WaitForLine("pong 77"));
}

TEST_P(XBoardTest, UnsupportedAndUnknownWords) {
    // Words of the protocol that the program does not act on get no answer at
    // all: some GUIs show an error line to the user.
    for (const char* w : {"hint", "draw", "edit", "analyze", "accepted ping", "rejected san", "easy", "hard", "ics -",
                          "variant normal", "random", "RANDOM", "playother", "st 10", "nps 1000", "pause", "resume",
                          "exit", ".", "egtpath syzygy /tb", "exclude e2e4", "include all", "setscore 10 5", "lift e2",
                          "put e4", "hover e4"})
        ASSERT_TRUE(process->Send(w));
    ASSERT_TRUE(Ping());
    for (const std::string& l : process->AllLines())
        EXPECT_EQ(l.find("Error"), std::string::npos) << l;
    ASSERT_TRUE(process->Send("frobnicate"));
    EXPECT_TRUE(process->WaitForLine("Error (unknown command): frobnicate"));
    ASSERT_TRUE(process->Send("bk"));
    EXPECT_TRUE(process->WaitFor([](const std::string& l) { return l.find("book move") != std::string::npos; }));
    ASSERT_TRUE(process->Send("computer"));
    EXPECT_TRUE(process->WaitForLine("# hello my peer!"));
    // the opponent's name is answered with the own one, as a comment line
    ASSERT_TRUE(process->Send("name Opponent"));
    std::string line;
    EXPECT_TRUE(process->WaitFor([](const std::string& l) { return l.find("Opponent") == std::string::npos; }, &line));
    EXPECT_EQ(line, std::string("# ") + GetParam().name);
    ASSERT_TRUE(Ping());
}

TEST_P(XBoardTest, WholeGameAgainstItselfIsLegal) {
    // The program plays both sides: "go" after each move in force mode.
    MoveChecker checker;
    checker.SetPosition(StartFen);
    ASSERT_TRUE(process->Send("new"));
    ASSERT_TRUE(process->Send("level 0 0:10 0"));
    for (int ply = 0; ply < 40 && !checker.GameOver(); ++ply) {
        ASSERT_TRUE(process->Send("go"));
        std::string move = NextMove();
        ASSERT_TRUE(checker.Play(move)) << "ply " << ply << ": " << move;
        ASSERT_TRUE(process->Send("force"));
    }
    EXPECT_EQ(Board(ShownFen()), Board(checker.Fen()));
}

INSTANTIATE_TEST_SUITE_P(BothEngines, XBoardTest,
                         ::testing::Values(EngineCase{"-engine=tivor", "Tivor"}, EngineCase{"-engine=velmora", "Velmora"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XBoardProcess, QuitEndsTheProcess) {
    EngineProcess process;
    ASSERT_TRUE(process.Started());
    process.Send("xboard");
    process.Send("new");
    process.Send("e2e4");
    process.Send("quit");
    EXPECT_TRUE(process.WaitForEnd(5000));
}

TEST(XBoardProcess, CommandLogRecordsEveryLine) {
    apptest::TempFolder folder;
    {
        EngineProcess process({"-log=cmd.txt"}, folder.Path());
        ASSERT_TRUE(process.Started());
        process.Send("xboard");
        process.Send("new");
        process.Send("force");
        process.Send("usermove e2e4");
        process.Send("bogus word");
        process.Send("ping 1");
        ASSERT_TRUE(process.WaitForLine("pong 1"));
        process.Send("quit");
        EXPECT_TRUE(process.WaitForEnd(5000));
    }
    // the "xboard" line itself reached the UCI handler, which keeps no log
    EXPECT_EQ(folder.Read("cmd.txt"), "new\t\nforce\t\nusermove\te2e4\nbogus\tword\nping\t1\nquit\t\n");
}
