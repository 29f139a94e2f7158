// The Tivor engine object through the engine interface.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "chess/engines/engine_interface.h"
#include "chess/tivor/engine_tivor.h"
#include "torvbase/clstsafeoutput.h"
#include "torvbase/tests/captured_output.h"
#include "torvbase/tests/test_text.h"

using namespace trvChess;
using torvbase::clsString;

namespace {

using torvbase::testing::Str;

// An engine whose messages go to a temporary file instead of the console.
struct Fixture : torvbase::testing::CapturedOutput {
    // Members are destroyed before the base class, so the writer in CapturedOutput outlives the
    // engine that points to it.
    std::unique_ptr<clsEngineTivor> engine = std::make_unique<clsEngineTivor>();

    Fixture() {
        engine->Output = &writer;
        engine->SetPositionText(StartFen);
    }
    std::string Written() { return Text(); }
    std::string Fen() { return engine->GetPositionText().GetText() ? engine->GetPositionText().GetText() : ""; }
    // No move comes back as "". With take true the move is handed out once and a second call gives
    // nothing; false leaves it in place for later calls and for the info line.
    std::string Best(bool take = true) {
        int score = 12345;
        const clsString move = engine->GetBestMove(take, score);
        EXPECT_EQ(score, 12345);  // the score out-argument is left alone
        return move.GetText() ? move.GetText() : "";
    }
    // A search to a fixed depth on the engine thread.
    void SearchToDepth(int depth) {
        // The limit has to be set before the start, because a running search does not pick up a
        // later one. A failed assertion here leaves only this helper, not the test that called it.
        engine->SetDepth(depth);
        ASSERT_TRUE(engine->StartEngine());
        engine->Join();
    }
};

TEST(EngineTivor, BlockIsAlignedAndInsideItsAllocation) {
    Fixture f;
    EXPECT_EQ(Str(f.engine->GetName()), "Tivor");
    const auto* raw = f.engine->RawBlockMemory();
    const auto* block = reinterpret_cast<const unsigned char*>(f.engine->Block());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 256, 0u);
    // Strictly greater: the block may not start at the raw address itself. The next check then
    // makes sure that the shifted block still ends inside the allocation.
    EXPECT_GT(block, raw);
    EXPECT_LE(block + TivorBlockSize(), raw + f.engine->BlockAllocationSize());
    EXPECT_EQ(f.engine->BlockAllocationSize(), 912192u + 512u);
    EXPECT_EQ(f.engine->GetParameterLimit(), 100);
    EXPECT_EQ(f.engine->GetPositionKey(), 0u);
    EXPECT_TRUE(f.engine->IsWhiteToMove());
}

