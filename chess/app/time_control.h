// Think-time allocation of the application's own clock.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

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

// Clock arithmetic saturates at the int64 range: a GUI may send any number.
inline int64_t ClockAdd(int64_t a, int64_t b) {
    int64_t r;
    if (!__builtin_add_overflow(a, b, &r))
        return r;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}
inline int64_t ClockSub(int64_t a, int64_t b) {
    int64_t r;
    if (!__builtin_sub_overflow(a, b, &r))
        return r;
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}
inline int64_t ClockMul(int64_t a, int64_t b) {
    int64_t r;
    if (!__builtin_mul_overflow(a, b, &r))
        return r;
    return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

// The moves of the game the application has seen: the position it was set
// to (its side to move and full-move number) and the half-moves played since.
struct GameMoves {
    int startFullMove = 1;
    bool startBlack = false;
    int64_t halfMoves = 0;

    // A new position: its FEN fields, full-move number 1 when it has none.
    void Start(std::string_view fen);
    // Full-move number of the position now.
    int64_t FullMove() const { return startFullMove + (halfMoves + (startBlack ? 1 : 0)) / 2; }
    // The move of the time-control period of m moves that is to be played:
    // 1 to m, or the full-move number without a period.
    int64_t InPeriod(int64_t m) const { return m > 0 ? (FullMove() - 1) % m + 1 : FullMove(); }
};

}  // namespace trvChess
