#pragma once
// clsTourney: a tournament (round robin or gauntlet) described by an XML
// tournament file, run on a thread of its own. Its thread reads the file,
// builds one player per active engine, numbers the games of the pairings,
// plays every round with at most "threads" games at a time (a game object
// exists only while its game is played and reported), keeps the tournament
// log and prints the final standings.
//
// Stopping (Cancel, the destructor) is cooperative: no game starts after it,
// running games end as aborted with their files written and their engines
// ended, and every thread is joined before it returns.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "chess/engines/engine_velmora.h"
#include "chess/games/player.h"
#include "chess/games/tourney_console.h"
#include "chess/games/tourney_file.h"
#include "chess/games/tourney_game.h"
#include "chess/games/tourney_pairing.h"
#include "torvbase/clscollection.h"
#include "torvbase/clscstrings.h"
#include "torvbase/clsmutex.h"
#include "torvbase/clsthread.h"
#include "torvbase/clstimer.h"
#include "torvbase/xml/clsxml.h"

namespace torvbase {
class clsTSafeOutput;
namespace platform {
class FolderLock;
}
}  // namespace torvbase

namespace trvChess {

inline constexpr char SoftwareName[] = "Velmora 3.1.27";

class clsTourney : public torvbase::clsThread {
public:
    using clsString = torvbase::clsString;

    // Loads the tournament file; nothing runs until Start. An unnamed
    // tournament names its files after the file's base name.
    clsTourney(int number, const clsString& path, torvbase::clsTSafeOutput* output);
    ~clsTourney() override;

    bool Run() override;
    // Stops the tournament (see above); true.
    bool Cancel() override;

    // False when the tournament file could not be read as XML.
    bool FileLoaded() const { return loaded_; }
    // True when the last run was refused (an engine that cannot be run,
    // the folder in use by another run, more games than can be numbered) or
    // failed (memory for a game, a game file or the log that could not be
    // written, a game aborted as an engine could not be started).
    bool Failed() const {
        return failed_.load() || logFailed_.load() || gameFileFailures_.load() > 0 || startFailures_.load() > 0;
    }
    // True when the last run did not play all its games (refused, stopped by
    // a failure, or games aborted as an engine could not be started): its
    // scores are not whole.
    bool GamesMissing() const { return failed_.load() || startFailures_.load() > 0; }
    clsString ReadName(torvbase::clsXML* node) const;
    // Every game being played ends as aborted, and no other starts.
    void AbortGames();
    // Plays every round; true. A learning run marks the games that follow
    // with its generation and candidate (GameMark, ".L<g>.C<c>"), so that
    // no candidate's games overwrite another's.
    bool PlayTournament();
    // A tournament log line: number, elapsed ms, round, game, "-", text (TAB
    // between); to the console, and appended to the log file (CR LF after
    // each line) once it is open.
    void Log(int game, const clsString& text);
    // A log line whose text the console also gets as a "# " line: what the
    // run refuses, leaves out or cannot do.
    void LogAndSay(int game, const clsString& text);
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
    // Where the run's lines go to the console; set before Start to speak UCI.
    clsTourneyConsole Console;
    const int TourneyNumber;
    std::atomic<int> CurrentRound{0};
    int Rounds = 1;
    int Threads = 1;
    bool Echo = false;
    clsString GamePathPrefix;
    clsString GameMark;  // between the prefix and ".R<round>" (learning)
    clsTourneyClock Clock;
    torvbase::clsTimer Timer;
    torvbase::clsXML Document;
    clsString LogFolder, LogPath, Name;
    clsEngineVelmora OwnEngine;
    torvbase::clsCollection<clsPlayer> Players;
    // The games being played or waiting for their report, in number order.
    torvbase::clsCollection<clsTourneyGame> Games;
    clsTourneyPairing Pairing;
    int GameCount = 0;  // games of a round
    int Type = TourneyRoundRobin;
    clsTourneySettings Settings;
    // Follows the name and version in the "TorvSoftware" tag.
    clsString PublisherAddress = "https://velmora.example.org";
    // Set before Start: the soul that the first player plays with (none when
    // empty) and its name.
    torvbase::clsCInts TraineeSoul;
    clsString TraineeSoulName;

private:
    // The steps of Run. Every counter of a run back to its start.
    void BeginRun();
    // The file's settings; false (said) when it holds no tournament.
    bool ReadSettings();
    // The folder of the files is this run's (folderLock, taken on it) and
    // the earlier run's files there are kept; false (said, the run failed)
    // when another run has it or a file cannot be kept.
    bool ClaimFolder(const torvbase::platform::FolderLock& folderLock, const std::string& folder);
    // One player per active engine.
    void AddPlayers();
    // Whether the players make games: false (said) when the file names no
    // engine or fewer than two are active.
    bool HasGames();
    // Plays the rounds, or the learning generations, and logs the standings.
    void PlayGames();

    // Pairs the players and counts the games of a round; false (said) when
    // they are too many to be numbered.
    bool ScheduleGames();
    // One round: at most "threads" games at a time, each reported once it
    // has ended.
    void PlayRound();
    // Creates game number k of the round and starts it beside the running
    // ones; false when it could not be: again later while others run, else
    // (memory or threads ran out) said, and the run stops.
    bool StartGame(int k, int running);
    // Reports every game that has finished and frees it; the count.
    int ReportFinishedGames();
    // After a stop: waits for every game, reports the finished ones, frees all.
    void EndStoppedGames();
    // Takes game i out of the list (under startLock_) and frees it.
    void FreeGame(int i);
    void ReportGame(clsTourneyGame& game);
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

    clsString filePath_;            // the tournament file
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
