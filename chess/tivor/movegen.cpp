/*
 * Lists the moves of a node, or only counts them. TivorGenerateMoves first has TivorCheckInfo
 * derive the checkers, the check mask and the king's allowed squares, then appends records to the
 * shared move array and tells the next node where its own list starts. The lists are not fully
 * legal: a pinned man may still move and a king may step onto a square hit by a slider or pawn.
 * TivorCountLeafMoves counts the same records without writing them and works out how many are
 * legal. Both read the en passant square from the node before, so that node must be complete
 * first.
 */
#include "chess/tivor/movegen.h"

namespace trvChess {

namespace {

// Bit 0 is h1 and bit 7 is a1. The castling code shifts these by 56 to get the same files on rank
// 8.
constexpr std::uint64_t SquareE1 = 1ULL << 3;
constexpr std::uint64_t SquareF1 = 1ULL << 2;
constexpr std::uint64_t SquareG1 = 1ULL << 1;
constexpr std::uint64_t SquareH1 = 1ULL << 0;
constexpr std::uint64_t SquareD1 = 1ULL << 4;
constexpr std::uint64_t SquareC1 = 1ULL << 5;
constexpr std::uint64_t SquareB1 = 1ULL << 6;
constexpr std::uint64_t SquareA1 = 1ULL << 7;

// Walks from s along one direction until the first occupied square; true
// when that square holds one of the attackers.
inline bool RayHits(std::uint64_t s, TivorStep step, std::uint64_t occupied,
                    std::uint64_t attackers) {
    // The start square is not tested. A step off the board yields 0 and ends the walk without a
    // hit.
    for (std::uint64_t t = step(s); t != 0; t = step(t)) {
        if (t & occupied) return (t & attackers) != 0;
    }
    return false;
}

// Appends records to a node's list.
struct Writer {
    // Start of the node's list; count is both its length so far and the index of the next free
    // slot.
    TivorMove* out;
    std::uint64_t count = 0;
    const std::uint64_t* opp;
    const std::int64_t* params;

    // Gives 0 for an empty square. Queens are found by elimination, so the opponent's TivorAll
    // must be the union of its kinds.
    std::uint64_t CapturedKind(std::uint64_t to) const {
        if (!(to & opp[TivorAll])) return 0;
        if (to & opp[TivorPawns]) return TivorPawns;
        if (to & opp[TivorBishops]) return TivorBishops;
        if (to & opp[TivorKnights]) return TivorKnights;
        if (to & opp[TivorRooks]) return TivorRooks;
        return TivorQueens;
    }

    std::int64_t Value(std::uint64_t kind) const {
        switch (kind) {
            case TivorPawns: return params[TivorParamPawn];
            case TivorKnights: return params[TivorParamKnight];
            case TivorBishops: return params[TivorParamBishop];
            case TivorRooks: return params[TivorParamRook];
            case TivorQueens: return params[TivorParamQueen];
            default: return 0;
        }
    }

    // The value is stored twice. The two differ only for promotions and castling, where the first
    // also holds the gain of the new piece or the castling bonus and the second holds the capture
    // alone.
    void Add(std::uint64_t from, std::uint64_t piece, std::uint64_t to, std::uint64_t captured,
             std::int64_t value, std::uint64_t extra = 0) {
        out[count++] = TivorMove{from, piece, to, captured, extra, value, value, 0};
    }

    void Move(std::uint64_t from, std::uint64_t piece, std::uint64_t to) {
        const std::uint64_t kind = CapturedKind(to);
        Add(from, piece, to, kind, Value(kind));
    }

    // A pawn move; on the last rank it becomes four promotions.
    void Pawn(std::uint64_t from, std::uint64_t to, std::uint64_t lastRank) {
        const std::uint64_t kind = CapturedKind(to);
        const std::int64_t value = Value(kind);
        if (!(to & lastRank)) {
            Add(from, TivorPawns, to, kind, value);
            return;
        }
        // With a rook worth 500 and a queen worth 900, taking a rook while promoting to a queen
        // stores 1400 and 500.
        for (std::uint64_t promo : {TivorQueens, TivorRooks, TivorKnights, TivorBishops}) {
            out[count++] =
                TivorMove{from, TivorPawns, to, kind, promo, value + Value(promo), value, 0};
        }
    }

