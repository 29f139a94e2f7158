// Tivor tables, check information, move generation and making moves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "chess/engines/engine_interface.h"
#include "chess/tivor/movegen.h"
#include "chess/tivor/movetext.h"
#include "chess/tivor/tables.h"
#include "chess/tivor/tests/tivor_block.h"

using namespace trvChess;

namespace {

// Checks tables, generated lists and check data against squares named by hand or worked out from
// coordinates. RootMoves sets a position, runs a one-ply count and copies the root list; Child
// builds on it by making one of those moves and generating the replies one node deeper, without
// going through a command. Moves are compared as text, where a trailing question mark means
// generated but found illegal. Squares are single bits, and Sq gives the bit for a name such as
// e4.
std::uint64_t Sq(const char* text) { return TivorTextSquare(text[0], text[1]); }

std::string Text(std::uint64_t packed) {
    std::string s;
    for (; packed != 0; packed >>= 8) s += static_cast<char>(packed & 0xFF);
    return s;
}

// Root records of a position: a one-ply count generates them and flags the illegal ones.
std::vector<TivorMove> RootMoves(tivortest::Block& blk, const std::string& fen) {
    blk.SetFen(fen);
    blk.Perft(1);
    const TivorNode& root = blk->node[TivorRootNode];
    // The vector is a copy, so it stays valid when later commands refill the block's move list.
    // Illegal moves are still in it with their flag set, so its size can exceed the legal count.
    return {&blk->moves[root.listStart], &blk->moves[root.listStart + root.genCount]};
}

std::vector<std::string> Texts(const std::vector<TivorMove>& moves) {
    std::vector<std::string> out;
    for (const TivorMove& m : moves) out.push_back(Text(TivorMoveText(m)));
    return out;
}

// Makes a root move and generates the reply list at node 3, as the walk does.
const TivorNode& Child(tivortest::Block& blk, const std::string& fen, const std::string& move) {
    const std::vector<TivorMove> moves = RootMoves(blk, fen);
    TivorBlock& b = *blk;
    TivorNode& root = b.node[TivorRootNode];
    // This loop takes the root list to start at index 0 of the move array.
    for (std::uint64_t i = 0; i < root.genCount; ++i) {
        // An illegal move has a question mark at its end and so never matches a plain name; only
        // legal moves can be made here.
        if (Text(TivorMoveText(b.moves[i])) != move) continue;
        // currentMove stands one past the move being made, so it is 1 for the first record.
        root.currentMove = i + 1;
        TivorMakeMove(b, root, b.moves[i]);
        TivorNode& child = b.node[TivorRootNode + 1];
        // The swap has to follow TivorMakeMove, which updates the root's own record. Copied
        // earlier, the child would get the board before the move. Material changes sign because
        // the child looks from the other side.
        child.own = root.opp;
        child.opp = root.own;
        child.material = -root.material;
        TivorGenerateMoves(b, TivorRootNode + 1);
        return child;
    }
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and the caller goes on with whatever the node holds.
    ADD_FAILURE() << "no root move " << move;
    return b.node[TivorRootNode + 1];
}

// Square index from file (0 = a) and rank (0 = rank 1).
int Index(int file, int rank) { return 8 * rank + 7 - file; }

// Rebuilds every entry by walking files and ranks, independent of how the tables are filled, for
// all 64 * 64 pairs of squares.
TEST(TivorTables, LinesAndBetweenMatchCoordinates) {
    tivortest::Block blk;
    TivorInitTables(*blk);
    for (int from = 0; from < 64; ++from) {
        // Undoes Index: square 7 gives file 0 and rank 0, which is a1.
        const int ff = 7 - from % 8, fr = from / 8;
        for (int to = 0; to < 64; ++to) {
            const int tf = 7 - to % 8, tr = to / 8;
            const int df = tf - ff, dr = tr - fr;
            const bool straight = to != from && (df == 0 || dr == 0);
            const bool diagonal = to != from && std::abs(df) == std::abs(dr);
            std::uint64_t between = 0, line = 0;
            // The walk starts one step from the source and runs to the board edge. Squares before
            // the target go into between, while line takes the target and those beyond it as well.
            // From a1 to a4, between is a2 and a3, and line is a2 to a8.
            if (straight || diagonal) {
                const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
                bool passed = false;
                for (int f = ff + sf, r = fr + sr; f >= 0 && f < 8 && r >= 0 && r < 8;
                     f += sf, r += sr) {
                    const std::uint64_t s = 1ULL << Index(f, r);
                    if (Index(f, r) == to)
                        passed = true;
                    else if (!passed)
                        between |= s;
                    line |= s;
                }
            }
            SCOPED_TRACE(testing::Message() << "from " << from << " to " << to);
            // The target is the first index and the source the second. A pair that does not share
            // the right kind of line must hold 0, and so must a square paired with itself.
            EXPECT_EQ(blk->straightBetween[to][from], straight ? between : 0);
            EXPECT_EQ(blk->straightLine[to][from], straight ? line : 0);
            EXPECT_EQ(blk->diagBetween[to][from], diagonal ? between : 0);
            EXPECT_EQ(blk->diagLine[to][from], diagonal ? line : 0);
        }
    }
}

// Corner and edge squares are used because a plain bit shift would carry a step off the a-file
// onto the h-file of another rank.
TEST(TivorTables, StepTablesDoNotWrap) {
    tivortest::Block blk;
    TivorInitTables(*blk);
    EXPECT_EQ(blk->kingSteps[TivorIndex(Sq("h1"))], Sq("g1") | Sq("g2") | Sq("h2"));
    EXPECT_EQ(blk->kingSteps[TivorIndex(Sq("a8"))], Sq("b8") | Sq("a7") | Sq("b7"));
    EXPECT_EQ(blk->knightJumps[TivorIndex(Sq("a1"))], Sq("b3") | Sq("c2"));
    EXPECT_EQ(blk->knightJumps[TivorIndex(Sq("h8"))], Sq("g6") | Sq("f7"));
    EXPECT_EQ(blk->sideNeighbours[TivorIndex(Sq("a4"))], Sq("b4"));
    EXPECT_EQ(blk->sideNeighbours[TivorIndex(Sq("e4"))], Sq("d4") | Sq("f4"));
    // 0xFF is the first rank and the other constant the h-file; bit 0, h1 itself, is taken out
    // because a square is not in its own reach.
    EXPECT_EQ(blk->straightReach[TivorIndex(Sq("h1"))], (0xFFULL | 0x0101010101010101ULL) & ~1ULL);
    EXPECT_EQ(blk->diagReach[TivorIndex(Sq("a1"))], 0x0102040810204000ULL);  // b2 to h8
    for (int i = 0; i < 64; ++i) EXPECT_EQ(blk->singleSquare[i], 1ULL << i);
}

// The order is compared, not just the set of moves. Single pushes come before double pushes and
// knights, each group from the lowest bit up, which on a rank means from h to a.
TEST(TivorGenerate, StartPositionOrder) {
    tivortest::Block blk;
    const std::vector<std::string> expected = {
        "h2h3", "g2g3", "f2f3", "e2e3", "d2d3", "c2c3", "b2b3", "a2a3",
        "h2h4", "g2g4", "f2f4", "e2e4", "d2d4", "c2c4", "b2b4", "a2a4",
        "g1h3", "g1f3", "b1c3", "b1a3"};
    EXPECT_EQ(Texts(RootMoves(blk, StartFen)),
              expected);
}

TEST(TivorGenerate, PromotionCaptureRecords) {
    tivortest::Block blk;
    const std::vector<TivorMove> moves = RootMoves(blk, "n1n1k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    // This must stop the test, since the comparison below takes the first twelve texts and would
    // run past the end of a shorter list.
    ASSERT_GE(moves.size(), 12u);
    // Captures towards h first, then towards a, then the push; each as Q, R, N, B.
    const std::vector<std::string> first = {"b7c8q", "b7c8r", "b7c8n", "b7c8b", "b7a8q", "b7a8r",
                                            "b7a8n", "b7a8b", "b7b8q", "b7b8r", "b7b8n", "b7b8b"};
    const std::vector<std::string> texts = Texts(moves);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 12), first);
    EXPECT_EQ(moves[0].material, 303 + 940);
    // The score counts only the captured piece, while material adds the new piece in full: 303
    // against 303 + 940 = 1243. The plain push to b8 therefore scores 0 although it gains 940.
    EXPECT_EQ(moves[0].score, 303);
    EXPECT_EQ(moves[1].material, 303 + 500);
    EXPECT_EQ(moves[2].material, 303 + 303);
    EXPECT_EQ(moves[8].material, 940);
    EXPECT_EQ(moves[8].score, 0);
    EXPECT_EQ(moves[0].captured, static_cast<std::uint64_t>(TivorKnights));
}

