// Perft: the number of leaf positions of the legal move tree.
//
// Moves are generated pseudo-legally; a move is made and the own king tested only
// when it could be illegal: in check, a king move, a move of a pinned man, or en
// passant. On the last ply the moves that need no test are counted without being
// made.

#include <algorithm>
#include <bit>

#include "chess/engines/velmora_core.h"

namespace trvChess {

namespace {

inline u64 Nearest(int ray, int sq, u64 occupied) {
    const u64 b = LineTable[ray][sq] & occupied;
    if (!b) return 0;
    return (ray & 1) ? LowestBit(b) : HighestBit(b);
}

// Own men that stand alone between the own king and an enemy slider on its line.
// Narrower than the node's PinMask (which holds whole lines), so fewer leaf moves
// need the king test.
u64 PinnedMen(const clsBoard& b, u64 king) {
    if (!king || (king & (king - 1))) return ~u64{0};  // no single king: test everything
    const int k = std::countr_zero(king);
    const u64 straight = (b.Rooks | b.Queens) & b.Other;
    const u64 diagonal = (b.Bishops | b.Queens) & b.Other;
    u64 pinned = 0;
    for (int ray = RAY_N; ray <= RAY_SW; ++ray) {
        const u64 sliders = ray <= RAY_S ? straight : diagonal;
        if (!(LineTable[ray][k] & sliders)) continue;
        const u64 first = Nearest(ray, k, b.Occupied);
        if (!(first & b.Own)) continue;
        const u64 second = Nearest(ray, std::countr_zero(first), b.Occupied);
        if (second & sliders) pinned |= first;
    }
    return pinned;
}

// Whether the king's step (not castling) lands on an attacked square: the attack
// test on the destination with the king lifted off its origin and the captured
// man taken out of the attackers.
bool KingStepAttacked(const clsBoard& b, const clsMove& m) {
    const int s = std::countr_zero(m.To);
    const u64 other = b.Other & ~m.To;
    if ((PawnAttacks[b.Side & 1][s] & b.Pawns & other) || (KnightAttacks[s] & b.Knights & other) ||
        (KingAttacks[s] & b.Kings & other))
        return true;
    const u64 occupied = b.Occupied ^ m.From;
    const u64 diagonal = (b.Bishops | b.Queens) & other & LineTable[RAY_BISHOP][s];
    if (diagonal)
        for (int ray = RAY_NE; ray <= RAY_SW; ++ray)
            if (Nearest(ray, s, occupied) & diagonal) return true;
    const u64 straight = (b.Rooks | b.Queens) & other & LineTable[RAY_ROOK][s];
    if (straight)
        for (int ray = RAY_N; ray <= RAY_S; ++ray)
            if (Nearest(ray, s, occupied) & straight) return true;
    return false;
}

}  // namespace

std::uint64_t clsVelmoraCore::Perft(int depth, bool divide) {
    ResetSearch();
    NodeCount = 0;
    TableHits = 0;
    Repetitions = 0;
    if (depth < 1) return 0;
    DepthLimit = std::min(depth, 128);
    DivideFlag = divide;
    // The node stack holds no deeper tree.
    depth = std::min(depth, MaxPerftDepth);
    const std::uint64_t n = PerftRecursive(depth - 1);
    NodeCount = n;
    return n;
}

std::uint64_t clsVelmoraCore::PerftRecursive(int remaining) {
    clsSimpleNode* const n = CurrentNode;
    n->SavedBoard = Board;
    n->CastleSquares = Board.CastleSquares;
    if (GenerateMoves(-1) == 0) return 0;
    clsMove* const end = ListEnd(n);
    std::uint64_t total = 0;
    // Moves of these men (and en passant) can leave the own king attacked.
    const u64 risky = n->InCheck ? ~u64{0} : (PinnedMen(Board, n->KingSquare) | n->KingSquare);

    if (remaining == 0) {
        for (clsMove* m = n->MoveList; m < end; ++m) {
            if (m->Captured() == PIECE_KING) return 0;  // the position was not legal
            if (!(m->From & risky) && !(m->Flags & MOVE_EN_PASSANT)) {
                ++total;
                continue;
            }
            if (m->From == n->KingSquare && !(m->Flags & MOVE_CASTLE) && !(m->Flags & MOVE_SKIP) && n != FirstNode) {
                total += !KingStepAttacked(Board, *m);
                continue;
            }
            MakeMove(*m);
            if (IsAttacked(Board.Kings & Board.Own))
                m->Flags |= MOVE_SKIP;
            else
                ++total;
            Board = n->SavedBoard;
        }
        return total;
    }

    const bool atRoot = n == FirstNode;
    for (clsMove* m = n->MoveList; m < end; ++m) {
        if (m->Captured() == PIECE_KING) return 0;
        MakeMove(*m);
        if (((m->From & risky) || (m->Flags & MOVE_EN_PASSANT)) && IsAttacked(Board.Kings & Board.Own)) {
            m->Flags |= MOVE_SKIP;
        } else {
            n->Current = m;
            Board.SwitchSide();
            ++CurrentNode;
            const std::uint64_t c = PerftRecursive(remaining - 1);
            --CurrentNode;
            total += c;
            if (atRoot && DivideFlag && DivideSink) DivideSink(MoveToText(m, true) + " " + std::to_string(c));
        }
        Board = n->SavedBoard;
    }
    return total;
}

}  // namespace trvChess