    // Every step of a slider along one direction, up to the first piece.
    void Slide(std::uint64_t from, std::uint64_t piece, TivorStep step, std::uint64_t own,
               std::uint64_t occupied, std::uint64_t mask) {
        // Seven steps cross the whole board.
        std::uint64_t t = from;
        for (int i = 0; i < 7; ++i) {
            t = step(t);
            if (t == 0 || (t & own)) return;
            // A square outside the mask is skipped without ending the slide, since a square
            // further on may still block or capture a checker.
            if (t & mask) Move(from, piece, t);
            // An opposing man is recorded as a capture first, then stops the slide.
            if (t & occupied) return;
        }
    }
};

constexpr TivorStep StraightSteps[4] = {TivorUp, TivorDown, TivorToA, TivorToH};
constexpr TivorStep DiagonalSteps[4] = {TivorUpA, TivorDownH, TivorUpH, TivorDownA};

// Handles the pawns as a set: all are shifted at once, and the from square is recovered from each
// target by the reverse shift. Besides en passant this needs one loop per direction, because two
// pawns can reach the same square.
void TivorGenPawnMoves(const TivorBlock& b, std::size_t ni, Writer& w) {
    const TivorNode& n = b.node[ni];
    const std::uint64_t* own = n.own.bb;
    const std::uint64_t* opp = n.opp.bb;
    const bool black = TivorIsBlack(n);
    const std::uint64_t pawns = own[TivorPawns];
    const std::uint64_t empty = ~(own[TivorAll] | opp[TivorAll]);
    const std::uint64_t lastRank = black ? TivorRank1 : TivorRank8;
    const std::uint64_t thirdRank = black ? TivorRank6 : TivorRank3;
    const std::uint64_t mask = n.checkMask;

    // En passant onto the square the parent's double push passed over. When
    // the pushed pawn itself gives check, capturing it answers the check.
    const std::uint64_t ep = b.node[ni - 1].epSquare;
    if (ep != 0) {
        // Out of check the mask covers the board, so this changes nothing. In check from a slider,
        // the en passant square itself has to block the line.
        const std::uint64_t epMask = (opp[TivorPawns] & mask) ? TivorAllSquares : mask;
        if (ep & epMask) {
            // The square of the pawn that was pushed; the capturing pawns stand beside it. For
            // White taking on e6 it is e5, with capturers on d5 and f5.
            const std::uint64_t behind = black ? ep << 8 : ep >> 8;
            const std::uint64_t pawnValue = b.params[TivorParamPawn];
            if (const std::uint64_t p = TivorToA(behind) & pawns)
                w.Add(p, TivorPawns, ep, TivorPawns, pawnValue);
            if (const std::uint64_t p = TivorToH(behind) & pawns)
                w.Add(p, TivorPawns, ep, TivorPawns, pawnValue);
        }
    }

    const std::uint64_t forward = black ? TivorDown(pawns) : TivorUp(pawns);
    // Captures towards h, then towards a; from squares by the fixed offset.
    std::uint64_t targets = TivorToH(forward) & opp[TivorAll] & mask;
    // Clearing the lowest bit at the end of each turn removes the target that TivorLowest just
    // took.
    for (; targets != 0; targets &= targets - 1) {
        const std::uint64_t t = TivorLowest(targets);
        // One rank up and one file towards h is 8 - 1 = 7 bits for White, as e4 (27) to f5 (34).
        // For Black it is -8 - 1 = -9, so the way back is a left shift by 9.
        w.Pawn(black ? t << 9 : t >> 7, t, lastRank);
    }
    targets = TivorToA(forward) & opp[TivorAll] & mask;
    for (; targets != 0; targets &= targets - 1) {
        const std::uint64_t t = TivorLowest(targets);
        // Towards a the offsets are 8 + 1 = 9 for White, as e4 (27) to d5 (36), and -8 + 1 = -7
        // for Black.
        w.Pawn(black ? t << 7 : t >> 9, t, lastRank);
    }

    // Kept without the check mask because double pushes build on it: e2-e4 may block a check along
    // rank 4 although e3 does not.
    const std::uint64_t single = forward & empty;
    for (targets = single & mask; targets != 0; targets &= targets - 1) {
        const std::uint64_t t = TivorLowest(targets);
        w.Pawn(black ? t << 8 : t >> 8, t, lastRank);
    }
    // A single push that lands on the side's third rank began on its second, so only those pawns
    // go on.
    const std::uint64_t third = single & thirdRank;
    const std::uint64_t twice = (black ? TivorDown(third) : TivorUp(third)) & empty;
    for (targets = twice & mask; targets != 0; targets &= targets - 1) {
        const std::uint64_t t = TivorLowest(targets);
        w.Add(black ? t << 16 : t >> 16, TivorPawns, t, 0, 0);
    }
}

// The kind is passed separately from the directions so that queens can use both sets and still be
// recorded as queens.
void GenSliders(const TivorNode& n, std::uint64_t kind, const TivorStep (&steps)[4], Writer& w) {
    const std::uint64_t own = n.own.bb[TivorAll];
    const std::uint64_t occupied = own | n.opp.bb[TivorAll];
    for (std::uint64_t set = n.own.bb[kind]; set != 0; set &= set - 1) {
        const std::uint64_t from = TivorLowest(set);
        for (TivorStep step : steps) w.Slide(from, kind, step, own, occupied, n.checkMask);
    }
}

void TivorGenRookMoves(const TivorNode& n, Writer& w) { GenSliders(n, TivorRooks, StraightSteps, w); }
void TivorGenBishopMoves(const TivorNode& n, Writer& w) { GenSliders(n, TivorBishops, DiagonalSteps, w); }

void TivorGenKnightMoves(const TivorBlock& b, const TivorNode& n, Writer& w) {
    // The check mask limits knights to capturing the checker or blocking its line; with no check
    // it lets through every square.
    const std::uint64_t targets = ~n.own.bb[TivorAll] & n.checkMask;
    for (std::uint64_t set = n.own.bb[TivorKnights]; set != 0; set &= set - 1) {
        const std::uint64_t from = TivorLowest(set);
        for (std::uint64_t t = b.knightJumps[TivorIndex(from)] & targets; t != 0; t &= t - 1)
            w.Move(from, TivorKnights, TivorLowest(t));
    }
}

void TivorGenKingMoves(const TivorBlock& b, const TivorNode& n, Writer& w) {
    const std::uint64_t* own = n.own.bb;
    // The king uses kingSafe and not the check mask, since it answers a check by leaving the line.
    // kingSafe excludes what opposing knights and the king cover, so other attacked squares can
    // remain.
    const std::uint64_t targets = ~own[TivorAll] & n.kingSafe;
    for (std::uint64_t set = own[TivorKing]; set != 0; set &= set - 1) {
        const std::uint64_t from = TivorLowest(set);
        for (std::uint64_t t = b.kingSteps[TivorIndex(from)] & targets; t != 0; t &= t - 1)
            w.Move(from, TivorKing, TivorLowest(t));
    }

    // Castling squares of the side's home rank: rank 1 shifted up for Black.
    const int shift = TivorIsBlack(n) ? 56 : 0;
    const std::uint64_t e = SquareE1 << shift;
    const std::uint64_t castle = own[TivorCastle];
    // A mask other than the full board means check, which forbids castling. The right is tested
    // along with the king's real place, so a stale right gives no move.
    if (n.checkMask != TivorAllSquares || !(castle & e) || !(own[TivorKing] & e)) return;
    const std::uint64_t occupied = own[TivorAll] | n.opp.bb[TivorAll];
    const std::int64_t bonus = b.params[TivorParamCastling];
    if (castle & (SquareH1 << shift)) {
        const std::uint64_t f = SquareF1 << shift;
        const std::uint64_t g = SquareG1 << shift;
        // The squares the king leaves and crosses are tested here. Its target is not, so this
        // record, like other king moves, may end on an attacked square.
        if (!(occupied & (f | g)) && !TivorIsAttacked(b, n, e) && !TivorIsAttacked(b, n, f)) {
            // The extra field holds the rook's two squares, h1 and f1 for White. TivorCheckInfo
            // later picks the one where the rook stands.
            w.out[w.count++] =
                TivorMove{e, TivorKing, g, 0, (SquareH1 << shift) | f, bonus, 0, 0};
        }
    }
    if (castle & (SquareA1 << shift)) {
        const std::uint64_t d = SquareD1 << shift;
        const std::uint64_t c = SquareC1 << shift;
        // The b file square must be empty for the rook to pass, but it may be attacked, as the
        // king never crosses it.
        const std::uint64_t between = d | c | (SquareB1 << shift);
        if (!(occupied & between) && !TivorIsAttacked(b, n, e) && !TivorIsAttacked(b, n, d)) {
            w.out[w.count++] =
                TivorMove{e, TivorKing, c, 0, (SquareA1 << shift) | d, bonus, 0, 0};
        }
    }
}

}  // namespace

// Tells whether n.opp attacks s, looking outwards from s. Only the lowest bit of s counts, and an
// empty set gives false, so a board without a king is never in check.
bool TivorIsAttacked(const TivorBlock& b, const TivorNode& n, std::uint64_t s) {
    s = TivorLowest(s);
    if (s == 0) return false;
    const std::uint64_t* opp = n.opp.bb;
    const int i = TivorIndex(s);
    // Opposing pawns attack from the two squares diagonally ahead of s as its own side sees it:
    // for White on e1, from d2 and f2.
    const std::uint64_t pawnSquares = TivorForward(b.sideNeighbours[i], TivorIsBlack(n));
    if (pawnSquares & opp[TivorPawns]) return true;
    if (b.knightJumps[i] & opp[TivorKnights]) return true;
    if (b.kingSteps[i] & opp[TivorKing]) return true;

    const std::uint64_t occupied = n.own.bb[TivorAll] | opp[TivorAll];
    const std::uint64_t straight = opp[TivorRooks] | opp[TivorQueens];
    // The table test avoids the walks when no rook or queen stands on a line with s. Only the walk
    // takes blocking men into account.
    if (b.straightReach[i] & straight) {
        for (TivorStep step : StraightSteps)
            if (RayHits(s, step, occupied, straight)) return true;
    }
    const std::uint64_t diagonal = opp[TivorBishops] | opp[TivorQueens];
    if (b.diagReach[i] & diagonal) {
        for (TivorStep step : DiagonalSteps)
            if (RayHits(s, step, occupied, diagonal)) return true;
    }
    return false;
}

// Looks for an opposing slider that attacks king square k along the line through s. The result
// holds the slider and the squares up to the king, which is just the set of squares that answers
// the check; 0 means no attack.
std::uint64_t TivorLineAttack(const TivorBlock& b, const TivorNode& n, std::uint64_t s, int k,
                              std::uint64_t& examined) {
    s = TivorLowest(s);
    if (s == 0 || k < 0 || k > 63) return 0;
    const int i = TivorIndex(s);
    const std::uint64_t* opp = n.opp.bb;
    std::uint64_t candidates;
    const std::uint64_t(*between)[64];
    if (const std::uint64_t ray = b.diagLine[i][k]) {
        candidates = ray & (opp[TivorBishops] | opp[TivorQueens]);
        between = b.diagBetween;
    } else if (const std::uint64_t line = b.straightLine[i][k]) {
        candidates = line & (opp[TivorRooks] | opp[TivorQueens]);
        between = b.straightBetween;
    } else {
        return 0;
    }
    const std::uint64_t occupied = n.own.bb[TivorAll] | opp[TivorAll];
    for (; candidates != 0; candidates &= candidates - 1) {
        const std::uint64_t c = TivorLowest(candidates);
        const std::uint64_t path = between[TivorIndex(c)][k];
        // Set even when the path turns out to be blocked, so the caller knows which squares were
        // covered. With no candidate it is left untouched, so the caller has to initialise it.
        examined = path | c;
        if (!(path & occupied)) return path | c;
    }
    return 0;
}

// The move into the node is the parent's current move. Checks are gathered
// as a set of checker squares, so a checker found along two tests (the
// from square and the square of a pawn taken en passant on the same line)
// counts once.
void TivorCheckInfo(TivorBlock& b, std::size_t ni) {
    TivorNode& n = b.node[ni];
    const TivorNode& parent = b.node[ni - 1];
    const std::uint64_t* opp = n.opp.bb;
    const std::uint64_t king = TivorLowest(n.own.bb[TivorKing]);

    // With no move to start from, the whole board is tested. The checker is not identified, so the
    // count is 1 at most and the mask excludes only the king's own square. That is enough to rule
    // out castling, but leaves replies in the list that do not answer the check.
    if (parent.currentMove == 0) {
        const bool inCheck = TivorIsAttacked(b, n, king);
        n.checkers = inCheck ? 1 : 0;
        n.checkMask = inCheck ? ~king : TivorAllSquares;
        n.kingSafe = TivorAllSquares;
        return;
    }
    // Move numbers start at 1, leaving 0 free to mean that no move was made.
    const TivorMove& m = b.moves[parent.currentMove - 1];

    std::uint64_t unsafe = 0;
    for (std::uint64_t set = opp[TivorKing]; set != 0; set &= set - 1)
        unsafe |= b.kingSteps[TivorIndex(set)];
    std::uint64_t checkerSquares = 0;
    std::uint64_t mask = 0;
    for (std::uint64_t set = opp[TivorKnights]; set != 0; set &= set - 1) {
        const std::uint64_t jumps = b.knightJumps[TivorIndex(set)];
        unsafe |= jumps;
        if (jumps & king) {
            checkerSquares |= TivorLowest(set);
            mask |= TivorLowest(set);
        }
    }

    if (king != 0) {
        const int k = TivorIndex(king);
        // Zero when the king stands on its far rank, where no pawn can attack it from ahead.
        if (const std::uint64_t front = TivorForward(king, TivorIsBlack(n))) {
            if (const std::uint64_t pawns = b.sideNeighbours[TivorIndex(front)] & opp[TivorPawns]) {
                checkerSquares |= pawns;
                mask |= pawns;
                unsafe |= king;
            }
        }
        // The path of a found line is empty, so intersecting the ray with the opponent's men
        // yields the checker alone.
        const auto join = [&](std::uint64_t ray) {
            if (ray == 0) return;
            checkerSquares |= ray & opp[TivorAll];
            mask |= ray;
        };
        if (m.to & opp[TivorKing]) {
            // A king gives no check itself. After castling the rook may, and masking extra with
            // the opponent's rooks leaves the square it now stands on; after a plain king move
            // only the line opened at the from square matters.
            join(TivorLineAttack(b, n, m.extra != 0 ? m.extra & opp[TivorRooks] : m.from, k));
        } else {
            std::uint64_t examined = 0;
            join(TivorLineAttack(b, n, m.from, k, examined));
            // A moved piece that still stands on the line just examined needs no second test, as
            // it would search the same line.
            if (!(m.to & examined)) join(TivorLineAttack(b, n, m.to, k));
            // A pawn taken en passant may have blocked a line to this king.
            if (m.piece == TivorPawns && m.captured != 0 && m.to == b.node[ni - 2].epSquare) {
                // The double push was made two nodes back, and the victim belongs to this node's
                // side. If White took on d6, Black is to move and the lost pawn stood on d5.
                const std::uint64_t victim = TivorForward(m.to, TivorIsBlack(n));
                join(TivorLineAttack(b, n, victim, k));
            }
        }
    }

    n.checkers = static_cast<std::uint64_t>(TivorCount(checkerSquares));
    // With two checkers the mask is the union of both lines, which answers neither. It does no
    // harm, because then only king moves are generated and they ignore it.
    n.checkMask = checkerSquares != 0 ? mask : TivorAllSquares;
    n.kingSafe = ~unsafe;
}

void TivorGenerateMoves(TivorBlock& b, std::size_t ni) {
    // Must come first: the generators below read the check mask, the checker count and kingSafe.
    TivorCheckInfo(b, ni);
    TivorNode& n = b.node[ni];
    Writer w{&b.moves[n.listStart], 0, n.opp.bb, b.params};
    // Against two checkers no capture or block can help, so only the king moves.
    if (n.checkers < 2) {
        TivorGenPawnMoves(b, ni, w);
        TivorGenRookMoves(n, w);
        TivorGenBishopMoves(n, w);
        TivorGenKnightMoves(b, n, w);
        // Queens: every queen's straight directions first, then the diagonals.
        GenSliders(n, TivorQueens, StraightSteps, w);
        GenSliders(n, TivorQueens, DiagonalSteps, w);
    }
    TivorGenKingMoves(b, n, w);
    n.genCount = w.count;
    // Lists lie end to end in the shared array: a start of 100 and 31 records put the next node's
    // list at 131. The last node has no successor to tell.
    if (ni + 1 < TivorNodeCount) b.node[ni + 1].listStart = n.listStart + w.count;
    // Clears what belonged to an earlier visit of this node. A leftover en passant square would be
    // read by the node after it.
    n.legalCount = 0;
    n.currentMove = 0;
    n.epSquare = 0;
}

}  // namespace trvChess

