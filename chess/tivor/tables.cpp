#include "chess/tivor/tables.h"

#include <cstring>

#include "chess/engines/bitboards/tables.h"
#include "chess/tivor/bits.h"

namespace trvChess {

namespace {

// Walks one ray from a square: between[t][from] gets the squares passed before
// t, and every square of the finished ray gets the whole ray as its line.
void BuildRay(std::uint64_t (*between)[64], std::uint64_t (*line)[64], int from, TivorStep step,
              std::uint64_t& reach) {
    std::uint64_t passed = 0;
    for (std::uint64_t t = step(1ULL << from); t != 0; t = step(t)) {
        between[TivorIndex(t)][from] = passed;
        passed |= t;
    }
    for (std::uint64_t rest = passed; rest != 0; rest &= rest - 1)
        line[TivorIndex(rest)][from] = passed;
    reach |= passed;
}

// Every square from s along both directions, s excluded.
std::uint64_t Line(std::uint64_t s, TivorStep one, TivorStep other) {
    std::uint64_t line = 0;
    for (std::uint64_t t = one(s); t != 0; t = one(t)) line |= t;
    for (std::uint64_t t = other(s); t != 0; t = other(t)) line |= t;
    return line;
}

}  // namespace

void TivorInitTables(TivorBlock& b) {
    std::memset(b.diagBetween, 0, sizeof b.diagBetween);
    std::memset(b.diagLine, 0, sizeof b.diagLine);
    std::memset(b.straightBetween, 0, sizeof b.straightBetween);
    std::memset(b.straightLine, 0, sizeof b.straightLine);

    constexpr TivorStep straight[4] = {TivorUp, TivorDown, TivorToA, TivorToH};
    constexpr TivorStep diagonal[4] = {TivorUpA, TivorDownH, TivorUpH, TivorDownA};

    for (int sq = 0; sq < 64; ++sq) {
        const std::uint64_t s = 1ULL << sq;
        b.singleSquare[sq] = s;
        b.kingSteps[sq] = TivorUp(s) | TivorDown(s) | TivorToA(s) | TivorToH(s) | TivorUpA(s) |
                          TivorDownH(s) | TivorUpH(s) | TivorDownA(s);
        b.knightJumps[sq] = TivorUp(TivorUpA(s)) | TivorUp(TivorUpH(s)) | TivorDown(TivorDownA(s)) |
                            TivorDown(TivorDownH(s)) | TivorToA(TivorUpA(s)) |
                            TivorToA(TivorDownA(s)) | TivorToH(TivorUpH(s)) |
                            TivorToH(TivorDownH(s));
        b.sideNeighbours[sq] = TivorToA(s) | TivorToH(s);

        std::uint64_t reach = 0;
        for (TivorStep step : straight) BuildRay(b.straightBetween, b.straightLine, sq, step, reach);
        b.straightReach[sq] = reach;
        reach = 0;
        for (TivorStep step : diagonal) BuildRay(b.diagBetween, b.diagLine, sq, step, reach);
        b.diagReach[sq] = reach;

        b.fileLine[sq] = Line(s, TivorUp, TivorDown);
        b.upALine[sq] = Line(s, TivorUpA, TivorDownH);
        b.upHLine[sq] = Line(s, TivorUpH, TivorDownA);
    }

    // Within one rank: from bit j, each way up to and including the first
    // occupied square; the two end squares never block anything beyond them.
    for (int j = 0; j < 8; ++j) {
        for (unsigned inner = 0; inner < 64; ++inner)
            b.rankReach[j][inner] = RankReach(j, inner);
    }
}

}  // namespace trvChess
