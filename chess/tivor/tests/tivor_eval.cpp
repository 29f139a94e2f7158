// Tivor evaluation terms and the material balance carried along the path.
#include <gtest/gtest.h>

#include <string>

#include "chess/engines/engine_interface.h"
#include "chess/tivor/eval.h"
#include "chess/tivor/tests/tivor_block.h"

using namespace trvChess;

namespace {

TEST(TivorEval, MaterialBalance) {
    tivortest::Block blk;
    struct Case {
        const char* fen;
        std::int64_t material;
    } cases[] = {
        {StartFen, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1", -940},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR b KQkq - 0 1", 940},
        {"8/8/8/8/8/8/8/8 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/RNB1K3 w - - 0 1", 500 + 303 + 303},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        blk.SetFen(c.fen);
        const TivorNode& root = blk->node[TivorRootNode];
        EXPECT_EQ(TivorMaterial(*blk, root), c.material);
        // Node 1 holds the same position seen from the other side.
        EXPECT_EQ(blk->node[1].material, -c.material);
    }
}

// Each case isolates terms: kings on squares that no term counts, and no
// mobility (the root has generated nothing).
TEST(TivorEval, Terms) {
    struct Case {
        const char* name;
        const char* fen;
        std::int64_t score;
    } cases[] = {
        {"rook on the seventh", "7k/1R6/8/8/8/8/8/K7 w - - 0 1", 500 + 20},
        {"rook on the second", "7k/8/8/8/8/8/1R6/K7 w - - 0 1", 500},
        {"black rook on the second", "7k/8/8/8/8/8/1r6/K7 b - - 0 1", 500 + 20},
        {"pawns three files apart", "7k/8/8/8/8/8/P2P4/K7 w - - 0 1", 210 - 15},
        {"neighbouring pawns", "7k/8/8/8/8/8/PP6/K7 w - - 0 1", 210},
        {"pawn pair across ranks", "7k/8/8/8/8/5P2/P7/K7 w - - 0 1", 210 - 15},
        {"pawn on the sixth", "7k/8/P7/8/8/8/8/K7 w - - 0 1", 105 + 10},
        {"black pawn on the third", "7k/8/8/8/8/p7/8/K7 b - - 0 1", 105 + 10},
        {"knights on edge and centre", "7k/8/8/8/4N3/8/8/N6K w - - 0 1", 606 - 25 + 7},
        {"opponent in the centre", "7k/8/8/3n4/8/8/8/K7 w - - 0 1", -303 - 7},
        {"opponent bishop on the edge", "b6k/8/8/8/8/8/8/K7 w - - 0 1", -303 + 25},
    };
    tivortest::Block blk;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        blk.SetFen(c.fen);
        TivorNode& root = blk->node[TivorRootNode];
        root.genCount = 0;
        EXPECT_EQ(TivorEvaluate(*blk, root), c.score);
    }
}

TEST(TivorEval, HalfTheMoverMobility) {
    tivortest::Block blk;
    blk.SetFen("7k/8/8/8/8/8/8/K7 w - - 0 1");
    TivorNode& root = blk->node[TivorRootNode];
    root.genCount = 21;
    EXPECT_EQ(TivorEvaluate(*blk, root), 10);
}

TEST(TivorEval, MaterialChangesOfMoves) {
    tivortest::Block blk;
    struct Case {
        const char* fen;
        const char* move;
        std::int64_t change;  // for the mover
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 40},
        {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "e8c8", 40},
        {"3rk3/8/8/8/8/8/8/3QK3 w - - 0 1", "d1d8", 500},
        // A promotion adds the full value of the new piece.
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", 940},
        {"n3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8n", 303 + 303},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 105},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        blk.SetFen(c.fen);
        const std::int64_t before = blk->node[TivorRootNode].material;
        ASSERT_TRUE(blk.Play(c.move));
        // Node 1 now holds the board after the move, seen from the mover.
        EXPECT_EQ(blk->node[1].material, before + c.change);
    }
}

}  // namespace
