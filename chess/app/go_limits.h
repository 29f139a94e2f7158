// The limits of a search as the GUI sends them: a UCI "go" line and an
// XBoard "level" line, read once into plain values that the handlers apply.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace trvChess {

// The arguments of "go". Each keyword's value is the next word read as a
// decimal number (0 when it is missing or no number); a keyword given twice
// keeps its last value.
struct GoLimits {
    std::optional<int64_t> whiteTime, blackTime;
    std::optional<int64_t> whiteIncrement, blackIncrement;
    std::optional<int64_t> moveTime;  // as given
    int64_t movesToGo = 0;            // 0: no period (a value below 1 too)
    std::optional<int64_t> depth;     // at least 1; "infinite" gives 64
    std::optional<int64_t> nodes, mate;
    bool infinite = false;
};

// Words that are no keyword change nothing; "ponder" neither. The moves after
// "searchmoves" are skipped, not restricted to.
GoLimits ParseGo(std::string_view rest);

// The three numbers of XBoard's "level": moves per period, base time
// (minutes, or minutes:seconds) and increment in seconds.
struct LevelLimits {
    int64_t movesPerPeriod = 0;  // 0: the whole game (a negative count too)
    int64_t baseMs = 0;
    int64_t incrementMs = 0;
};

LevelLimits ParseLevel(std::string_view rest);

// A number of the GUI as the engine's int fields take it: held to the
// 32-bit range (the lowest value left out, so that it can be negated).
int ClampToInt32(int64_t value);

}  // namespace trvChess
