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
        const u64 first = Blocker(ray, k, b.Occupied);
        if (!(first & b.Own)) continue;
        const u64 second = Blocker(ray, std::countr_zero(first), b.Occupied);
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
            if (Blocker(ray, s, occupied) & diagonal) return true;
    const u64 straight = (b.Rooks | b.Queens) & other & LineTable[RAY_ROOK][s];
    if (straight)
        for (int ray = RAY_N; ray <= RAY_S; ++ray)
            if (Blocker(ray, s, occupied) & straight) return true;
    return false;
}

// Squares a slider on sq reaches along one ray, the first man included.
inline u64 RayAttack(int ray, int sq, u64 occupied) {
    const u64 line = LineTable[ray][sq];
    const u64 b = line & occupied;
    if (!b) return line;
    const u64 blocker = (ray & 1) ? LowestBit(b) : HighestBit(b);
    return line ^ LineTable[ray][std::countr_zero(blocker)];
}

inline u64 DiagonalAttack(int sq, u64 occupied) {
    return RayAttack(RAY_NE, sq, occupied) | RayAttack(RAY_SE, sq, occupied) | RayAttack(RAY_NW, sq, occupied) |
           RayAttack(RAY_SW, sq, occupied);
}

inline u64 StraightAttack(int sq, u64 occupied) {
    return RayAttack(RAY_N, sq, occupied) | RayAttack(RAY_E, sq, occupied) | RayAttack(RAY_W, sq, occupied) |
           RayAttack(RAY_S, sq, occupied);
}

// The ray from the king square k that holds the square sq.
inline u64 RayThrough(int k, u64 sq) {
    for (int ray = RAY_N; ray <= RAY_SW; ++ray)
        if (LineTable[ray][k] & sq) return LineTable[ray][k];
    return 0;
}

}  // namespace

// Number of legal moves of the current position, counted without writing a list,
// for a node below the root whose side is not in check and has one king. Only
// en passant and castling are made and tested. C counts the bits.
template <class C>
std::uint64_t clsVelmoraCore::CountLeafMoves() {
    constexpr auto Count = C::Count;
    clsSimpleNode* const n = CurrentNode;
    const clsBoard& b = Board;
    const u64 king = n->KingSquare;
    const int k = std::countr_zero(king);
    const u64 own = b.Own, occupied = b.Occupied, target = ~own;
    const u64 pinned = PinnedMen(b, king);
    std::uint64_t total = 0;

    for (u64 men = b.Knights & own & ~pinned; men; men &= men - 1)
        total += Count(KnightAttacks[std::countr_zero(men)] & target);
    for (u64 men = (b.Bishops | b.Queens) & own; men; men &= men - 1) {
        const int sq = std::countr_zero(men);
        u64 reach = DiagonalAttack(sq, occupied) & target;
        if (pinned & LowestBit(men)) reach &= RayThrough(k, LowestBit(men));
        total += Count(reach);
    }
    for (u64 men = (b.Rooks | b.Queens) & own; men; men &= men - 1) {
        const int sq = std::countr_zero(men);
        u64 reach = StraightAttack(sq, occupied) & target;
        if (pinned & LowestBit(men)) reach &= RayThrough(k, LowestBit(men));
        total += Count(reach);
    }

    // Pawns: free ones by whole sets, pinned ones along their pin line.
    const u64 pawns = b.Pawns & own;
    const u64 promo = Rank1 | Rank8;
    auto pawnTargets = [&](u64 P, u64 allowed) {
        u64 singles, doubles, left, right;
        if (b.Side == 0) {
            singles = (P << 8) & ~occupied;
            doubles = ((singles & Rank3) << 8) & ~occupied;
            left = ((P & ~FileA) << 9) & b.Other;
            right = ((P & ~FileH) << 7) & b.Other;
        } else {
            singles = (P >> 8) & ~occupied;
            doubles = ((singles & Rank6) >> 8) & ~occupied;
            left = ((P & ~FileH) >> 9) & b.Other;
            right = ((P & ~FileA) >> 7) & b.Other;
        }
        singles &= allowed;
        doubles &= allowed;
        left &= allowed;
        right &= allowed;
        return static_cast<std::uint64_t>(Count(singles & ~promo) + 4 * Count(singles & promo) + Count(doubles) +
                                          Count(left & ~promo) + 4 * Count(left & promo) + Count(right & ~promo) +
                                          4 * Count(right & promo));
    };
    total += pawnTargets(pawns & ~pinned, ~u64{0});
    for (u64 men = pawns & pinned; men; men &= men - 1) total += pawnTargets(LowestBit(men), RayThrough(k, LowestBit(men)));

    for (u64 t = KingAttacks[k] & target; t; t &= t - 1) {
        clsMove step;
        step.From = king;
        step.To = LowestBit(t);
        total += !KingStepAttacked(b, step);
    }

    // En passant and castling: generated into the node's list, made and tested.
    WritePos = n->MoveList;
    Template.Flags = PIECE_PAWN;
    Template.Value = 0;
    if (pawns) {
        const clsMove* last = (n - 1)->Current;
        if (last && (last->Flags & MOVE_DOUBLE_PUSH)) {
            const u64 t = last->To;
            const u64 e = ((last->From | t) >> 8) & 0x0000FF0000FF0000ULL;
            if (e && (t & b.Pawns & b.Other) && !(e & occupied)) {
                for (u64 from : {((t & ~FileA) << 1) & pawns, ((t & ~FileH) >> 1) & pawns})
                    if (from)
                        *WritePos++ = clsMove{PIECE_PAWN | (PIECE_PAWN << 4) | MOVE_EN_PASSANT,
                                              static_cast<std::int16_t>(PieceValue[PIECE_PAWN]), 0, from, e, t};
            }
        }
    }
    GenCastles();
    for (clsMove* m = n->MoveList; m < WritePos; ++m) {
        MakeMove(*m);
        total += !IsAttacked(Board.Kings & Board.Own);
        Board = n->SavedBoard;
    }
    return total;
}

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
    if (remaining == 0 && n != FirstNode && Moves + MoveArraySize - n->MoveList > 8) {
        // The last ply below the root: count instead of listing.
        const u64 king = Board.Kings & Board.Own;
        if (king && !(king & (king - 1)) && !IsAttacked(king)) {
            n->KingSquare = king;
            n->InCheck = false;
            return PopCountEnabled ? CountLeafMoves<HardwarePopCount>() : CountLeafMoves<TablePopCount>();
        }
    }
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
        // A stop request ends the count; what was counted is no result.
        if (StopFlag.load(std::memory_order_relaxed)) return total;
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
