// Think-time allocation from the application's own clock.
#include <gtest/gtest.h>

#include "chess/app/time_control.h"
#include "chess/engines/engine_interface.h"

using namespace trvChess;

// Checks the arithmetic that turns a clock reading into time for one move, with no engine and no
// running clock. Rows of inputs go through PlanThinkTime and the returned plan is compared with
// numbers worked out by hand. The same function is then driven to the ends of int64_t, together
// with the saturating helpers for clock sums. The last test covers the move counting by which a
// time period is measured. Rows share no state, so their order is free.
TEST(ThinkTime, TableOfClocks) {
    struct Case {
        const char* what;
        ClockInput in;
        int64_t think;
        int64_t ownAfter;
        int fullMove;
        bool changed;
    };
    // Above 100 ms a reserve of 50 is taken off before dividing, so 300000 gives 299950 / 40 =
    // 7498, while 100 gives 100 / 40 = 2. With a period the divisor is the moves left in it plus
    // 2: at move 45 of 40 the counter wraps to 5, and 40 - 5 + 2 = 37.
    const Case cases[] = {
        {"fresh game", {300000, 0, 0, 0, false, false}, 7498, 300000, 0, false},
        {"100 ms left: no reserve", {100, 0, 0, 0, false, false}, 2, 100, 0, false},
        {"101 ms left: reserve", {101, 0, 0, 0, false, false}, 1, 101, 0, false},
        {"negative clock", {-500, 0, 0, 0, false, false}, -12, -500, 0, false},
        {"new period begins", {1000, 40, 300000, 40, false, false}, (301000 - 50) / 42, 301000, 0, true},
        {"GUI already counted the period", {1000, 40, 300000, 40, false, true}, (1000 - 50) / 42, 1000, 0, true},
        {"counter wraps", {60000, 40, 300000, 45, false, false}, (60000 - 50) / 37, 60000, 5, true},
        {"last move of a period", {6000, 40, 300000, 39, false, false}, (6000 - 50) / 3, 6000, 39, false},
        {"EPD run", {123, 0, 60000, 7, true, false}, 60000, 6000000, 7, false},
        {"negative period never divides by zero", {1000, -3, 0, 0, false, false}, 950, 1000, 0, false},
    };
    for (const Case& c : cases) {
        ThinkPlan plan = PlanThinkTime(c.in);
        EXPECT_EQ(plan.thinkMs, c.think) << c.what;
        EXPECT_EQ(plan.ownTimeLeft, c.ownAfter) << c.what;
        EXPECT_EQ(plan.fullMove, c.fullMove) << c.what;
        EXPECT_EQ(plan.fullMoveChanged, c.changed) << c.what;
    }
}

TEST(ThinkTime, HugeClocksSaturate) {
    struct Case {
        const char* what;
        ClockInput in;
        int64_t think;
        int64_t ownAfter;
    };
    // Results that would overflow stop at the nearest limit instead of wrapping round: a full
    // clock plus a full period time stays INT64_MAX.
    const Case cases[] = {
        {"moves to go at the top", {60000, INT64_MAX, 0, 0, false, false}, 0, 60000},
        {"clock at the top", {INT64_MAX, 0, 0, 0, false, false}, (INT64_MAX - 50) / 40, INT64_MAX},
        {"clock at the bottom", {INT64_MIN, 0, 0, 0, false, false}, INT64_MIN / 40, INT64_MIN},
        {"period time on a full clock", {INT64_MAX, 40, INT64_MAX, 40, false, false}, (INT64_MAX - 50) / 42, INT64_MAX},
        {"EPD base time at the top", {0, 0, INT64_MAX, 0, true, false}, INT64_MAX, INT64_MAX},
    };
    for (const Case& c : cases) {
        ThinkPlan plan = PlanThinkTime(c.in);
        EXPECT_EQ(plan.thinkMs, c.think) << c.what;
        EXPECT_EQ(plan.ownTimeLeft, c.ownAfter) << c.what;
    }
    EXPECT_EQ(ClockAdd(INT64_MAX, 1), INT64_MAX);
    EXPECT_EQ(ClockAdd(INT64_MIN, -1), INT64_MIN);
    EXPECT_EQ(ClockSub(INT64_MIN, 1), INT64_MIN);
    // Negating INT64_MIN gives 2^63, one more than fits.
    EXPECT_EQ(ClockSub(0, INT64_MIN), INT64_MAX);
    EXPECT_EQ(ClockMul(INT64_MIN / 5, 10), INT64_MIN);
    EXPECT_EQ(ClockMul(-(INT64_MAX / 5), -10), INT64_MAX);
    EXPECT_EQ(ClockMul(-7, 10), -70);
}

TEST(ThinkTime, MovesOfTheGameAndOfThePeriod) {
    struct Case {
        const char* fen;
        int64_t halfMoves;
        int64_t fullMove;
        int64_t inPeriodOf40;
    };
    // The move number rises after Black's move, so from a Black-to-move start at 30 a single half
    // move already gives 31. Within a period it runs from 1 to 40: move 80 is 40, move 41 is 1
    // again.
    const Case cases[] = {
        {StartFen, 0, 1, 1},
        {StartFen, 1, 1, 1},
        {StartFen, 2, 2, 2},
        {StartFen, 78, 40, 40},
        {StartFen, 80, 41, 1},
        {StartFen, 158, 80, 40},
        {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 30", 0, 30, 30},
        {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 30", 1, 31, 31},
        {"4k3/8/8/8/8/8/4P3/4K3 b - -", 0, 1, 1},       // no counters
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 -7", 0, 1, 1},  // nonsense counter
        {"", 0, 1, 1},
    };
    for (const Case& c : cases) {
        GameMoves game;
        // A leftover count shows that Start resets it.
        game.halfMoves = 99;
        game.Start(c.fen);
        EXPECT_EQ(game.halfMoves, 0) << c.fen;
        game.halfMoves = c.halfMoves;
        EXPECT_EQ(game.FullMove(), c.fullMove) << c.fen << " +" << c.halfMoves;
        EXPECT_EQ(game.InPeriod(40), c.inPeriodOf40) << c.fen << " +" << c.halfMoves;
        // A period of 0 means no periods, so the number isn't wrapped.
        EXPECT_EQ(game.InPeriod(0), c.fullMove) << c.fen << " +" << c.halfMoves;
    }
}
