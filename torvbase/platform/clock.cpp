/*
 * Reports elapsed time as the distance from one fixed monotonic origin, and sleeps through signal
 * interruptions.
 */
#include "torvbase/platform/clock.h"

#include <cerrno>
#include <ctime>

namespace torvbase::platform {

namespace {

std::int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

std::int64_t ClockOrigin() {
    // Set once, by whichever call comes first, so a reading taken during another global's
    // construction shares the same origin.
    static const std::int64_t origin = MonotonicNs();
    return origin;
}

// Fixes the origin while the process starts, not at the first reading.
[[maybe_unused]] const std::int64_t originAtStart = ClockOrigin();

}  // namespace

std::int64_t ProcessClockMs() {
    return (MonotonicNs() - ClockOrigin()) / 1000000LL;
}

void SleepMs(int ms) {
    if (ms <= 0) return;
    timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    // nanosleep stores the unslept time in left, so a retry waits only for the remainder.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace torvbase::platform
