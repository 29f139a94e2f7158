#pragma once
// clsTourney: a tournament (round robin or gauntlet) described by an XML
// tournament file, run on a thread of its own. Its thread reads the file,
// builds one player per active engine and one game per pairing, plays every
// round with at most "threads" games at a time, keeps the tournament log and
// prints the final standings.
//
// Stopping (Cancel, the destructor) is cooperative: no game starts after it,
// running games end as aborted with their files written and their engines
// ended, and every thread is joined before it returns.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "chess/engines/engine_velmora.h"
#include "chess/games/player.h"
#include "chess/games/tourney_file.h"
#include "chess/games/tourney_game.h"
#include "torvbase/clscollection.h"
#include "torvbase/clscstrings.h"
#include "torvbase/clsmutex.h"
#include "torvbase/clsthread.h"
#include "torvbase/clstimer.h"
#include "torvbase/xml/clsxml.h"

namespace torvbase {
class clsTSafeOutput;
}

namespace trvChess {

inline constexpr char SoftwareName[] = "Velmora 3.1.27";

// The games of a tournament of n players as (White, Black) player indices,
// in the order the games are numbered. Round robin: every ordered pair, so
// each pair meets twice with the colours exchanged; gauntlet and learning:
// only the pairs that include the first player.
std::vector<std::pair<int, int>> PairGames(int type, int n);

class clsTourney : public torvbase::clsThread {
public:
    using clsString = torvbase::clsString;

    // Loads the tournament file; nothing runs until Start.
    clsTourney(int number, const clsString& path, torvbase::clsTSafeOutput* output);
    ~clsTourney() override;

    bool Run() override;
    // Stops the tournament (see above); true.
    bool Cancel() override;

    // False when the tournament file could not be read as XML.
    bool FileLoaded() const { return loaded_; }
    // True when the last run was refused (an engine that cannot be run,
    // the folder in use by another run) or failed (memory for its games, a
    // game file or the log that could not be written, a game aborted as an
    // engine could not be started).
    bool Failed() const {
        return failed_.load() || logFailed_.load() || gameFileFailures_.load() > 0 || startFailures_.load() > 0;
    }
    clsString ReadName(torvbase::clsXML* node) const;
    // Every unfinished game, started or not, ends as aborted.
    void AbortGames();
    // Plays every round; true.
    bool PlayTournament();
    // A tournament log line: number, elapsed ms, round, game, "-", text (TAB
    // between); to the console, and appended to the log file (CR LF after
    // each line) once it is open.
    void Log(int game, const clsString& text);
    // Writes out what the log file holds in its buffer.
    void FlushLog();
    // The tags every game gets before a round (k: its place in the list, from 1).
    void SetRoundTags(clsTourneyGame& game, int k);
    // A learning file (learning.cpp): generations of candidate souls, each
    // candidate scored by a whole tournament of the engine under training.
    bool RunLearning();
    // Gives the first player (the engine under training) a soul for the
    // tournaments that follow (see learning.h).
    void GiveTraineeSoul(const clsString& name, const torvbase::clsCInts& values);

    torvbase::clsTSafeOutput* Output;
    const int TourneyNumber;
    std::atomic<int> CurrentRound{0};
    int Rounds = 1;
    int Threads = 1;
    bool Echo = false;
    clsString GamePathPrefix;
    clsTourneyClock Clock;
    torvbase::clsTimer Timer;
    torvbase::clsXML Document;
    clsString LogFolder, LogPath, Name;
    clsEngineVelmora OwnEngine;
    torvbase::clsCollection<clsPlayer> Players;
    torvbase::clsCollection<clsTourneyGame> Games;
    int Type = TourneyRoundRobin;
    clsTourneySettings Settings;
    // Follows the name and version in the "TorvSoftware" tag.
    clsString PublisherAddress = "https://velmora.example.org";
    // Set before Start: the soul that the first player plays with (none when
    // empty) and its name.
    torvbase::clsCInts TraineeSoul;
    clsString TraineeSoulName;

private:
    void ReportGame(clsTourneyGame& game);
    // False (reported) when memory for the games ran out.
    bool CreateGames();
    // One line for every active engine whose program cannot be run; true
    // when every one can.
    bool CheckPrograms();
    // Keeps the files an earlier run of this tournament left (its log and
    // game files) under names with ".~<n>" before the extension, one n for
    // all of them; false (with a line naming it) when one cannot be moved.
    bool KeepEarlierFiles();
    // Opens the log file for appending; closes it.
    void OpenLog();
    // The log could not be written (under logLock_): said once.
    void LogWriteFailed();
    void CloseLog();
    // Waits up to ms, returning early when a game has finished since the
    // count seen was taken (EndsSeen) or a stop was asked for.
    void AwaitChange(int ms, std::uint64_t seen);
    std::uint64_t EndsSeen();
    // A game has ended: wakes the scheduler.
    void GameEnded();
    bool StopRequested() const { return stop_.load() || CancelRequested(); }
    // After SIGTERM or SIGINT every game ends as aborted; true once one came.
    bool StopOnSignal();

    torvbase::clsMutex startLock_;  // stop flag against game starts, the games list
    torvbase::clsMutex logLock_;
    std::FILE* logFile_ = nullptr;  // under logLock_
    std::atomic<bool> stop_{false};
    std::mutex wakeLock_;
    std::condition_variable wake_;
    std::uint64_t ends_ = 0;  // games ended, under wakeLock_
    bool loaded_ = false;
    std::atomic<bool> failed_{false};
    std::atomic<bool> logFailed_{false};
    std::atomic<int> gameFileFailures_{0};
    std::atomic<int> startFailures_{0};
};

}  // namespace trvChess
