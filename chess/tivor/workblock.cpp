/*
 * Runs one command against a work block that holds its input, state and results. Each call first
 * clears the result, prepares tables and parameters and zeroes the per-ply counts. It then either
 * writes out the position and returns, or sets a position if asked and runs at most one of search,
 * perft and move application, preferred in that order.
 */
#include "chess/tivor/workblock.h"

#include <cstring>

#include "chess/tivor/fen.h"
#include "chess/tivor/search.h"
#include "chess/tivor/tables.h"
#include "torvbase/platform/cpufeatures.h"

namespace trvChess {

std::uint64_t TivorBlockSize() { return sizeof(TivorBlock); }

void TivorSetDefaults(TivorBlock& b) {
    static constexpr std::int64_t Defaults[23] = {105, 303, 303, 500, 940, 7, 25, 40,
                                                  0, 0, 15, 20, 0, 0, 10, 0,
                                                  0, 0, 0, 0, 0, 50, 1};
    std::memcpy(b.params, Defaults, sizeof Defaults);
}

void TivorClearCounts(TivorBlock& b) {
    for (TivorNode& n : b.node) n.plyMoves = 0;
    std::memset(b.plyCounts, 0, sizeof b.plyCounts);
}

void TivorEntry(TivorBlock* block) {
    TivorBlock& b = *block;
    b.result = 0;
    TivorInitTables(b);
    b.popCountInstruction = torvbase::CpuHasPopCount() ? 1 : 0;
    // Rewritten on every call, so values a caller put into params never reach a command.
    TivorSetDefaults(b);
    TivorClearCounts(b);

    // Loaded atomically because another thread may add the stop bit during a search.
    const std::uint64_t command = TivorLoad(b.command);
    if (command & TivorCmdGetPosition) {
        TivorGetFen(b, TivorRootNode);
        const std::size_t length = std::strlen(b.output);
        // The extra byte copies the terminator.
        std::memcpy(b.text, b.output, length + 1);
        return;
    }
    if (command & TivorCmdSetPosition) TivorSetFen(b);
    // Every walk ends at the nodes below the root, which only a set position
    // lays down: before one, nothing is searched, counted or played.
    constexpr std::uint64_t NeedsPosition = TivorCmdSearch | TivorCmdPerft | TivorCmdApplyMove;
    if ((command & NeedsPosition) && !(b.node[1].flags & TivorFlagBelowRoot)) {
        b.result = 1;
        return;
    }
    if (command & TivorCmdSearch) {
        TivorSearchCommand(b);
    } else if (command & TivorCmdPerft) {
        TivorSearch(b, false, b.depth);
    } else if (command & TivorCmdApplyMove) {
        TivorApplyMoveText(b);
    }
}

}  // namespace trvChess
