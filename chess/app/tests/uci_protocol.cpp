// The UCI front end, driven through the built program on pipes, with each
// engine in turn.  Every "bestmove" is checked for legality.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <regex>

#include "chess/app/tests/engine_process.h"
#include "chess/app/tests/move_checker.h"
#include "chess/engines/engine_interface.h"

using apptest::EngineProcess;
using apptest::MoveChecker;

namespace {

using trvChess::StartFen;

struct EngineCase {
    const char* argument;  // "-engine=..."
    const char* name;      // "id name ..."
};

void PrintTo(const EngineCase& c, std::ostream* os) { *os << c.name; }

class UciTest : public ::testing::TestWithParam<EngineCase> {
protected:
    void SetUp() override {
        process = std::make_unique<EngineProcess>(std::vector<std::string>{GetParam().argument});
        ASSERT_TRUE(process->Started());
        ASSERT_TRUE(process->Send("uci"));
        ASSERT_TRUE(process->WaitForLine(std::string("id name ") + GetParam().name));
        ASSERT_TRUE(process->WaitForLine("uciok"));
    }
    void TearDown() override {
        if (process)
            process->Send("quit");
    }

    // Waits for the next "bestmove" and returns its move.
    std::string BestMove(int timeoutMs = 30000) {
        std::string line;
        EXPECT_TRUE(process->WaitForPrefix("bestmove ", &line, timeoutMs)) << "no bestmove";
        std::string move = line.size() > 9 ? line.substr(9) : "";
        size_t blank = move.find(' ');
        return blank == std::string::npos ? move : move.substr(0, blank);
    }

    std::unique_ptr<EngineProcess> process;
};

}  // namespace

TEST_P(UciTest, StartUpAndReady) {
    ASSERT_TRUE(process->Send("isready"));
    EXPECT_TRUE(process->WaitForLine("readyok"));
    ASSERT_TRUE(process->Send("ucinewgame"));
    ASSERT_TRUE(process->Send("isready"));
    // the banner comes as engine messages before the answer
    std::string banner;
    EXPECT_TRUE(process->WaitForPrefix(std::string("info string ") + GetParam().name, &banner));
    EXPECT_TRUE(process->WaitForPrefix("info string PopCount "));
    EXPECT_TRUE(process->WaitForLine("readyok"));
}

TEST_P(UciTest, PositionsGiveLegalBestMoves) {
    struct Case {
        const char* position;  // rest of the "position" command
        const char* fen;       // where the moves start
        std::vector<std::string> moves;
        const char* go;
    };
    const Case cases[] = {
        {"startpos moves e2e4", StartFen, {"e2e4"}, "go movetime 200"},
        {"STARTPOS moves e2e4  e7e5", StartFen, {"e2e4", "e7e5"}, "go movetime 200"},
        {"fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3 moves f1b5",
         "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
         {"f1b5"},
         "go wtime 3000 btime 3000 winc 0 binc 0"},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
         "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
         {},
         "go movestogo 5 wtime 2000 btime 2000"},
        {"fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1 moves e2e4", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", {"e2e4"}, "go btime 1500 wtime 100000 binc 10 winc 10"},
    };
    for (const Case& c : cases) {
        MoveChecker checker;
        ASSERT_TRUE(checker.SetPosition(c.fen));
        for (const std::string& m : c.moves)
            ASSERT_TRUE(checker.Play(m)) << m;
        auto begin = std::chrono::steady_clock::now();
        ASSERT_TRUE(process->Send(std::string("position ") + c.position));
        ASSERT_TRUE(process->Send(c.go));
        std::string move = BestMove();
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
        EXPECT_TRUE(checker.IsLegal(move)) << c.position << " -> " << move;
        // every case gives a clock that allows at most a few hundred ms
        EXPECT_LT(ms, 5000) << c.go;
    }
}

