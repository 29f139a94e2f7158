// Tivor position text (reader and writer) and move text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "chess/engines/engine_interface.h"
#include "chess/tivor/movetext.h"
#include "chess/tivor/tests/tivor_block.h"

using namespace trvChess;

namespace {

// Sends position and move text through a block and compares what comes back, so that reader and
// writer check each other. Most tests set a position, perhaps play moves, and ask for the text
// again. The block is kept across the cases of a test, so anything a case left behind could show
// up in the next. Packed move text is unpacked from the lowest byte upward until the rest is zero,
// which makes a zero word an empty string.
std::string Text(std::uint64_t packed) {
    std::string s;
    for (; packed != 0; packed >>= 8) s += static_cast<char>(packed & 0xFF);
    return s;
}

// The written text ends after the en-passant field, so move counters in the input are dropped.
// Claims the board does not support are dropped too: KQkq with only a rook on a8 and one on h1
// comes back as Kq.
TEST(TivorFen, ReadAndWrittenBack) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {StartFen,
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
         "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -"},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
         "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -"},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/1NBQK2R w KQ - 1 8",
         "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/1NBQK2R w K -"},  // no rook on a1
        {"8/8/8/8/8/8/8/8 w - - 0 1", "8/8/8/8/8/8/8/8 w - -"},
        {"4k3/8/8/8/8/8/8/4K2x w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - -"},  // not a piece letter
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", "4k3/8/8/8/8/8/8/4K3 b - -"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "4k3/8/8/3pP3/8/8/8/4K3 w - d6"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w -", "4k3/8/8/3pP3/8/8/8/4K3 w - -"},  // ends after castling
        // Castling rights only where king and rook stand at home.
        {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", "4k3/8/8/8/8/8/8/4K3 w - -"},
        {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", "r3k3/8/8/8/8/8/8/4K2R w Kq -"},
        {"r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R2K3R w kq -"},
        // An en-passant square only on the right rank, behind an enemy pawn.
        {"4k3/8/8/8/8/8/8/4K3 w - e3 0 1", "4k3/8/8/8/8/8/8/4K3 w - -"},
        {"4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1", "4k3/8/8/4P3/8/8/8/4K3 w - -"},
        {"4k3/8/8/8/4P3/8/8/4K3 w - e3 0 1", "4k3/8/8/8/4P3/8/8/4K3 w - -"},
        {"4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", "4k3/8/8/8/4P3/8/8/4K3 b - e3"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - z9 0 1", "4k3/8/8/3pP3/8/8/8/4K3 w - -"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d", "4k3/8/8/3pP3/8/8/8/4K3 w - -"},
        // Malformed text: what was read stands.
        {"4k3/8/8/8", "4k3/8/8/8/8/8/8/8 w - -"},
        {"4k3/8/8/8/8/8/8/4K3", "4k3/8/8/8/8/8/8/4K3 w - -"},
        {"4k3/8/8/8/8/8/8/4K3 b", "4k3/8/8/8/8/8/8/4K3 b - -"},
        {"4k3/8/8/8/8/8/8/4K3/KKKK w", "4k3/8/8/8/8/8/8/4K3 w - -"},  // past h1
        {"", "8/8/8/8/8/8/8/8 w - -"},
    };
    tivortest::Block blk;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        blk.SetFen(c.in);
        EXPECT_EQ(blk.GetFen(), c.out);
        // GetFen returns the text area; the writer must leave the same string in output as well.
        EXPECT_EQ(std::string(blk->output), c.out);
        // Read again: the same text.
        blk.SetFen(blk.GetFen());
        EXPECT_EQ(blk.GetFen(), c.out);
        // This is the result standing after the last write-back, and it is 0 even for the
        // malformed rows.
        EXPECT_EQ(blk->result, 0u);
    }
}

// The halves of a node follow the side to move, not the colour, while the squares stay where they
// are: Black's king is still on e8 but lies in own.
TEST(TivorFen, BlackToMoveHasBlackInTheOwnHalf) {
    tivortest::Block blk;
    blk.SetFen("4k3/8/8/8/8/8/8/Q3K3 b - - 0 1");
    const TivorNode& root = blk->node[TivorRootNode];
    EXPECT_EQ(root.flags & TivorFlagBlack, TivorFlagBlack);
    EXPECT_EQ(root.own.bb[TivorKing], TivorTextSquare('e', '8'));
    EXPECT_EQ(root.opp.bb[TivorQueens], TivorTextSquare('a', '1'));
    EXPECT_EQ(root.opp.bb[TivorAll], TivorTextSquare('a', '1') | TivorTextSquare('e', '1'));
    // Node 1 has the sides swapped, so the white queen that is in opp at the root is in own here.
    EXPECT_EQ(blk->node[1].own.bb[TivorQueens], TivorTextSquare('a', '1'));
}

// Castling, a three-ply count and an en-passant capture each change the block before a position is
// set again. Equal text and an equal count show that setting a position leaves nothing of them
// behind.
TEST(TivorFen, SetPositionTwiceGivesTheSamePosition) {
    tivortest::Block blk;
    blk.SetFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    ASSERT_TRUE(blk.Play("e1g1"));
    blk.SetFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    const std::string first = blk.GetFen();
    const std::uint64_t count = blk.Perft(3);
    ASSERT_TRUE(blk.Play("e5d6"));
    blk.SetFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    EXPECT_EQ(blk.GetFen(), first);
    EXPECT_EQ(blk.Perft(3), count);
}

