// Bit helpers of the Tivor core. Squares are one-bit values, h1 = bit 0,
// a1 = bit 7, a8 = bit 63; up one rank is << 8, towards the a-file is << 1.
#pragma once

#include <bit>
#include <cstdint>

namespace trvChess {

constexpr std::uint64_t TivorNotAFile = 0x7F7F7F7F7F7F7F7FULL;  // drops the a-file
constexpr std::uint64_t TivorNotHFile = 0xFEFEFEFEFEFEFEFEULL;  // drops the h-file
constexpr std::uint64_t TivorAllSquares = ~0ULL;

inline int TivorIndex(std::uint64_t square) { return std::countr_zero(square); }
inline std::uint64_t TivorLowest(std::uint64_t set) { return set & (0 - set); }
inline int TivorCount(std::uint64_t set) { return std::popcount(set); }
// Population count by the processor's instruction, for processors that have
// it; written out so that it inlines into code built for any x86-64 processor.
inline int TivorCountByInstruction(std::uint64_t set) {
#if defined(__x86_64__) && !defined(__POPCNT__)
    std::uint64_t n;
    asm("popcntq %1, %0"
        : "=r"(n)
        : "rm"(set));
    return static_cast<int>(n);
#else
    return std::popcount(set);
#endif
}
// Rank 1 becomes rank 8 and so on; files stay.
inline std::uint64_t TivorSwapRanks(std::uint64_t set) { return __builtin_bswap64(set); }

// One step in each of the eight directions, masked so nothing wraps.
inline std::uint64_t TivorUp(std::uint64_t s) { return s << 8; }
inline std::uint64_t TivorDown(std::uint64_t s) { return s >> 8; }
inline std::uint64_t TivorToA(std::uint64_t s) { return (s << 1) & TivorNotHFile; }
inline std::uint64_t TivorToH(std::uint64_t s) { return (s >> 1) & TivorNotAFile; }
inline std::uint64_t TivorUpA(std::uint64_t s) { return (s << 9) & TivorNotHFile; }
inline std::uint64_t TivorDownH(std::uint64_t s) { return (s >> 9) & TivorNotAFile; }
inline std::uint64_t TivorUpH(std::uint64_t s) { return (s << 7) & TivorNotAFile; }
inline std::uint64_t TivorDownA(std::uint64_t s) { return (s >> 7) & TivorNotHFile; }

using TivorStep = std::uint64_t (*)(std::uint64_t);

// One rank towards the side's own forward direction.
inline std::uint64_t TivorForward(std::uint64_t s, bool black) { return black ? s >> 8 : s << 8; }

}  // namespace trvChess
