// Latencies of the thread and process plumbing: a line through the guarded
// queue to another thread, and a line to a child process and back.
#include "torvbase/clsprotected.h"
#include "torvbase/clsredirectedchild.h"
#include "torvbase/clsthread.h"
#include "torvbase/platform/clock.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

using namespace torvbase;

namespace {

// A child on its own pump thread, as an external engine runs one.
class ChildPump : public clsThread, public clsRedirectedChild {
public:
    ~ChildPump() override { clsThread::Cancel(); }
    bool Run() override { return clsRedirectedChild::Run(); }
};

}  // namespace

// One line handed to a consumer thread that polls the queue.
static void BM_QueueHandOver(benchmark::State& state) {
    clsProtectedStrings to, back;
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        while (!stop.load()) {
            clsString s = to.Pop();
            if (s.IsEmpty())
                std::this_thread::yield();
            else
                back.Push(s);
        }
    });
    const clsString line("go wtime 300000 btime 300000");
    for (auto _ : state) {
        to.Push(line);
        clsString got;
        while ((got = back.Pop()).IsEmpty()) std::this_thread::yield();
        benchmark::DoNotOptimize(got.Length());
    }
    stop = true;
    echo.join();
}
BENCHMARK(BM_QueueHandOver);

// One line written to /bin/cat and read back through the pump.
static void BM_ChildRoundTrip(benchmark::State& state) {
    ChildPump child;
    child.ProgramPath = "/bin/cat";
    if (!child.Start()) {
        state.SkipWithError("cannot start the pump");
        return;
    }
    const auto until = platform::ProcessClockMs() + 2000;
    while (!child.IsChildRunning() && platform::ProcessClockMs() < until) platform::SleepMs(1);
    if (!child.IsChildRunning()) {
        state.SkipWithError("cannot start /bin/cat");
        return;
    }
    const clsString line("isready\n");
    for (auto _ : state) {
        child.WriteInput(line);
        clsString got;
        while ((got = child.ReadLine()).IsEmpty()) std::this_thread::yield();
        benchmark::DoNotOptimize(got.Length());
    }
    child.Terminate();
}
BENCHMARK(BM_ChildRoundTrip)->UseRealTime();
