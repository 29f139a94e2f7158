/*
 * Runs the search on small positions with known outcomes and checks the scores, the recorded best
 * move, the marks left on root moves, and that results repeat with and without the shared table.
 * The root tests call Prepare for a position and then Iterate with even depths; the root list,
 * sorted by score after each step, carries over into the next. SearchFixedDepth needs only the
 * position to be set. Scores are seen from the side to move: 10000 for giving mate, -10000 for
 * being mated.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "chess/engines/engine_interface.h"
#include "chess/engines/search.h"
#include "chess/engines/souls.h"

using namespace trvChess;

namespace {

// A rules core with the search over it and Simple5 loaded.
struct Fixture {
    // Members are constructed in the order they are declared, and this order is needed: the record
    // is built from the mutex, the search from the core and the record.
    torvbase::clsMutex mutex;
    clsBestMoveRecord record{mutex};
    std::unique_ptr<clsVelmoraCore> core = std::make_unique<clsVelmoraCore>();
    clsVelmoraSearch search{*core, record};

    Fixture() {
        std::string name;
        SoulValues v;
        ParseSoulLine(BuiltInSouls[0], name, v);
        std::copy(v.begin(), v.end(), core->Soul);
    }
    int Prepare(const char* fen) {
        // The position comes first because ResetSearch fills the nodes by the side to move. The
        // record and the node count are cleared so that nothing of an earlier search in the same
        // fixture shows. The result is the number of root moves.
        core->SetPositionFen(fen);
        core->ResetSearch();
        record.Reset();
        core->NodeCount = 0;
        return search.PrepareRoot();
    }
    int Iterate(int depth) {
        search.IterationDepth = depth;
        const int best = search.SearchRoot();
        clsSimpleNode* r = core->CurrentNode;
        // Puts the best move in front for the next iteration. The entries themselves change
        // places, so a pointer from RootMove may name another move afterwards.
        SortMoves(r->MoveList, core->ListEnd(r), CompareByScore);
        return best;
    }
    std::string Recorded() {
        clsMove m;
        // Take answers false while nothing is recorded, which comes back as an empty text.
        if (!record.Take(m, false)) return "";
        return core->MoveToText(&m, false);
    }
    int RecordedScore() {
        clsMove m;
        // The answer of Read is not looked at, so call this only after an iteration has recorded a
        // move.
        record.Read(m);
        return m.Score;
    }
    clsMove* RootMove(const std::string& text) {
        clsSimpleNode* r = core->FirstNode;
        for (clsMove* m = r->MoveList; m < core->ListEnd(r); ++m)
            if (core->MoveToText(m, false) == text) return m;
        return nullptr;
    }
};

}  // namespace

TEST(SearchOrder, SortsAreStable) {
    clsMove moves[6];
    const int values[6] = {5, 9, 5, 9, 0, 5};
    for (int i = 0; i < 6; ++i) {
        moves[i].Value = static_cast<std::int16_t>(values[i]);
        moves[i].Score = static_cast<std::int16_t>(values[i]);
        // From serves as a tag for the original place. The nines stood at 1 and 3 and the fives at
        // 0, 2 and 5, so a stable falling sort gives 1, 3, 0, 2, 5, 4. The second sort finds the
        // scores in order already and may not move anything.
        moves[i].From = static_cast<u64>(i);
    }
    SortMoves(moves, moves + 6, CompareByVictim);
    const u64 order[6] = {1, 3, 0, 2, 5, 4};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(moves[i].From, order[i]);
    SortMoves(moves, moves + 6, CompareByScore);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(moves[i].From, order[i]);
}

TEST(SearchRoot, FindsMatesWithTheirScores) {
    struct Case {
        const char* fen;
        int mateDepth;     // first iteration that sees the mate
        const char* move;  // the mating move when it is the only one
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - -", 2, "a1a8"},  // back-rank mate in one
        {"7k/8/5K2/8/8/8/8/6R1 w - -", 4, ""},         // mate in two: 1. Kf7 Kh7 2. Rh1#
    };
    for (const Case& c : cases) {
        Fixture f;
        ASSERT_GT(f.Prepare(c.fen), 0) << c.fen;
        // Depth grows by two, and before the mating depth no score may look like a mate. Mate in
        // one shows at depth 2, mate in two at depth 4.
        for (int d = 2; d < c.mateDepth; d += 2) EXPECT_LT(f.Iterate(d), 5000) << c.fen;
        EXPECT_EQ(f.Iterate(c.mateDepth), 10000) << c.fen;
        EXPECT_EQ(f.RecordedScore(), 10000) << c.fen;
        if (*c.move) {
            EXPECT_EQ(f.Recorded(), c.move) << c.fen;
        }
    }
}

TEST(SearchRoot, MateInTwoMoveReallyMates) {
    Fixture f;
    ASSERT_GT(f.Prepare("7k/8/5K2/8/8/8/8/6R1 w - -"), 0);
    f.Iterate(2);
    ASSERT_EQ(f.Iterate(4), 10000);
    const std::string move = f.Recorded();
    // After the recorded move every reply walks into a mate in one.
    f.core->SetPositionFen("7k/8/5K2/8/8/8/8/6R1 w - -");
    // SquareFromText reads the square at the start of the text, so the whole move gives the origin
    // and substr(2) the target.
    ASSERT_TRUE(f.core->PlayMove(f.core->SquareFromText(move), f.core->SquareFromText(move.substr(2)), 0));
    // Copied out before Prepare sets up the same core again. Black is to move in it, so the forced
    // loss shows as -10000.
    const std::string afterFirst = f.core->GetPositionFen();
    ASSERT_GT(f.Prepare(afterFirst.c_str()), 0);
    f.Iterate(2);
    EXPECT_EQ(f.Iterate(4), -10000);
}

TEST(SearchRoot, StalematingMoveScores52) {
    Fixture f;
    ASSERT_GT(f.Prepare("7k/8/5K2/8/8/8/8/6R1 w - -"), 0);
    f.Iterate(2);
    // Rg7 does not attack the king on h8 but takes g8 and h7 from it, and the f6 king guards the
    // rook. The mover gets 52, the reverse of the -52 that the stalemated side gets in the
    // fixed-depth test.
    const clsMove* stalemate = f.RootMove("g1g7");
    ASSERT_NE(stalemate, nullptr);
    EXPECT_EQ(stalemate->Score, 52);
}

TEST(SearchRoot, KingCaptureReturns9999AtOnce) {
    Fixture f;
    ASSERT_GT(f.Prepare("4k3/8/8/8/8/8/8/4R1K1 w - -"), 0);
    // Black's king is already attacked with White to move, so the rook simply takes it. The 9999
    // keeps this apart from a mate, which scores 10000.
    EXPECT_EQ(f.Iterate(2), 9999);
    clsMove m;
    ASSERT_TRUE(f.record.Read(m));
    EXPECT_EQ(f.core->MoveToText(&m, false), "e1e8");
    EXPECT_TRUE(m.Flags & MOVE_MATE);
}

TEST(SearchRoot, LosingMovesAreMarkedAndSkippedLater) {
    Fixture f;
    // Both pawn moves allow Qg2 mate; the king cannot move.
    ASSERT_EQ(f.Prepare("8/8/8/8/8/6q1/P4k2/7K w - -"), 2);
    f.Iterate(2);
    EXPECT_EQ(f.Iterate(4), -10000);
    clsMove* losing = nullptr;
    for (const char* text : {"a2a3", "a2a4"}) {
        clsMove* m = f.RootMove(text);
        ASSERT_NE(m, nullptr);
        // One marked move is enough; if both are marked, the later one is followed.
        if (m->Flags & MOVE_LOSING) losing = m;
    }
    ASSERT_NE(losing, nullptr);
    EXPECT_EQ(losing->Score, -10000);
    // The text is kept because the next iteration sorts the list again and the move has to be
    // looked up anew.
    const std::string text = f.core->MoveToText(losing, false);
    f.Iterate(4);
    losing = f.RootMove(text);
    EXPECT_TRUE(losing->Flags & MOVE_LOSING);
    // The marked move is passed over this time, so it shows -15000 and not a fresh -10000.
    EXPECT_EQ(losing->Score, -15000);
}

TEST(SearchRoot, RefutedRootMovesAreCutNotScored) {
    Fixture f;
    // 2. g4?? allows Qh4 mate; the reply cuts the move off.
    ASSERT_GT(f.Prepare("rnbqkbnr/pppp1ppp/8/4p3/8/5P2/PPPPP1PP/RNBQKBNR w KQkq - 0 2"), 0);
    f.Iterate(2);
    EXPECT_LT(f.Iterate(4), 5000);
    clsMove* g4 = f.RootMove("g2g4");
    ASSERT_NE(g4, nullptr);
    EXPECT_TRUE(g4->Flags & MOVE_CUT);
    EXPECT_NE(f.Recorded(), "g2g4");
}

TEST(SearchRoot, StopBeforeAnIterationLeavesTheRecordAlone) {
    Fixture f;
    ASSERT_GT(f.Prepare(StartFen), 0);
    // Set after Prepare, so the root list exists and it is the iteration that stops. The -15000
    // means that no move was finished, and nothing may reach the record.
    f.core->StopFlag = true;
    EXPECT_EQ(f.Iterate(2), -15000);
    clsMove m;
    EXPECT_FALSE(f.record.Take(m, false));
}

TEST(SearchRoot, IterationsRepeatExactly) {
    const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    std::string move[2];
    std::uint64_t nodes[2];
    int score[2];
    for (int run = 0; run < 2; ++run) {
        // Each run gets a new fixture, so nothing left over from the first can steer the second.
        Fixture f;
        ASSERT_GT(f.Prepare(fen), 0);
        f.Iterate(2);
        score[run] = f.Iterate(4);
        move[run] = f.Recorded();
        nodes[run] = f.core->NodeCount;
    }
    EXPECT_EQ(move[0], move[1]);
    EXPECT_EQ(score[0], score[1]);
    EXPECT_EQ(nodes[0], nodes[1]);
    // Two empty texts would be equal as well, so a real move is demanded.
    EXPECT_FALSE(move[0].empty());
}

TEST(SearchFixedDepth, ScoresTerminalPositionsAndRepeats) {
    struct Case {
        const char* fen;
        int depth;
        int score;
    };
    const Case cases[] = {
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - -", 1, -10000},  // mated
        {"7k/6R1/5K2/8/8/8/8/8 b - -", 1, -52},        // stalemated
        {"7k/6R1/5K2/8/8/8/8/8 b - -", 3, -52},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - -", 2, 10000},  // mate in one
    };
    Fixture f;
    for (const Case& c : cases) {
        f.core->SetPositionFen(c.fen);
        std::uint64_t nodes = 99;
        EXPECT_EQ(f.search.SearchFixedDepth(c.depth, nodes), c.score) << c.fen;
    }
    // Depth 0 searches nothing but must still write the node count; starting from 99 shows that
    // the 0 was really stored.
    std::uint64_t nodes = 99;
    f.core->SetPositionFen(StartFen);
    EXPECT_EQ(f.search.SearchFixedDepth(0, nodes), 0);
    EXPECT_EQ(nodes, 0u);
    // The search must hand back the position it was given. The text is written without move
    // counters, so it ends after the en-passant field.
    EXPECT_EQ(f.core->GetPositionFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");

    const char* fen = "r2q1rk1/pp2bppp/2n1bn2/3p4/3P4/2NBBN2/PP3PPP/R2Q1RK1 w - - 0 11";
    std::uint64_t n1 = 0, n2 = 0;
    f.core->SetPositionFen(fen);
    const int s1 = f.search.SearchFixedDepth(4, n1);
    f.core->SetPositionFen(fen);
    const int s2 = f.search.SearchFixedDepth(4, n2);
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(n1, n2);
    EXPECT_GT(n1, 1000u);
    EXPECT_EQ(f.core->GetPositionFen(), "r2q1rk1/pp2bppp/2n1bn2/3p4/3P4/2NBBN2/PP3PPP/R2Q1RK1 w - -");
}

TEST(SearchTable, TableKeepsScoresAndCountsHits) {
    const char* fen = "r2q1rk1/pp2bppp/2n1bn2/3p4/3P4/2NBBN2/PP3PPP/R2Q1RK1 w - - 0 11";
    Fixture plain;
    plain.core->SetPositionFen(fen);
    std::uint64_t plainNodes = 0;
    const int plainScore = plain.search.SearchFixedDepth(4, plainNodes);
    // No table is attached here. This is the reference run whose score and node count the runs
    // with a table must match.
    EXPECT_EQ(plain.core->TableHits, 0u);

    clsEngineShare share;
    // The table gets its size first and is then set up by the Start and Finish calls. The share is
    // declared before the fixture that points to it, so it outlives that fixture.
    share.ResizeTT(4);
    share.StartSetUp();
    share.FinishSetUp();
    Fixture f;
    f.search.Share = &share;
    f.core->SetPositionFen(fen);
    std::uint64_t nodes = 0;
    // The table never changes the result of a search of one depth.
    EXPECT_EQ(f.search.SearchFixedDepth(4, nodes), plainScore);
    EXPECT_GT(f.core->TableHits, 0u);
    // Hits may not change the number of counted nodes either.
    EXPECT_EQ(nodes, plainNodes);
    // Nothing stays marked as in the search path.
    for (std::uint64_t i = 0; i < share.entries; ++i) ASSERT_EQ(share.table[i].flags & TT_IN_PATH, 0u);

    // A second search over the filled table gives the same result.
    f.core->SetPositionFen(fen);
    // Nothing clears the table between the two searches, so this one meets the entries of the
    // first and must still reach the same score and node count.
    std::uint64_t again = 0;
    EXPECT_EQ(f.search.SearchFixedDepth(4, again), plainScore);
    EXPECT_EQ(again, plainNodes);
}
