#pragma once
// clsPlayer: one participant of a tournament (an engine described by the
// tournament file) or of a learning run (a candidate soul). Games running at
// the same time add their points to a player, so the score has its own lock.
// clsSortPlayer: a player as a collection key, so that a keyed collection of
// players sorts by score, best first.

#include <atomic>
#include <cstdint>

#include "torvbase/clscollection.h"
#include "torvbase/clscstrings.h"
#include "torvbase/clsmutex.h"
#include "torvbase/clsstring.h"
#include "torvbase/clsvariant.h"

namespace trvChess {

class clsEngineInterface;

class clsPlayer {
public:
    using clsString = torvbase::clsString;

    // engine: not owned.
    clsPlayer(const clsString& name, clsEngineInterface* engine);
    clsPlayer(const clsPlayer&) = delete;
    clsPlayer& operator=(const clsPlayer&) = delete;

    // Adds points under the lock; the new score, or 0 (score unchanged) when
    // the lock fails.
    int AddScore(int points);
    // The score read under the lock; 0 when the lock fails.
    int Score();
    // Sets the score under the lock.
    void SetScore(int value);

    // "<id>=" and the parameters in decimal joined by TAB; the id is a
    // counter given to each player when it is built.
    clsString SoulLine() const;
    // "'<name>'" TAB score TAB the engine's soul text (empty without an engine).
    clsString ToString();
    // The learning step toward the best candidate: one draw per value of
    // best (draw: the shared generator when null); see learning.h.
    void LearnFrom(const clsPlayer& best, std::uint64_t (*draw)() = nullptr);

    torvbase::clsMutex Lock;
    torvbase::clsCInts Parameters;
    std::int32_t ScoreValue = 0;  // guarded by Lock
    bool Protected = false;
    clsString Name;
    clsEngineInterface* Engine = nullptr;
    clsString Protocol;
    clsString EngineFileName;
    clsString ParametersText;
    const std::int64_t Id;
};

class clsSortPlayer : public torvbase::clsVariantInt {
public:
    explicit clsSortPlayer(clsPlayer* player) : Player(player) {}

    torvbase::clsVariant* Clone() const override;
    // The other player's score minus this one's (so an ascending sort puts
    // the best first); 0 when either side is not a player key.
    int Compare(const torvbase::clsVariant& other) const override;

    clsPlayer* Player;  // not owned
};

// Sorts a collection of players best first: every node gets a clsSortPlayer
// key on its own item, then the collection is sorted by key.
void RankPlayers(torvbase::clsCollection<clsPlayer>& players);

}  // namespace trvChess
