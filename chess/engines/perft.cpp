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

// The walk below the root for positions with one king a side: legal moves
// straight from the attack sets (checkers and pins found once per node), each
// child a copy of its parent's board, and the last ply counted by set sizes.
struct FastBoard {
    u64 own, other, pawns, knights, bishops, rooks, queens, kings;
    u64 castle;  // king and rook home squares that still carry rights
    u64 ep;      // square passed by a double push just made, else 0
};

// Checkers, the squares a non-king move must land on, and the pinned men.
struct NodeFacts {
    int k;
    u64 checkers, mask, pinned;
};

template <int Side>
inline NodeFacts FactsOf(const FastBoard& b) {
    NodeFacts f;
    const u64 occupied = b.own | b.other;
    f.k = std::countr_zero(b.kings & b.own);
    f.checkers = ((PawnAttacks[Side][f.k] & b.pawns) | (KnightAttacks[f.k] & b.knights)) & b.other;
    f.pinned = 0;
    const u64 straight = (b.rooks | b.queens) & b.other;
    const u64 diagonal = (b.bishops | b.queens) & b.other;
    // Every enemy slider on a line of the king: nothing between is a check,
    // one own man between is a pin.
    u64 snipers = (LineTable[RAY_ROOK][f.k] & straight) | (LineTable[RAY_BISHOP][f.k] & diagonal);
    u64 mask = 0;
    for (; snipers; snipers &= snipers - 1) {
        const int s = std::countr_zero(snipers);
        const u64 between = BetweenTable[f.k][s];
        const u64 men = between & occupied;
        if (!men) {
            f.checkers |= u64{1} << s;
            mask |= between;
        } else if (!(men & (men - 1))) {
            f.pinned |= men & b.own;
        }
    }
    f.mask = f.checkers ? (f.checkers | mask) : ~u64{0};
    return f;
}

// Whether the other side attacks square sq over the occupied set, the men in
// gone taken off first.
template <int Side>
inline bool AttackedAt(const FastBoard& b, int sq, u64 occupied, u64 gone) {
    const u64 other = b.other & ~gone;
    if ((PawnAttacks[Side][sq] & b.pawns & other) || (KnightAttacks[sq] & b.knights & other) ||
        (KingAttacks[sq] & b.kings & other))
        return true;
    const u64 straight = (b.rooks | b.queens) & other;
    if ((LineTable[RAY_ROOK][sq] & straight) && (StraightReach(sq, occupied) & straight)) return true;
    const u64 diagonal = (b.bishops | b.queens) & other;
    return (LineTable[RAY_BISHOP][sq] & diagonal) && (DiagonalReach(sq, occupied) & diagonal);
}

template <int Side>
constexpr u64 Forward(u64 set) {
    return Side == 0 ? set << 8 : set >> 8;
}
// Pawn targets of a set of own pawns: single and double pushes, captures
// towards the a-file and towards the h-file.
template <int Side>
struct PawnSets {
    u64 singles, doubles, towardsA, towardsH;
    PawnSets(u64 P, u64 empty, u64 enemies, u64 allowed) {
        singles = Forward<Side>(P) & empty;
        doubles = Forward<Side>(singles & (Side == 0 ? Rank3 : Rank6)) & empty & allowed;
        singles &= allowed;
        towardsA = Forward<Side>((P & ~FileA) << 1) & enemies & allowed;
        towardsH = Forward<Side>((P & ~FileH) >> 1) & enemies & allowed;
    }
};

template <class C, int Side>
inline std::uint64_t CountPawnSets(const PawnSets<Side>& p) {
    constexpr u64 promo = Rank1 | Rank8;
    return static_cast<std::uint64_t>(C::Count(p.singles & ~promo) + 4 * C::Count(p.singles & promo) +
                                      C::Count(p.doubles) + C::Count(p.towardsA & ~promo) +
                                      4 * C::Count(p.towardsA & promo) + C::Count(p.towardsH & ~promo) +
                                      4 * C::Count(p.towardsH & promo));
}

