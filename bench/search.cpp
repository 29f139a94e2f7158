// Fixed-depth search speed of the own engine, and opening book load time.
//
// The search benchmark is the search signature (chess/engines/signature.h):
// its node count at depth 5 is pinned by a test. Run it in a release build:
// bench_search
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "chess/engines/engine_velmora.h"
#include "chess/engines/signature.h"

namespace {

using trvChess::clsEngineVelmora;

void SearchFixedDepth(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    auto engine = std::make_unique<clsEngineVelmora>(nullptr, "bench", nullptr);
    std::uint64_t total = 0;
    std::uint64_t first = 0;
    for (auto _ : state) {
        total = trvChess::SearchSignature(*engine, depth);
        if (first == 0) first = total;
        if (total != first) state.SkipWithError("node counts differ between runs");
    }
    state.counters["nodes"] = static_cast<double>(total);
    state.counters["nodes/s"] = benchmark::Counter(
        static_cast<double>(total) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The first fixed-depth search on a freshly sized table of range(0)
// megabytes (the program's memory= setting). The table is not set up yet:
// the search goes without it and starts its set-up, which the next sizing
// stops; compare 1024 with 16.
void FirstSearchOnFreshTable(benchmark::State& state) {
    trvChess::clsEngineShare share;
    auto engine = std::make_unique<clsEngineVelmora>(&share, "bench", nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        share.ResizeTT(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        benchmark::DoNotOptimize(trvChess::SearchSignature(*engine, 6));
    }
}

// Sizing a table of range(0) megabytes and the first search on it, timed
// together: what a program started with that memory= setting spends before
// its first answer (the table is set up beside the search, not before it).
void SizingAndFirstSearch(benchmark::State& state) {
    trvChess::clsEngineShare share;
    auto engine = std::make_unique<clsEngineVelmora>(&share, "bench", nullptr);
    for (auto _ : state) {
        share.ResizeTT(static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(trvChess::SearchSignature(*engine, 6));
    }
}

// Sizing a table of range(0) megabytes, its clearing included.
void ResizeTable(benchmark::State& state) {
    trvChess::clsEngineShare share;
    for (auto _ : state) {
        share.ResizeTT(static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(share.table);
    }
}

// A book file of 100,000 positions, loaded into an empty book.
void BookLoad(benchmark::State& state) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "velmora_bench_book.vbk").string();
    {
        trvChess::clsBook book;
        std::mt19937_64 random(12345);
        while (book.GetCount() < 100000)
            book.AddEntry(new trvChess::clsBookEntry(random(), 1 + static_cast<int>(random() % 50),
                                                     static_cast<int>(random() % 50),
                                                     static_cast<int>(random() % 20)));
        book.SaveToFile(path.c_str(), 0);
    }
    trvChess::clsBook book;
    for (auto _ : state) {
        if (!book.ReloadFromFile(path.c_str(), 0)) state.SkipWithError("book did not load");
        benchmark::DoNotOptimize(book.GetCount());
    }
    state.counters["entries"] = book.GetCount();
    std::remove(path.c_str());
}

}  // namespace

BENCHMARK(SearchFixedDepth)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstSearchOnFreshTable)->Arg(16)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(SizingAndFirstSearch)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(ResizeTable)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BookLoad)->Unit(benchmark::kMillisecond);
