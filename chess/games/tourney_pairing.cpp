#include "chess/games/tourney_pairing.h"

namespace trvChess {

std::int64_t clsTourneyPairing::Count() const {
    if (Players < 2) return 0;
    const std::int64_t others = Players - 1;
    return Type == TourneyRoundRobin ? Players * others : 2 * others;
}

std::pair<int, int> clsTourneyPairing::Game(std::int64_t k) const {
    const std::int64_t others = Players - 1;
    const std::int64_t index = k - 1;
    if (Type == TourneyRoundRobin) {
        // White i meets every j != i in turn: the (n - 1) games of White i
        // come before those of White i + 1.
        const int white = static_cast<int>(index / others);
        const int rest = static_cast<int>(index % others);
        return {white, rest < white ? rest : rest + 1};
    }
    // The first player with White against each other one, then each other
    // one with White against it.
    if (index < others) return {0, static_cast<int>(index + 1)};
    return {static_cast<int>(index - others + 1), 0};
}

}  // namespace trvChess
