#include "chess/app/go_limits.h"

#include <algorithm>
#include <vector>

#include "chess/app/text_util.h"
#include "chess/app/time_control.h"

namespace trvChess {

using namespace apptext;

namespace {

bool IsMoveWord(std::string_view word) {
    return word.size() >= 4 && word[1] >= '1' && word[1] <= '8';
}

}  // namespace

GoLimits ParseGo(std::string_view rest) {
    GoLimits limits;
    const std::vector<std::string_view> words = Words(rest);
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string_view key = words[i];
        auto value = [&]() -> int64_t { return i + 1 < words.size() ? LeadingInt(words[++i]) : 0; };
        auto is = [&](const char* w) { return EqualsNoCase(key, w); };
        if (is("wtime")) {
            limits.whiteTime = value();
        } else if (is("btime")) {
            limits.blackTime = value();
        } else if (is("winc")) {
            limits.whiteIncrement = value();
        } else if (is("binc")) {
            limits.blackIncrement = value();
        } else if (is("movetime")) {
            limits.moveTime = value();
        } else if (is("movestogo")) {
            const int64_t v = value();
            limits.movesToGo = v > 0 ? v : 0;
        } else if (is("depth")) {
            const int64_t d = value();
            limits.depth = d < 1 ? 1 : d;
        } else if (is("nodes")) {
            limits.nodes = value();
        } else if (is("mate")) {
            limits.mate = value();
        } else if (is("infinite")) {
            limits.depth = 64;
            limits.infinite = true;
        } else if (is("searchmoves")) {
            while (i + 1 < words.size() && IsMoveWord(words[i + 1]))
                ++i;
        }
    }
    return limits;
}

LevelLimits ParseLevel(std::string_view rest) {
    WordReader words(rest);
    const std::string mps = words.Next();
    const std::string base = words.Next();
    const std::string inc = words.Next();
    LevelLimits level;
    const int64_t m = LeadingInt(mps);
    level.movesPerPeriod = m < 0 ? 0 : m;
    level.baseMs = ClockToSeconds(base) * 1000;
    level.incrementMs = ClockMul(LeadingInt(inc), 1000);
    return level;
}

int ClampToInt32(int64_t value) {
    return static_cast<int>(value > 2147483647 ? 2147483647 : value < -2147483647 ? -2147483647
                                                                                  : value);
}

}  // namespace trvChess
