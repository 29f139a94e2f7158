// The first move of a fresh program on a short clock: the time from "go" to
// "bestmove" as a GUI sees it, with the own engine and the table size of
// range(0) megabytes (0: the default size). Every iteration starts the
// program anew: uci, isready, position startpos moves e2e4, then
// go wtime 300 btime 300.
//
// The counters give the program's resident size in KiB when it has just
// started ("idle_kib"), after its readyok ("ready_kib") and after the move,
// the slowest of the moves and the time from "isready" to "readyok".
// VELMORA_PROGRAM names another build of the program to measure instead.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "torvbase/platform/process.h"

namespace {

using torvbase::platform::ChildProcess;
using Clock = std::chrono::steady_clock;

std::string ProgramPath() {
    const char* other = std::getenv("VELMORA_PROGRAM");
    return other && *other ? other : VELMORA_EXE;
}

double ResidentKiB(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6));
    return 0;
}

// A started program and the lines it writes.
class Program {
public:
    explicit Program(const std::vector<std::string>& args) {
        started_ = child_.Start(ProgramPath(), args, "") == torvbase::platform::StartResult::Started;
    }
    ~Program() { child_.Stop(1000, 1000); }

    bool Started() const { return started_; }
    int Pid() const { return child_.Pid(); }
    bool Send(const std::string& line) {
        const std::string text = line + "\n";
        return child_.WriteInput(text.data(), text.size());
    }
    // Reads until a line that begins with the prefix; false when the output
    // ends or nothing comes for ten seconds.
    bool WaitFor(const std::string& prefix) {
        for (;;) {
            for (size_t lf; (lf = pending_.find('\n')) != std::string::npos;) {
                const bool found = pending_.compare(0, prefix.size(), prefix) == 0;
                pending_.erase(0, lf + 1);
                if (found)
                    return true;
            }
            char buffer[4096];
            const long n = child_.ReadOutput(buffer, sizeof buffer, 10000);
            if (n <= 0)
                return false;
            pending_.append(buffer, static_cast<size_t>(n));
        }
    }

private:
    ChildProcess child_;
    bool started_ = false;
    std::string pending_;
};

void FirstMove(benchmark::State& state) {
    std::vector<std::string> args{"-engine=velmora"};
    if (state.range(0) > 0)
        args.push_back("memory=" + std::to_string(state.range(0)));
    double idle = 0, ready = 0, after = 0, slowest = 0, readyMs = 0;
    for (auto _ : state) {
        Program program(args);
        if (!program.Started() || !program.Send("uci") || !program.WaitFor("uciok")) {
            state.SkipWithError("the program did not start");
            return;
        }
        idle += ResidentKiB(program.Pid());
        const Clock::time_point asked = Clock::now();
        if (!program.Send("isready") || !program.WaitFor("readyok")) {
            state.SkipWithError("no readyok");
            return;
        }
        readyMs += std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
        ready += ResidentKiB(program.Pid());
        program.Send("position startpos moves e2e4");
        const Clock::time_point go = Clock::now();
        program.Send("go wtime 300 btime 300");
        if (!program.WaitFor("bestmove")) {
            state.SkipWithError("no bestmove");
            return;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - go).count();
        state.SetIterationTime(seconds);
        slowest = std::max(slowest, seconds * 1000);
        after += ResidentKiB(program.Pid());
        program.Send("quit");
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["idle_kib"] = idle / runs;
    state.counters["ready_kib"] = ready / runs;
    state.counters["after_kib"] = after / runs;
    state.counters["slowest_ms"] = slowest;
    state.counters["readyok_ms"] = readyMs / runs;
}

}  // namespace

BENCHMARK(FirstMove)->Arg(0)->Arg(1024)->Arg(4096)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);
