// Text of squares and move records, packed into 8 bytes (first character in
// the lowest byte, the rest zero).
#pragma once

#include <cstdint>

#include "chess/tivor/workblock.h"

namespace trvChess {

// File letter and rank digit of a one-bit square, packed; 0 for no square.
std::uint64_t TivorSquareText(std::uint64_t square);

// "q", "r", "b" or "n" for a promotion record, 0 otherwise.
char TivorPromotionLetter(const TivorMove& m);

// From, to, promotion letter, and "?" for a record flagged illegal.
std::uint64_t TivorMoveText(const TivorMove& m);

// The square named by a file letter a-h and a rank digit 1-8, else 0.
std::uint64_t TivorTextSquare(char file, char rank);

}  // namespace trvChess