TEST(TivorFen, TextAreaWithoutTerminatorStaysInside) {
    tivortest::Block blk;
    // No zero byte is left in the area, so the reader has to stop by itself. The first eight ones
    // fill the eighth rank, the next two pass a7 and b7, and the K at index 10 lands on c7, which
    // is written as 2K5.
    std::memset(blk->text, '1', sizeof blk->text);
    blk->text[10] = 'K';
    blk.Run(TivorCmdSetPosition);
    EXPECT_EQ(blk.GetFen(), "8/2K5/8/8/8/8/8/8 w - -");
    std::memset(blk->text, ' ', sizeof blk->text);
    // The 22 characters are copied without their terminator, so blanks follow to the end of the
    // area and the castling field never comes. Both absent fields are written as a dash.
    std::memcpy(blk->text, "4k3/8/8/8/8/8/8/4K3 w ", 22);
    blk.Run(TivorCmdSetPosition);
    EXPECT_EQ(blk.GetFen(), "4k3/8/8/8/8/8/8/4K3 w - -");
}

// The text depends on the record alone, with no board behind it, so a rook going from a8 to h1
// will do. The fifth field holds either a promotion piece or the rook squares of castling, and
// only a piece may give a letter. The question mark for an illegal move comes after that letter.
TEST(TivorMoveText, Records) {
    struct Case {
        TivorMove m;
        const char* text;
    } cases[] = {
        {{TivorTextSquare('g', '1'), TivorKnights, TivorTextSquare('f', '3'), 0, 0, 0, 0, 0}, "g1f3"},
        {{TivorTextSquare('e', '7'), TivorPawns, TivorTextSquare('e', '8'), 0, TivorKnights, 0, 0, 0},
         "e7e8n"},
        {{TivorTextSquare('b', '2'), TivorPawns, TivorTextSquare('a', '1'), TivorRooks, TivorQueens, 0,
          0, 0},
         "b2a1q"},
        // Castling: the rook squares in the same field give no letter.
        {{TivorTextSquare('e', '1'), TivorKing, TivorTextSquare('g', '1'), 0,
          TivorTextSquare('h', '1') | TivorTextSquare('f', '1'), 40, 0, 0},
         "e1g1"},
        {{TivorTextSquare('a', '8'), TivorRooks, TivorTextSquare('h', '1'), 0, 0, 0, 0, TivorMoveIllegal},
         "a8h1?"},
        {{TivorTextSquare('a', '7'), TivorPawns, TivorTextSquare('a', '8'), 0, TivorBishops, 0, 0,
          TivorMoveIllegal},
         "a7a8b?"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text(TivorMoveText(c.m)), c.text);
    }
    EXPECT_EQ(Text(TivorSquareText(1ULL << 0)), "h1");
    EXPECT_EQ(Text(TivorSquareText(1ULL << 63)), "a8");
    // Bits count from h1 towards a1 and then rank by rank, so a1 is 8 * 0 + 7 = 7. Squares off the
    // board give 0, an empty set.
    EXPECT_EQ(TivorTextSquare('a', '1'), 1ULL << 7);
    EXPECT_EQ(TivorTextSquare('i', '1'), 0u);
    EXPECT_EQ(TivorTextSquare('a', '9'), 0u);
}

// A refused move must leave the position and the side to move as they were. An unknown promotion
// letter still plays and gives a queen, as b7b8x shows. The king may not go to d1 because the rook
// on a1 attacks along the whole first rank.
TEST(TivorMoveText, ApplyMove) {
    tivortest::Block blk;
    struct Case {
        const char* fen;
        const char* move;
        bool played;
        const char* after;
    } cases[] = {
        {StartFen, "g1f3", true,
         "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq -"},
        {StartFen, "g1g3", false,
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
        {StartFen, "g1", false,
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
        {StartFen, "", false,
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
        // Illegal: the king would stay in check.
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1d1", false, "4k3/8/8/8/8/8/8/r3K3 w - -"},
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1e2", true, "4k3/8/8/8/8/8/4K3/r7 b - -"},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8x", true, "1Q2k3/8/8/8/8/8/8/4K3 b - -"},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8b", true, "1B2k3/8/8/8/8/8/8/4K3 b - -"},
        {"4k3/8/8/8/8/8/1p6/4K3 b - - 0 1", "b2b1r", true, "4k3/8/8/8/8/8/8/1r2K3 w - -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        blk.SetFen(c.fen);
        EXPECT_EQ(blk.Play(c.move), c.played);
        // Play only tells zero from non-zero; this fixes the value for a refusal at exactly 1.
        EXPECT_EQ(blk->result, c.played ? 0u : 1u);
        EXPECT_EQ(blk.GetFen(), c.after);
    }
    // After e2e4 Black is to move, e3 is the en-passant square and the balance is 0.
    blk.SetFen(StartFen);
    ASSERT_TRUE(blk.Play("e2e4"));
    EXPECT_EQ(blk->node[TivorRootNode].flags & TivorFlagBlack, TivorFlagBlack);
    // The square is kept at the node of the side that just pushed, which after the move is the
    // node before the root.
    EXPECT_EQ(blk->node[1].epSquare, TivorTextSquare('e', '3'));
    EXPECT_EQ(blk->node[1].material, 0);
    EXPECT_EQ(blk.Perft(1), 20u);
    ASSERT_TRUE(blk.Play("d7d5"));
    ASSERT_TRUE(blk.Play("e4e5"));
    ASSERT_TRUE(blk.Play("f7f5"));
    // Here the right to capture comes from the played f7f5 and not from position text. The pawn
    // lands on f6 and the one on f5 must vanish, leaving only d5 occupied on the fifth rank.
    ASSERT_TRUE(blk.Play("e5f6"));
    EXPECT_EQ(blk.GetFen(), "rnbqkbnr/ppp1p1pp/5P2/3p4/8/8/PPPP1PPP/RNBQKBNR b KQkq -");
}

}  // namespace