TEST(EngineTivor, PositionTextKeepsCastlingRights) {
    Fixture f;
    EXPECT_EQ(f.Fen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    // Written, read back, and castling still plays.
    ASSERT_TRUE(f.engine->SetPositionText("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
    // The position text ends at the en passant field, so the counters given on input do not come
    // back. The castling field does, and both moves below depend on it.
    const clsString text = f.engine->GetPositionText();
    ASSERT_TRUE(f.engine->SetPositionText(text));
    EXPECT_TRUE(f.engine->PlayMoveText("e1g1"));
    EXPECT_TRUE(f.engine->PlayMoveText("e8c8"));
    // Each side has castled with its king, so no rights are left and the field is "-".
    EXPECT_EQ(f.Fen(), "2kr3r/8/8/8/8/8/8/R4RK1 w - -");
}

TEST(EngineTivor, EmptyPositionTextReusesTheTextArea) {
    Fixture f;
    ASSERT_TRUE(f.engine->PlayMoveText("e2e4"));
    const std::string afterMove = f.Fen();  // also left in the text area
    ASSERT_TRUE(f.engine->SetPositionText(StartFen));
    ASSERT_TRUE(f.engine->SetPositionText(f.engine->GetPositionText()));
    EXPECT_EQ(f.Fen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    ASSERT_TRUE(f.engine->PlayMoveText("e2e4"));
    // Called for its effect on the text area: it writes the position after e2e4 there, and the
    // empty text in the next call makes the engine read it again.
    f.engine->GetPositionText();
    EXPECT_TRUE(f.engine->SetPositionText(clsString()));
    EXPECT_EQ(f.Fen(), afterMove);
}

TEST(EngineTivor, OverlongPositionTextIsRefused) {
    Fixture f;
    // The 22 characters of the board text grow to 622 with the spaces. A refusal must leave the
    // old position standing, which the last check confirms.
    const std::string longFen = std::string("8/8/8/8/8/8/8/8 w - - ") + std::string(600, ' ');
    EXPECT_FALSE(f.engine->SetPositionText(longFen.c_str()));
    EXPECT_EQ(f.Fen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
}

TEST(EngineTivor, PlayMoveAcceptsOnlyLegalMoves) {
    Fixture f;
    struct Case {
        const char* fen;
        const char* move;
        bool played;
        // For a refused move this is the starting position of the row without its counters, so a
        // row checks both the return value and that nothing moved. A promotion without a letter
        // gives a queen, and "=" before the letter is accepted. The en passant row must also lose
        // the pawn on d5.
        const char* after;  // position text after the call
    } cases[] = {
        {StartFen, "e2e4", true, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3"},
        {StartFen, "e2e5", false, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
        {StartFen, "zz", false, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
        // The pinned knight would leave the king in check.
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", false, "4k3/4r3/8/8/8/8/4N3/4K3 w - -"},
        {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", "e1f1", false, "4k3/8/8/8/8/8/8/4K2r w - -"},
        {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", "e1e2", true, "4k3/8/8/8/8/8/4K3/7r b - -"},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8", true, "1Q2k3/8/8/8/8/8/8/4K3 b - -"},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8n", true, "1N2k3/8/8/8/8/8/8/4K3 b - -"},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8=r", true, "1R2k3/8/8/8/8/8/8/4K3 b - -"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", true, "4k3/8/3P4/8/8/8/8/4K3 b - -"},
    };
    // The position is set anew for each row, so a move played in one row cannot affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        ASSERT_TRUE(f.engine->SetPositionText(c.fen));
        EXPECT_EQ(f.engine->PlayMoveText(c.move), c.played);
        EXPECT_EQ(f.Fen(), c.after);
    }
    // Bit 27 is e4: 27 % 8 = 3 files from h, 27 / 8 = 3 ranks above the first. A zero from square
    // names no piece, so nothing can be played.
    EXPECT_FALSE(f.engine->PlayMove(0, 1ULL << 27, 0));
}

TEST(EngineTivor, ReadsMoveTextLikeTheOwnEngine) {
    Fixture f;
    struct Case {
        const char* fen;
        const char* text;
        // Expected coordinate text, with a letter for a promotion; empty when the text names no
        // legal move.
        const char* move;
    };
    // Spaces around the move and a check sign are ignored, even where no check is given. Castling
    // text depends on the side to move and is refused at the start, where bishop and knight stand
    // in the way. A file or rank tells two pieces apart, as in Nbd2 or R5a3. In the last two rows
    // the bishop on h4 pins the g3 knight, so Ne2 needs no file letter and can only mean the c3
    // knight.
    const Case cases[] = {
        {StartFen, "e4", "e2e4"},
        {StartFen, "Nf3", "g1f3"},
        {StartFen, "e2e4", "e2e4"},
        {StartFen, " Nc3+ ", "b1c3"},
        {StartFen, "e5", ""},
        {StartFen, "O-O", ""},
        {StartFen, "", ""},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "e1g1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O+", "e8c8"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "e5d6"},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "e4d5"},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "exd5", "e4d5"},
        {"3r1k2/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=Q", "e7e8q"},
        {"3r1k2/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=n", "e7e8n"},
        {"3r1k2/4P3/8/8/8/8/8/4K3 w - - 0 1", "exd8=R", "e7d8r"},
        {"3r1k2/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8=b", "e7d8b"},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nbd2", "b1d2"},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nfd2", "f3d2"},
        {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "R5a3", "a5a3"},
        // Only legal moves: the pinned knight cannot go.
        {"4k3/8/8/8/7b/2N3N1/8/4K3 w - - 0 1", "Ne2", "c3e2"},
        {"4k3/8/8/8/7b/2N3N1/8/4K3 w - - 0 1", "Nf5", ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(f.engine->SetPositionText(c.fen));
        EXPECT_EQ(Str(f.engine->ParseMoveText(c.text)), c.move) << c.fen << " / " << c.text;
    }
    // Reading does not change the position.
    f.engine->SetPositionText(StartFen);
    f.engine->ParseMoveText("e4");
    EXPECT_EQ(f.Fen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
}

TEST(EngineTivor, FilesTheEpdOperationsOfAPosition) {
    Fixture f;
    ASSERT_TRUE(f.engine->SetPositionText("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Kf1 Ra8#; id \"two\";"));
    EXPECT_EQ(Str(f.engine->EpdOperations.Get("bm")), "Kf1 Ra8#");
    // The quotes belong to the stored operand; the semicolon that ends the operation does not.
    EXPECT_EQ(Str(f.engine->EpdOperations.Get("id")), "\"two\"");
    EXPECT_EQ(f.Fen(), "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -");
    // With counters before the operations; a plain FEN clears them.
    ASSERT_TRUE(f.engine->SetPositionText("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1 am Ra8#;"));
    EXPECT_EQ(Str(f.engine->EpdOperations.Get("am")), "Ra8#");
    // Setting a position replaces the filed operations instead of adding to them, so bm from the
    // first text is gone.
    EXPECT_TRUE(f.engine->EpdOperations.Get("bm").IsEmpty());
    ASSERT_TRUE(f.engine->SetPositionText(StartFen));
    EXPECT_TRUE(f.engine->EpdOperations.Get("am").IsEmpty());
}

TEST(EngineTivor, PerftStopsOnRequestWithoutAResult) {
    Fixture f;
    std::atomic<bool> done{false};
    // Starts at 1 so that the 0 expected later must have come from the stopped call. The plain
    // variable is read only after join, when the counting thread can no longer write it.
    std::uint64_t count = 1;
    std::thread counter([&] {
        count = f.engine->Perft(200, false);  // would never end
        done = true;
    });
    // Asked again until it ends: the command overwrites a request before it.
    while (!done) {
        f.engine->RequestStop();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    counter.join();
    EXPECT_EQ(count, 0u);
    // A count message has a tab between depth and count, so text without a tab holds no count.
    EXPECT_EQ(f.Written().find("\t"), std::string::npos) << "no counts printed: " << f.Written();
    // The same engine must count in full again: the earlier stop requests may not cut a later
    // command short.
    EXPECT_EQ(f.engine->Perft(3, false), 8902u);
}

TEST(EngineTivor, PerftSendsOneMessagePerDepth) {
    Fixture f;
    EXPECT_EQ(f.engine->Perft(3, false), 8902u);
    EXPECT_EQ(f.engine->Perft(3, true), 8902u);
    // The captured text adds up over both calls. The second argument changes neither the result
    // nor the messages here.
    EXPECT_EQ(f.Written(), "# 1\t20\n# 2\t400\n# 3\t8902\n# 1\t20\n# 2\t400\n# 3\t8902\n");
    f.engine->Protocol = clsEngineInterface::ProtocolUci;
    ASSERT_TRUE(f.engine->SetPositionText("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
    // The lone king on e1 can go to d1, d2, e2, f2 and f1. Under the UCI protocol the prefix
    // changes from "#" to "info string".
    EXPECT_EQ(f.engine->Perft(1, false), 5u);
    EXPECT_NE(f.Written().find("info string 1\t5\n"), std::string::npos);
    // A count that reaches zero ends the messages.
    ASSERT_TRUE(f.engine->SetPositionText("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"));
    // Black is stalemated: the queen on f7 covers g8, g7 and h7 without attacking h8. The count is
    // zero at depth 1 already, so the text captured so far must stay exactly the same.
    const std::string before = f.Written();
    EXPECT_EQ(f.engine->Perft(2, false), 0u);
    EXPECT_EQ(f.Written(), before);
}

TEST(EngineTivor, StatisticsAndInfoLine) {
    Fixture f;
    EXPECT_EQ(Str(f.engine->Statistics(0)), "0 nodes - ");
    EXPECT_TRUE(f.engine->GetInfoLine().IsEmpty());
    f.SearchToDepth(6);
    const std::uint64_t nodes = f.engine->Block()->nodeCount;
    EXPECT_GT(nodes, 0u);
    // Nodes per millisecond equal thousands of nodes per second, so 1000 ms means a division by
    // 1000. With a time of 0, as above, no speed is given.
    EXPECT_EQ(Str(f.engine->Statistics(1000)),
              std::to_string(nodes) + " nodes - 1000 ms " + std::to_string(nodes / 1000) + " Knps");
    // The move is read without taking it, since taking it would empty the info line compared
    // below.
    const std::string best = f.Best(false);
    EXPECT_EQ(best.size(), 4u);
    // Depth 2 and 4 searched; the depth word then holds 6.
    EXPECT_EQ(Str(f.engine->GetInfoLine()),
              "6 " + std::to_string(f.engine->Block()->bestScore) + " 0 " + std::to_string(nodes) + " " + best);
}

TEST(EngineTivor, FindsMateInOneAndHandsTheMoveOutOnce) {
    Fixture f;
    ASSERT_TRUE(f.engine->SetPositionText("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"));
    // Depth 0 sets no limit of its own. The search still ends, because a root score of 10000 or
    // more stops the deepening after its first iteration.
    f.SearchToDepth(0);
    // The mated side's node is worth -20000, which is negated on the way back to the root.
    EXPECT_EQ(f.engine->Block()->bestScore, 20000);
    EXPECT_EQ(f.Best(), "a1a8");
    EXPECT_EQ(f.Best(), "");
    EXPECT_TRUE(f.engine->GetInfoLine().IsEmpty());
    // Taking the best move did not play it, and the search left the root on the position that was
    // set, so the move is still legal here.
    EXPECT_TRUE(f.engine->PlayMoveText("a1a8"));
    EXPECT_EQ(f.Fen(), "R5k1/5ppp/8/8/8/8/8/6K1 b - -");
}

TEST(EngineTivor, NoMoveWhenMated) {
    Fixture f;
    ASSERT_TRUE(f.engine->SetPositionText("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1"));
    // Without a legal root move the deepening returns before it publishes anything, so this ends
    // without a depth limit as well.
    f.SearchToDepth(0);
    EXPECT_EQ(f.Best(), "");
    EXPECT_TRUE(f.engine->GetInfoLine().IsEmpty());
}

// Every search yields a move, however soon it is stopped.
TEST(EngineTivor, StartStopLoopAlwaysYieldsAMove) {
    Fixture f;
    f.engine->SetDepth(0);
    // The 16 pawn moves and 4 knight moves of the start position.
    const std::set<std::string> startMoves = {
        "a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3", "h2h3", "a2a4", "b2b4",
        "c2c4", "d2d4", "e2e4", "f2f4", "g2g4", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(f.engine->StartEngine());
        // One round in ten lets the search run for at least 200 microseconds; the others stop it
        // right after the start. Stops can therefore come before the first iteration is complete,
        // where a fallback root move has to be published.
        if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        f.engine->Stop();
        EXPECT_FALSE(f.engine->IsRunning());
        // Taking the move empties it, so a move found in the next round must come from that
        // round's own search.
        const std::string move = f.Best();
        ASSERT_EQ(startMoves.count(move), 1u) << "iteration " << i << " move '" << move << "'";
    }
}

TEST(EngineTivor, StopKeepsTheLastCompletedIteration) {
    Fixture f;
    f.engine->SetDepth(0);
    ASSERT_TRUE(f.engine->StartEngine());
    // Wait until at least the first iteration has finished.
    for (int i = 0; i < 5000 && f.engine->GetInfoLine().IsEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    f.engine->Stop();
    // Read before the move is taken, because the line is empty afterwards.
    const std::string line = Str(f.engine->GetInfoLine());
    // The wait above gives up after 5000 sleeps of 1 ms, so a search that publishes nothing fails
    // here instead of hanging the test.
    ASSERT_FALSE(line.empty());
    const std::string best = f.Best();
    // The move is the last field of the line, so the end of the line has to match the move handed
    // out.
    EXPECT_EQ(line.substr(line.size() - best.size()), best);
    // The engine keeps working after a stopped search.
    EXPECT_TRUE(f.engine->PlayMoveText(best.c_str()));
}

TEST(EngineTivor, StaleStopRequestDoesNotCutTheNextSearch) {
    Fixture f;
    // No search is running at this point, so the request is left over for the next command to
    // meet.
    f.engine->RequestStop();
    f.engine->SetDepth(6);
    ASSERT_TRUE(f.engine->RunCommand(TivorCmdSearch, 0, clsString(), clsString()));
    // The depth word starts at 2 and rises by 2 before the limit is tested: 6 >= 6 - 1 ends the
    // loop with 6 stored. A stop during an iteration would leave 2 or 4.
    EXPECT_EQ(f.engine->Block()->depth, 6);  // iterations 2 and 4 both ran
    f.engine->RequestStop();
    // The same again on the engine thread, where the search is started by StartEngine instead of a
    // direct command.
    f.SearchToDepth(6);
    EXPECT_EQ(f.engine->Block()->depth, 6);
    EXPECT_EQ(f.Best().size(), 4u);
}

TEST(EngineTivor, DestroyedWhileSearching) {
    // Repeated because how far the engine thread has got when the object goes differs from round
    // to round.
    for (int i = 0; i < 20; ++i) {
        auto engine = std::make_unique<clsEngineTivor>();
        engine->SetPositionText(StartFen);
        ASSERT_TRUE(engine->StartEngine());
        engine.reset();  // stops and joins before the block goes
    }
}

TEST(EngineTivor, SetupCommandWaitsForTheSearchToEnd) {
    Fixture f;
    f.engine->SetDepth(0);
    ASSERT_TRUE(f.engine->StartEngine());
    // Perft and the search use the same block, so the count may begin only after the search has
    // left it. The result 400, 20 replies to each of 20 moves, shows that the start position was
    // intact.
    EXPECT_EQ(f.engine->Perft(2, false), 400u);
    EXPECT_FALSE(f.engine->IsRunning());
}

// The best move and the thinking line name a promotion with its letter, as
// UCI and XBoard expect it, and the move can be played back.
TEST(EngineTivor, PromotionTextInBestMoveAndInfoLine) {
    Fixture f;
    ASSERT_TRUE(f.engine->SetPositionText("3r4/4P3/8/8/8/k7/8/K7 w - - 0 1"));
    // With a limit of 3 only the depth 2 iteration runs, as the next depth, 4, is already past 3 -
    // 1.
    f.SearchToDepth(3);
    const std::string line = Str(f.engine->GetInfoLine());
    // Six characters take in the space before the move, so the whole last field is compared.
    EXPECT_EQ(line.substr(line.size() - 6), " e7d8q");
    EXPECT_EQ(f.Best(), "e7d8q");
    // The letter passed in decides the piece, whatever the search chose: a knight appears on d8,
    // not the queen of the best move.
    EXPECT_TRUE(f.engine->PlayMove(f.engine->TextToSquare("e7"), f.engine->TextToSquare("d8"), 'n'));
    EXPECT_EQ(f.Fen(), "3N4/8/8/8/8/k7/8/K7 b - -");
}

// The depth limit is the one set when the search started: a SetDepth while
// it runs (an XBoard "sd" during a search) does not reach it.
TEST(EngineTivor, DepthLimitIsTakenWhenTheSearchStarts) {
    Fixture f;
    ASSERT_TRUE(f.engine->SetPositionText("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"));
    // The second SetDepth races with the starting engine thread, so one round could pass by luck.
    for (int i = 0; i < 50; ++i) {
        f.engine->SetDepth(6);
        ASSERT_TRUE(f.engine->StartEngine());
        f.engine->SetDepth(8);
        f.engine->Join();
        // The stored depth tells which limit was used: 6 ends the loop at 6, while 8 would let
        // iteration 6 run and leave 8 in the word.
        ASSERT_EQ(f.engine->Block()->depth, 6) << "iteration " << i;
        EXPECT_FALSE(f.Best().empty());
    }
}

}  // namespace
