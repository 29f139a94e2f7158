/*
 * Turns a position into one score from the view of the side owning Own. EvaluateBoard picks a way
 * of counting bits, and the shared template Evaluate does the work under that choice. A bare enemy
 * king facing an army without pawns goes to BareKing, which reports a dead draw or returns mating
 * terms alone. Any other position sums pawn structure, taken from the caller's cache when the
 * pawns are unchanged, with terms for placement, king shelter, development and the balance of
 * pawns and pieces, each weighted by a soul value.
 */
#include "chess/engines/evaluate.h"

#include "chess/engines/bitboards/tables.h"

namespace trvChess {

namespace {

constexpr u64 NearCorners = 0xE7818100008181E7ULL;
// Corners where king, bishop and knight mate: those of the bishop's colour.
constexpr u64 LightCorners = 0xC080000000000103ULL;  // a8 b8 a7, h1 g1 h2
constexpr u64 DarkCorners = 0x03010000000080C0ULL;   // h8 g8 h7, a1 b1 a2
constexpr u64 Centre = 0x0000003C3C000000ULL;        // c4-f4, c5-f5
constexpr u64 KnightsOffCentre = 0xFFE7C38181C3E7FFULL;
constexpr u64 BoardEdge = 0xFF818181818181FFULL;
constexpr u64 Ranks2And7 = 0x00FF00000000FF00ULL;
constexpr u64 KingInner = 0x183C7EFFFF7E3C18ULL;
constexpr u64 KingOuter = 0x1CFFFFFFFFFFFF1CULL;
constexpr u64 QueenHome = 0xFFFF00000000FFFFULL;
constexpr u64 BackRanks = 0xFF000000000000FFULL;
constexpr u64 Files = 0x0101010101010101ULL;

inline u64 Zone(u64 king) { return KingZone[SquareIndexOr0(king)]; }

// The evaluation body is compiled once per counting policy (bitboards/tables.h),
// and the choice (PopCountEnabled) is made once per evaluation instead of once
// per count. Both give the same numbers.

inline u64 FillNorth(u64 x) {
    // The steps of 1, 2 and 4 ranks add up to 7, enough to reach the far edge from any rank. The
    // starting square stays in: e2 fills e2 to e8.
    x |= x << 8;
    x |= x << 16;
    return x | x << 32;
}
inline u64 FillSouth(u64 x) {
    x |= x >> 8;
    x |= x >> 16;
    return x | x >> 32;
}
inline u64 Widen(u64 x) {
    // The masks stop a bit on the h-file or a-file from wrapping to the other side of the board.
    // The top byte needs no mask before the left shift, as its a-file bit falls out of the 64
    // bits.
    return x | ((x >> 1) & 0x7F7F7F7F7F7F7F7FULL) | ((x & 0xFF7F7F7F7F7F7F7FULL) << 1);
}
// A pawn with another pawn of the set below it on its file.
inline u64 Doubled(u64 p) { return p & ~(p * Files); }

// Counts passed pawns, those with no enemy pawn level or ahead on their own or a neighbouring
// file. Multiplying by Files adds all rank bytes into the top byte: passers on d5 and g4 give 0x10
// + 0x02 = 0x12, two bits in PopCountTable. That difference is White minus Black and is turned
// round for Side 1; the doubled-pawn term is already own minus other, so it must come after the
// sign change.
template <class C>
__attribute__((always_inline)) inline int PawnStructure(const clsBoard& b, const std::int32_t* s) {
    const u64 white = b.Pawns & b.WhiteMen();
    const u64 black = b.Pawns & b.BlackMen();
    const unsigned pW = static_cast<unsigned>(((white & ~Widen(FillSouth(black))) * Files) >> 56);
    const unsigned pB = static_cast<unsigned>(((black & ~Widen(FillNorth(white))) * Files) >> 56);
    int score = (static_cast<int>(PopCountTable[pW]) - static_cast<int>(PopCountTable[pB])) * s[4];
    if (b.Side == 1) score = -score;
    score -= (C::Count(Doubled(b.Pawns & b.Own)) - C::Count(Doubled(b.Pawns & b.Other))) * s[5];
    return score;
}

// Bare enemy king: true (draw) when the own men can never mate; otherwise
// the mating terms in score.
template <class C>
__attribute__((always_inline)) inline bool BareKing(const clsBoard& b, const std::int32_t* s, u64 K,
                                                    u64 k, int z, int& score) {
    const u64 own = b.Own;
    if (own == K) return true;
    // PieceCount includes the king but no pawns. The tests below rely on the caller having ruled
    // out own pawns: 2 means king and one piece, 3 means king and two.
    const int men = b.PieceCount[b.Side];
    if (men == 2 && (own & (b.Bishops | b.Knights))) return true;
    if (men == 3) {
        const int knights = PopCountMax2(b.Knights & own);
        const u64 bishops = b.Bishops & own;
        if (knights == 2) return true;
        if (knights == 0 && C::Count(bishops) == 2 &&
            ((bishops & LightSquares) == 0 || (bishops & DarkSquares) == 0))
            return true;
    }
    // Drives the bare king to an edge and then to a corner. With z = 0 and s[14] = 10, a king on
    // h8 gives 20, an own king inside its zone makes 30, and the matching corner adds 40 for 70.
    // Without a light-squared bishop the dark corners are the goal.
    int t = z + ((k & NearCorners) ? 2 * s[14] : s[14]);
    if (K & Zone(k)) t += s[14];
    const u64 corners = (b.Bishops & own & LightSquares) ? LightCorners : DarkCorners;
    score = (k & corners) ? t + 4 * s[14] : t;
    return false;
}

template <class C>
__attribute__((always_inline)) inline int Evaluate(const clsBoard& b, const std::int32_t* s,
                                                   u64 seventhRank, u64 secondRank,
                                                   EvalPawnCache cache, bool& draw) {
    const u64 own = b.Own, other = b.Other;
    const u64 K = b.Kings & own, k = b.Kings & other;
    const int z = (C::Count(Zone(K)) - C::Count(Zone(k))) * s[10];
    draw = false;

    if ((other & ~k) == 0 && (b.Pawns & own) == 0) {
        int score = 0;
        if (BareKing<C>(b, s, K, k, z, score)) {
            draw = true;
            return EvalDrawScore;
        }
        return score;
    }

    // The key covers just the pawns, but the score also depends on the side to move and the soul,
    // so one cache entry must not serve both sides.
    if (cache.key != b.Pawns) {
        cache.key = b.Pawns;
        cache.score = PawnStructure<C>(b, s);
    }
    int t = z + cache.score;

    const u64 notQueens = ~b.Queens;
    t += (C::Count(own & notQueens & Centre) - C::Count(other & notQueens & Centre)) * s[0];
    const u64 misplaced = (b.Knights & KnightsOffCentre) | (b.Bishops & BoardEdge);
    t -= (C::Count(misplaced & own) - C::Count(misplaced & other)) * s[3];
    const u64 ownRooks = b.Rooks & own, otherRooks = b.Rooks & other;
    t += (C::Count((~(seventhRank & otherRooks) | (secondRank & ownRooks)) & Ranks2And7) - 8) * s[6];

    const int menTotal = b.PieceCount[0] + b.PieceCount[1];
    // King shelter counts with a queen on the board or at least six pieces, kings included, such
    // as two rooks each. KingInner lies within KingOuter, so a king on an inner square is charged
    // s[15] twice.
    if (b.Queens || menTotal >= 6) {
        if (K & KingInner) t -= s[15];
        if (k & KingInner) t += s[15];
        if (K & KingOuter) t -= s[15];
        if (k & KingOuter) t += s[15];
        const u64 ownPawns = b.Pawns & own, otherPawns = b.Pawns & other;
        // Pawns in front of each king, one file either side, never wrapping.
        if (b.Side == 0) {
            // For a white king on g1 the shifts by 8, 7 and 9 test g2, h2 and f2. The file mask
            // comes before the shift, else a king on h1 would look at a1. The black branch mirrors
            // the shifts and the masks.
            t += s[15] * ((ownPawns & (K << 8)) != 0);
            t += s[15] * ((ownPawns & ((K & ~FileH) << 7)) != 0);
            t += s[15] * ((ownPawns & ((K & ~FileA) << 9)) != 0);
            t -= s[15] * ((otherPawns & (k >> 8)) != 0);
            t -= s[15] * ((otherPawns & ((k & ~FileA) >> 7)) != 0);
            t -= s[15] * ((otherPawns & ((k & ~FileH) >> 9)) != 0);
        } else {
            t += s[15] * ((ownPawns & (K >> 8)) != 0);
            t += s[15] * ((ownPawns & ((K & ~FileA) >> 7)) != 0);
            t += s[15] * ((ownPawns & ((K & ~FileH) >> 9)) != 0);
            t -= s[15] * ((otherPawns & (k << 8)) != 0);
            t -= s[15] * ((otherPawns & ((k & ~FileH) << 7)) != 0);
            t -= s[15] * ((otherPawns & ((k & ~FileA) << 9)) != 0);
        }
    }

    if ((b.Queens & own) && menTotal >= 6) {
        const u64 minors = b.Knights | b.Bishops;
        const u64 ownBack = b.Side == 0 ? Rank1 : Rank8;
        const u64 otherBack = b.Side == 0 ? Rank8 : Rank1;
        int u = C::Count(minors & own & ownBack);
        int v = C::Count(minors & other & otherBack);
        // Two or more minor pieces still on the back rank weigh more once the queen has left the
        // two home ranks at either end. With u = 3, the own queen on d4 and v = 1, u becomes 5 and
        // the term is -4 * s[1].
        if (u > 1 && (b.Queens & own & QueenHome) == 0) u += 2;
        if (v > 1 && (b.Queens & other & QueenHome) == 0) v += 2;
        t += (v - u) * s[1];
    }

    if ((K & BackRanks) && (ownRooks & BackRanks)) {
        // Compares bitboards as numbers to see whether the king stands between its rooks. Ra1,
        // Ke1, Rh1 gives 1 <= 8 <= 0x81, so no bonus; Kg1 with Rf1 and Ra1 has lowest rook 4 above
        // king 2 and earns s[7].
        if (!(LowestBit(ownRooks) <= K && K <= ownRooks)) t += s[7];
    }

    if (K & b.CastleSquares) t += s[12];
    if (k & b.CastleSquares) t -= s[12];

    t += (PopCountMax2(b.Bishops & own) - PopCountMax2(b.Bishops & other)) * s[13];

    // Five pawns and three pieces, king included, give 5 - 6 = -1 times s[11]. The sign flips when
    // material plus the other terms is zero or less, so trading pieces pays when ahead and costs
    // when behind. It must come last, as it reads the finished t.
    int p = (b.PawnCount[b.Side] - 2 * b.PieceCount[b.Side]) * s[11];
    if (b.Material + t < 1) p = -p;
    return t + p;
}

#if defined(__x86_64__) || defined(__i386__)
// The attribute allows the popcnt instruction in this function alone, with the template inlined
// into it. It must be reached only through the PopCountEnabled test, since a processor without
// popcnt would fault here.
__attribute__((target("popcnt")))
#endif
int
EvaluateHardware(const clsBoard& b, const std::int32_t* s, u64 seventhRank, u64 secondRank,
                 EvalPawnCache cache, bool& draw) {
    return Evaluate<HardwarePopCount>(b, s, seventhRank, secondRank, cache, draw);
}

int EvaluateByTable(const clsBoard& b, const std::int32_t* s, u64 seventhRank, u64 secondRank,
                    EvalPawnCache cache, bool& draw) {
    return Evaluate<TablePopCount>(b, s, seventhRank, secondRank, cache, draw);
}

}  // namespace

int EvaluateBoard(const clsBoard& b, const std::int32_t* s, u64 seventhRank, u64 secondRank,
                  EvalPawnCache cache, bool& draw) {
    return PopCountEnabled ? EvaluateHardware(b, s, seventhRank, secondRank, cache, draw)
                           : EvaluateByTable(b, s, seventhRank, secondRank, cache, draw);
}

}  // namespace trvChess
