#include "chess/app/time_control.h"

namespace trvChess {

ThinkPlan PlanThinkTime(const ClockInput& in)
{
    ThinkPlan plan;
    plan.ownTimeLeft = in.ownTimeLeft;
    int64_t m = in.movesPerPeriod;
    int64_t c = in.fullMove;
    if (m > 0 && c > m) {
        c %= m;
        plan.fullMoveChanged = true;
    } else if (c >= 1 && c == m) {
        if (!in.clockFromGui)
            plan.ownTimeLeft += in.baseTime;
        c = 0;
        plan.fullMoveChanged = true;
    }
    plan.fullMove = static_cast<int>(c);

    if (in.epdRun) {
        plan.thinkMs = in.baseTime;
        plan.ownTimeLeft = in.baseTime * 100;
        return plan;
    }
    int64_t reserve = plan.ownTimeLeft > 100 ? 50 : 0;
    int64_t divisor = m != 0 ? m - c + 2 : 40;
    if (divisor < 1)
        divisor = 1;
    plan.thinkMs = (plan.ownTimeLeft - reserve) / divisor;
    return plan;
}

}  // namespace trvChess