TEST_P(UciTest, BrokenPositionsAreRefusedAndThePreviousOneKept) {
    ASSERT_TRUE(process->Send("position startpos moves e2e4"));
    const char* const broken[] = {
        "garbage",
        "",
        "fen",
        "startpos garbage",
        "fen 8/8/8/8/8/8/8/8 w - - 0 1",                                  // no kings
        "fen 4k3/8/8/8/8/8/8/4K2K w - - 0 1",                             // two white kings
        "fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",            // seven ranks
        "fen rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // nine squares
        "fen rnbqkbnr/pppppppp/7/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // seven squares
        "fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",   // no such man
        "fen Pnbqkbnr/1ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // pawn on the last rank
        "fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",   // side
        "fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQxq - 0 1",   // castling
        "fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KKkq - 0 1",   // castling twice
        "fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e5 0 1",  // en passant
        "fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0x 1",  // counter
        "fen 3k4/8/8/8/8/8/8/3K3r b - - 0 1",                             // White in check, Black to move
        "fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 -3",                           // a move number below 1
    };
    for (const char* position : broken) {
        // The moves after a refused position are not played on the one kept.
        ASSERT_TRUE(process->Send(std::string("position ") + position + " moves e7e5"));
        std::string line;
        EXPECT_TRUE(process->WaitForPrefix("info string error: position refused: ", &line)) << position;
        EXPECT_NE(std::string(position).find(line.substr(37)), std::string::npos) << line;
    }
    MoveChecker checker;
    checker.SetPosition(StartFen);
    ASSERT_TRUE(checker.Play("e2e4"));
    ASSERT_TRUE(process->Send("go movetime 200"));
    const std::string move = BestMove();
    EXPECT_TRUE(checker.IsLegal(move)) << "a move of the position kept, Black to move: " << move;

    // A sound FEN with runs of blanks between its fields is taken as it reads,
    // and the board line names the side to move.
    ASSERT_TRUE(process->Send("position fen 4k3/8/8/8/8/8/4P3/4K3  b  -  -  0 1"));
    ASSERT_TRUE(process->Send("\\"));
    EXPECT_TRUE(process->WaitForLine("info string black [4k3/8/8/8/8/8/4P3/4K3 b - -]"));
    ASSERT_TRUE(process->Send("position startpos"));
    ASSERT_TRUE(process->Send("\\"));
    EXPECT_TRUE(process->WaitForPrefix("info string white [rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq"));
    for (const std::string& l : process->AllLines())
        EXPECT_EQ(l.find("bestmove 0000"), std::string::npos) << l;
}

