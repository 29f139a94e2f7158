// Reading "go" and "level" lines into plain limits.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "chess/app/go_limits.h"

using namespace trvChess;

namespace {

// Number texts beyond 64 bits are expected to stop at these two ends and not wrap round.
constexpr int64_t Max64 = std::numeric_limits<int64_t>::max();
constexpr int64_t Min64 = std::numeric_limits<int64_t>::min();
using Opt = std::optional<int64_t>;
// Stands for a limit that was not given, which differs from a limit of zero: "movetime 0" expects
// 0, an empty line expects None.
constexpr std::nullopt_t None = std::nullopt;

}  // namespace

// Every field is compared for every line, so each case also shows that an argument leaves the
// other limits untouched.
TEST(ParseGo, EveryArgument) {
    struct Case {
        const char* line;
        Opt wtime, btime, winc, binc, movetime;
        // This field has no absent state: 0 means not given, and a negative count such as -3 is
        // raised to 0 as well.
        int64_t movestogo;
        // A given depth is at least 1, so 0 and -7 both become 1. The word "infinite" sets depth
        // 64, and the later word wins: "infinite depth 5" ends at 5, "depth 5 infinite" at 64.
        Opt depth, nodes, mate;
        // A depth given after "infinite" changes the depth but does not clear this flag.
        bool infinite;
    };
    // Unknown words, and the moves after "searchmoves", are passed over until the next known
    // keyword. A missing or non-numeric value reads as 0, and "12x" reads as 12 from its leading
    // digits. Keywords ignore case, and blanks or tabs may repeat. Times and increments may be
    // negative and are kept so.
    const Case cases[] = {
        {"", None, None, None, None, None, 0, None, None, None, false},
        {"wtime 60000 btime 50000 winc 1000 binc 900", 60000, 50000, 1000, 900, None, 0, None, None, None, false},
        {"WTIME 5 Btime 6", 5, 6, None, None, None, 0, None, None, None, false},
        {"movetime 300", None, None, None, None, 300, 0, None, None, None, false},
        {"movetime 0", None, None, None, None, 0, 0, None, None, None, false},
        {"movestogo 30 wtime 60000", 60000, None, None, None, None, 30, None, None, None, false},
        {"movestogo -3", None, None, None, None, None, 0, None, None, None, false},
        {"depth 6", None, None, None, None, None, 0, 6, None, None, false},
        {"depth 0", None, None, None, None, None, 0, 1, None, None, false},
        {"depth -7", None, None, None, None, None, 0, 1, None, None, false},
        {"nodes 100000 mate 3", None, None, None, None, None, 0, None, 100000, 3, false},
        {"infinite", None, None, None, None, None, 0, 64, None, None, true},
        {"infinite depth 5", None, None, None, None, None, 0, 5, None, None, true},
        {"depth 5 infinite", None, None, None, None, None, 0, 64, None, None, true},
        {"ponder wtime 1 btime 2", 1, 2, None, None, None, 0, None, None, None, false},
        {"searchmoves e2e4 d2d4 depth 3", None, None, None, None, None, 0, 3, None, None, false},
        {"searchmoves e7e8q wtime 9", 9, None, None, None, None, 0, None, None, None, false},
        {"depth 3 depth 8", None, None, None, None, None, 0, 8, None, None, false},
        {"wtime", 0, None, None, None, None, 0, None, None, None, false},
        {"wtime abc btime 12x", 0, 12, None, None, None, 0, None, None, None, false},
        {"  wtime   700\tbtime 800 ", 700, 800, None, None, None, 0, None, None, None, false},
        {"bogus 5 wtime 4", 4, None, None, None, None, 0, None, None, None, false},
        {"wtime 99999999999999999999999 btime -99999999999999999999999", Max64, Min64, None, None, None, 0, None,
         None, None, false},
        {"wtime -5000 winc -20 movetime -1", -5000, None, -20, None, -1, 0, None, None, None, false},
        {"nodes 9223372036854775807 mate -2147483649", None, None, None, None, None, 0, None, Max64,
         -2147483649LL, false},
        {"movestogo 9999999999999999999", None, None, None, None, None, Max64, None, None, None, false},
        {"depth 99999999999999999999", None, None, None, None, None, 0, Max64, None, None, false},
    };
    for (const Case& c : cases) {
        // Values keep their 64 bits here: the mate of -2147483649, one below the 32-bit range,
        // must come back unchanged.
        const GoLimits go = ParseGo(c.line);
        EXPECT_EQ(go.whiteTime, c.wtime) << c.line;
        EXPECT_EQ(go.blackTime, c.btime) << c.line;
        EXPECT_EQ(go.whiteIncrement, c.winc) << c.line;
        EXPECT_EQ(go.blackIncrement, c.binc) << c.line;
        EXPECT_EQ(go.moveTime, c.movetime) << c.line;
        EXPECT_EQ(go.movesToGo, c.movestogo) << c.line;
        EXPECT_EQ(go.depth, c.depth) << c.line;
        EXPECT_EQ(go.nodes, c.nodes) << c.line;
        EXPECT_EQ(go.mate, c.mate) << c.line;
        EXPECT_EQ(go.infinite, c.infinite) << c.line;
    }
}

TEST(ParseLevel, PeriodBaseAndIncrement) {
    struct Case {
        const char* line;
        // The base is read as minutes or minutes:seconds and the increment as seconds with a
        // fraction; both are held in milliseconds. So "2:30" gives 150000 and "2.25" gives 2250.
        int64_t moves, baseMs, incrementMs;
    };
    // A fraction below one millisecond is dropped: 0.0625 s is 62.5 ms and gives 62. A negative
    // increment is kept, while a negative move count becomes 0. Missing fields are 0. The huge
    // base stops at 60000000000 ms, which is 1000000 minutes, whereas a huge increment goes to the
    // 64-bit ends.
    const Case cases[] = {
        {"40 5 0", 40, 300000, 0},
        {"0 2:30 12", 0, 150000, 12000},
        {"0 0:20 0", 0, 20000, 0},
        {"0 0:05 0.1", 0, 5000, 100},
        {"0 1 2.25", 0, 60000, 2250},
        {"0 1 0.0625", 0, 60000, 62},
        {"0 1 -0.5", 0, 60000, -500},
        {"-4 1 1", 0, 60000, 1000},
        {"", 0, 0, 0},
        {"40", 40, 0, 0},
        {"0 99999999999 99999999999999999999", 0, 60000000000LL, Max64},
        {"0 1 -99999999999999999999", 0, 60000, Min64},
    };
    for (const Case& c : cases) {
        const LevelLimits level = ParseLevel(c.line);
        EXPECT_EQ(level.movesPerPeriod, c.moves) << c.line;
        EXPECT_EQ(level.baseMs, c.baseMs) << c.line;
        EXPECT_EQ(level.incrementMs, c.incrementMs) << c.line;
    }
}

TEST(ClampToInt32, HoldsTheRange) {
    EXPECT_EQ(ClampToInt32(Max64), 2147483647);
    // The lower end is -2147483647, one above the smallest 32-bit value, so the range is symmetric
    // and a result can be negated without overflow. Even -2147483648, which would fit, is raised
    // by one.
    EXPECT_EQ(ClampToInt32(Min64), -2147483647);
    EXPECT_EQ(ClampToInt32(-2147483648LL), -2147483647);
    EXPECT_EQ(ClampToInt32(-12), -12);
}
