// Think-time allocation of the application's own clock.
#pragma once

#include <cstdint>

namespace trvChess {

struct ThinkPlan {
    int64_t thinkMs = 0;      // time for this search
    int64_t ownTimeLeft = 0;  // the own clock after the plan (a new period adds its time)
    int fullMove = 0;         // the move counter of the time control after the plan
    bool fullMoveChanged = false;
};

struct ClockInput {
    int64_t ownTimeLeft = 0;
    int64_t movesPerPeriod = 0;  // 0: the whole game is one period
    int64_t baseTime = 0;        // time of one period (EPD run: time per position)
    int fullMove = 0;            // moves of the time control played so far
    bool epdRun = false;         // fixed time per test position
    bool clockFromGui = false;   // the GUI sent the clock for this move: a new
                                 // period's time is already in it
};

// The time for one search:
//  - EPD run: the base time (the own clock is set to 100 times it);
//  - otherwise (own time left - reserve) / moves still to play, where the
//    reserve is 50 ms once more than 100 ms are left and the moves still to
//    play are (moves per period - moves played + 2), or 40 without a period.
// When the move counter passes the period it wraps; when it reaches the
// period exactly a new period begins and, unless the GUI already counted it,
// its time is added to the own clock.
ThinkPlan PlanThinkTime(const ClockInput& in);

}  // namespace trvChess