// A move list stops at its first refused move: the position reached before
// it is kept, the refusal is said, and the moves after it are not played.
TEST_P(UciTest, RefusedMoveEndsTheMoveList) {
    struct Case {
        const char* position;
        const char* refused;
        const char* kept;  // the board line's start
    };
    const Case cases[] = {
        {"startpos moves e2e4 e7e5 e1e3 g1f3", "e1e3", "white [rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq"},
        {"startpos moves e7e5 e2e4", "e7e5", "white [rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq"},
        {"startpos moves e2e4 e2e4 e7e5", "e2e4", "black [rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq"},
        {"fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 moves e2e4 e8d8 e4e5 junk e5e6", "junk", "black [3k4/8/8/4P3/8/8/8/4K3 b -"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(process->Send(std::string("position ") + c.position));
        EXPECT_TRUE(process->WaitForLine(std::string("info string error: move refused: ") + c.refused +
                                         ", the position before it is kept"))
            << c.position;
        // "\\" shows the board and toggles the display: twice leaves it off.
        ASSERT_TRUE(process->Send("\\"));
        ASSERT_TRUE(process->Send("\\"));
        auto board = [](const std::string& l) {
            return l.rfind("info string white [", 0) == 0 || l.rfind("info string black [", 0) == 0;
        };
        std::string line, again;
        EXPECT_TRUE(process->WaitFor(board, &line) && process->WaitFor(board, &again)) << c.position;
        EXPECT_EQ(line.rfind(std::string("info string ") + c.kept, 0), 0u) << c.position << ": " << line;
    }
    // A list whose moves are all taken says nothing.
    ASSERT_TRUE(process->Send("position startpos moves e2e4 e7e5"));
    ASSERT_TRUE(process->Send("isready"));
    std::string line;
    ASSERT_TRUE(process->WaitFor(
        [](const std::string& l) { return l == "readyok" || l.find("refused") != std::string::npos; }, &line));
    EXPECT_EQ(line, "readyok");
}

TEST_P(UciTest, MateInOneAndPromotionInUciForm) {
    struct Case {
        const char* fen;
        std::regex answer;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", std::regex("a1a8")},
        {"8/P7/8/8/8/8/8/k1K5 w - - 0 1", std::regex("a7a8[qr]")},
        {"5K2/8/8/8/8/8/p7/2k5 b - - 0 1", std::regex("a2a1[qr]")},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(process->Send(std::string("position fen ") + c.fen));
        ASSERT_TRUE(process->Send("go movetime 500"));
        std::string move = BestMove();
        EXPECT_TRUE(std::regex_match(move, c.answer)) << c.fen << " -> " << move;
    }
}

TEST_P(UciTest, NoMoveGivesNullBestMove) {
    // White is mated (fool's mate), then a stalemate.
    const char* fens[] = {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
                          "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"};
    for (const char* fen : fens) {
        ASSERT_TRUE(process->Send(std::string("position fen ") + fen));
        ASSERT_TRUE(process->Send("go movetime 200"));
        EXPECT_EQ(BestMove(), "0000") << fen;
    }
}

TEST_P(UciTest, InfiniteWaitsForStopAndDepthEnds) {
    ASSERT_TRUE(process->Send("position startpos moves d2d4"));
    ASSERT_TRUE(process->Send("go infinite"));
    // no answer before "stop", even after the engine could have finished
    EXPECT_FALSE(process->WaitForPrefix("bestmove ", nullptr, 1500));
    ASSERT_TRUE(process->Send("isready"));
    EXPECT_TRUE(process->WaitForLine("readyok"));
    ASSERT_TRUE(process->Send("stop"));
    MoveChecker checker;
    checker.SetPosition(StartFen);
    checker.Play("d2d4");
    EXPECT_TRUE(checker.IsLegal(BestMove(5000)));

    // the analysis leaves no depth behind: a timed search still ends
    ASSERT_TRUE(process->Send("go wtime 2000 btime 2000"));
    EXPECT_TRUE(checker.IsLegal(BestMove(5000)));

    ASSERT_TRUE(process->Send("go depth 2"));
    EXPECT_TRUE(checker.IsLegal(BestMove(20000)));

    // a depth with long clocks is a fixed-depth search: it answers long
    // before the time the clocks would give it
    ASSERT_TRUE(process->Send("go depth 2 wtime 600000 btime 600000"));
    EXPECT_TRUE(checker.IsLegal(BestMove(8000)));
}

// A search leaves the engine on the position the GUI set, however it ended.
TEST_P(UciTest, BoardAfterASearchIsThePositionSet) {
    const char* const searches[] = {"go movetime 300", "go depth 2", "go wtime 400 btime 400",
                                    "go depth 30 movetime 200"};
    const std::regex boardLine("info string (white|black) \\[.*\\]");
    auto shownBoards = [&] {
        std::vector<std::string> boards;
        for (const std::string& l : process->AllLines())
            if (std::regex_match(l, boardLine))
                boards.push_back(l);
        return boards;
    };
    ASSERT_TRUE(process->Send("position startpos moves e2e4"));
    ASSERT_TRUE(process->Send("\\"));
    ASSERT_TRUE(process->Send("isready"));
    ASSERT_TRUE(process->WaitForLine("readyok"));
    ASSERT_EQ(shownBoards().size(), 1u);
    const std::string set = shownBoards()[0];
    EXPECT_NE(set.find(" [rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq"),
              std::string::npos)
        << set;
    for (const char* go : searches) {
        ASSERT_TRUE(process->Send("position startpos moves e2e4"));
        ASSERT_TRUE(process->Send(go));
        BestMove();
        ASSERT_TRUE(process->Send("\\"));
        ASSERT_TRUE(process->Send("isready"));
        ASSERT_TRUE(process->WaitForLine("readyok"));
    }
    const std::vector<std::string> boards = shownBoards();
    EXPECT_GT(boards.size(), std::size(searches));
    for (const std::string& board : boards)
        EXPECT_EQ(board, set);
}

TEST_P(UciTest, WholeGameAgainstItselfIsLegal) {
    MoveChecker checker;
    checker.SetPosition(StartFen);
    std::string moves;
    for (int ply = 0; ply < 40 && !checker.GameOver(); ++ply) {
        ASSERT_TRUE(process->Send("position startpos" + (moves.empty() ? "" : " moves" + moves)));
        ASSERT_TRUE(process->Send("go wtime 3000 btime 3000 winc 20 binc 20"));
        std::string move = BestMove();
        ASSERT_TRUE(checker.Play(move)) << "ply " << ply << ": " << move << " after" << moves;
        moves += " " + move;
    }
}

TEST_P(UciTest, OptionsRegisterAndUnknownWords) {
    ASSERT_TRUE(process->Send("setoption name Hash value 128"));
    ASSERT_TRUE(process->Send("debug on"));
    ASSERT_TRUE(process->Send("register later"));
    ASSERT_TRUE(process->Send("ponderhit"));
    ASSERT_TRUE(process->Send("frobnicate now"));
    EXPECT_TRUE(process->WaitForLine("info string Error (unknown command): frobnicate"));
    ASSERT_TRUE(process->Send("isready"));
    EXPECT_TRUE(process->WaitForLine("readyok"));
}

INSTANTIATE_TEST_SUITE_P(BothEngines, UciTest,
                         ::testing::Values(EngineCase{"-engine=tivor", "Tivor"}, EngineCase{"-engine=velmora", "Velmora"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UciProcess, QuitEndsTheProcessDuringASearch) {
    EngineProcess process;
    ASSERT_TRUE(process.Started());
    process.Send("position startpos");
    process.Send("go infinite");
    process.Send("quit");
    EXPECT_TRUE(process.WaitForPrefix("info string end"));
    EXPECT_TRUE(process.WaitForEnd(5000));
}

TEST(UciProcess, ClosedInputEndsTheProcess) {
    EngineProcess process;
    ASSERT_TRUE(process.Started());
    process.Send("uci");
    EXPECT_TRUE(process.WaitForLine("uciok"));
    process.CloseInput();
    EXPECT_TRUE(process.WaitForEnd(5000));
}

TEST(UciProcess, PersonAtTheTerminal) {
    // what the README promises: uci, a position and a timed search
    EngineProcess process;
    ASSERT_TRUE(process.Started());
    process.Send("uci");
    EXPECT_TRUE(process.WaitForLine("uciok"));
    process.Send("position startpos moves e2e4");
    process.Send("go movetime 1000");
    std::string line;
    ASSERT_TRUE(process.WaitForPrefix("bestmove ", &line, 10000));
    MoveChecker checker;
    checker.SetPosition(StartFen);
    checker.Play("e2e4");
    EXPECT_TRUE(checker.IsLegal(line.substr(9)));
}

TEST(UciProcess, TournamentModeWithoutItsFileEnds) {
    // nothing reads standard input in this mode; without a tournament file
    // the program ends by itself
    EngineProcess process({"-use=TOURNEY", "-ini=t.xml"});
    ASSERT_TRUE(process.Started());
    EXPECT_TRUE(process.WaitForLine("# file not found: t.xml"));
    EXPECT_TRUE(process.WaitForEnd(5000));
}
