/*
 * Checks the rules core's lookup tables, bit counting, move generation, legality tests and
 * material count against values worked out by hand. The position tests load a core from a position
 * text, give the current node its copy of the board, generate moves into the node's list and read
 * that list from MoveList up to ListEnd. Squares are one-bit sets with h1 as bit 0; SquareIndex
 * turns them into table indexes. Generated moves may still leave the own king in check, and
 * separate calls such as FilterLegal, IsLegal and MakeLegalMove sort those out.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chess/engines/bitboards/tables.h"
#include "chess/engines/engine_interface.h"
#include "chess/engines/velmora_core.h"
#include "torvbase/platform/cpufeatures.h"

using namespace trvChess;

namespace {

// Gives a set with only that square's bit, so squares can be joined with | and tested against
// board words with &.
u64 Sq(const char* name) { return clsVelmoraCore::SquareFromText(name); }

std::unique_ptr<clsVelmoraCore> Core(const char* fen) {
    auto c = std::make_unique<clsVelmoraCore>();
    c->SetPositionFen(fen);
    return c;
}

// Long texts of the current node's list after generating the given stage.
std::vector<std::string> Generate(clsVelmoraCore& c, int stage = -1) {
    // The node gets its copy of the board before moves are generated; tests that call
    // GenerateMoves directly copy it the same way or go through SetupRoot.
    c.CurrentNode->SavedBoard = c.Board;
    c.GenerateMoves(stage);
    std::vector<std::string> out;
    // Reads from the start of the list, so after a later stage the moves of the earlier stages are
    // in the result too.
    for (const clsMove* m = c.CurrentNode->MoveList; m < c.ListEnd(c.CurrentNode); ++m)
        out.push_back(c.MoveToText(m, true));
    return out;
}

TEST(BitboardTables, EdgeEntries) {
    // Bit 63 is a8 and bit 0 is h1. A ray that would leave the board there must be empty and not
    // wrap round to another file; h4 eastwards is the same case at the side edge.
    EXPECT_EQ(LineTable[RAY_N][63], 0u);
    EXPECT_EQ(LineTable[RAY_NW][63], 0u);
    EXPECT_EQ(LineTable[RAY_SW][0], 0u);
    EXPECT_EQ(LineTable[RAY_E][SquareIndex(Sq("h4"))], 0u);
    EXPECT_EQ(LineTable[RAY_N][SquareIndex(Sq("e4"))], Sq("e5") | Sq("e6") | Sq("e7") | Sq("e8"));
    EXPECT_EQ(LineTable[RAY_SE][SquareIndex(Sq("c3"))], Sq("d2") | Sq("e1"));
    EXPECT_EQ(LineTable[RAY_ALL][0], LineTable[RAY_ROOK][0] | LineTable[RAY_BISHOP][0]);
    EXPECT_EQ(KingAttacks[0], Sq("g1") | Sq("g2") | Sq("h2"));
    EXPECT_EQ(KnightAttacks[63], Sq("b6") | Sq("c7"));
    // Index 0 is White's pawns, which attack upwards, and 1 is Black's. From a7 only b8 is left
    // and from h2 only g1, as the other diagonal lies off the board.
    EXPECT_EQ(PawnAttacks[0][SquareIndex(Sq("a7"))], Sq("b8"));
    EXPECT_EQ(PawnAttacks[1][SquareIndex(Sq("h2"))], Sq("g1"));
    EXPECT_EQ(PawnAttacks[0][SquareIndex(Sq("e8"))], 0u);
    // f3 is missing because the zone is the five-by-five block around the king without its four
    // corners. From e4 the edge cuts nothing off, which gives 25 - 4 = 21.
    EXPECT_EQ(KingZone[0], Sq("h1") | Sq("g1") | Sq("f1") | Sq("h2") | Sq("g2") | Sq("f2") | Sq("h3") | Sq("g3"));
    EXPECT_EQ(std::popcount(KingZone[SquareIndex(Sq("e4"))]), 21);
}

TEST(BitboardTables, ByteTables) {
    // The index is one byte and the result is a byte repeated eight times. 0x12 has bits 4 and 1,
    // so its top bit alone gives 0x10.
    EXPECT_EQ(TopBitTable[0x12], 0x1010101010101010ULL);
    // 0x92 has bits 7, 4 and 1. The gap under the top bit is bits 6 and 5, 0x60; the gap over the
    // bottom bit is bits 3 and 2, 0x0C.
    EXPECT_EQ(GapBelowTopTable[0x92], 0x6060606060606060ULL);
    EXPECT_EQ(GapAboveBottomTable[0x92], 0x0C0C0C0C0C0C0C0CULL);
    // With a single bit there is no second bit to stop at, so the gaps run to the ends of the
    // byte: 0x0F below bit 4 and 0xE0 above it. Bit 7 has nothing above it, and an empty byte
    // gives zero in all three tables.
    EXPECT_EQ(GapBelowTopTable[0x10], 0x0F0F0F0F0F0F0F0FULL);
    EXPECT_EQ(GapAboveBottomTable[0x10], 0xE0E0E0E0E0E0E0E0ULL);
    EXPECT_EQ(GapAboveBottomTable[0x80], 0u);
    EXPECT_EQ(TopBitTable[0] | GapBelowTopTable[0] | GapAboveBottomTable[0], 0u);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(BitTable[i], u64{1} << i);
}

TEST(PopCount, TableHardwareAndMax2Agree) {
    const u64 samples[] = {0, 1, 0x40, 0x41, 0xFF, 0x8000000000000001ULL, ~u64{0}, 0x123456789ABCDEF0ULL};
    for (u64 x : samples) {
        EXPECT_EQ(PopCountByTable(x), std::popcount(x));
        // The hardware count is tried only where the processor reports support; the table count is
        // checked on any machine.
        if (torvbase::CpuHasPopCount()) {
            EXPECT_EQ(PopCountHardware(x), std::popcount(x));
        }
        // This count stops at two, so 0xFF gives 2 and not 8. It tells none, one and several
        // apart, nothing more.
        EXPECT_EQ(PopCountMax2(x), std::min(std::popcount(x), 2));
    }
    // The switch is global and shared with the other tests of the program, so its old value is put
    // back at the end.
    const bool saved = PopCountEnabled;
    PopCountEnabled = false;  // the "-nopopcnt" path
    EXPECT_EQ(PopCount(0xF0F0ULL), 8);
    PopCountEnabled = saved;
}

TEST(PopCount, ProcessorCheckNeedsLeafThree) {
    // The feature bit alone is not enough: bit 23 is refused with 2 as the first argument and
    // accepted with 3. With 7 there but bit 23 clear, all the other bits do not help.
    EXPECT_FALSE(torvbase::PopCountFromCpuid(2, 1u << 23));
    EXPECT_TRUE(torvbase::PopCountFromCpuid(3, 1u << 23));
    EXPECT_FALSE(torvbase::PopCountFromCpuid(7, ~(1u << 23)));
}

TEST(MoveGeneration, StartPositionOrder) {
    auto c = Core(StartFen);
    // Knights come before pawns and single steps before double steps. Inside a group the lowest
    // bit goes first, which runs from the h-file to the a-file: g1 is bit 1, b1 is bit 6. The
    // sequence itself is compared, so a reordered generator fails here even when the set of moves
    // is right.
    const std::vector<std::string> want = {"Ng1-h3", "Ng1-f3", "Nb1-c3", "Nb1-a3", "Ph2-h3", "Pg2-g3", "Pf2-f3",
                                           "Pe2-e3", "Pd2-d3", "Pc2-c3", "Pb2-b3", "Pa2-a3", "Ph2-h4", "Pg2-g4",
                                           "Pf2-f4", "Pe2-e4", "Pd2-d4", "Pc2-c4", "Pb2-b4", "Pa2-a4"};
    EXPECT_EQ(Generate(*c), want);
    // The entry ListEnd points at is no move, but it must be readable and carries MOVE_SKIP.
    EXPECT_EQ(c->ListEnd(c->CurrentNode)->Flags, MOVE_SKIP);
}

TEST(MoveGeneration, StagesWithoutCaptures) {
    auto c = Core(StartFen);
    EXPECT_TRUE(Generate(*c, 0).empty());
    // Stage 0 finds nothing here, so the end mark falls on the very first entry.
    EXPECT_EQ(c->CurrentNode->MoveList->Flags, MOVE_SKIP);
    EXPECT_EQ(c->GenerateMoves(7), 0);
    // Stages 0..5 together give the same set as stage -1.
    auto all = Generate(*c, -1);
    // Stage 0 starts the list afresh and the later stages append to it, so it has to run first;
    // otherwise the 20 moves of the call before would still be counted.
    Generate(*c, 0);
    for (int s = 1; s <= 5; ++s) c->GenerateMoves(s);
    EXPECT_EQ(c->CurrentNode->MoveCount, static_cast<int>(all.size()));
}

TEST(MoveGeneration, PromotionOrderAndValues) {
    auto c = Core("1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    c->CurrentNode->SavedBoard = c->Board;
    c->GenerateMoves(-1);
    std::vector<std::pair<std::string, int>> got;
    for (const clsMove* m = c->CurrentNode->MoveList; m < c->ListEnd(c->CurrentNode); ++m)
        if (m->Piece() == PIECE_PAWN) got.emplace_back(c->MoveToText(m, true), m->Value);
    // A promotion is worth the new piece less the pawn it replaces: queen 940 - 105 = 835, knight
    // or bishop 303 - 105 = 198, rook 500 - 105 = 395. Taking the rook on b8 adds its 500. The
    // captures come before the plain step, and each group runs queen, knight, bishop, rook.
    const std::vector<std::pair<std::string, int>> want = {
        {"Pa7xRb8=q", 500 + 835}, {"Pa7xRb8=n", 500 + 198}, {"Pa7xRb8=b", 500 + 198}, {"Pa7xRb8=r", 500 + 395}, {"Pa7-a8=q", 835}, {"Pa7-a8=n", 198}, {"Pa7-a8=b", 198}, {"Pa7-a8=r", 395}};
    EXPECT_EQ(got, want);
}

TEST(MoveGeneration, CastlingThroughAndIntoAttack) {
    // Bishop on a6 covers f1: no king-side castle at all.
    auto through = Core("4k3/8/b7/8/8/8/8/4K2R w K - 0 1");
    auto moves = Generate(*through);
    EXPECT_EQ(std::count(moves.begin(), moves.end(), "Ke1-g1"), 0);
    // Bishop on b6 covers g1: generated, then removed by the legality filter.
    auto into = Core("4k3/8/1b6/8/8/8/8/4K2R w K - 0 1");
    moves = Generate(*into);
    EXPECT_EQ(std::count(moves.begin(), moves.end(), "Ke1-g1"), 1);
    // Works on the list already generated, so it has to follow GenerateMoves.
    into->FilterLegal();
    bool found = false;
    for (const clsMove* m = into->CurrentNode->MoveList; m < into->ListEnd(into->CurrentNode); ++m)
        found |= (m->Flags & MOVE_CASTLE) != 0;
    EXPECT_FALSE(found);
    // Both sides when free, king side first; the rook squares travel in Extra.
    auto both = Core("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    both->CurrentNode->SavedBoard = both->Board;
    both->GenerateMoves(-1);
    std::vector<const clsMove*> castles;
    for (const clsMove* m = both->CurrentNode->MoveList; m < both->ListEnd(both->CurrentNode); ++m)
        if (m->Flags & MOVE_CASTLE) castles.push_back(m);
    // Stops the test on a wrong count, since the lines below index the vector.
    ASSERT_EQ(castles.size(), 2u);
    EXPECT_EQ(castles[0]->To, Sq("g8"));
    EXPECT_EQ(castles[0]->Extra, Sq("h8") | Sq("f8"));
    EXPECT_EQ(castles[1]->To, Sq("c8"));
    EXPECT_EQ(castles[1]->Extra, Sq("a8") | Sq("d8"));
}

TEST(MoveGeneration, EnPassantCapture) {
    auto c = Core("4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1");
    ASSERT_TRUE(c->PlayMove(Sq("d7"), Sq("d5"), 0));
    EXPECT_EQ(c->Board.EpSquare, Sq("d6"));
    c->SetupRoot();
    c->GenerateMoves(-1);
    const clsMove* ep = nullptr;
    for (const clsMove* m = c->CurrentNode->MoveList; m < c->ListEnd(c->CurrentNode); ++m)
        if (m->Flags & MOVE_EN_PASSANT) ep = m;
    ASSERT_NE(ep, nullptr);
    EXPECT_EQ(ep->From, Sq("e5"));
    EXPECT_EQ(ep->To, Sq("d6"));
    // The capturing pawn lands on the empty d6 while the pawn it takes stands on d5, so Extra has
    // to carry that second square.
    EXPECT_EQ(ep->Extra, Sq("d5"));
    EXPECT_EQ(ep, c->CurrentNode->MoveList);  // en passant comes first
    const int blackPawns = c->Board.PawnCount[1];
    c->MakeMove(*ep);
    EXPECT_EQ(c->Board.Pawns & Sq("d5"), 0u);
    EXPECT_EQ(c->Board.Other & Sq("d5"), 0u);
    EXPECT_EQ(c->Board.PawnCount[1], blackPawns - 1);
    // MakeMove leaves the board as the mover sees it: Other is still Black, and White's one pawn
    // against none reads as +105.
    EXPECT_EQ(c->Board.Material, 105);
}

// After a depth-1 perft: whether the root list holds a legal en-passant capture.
bool LegalEnPassant(clsVelmoraCore& c) {
    // Perft fills the root list and judges its moves on the way. An illegal one may still stand in
    // the list with MOVE_SKIP, so that flag is tested as well.
    c.Perft(1, false);
    bool found = false;
    for (const clsMove* m = c.CurrentNode->MoveList; m < c.ListEnd(c.CurrentNode); ++m)
        if ((m->Flags & MOVE_EN_PASSANT) && !(m->Flags & MOVE_SKIP)) found = true;
    return found;
}

TEST(MoveGeneration, EnPassantExposingTheKingIsIllegal) {
    // Both pawns leave the king's rank: a5 king, h5 rook.
    auto rank = Core("4k3/8/8/K2pP2r/8/8/8/8 w - d6 0 1");
    EXPECT_FALSE(LegalEnPassant(*rank));
    // The king goes to a4, b4, b5, a6 or b6, as the pawns block the rook. After e5-e6 the d5 pawn
    // still shields the king.
    EXPECT_EQ(rank->Perft(1, false), 6u);  // five king moves and e5-e6
    // The captured pawn shielded the king from the g8 bishop; the capturing pawn
    // stands on none of the king's lines.
    auto diagonal = Core("6b1/8/8/3pP3/2K5/8/8/4k3 w - d6 0 1");
    EXPECT_FALSE(LegalEnPassant(*diagonal));
    // Without the bishop the capture is fine.
    auto free = Core("8/8/8/3pP3/2K5/8/8/4k3 w - d6 0 1");
    EXPECT_TRUE(LegalEnPassant(*free));
    // An en-passant field that no double push can have made is ignored.
    auto bogus = Core("8/8/8/3pP3/2K5/8/8/4k3 w - d3 0 1");
    EXPECT_FALSE(LegalEnPassant(*bogus));
}

TEST(MoveGeneration, PlayMoveRefusesMovesThatLeaveTheKingInCheck) {
    struct Case {
        const char* fen;
        const char* from;
        const char* to;
        bool ok;
    };
    const Case cases[] = {
        {"4k3/8/8/8/7b/2N3N1/8/4K3 w - - 0 1", "g3", "f5", false},  // pinned knight
        {"4k3/8/8/8/7b/2N3N1/8/4K3 w - - 0 1", "c3", "e2", true},
        {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1", "e2", false},   // into the rook's rank
        {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1", "d2", true},    // takes the rook
        {"4k3/8/8/8/8/8/4r3/R3K3 w Q - 0 1", "a1", "a4", false},  // ignores the check
        {"4k3/8/8/8/8/8/4r3/R3K3 w Q - 0 1", "e1", "c1", false},  // castles out of check
    };
    for (const Case& k : cases) {
        auto c = Core(k.fen);
        const std::string before = c->GetPositionFen();
        EXPECT_EQ(c->PlayMove(Sq(k.from), Sq(k.to), 0), k.ok) << k.fen << " " << k.from << k.to;
        if (!k.ok) {
            // A refused move must leave no trace, so the position text has to be the same as
            // before the call.
            EXPECT_EQ(c->GetPositionFen(), before) << k.fen;
        }
    }
}

// The legal moves of the root by the three legality calls, against known
// counts: pins, checks, en passant, castling through attack.
TEST(Legality, ForEachLegalMoveAndIsLegalAgree) {
    struct Case {
        const char* fen;
        int legal;
    };
    const Case cases[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 48},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 14},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 6},  // in check
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 44},
        {"4k3/8/8/K2pP2r/8/8/8/8 w - d6 0 1", 6},  // en passant would expose the king
    };
    for (const Case& k : cases) {
        auto c = Core(k.fen);
        c->SetupRoot();
        c->GenerateMoves(-1);
        clsSimpleNode& n = *c->CurrentNode;
        // ForEachLegalMove plays its moves on the live board, so the key and two board words are
        // kept to show that everything is back in place at the end.
        const u64 key = c->Board.Key, own = c->Board.Own, occupied = c->Board.Occupied;
        int visited = 0, safe = 0, made = 0;
        // The callback runs with the move made and the side not yet switched. Own and
        // OwnKingAttacked therefore still speak of the mover: Own must hold the target square and
        // no longer the origin. An illegal move getting through would raise visited but not safe.
        c->ForEachLegalMove(n, [&](const clsMove& m) {
            ++visited;
            safe += !c->OwnKingAttacked();
            made += (c->Board.Own & m.To) != 0 && (c->Board.Own & m.From) == 0;
        });
        EXPECT_EQ(visited, k.legal) << k.fen;
        EXPECT_EQ(safe, k.legal) << k.fen;
        EXPECT_EQ(made, k.legal) << k.fen;
        int legal = 0;
        // IsLegal is asked about the whole generated list, with the moves that leave the king in
        // check still in it, and must reach the same number.
        for (const clsMove* m = n.MoveList; m < c->ListEnd(&n); ++m) legal += c->IsLegal(n, *m);
        EXPECT_EQ(legal, k.legal) << k.fen;
        EXPECT_EQ(c->Board.Key, key) << k.fen;
        EXPECT_EQ(c->Board.Own, own) << k.fen;
        EXPECT_EQ(c->Board.Occupied, occupied) << k.fen;
    }
}

TEST(Legality, MakeLegalMoveKeepsOnlyALegalMove) {
    auto c = Core("4k3/8/8/K2pP2r/8/8/8/8 w - d6 0 1");
    c->SetupRoot();
    c->GenerateMoves(-1);
    clsSimpleNode& n = *c->CurrentNode;
    const clsMove* ep = nullptr;
    const clsMove* push = nullptr;
    for (const clsMove* m = n.MoveList; m < c->ListEnd(&n); ++m) {
        if (m->Flags & MOVE_EN_PASSANT) ep = m;
        if (m->From == Sq("e5") && m->To == Sq("e6")) push = m;
    }
    ASSERT_NE(ep, nullptr);
    ASSERT_NE(push, nullptr);
    const u64 key = c->Board.Key;
    // The capture takes both pawns off the fifth rank and opens the line from h5 to a5. The call
    // returns false and puts the board back, with the black pawn on d5 again.
    EXPECT_FALSE(c->MakeLegalMove(n, *ep));
    EXPECT_EQ(c->Board.Key, key);
    EXPECT_TRUE(c->Board.Other & Sq("d5"));
    // Told that no test is needed, the move stays made as it is.
    EXPECT_TRUE(c->MakeLegalMove(n, *ep, false));
    EXPECT_FALSE(c->Board.Other & Sq("d5"));
    // The untested move is still on the board; the node's saved copy takes it back before the next
    // one is tried.
    c->Board = n.SavedBoard;
    EXPECT_TRUE(c->MakeLegalMove(n, *push));
    EXPECT_TRUE(c->Board.Own & Sq("e6"));
    EXPECT_NE(c->Board.Key, key);
}

TEST(MoveGeneration, PlayMoveAndPromotionLetters) {
    auto c = Core(StartFen);
    ASSERT_TRUE(c->PlayMove(Sq("e2"), Sq("e4"), 0));
    // The square is set after the double step although no black pawn could take on e3.
    EXPECT_EQ(c->Board.EpSquare, Sq("e3"));
    EXPECT_EQ(c->Board.Side, 1);
    // Own follows the side to move, so now it is Black's men, with the whole eighth rank among
    // them.
    EXPECT_EQ(c->Board.Own, c->Board.BlackMen());
    EXPECT_EQ(c->Board.Own & Rank8, Rank8);
    const std::string before = c->GetPositionFen();
    const u64 key = c->Board.Key;
    EXPECT_FALSE(c->PlayMove(Sq("e7"), Sq("e4"), 0));
    EXPECT_FALSE(c->PlayMove(Sq("e1"), Sq("e2"), 0));  // not the side to move
    // Empty sets match no move and are refused like any other wrong pair. None of the three
    // refusals may change the position text or the key.
    EXPECT_FALSE(c->PlayMove(0, 0, 0));
    EXPECT_EQ(c->GetPositionFen(), before);
    EXPECT_EQ(c->Board.Key, key);

    struct Case {
        char letter;
        bool ok;
        int code;
    };
    // A pawn reaching the last rank needs a known letter: 0 and 'x' refuse the move instead of
    // choosing a piece. Capital and small letters are both taken, and 'M' also gives a queen and
    // 's' a bishop.
    const Case cases[] = {{0, false, 0}, {'M', true, PIECE_QUEEN}, {'q', true, PIECE_QUEEN}, {'s', true, PIECE_BISHOP}, {'B', true, PIECE_BISHOP}, {'n', true, PIECE_KNIGHT}, {'R', true, PIECE_ROOK}, {'x', false, 0}};
    for (const Case& k : cases) {
        auto p = Core("8/4P3/8/8/8/8/k7/4K3 w - - 0 1");
        EXPECT_EQ(p->PlayMove(Sq("e7"), Sq("e8"), k.letter), k.ok) << k.letter;
        if (k.ok) {
            EXPECT_TRUE(p->Board.Word(k.code) & Sq("e8")) << k.letter;
        }
    }
}

TEST(MoveGeneration, AttackTests) {
    // White is to move, so IsAttacked looks for Black's attacks: the g2 pawn covers f1 and h1 but
    // not g1 in front of it. The call also works on a board without kings.
    auto c = Core("8/8/8/8/8/8/6p1/8 w - - 0 1");
    EXPECT_TRUE(c->IsAttacked(0));  // the empty set asks for h1
    EXPECT_TRUE(c->IsAttacked(Sq("h1")));
    EXPECT_FALSE(c->IsAttacked(Sq("g1")));
    auto sliders = Core("3k4/8/8/3q4/8/8/3P4/r2K4 w - - 0 1");
    EXPECT_TRUE(sliders->IsAttacked(Sq("d1")));  // rook along the first rank
    EXPECT_TRUE(sliders->IsAttacked(Sq("d2")));  // queen down the open file
    EXPECT_FALSE(sliders->IsAttacked(Sq("e2")));
    EXPECT_FALSE(sliders->IsAttacked(Sq("g1")));  // the king on d1 blocks the rook
    EXPECT_TRUE(sliders->IsAttacked(Sq("h1")));   // the queen on the long diagonal
}

TEST(MoveGeneration, NeverWritesPastTheMoveArray) {
    auto c = Core("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    c->CurrentNode->SavedBoard = c->Board;
    c->CurrentNode->MoveList = &c->Moves[MoveArraySize - 10];
    // Room is measured against MaxNodeMoves and not against the moves really there. With 10
    // entries left nothing is generated, and the list ends where it starts.
    EXPECT_EQ(c->GenerateMoves(-1), 0);
    EXPECT_EQ(c->ListEnd(c->CurrentNode), &c->Moves[MoveArraySize - 10]);
    c->CurrentNode->MoveList = &c->Moves[MoveArraySize - MaxNodeMoves];
    // Exactly MaxNodeMoves entries left is still enough, and all 48 moves are written.
    EXPECT_EQ(c->GenerateMoves(-1), 48);
}

TEST(Material, CountFromScratch) {
    auto c = Core(StartFen);
    EXPECT_EQ(c->Board.Material, 0);
    c->SetPositionFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1");
    // Material is seen from the side to move. White lacks the queen, so it is -940 with White to
    // move and +940 with Black to move.
    EXPECT_EQ(c->Board.Material, -940);
    c->SetPositionFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR b KQkq - 0 1");
    EXPECT_EQ(c->Board.Material, 940);
    // The king counts as a piece and pawns do not: two rooks, two knights, two bishops and the
    // king make 7.
    EXPECT_EQ(c->Board.PieceCount[0], 7);
    EXPECT_EQ(c->Board.PieceCount[1], 8);
    EXPECT_EQ(c->Board.PawnCount[0], 8);
}

TEST(Nodes, ResetSearchSetsRanksBySide) {
    auto c = Core(StartFen);
    c->ResetSearch();
    // Both ranks are relative to the side that moves at the node. White moves at the root, so one
    // node deeper Black's seventh rank is Rank2.
    EXPECT_EQ(c->Nodes[1].SeventhRank, Rank7);
    EXPECT_EQ(c->Nodes[1].SecondRank, Rank2);
    EXPECT_EQ(c->Nodes[2].SeventhRank, Rank2);
    EXPECT_EQ(c->Nodes[2].SecondRank, Rank7);
    EXPECT_EQ(c->Nodes[5].Ply, 5);
    // Lies below -10000, the score for being mated, so even a lost move improves on it.
    EXPECT_EQ(c->Nodes[5].Best, -15000);
    EXPECT_EQ(c->Nodes[0].Current, &c->Moves[0]);
    // The root is Nodes[1], not Nodes[0].
    EXPECT_EQ(c->CurrentNode, &c->Nodes[1]);
}

}  // namespace
