// Tivor tree walk and the commands built on it: search, perft and applying a
// move given as text.
#pragma once

#include <cstdint>

#include "chess/tivor/workblock.h"

namespace trvChess {

constexpr std::int64_t TivorNoValue = -50000;
constexpr std::int64_t TivorIllegalScore = -40000;
constexpr std::int64_t TivorMatedScore = -20000;
constexpr std::int64_t TivorCutValue = 30000;
constexpr std::int64_t TivorDecisive = 10000;

// Colour, pawn direction, ply, masks and best value of nodes 2 to 127.
void TivorInitNodes(TivorBlock& b);

// One walk to depth d: counting mode (perft) or search mode. True when a
// stop request unwound it.
bool TivorSearch(TivorBlock& b, bool searchMode, std::int64_t d);

// Iterative deepening over even depths; leaves the best move in the block.
void TivorSearchCommand(TivorBlock& b);

// Orders the root's records by score, highest first, keeping equal ones in order.
void TivorSortRoot(TivorBlock& b);

// The legal root record named by the move text area, or null.
const TivorMove* TivorFindMoveText(TivorBlock& b);

// Plays a root record: the position after it becomes the root.
void TivorRootMake(TivorBlock& b, const TivorMove& move);

// Node 1 := the root's board with its halves exchanged.
void TivorSetParentNode(TivorBlock& b);

// Plays the move in the move text area at the root; result word 1 when no
// legal move of the position matches it.
void TivorApplyMoveText(TivorBlock& b);

}  // namespace trvChess
