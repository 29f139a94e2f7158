#include <gtest/gtest.h>

#include <memory>

#include "chess/engines/engine_interface.h"
#include "chess/engines/velmora_core.h"
#include "chess/engines/zobrist.h"

using namespace trvChess;

namespace {

// Walks the legal tree to a depth and checks at every node that the key kept by
// MakeMove equals the key computed from scratch.
class KeyWalker : public clsVelmoraCore {
public:
    int Checked = 0;
    int Mismatches = 0;

    void Walk(int depth) {
        clsSimpleNode* n = CurrentNode;
        n->SavedBoard = Board;
        GenerateMoves(-1);
        ForEachLegalMove(*n, [&](clsMove& m) {
            SetEnPassant(m);
            Board.SwitchSide();
            clsBoard copy = Board;
            const u64 kept = Board.Key;
            copy.ComputeZobristKey();
            ++Checked;
            if (copy.Key != kept) ++Mismatches;
            if (depth > 1) {
                n->Current = &m;
                ++CurrentNode;
                Walk(depth - 1);
                --CurrentNode;
            }
        });
    }
};

TEST(PositionKeys, IncrementalEqualsScratch) {
    // Castling both ways, en passant, promotions with and without capture,
    // captures of rooks on their home squares.
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R b KQkq - 0 1",
    };
    for (const char* fen : fens) {
        auto w = std::make_unique<KeyWalker>();
        w->SetPositionFen(fen);
        w->Walk(3);
        EXPECT_GT(w->Checked, 1000) << fen;
        EXPECT_EQ(w->Mismatches, 0) << fen;
    }
}

TEST(PositionKeys, ScratchKeyValues) {
    auto c = std::make_unique<clsVelmoraCore>();
    c->SetPositionFen("8/8/8/8/8/8/8/8 w - - 0 1");
    EXPECT_EQ(c->Board.ComputeZobristKey(), ZobristExtraKeys[0]);
    EXPECT_EQ(c->Board.Key, 0u);
    c->SetPositionFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    const int e1 = SquareIndex(clsVelmoraCore::SquareFromText("e1"));
    const int e8 = SquareIndex(clsVelmoraCore::SquareFromText("e8"));
    EXPECT_EQ(c->Board.Key, ZobristTable[ZobristIndex(e1, PIECE_KING, 0)] ^ ZobristTable[ZobristIndex(e8, PIECE_KING, 1)]);
}

TEST(PositionKeys, SideToMoveSeparatesRepetitions) {
    auto c = std::make_unique<clsVelmoraCore>();
    c->SetPositionFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    const u64 white = c->Board.ComputeZobristKey();
    c->SetPositionFen("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    EXPECT_NE(c->Board.ComputeZobristKey(), white);
    EXPECT_NE(ZobristExtraKeys[0], ZobristExtraKeys[1]);
}

TEST(PositionKeys, TableBytesAreDrawn) {
    InitZobristTable();
    ASSERT_TRUE(ZobristReady);
    // Each byte is one draw; a table of zero or repeated words means the fill is wrong.
    int zeroWords = 0, equalNeighbours = 0;
    for (int i = 0; i < 1024; ++i) {
        zeroWords += ZobristTable[i] == 0;
        if (i > 0) equalNeighbours += ZobristTable[i] == ZobristTable[i - 1];
    }
    EXPECT_EQ(zeroWords, 0);
    EXPECT_EQ(equalNeighbours, 0);
}

TEST(BookKey, FixedAndIndependentOfCounters) {
    auto c = std::make_unique<clsVelmoraCore>();
    c->SetPositionFen(StartFen);
    clsBoard a = c->Board;
    clsBoard b = a;
    b.Key ^= 0x1234;
    b.Material = 77;
    b.PieceCount[0] = 3;
    b.PawnCount[1] = 1;
    EXPECT_EQ(a.BookKey(), b.BookKey());
    c->SetPositionFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_NE(c->Board.BookKey(), a.BookKey());
    // The same position reached by moves has the same book key as set from text.
    c->SetPositionFen(StartFen);
    ASSERT_TRUE(c->PlayMove(clsVelmoraCore::SquareFromText("g1"), clsVelmoraCore::SquareFromText("f3"), 0));
    const u64 played = c->Board.BookKey();
    c->SetPositionFen("rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 0 1");
    EXPECT_EQ(c->Board.BookKey(), played);
}

}  // namespace
