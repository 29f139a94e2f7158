#pragma once
// Global lookup tables of the own engine and the bit primitives that read them.
// Built once before main (and again on demand by an engine if static
// initialisation order ran an engine first); read-only afterwards.

#include <bit>
#include <cstdint>

#include "chess/engines/board.h"

namespace trvChess {

// Rays, indexed [row][square]: 0 all eight rays, 1 N, 2 E, 3 W, 4 S, 5 NE, 6 SE,
// 7 NW, 8 SW, 9 rook lines, 10 bishop lines. Odd rows run towards higher bit
// indices, even rows towards lower ones. No ray holds its own square.
enum : int {
    RAY_ALL = 0,
    RAY_N = 1,
    RAY_E = 2,
    RAY_W = 3,
    RAY_S = 4,
    RAY_NE = 5,
    RAY_SE = 6,
    RAY_NW = 7,
    RAY_SW = 8,
    RAY_ROOK = 9,
    RAY_BISHOP = 10,
};

extern u64 LineTable[11][64];
extern u64 KingAttacks[64];
extern u64 KnightAttacks[64];
extern u64 PawnAttacks[2][64];
extern u64 KingZone[64];
extern u64 TopBitTable[256];
extern u64 GapBelowTopTable[256];
extern u64 GapAboveBottomTable[256];
// Whole lines through a square, the square excluded: its file and its two
// diagonals (N|S, NE|SW, NW|SE).
extern u64 FileLineTable[64];
extern u64 DiagonalLineTable[64];
extern u64 AntiDiagonalLineTable[64];
// Within one rank: [bit in the rank][the six inner squares of the rank] ->
// the squares reached each way up to and including the first man.
extern std::uint8_t RankReachTable[8][64];

// Within one rank, from file j: each way up to and including the first
// occupied square. `inner` holds the occupancy of files 1 to 6 (the end
// files never block anything beyond them).
constexpr std::uint8_t RankReach(int j, unsigned inner) {
    const unsigned occupied = inner << 1;
    unsigned reach = 0;
    for (int t = j + 1; t < 8; ++t) {
        reach |= 1u << t;
        if (occupied & (1u << t)) break;
    }
    for (int t = j - 1; t >= 0; --t) {
        reach |= 1u << t;
        if (occupied & (1u << t)) break;
    }
    return static_cast<std::uint8_t>(reach);
}
// [a][b]: the squares strictly between two squares on one line, else 0; the
// whole line through both, else 0.
extern u64 BetweenTable[64][64];
extern u64 ThroughTable[64][64];
extern const u64 BitTable[64];
extern const std::uint32_t PopCountTable[256];

extern bool BitboardTablesReady;
extern bool PopCountEnabled;

// Fills every table but the two constant ones; returns true.
bool InitBitboardTables();
// Processor check (see torvbase/platform/cpufeatures.h).
bool CpuHasPopCount();

// Portable population count, a byte at a time through PopCountTable.
inline int PopCountByTable(const u64& x) {
    if (x == 0) return 0;
    int n = 0;
    for (int i = 0; i < 8; ++i) n += static_cast<int>(PopCountTable[(x >> (8 * i)) & 0xFF]);
    return n;
}

// Population count by the processor's instruction; only where CpuHasPopCount.
// Written out so that it inlines into code compiled for any x86-64 processor.
inline int PopCountHardware(u64 x) {
#if defined(__x86_64__) && !defined(__POPCNT__)
    u64 n;
    asm("popcntq %1, %0"
        : "=r"(n)
        : "rm"(x));
    return static_cast<int>(n);
#else
    return std::popcount(x);
#endif
}

// Counting policies for code compiled once per way of counting bits, so that
// the choice is made once per call instead of once per count.
struct HardwarePopCount {
    static int Count(u64 x) { return PopCountHardware(x); }
};
struct TablePopCount {
    static int Count(u64 x) { return PopCountByTable(x); }
};

// Population count through the routine that PopCountEnabled selects.
inline int PopCount(u64 x) { return PopCountEnabled ? PopCountHardware(x) : PopCountByTable(x); }

// Number of set bits counted up to two.
inline int PopCountMax2(const u64& x) { return (x != 0) + ((x & (x - 1)) != 0); }

inline u64 LowestBit(u64 x) { return x & (0 - x); }
// Highest set bit; x must not be 0.
inline u64 HighestBit(u64 x) { return u64{1} << (63 - std::countl_zero(x)); }
// Bit index of a square; the square must not be 0.
inline int SquareIndex(u64 sq) { return std::countr_zero(sq); }
// Bit index of the lowest square of a set, 0 (h1) for the empty set.
inline int SquareIndexOr0(u64 set) { return set ? std::countr_zero(set) : 0; }

// Whether a ray row runs towards higher bit indices (the odd rows).
constexpr bool RayRunsUp(int ray) { return (ray & 1) != 0; }

// The nearest occupied square on a ray from sq, or 0: the lowest bit of
// (ray & occupied) on a ray towards higher bits, the highest one otherwise.
inline u64 Blocker(int ray, int sq, u64 occupied) {
    const u64 b = LineTable[ray][sq] & occupied;
    if (!b) return 0;
    return RayRunsUp(ray) ? LowestBit(b) : HighestBit(b);
}

// Squares a slider reaches along a line with at most one square per rank, the
// first man of each direction included (the line's order reversed by a byte swap).
inline u64 LineReach(u64 line, u64 square, u64 occupied) {
    u64 up = occupied & line;
    u64 down = __builtin_bswap64(up);
    up -= square;
    down -= __builtin_bswap64(square);
    return (up ^ __builtin_bswap64(down)) & line;
}

// Squares a rook (a bishop) on sq attacks over the occupied set.
inline u64 StraightReach(int sq, u64 occupied) {
    const int base = sq & ~7;
    const u64 rank = RankReachTable[sq & 7][(occupied >> (base + 1)) & 63];
    return LineReach(FileLineTable[sq], u64{1} << sq, occupied) | (rank << base);
}
inline u64 DiagonalReach(int sq, u64 occupied) {
    const u64 s = u64{1} << sq;
    return LineReach(DiagonalLineTable[sq], s, occupied) | LineReach(AntiDiagonalLineTable[sq], s, occupied);
}

// A set with at most one square per file folded into one byte (bit 7 - f per file f).
inline unsigned Collapse(u64 x) { return static_cast<unsigned>((x * 0x0101010101010101ULL) >> 56); }
// A byte copied into all eight bytes.
inline u64 Spread(unsigned b) { return static_cast<u64>(b & 0xFF) * 0x0101010101010101ULL; }

}  // namespace trvChess
