// The pairings of a tournament's games.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "chess/games/tourney_pairing.h"

using namespace trvChess;

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// Game numbers run from 1 to Count(), both included, so a pairing without games gives an empty
// list. The list keeps the numbering order, so comparing it checks the order as well as the pairs.
Pairs AllGames(int type, int players) {
    const clsTourneyPairing pairing{type, players};
    Pairs games;
    for (std::int64_t k = 1; k <= pairing.Count(); ++k) games.push_back(pairing.Game(k));
    return games;
}

}  // namespace

// Three players give 3 * 2 = 6 round robin games but 2 * 2 = 4 in a gauntlet, where player 0 is in
// every game. Learning pairs like a gauntlet, and fewer than two players make no game.
TEST(TourneyRounds, Pairing) {
    struct Case {
        int type, players;
        Pairs games;
    } cases[] = {
        {TourneyRoundRobin, 3, {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}}},
        {TourneyGauntlet, 3, {{0, 1}, {0, 2}, {1, 0}, {2, 0}}},
        {TourneyLearning, 3, {{0, 1}, {0, 2}, {1, 0}, {2, 0}}},
        {TourneyRoundRobin, 2, {{0, 1}, {1, 0}}},
        {TourneyGauntlet, 2, {{0, 1}, {1, 0}}},
        {TourneyRoundRobin, 1, {}},
        {TourneyRoundRobin, 0, {}},
        {TourneyGauntlet, 1, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(AllGames(c.type, c.players), c.games) << c.type << " " << c.players;
}

TEST(TourneyRounds, EveryPairingOnceAtAnySize) {
    // Every ordered pair once, in order of White then Black, for sizes on
    // both sides of the small cases.
    for (int n : {4, 5, 17}) {
        SCOPED_TRACE(n);
        Pairs expected;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                if (i != j) expected.emplace_back(i, j);
        EXPECT_EQ(AllGames(TourneyRoundRobin, n), expected);
        const Pairs gauntlet = AllGames(TourneyGauntlet, n);
        // Player 0 meets each other player once with each colour: 8 games for n = 5.
        ASSERT_EQ(gauntlet.size(), static_cast<size_t>(2 * (n - 1)));
        for (const auto& [white, black] : gauntlet) EXPECT_TRUE((white == 0) != (black == 0));
        // The set drops repeats, so equal sizes mean that no pair came twice.
        const std::set<std::pair<int, int>> distinct(gauntlet.begin(), gauntlet.end());
        EXPECT_EQ(distinct.size(), gauntlet.size());
    }
}

TEST(TourneyRounds, AThousandEngines) {
    // 999,000 games from nothing held per game: the first and last of each
    // White, and the count beyond 32 bits for the largest player count.
    const clsTourneyPairing pairing{TourneyRoundRobin, 1000};
    EXPECT_EQ(pairing.Count(), 999000);
    EXPECT_EQ(pairing.Game(1), std::make_pair(0, 1));
    EXPECT_EQ(pairing.Game(999), std::make_pair(0, 999));
    EXPECT_EQ(pairing.Game(1000), std::make_pair(1, 0));
    EXPECT_EQ(pairing.Game(1001), std::make_pair(1, 2));
    // White w has the numbers w * 999 + 1 to w * 999 + 999. For White 500 the 500th opponent is
    // 499 and the 501st is 501, as the player itself is skipped.
    EXPECT_EQ(pairing.Game(500 * 999 + 500), std::make_pair(500, 499));
    EXPECT_EQ(pairing.Game(500 * 999 + 501), std::make_pair(500, 501)) << "no game against itself";
    EXPECT_EQ(pairing.Game(999000), std::make_pair(999, 998));
    EXPECT_EQ((clsTourneyPairing{TourneyGauntlet, 1000}.Game(1998)), std::make_pair(999, 0));
    // The product is about 4.6e18, which still fits a signed 64-bit count.
    EXPECT_EQ((clsTourneyPairing{TourneyRoundRobin, 2147483647}.Count()), 2147483647LL * 2147483646LL);
}
