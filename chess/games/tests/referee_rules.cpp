// The referee's rules on positions: the material a side can mate with, and
// the repetition key (the same men, side, rights and en-passant capture).
#include <gtest/gtest.h>

#include "chess/engines/engine_velmora.h"
#include "chess/games/referee_move.h"

using namespace trvChess;

TEST(RefereeRules, MatingMaterial) {
    struct Case {
        const char* fen;
        bool white, black;  // whether each side can mate
    } cases[] = {
        {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", false, false},
        {"8/8/8/4k3/8/8/8/3NK3 b - - 0 1", false, false},
        {"8/8/8/4k3/8/8/8/3BK3 w - - 0 1", false, false},
        {"8/8/3n4/4k3/8/8/8/3BK3 w - - 0 1", false, false},
        // Two minors, a pawn, a rook or a queen can mate (with help).
        {"8/8/8/4k3/8/8/8/2NNK3 w - - 0 1", true, false},
        {"8/8/8/4k3/8/8/8/2BBK3 b - - 0 1", true, false},
        {"8/8/8/4k3/8/8/8/2BNK3 w - - 0 1", true, false},
        {"8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", true, false},
        {"8/8/8/4k3/8/8/8/3RK3 b - - 0 1", true, false},
        {"4q3/8/8/4k3/8/8/8/4K3 w - - 0 1", false, true},
        {"8/4p3/8/4k3/8/8/8/3NK3 b - - 0 1", false, true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true, true},
    };
    clsEngineVelmora board(nullptr, "referee", nullptr, nullptr, false);
    for (const Case& c : cases) {
        ASSERT_TRUE(board.SetPositionText(c.fen)) << c.fen;
        EXPECT_EQ(HasMatingMaterial(board.Board, 0), c.white) << c.fen;
        EXPECT_EQ(HasMatingMaterial(board.Board, 1), c.black) << c.fen;
    }
}

TEST(RefereeRules, RepetitionKeyCountsOnlyWhatChangesTheMoves) {
    clsEngineVelmora board(nullptr, "referee", nullptr, nullptr, false);
    auto key = [&](const char* fen) {
        EXPECT_TRUE(board.SetPositionText(fen)) << fen;
        return RepetitionKey(board.Board, EnPassantCaptureLegal(board));
    };
    // An en-passant square no pawn can take on is no difference.
    EXPECT_EQ(key("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"),
              key("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"));
    // One a pawn can take on is.
    EXPECT_NE(key("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"),
              key("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"));
    // The side to move and the castling rights count.
    EXPECT_NE(key("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1"), key("4k3/8/8/8/8/8/8/R3K3 b Q - 0 1"));
    EXPECT_NE(key("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1"), key("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"));
    // The move counters do not.
    EXPECT_EQ(key("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1"), key("4k3/8/8/8/8/8/8/R3K3 w Q - 7 30"));
}

TEST(RefereeRules, EnPassantCaptureOnlyWhenTheCoreFindsItLegal) {
    struct Case {
        const char* fen;
        bool legal;
    } cases[] = {
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", true},   // d4xe3
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 1", true},  // e5xf6
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", false},   // no pawn beside
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", false},    // no square
        // Both pawns leave the rank: the king on it stands open to the rook.
        {"8/8/8/KPp4r/8/8/8/7k w - c6 0 1", false},
        {"8/8/8/KPp5/8/8/8/7k w - c6 0 1", true},
        // The capture takes the pawn that gives check.
        {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", true},
        // A pawn pinned on its diagonal may not take off it.
        {"8/8/2k5/8/3Pp3/8/8/4K2B b - d3 0 1", false},
    };
    clsEngineVelmora board(nullptr, "referee", nullptr, nullptr, false);
    for (const Case& c : cases) {
        ASSERT_TRUE(board.SetPositionText(c.fen)) << c.fen;
        const torvbase::clsString before = board.GetPositionText();
        EXPECT_EQ(EnPassantCaptureLegal(board), c.legal) << c.fen;
        // Asking leaves the position as it was.
        EXPECT_TRUE(board.GetPositionText() == before) << c.fen;
    }
}
