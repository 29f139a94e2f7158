// Tivor core speed: perft of the standard positions, and a fixed-depth
// search over a fixed position set whose total leaf count is a signature of
// the search (any change to move order, pruning or evaluation changes it).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "stockfish_peer.h"
#include "chess/engines/engine_interface.h"
#include "chess/tivor/signature.h"
#include "chess/tivor/workblock.h"

namespace {

using namespace trvChess;

// Returns a block, owned by the caller, whose position is already set. TivorEntry is driven
// through the block: inputs and the command are written first, then the call is made. The text
// must fit b->text together with its NUL, which the +1 copies.
std::unique_ptr<TivorBlock> BlockAt(const char* fen) {
    auto b = std::make_unique<TivorBlock>();
    std::memcpy(b->text, fen, std::strlen(fen) + 1);
    b->command = TivorCmdSetPosition;
    TivorEntry(b.get());
    return b;
}

// The position is set once, outside the timed loop, so only the counting is measured. depth must
// be at least 1, since the result is read at depth - 1.
void Perft(benchmark::State& state, const char* fen, int depth) {
    auto b = BlockAt(fen);
    std::uint64_t nodes = 0;
    for (auto _ : state) {
        // BlockAt leaves TivorCmdSetPosition here, so the command has to be replaced before the
        // entry is called.
        b->command = TivorCmdPerft;
        b->depth = depth;
        TivorEntry(b.get());
        nodes += b->plyCounts[depth - 1];
    }
    // The count of one run, while nodes sums all iterations for the rate; depth 6 reads
    // plyCounts[5].
    state.counters["leaves"] = static_cast<double>(b->plyCounts[depth - 1]);
    state.counters["nps"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}

void BM_TivorPerftStart6(benchmark::State& state) {
    Perft(state, StartFen, 6);
}
BENCHMARK(BM_TivorPerftStart6)->Unit(benchmark::kMillisecond);

void BM_TivorPerftKiwipete5(benchmark::State& state) {
    Perft(state, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 5);
}
BENCHMARK(BM_TivorPerftKiwipete5)->Unit(benchmark::kMillisecond);

// Initialising this constant registers the comparison before main runs; the comma operator drops
// the call's result and yields true.
const bool sideBySide = (perfbench::RegisterSideBySide("TivorPerft",
                                                       [](const perfbench::PerftPosition& p) {
                                                           // One block serves every call, so calls must not
                                                           // overlap. Setting the position anew each time keeps
                                                           // the previous one out of the count.
                                                           static const auto b = std::make_unique<TivorBlock>();
                                                           std::memcpy(b->text, p.fen, std::strlen(p.fen) + 1);
                                                           b->command = TivorCmdSetPosition;
                                                           TivorEntry(b.get());
                                                           b->command = TivorCmdPerft;
                                                           b->depth = p.depth;
                                                           TivorEntry(b.get());
                                                           return b->plyCounts[p.depth - 1];
                                                       }),
                         true);

// The search signature (chess/tivor/signature.h), pinned by a test.
void BM_TivorSearchSignature(benchmark::State& state) {
    auto b = std::make_unique<TivorBlock>();
    std::uint64_t signature = 0;
    std::uint64_t nodes = 0;
    for (auto _ : state) {
        // The signature shown is that of the last pass, not a sum; nodes adds up the passes for
        // the rate.
        signature = TivorSearchSignature(*b);
        nodes += signature;
    }
    state.counters["signature"] = static_cast<double>(signature);
    state.counters["nps"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TivorSearchSignature)->Unit(benchmark::kMillisecond);

}  // namespace
