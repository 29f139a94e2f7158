#pragma once
// clsTourneyGame: one refereed game of a tournament, on a thread of its own.
// It creates both players' engines, keeps a clock for each side, relays every
// move to the other engine, checks every move on a referee board of its own
// and decides the end of the game; then it scores both players and writes
// the game log and the game as PGN.
//
// The tournament thread reads Finished, SideToMove and FullMoves while the
// game runs, and may abort it from its own thread (Abort): the result and the
// tags are changed only under the game's lock.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chess/engines/engine_velmora.h"
#include "chess/games/game.h"
#include "chess/games/tourney_console.h"
#include "chess/games/tourney_file.h"
#include "torvbase/clscstrings.h"
#include "torvbase/clsmutex.h"
#include "torvbase/clsthread.h"

namespace torvbase {
class clsTSafeOutput;
}

namespace trvChess {

class clsPlayer;

// Referee values of ResultFlags, by the side to move when it happens.
inline constexpr int ResultForfeit[2] = {0x002A, 0x0026};
inline constexpr int ResultCrash[2] = {0x400A, 0x4006};
inline constexpr int ResultIllegal[2] = {0x010A, 0x0102};
inline constexpr int ResultResign[2] = {0x004A, 0x0046};
inline constexpr int ResultDrawn = RESULT_DRAW;
// The mover's time ran out, but the other side cannot mate.
inline constexpr int ResultForfeitDrawn = RESULT_DRAW | RESULT_FORFEIT | RESULT_INSUFFICIENT;
inline constexpr int ResultRepetition = RESULT_DRAW | RESULT_REPETITION;
inline constexpr int ResultFiftyMoves = RESULT_DRAW | RESULT_FIFTY_MOVES;

class clsTourneyGame : public torvbase::clsThread, public clsGame {
public:
    using clsString = torvbase::clsString;

    // Milliseconds past its clock that a mover may use before it forfeits.
    static constexpr int ForfeitGraceMs = 50;
    // Half-moves without a capture or pawn move that draw the game.
    static constexpr int FiftyMovePlies = 100;

    clsTourneyGame(int number, const clsTourneyClock& clock, clsPlayer* white, clsPlayer* black,
                   const clsString& filePath, torvbase::clsTSafeOutput* output);
    ~clsTourneyGame() override;

    // Plays the game; true when it ended neither unfinished nor aborted.
    bool Run() override;
    // Empties moves, keys, log, counters and the abort request (tags too
    // unless keepTags); the result is unfinished again.
    void Clear(bool keepTags = false) override;

    // Sets the engine's clocks, starts it and waits until it is ready (or
    // the wait is over); then the new game is sent. The ready flag (false at
    // once when it could not be started: StartFailureReason says why).
    bool WaitReady(clsEngineInterface& engine, int side);
    // A line of the game log: "W", "B" or "-" for side 0, 1 or 2, TAB, text.
    void Log(int side, const clsString& text);
    // The log file (path with ".log") and the PGN file (".pgn"); false when
    // a file could not be written (or there is no path).
    bool SaveFiles();

    // From any thread: ends the game as aborted at its next pass (a game not
    // started yet is marked aborted and will not play).
    void Abort();
    bool AbortRequested() const { return abort_.load(); }
    // The result flags, read under the lock.
    int CurrentResult();
    // SetResult under the lock.
    void SetResultLocked(int flags);
    // A tag set by name under the lock (replaced in place or appended); line
    // breaks in the value become blanks, as a tag value is one line.
    void SetTag(const clsString& name, const clsString& value);
    clsString GetTag(const clsString& name);
    // A copy of the game log lines.
    std::vector<clsString> LogLines();

