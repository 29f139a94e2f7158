#pragma once
// Static evaluation of the own engine: every term is a count of squares or
// men weighted by one soul value, so a soul changes the style of play.
#include <cstdint>

#include "chess/engines/board.h"
#include "chess/engines/souls.h"

namespace trvChess {

// Score of a side that cannot win any more (contempt for the draw).
inline constexpr int EvalDrawScore = -52;

// Pawn-structure cache of a search node: valid while Pawns equals key.
struct EvalPawnCache {
    u64& key;
    std::int32_t& score;
};

// Positional score of the board for the side owning Own (material not
// included). seventhRank / secondRank are the promotion and start ranks of
// the side to move at the node. Sets draw (and returns EvalDrawScore) when
// the material left can never mate a bare enemy king.
int EvaluateBoard(const clsBoard& b, const std::int32_t* soul, u64 seventhRank, u64 secondRank,
                  EvalPawnCache cache, bool& draw);

// Score at the horizon for the side that has just moved: material plus the
// positional score, or the draw score alone; saturated to 16 bits.
inline int HorizonScore(const clsBoard& b, const std::int32_t* soul, u64 seventhRank,
                        u64 secondRank, EvalPawnCache cache) {
    bool draw = false;
    const int eval = EvaluateBoard(b, soul, seventhRank, secondRank, cache, draw);
    if (draw) return EvalDrawScore;
    const int s = b.Material + eval;
    return s > 32767 ? 32767 : (s < -32767 ? -32767 : s);
}

// Light squares (h1 is light, a1 dark).
inline constexpr u64 LightSquares = [] {
    u64 m = 0;
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file)
            if ((file + rank) % 2 == 1) m |= SquareOf(file, rank);
    return m;
}();
inline constexpr u64 DarkSquares = ~LightSquares;

}  // namespace trvChess
