// Think-time allocation from the application's own clock.
#include <gtest/gtest.h>

#include "chess/app/time_control.h"

using namespace trvChess;

TEST(ThinkTime, TableOfClocks)
{
    struct Case {
        const char* what;
        ClockInput in;
        int64_t think;
        int64_t ownAfter;
        int fullMove;
        bool changed;
    };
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
