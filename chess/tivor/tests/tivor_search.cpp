// The Tivor search command: iterative deepening, mates, stalemates, stopping.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "chess/engines/engine_interface.h"
#include "chess/tivor/search.h"
#include "chess/tivor/tests/tivor_block.h"

using namespace trvChess;

namespace {

TEST(TivorSearch, MateInOne) {
    struct Case {
        const char* fen;
        const char* move;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8"},
        {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "a8a1"},
        {"7k/8/5K2/8/8/8/8/6Q1 w - - 0 1", "g1g7"},
        {"k7/8/1K6/8/8/8/8/7R w - - 0 1", "h1h8"},
    };
    // One block serves every case, so a pass also shows that the results of one search do not leak
    // into the next.
    tivortest::Block blk;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        blk.SetFen(c.fen);
        blk.Search(0);
        EXPECT_EQ(blk.BestMove(), c.move);
        // The mate score is from the side to move and carries no distance: a mate in two also
        // scores 20000.
        EXPECT_EQ(blk->bestScore, 20000);
        // Found in the first iteration, which then ends the command.
        EXPECT_EQ(blk->depth, 2);
        EXPECT_EQ(blk.Text(blk->bestMove), c.move);
    }
}

TEST(TivorSearch, NoMoveWhenMatedOrStalemated) {
    // Both cases report no move and a score of 0; only rootValue tells them apart. Mate gives
    // -20000, and stalemate gives 50, the value TivorSetDefaults writes to the stalemate
    // parameter.
    struct Case {
        const char* fen;
        std::int64_t rootValue;
    } cases[] = {
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", -20000},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 50},
    };
    tivortest::Block blk;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        blk.SetFen(c.fen);
        blk.Search(0);
        EXPECT_EQ(blk.BestMove(), "");
        EXPECT_EQ(blk->bestScore, 0);
        EXPECT_EQ(blk->rootValue, c.rootValue);
    }
}

TEST(TivorSearch, SingleLegalMove) {
    tivortest::Block blk;
    // The rook on c1 checks along the rank while the rook on b2 covers a2 and b1, so taking the
    // unguarded b2 rook is the only way out.
    blk.SetFen("k7/8/8/8/8/8/1r6/K1r5 w - - 0 1");
    blk.Search(8);
    EXPECT_EQ(blk.BestMove(), "a1b2");
    EXPECT_EQ(blk->depth, 8);  // iterations 2, 4 and 6 searched it
}

TEST(TivorSearch, EvenDepthsUpToTheLimit) {
    // The first iteration, depth 2, runs whatever the limit, even a negative one. A later
    // iteration runs only if its depth plus 2 is within the limit: limit 5 leaves out depth 4 and
    // the word stays 4, while limit 6 lets depth 4 run and the word becomes 6.
    struct Case {
        std::int64_t maxDepth;
        std::int64_t depthWord;  // the last depth searched plus 2
    } cases[] = {{1, 4}, {3, 4}, {5, 4}, {6, 6}, {7, 6}, {8, 8}, {-3, 4}};
    tivortest::Block blk;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxDepth);
        blk.SetFen(StartFen);
        blk.Search(c.maxDepth);
        EXPECT_EQ(blk->depth, c.depthWord);
        EXPECT_EQ(blk.BestMove().size(), 4u);
        EXPECT_GT(blk->nodeCount, 0u);
        EXPECT_EQ(blk->bestScore, blk->bestMove.score);
    }
    // Deeper searches count more leaves.
    blk.SetFen(StartFen);
    // Limit 3 runs depth 2 alone and limit 6 adds depth 4. The count is saved because the next
    // search writes the same field.
    blk.Search(3);
    const std::uint64_t shallow = blk->nodeCount;
    blk.Search(6);
    EXPECT_GT(blk->nodeCount, shallow);
}

TEST(TivorSearch, WinsMaterialAndAvoidsLosingIt) {
    tivortest::Block blk;
    blk.SetFen("4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1");  // the queen hangs
    blk.Search(3);
    EXPECT_EQ(blk.BestMove(), "d1d5");
    // White ends a rook up, worth 500 by default; the bound leaves room for positional terms.
    EXPECT_GT(blk->bestScore, 400);
    blk.SetFen("4k3/8/8/8/3p4/4Q3/8/4K3 w - - 0 1");  // the queen is attacked by a pawn
    blk.Search(3);
    // Several queen moves may do, so only the origin square is checked.
    EXPECT_EQ(blk.BestMove().substr(0, 2), "e3");
    EXPECT_GT(blk->bestScore, 0);
}

TEST(TivorSearch, StopBeforeTheFirstIterationStillLeavesAMove) {
    struct Case {
        const char* fen;
        const char* move;
    } cases[] = {
        {StartFen, "h2h3"},
        // The pinned knight's records come first and are illegal.
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e1f1"},
    };
    tivortest::Block blk;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        blk.SetFen(c.fen);
        blk->maxDepth = 0;
        // Cleared so that the move of an earlier case cannot pass for this one's.
        blk->bestMoveText = 0;
        // With the stop bit already set, the answer is the first legal record in list order, and
        // the depth word stays at 2 because no iteration completes.
        blk.Run(TivorCmdSearch | TivorCmdStop);
        EXPECT_EQ(blk.BestMove(), c.move);
        EXPECT_EQ(blk->depth, 2);
    }
    // With no legal move there is still none.
    blk.SetFen("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    blk->bestMoveText = 0;
    blk.Run(TivorCmdSearch | TivorCmdStop);
    EXPECT_EQ(blk.BestMove(), "");
}