namespace trvChess {

namespace {

// Whether the opponent attacks square index i when the board's men stand on
// occupied and the opponent's men that count are those in oppMen.
inline bool AttackedOver(const TivorBlock& b, const std::uint64_t* opp, std::uint64_t oppMen, int i,
                         std::uint64_t occupied, bool black) {
    // Captured men are left out through oppMen as well as occupied, since a taken pawn must
    // neither block nor attack. The king needs no such test because it is never taken.
    if (TivorForward(b.sideNeighbours[i], black) & opp[TivorPawns] & oppMen) return true;
    if (b.knightJumps[i] & opp[TivorKnights] & oppMen) return true;
    if (b.kingSteps[i] & opp[TivorKing]) return true;
    const std::uint64_t straight = (opp[TivorRooks] | opp[TivorQueens]) & oppMen;
    if ((b.straightReach[i] & straight) && (TivorStraightReach(b, i, occupied) & straight)) return true;
    const std::uint64_t diagonal = (opp[TivorBishops] | opp[TivorQueens]) & oppMen;
    return (b.diagReach[i] & diagonal) && (TivorDiagonalReach(b, i, occupied) & diagonal);
}

// Pawn records of a set of pawns onto allowed squares: pushes, double
// pushes and captures, a move onto the last rank counting as four.
template <int (*Count)(std::uint64_t)>
inline std::uint64_t PawnTargets(std::uint64_t pawns, std::uint64_t allowed, std::uint64_t empty,
                                 std::uint64_t enemies, bool black) {
    const std::uint64_t lastRank = black ? TivorRank1 : TivorRank8;
    const std::uint64_t forward = TivorForward(pawns, black);
    const std::uint64_t single = forward & empty;
    const std::uint64_t twice = TivorForward(single & (black ? TivorRank6 : TivorRank3), black) & empty & allowed;
    // Captures land on opposing men and pushes on empty squares, so the two sets cannot overlap
    // and one count serves both. Captures towards a are counted apart, as two pawns may hit the
    // same man.
    const std::uint64_t reach = ((TivorToH(forward) & enemies) | (single & allowed)) & allowed;
    const std::uint64_t toA = TivorToA(forward) & enemies & allowed;
    // A white pawn on e7 with e8 empty and a man to take on d8 counts 4 + 4 = 8.
    return static_cast<std::uint64_t>(Count(reach & ~lastRank) + 4 * Count(reach & lastRank) +
                                      Count(toA & ~lastRank) + 4 * Count(toA & lastRank) +
                                      Count(twice));
}

// Counts a node's moves from bitboards alone. Records is the number TivorGenerateMoves would
// write, and legal leaves out those that expose the king. Pins and attacked squares are worked out
// once instead of trying each move.
template <int (*Count)(std::uint64_t)>
bool CountLeafMoves(TivorBlock& b, std::size_t ni) {
    TivorNode& n = b.node[ni];
    const std::uint64_t* own = n.own.bb;
    const std::uint64_t* opp = n.opp.bb;
    const std::uint64_t king = own[TivorKing];
    // Returns false before anything is written when the node is the root or below it, or has no
    // king or several. The caller then has to count another way.
    if (ni <= TivorRootNode || king == 0 || (king & (king - 1)) != 0) return false;
    const bool black = TivorIsBlack(n);
    const int k = TivorIndex(king);
    const std::uint64_t ownAll = own[TivorAll];
    const std::uint64_t oppAll = opp[TivorAll];
    const std::uint64_t occupied = ownAll | oppAll;
    const std::uint64_t empty = ~occupied;

    // Checkers and pinned men from the king square.
    std::uint64_t checkers = (TivorForward(b.sideNeighbours[k], black) & opp[TivorPawns]) |
                             (b.knightJumps[k] & opp[TivorKnights]);
    // Capturing the checker answers a pawn or knight check; slider checks add the squares between
    // in the loop below.
    std::uint64_t mask = checkers;
    std::uint64_t pinned = 0;
    const std::uint64_t straight = opp[TivorRooks] | opp[TivorQueens];
    const std::uint64_t diagonal = opp[TivorBishops] | opp[TivorQueens];
    // Every opposing slider on a line of the king: nothing between is a
    // check, one own man between is a pin.
    std::uint64_t snipers = (b.straightReach[k] & straight) | (b.diagReach[k] & diagonal);
    for (; snipers != 0; snipers &= snipers - 1) {
        const int s = TivorIndex(snipers);
        // At most one of the two tables applies to a pair of squares. For a slider next to the
        // king the set is empty, which counts as a check with only the capture as an answer.
        const std::uint64_t between = b.straightBetween[s][k] | b.diagBetween[s][k];
        const std::uint64_t men = between & occupied;
        if (men == 0) {
            checkers |= 1ULL << s;
            mask |= between | (1ULL << s);
        } else if ((men & (men - 1)) == 0 && (men & ownAll)) {
            pinned |= men;
        }
    }
    std::uint64_t unsafe = 0;
    for (std::uint64_t set = opp[TivorKing]; set != 0; set &= set - 1) unsafe |= b.kingSteps[TivorIndex(set)];
    for (std::uint64_t set = opp[TivorKnights]; set != 0; set &= set - 1) unsafe |= b.knightJumps[TivorIndex(set)];
    const std::uint64_t checkCount = static_cast<std::uint64_t>(Count(checkers));
    // An empty mask would forbid every move, so no check has to become the full board.
    if (checkers == 0) mask = TivorAllSquares;
    n.checkers = checkCount;
    n.checkMask = mask;
    n.kingSafe = ~unsafe;

    std::uint64_t records = 0;
    std::uint64_t legal = 0;
    // A pinned man may move only along its line with the king, towards the pinning slider or back.
    const auto line = [&](std::uint64_t man) {
        const int i = TivorIndex(man);
        return b.straightLine[i][k] | b.diagLine[i][k];
    };
    if (checkCount < 2) {
        const std::uint64_t target = ~ownAll & mask;
        const auto add = [&](std::uint64_t from, std::uint64_t reach) {
            const std::uint64_t all = static_cast<std::uint64_t>(Count(reach));
            records += all;
            // A pinned knight gets no legal move without a special case, since its jumps never
            // stay on the line.
            legal += (from & pinned) ? static_cast<std::uint64_t>(Count(reach & line(from))) : all;
        };
        for (std::uint64_t set = own[TivorKnights]; set != 0; set &= set - 1)
            add(TivorLowest(set), b.knightJumps[TivorIndex(set)] & target);
        // Queens appear in this loop and the next, each adding one half of their reach.
        for (std::uint64_t set = own[TivorBishops] | own[TivorQueens]; set != 0; set &= set - 1)
            add(TivorLowest(set), TivorDiagonalReach(b, TivorIndex(set), occupied) & target);
        for (std::uint64_t set = own[TivorRooks] | own[TivorQueens]; set != 0; set &= set - 1)
            add(TivorLowest(set), TivorStraightReach(b, TivorIndex(set), occupied) & target);

        const std::uint64_t pawns = own[TivorPawns];
        const std::uint64_t free = PawnTargets<Count>(pawns & ~pinned, mask, empty, oppAll, black);
        records += free;
        legal += free;
        // Pinned pawns go one by one because each has its own line. A pawn on e2 pinned along the
        // e file keeps e3 and e4 but loses its captures.
        for (std::uint64_t set = pawns & pinned; set != 0; set &= set - 1) {
            const std::uint64_t p = TivorLowest(set);
            records += PawnTargets<Count>(p, mask, empty, oppAll, black);
            legal += PawnTargets<Count>(p, mask & line(p), empty, oppAll, black);
        }

        // En passant, as the generator admits it; made on the side to test the king.
        const std::uint64_t ep = b.node[ni - 1].epSquare;
        const std::uint64_t epMask = (opp[TivorPawns] & mask) ? TivorAllSquares : mask;
        if (ep & epMask) {
            const std::uint64_t behind = black ? ep << 8 : ep >> 8;
            for (std::uint64_t p : {TivorToA(behind) & pawns, TivorToH(behind) & pawns}) {
                if (p == 0) continue;
                ++records;
                // Both pawns leave and the capturer lands on ep. If king, both pawns and a rook
                // share a rank, two men stand between and no pin was noted above, so only this
                // full test sees the opened line.
                const std::uint64_t after = (occupied ^ p ^ behind) | ep;
                legal += !AttackedOver(b, opp, oppAll & ~behind, k, after, black);
            }
        }
    }

    // Castling as the generator writes it; the king's square after it decides.
    // Out of check, lifting the king exposes no square of its home rank.
    const int shift = black ? 56 : 0;
    const std::uint64_t e = SquareE1 << shift;
    const std::uint64_t castle = own[TivorCastle];
    const bool castling = checkers == 0 && (castle & e) && (king & e);
    const std::uint64_t kingTargets = b.kingSteps[k] & ~ownAll & ~unsafe;
    // Leaves the node as if generated, but with genCount 0 because no records exist, and adds the
    // records to the running total.
    const auto done = [&] {
        b.movesMade += records;
        n.genCount = 0;
        n.legalCount = legal;
        n.currentMove = 0;
        n.epSquare = 0;
        return true;
    };
    // Nothing is left for the king to do, so the attack map below can be skipped.
    if (kingTargets == 0 && !castling) return done();

    // Every square the opponent attacks with the king lifted off its square.
    std::uint64_t danger = unsafe;
    const std::uint64_t oppForward = TivorForward(opp[TivorPawns], !black);
    danger |= TivorToA(oppForward) | TivorToH(oppForward);
    // With the king lifted, a slider sees past it: a rook on e8 checking a king on e4 also covers
    // e3, which would otherwise look like an escape.
    const std::uint64_t through = occupied ^ king;
    // A reach includes the man it ends on, so opposing men protected by a slider count as
    // dangerous to capture.
    for (std::uint64_t set = straight; set != 0; set &= set - 1) danger |= TivorStraightReach(b, TivorIndex(set), through);
    for (std::uint64_t set = diagonal; set != 0; set &= set - 1) danger |= TivorDiagonalReach(b, TivorIndex(set), through);
    // Records leave out only the squares covered by knights and the king, as the generator does;
    // legal leaves out the whole danger set.
    records += static_cast<std::uint64_t>(Count(kingTargets));
    legal += static_cast<std::uint64_t>(Count(kingTargets & ~danger));

    if (castling) {
        if (castle & (SquareH1 << shift)) {
            const std::uint64_t f = SquareF1 << shift;
            const std::uint64_t g = SquareG1 << shift;
            // The e file square needs no test, since castling is considered only out of check. An
            // attacked f square prevents the record, while an attacked g square only makes it
            // illegal.
            if (!(occupied & (f | g)) && !(danger & f)) {
                ++records;
                legal += !(danger & g);
            }
        }
        if (castle & (SquareA1 << shift)) {
            const std::uint64_t d = SquareD1 << shift;
            const std::uint64_t c = SquareC1 << shift;
            if (!(occupied & (d | c | (SquareB1 << shift))) && !(danger & d)) {
                ++records;
                legal += !(danger & c);
            }
        }
    }

    return done();
}

}  // namespace

// The bit counter is chosen once per call and built into the template, so the counting loops do
// not test for it. False means that nothing was counted.
bool TivorCountLeafMoves(TivorBlock& b, std::size_t ni) {
    return b.popCountInstruction ? CountLeafMoves<TivorCountByInstruction>(b, ni) : CountLeafMoves<TivorCount>(b, ni);
}

}  // namespace trvChess
