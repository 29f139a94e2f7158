#pragma once
// One ply of the own engine's non-recursive search (and of perft).

#include <cstdint>

#include "chess/engines/board.h"

namespace trvChess {

struct clsTT;  // transposition table slot

struct clsSimpleNode {
    clsMove* MoveList = nullptr;  // first move of the list; it ends at the next node's MoveList
    clsMove* Current = nullptr;   // move being searched (the move that led to the next node)
    u64 CastleSquares = 0;        // copy of the board's CastleSquares for the castling generator
    u64 PawnKey = 0;              // evaluation's pawn key; the generator sets 1 to force a recompute
    u64 EvalWord = 0;             // evaluation working value
    u64 SeventhRank = 0;          // rank from which the side to move promotes
    u64 SecondRank = 0;           // starting rank of the pawns of the side to move
    u64 KingSquare = 0;           // own king
    u64 PinMask = 0;              // king square plus the king lines an enemy slider stands on
    u64 TableKey = 0;
    clsTT* Entry = nullptr;
    bool InCheck = false;
    std::int32_t Best = -15000;
    std::int32_t EvalScore = 0;  // evaluation working value
    std::int32_t MoveCount = 0;
    std::int32_t Ply = 0;
    std::int32_t Legal = 0;
    std::int32_t Stage = 0;  // 0..5 generation stage, 6 exhausted
    clsBoard SavedBoard{};   // the board as the node was entered

    clsSimpleNode();
};

}  // namespace trvChess
