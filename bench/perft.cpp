// Perft leaves per second of the own engine's move generator, and the same
// counts side by side with Stockfish's `go perft` (the PerftVsStockfish cases).
//
// The full counts take seconds each; CI only builds this program. Run it by
// hand in a release build:  bench_perft --benchmark_filter=Perft
#include <benchmark/benchmark.h>

#include <memory>

#include "stockfish_peer.h"
#include "chess/engines/engine_interface.h"
#include "chess/engines/velmora_core.h"

namespace {

using trvChess::clsVelmoraCore;

void RunPerft(benchmark::State& state, const char* fen, int depth, std::uint64_t expected) {
    auto core = std::make_unique<clsVelmoraCore>();
    core->SetPositionFen(fen);
    std::uint64_t leaves = 0;
    for (auto _ : state) {
        leaves = core->Perft(depth, false);
        benchmark::DoNotOptimize(leaves);
    }
    if (leaves != expected) state.SkipWithError("wrong perft count");
    state.counters["leaves"] = static_cast<double>(leaves);
    state.counters["leaves/s"] =
        benchmark::Counter(static_cast<double>(leaves) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void PerftStartDepth6(benchmark::State& state) { RunPerft(state, trvChess::StartFen, 6, 119060324ULL); }

void PerftKiwipeteDepth5(benchmark::State& state) {
    RunPerft(state, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 193690690ULL);
}

// A quick one that any build can afford.
void PerftStartDepth4(benchmark::State& state) { RunPerft(state, trvChess::StartFen, 4, 197281ULL); }

const bool sideBySide = (perfbench::RegisterSideBySide("Perft",
                                                       [](const perfbench::PerftPosition& p) {
                                                           static const auto core = std::make_unique<clsVelmoraCore>();
                                                           core->SetPositionFen(p.fen);
                                                           return core->Perft(p.depth, false);
                                                       }),
                         true);

}  // namespace

BENCHMARK(PerftStartDepth6)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PerftKiwipeteDepth5)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PerftStartDepth4)->Unit(benchmark::kMillisecond);
