// Perft counts through the Tivor core: the published counts of the standard
// positions, plus positions for en passant that uncovers a check, castling
// through attacked squares and promotions with capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "chess/engines/engine_interface.h"
#include "chess/tivor/movegen.h"
#include "chess/tivor/tests/tivor_block.h"

using namespace trvChess;

namespace {

struct PerftCase {
    const char* name;
    const char* fen;
    std::vector<std::uint64_t> counts;  // depth 1, 2, ...
};

const PerftCase Cases[] = {
    {"start", StartFen, {20, 400, 8902, 197281, 4865609}},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", {48, 2039, 97862, 4085603}},
    {"rook endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", {14, 191, 2812, 43238, 674624}},
    {"promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", {6, 264, 9467, 422333}},
    {"talkchess", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", {44, 1486, 62379, 2103487}},
    {"middlegame", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", {46, 2079, 89890, 3894594}},
    // The captured pawn blocked the bishop's line to the white king.
    {"en passant uncovers check", "8/8/1k6/2b5/2pP4/8/5K2/R7 b - d3 0 1", {12, 234, 3221, 61080, 824897}},
    {"en passant pinned along the rank", "8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1", {6, 136, 863, 20471, 117741}},
    {"en passant beside the king", "4k3/8/8/2KPp2r/8/8/8/8 w - e6 0 1", {7, 101, 725, 12104, 82902}},
    {"castling through attacked f1", "4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1", {22, 363, 7899, 122635, 2887891}},
    {"castling through attacked d1", "4k3/8/8/8/8/8/3r4/R3K2R w KQ - 0 1", {22, 363, 7940, 123844, 2924203}},
    {"castling with attacked b1", "4k3/8/8/8/8/8/1r6/R3K2R w KQ - 0 1", {23, 392, 8710, 140156, 3363702}},
    {"castling rights both sides", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", {26, 568, 13744, 314346, 7594526}},
    {"castling prevented", "r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", {44, 1494, 50509, 1720476}},
    {"promotions with capture", "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", {24, 496, 9483, 182838, 3605103}},
    {"promote out of check", "2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", {11, 133, 1442, 19174, 266199}},
    {"self stalemate", "K1k5/8/P7/8/8/8/8/8 w - - 0 1", {2, 6, 13, 63, 382, 2217}},
    {"discovered check", "8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", {29, 165, 5160, 31961, 1004658}},
};

#ifdef NDEBUG
constexpr std::uint64_t Budget = 5'000'000;
#else
constexpr std::uint64_t Budget = 2'200'000;  // unoptimised sanitizer builds
#endif

TEST(TivorPerft, PublishedCounts) {
    tivortest::Block blk;
    for (const PerftCase& c : Cases) {
        SCOPED_TRACE(c.name);
        // The deepest depth within the budget; one count gives every shallower one.
        int depth = 0;
        while (depth < static_cast<int>(c.counts.size()) && c.counts[depth] <= Budget) ++depth;
        ASSERT_GT(depth, 0);
        blk.SetFen(c.fen);
        blk.Perft(depth);
        for (int d = 1; d <= depth; ++d) {
            EXPECT_EQ(blk->plyCounts[d - 1], c.counts[d - 1]) << "depth " << d;
        }
        EXPECT_EQ(blk->plyCounts[depth], 0u);
        EXPECT_EQ(blk->result, 0u);
    }
}

TEST(TivorPerft, MovesMadeCountsEveryMakeIncludingIllegal) {
    tivortest::Block blk;
    // The king on e1 in check from the rook: of its 5 records, e2 stays on the file.
    blk.SetFen("4r2k/8/8/8/8/8/8/4K3 w - - 0 1");
    blk.Perft(1);
    EXPECT_EQ(blk->plyCounts[0], 4u);
    EXPECT_EQ(blk->movesMade, 5u);
}

// The last ply of a count is counted without making its moves. A count to
// depth 1 at the root makes every record and tests each with the full attack
// test, so a count to depth 2 must add up the depth-1 counts of the positions
// after each legal root move. The moves-made counter still grows by every
// record the generator would have written: the figures are those of the walk
// that made every record of every ply.
TEST(TivorPerft, LastPlyCountsAsIfEveryRecordWereMade) {
    struct Case {
        const char* fen;
        std::uint64_t madeToDepth3;
    };
    const Case cases[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 100228},
        {"8/8/1k6/2b5/2pP4/8/5K2/R7 b - d3 0 1", 4012},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 3324},
        {"8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1", 1120},
        {"4k3/8/8/2KPp2r/8/8/8/8 w - e6 0 1", 902},
        {"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", 56719},
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 10760},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 64528},
        {"8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", 5389},
        {"4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1", 9206},
        {"4k3/8/8/8/8/8/3r4/R3K2R w KQ - 0 1", 9247},
        // A pawn on the king's rank takes en passant: the captured pawn blocked a rook.
        {"8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", 662},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        tivortest::Block blk;
        blk.SetFen(c.fen);
        blk.Perft(1);
        std::vector<std::string> legal;
        const TivorNode& root = blk->node[TivorRootNode];
        for (std::uint64_t i = 0; i < root.genCount; ++i) {
            const TivorMove& m = blk->moves[root.listStart + i];
            if (!(m.flags & TivorMoveIllegal)) legal.push_back(tivortest::Block::Text(m));
        }
        ASSERT_EQ(legal.size(), blk->plyCounts[0]);

        std::uint64_t leaves = 0;
        for (const std::string& move : legal) {
            SCOPED_TRACE(move);
            tivortest::Block child;
            child.SetFen(c.fen);
            ASSERT_TRUE(child.Play(move));
            leaves += child.Perft(1);
        }
        blk.Perft(2);
        EXPECT_EQ(blk->plyCounts[1], leaves);
        blk.Perft(3);
        EXPECT_EQ(blk->movesMade, c.madeToDepth3);
    }
}

TEST(TivorPerft, DepthAboveLimitCountsAs124) {
    tivortest::Block blk;
    // A stalemated side makes any depth cheap.
    blk.SetFen("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    blk.Run(TivorCmdPerft, 500);
    EXPECT_EQ(blk->depth, 124);
    EXPECT_EQ(blk->plyCounts[0], 0u);
}

// A deep count of a position full of queens needs more move records than
// the move area holds along one path: nodes whose list might not fit are
// counted as leaves, and no list ever runs past the area.
TEST(TivorPerft, DeepCountStaysInsideTheMoveArea) {
    tivortest::Block blk;
    blk.SetFen("qqqqkqqq/8/8/8/8/8/8/QQQQKQQQ w - - 0 1");
    blk->command = TivorCmdPerft;
    blk->depth = 124;
    std::thread count([&] { TivorEntry(&*blk); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::atomic_ref<std::uint64_t>(blk->command).fetch_or(TivorCmdStop);
    count.join();
    std::uint64_t end = 0;
    for (std::size_t i = TivorRootNode; i < TivorNodeCount; ++i)
        end = std::max<std::uint64_t>(end, blk->node[i].listStart + blk->node[i].genCount);
    EXPECT_LE(end, TivorMoveCapacity);
    EXPECT_GT(end + TivorMaxNodeMoves, TivorMoveCapacity) << "the path never came near the end of the area";
}

}  // namespace
