// The first move of a fresh program on a short clock: the time from the
// GUI's asking for a move to the move as a GUI sees it, with the own engine
// and the table size of range(0) megabytes (0: the default size). Every
// iteration starts the program anew and speaks one of four dialogues
// (range(1)):
//   0  UCI with isready: uci, isready, position startpos moves e2e4, then
//      go wtime 300 btime 300;
//   1  UCI without isready: the same without isready;
//   2  XBoard with ping: xboard, protover 2, new, ping 1, level 40 5 0,
//      time 30, otim 30, then usermove e2e4;
//   3  XBoard without ping: the same without ping.
// A GUI need not ask for readiness, so every dialogue must keep its first
// move inside the clock.
//
// The counters give the slowest and the median of the moves, the program's
// resident size in KiB when it has just started ("idle_kib"), after its
// readyok or pong ("ready_kib", 0 without them) and after the move, and the
// time from "isready" or "ping" to its answer.
//
// FirstSearch gives the depth and nodes of a fresh program's first search
// with a table of range(0) megabytes (0: the default, 64): XBoard new, post,
// level 40 0:03 0, time 30, otim 30, go, a clock of 300 ms. Its counters are
// the shallowest and the median depth of the last thinking line, and the
// median of its nodes; the same search after the table's set-up ("later_")
// is the program's second go, after a ping.
// VELMORA_PROGRAM names another build of the program to measure instead.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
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
    // Reads until a line that begins with the prefix, keeping the lines
    // before it in lines when given; false when the output ends or nothing
    // comes for ten seconds.
    bool WaitFor(const std::string& prefix, std::vector<std::string>* lines = nullptr) {
        for (;;) {
            for (size_t lf; (lf = pending_.find('\n')) != std::string::npos;) {
                const bool found = pending_.compare(0, prefix.size(), prefix) == 0;
                if (lines && !found)
                    lines->push_back(pending_.substr(0, lf));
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

enum Dialogue : int { UciReady = 0,
                      UciBare = 1,
                      XBoardPing = 2,
                      XBoardBare = 3 };

// Sends the dialogue up to the request of the move; false with the error
// set when the program does not answer.
bool Prepare(benchmark::State& state, Program& program, int dialogue, double& readyMs, double& ready) {
    const bool xboard = dialogue == XBoardPing || dialogue == XBoardBare;
    const bool asks = dialogue == UciReady || dialogue == XBoardPing;
    const bool greeted = xboard ? program.Send("xboard") && program.Send("protover 2") && program.WaitFor("feature ")
                                : program.Send("uci") && program.WaitFor("uciok");
    if (!greeted) {
        state.SkipWithError("the program did not start");
        return false;
    }
    if (xboard)
        program.Send("new");
    if (asks) {
        const Clock::time_point asked = Clock::now();
        if (!program.Send(xboard ? "ping 1" : "isready") || !program.WaitFor(xboard ? "pong 1" : "readyok")) {
            state.SkipWithError("no answer to the readiness question");
            return false;
        }
        readyMs += std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
        ready += ResidentKiB(program.Pid());
    }
    if (xboard) {
        program.Send("level 40 5 0");
        program.Send("time 30");
        program.Send("otim 30");
    } else {
        program.Send("position startpos moves e2e4");
    }
    return true;
}

void FirstMove(benchmark::State& state) {
    std::vector<std::string> args{"-engine=velmora"};
    if (state.range(0) > 0)
        args.push_back("memory=" + std::to_string(state.range(0)));
    const int dialogue = static_cast<int>(state.range(1));
    const bool xboard = dialogue == XBoardPing || dialogue == XBoardBare;
    double idle = 0, ready = 0, after = 0, readyMs = 0;
    std::vector<double> moves;
    for (auto _ : state) {
        Program program(args);
        if (!program.Started()) {
            state.SkipWithError("the program did not start");
            return;
        }
        idle += ResidentKiB(program.Pid());
        if (!Prepare(state, program, dialogue, readyMs, ready))
            return;
        const Clock::time_point asked = Clock::now();
        program.Send(xboard ? "usermove e2e4" : "go wtime 300 btime 300");
        if (!program.WaitFor(xboard ? "move " : "bestmove")) {
            state.SkipWithError("no move");
            return;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - asked).count();
        state.SetIterationTime(seconds);
        moves.push_back(seconds * 1000);
        after += ResidentKiB(program.Pid());
        program.Send("quit");
    }
    const double runs = static_cast<double>(state.iterations());
    std::sort(moves.begin(), moves.end());
    const size_t n = moves.size();
    state.counters["slowest_ms"] = n ? moves.back() : 0;
    state.counters["median_ms"] = n == 0 ? 0 : n % 2 ? moves[n / 2]
                                                     : (moves[n / 2 - 1] + moves[n / 2]) / 2;
    state.counters["idle_kib"] = idle / runs;
    state.counters["ready_kib"] = ready / runs;
    state.counters["after_kib"] = after / runs;
    state.counters["ready_ms"] = readyMs / runs;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2]
                              : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Depth and nodes of the last thinking line ("depth score time nodes pv")
// before the move; false when there is none.
bool LastThinking(const std::vector<std::string>& lines, double& depth, double& nodes) {
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        int d = 0, score = 0;
        long time = 0;
        double n = 0;
        if (std::sscanf(line->c_str(), "%d %d %ld %lf", &d, &score, &time, &n) == 4) {
            depth = d;
            nodes = n;
            return true;
        }
    }
    return false;
}

// One search of a 300 ms clock from the start position: depth and nodes.
bool SearchOnce(Program& program, double& depth, double& nodes) {
    program.Send("new");
    program.Send("post");
    program.Send("level 40 0:03 0");
    program.Send("time 30");
    program.Send("otim 30");
    program.Send("go");
    std::vector<std::string> lines;
    return program.WaitFor("move ", &lines) && LastThinking(lines, depth, nodes);
}

void FirstSearch(benchmark::State& state) {
    std::vector<std::string> args{"-engine=velmora"};
    if (state.range(0) > 0)
        args.push_back("memory=" + std::to_string(state.range(0)));
    std::vector<double> depths, nodes, laterDepths, laterNodes;
    for (auto _ : state) {
        Program program(args);
        if (!program.Started()) {
            state.SkipWithError("the program did not start");
            return;
        }
        program.Send("xboard");
        program.Send("protover 2");
        double depth = 0, count = 0;
        if (!SearchOnce(program, depth, count)) {
            state.SkipWithError("no thinking line before the first move");
            return;
        }
        depths.push_back(depth);
        nodes.push_back(count);
        // A fresh table of the same size, given time for its set-up.
        program.Send("force");
        program.Send("memory " + std::to_string(state.range(0) > 0 ? state.range(0) : 64));
        benchmark::DoNotOptimize(program.Send("ping 1") && program.WaitFor("pong 1"));
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0) >= 1024 ? 1500 : 300));
        if (!SearchOnce(program, depth, count)) {
            state.SkipWithError("no thinking line before the second move");
            return;
        }
        laterDepths.push_back(depth);
        laterNodes.push_back(count);
        program.Send("quit");
    }
    state.counters["shallowest"] = depths.empty() ? 0 : *std::min_element(depths.begin(), depths.end());
    state.counters["depth"] = Median(depths);
    state.counters["nodes"] = Median(nodes);
    state.counters["later_shallowest"] =
        laterDepths.empty() ? 0 : *std::min_element(laterDepths.begin(), laterDepths.end());
    state.counters["later_depth"] = Median(laterDepths);
    state.counters["later_nodes"] = Median(laterNodes);
}

}  // namespace

BENCHMARK(FirstMove)
    ->ArgNames({"memory", "dialogue"})
    ->ArgsProduct({{0, 1024, 4096, 8192}, {UciReady, UciBare, XBoardPing, XBoardBare}})
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(FirstSearch)->ArgName("memory")->Arg(16)->Arg(0)->Arg(128)->Arg(1024)->Iterations(10)->Unit(benchmark::kMillisecond);
