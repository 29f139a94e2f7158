#pragma once
// Attacks on a square of a board: move generation's check test, and the
// check of a position from outside (the side not to move may not stand in
// check).

#include "chess/engines/bitboards/tables.h"
#include "chess/engines/board.h"

namespace trvChess {

// Whether the first man on one of the rays first..first+3 from square s
// (over the occupied set) is one of the attackers.
inline bool SliderReaches(int s, int first, u64 attackers, u64 occupied) {
    if (!(LineTable[RAY_ALL][s] & attackers)) return false;
    for (int r = first; r < first + 4; ++r) {
        if (!(LineTable[r][s] & attackers)) continue;
        if (Blocker(r, s, occupied) & attackers) return true;
    }
    return false;
}

// Whether the lowest square of the set (h1 for none) is attacked by the men
// of b.Other; b.Side is the colour of b.Own.
inline bool SquareAttacked(const clsBoard& b, u64 squares) {
    const int s = SquareIndexOr0(squares);
    const u64 other = b.Other;
    if ((PawnAttacks[b.Side & 1][s] & b.Pawns & other) || (KnightAttacks[s] & b.Knights & other)) return true;
    const u64 D = (b.Bishops | b.Queens) & LineTable[RAY_BISHOP][s] & other;
    if (D && SliderReaches(s, RAY_NE, D, b.Occupied)) return true;
    const u64 T = (b.Rooks | b.Queens) & LineTable[RAY_ROOK][s] & other;
    if (T && SliderReaches(s, RAY_N, T, b.Occupied)) return true;
    return (KingAttacks[s] & b.Kings & other) != 0;
}

}  // namespace trvChess
