// The search signature of the own engine: a fixed set of middlegame positions
// searched to a fixed depth by an engine without a transposition table. The
// total node count changes exactly when what the search does changes, so a
// change that claims to leave the search alone can prove it (the benchmark
// reports the count, a test pins it).
#pragma once

#include <cstdint>

namespace trvChess {

class clsEngineInterface;

inline constexpr const char* const SignaturePositions[] = {
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r2q1rk1/pp2bppp/2n1bn2/3p4/3P4/2NBBN2/PP3PPP/R2Q1RK1 w - - 0 11",
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 9 13",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/2P2N1P/PPB2PP1/RNBQR1K1 w - - 1 12",
    "rnbq1rk1/ppp1bppp/4pn2/3p4/2PP4/5NP1/PP2PPBP/RNBQ1RK1 b - - 3 5",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
};

inline constexpr int SignatureDepth = 5;

// Searches each signature position to the depth; the total node count.
std::uint64_t SearchSignature(clsEngineInterface& engine, int depth = SignatureDepth);

}  // namespace trvChess
