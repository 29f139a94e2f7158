/*
 * Builds players, changes and reads their scores under each player's own lock, and sorts players
 * by score. The keys RankPlayers sets read Score() while they are compared, so scores must stand
 * still during the sort. A lock that fails reads as 0 there and in ToString.
 */
#include "chess/games/player.h"

#include "chess/engines/engine_interface.h"

namespace trvChess {

using torvbase::clsString;

namespace {
// Atomic, so players built on several threads never share an id.
std::atomic<std::int64_t> NextPlayerId{1};
}

clsPlayer::clsPlayer(const clsString& name, clsEngineInterface* engine)
    : Name(name), Engine(engine), Id(NextPlayerId.fetch_add(1)) {}

int clsPlayer::AddScore(int points) {
    torvbase::clsMutexGuard guard(Lock);
    if (!guard) return 0;
    ScoreValue += points;
    return ScoreValue;
}

int clsPlayer::Score() {
    torvbase::clsMutexGuard guard(Lock);
    return guard ? ScoreValue : 0;
}

void clsPlayer::SetScore(int value) {
    torvbase::clsMutexGuard guard(Lock);
    if (guard) ScoreValue = value;
}

clsString clsPlayer::SoulLine() const {
    clsString line(static_cast<std::int64_t>(Id));
    line += "=";
    line += Parameters.GetAsText("\t");
    return line;
}

clsString clsPlayer::ToString() {
    clsString text = clsString("'") + Name + "'\t" + clsString(Score()) + "\t";
    if (Engine) text += Engine->SoulText();
    return text;
}

torvbase::clsVariant* clsSortPlayer::Clone() const {
    return new clsSortPlayer(Player);
}

int clsSortPlayer::Compare(const torvbase::clsVariant& other) const {
    const auto* o = dynamic_cast<const clsSortPlayer*>(&other);
    if (!Player || !o || !o->Player) return 0;
    // 30 points against 50 gives 20, so this player sorts after. Each Score() releases its lock
    // before the next is taken: the two are never held together.
    return o->Player->Score() - Player->Score();
}

void RankPlayers(torvbase::clsCollection<clsPlayer>& players) {
    for (int i = 0; i < players.Count; ++i)
        if (auto* node = players.GetNodeAt(i)) node->SetKey(clsSortPlayer(node->Item));
    players.Sort();
}

}  // namespace trvChess