// The castlings the position allows, as king destinations (g- or c-square).
template <int Side>
inline u64 CastleTargets(const FastBoard& b, const NodeFacts& f, u64 occupied) {
    constexpr u64 home = Side == 0 ? 0x08ULL : 0x0800000000000000ULL;
    const u64 king = u64{1} << f.k;
    if (f.checkers || !(king & home & b.castle)) return 0;
    const u64 rooks = b.own & b.rooks & b.castle;
    u64 targets = 0;
    if ((rooks & (home >> 3)) && !(occupied & ((home >> 1) | (home >> 2))) &&
        !AttackedAt<Side>(b, f.k - 1, occupied, 0) && !AttackedAt<Side>(b, f.k - 2, occupied, 0))
        targets |= home >> 2;
    if ((rooks & (home << 4)) && !(occupied & ((home << 1) | (home << 2) | (home << 3))) &&
        !AttackedAt<Side>(b, f.k + 1, occupied, 0) && !AttackedAt<Side>(b, f.k + 2, occupied, 0))
        targets |= home << 2;
    return targets;
}

// Own pawns that can take en passant, and whether one capture keeps the king safe.
template <int Side>
inline u64 EnPassantTakers(const FastBoard& b) {
    if (!b.ep) return 0;
    const u64 victim = Side == 0 ? b.ep >> 8 : b.ep << 8;
    return (((victim & ~FileA) << 1) | ((victim & ~FileH) >> 1)) & b.pawns & b.own;
}
template <int Side>
inline bool EnPassantSafe(const FastBoard& b, const NodeFacts& f, u64 from) {
    const u64 victim = Side == 0 ? b.ep >> 8 : b.ep << 8;
    const u64 occupied = ((b.own | b.other) ^ from ^ victim) | b.ep;
    const u64 other = b.other & ~victim;
    if (f.checkers & other & (b.pawns | b.knights)) return false;
    const u64 straight = (b.rooks | b.queens) & other;
    const u64 diagonal = (b.bishops | b.queens) & other;
    return !(StraightReach(f.k, occupied) & straight) && !(DiagonalReach(f.k, occupied) & diagonal);
}

template <class C, int Side>
std::uint64_t CountFast(const FastBoard& b) {
    const NodeFacts f = FactsOf<Side>(b);
    const u64 occupied = b.own | b.other;
    const u64 king = u64{1} << f.k;
    std::uint64_t total = 0;
    for (u64 t = KingAttacks[f.k] & ~b.own; t; t &= t - 1) {
        const u64 to = LowestBit(t);
        total += !AttackedAt<Side>(b, std::countr_zero(to), occupied ^ king, to);
    }
    if (f.checkers & (f.checkers - 1)) return total;

    const u64 target = ~b.own & f.mask;
    const u64 free = ~f.pinned;
    for (u64 men = b.knights & b.own & free; men; men &= men - 1)
        total += C::Count(KnightAttacks[std::countr_zero(men)] & target);
    for (u64 men = (b.bishops | b.queens) & b.own; men; men &= men - 1) {
        const int sq = std::countr_zero(men);
        u64 reach = DiagonalReach(sq, occupied) & target;
        if (f.pinned & LowestBit(men)) reach &= ThroughTable[f.k][sq];
        total += C::Count(reach);
    }
    for (u64 men = (b.rooks | b.queens) & b.own; men; men &= men - 1) {
        const int sq = std::countr_zero(men);
        u64 reach = StraightReach(sq, occupied) & target;
        if (f.pinned & LowestBit(men)) reach &= ThroughTable[f.k][sq];
        total += C::Count(reach);
    }
    const u64 pawns = b.pawns & b.own;
    const u64 empty = ~occupied;
    total += CountPawnSets<C, Side>(PawnSets<Side>(pawns & free, empty, b.other, f.mask));
    for (u64 men = pawns & f.pinned; men; men &= men - 1)
        total += CountPawnSets<C, Side>(
            PawnSets<Side>(LowestBit(men), empty, b.other, f.mask & ThroughTable[f.k][std::countr_zero(men)]));
    for (u64 men = EnPassantTakers<Side>(b); men; men &= men - 1)
        total += EnPassantSafe<Side>(b, f, LowestBit(men));
    return total + static_cast<std::uint64_t>(C::Count(CastleTargets<Side>(b, f, occupied)));
}

