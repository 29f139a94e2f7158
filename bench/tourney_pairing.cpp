// The schedule of a large round robin: every pairing of a thousand engines
// (999,000 games) computed from its game number, as the tournament does
// when it starts each game. The schedule itself holds two integers.
//
//   bench_tourney_pairing
#include <benchmark/benchmark.h>

#include <cstdint>

#include "chess/games/tourney_pairing.h"

namespace {

void PairingOfAThousandEngines(benchmark::State& state) {
    const trvChess::clsTourneyPairing pairing{trvChess::TourneyRoundRobin, 1000};
    std::int64_t sum = 0;
    for (auto _ : state) {
        for (std::int64_t k = 1; k <= pairing.Count(); ++k) {
            const auto [white, black] = pairing.Game(k);
            sum += white ^ black;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["games"] = static_cast<double>(pairing.Count());
    state.counters["games/s"] = benchmark::Counter(static_cast<double>(pairing.Count()) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.counters["schedule bytes"] = static_cast<double>(sizeof pairing);
}

}  // namespace

BENCHMARK(PairingOfAThousandEngines)->Unit(benchmark::kMillisecond);