// The generator looks at the king's square and the one it crosses, and needs every square between
// king and rook empty. An attack on b1 does no harm because the king never passes it, but a piece
// there blocks the rook.
TEST(TivorGenerate, CastlingThroughAttackedSquares) {
    tivortest::Block blk;
    struct Case {
        const char* fen;
        bool kingSide;
        bool queenSide;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, true},
        {"4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1", false, true},   // f1 attacked
        {"4k3/8/8/8/8/8/3r4/R3K2R w KQ - 0 1", true, false},   // d1 attacked
        {"4k3/8/8/8/8/8/1r6/R3K2R w KQ - 0 1", true, true},    // b1 may be attacked
        {"4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", false, false},  // in check
        {"4k3/8/8/8/8/8/8/R3KN1R w KQ - 0 1", false, true},    // f1 occupied
        {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", true, false},    // b1 occupied
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", true, true},
        {"r3k2r/8/8/8/8/8/8/4K1R1 b kq - 0 1", true, true},  // g8 is checked after the move
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        const std::vector<std::string> t = Texts(RootMoves(blk, c.fen));
        const bool white = std::string(c.fen).find(" w ") != std::string::npos;
        // Only the start of the text is compared, so castling that was generated and then rejected
        // still counts. That is why the last row expects true for the king side although the text
        // is e8g8 with a question mark.
        const auto has = [&](const char* a, const char* b) {
            for (const std::string& s : t)
                if (s.rfind(white ? a : b, 0) == 0) return true;
            return false;
        };
        EXPECT_EQ(has("e1g1", "e8g8"), c.kingSide);
        EXPECT_EQ(has("e1c1", "e8c8"), c.queenSide);
    }
    // Castling into the attacked g-square is generated, then rejected after the move.
    const std::vector<std::string> t = Texts(RootMoves(blk, "r3k2r/8/8/8/8/8/8/4K1R1 b kq - 0 1"));
    EXPECT_NE(std::find(t.begin(), t.end(), "e8g8?"), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), "e8c8"), t.end());
}

