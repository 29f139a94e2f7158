#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "chess/engines/engine_interface.h"
#include "chess/engines/velmora_core.h"

using namespace trvChess;

namespace {

// Unoptimised (sanitizer) builds stop at trees of five million leaves; release
// builds check every count of the table.
#if defined(__OPTIMIZE__)
constexpr bool kOptimised = true;
#else
constexpr bool kOptimised = false;
#endif

struct PerftCase {
    const char* fen;
    std::vector<std::uint64_t> counts;  // depth 1, 2, ...
};

const PerftCase kCases[] = {
    {StartFen, {20, 400, 8902, 197281, 4865609}},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", {48, 2039, 97862, 4085603}},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", {14, 191, 2812, 43238, 674624}},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", {6, 264, 9467, 422333}},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", {44, 1486, 62379, 2103487}},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", {46, 2079, 89890, 3894594}},
};

// Castling rights with rooks off their corners, promotions of both sides with
// knights to take, minor pieces only.
const PerftCase kMoreCases[] = {
    {"r3k2r/8/8/8/8/8/8/1R2K2R w Kkq - 0 1", {25, 567, 14095, 328965}},
    {"r3k1r1/8/8/8/8/8/8/R3K2R b KQq - 0 1", {25, 547, 13579, 316214}},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", {24, 496, 9483, 182838}},
    {"8/Pk6/8/8/8/8/6Kp/8 w - - 0 1", {11, 97, 887, 8048, 90606}},
    {"8/8/4k3/3Nn3/3nN3/4K3/8/8 w - - 0 1", {19, 289, 4442, 73584}},
    {"3k4/3pp3/8/8/8/8/3PP3/3K4 b - - 0 1", {7, 49, 378, 2902, 24122}},
};

// En passant that uncovers a check or is pinned, castling through attacked
// squares, a promotion that answers a check, a discovered check.
const PerftCase kTrickyCases[] = {
    {"8/8/1k6/2b5/2pP4/8/5K2/R7 b - d3 0 1", {12, 234, 3221, 61080, 824897}},
    {"8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1", {6, 136, 863, 20471, 117741}},
    {"4k3/8/8/2KPp2r/8/8/8/8 w - e6 0 1", {7, 101, 725, 12104, 82902}},
    {"4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1", {22, 363, 7899, 122635, 2887891}},
    {"4k3/8/8/8/8/8/3r4/R3K2R w KQ - 0 1", {22, 363, 7940, 123844, 2924203}},
    {"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", {44, 1494, 50509, 1720476}},
    {"2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", {11, 133, 1442, 19174, 266199}},
    {"8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", {29, 165, 5160, 31961, 1004658}},
};

class PerftTest : public ::testing::TestWithParam<PerftCase> {};

TEST_P(PerftTest, CountsMatchPublishedValues) {
    auto core = std::make_unique<clsVelmoraCore>();
    const PerftCase& c = GetParam();
    core->SetPositionFen(c.fen);
    const std::string before = core->GetPositionFen();
    for (size_t d = 1; d <= c.counts.size(); ++d) {
        if (!kOptimised && c.counts[d - 1] > 5000000) break;
        EXPECT_EQ(core->Perft(static_cast<int>(d), false), c.counts[d - 1]) << c.fen << " depth " << d;
        EXPECT_EQ(core->GetPositionFen(), before);
    }
}

// The "-nopopcnt" path: the portable count gives the same leaves.
TEST_P(PerftTest, PortableBitCountGivesTheSameCounts) {
    auto core = std::make_unique<clsVelmoraCore>();
    const PerftCase& c = GetParam();
    core->SetPositionFen(c.fen);
    const bool saved = PopCountEnabled;
    PopCountEnabled = false;
    for (size_t d = 1; d <= c.counts.size() && c.counts[d - 1] <= 500000; ++d)
        EXPECT_EQ(core->Perft(static_cast<int>(d), false), c.counts[d - 1]) << c.fen << " depth " << d;
    PopCountEnabled = saved;
}

INSTANTIATE_TEST_SUITE_P(StandardPositions, PerftTest, ::testing::ValuesIn(kCases));
INSTANTIATE_TEST_SUITE_P(MorePositions, PerftTest, ::testing::ValuesIn(kMoreCases));
INSTANTIATE_TEST_SUITE_P(TrickyPositions, PerftTest, ::testing::ValuesIn(kTrickyCases));

}  // namespace
