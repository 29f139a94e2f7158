// Attack tables of the Tivor core, built inside the work block.
#pragma once

#include "chess/tivor/workblock.h"

namespace trvChess {

// Fills every table of the block from an empty board.
void TivorInitTables(TivorBlock& b);

}  // namespace trvChess
