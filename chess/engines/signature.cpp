/*
 * Adds up the nodes of fixed-depth searches, one per signature position, setting up each position
 * before searching it from a fresh counter.
 */
#include "chess/engines/signature.h"

#include "chess/engines/engine_interface.h"

namespace trvChess {

std::uint64_t SearchSignature(clsEngineInterface& engine, int depth) {
    std::uint64_t total = 0;
    for (const char* fen : SignaturePositions) {
        engine.SetPositionText(fen);
        std::uint64_t nodes = 0;
        engine.SearchFixedDepth(depth, nodes);
        total += nodes;
    }
    return total;
}

}  // namespace trvChess
