/*
 * Turns the clock state into a time for one search and sets up the move count of a game from a
 * FEN. PlanThinkTime first settles the move counter and any new period, then divides the time that
 * results.
 */
#include "chess/app/time_control.h"

#include "chess/app/text_util.h"

namespace trvChess {

ThinkPlan PlanThinkTime(const ClockInput& in) {
    ThinkPlan plan;
    plan.ownTimeLeft = in.ownTimeLeft;
    int64_t m = in.movesPerPeriod;
    int64_t c = in.fullMove;
    if (m > 0 && c > m) {
        c %= m;
        plan.fullMoveChanged = true;
    } else if (c >= 1 && c == m) {
        if (!in.clockFromGui)
            plan.ownTimeLeft = ClockAdd(plan.ownTimeLeft, in.baseTime);
        c = 0;
        plan.fullMoveChanged = true;
    }
    plan.fullMove = static_cast<int>(c);

    if (in.epdRun) {
        plan.thinkMs = in.baseTime;
        plan.ownTimeLeft = ClockMul(in.baseTime, 100);
        return plan;
    }
    // With 2000 ms left and no period this gives (2000 - 50) / 40 = 48 ms; at move 10 of 40 the
    // divisor would be 40 - 10 + 2 = 32.
    int64_t reserve = plan.ownTimeLeft > 100 ? 50 : 0;
    int64_t divisor = m != 0 ? ClockAdd(ClockSub(m, c), 2) : 40;
    if (divisor < 1)
        divisor = 1;
    plan.thinkMs = ClockSub(plan.ownTimeLeft, reserve) / divisor;
    return plan;
}

void GameMoves::Start(std::string_view fen) {
    // Placement, side, castling, en passant, half-move clock, full-move number.
    const std::vector<std::string_view> fields = apptext::Words(fen);
    startBlack = fields.size() > 1 && apptext::EqualsNoCase(fields[1], "b");
    const int number = fields.size() > 5 ? apptext::LeadingInt32(fields[5]) : 1;
    startFullMove = number >= 1 ? number : 1;
    halfMoves = 0;
}

}  // namespace trvChess
