// Fixed-depth search speed of the own engine, and opening book load time.
//
// The search benchmark searches a fixed set of middlegame positions to a
// fixed depth on an engine without a transposition table. Its total node
// count is a signature of the search: a change that alters it changed what
// the search does. Run it in a release build:  bench_search
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "chess/engines/engine_velmora.h"

namespace {

using trvChess::clsEngineVelmora;

constexpr const char* kPositions[] = {
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r2q1rk1/pp2bppp/2n1bn2/3p4/3P4/2NBBN2/PP3PPP/R2Q1RK1 w - - 0 11",
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 9 13",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/2P2N1P/PPB2PP1/RNBQR1K1 w - - 1 12",
    "rnbq1rk1/ppp1bppp/4pn2/3p4/2PP4/5NP1/PP2PPBP/RNBQ1RK1 b - - 3 5",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
};

void SearchFixedDepth(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  auto engine = std::make_unique<clsEngineVelmora>(nullptr, "bench", nullptr);
  std::uint64_t total = 0;
  std::uint64_t first = 0;
  for (auto _ : state) {
    total = 0;
    for (const char* fen : kPositions) {
      engine->SetPositionText(fen);
      std::uint64_t nodes = 0;
      benchmark::DoNotOptimize(engine->SearchFixedDepth(depth, nodes));
      total += nodes;
    }
    if (first == 0) first = total;
    if (total != first) state.SkipWithError("node counts differ between runs");
  }
  state.counters["nodes"] = static_cast<double>(total);
  state.counters["nodes/s"] = benchmark::Counter(
      static_cast<double>(total) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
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
BENCHMARK(BookLoad)->Unit(benchmark::kMillisecond);
