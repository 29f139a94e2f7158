// Commands on a Tivor engine or block that no position was ever set on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "chess/engines/engine_interface.h"
#include "chess/tivor/engine_tivor.h"
#include "chess/tivor/tests/tivor_block.h"
#include "torvbase/tests/captured_output.h"
#include "torvbase/tests/test_text.h"

using namespace trvChess;
using torvbase::clsString;

namespace {

using torvbase::testing::Str;

constexpr const char* EmptyBoard = "8/8/8/8/8/8/8/8 w - -";

}  // namespace

// Searching, counting and playing need a position: on a fresh block each is
// refused and leaves nothing behind; reading the position shows an empty board.
TEST(TivorNoPosition, CoreRefusesWhatNeedsAPosition) {
    const std::uint64_t commands[] = {TivorCmdPerft, TivorCmdSearch, TivorCmdApplyMove};
    for (const std::uint64_t command : commands) {
        SCOPED_TRACE(command);
        tivortest::Block b;
        std::memcpy(b->moveText, "e2e4", 5);
        b->maxDepth = 4;
        b.Run(command, 3);
        EXPECT_EQ(b->result, 1u);
        EXPECT_EQ(b->bestMoveText, 0u);
        EXPECT_EQ(b->nodeCount, 0u);
        EXPECT_EQ(b->plyCounts[0], 0u);
        EXPECT_EQ(b.GetFen(), EmptyBoard);
    }
    // Set and count in one call is fine: the position comes first.
    tivortest::Block b;
    const char* fen = StartFen;
    std::memcpy(b->text, fen, std::strlen(fen) + 1);
    b.Run(TivorCmdSetPosition | TivorCmdPerft, 2);
    EXPECT_EQ(b->result, 0u);
    EXPECT_EQ(b->plyCounts[1], 400u);
}

TEST(TivorNoPosition, FreshEngineRefusesEveryCommandSafely) {
    torvbase::testing::CapturedOutput out;
    auto engine = std::make_unique<clsEngineTivor>();
    engine->Output = &out.writer;

    EXPECT_EQ(engine->Perft(3, false), 0u);
    EXPECT_EQ(engine->Perft(1, true), 0u);
    EXPECT_FALSE(engine->RunCommand(TivorCmdSearch, 0, clsString(), clsString()));

    // A search on the engine thread ends at once with no move.
    engine->SetDepth(4);
    ASSERT_TRUE(engine->StartEngine());
    engine->Join();
    int score = 7;
    EXPECT_EQ(Str(engine->GetBestMove(true, score)), "");
    EXPECT_EQ(score, 7);
    EXPECT_EQ(Str(engine->GetInfoLine()), "");
    EXPECT_EQ(Str(engine->Statistics(0)), "0 nodes - ");

    EXPECT_FALSE(engine->PlayMoveText("e2e4"));
    EXPECT_FALSE(engine->PlayMove(engine->TextToSquare("e2"), engine->TextToSquare("e4"), 0));
    EXPECT_EQ(Str(engine->GetPositionText()), EmptyBoard);
    EXPECT_EQ(Str(engine->ParseMoveText("e2e4")), "");
    EXPECT_EQ(out.Text(), "") << "no perft counts without a position";

    // Once a position is set the same engine works as usual.
    ASSERT_TRUE(engine->SetPositionText(StartFen));
    EXPECT_EQ(engine->Perft(3, false), 8902u);
    EXPECT_TRUE(engine->PlayMoveText("e2e4"));
}
