// Tivor core speed: perft of the standard positions, and a fixed-depth
// search over a fixed position set whose total leaf count is a signature of
// the search (any change to move order, pruning or evaluation changes it).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "chess/tivor/workblock.h"

namespace {

using namespace trvChess;

std::unique_ptr<TivorBlock> BlockAt(const char* fen) {
    auto b = std::make_unique<TivorBlock>();
    std::memcpy(b->text, fen, std::strlen(fen) + 1);
    b->command = TivorCmdSetPosition;
    TivorEntry(b.get());
    return b;
}

void Perft(benchmark::State& state, const char* fen, int depth) {
    auto b = BlockAt(fen);
    std::uint64_t nodes = 0;
    for (auto _ : state) {
        b->command = TivorCmdPerft;
        b->depth = depth;
        TivorEntry(b.get());
        nodes += b->plyCounts[depth - 1];
    }
    state.counters["leaves"] = static_cast<double>(b->plyCounts[depth - 1]);
    state.counters["nps"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}

void BM_TivorPerftStart6(benchmark::State& state) {
    Perft(state, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6);
}
BENCHMARK(BM_TivorPerftStart6)->Unit(benchmark::kMillisecond);

void BM_TivorPerftKiwipete5(benchmark::State& state) {
    Perft(state, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 5);
}
BENCHMARK(BM_TivorPerftKiwipete5)->Unit(benchmark::kMillisecond);

const char* const SearchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
};

// Iterations at depth 2 and 4 on each position.
void BM_TivorSearchDepth4(benchmark::State& state) {
    auto b = std::make_unique<TivorBlock>();
    std::uint64_t signature = 0;
    std::uint64_t nodes = 0;
    for (auto _ : state) {
        signature = 0;
        for (const char* fen : SearchPositions) {
            std::memcpy(b->text, fen, std::strlen(fen) + 1);
            b->command = TivorCmdSetPosition;
            TivorEntry(b.get());
            b->command = TivorCmdSearch;
            b->maxDepth = 6;
            TivorEntry(b.get());
            signature += b->nodeCount;
        }
        nodes += signature;
    }
    state.counters["signature"] = static_cast<double>(signature);
    state.counters["nps"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TivorSearchDepth4)->Unit(benchmark::kMillisecond);

}  // namespace
