/*
 * Fills candidate players with random soul values, moves a learner's values toward a better
 * player's, and writes values as soul lines for an engine or a file. CreateCandidates draws a
 * player's values before adding it to the collection. Randomness comes in through a draw function,
 * so a fixed sequence of draws gives repeatable values.
 */
#include "chess/games/learning.h"

#include "chess/engines/engine_velmora.h"
#include "chess/engines/souls.h"
#include "chess/games/player.h"
#include "torvbase/random.h"

namespace trvChess {

using torvbase::clsString;

clsString SoulFileLine(const clsString& name, const torvbase::clsCInts& values) {
    return name + "=" + values.GetAsText(" ");
}

// Counts the TABs, not the numbers: "5\t7\t" gives 2, but "5\t7" gives 1.
int SoulTextValueCount(const clsString& soulText) {
    int n = 0;
    for (int i = 0; i < soulText.Length(); ++i)
        if (soulText.GetText()[i] == '\t') ++n;
    return n;
}

void RandomCandidateValues(torvbase::clsCInts& values, int count, LearningDraw draw) {
    values.Clear(false);
    for (int i = 0; i < count; ++i) values.Add(static_cast<int>(RandomBelow(draw(), CandidateValueRange)));
}

void CreateCandidates(torvbase::clsCollection<clsPlayer>& candidates, int count, int n, clsEngineInterface* engine,
                      LearningDraw draw) {
    for (int c = 0; c < count; ++c) {
        auto* player = new clsPlayer(clsString("Player ") + clsString(static_cast<std::int64_t>(c)), engine);
        RandomCandidateValues(player->Parameters, n, draw);
        candidates.Add(clsSortPlayer(player), player);
    }
}

// One draw per index of the best player's values; one time in eight the
// learner's value moves by 100/105 of the distance to the best one's, kept
// within 0 and the largest value a soul may hold.
void LearnToward(clsPlayer& learner, const clsPlayer& best, LearningDraw draw) {
    const int limit = learner.Engine ? learner.Engine->GetParameterLimit() : SoulParameterLimit;
    const int count = best.Parameters.Count;
    for (int i = 0; i < count; ++i) {
        // Indexes past the learner's last value still use up a draw.
        const std::uint64_t r = draw();
        if (RandomBelow(r, 8) != 1 || i >= learner.Parameters.Count) continue;
        int* value = learner.Parameters.clsPCollection<int>::GetAt(i);
        if (!value) continue;
        // Integer division drops the fraction: a distance of 21 moves the value by 20, 2 by 1, and
        // 1 by 0, so learning stops one short of the best value. The product is 64-bit because it
        // could overflow an int.
        const std::int64_t d = (static_cast<std::int64_t>(best.Parameters.GetAt(i)) - *value) * 100 / 105;
        if (d == 0) continue;
        std::int64_t v = *value + d;
        if (v >= limit) v = limit - 1;
        if (v <= 0) v = 0;
        *value = static_cast<int>(v);
    }
}

void clsPlayer::LearnFrom(const clsPlayer& best, LearningDraw draw) {
    // A null draw is replaced here; LearnToward itself calls draw unchecked.
    LearnToward(*this, best, draw ? draw : torvbase::NextRandom);
}

void LoadPlayerSoul(clsEngineVelmora& engine, const clsPlayer& player) {
    // A player without values leaves the engine's soul as it was.
    if (player.Parameters.Count > 0) engine.ParseSoul(SoulFileLine(player.Name, player.Parameters));
}

bool AppendSoulLine(const clsString& path, const clsString& line) {
    return (line + "\r\n").SaveToFile(path, false);
}

}  // namespace trvChess
