// clsTimer: a millisecond stopwatch on the process clock (wall time from a
// monotonic clock), with an optional report line appended to a file when it
// is destroyed.
#pragma once

#include "torvbase/clsstring.h"

#include <cstdint>

namespace torvbase {

class clsTimer {
public:
    clsTimer();
    // reportFile: the file that receives ReportLine at destruction (none
    // when empty).
    explicit clsTimer(const clsString& reportFile);
    virtual ~clsTimer();

    // Milliseconds since construction or the last Restart.
    std::int64_t Elapsed();
    // The milliseconds so far; then starts again from 0.
    std::int64_t Restart();
    // name TAB count TAB accumulated TAB accumulated.
    clsString ReportLine() const;
    // Process-clock reading at the (re)start, in milliseconds.
    std::int64_t StartTime() const { return start_; }

    clsString Name;
    clsString ReportFile;

private:
    std::int64_t start_;
    std::int64_t accumulated_ = 0;
    std::int64_t count_ = 1;
};

}  // namespace torvbase