// The board after a move of the man in kind (a member pointer) from -> to.
inline FastBoard Played(const FastBoard& b, u64 FastBoard::*kind, u64 from, u64 to) {
    FastBoard c = b;
    if (to & b.other) {
        c.other ^= to;
        c.pawns &= ~to;
        c.knights &= ~to;
        c.bishops &= ~to;
        c.rooks &= ~to;
        c.queens &= ~to;
    }
    c.*kind ^= from | to;
    c.own ^= from | to;
    c.castle &= ~(from | to);
    c.ep = 0;
    std::swap(c.own, c.other);
    return c;
}

struct FastWalk {
    const std::atomic<bool>& stop;
    bool popCount;

    template <int Side>
    std::uint64_t Count(const FastBoard& b) const {
        return popCount ? CountFast<HardwarePopCount, Side>(b) : CountFast<TablePopCount, Side>(b);
    }

    // Leaves `remaining` plies below the position (0: its legal moves).
    template <int Side>
    std::uint64_t Walk(const FastBoard& b, int remaining) const {
        if (remaining == 0) return Count<Side>(b);
        // A stop request ends the count; what was counted is no result.
        if (remaining >= 2 && stop.load(std::memory_order_relaxed)) return 0;
        const NodeFacts f = FactsOf<Side>(b);
        const u64 occupied = b.own | b.other;
        const u64 king = u64{1} << f.k;
        std::uint64_t total = 0;
        const auto next = [&](const FastBoard& c) { total += Walk<1 - Side>(c, remaining - 1); };

        for (u64 t = KingAttacks[f.k] & ~b.own; t; t &= t - 1) {
            const u64 to = LowestBit(t);
            if (!AttackedAt<Side>(b, std::countr_zero(to), occupied ^ king, to)) next(Played(b, &FastBoard::kings, king, to));
        }
        if (f.checkers & (f.checkers - 1)) return total;

        const u64 target = ~b.own & f.mask;
        const auto pieces = [&](u64 men, u64 FastBoard::*kind, auto reach) {
            for (; men; men &= men - 1) {
                const int sq = std::countr_zero(men);
                const u64 from = LowestBit(men);
                u64 t = reach(sq) & target;
                if (f.pinned & from) t &= ThroughTable[f.k][sq];
                for (; t; t &= t - 1) next(Played(b, kind, from, LowestBit(t)));
            }
        };
        const auto knight = [](int sq) { return KnightAttacks[sq]; };
        const auto diagonal = [&](int sq) { return DiagonalReach(sq, occupied); };
        const auto straight = [&](int sq) { return StraightReach(sq, occupied); };
        const auto both = [&](int sq) { return DiagonalReach(sq, occupied) | StraightReach(sq, occupied); };
        pieces(b.knights & b.own & ~f.pinned, &FastBoard::knights, knight);
        pieces(b.bishops & b.own, &FastBoard::bishops, diagonal);
        pieces(b.rooks & b.own, &FastBoard::rooks, straight);
        pieces(b.queens & b.own, &FastBoard::queens, both);

        // Pawns one by one: pushes, double pushes (which leave an en passant
        // square), captures, and the four promotions.
        const u64 empty = ~occupied;
        for (u64 men = b.pawns & b.own; men; men &= men - 1) {
            const u64 from = LowestBit(men);
            const u64 allowed = (f.pinned & from) ? f.mask & ThroughTable[f.k][std::countr_zero(from)] : f.mask;
            const PawnSets<Side> p(from, empty, b.other, allowed);
            for (u64 to : {p.singles, p.towardsA, p.towardsH}) {
                if (!to) continue;
                if (!(to & (Rank1 | Rank8))) {
                    next(Played(b, &FastBoard::pawns, from, to));
                    continue;
                }
                FastBoard c = Played(b, &FastBoard::pawns, from, to);
                c.pawns ^= to;
                for (u64 FastBoard::*kind : {&FastBoard::queens, &FastBoard::knights, &FastBoard::bishops, &FastBoard::rooks}) {
                    c.*kind ^= to;
                    next(c);
                    c.*kind ^= to;
                }
            }
            if (p.doubles) {
                FastBoard c = Played(b, &FastBoard::pawns, from, p.doubles);
                c.ep = Forward<Side>(from);
                next(c);
            }
        }
        for (u64 men = EnPassantTakers<Side>(b); men; men &= men - 1) {
            const u64 from = LowestBit(men);
            if (!EnPassantSafe<Side>(b, f, from)) continue;
            const u64 victim = Side == 0 ? b.ep >> 8 : b.ep << 8;
            FastBoard c = Played(b, &FastBoard::pawns, from, b.ep);
            c.pawns ^= victim;
            c.own ^= victim;  // halves already exchanged: the victim's side is own now
            next(c);
        }
        for (u64 t = CastleTargets<Side>(b, f, occupied); t; t &= t - 1) {
            const u64 to = LowestBit(t);
            const bool kingSide = to < king;
            const u64 rookSquares = kingSide ? (king >> 3) | (king >> 1) : (king << 4) | (king << 1);
            FastBoard c = Played(b, &FastBoard::kings, king, to);
            c.rooks ^= rookSquares;
            c.other ^= rookSquares;
            next(c);
        }
        return total;
    }
};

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
    for (clsMove* m = n->MoveList; m < WritePos; ++m) total += IsLegal(*n, *m);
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
    if (n != FirstNode) {
        const u64 ownKing = Board.Kings & Board.Own, otherKing = Board.Kings & Board.Other;
        if (ownKing && !(ownKing & (ownKing - 1)) && otherKing && !(otherKing & (otherKing - 1))) {
            FastBoard fb{Board.Own, Board.Other, Board.Pawns, Board.Knights, Board.Bishops,
                         Board.Rooks, Board.Queens, Board.Kings, Board.CastleSquares, 0};
            const clsMove* last = (n - 1)->Current;
            if (last && (last->Flags & MOVE_DOUBLE_PUSH)) {
                const u64 e = ((last->From | last->To) >> 8) & 0x0000FF0000FF0000ULL;
                if (e && (last->To & Board.Pawns & Board.Other) && !(e & Board.Occupied)) fb.ep = e;
            }
            const FastWalk walk{StopFlag, PopCountEnabled};
            return Board.Side == 0 ? walk.Walk<0>(fb, remaining) : walk.Walk<1>(fb, remaining);
        }
    }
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
            if (IsLegal(*n, *m))
                ++total;
            else
                m->Flags |= MOVE_SKIP;
        }
        return total;
    }

    const bool atRoot = n == FirstNode;
    for (clsMove* m = n->MoveList; m < end; ++m) {
        if (m->Captured() == PIECE_KING) return 0;
        // A stop request ends the count; what was counted is no result.
        if (StopFlag.load(std::memory_order_relaxed)) return total;
        if (!MakeLegalMove(*n, *m, (m->From & risky) || (m->Flags & MOVE_EN_PASSANT))) {
            m->Flags |= MOVE_SKIP;
            continue;
        }
        n->Current = m;
        Board.SwitchSide();
        ++CurrentNode;
        const std::uint64_t c = PerftRecursive(remaining - 1);
        --CurrentNode;
        total += c;
        if (atRoot && DivideFlag && DivideSink) DivideSink(MoveToText(m, true) + " " + std::to_string(c));
        Board = n->SavedBoard;
    }
    return total;
}

}  // namespace trvChess
