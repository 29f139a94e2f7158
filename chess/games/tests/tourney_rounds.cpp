// The pairings of a tournament's games.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "chess/games/tourney.h"

using namespace trvChess;

TEST(TourneyRounds, Pairing) {
    using Pairs = std::vector<std::pair<int, int>>;
    EXPECT_EQ(PairGames(TourneyRoundRobin, 3), (Pairs{{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}}));
    EXPECT_EQ(PairGames(TourneyGauntlet, 3), (Pairs{{0, 1}, {0, 2}, {1, 0}, {2, 0}}));
    EXPECT_EQ(PairGames(TourneyLearning, 3), PairGames(TourneyGauntlet, 3));
    EXPECT_TRUE(PairGames(TourneyRoundRobin, 1).empty());
    EXPECT_TRUE(PairGames(TourneyRoundRobin, 0).empty());
    EXPECT_EQ(PairGames(TourneyRoundRobin, 5).size(), 20u);
    EXPECT_EQ(PairGames(TourneyGauntlet, 5).size(), 8u);
}
