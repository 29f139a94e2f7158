#pragma once
// clsEmbeddedPlayer: the program's own engine as a tournament player. The
// referee drives every player through the same UCI dialogue; this engine
// takes those lines itself instead of a child process: "position" sets its
// board, "go" starts a search timed from the clocks in the line, and
// ReadReply answers "move <best>" once the search has ended or its time is
// up. No search outlives the game: the destructor stops a running one.

#include <cstdint>

#include "chess/engines/engine_velmora.h"

namespace trvChess {

class clsEmbeddedPlayer : public clsEngineVelmora {
public:
    // Without a transposition table; owner: the game whose log gets traces.
    clsEmbeddedPlayer(const clsString& name, torvbase::clsTSafeOutput* output, clsTourneyGame* owner);
    ~clsEmbeddedPlayer() override;

    // Marks the engine started; the search thread starts only on "go".
    bool StartEngine() override;
    // Never stops by itself the way a crashed program does.
    bool IsStopped() override { return false; }
    // Handles a UCI line as a UCI engine would.
    void SendLine(const clsString& line) override;
    // "move <best>" when the search is over; empty while it runs or when none runs.
    clsString ReadReply() override;

    // Think time of one move for a clock: a share of the time left plus most
    // of the increment, never more than half the time left (at least 1 ms).
    static std::int64_t ThinkTime(std::int64_t ownMs, std::int64_t incrementMs);

private:
    void SetPositionFromLine(const clsString& rest);
    void StartSearch(const clsString& rest);
    clsString AnyLegalMove();

    bool searching_ = false;
    std::int64_t deadline_ = 0;
};

}  // namespace trvChess
