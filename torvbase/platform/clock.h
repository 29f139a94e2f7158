// Process clock and sleeping.
#pragma once

#include <cstdint>

namespace torvbase::platform {

// Wall-clock milliseconds since the process started, from a monotonic clock
// (never CPU time, so deadlines and game clocks follow real time).
std::int64_t ProcessClockMs();

// Sleeps the calling thread for ms milliseconds (nothing for ms <= 0).
void SleepMs(int ms);

}  // namespace torvbase::platform
