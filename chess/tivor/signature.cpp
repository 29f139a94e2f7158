/*
 * Sends each listed position through a set-position and then a search command on one block,
 * rewriting the command word before each entry, and sums the node counts.
 */
#include "chess/tivor/signature.h"

#include <cstring>

#include "chess/tivor/workblock.h"

namespace trvChess {

std::uint64_t TivorSearchSignature(TivorBlock& block, int depth) {
    std::uint64_t total = 0;
    for (const char* fen : TivorSignaturePositions) {
        std::memcpy(block.text, fen, std::strlen(fen) + 1);
        block.command = TivorCmdSetPosition;
        TivorEntry(&block);
        block.command = TivorCmdSearch;
        block.maxDepth = depth;
        TivorEntry(&block);
        total += block.nodeCount;
    }
    return total;
}

}  // namespace trvChess