TEST(TivorSearch, StopDuringTheSecondIterationKeepsTheFirst) {
    tivortest::Block blk;
    const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
    blk.SetFen(fen);
    // Limit 3 runs just the first iteration, which gives the move to compare with.
    blk.Search(3);
    const std::string firstIteration = blk.BestMove();

    blk.SetFen(fen);
    // Unlike 1 or -3, a limit of 0 does not end the search after depth 2, so the second iteration
    // is there to be stopped.
    blk->maxDepth = 0;
    blk->bestMoveText = 0;
    blk->command = TivorCmdSearch;
    std::thread search([&] { TivorEntry(&*blk); });
    while (TivorLoad(blk->depth) < 4) std::this_thread::yield();
    const std::uint64_t seen = TivorLoad(blk->bestMoveText);
    // The stop bit is added atomically because the search thread reads this word; the search bit
    // stays set.
    std::atomic_ref<std::uint64_t>(blk->command).fetch_or(TivorCmdStop);
    // Plain reads of the block are fine only after the join.
    search.join();
    // Unless the second iteration finished in between, its result is not taken.
    if (blk->depth == 4) {
        EXPECT_EQ(blk.BestMove(), firstIteration);
        EXPECT_EQ(blk->bestMoveText, seen);
    }
    EXPECT_FALSE(blk.BestMove().empty());
}

TEST(TivorSearch, RootOrderKeepsEqualScoresInListOrder) {
    tivortest::Block blk;
    blk.SetFen(StartFen);
    // The count fills the root's move list, which starts at record 0; it is then cut to six
    // records with made-up scores.
    blk.Perft(1);
    TivorBlock& b = *blk;
    const std::int64_t scores[] = {5, 7, 5, 9, 7, 5};
    TivorNode& root = b.node[TivorRootNode];
    root.genCount = 6;
    for (int i = 0; i < 6; ++i) {
        b.moves[i].score = scores[i];
        b.moves[i].flags = static_cast<std::uint64_t>(i);  // tag the original position
    }
    TivorSortRoot(b);
    // Highest score first, ties in their old order: the 9 was at 3, the 7s at 1 and 4, the 5s at
    // 0, 2 and 5.
    const std::uint64_t order[] = {3, 1, 4, 0, 2, 5};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b.moves[i].flags, order[i]) << i;
}

// Mate in two: found in the second iteration, and after the move every reply
// of the defender allows a mate in one.
TEST(TivorSearch, MateInTwo) {
    struct Case {
        const char* fen;
        std::set<std::string> moves;  // the mating first moves
    } cases[] = {
        {"7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", {"a2a7", "b1b7"}},
        // The queen is given up first.
        {"r1b2k1r/ppp1bppp/8/1B1Q4/5q2/2P5/PPP2PPP/R3R1K1 w - - 0 1", {"d5d8"}},
    };
    tivortest::Block blk;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        blk.SetFen(c.fen);
        blk.Search(0);
        const std::string best = blk.BestMove();
        EXPECT_EQ(c.moves.count(best), 1u) << best;
        EXPECT_EQ(blk->bestScore, 20000);
        EXPECT_EQ(blk->depth, 4);
        blk.SetFen(c.fen);
        ASSERT_TRUE(blk.Play(best));
        const std::string after = blk.GetFen();
        // A count to depth 1 marks the illegal records, so the unmarked ones are the defender's
        // legal replies.
        blk.Perft(1);
        std::vector<std::string> replies;
        for (std::uint64_t i = 0; i < blk->node[TivorRootNode].genCount; ++i)
            if (!(blk->moves[i].flags & TivorMoveIllegal)) replies.push_back(tivortest::Block::Text(blk->moves[i]));
        // Without replies the loop below would check nothing and still pass.
        ASSERT_FALSE(replies.empty());
        for (const std::string& reply : replies) {
            blk.SetFen(after);
            ASSERT_TRUE(blk.Play(reply));
            blk.Search(0);
            EXPECT_EQ(blk->bestScore, 20000) << reply;
            // Depth 2 means the mate was found in the first iteration, so it is a mate in one.
            EXPECT_EQ(blk->depth, 2) << reply;
        }
    }
}

// Material won by tactics, and promotions named with their letter.
TEST(TivorSearch, TacticsAndPromotions) {
    struct Case {
        const char* fen;
        // The fork needs limit 6: the queen falls on the third ply, beyond the depth-2 iteration
        // that limit 3 allows. Its bound of 100 holds even if the king retakes the knight, since
        // two pawns at 105 remain.
        std::int64_t maxDepth;
        const char* move;
        std::int64_t minScore;
    } cases[] = {
        {"2q1k3/8/8/1N6/8/8/6PP/4K3 w - - 0 1", 6, "b5d6", 100},  // a knight fork wins the queen
        {"4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1", 3, "d1d5", 400},     // the queen hangs
        {"8/4P3/8/8/8/k7/8/K7 w - - 0 1", 3, "e7e8q", 600},
        {"3r4/4P3/8/8/8/k7/8/K7 w - - 0 1", 3, "e7d8q", 600},
        {"k7/8/8/8/8/8/4p3/K7 b - - 0 1", 3, "e2e1q", 600},
    };
    tivortest::Block blk;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        blk.SetFen(c.fen);
        blk.Search(c.maxDepth);
        EXPECT_EQ(blk.BestMove(), c.move);
        EXPECT_GT(blk->bestScore, c.minScore);
        // The move text, promotion letter included, must be accepted back as a move.
        EXPECT_TRUE(blk.Play(blk.BestMove()));
    }
}

}  // namespace
