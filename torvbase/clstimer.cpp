/*
 * Measures milliseconds by adding the clock's progress since start_ to accumulated_, and can
 * append one report line to a file at destruction. The report prints accumulated_ as it stands,
 * and Elapsed is what adds to it.
 */
#include "torvbase/clstimer.h"

#include "torvbase/platform/clock.h"
#include "torvbase/platform/filesystem.h"

#include <cstdio>

namespace torvbase {

clsTimer::clsTimer() : clsTimer(EmptyString) {}

clsTimer::clsTimer(const clsString& reportFile)
    : Name(EmptyString), ReportFile(reportFile), start_(platform::ProcessClockMs()) {}

clsTimer::~clsTimer() {
    if (ReportFile.IsEmpty()) return;
    clsString line = ReportLine() + "\r\n";
    if (std::FILE* f = platform::OpenFile(ReportFile.GetText(), "ab+")) {
        std::fwrite(line.GetText(), 1, static_cast<std::size_t>(line.Length()), f);
        std::fclose(f);
    }
}

// Moves start_ up to now, so no interval counts twice: calls 100 and 250 ms after a start add 100
// and 150, and return 100 and 250.
std::int64_t clsTimer::Elapsed() {
    const std::int64_t now = platform::ProcessClockMs();
    accumulated_ += now - start_;
    start_ = now;
    return accumulated_;
}

std::int64_t clsTimer::Restart() {
    const std::int64_t result = (platform::ProcessClockMs() - start_) + accumulated_;
    accumulated_ = 0;
    count_ = 1;
    start_ = platform::ProcessClockMs();
    return result;
}

clsString clsTimer::ReportLine() const {
    clsString line(Name);
    line += "\t";
    line += clsString(count_);
    line += "\t";
    line += clsString(accumulated_);
    line += "\t";
    line += clsString(accumulated_);
    return line;
}

}  // namespace torvbase
