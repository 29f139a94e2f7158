/*
 * Fills the bitboard lookup tables before main. The single-bit and population count tables are
 * compile-time constants, so they hold their values before any code runs; the others are written
 * by InitBitboardTables, which the initialiser of BitboardTablesReady calls. Inside it the order
 * matters: rays come first, then the whole lines joined from them, then the tables for pairs of
 * squares that read both. The processor check for population counts runs last.
 */
#include "chess/engines/bitboards/tables.h"

#include "torvbase/platform/cpufeatures.h"

namespace trvChess {

u64 LineTable[11][64];
u64 KingAttacks[64];
u64 KnightAttacks[64];
u64 PawnAttacks[2][64];
u64 KingZone[64];
u64 TopBitTable[256];
u64 GapBelowTopTable[256];
u64 GapAboveBottomTable[256];
u64 FileLineTable[64];
u64 DiagonalLineTable[64];
u64 AntiDiagonalLineTable[64];
std::uint8_t RankReachTable[8][64];
u64 BetweenTable[64][64];
u64 ThroughTable[64][64];

namespace {

// The array sits in a struct because a function cannot return a plain array.
constexpr auto MakeBitTable() {
    struct T {
        u64 v[64];
    } t{};
    for (int i = 0; i < 64; ++i) t.v[i] = u64{1} << i;
    return t;
}
constexpr auto MakePopTable() {
    struct T {
        std::uint32_t v[256];
    } t{};
    for (int i = 0; i < 256; ++i) t.v[i] = static_cast<std::uint32_t>(std::popcount(static_cast<unsigned>(i)));
    return t;
}
constexpr auto kBits = MakeBitTable();
constexpr auto kPops = MakePopTable();

// The square at file f, rank r, or 0 off the board.
u64 At(int f, int r) { return (f >= 0 && f < 8 && r >= 0 && r < 8) ? SquareOf(f, r) : 0; }

// Starts one step away from the square, so the square itself is left out and a ray that leaves the
// board at once is empty.
u64 Ray(int f, int r, int df, int dr) {
    u64 set = 0;
    for (int ff = f + df, rr = r + dr; ff >= 0 && ff < 8 && rr >= 0 && rr < 8; ff += df, rr += dr)
        set |= SquareOf(ff, rr);
    return set;
}

u64 Copy8(unsigned b) { return Spread(b); }

}  // namespace

const u64 BitTable[64] = {
#define B(i) kBits.v[i]
    B(0), B(1), B(2), B(3), B(4), B(5), B(6), B(7), B(8), B(9), B(10), B(11), B(12),
    B(13), B(14), B(15), B(16), B(17), B(18), B(19), B(20), B(21), B(22), B(23), B(24), B(25),
    B(26), B(27), B(28), B(29), B(30), B(31), B(32), B(33), B(34), B(35), B(36), B(37), B(38),
    B(39), B(40), B(41), B(42), B(43), B(44), B(45), B(46), B(47), B(48), B(49), B(50), B(51),
    B(52), B(53), B(54), B(55), B(56), B(57), B(58), B(59), B(60), B(61), B(62), B(63)};
#undef B

const std::uint32_t PopCountTable[256] = {
#define P4(i) kPops.v[i], kPops.v[i + 1], kPops.v[i + 2], kPops.v[i + 3]
#define P16(i) P4(i), P4(i + 4), P4(i + 8), P4(i + 12)
    P16(0), P16(16), P16(32), P16(48), P16(64), P16(80), P16(96), P16(112),
    P16(128), P16(144), P16(160), P16(176), P16(192), P16(208), P16(224), P16(240)};
#undef P16
#undef P4

// Entries are assigned afresh, so a second call writes the same values again.
bool InitBitboardTables() {
    for (int s = 0; s < 64; ++s) {
        // Bit 0 is h1, so files count backwards: s = 0 gives f = 7, r = 0, and s = 63 gives f = 0,
        // r = 7 (a8).
        const int f = 7 - (s & 7);
        const int r = s >> 3;
        LineTable[RAY_N][s] = Ray(f, r, 0, 1);
        LineTable[RAY_E][s] = Ray(f, r, 1, 0);
        LineTable[RAY_W][s] = Ray(f, r, -1, 0);
        LineTable[RAY_S][s] = Ray(f, r, 0, -1);
        LineTable[RAY_NE][s] = Ray(f, r, 1, 1);
        LineTable[RAY_SE][s] = Ray(f, r, 1, -1);
        LineTable[RAY_NW][s] = Ray(f, r, -1, 1);
        LineTable[RAY_SW][s] = Ray(f, r, -1, -1);
        LineTable[RAY_ROOK][s] = LineTable[RAY_N][s] | LineTable[RAY_E][s] | LineTable[RAY_W][s] |
                                 LineTable[RAY_S][s];
        LineTable[RAY_BISHOP][s] = LineTable[RAY_NE][s] | LineTable[RAY_SE][s] |
                                   LineTable[RAY_NW][s] | LineTable[RAY_SW][s];
        LineTable[RAY_ALL][s] = LineTable[RAY_ROOK][s] | LineTable[RAY_BISHOP][s];

        u64 king = 0, knight = 0, zone = 0;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if (df || dr) king |= At(f + df, r + dr);
        static constexpr int kJumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
        // At returns 0 off the board, so squares near the edge just lose targets: from h1 only f2
        // and g3 remain.
        for (const auto& j : kJumps) knight |= At(f + j[0], r + j[1]);
        // A five by five block without its corners, the square itself included: 21 squares when no
        // edge cuts it.
        for (int df = -2; df <= 2; ++df)
            for (int dr = -2; dr <= 2; ++dr)
                if (!((df == -2 || df == 2) && (dr == -2 || dr == 2))) zone |= At(f + df, r + dr);
        KingAttacks[s] = king;
        KnightAttacks[s] = knight;
        KingZone[s] = zone;
        PawnAttacks[0][s] = At(f - 1, r + 1) | At(f + 1, r + 1);
        PawnAttacks[1][s] = At(f - 1, r - 1) | At(f + 1, r - 1);
    }
    for (int s = 0; s < 64; ++s) {
        FileLineTable[s] = LineTable[RAY_N][s] | LineTable[RAY_S][s];
        DiagonalLineTable[s] = LineTable[RAY_NE][s] | LineTable[RAY_SW][s];
        AntiDiagonalLineTable[s] = LineTable[RAY_NW][s] | LineTable[RAY_SE][s];
    }
    for (int s = 0; s < 64; ++s) {
        const u64 sq = u64{1} << s;
        const u64 lines[4] = {FileLineTable[s], u64{0xFF} << (s & ~7) & ~sq, DiagonalLineTable[s],
                              AntiDiagonalLineTable[s]};
        for (int t = 0; t < 64; ++t) {
            const u64 tq = u64{1} << t;
            // Cleared first because pairs on no common line, and a square paired with itself,
            // match nothing below and must read 0.
            BetweenTable[s][t] = ThroughTable[s][t] = 0;
            // The ray from s, less what lies beyond t, less t itself: from a1 to d1, the ray b1 to
            // h1 loses e1 to h1 and then d1, leaving b1 and c1.
            for (int ray = RAY_N; ray <= RAY_SW; ++ray)
                if (LineTable[ray][s] & tq) BetweenTable[s][t] = LineTable[ray][s] & ~LineTable[ray][t] & ~tq;
            for (u64 line : lines)
                if (line & tq) ThroughTable[s][t] = line | sq;
        }
    }
    for (int j = 0; j < 8; ++j) {
        for (unsigned inner = 0; inner < 64; ++inner)
            RankReachTable[j][inner] = RankReach(j, inner);
    }
    for (unsigned b = 0; b < 256; ++b) {
        if (b == 0) {
            // Zero has no top bit; going on would shift by -1 below.
            TopBitTable[b] = GapBelowTopTable[b] = GapAboveBottomTable[b] = 0;
            continue;
        }
        const unsigned top = 1u << (31 - std::countl_zero(b));
        // For b = 0x44 (bits 2 and 6) top is 0x40 and rest 0x04, so below becomes 0x3F & ~0x07 =
        // 0x38, bits 3 to 5.
        const unsigned rest = b & ~top;
        // Bits strictly between the top bit and the next one below (or bit 0).
        const unsigned below = rest ? (top - 1) & ~((1u << (32 - std::countl_zero(rest))) - 1) : top - 1;
        const unsigned low = b & (0u - b);
        const unsigned restLow = b & ~low;
        // Bits strictly between the lowest bit and the next one above (or bit 7).
        const unsigned above = restLow ? ((restLow & (0u - restLow)) - 1) & ~((low << 1) - 1)
                                       : 0xFFu & ~((low << 1) - 1);
        TopBitTable[b] = Copy8(top);
        GapBelowTopTable[b] = Copy8(below);
        GapAboveBottomTable[b] = Copy8(above);
    }
    return true;
}

bool CpuHasPopCount() { return torvbase::CpuHasPopCount(); }

// Built before main, tables first, then the processor check.
bool BitboardTablesReady = InitBitboardTables();
// Reads as false until this initialiser has run, so earlier callers of PopCount count through the
// constant table.
bool PopCountEnabled = CpuHasPopCount();

}  // namespace trvChess
