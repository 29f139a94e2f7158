/*
 * Turns the GUI's search limit lines into plain values without touching an engine. A "go" line is
 * walked word by word, each keyword taking its value from the word after it, while a "level" line
 * is read by position. Limits that "go" does not mention stay unset, so a caller can tell a
 * missing one from a zero.
 */
#include "chess/app/go_limits.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "chess/app/text_util.h"
#include "chess/app/time_control.h"
#include "torvbase/text.h"

namespace trvChess {

using namespace apptext;
using torvbase::ascii::IsDigit;

namespace {

// The second character must be a rank digit, so "e2e4" passes while keywords such as "wtime" or
// "mate" do not. That is what ends the skipping after "searchmoves".
bool IsMoveWord(std::string_view word) {
    return word.size() >= 4 && word[1] >= '1' && word[1] <= '8';
}

// Milliseconds of a number of seconds with an optional fraction ("2", "0.1",
// "1.25", as XBoard GUIs send increments); digits past the third are dropped.
int64_t SecondsToMs(std::string_view text) {
    const int64_t whole = ClockMul(LeadingInt(text), 1000);
    const std::string_view number = Trim(text);
    // The sign is taken from the text because the whole part of "-0.5" is 0 and has lost it; the
    // result is -500.
    const bool negative = !number.empty() && number[0] == '-';
    std::size_t i = !number.empty() && (number[0] == '-' || number[0] == '+') ? 1 : 0;
    while (i < number.size() && IsDigit(number[i])) ++i;
    if (i >= number.size() || number[i] != '.') return whole;
    int64_t fraction = 0;
    // The first ++i steps over the point. For "1.25" the digits add 2 * 100 and 5 * 10, giving
    // 1250 in all; scale reaches 0 after three digits.
    for (int scale = 100; ++i < number.size() && IsDigit(number[i]) && scale > 0; scale /= 10)
        fraction += (number[i] - '0') * scale;
    // A saturated whole part stays as it is.
    if (whole == std::numeric_limits<int64_t>::max() || whole == std::numeric_limits<int64_t>::min()) return whole;
    return negative ? whole - fraction : whole + fraction;
}

}  // namespace

GoLimits ParseGo(std::string_view rest) {
    GoLimits limits;
    const std::vector<std::string_view> words = Words(rest);
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string_view key = words[i];
        // Advances i past the value, so the loop does not read it again as a keyword. At the end
        // of the line it gives 0 and i stays.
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
            // The last word wins for the depth only: "infinite depth 10" leaves depth 10 with
            // infinite still set, "depth 10 infinite" leaves 64.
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
    // "5:30" is 330 seconds and becomes 330000.
    level.baseMs = ClockToSeconds(base) * 1000;
    level.incrementMs = SecondsToMs(inc);
    return level;
}

int ClampToInt32(int64_t value) {
    // 3000000000 becomes 2147483647, and -2147483648 becomes -2147483647.
    return static_cast<int>(value > 2147483647 ? 2147483647 : value < -2147483647 ? -2147483647
                                                                                  : value);
}

}  // namespace trvChess
