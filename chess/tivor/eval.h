// Tivor evaluation: material carried along the path plus a few fixed terms.
#pragma once

#include <cstdint>

#include "chess/tivor/workblock.h"

namespace trvChess {

// Material of the node's own half minus its opponent's (kings count nothing).
std::int64_t TivorMaterial(const TivorBlock& b, const TivorNode& n);

// Score of the node's board after the move just made there, for the mover.
std::int64_t TivorEvaluate(const TivorBlock& b, const TivorNode& n);

}  // namespace trvChess
