// The built program run to its end under /bin/sh, for the tests of its exit
// status: lines go in one at a time, each after the output has shown what
// the one before it waits for.
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "torvbase/platform/process.h"

namespace apptest {

struct ProgramRun {
    std::string output;
    int status = -1;  // -1: the program did not end in time
};

// A line to send and the text the output holds once it has been handled
// (empty: nothing is awaited).
struct Exchange {
    std::string send;
    std::string awaited;
};

// prefix: shell words before the program (such as "ulimit -f 0; ").
inline ProgramRun RunProgram(const std::string& folder, const std::string& arguments,
                             const std::vector<Exchange>& exchanges, int timeoutMs, const std::string& prefix = "") {
    ProgramRun run;
    torvbase::platform::ChildProcess child;
    const std::string command = prefix + "\"" + std::string(VELMORA_EXE) + "\" " + arguments + "; echo \"exit=$?\"";
    if (child.Start("/bin/sh", {"-c", command}, folder) != torvbase::platform::StartResult::Started)
        return run;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    std::size_t seen = 0;  // output looked at for what is awaited
    // Reads until the output holds text after what was seen (or, for an
    // empty text, until it ends).
    auto readUntil = [&](const std::string& text) {
        for (;;) {
            const std::size_t at = text.empty() ? std::string::npos : run.output.find(text, seen);
            if (at != std::string::npos) {
                seen = at + text.size();
                return true;
            }
            if (std::chrono::steady_clock::now() >= end)
                return false;
            const long n = child.ReadOutput(buffer, sizeof buffer, 50);
            if (n < 0)
                return text.empty();
            run.output.append(buffer, static_cast<size_t>(n));
        }
    };
    for (const Exchange& e : exchanges)
        if (!child.WriteInput((e.send + "\n").data(), e.send.size() + 1) ||
            (!e.awaited.empty() && !readUntil(e.awaited)))
            break;
    child.CloseInput();
    readUntil("");
    child.Stop(1000, 1000);
    const auto at = run.output.rfind("exit=");
    if (at != std::string::npos)
        run.status = std::atoi(run.output.c_str() + at + 5);
    return run;
}

}  // namespace apptest