    torvbase::clsTSafeOutput* Output;
    // The console lines of the game (its tournament's form).
    clsTourneyConsole Console;
    const int GameNumber;
    std::atomic<int> SideToMove{0};
    std::atomic<int> FullMoves{0};
    std::atomic<bool> Finished{false};
    // Called on the game's thread once Finished is set (the scheduler's wake-up).
    std::function<void()> OnFinished;
    // Whether the last SaveFiles wrote both files.
    std::atomic<bool> FilesWritten{false};
    // Whether the game was aborted because an engine could not be started
    // (a thread or a program of its own).
    std::atomic<bool> EngineStartFailed{false};
    clsTourneyClock Clock;
    clsPlayer* White;
    clsPlayer* Black;
    std::vector<std::uint64_t> PositionKeys;
    clsString FilePath;
    bool Echo = false;

    // Waits of the engine start; tests shorten them.
    int StartWaitMs = 10000;           // until the child program runs
    int UciReadyWaitMs = 20000;        // "uciok" / "readyok"
    int XBoardReadyWaitMs = 2000;      // "done=1" after "protover 2", "pong" after "new"
    int XBoardFeaturesWaitMs = 20000;  // "done=1" after "done=0"
    // An XBoard engine that has said nothing this long after "protover 2"
    // gets a few empty lines, again after each pause while it is silent, up
    // to a bound in all (clsExternalEngine::NudgeSilentStart).
    static constexpr int NudgeAfterMs = 100;
    static constexpr int NudgeEveryMs = 50;

    // The engine that plays for the player in this game (not started).
    std::unique_ptr<clsEngineInterface> CreateEngine(const clsPlayer& player);

    // Lines of the mover read in one pass before its clock is looked at again.
    static constexpr int LinesPerPass = 256;

private:
    // A line an engine sent and the referee has taken but not yet handled;
    // parsed when it is already a reply (the embedded engine's).
    struct Pending {
        clsString Text;
        std::int64_t ArrivedMs = 0;
        bool Parsed = false;
    };

    void Play(clsEngineInterface* engines[2]);
    // Frees the log, moves and keys of a game whose files are written.
    void ReleaseRecord();
    // The next line of a side's engine (the oldest taken first); false when
    // none has come.
    bool NextLine(int side, clsEngineInterface& engine, Pending& line);
    bool HasPending(int side, clsEngineInterface& engine);
    // The reply a line stands for (empty for lines not for the referee).
    static clsString ReplyOf(clsEngineInterface& engine, const Pending& line);
    void Forfeit(int side, std::int64_t elapsed);
    // The result a resignation or claim of the waiting side gives; 1 for none.
    int WaitingSideResult(clsEngineInterface& waiting, int side);
    // Handles one reply of the mover; true when the move passed to the
    // other side or the game ended.
    bool HandleReply(clsEngineInterface* engines[2], const clsString& reply, std::int64_t elapsed);
    // Plays the reply word; the result, and the move in coordinates when legal.
    int PlayMove(const clsString& word, clsString& move);
    int DrawClaim() const;
    // The result a side claims ("1/2-1/2", or its own loss); 1 for others.
    int Claim(int side, const clsString& argument) const;
    // Sets the result (unless already set) and logs it.
    void EndGame(int result);
    void HandToNextMover(clsEngineInterface* engines[2], const clsString& move);
    void SetClocks(clsEngineInterface& engine, int side);
    void Score();
    bool Stopping();
    // When the engine of the side could not be started (its thread or its
    // program): the game is aborted with the reason said; true then.
    bool AbortIfUnstartable(int side, clsEngineInterface& engine);

    torvbase::clsMutex lock_;     // result flags and tags
    torvbase::clsMutex logLock_;  // game log
    torvbase::clsCStrings log_;
    // The referee's board, only while the game is played.
    std::unique_ptr<clsEngineVelmora> referee_;
    std::deque<Pending> pending_[2];
    std::atomic<bool> abort_{false};
    std::int64_t clock_[2] = {0, 0};
    std::int64_t moveStart_ = 0;
    int halfMoveClock_ = 0;
};

}  // namespace trvChess
