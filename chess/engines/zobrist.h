#pragma once
// Position keys: the Zobrist table (drawn anew in every run) and the side keys.

#include "chess/engines/board.h"

namespace trvChess {

// Indexed by ZobristIndex(square, code, colour); code is a clsBoard word number
// 2..9 (pawns .. kings, CastleSquares, EpSquare), colour 0 White, 1 Black.
extern u64 ZobristTable[1024];
extern u64 ZobristExtraKeys[2];
extern bool ZobristReady;

constexpr int ZobristIndex(int square, int code, int colour) { return square * 16 + (code - 2) * 2 + colour; }

// Fills both tables from the shared random generator, once per process.
void InitZobristTable();

}  // namespace trvChess
