// Arbitrary text as the arguments of a UCI "go" and of an XBoard "level":
// the limits read stay in their ranges (no period below 0, no depth below
// 1, an analysis always has its depth) and numbers of any size saturate.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "chess/app/go_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const trvChess::GoLimits go = trvChess::ParseGo(text);
    if (go.movesToGo < 0) std::abort();
    if (go.depth && *go.depth < 1) std::abort();
    if (go.infinite && !go.depth) std::abort();
    for (const auto& value : {go.whiteTime, go.blackTime, go.whiteIncrement, go.blackIncrement, go.moveTime,
                              go.depth, go.nodes, go.mate}) {
        if (!value) continue;
        const int clamped = trvChess::ClampToInt32(*value);
        if (clamped == INT32_MIN || (*value >= INT32_MIN + 1 && *value <= INT32_MAX && clamped != *value))
            std::abort();
    }
    const trvChess::LevelLimits level = trvChess::ParseLevel(text);
    if (level.movesPerPeriod < 0) std::abort();
    return 0;
}