// The knight on e2 shields its king from the rook on e7, and each knight move leaves the e-file.
TEST(TivorGenerate, PinnedPieceIsGeneratedThenRejected) {
    tivortest::Block blk;
    const std::vector<std::string> t = Texts(RootMoves(blk, "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1"));
    EXPECT_NE(std::find(t.begin(), t.end(), "e2c3?"), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), "e2g1?"), t.end());
    // The count takes legal moves only, though the flagged ones stay in the list. The king can go
    // to d1, d2, f1 and f2.
    EXPECT_EQ(blk->plyCounts[0], 4u);  // only king moves remain
}

struct CheckCase {
    const char* name;
    const char* fen;
    const char* move;
    // A number of checking pieces, not a set of squares: 2 stands for double check.
    std::uint64_t checkers;
};

TEST(TivorCheckInfo, CheckersAfterTheMove) {
    const CheckCase cases[] = {
        {"quiet", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a2", 0},
        {"direct rook", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", 1},
        // The rook moves along the line it checks on: found once, not twice.
        {"slider towards the king", "3k4/8/8/8/8/8/8/3RK3 w - - 0 1", "d1d5", 1},
        {"rook onto the king's file", "4k3/8/8/8/8/8/8/4K2R w - - 0 1", "h1h8", 1},
        {"discovered by knight", "4k3/8/8/8/8/8/4N3/4R1K1 w - - 0 1", "e2c3", 1},
        {"knight", "4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", "e4d6", 1},
        {"double check", "r3k3/8/8/8/4N3/8/8/4R1K1 w - - 0 1", "e4f6", 2},
        {"double check, other square", "r3k3/8/8/8/4N3/8/8/4R1K1 w - - 0 1", "e4d6", 2},
        {"pawn", "8/8/3k4/8/4P3/8/8/4K3 w - - 0 1", "e4e5", 1},
        {"promotion to queen", "3k4/6P1/8/8/8/8/8/4K3 w - - 0 1", "g7g8q", 1},
        {"promotion to knight", "8/4kP2/8/8/8/8/8/4K3 w - - 0 1", "f7f8n", 0},
        {"promotion to knight checks", "8/5k1P/8/8/8/8/8/4K3 w - - 0 1", "h7h8n", 1},
        {"castling rook", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 1},
        {"king uncovers", "k7/8/8/8/8/8/6K1/7B w - - 0 1", "g2f2", 1},
        {"en passant uncovers through the taken pawn", "8/8/1k6/2b5/2pP4/8/5K2/R7 b - d3 0 1",
         "c4d3", 1},
        // Found through the from square and through the taken pawn: one checker.
        {"en passant uncovers along the rank", "8/8/8/k2pP2R/8/8/8/4K3 w - d6 0 1", "e5d6", 1},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        tivortest::Block blk;
        const TivorNode& child = Child(blk, c.fen, c.move);
        EXPECT_EQ(child.checkers, c.checkers);
        if (c.checkers == 0) {
            // Without a check the mask excludes nothing, so replies may go to any square.
            EXPECT_EQ(child.checkMask, TivorAllSquares);
        }
        bool onlyKing = true;
        for (std::uint64_t i = 0; i < child.genCount; ++i)
            onlyKing = onlyKing && blk->moves[child.listStart + i].piece == TivorKing;
        // In double check no single capture or block helps, so the generator must list king moves
        // only, not others flagged as illegal. Black's rook on a8 in those two cases gives it a
        // piece it could wrongly list.
        if (c.checkers == 2) {
            EXPECT_TRUE(onlyKing);
        }
    }
}

TEST(TivorCheckInfo, SlidingCheckMaskIsTheRayToTheKing) {
    tivortest::Block blk;
    const TivorNode& child = Child(blk, "3k4/8/8/8/8/8/8/3RK3 w - - 0 1", "d1d5");
    // The mask holds the squares that answer the check: taking the rook on d5 or blocking on d6 or
    // d7. It must be read before the next Child call, since both references name the same node of
    // this block.
    EXPECT_EQ(child.checkMask, Sq("d5") | Sq("d6") | Sq("d7"));
    // Knight jumps and the opposing king's steps are unsafe for the king.
    const TivorNode& knight = Child(blk, "4k3/8/8/8/8/8/8/1N5K w - - 0 1", "b1c3");
    // With only a knight and a king on White's side, the squares forbidden to the king are exactly
    // those two step sets joined.
    EXPECT_EQ(~knight.kingSafe, blk->knightJumps[TivorIndex(Sq("c3"))] | blk->kingSteps[TivorIndex(Sq("h1"))]);
}

TEST(TivorMakeMove, DoublePushSetsEnPassantSquareAndCastlingRightsFall) {
    tivortest::Block blk;
    const TivorNode& child = Child(blk, StartFen, "e2e4");
    (void)child;
    // Making the move leaves the en-passant square on the node that moved, so it is found at the
    // root and not at the child.
    EXPECT_EQ(blk->node[TivorRootNode].epSquare, Sq("e3"));

    // A rook move costs one right and any king move both. Taking on a8 costs a right on each side,
    // White's for the rook that left a1 and Black's for the one captured, so KQkq becomes Kk.
    struct Case {
        const char* move;
        const char* fen;
    } cases[] = {
        {"h1h2", "r3k2r/8/8/8/8/8/7R/R3K3 b Qkq -"},
        {"e1f1", "r3k2r/8/8/8/8/8/8/R4K1R b kq -"},
        {"a1a8", "R3k2r/8/8/8/8/8/8/4K2R b Kk -"},
        {"e1g1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq -"},
        {"e1c1", "r3k2r/8/8/8/8/8/8/2KR3R b kq -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        // The position is set again for each row because Play moves the root on to the next
        // position.
        blk.SetFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
        ASSERT_TRUE(blk.Play(c.move));
        EXPECT_EQ(blk.GetFen(), c.fen);
    }
}

}  // namespace
