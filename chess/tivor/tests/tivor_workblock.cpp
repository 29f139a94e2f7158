// Dispatch of the command word and what every command resets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "chess/engines/engine_interface.h"
#include "chess/tivor/tests/tivor_block.h"

using namespace trvChess;

namespace {

TEST(TivorCommands, Dispatch) {
    tivortest::Block blk;
    blk.SetFen(StartFen);
    ASSERT_FALSE(blk.Play("e2e5"));
    ASSERT_EQ(blk->result, 1u);

    // Word 0: result cleared, parameters written, counts cleared, nothing else.
    blk.Perft(2);
    blk->params[0] = 1;
    blk.Run(0);
    EXPECT_EQ(blk->result, 0u);
    EXPECT_EQ(blk->params[0], 105);
    EXPECT_EQ(blk->params[22], 1);
    EXPECT_EQ(blk->plyCounts[1], 0u);
    EXPECT_EQ(blk.GetFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");

    // Get-position wins over every other bit.
    std::strcpy(blk->text, "8/8/8/8/8/8/8/8 w - -");
    std::strcpy(blk->moveText, "e2e4");
    blk.Run(TivorCmdGetPosition | TivorCmdSetPosition | TivorCmdApplyMove | TivorCmdPerft, 3);
    EXPECT_EQ(std::string(blk->text), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    EXPECT_EQ(blk->plyCounts[0], 0u);

    // Set-position combines with a count in one call.
    std::strcpy(blk->text, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    blk.Run(TivorCmdSetPosition | TivorCmdPerft, 1);
    EXPECT_EQ(blk->plyCounts[0], 5u);

    // Only the first of search, perft and apply-move runs.
    blk.SetFen(StartFen);
    std::strcpy(blk->moveText, "e2e4");
    blk.Run(TivorCmdPerft | TivorCmdApplyMove, 1);
    EXPECT_EQ(blk->plyCounts[0], 20u);
    EXPECT_EQ(blk.GetFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
}

TEST(TivorCommands, ParametersCannotBeChangedFromOutside) {
    tivortest::Block blk;
    blk.SetFen("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    for (std::int64_t& p : blk->params) p = 0;
    ASSERT_TRUE(blk.Play("e1g1"));
    EXPECT_EQ(blk->node[1].material, 500 + 40);
}

TEST(TivorCommands, BlockSize) { EXPECT_EQ(TivorBlockSize(), 912192u); }

}  // namespace
