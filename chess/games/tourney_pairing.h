#pragma once
// The games of a tournament of n players as (White, Black) player indices,
// in the order the games are numbered. Round robin: every ordered pair, so
// each pair meets twice with the colours exchanged; gauntlet and learning:
// only the pairs that include the first player.
//
// A game's pairing is computed from its number, so the schedule holds
// nothing per game: a round robin of a thousand engines (999,000 games)
// costs no more memory than one of three, and only the games being played
// exist as objects.

#include <cstdint>
#include <utility>

#include "chess/games/tourney_file.h"

namespace trvChess {

struct clsTourneyPairing {
    int Type = TourneyRoundRobin;
    int Players = 0;

    // n(n - 1) for a round robin, 2(n - 1) otherwise; 0 below two players.
    std::int64_t Count() const;
    // Game k, 1 <= k <= Count(): White's and Black's player indices.
    std::pair<int, int> Game(std::int64_t k) const;
};

}  // namespace trvChess
