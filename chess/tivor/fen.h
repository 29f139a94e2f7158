// Tivor position text: the FEN reader of the set-position command and the
// FEN writer of the get-position command.
#pragma once

#include <cstddef>

#include "chess/tivor/workblock.h"

namespace trvChess {

// Reads the text area into the root (nodes 0 to 2). Never fails: reading
// stops at the first field that does not fit and what was read stands.
void TivorSetFen(TivorBlock& b);

// Writes the FEN text of node ni (normally the root) into the output area.
void TivorGetFen(TivorBlock& b, std::size_t ni);

}  // namespace trvChess
