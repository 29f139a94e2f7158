/*
 * Carries one tournament from its XML file to the final standings. Run takes its steps in a fixed
 * order: reset, settings, folder, log, players, checks, game count, play; each step uses what the
 * ones before it set. A step that refuses the tournament leaves failed_ set and ends the run
 * early. Other threads may stop the run through Cancel or AbortGames, so the stop and failure
 * flags are atomic, startLock_ covers the stop flag with the games list, and logLock_ covers the
 * log file.
 */
#include "chess/games/tourney.h"

#include <cstdint>
#include <limits>
#include <string>

#include "torvbase/clstsafeoutput.h"
#include "torvbase/platform/clock.h"
#include "torvbase/platform/filesystem.h"
#include "torvbase/platform/process.h"
#include "torvbase/text.h"

namespace trvChess {

using torvbase::clsString;
using torvbase::text::Decimal;

// The document is parsed here, but its settings are read only in Run. A result of -1 from
// LoadFromFile means success; any other leaves loaded_ false, and ReadSettings then adds no
// message of its own.
clsTourney::clsTourney(int number, const clsString& path, torvbase::clsTSafeOutput* output)
    : clsThread(clsString()),
      Output(output),
      Console(output, false),
      TourneyNumber(number),
      Document(torvbase::clsXML::kDocument, nullptr),
      OwnEngine(nullptr, "Velmora", output, nullptr, false) {
    Clock = clsTourneyClock();
    Players.SetOwnsItems(true);
    Games.SetOwnsItems(true);
    filePath_ = path;
    loaded_ = Document.LoadFromFile(path) == -1;
}

// Cancel comes first because the run and its games may still write log lines until they have
// ended; only then is the file closed.
clsTourney::~clsTourney() {
    Cancel();
    CloseLog();
}

clsString clsTourney::ReadName(torvbase::clsXML* node) const {
    return node ? node->GetAttribute("name") : clsString();
}

// Tournament 2, 1500 ms into round 1, gives "2 1500 1 7 - text" for game 7, with tabs for the
// blanks; game 0 marks lines about the run itself. The console gets the line even when no file is
// open. Each line is flushed at once, so the file is current while games run.
void clsTourney::Log(int game, const clsString& text) {
    const clsString line = Decimal(TourneyNumber) + "\t" + Decimal(torvbase::platform::ProcessClockMs() - Timer.StartTime()) + "\t" +
                           Decimal(CurrentRound.load()) + "\t" + Decimal(game) + "\t-\t" + text;
    Console.Say(line);
    torvbase::clsMutexGuard guard(logLock_);
    if (!guard || !logFile_) return;
    const bool ok = std::fwrite(line.GetText(), 1, static_cast<std::size_t>(line.Length()), logFile_) ==
                        static_cast<std::size_t>(line.Length()) &&
                    std::fputs("\r\n", logFile_) >= 0 && std::fflush(logFile_) == 0;
    if (!ok) LogWriteFailed();
}

void clsTourney::LogAndSay(int game, const clsString& text) {
    Log(game, text);
    Console.Say(clsString("# ") + text);
}

// The exchange lets just one caller past, even if several writes fail. The message goes straight
// to the console, since Log would take logLock_ again and write to the failing file.
void clsTourney::LogWriteFailed() {
    // Under logLock_. Said once; the run ends as failed.
    if (logFailed_.exchange(true)) return;
    Console.Say(clsString("# cannot write the tournament log ") + LogPath);
}

// An empty LogPath means a run without a log file. Lines logged before this call reach the console
// only.
void clsTourney::OpenLog() {
    if (LogPath.IsEmpty()) return;
    torvbase::clsMutexGuard guard(logLock_);
    if (!guard) return;
    if (logFile_) std::fclose(logFile_);
    logFile_ = torvbase::platform::OpenFile(LogPath.GetText(), "ab");
    if (!logFile_) LogWriteFailed();
}

void clsTourney::FlushLog() {
    torvbase::clsMutexGuard guard(logLock_);
    if (guard && logFile_ && std::fflush(logFile_) != 0) LogWriteFailed();
}

// A failing close counts as a failed write, because buffered text may be lost with it. The pointer
// is cleared so that the destructor's call after Run's own does nothing.
void clsTourney::CloseLog() {
    torvbase::clsMutexGuard guard(logLock_);
    if (guard && logFile_) {
        if (std::fclose(logFile_) != 0) LogWriteFailed();
        logFile_ = nullptr;
    }
}

// The flag is set and the list walked under one lock, so that a game being started is either in
// the list and aborted here or meets the flag. The flag is set before the wake-up, so the woken
// scheduler sees it.
void clsTourney::AbortGames() {
    torvbase::clsMutexGuard guard(startLock_);
    stop_ = true;
    GameEnded();  // the scheduler looks again at once
    for (int i = 0; i < Games.Count; ++i)
        if (clsTourneyGame* game = Games.GetItemAt(i)) game->Abort();
}

// Aborting first keeps the waits short: the thread's own Cancel and the loop below then wait for
// games already told to end. The loop takes no startLock_, so it relies on the run's thread no
// longer changing the list.
bool clsTourney::Cancel() {
    AbortGames();
    if (IsRunning()) Log(0, "cancel");
    clsThread::Cancel();
    // Games end by themselves once aborted; wait for each.
    for (int i = 0; i < Games.Count; ++i)
        if (clsTourneyGame* game = Games.GetItemAt(i)) game->Cancel();
    FlushLog();
    return true;
}

// Needs the players in place. The count is checked in 64 bits before it is narrowed to int: a
// round robin of 46341 players has 2147441940 games and fits, while 46342 players make 2147534622
// and are refused.
bool clsTourney::ScheduleGames() {
    Log(0, "creating games");
    Pairing = clsTourneyPairing{Type, Players.Count};
    const std::int64_t count = Pairing.Count();
    if (count > std::numeric_limits<int>::max()) {
        LogAndSay(0, clsString("tournament refused: ") + Decimal(count) + " games are more than " +
                         Decimal(std::numeric_limits<int>::max()));
        return false;
    }
    GameCount = static_cast<int>(count);
    return true;
}

// Settings.Engines holds inactive engines too, Players only active ones, so a file without engines
// and a file with too few active ones get different messages. AddPlayers must have run.
bool clsTourney::HasGames() {
    if (Settings.Engines.empty()) {
        LogAndSay(0, clsString("tournament refused: ") + filePath_ + " has no <engines> with an <engine>");
        return false;
    }
    if (Players.Count >= 2) return true;
    LogAndSay(0, clsString("tournament refused: ") + Decimal(Players.Count) + " active " +
                     (Players.Count == 1 ? "engine" : "engines") +
                     ", no game to play: two or more need active=\"true\"");
    return false;
}

// Goes on after a bad program so that one run names all of them. An embedded engine needs no
// program; an empty file name counts as one that cannot be run.
bool clsTourney::CheckPrograms() {
    bool usable = true;
    for (int i = 0; i < Players.Count; ++i) {
        const clsPlayer* p = Players.GetItemAt(i);
        if (!p || p->Protocol == "embedded") continue;
        const std::string named = torvbase::platform::NativePath(p->EngineFileName.GetText());
        if (!named.empty() && !torvbase::platform::ResolveProgram(named).empty()) continue;
        usable = false;
        LogAndSay(0, clsString("engine ") + p->Name + ": cannot run " + p->EngineFileName.Quote('\''));
    }
    return usable;
}

// The stop flag is not reset, so a stop asked for before the run still holds. Log times count from
// the timer restart here, and lines before the first round show round 0.
void clsTourney::BeginRun() {
    Threads = 1;
    failed_ = false;
    logFailed_ = false;
    gameFileFailures_ = 0;
    startFailures_ = 0;
    Timer.Restart();
    Clock = clsTourneyClock();
    CurrentRound = 0;
    GameCount = 0;
    GameMark = clsString();
    OwnEngine.SetOption("memory", "-1");
    OwnEngine.SetPositionText(StartFen);
}

// Must come before ClaimFolder and HasGames, which depend on Settings directly as well as on the
// members copied here.
bool clsTourney::ReadSettings() {
    if (!ReadTourneyFile(Document, Settings, filePath_)) {
        // A file that could not be read has been named by its reader.
        if (loaded_) Console.Say(clsString("# tournament refused: ") + filePath_ + " holds no <tourney> element");
        return false;
    }
    Name = Settings.Name;
    Type = Settings.Type;
    Echo = Settings.Echo;
    Rounds = Settings.Rounds;
    LogFolder = Settings.LogFolder;
    LogPath = Settings.LogPath;
    Clock = Settings.Clock;
    Threads = Settings.Threads;
    return true;
}

// The lock is checked before any file is renamed, as the files could belong to a run still writing
// them. The renaming must precede OpenLog, which appends and would otherwise continue the earlier
// log. With no log open yet, messages go to the console.
bool clsTourney::ClaimFolder(const torvbase::platform::FolderLock& folderLock, const std::string& folder) {
    if (folderLock.Busy()) {
        failed_ = true;
        Console.Say(clsString("# tournament refused: another run uses the folder ") +
                    clsString(torvbase::platform::AbsolutePath(folder).c_str()));
        return false;
    }
    // Nothing of an earlier run is overwritten.
    if (!KeepEarlierFiles()) {
        failed_ = true;
        return false;
    }
    return true;
}

// Players keep the file's order, and the first active engine becomes player 0, the one in every
// gauntlet game. The logged number is the engine's place in the file: if engine 1 is inactive,
// engine 2 is logged as 2 but plays as player 0.
void clsTourney::AddPlayers() {
    for (const clsTourneyEngine& e : Settings.Engines) {
        if (!e.Active) {
            // Only "true" plays: any other word is named, or the run would
            // end without a game and without a word why.
            if (!e.ActiveText.IsEmpty() && !(e.ActiveText == "false"))
                LogAndSay(0, clsString("engine ") + e.Name + ": active=\"" + e.ActiveText +
                                 "\" is neither \"true\" nor \"false\"; the engine is left out");
            continue;
        }
        auto* player = new clsPlayer(e.Name, nullptr);
        player->Protocol = e.Protocol;
        player->EngineFileName = e.FileName;
        player->ParametersText = e.Parameters;
        Log(0, clsString("engine ") + Decimal(e.Number) + "\t" + e.Name + "\t" + e.FileName);
        Players.Add(e.Name, player);
    }
}

void clsTourney::PlayGames() {
    if (Type == TourneyLearning) {
        RunLearning();
        if (!StopRequested()) Log(0, "----------------- learning has finished");
        return;
    }
    // The soul must be in place before the first game, since it applies to the tournaments that
    // follow.
    if (TraineeSoul.Count > 0) GiveTraineeSoul(TraineeSoulName, TraineeSoul);
    PlayTournament();
    if (StopRequested()) return;
    // Gives the closing lines the last round's number. A stopped run has returned above and logs
    // no standings.
    CurrentRound = Rounds;
    Log(0, "----------------- tournament has finished");
    for (int i = 0; i < Players.Count; ++i)
        if (clsPlayer* p = Players.GetItemAt(i)) Log(0, p->Name + ": " + Decimal(p->Score()));
    Log(0, "-----------------");
}

// Returns true on every path, so callers learn of a refusal or failure from Failed().
bool clsTourney::Run() {
    // A stop signal ends the games cleanly (see StopOnSignal); the program
    // ends by it once the last tournament has.
    struct SignalHold {
        SignalHold() { torvbase::platform::HoldStopSignals(); }
        ~SignalHold() { torvbase::platform::ReleaseStopSignals(); }
    } hold;
    BeginRun();
    if (!ReadSettings()) {
        failed_ = true;
        return true;
    }
    if (!LogFolder.IsEmpty()) torvbase::platform::CreateFolders(LogFolder.GetText());
    // One run at a time in a folder: another would move this run's files
    // away as earlier ones while they are written. (A folder that cannot be
    // opened gets no lock: nothing is written there.)
    const std::string folder =
        LogFolder.IsEmpty() ? std::string(".") : torvbase::platform::NativePath(LogFolder.GetText());
    // Lives until Run returns, so the folder stays claimed until after the log is closed.
    torvbase::platform::FolderLock folderLock(folder, 0);
    if (!ClaimFolder(folderLock, folder)) return true;
    OpenLog();

    Log(0, clsString("tourney ") + Name);
    if (torvbase::clsXML* engines = Document.FindPath("tourney/engines", clsString(), clsString()))
        Console.Say(engines->ToString());
    AddPlayers();
    if (!HasGames()) {
        failed_ = true;
        FlushLog();
        return true;
    }
    if (!CheckPrograms()) {
        failed_ = true;
        LogAndSay(0, "tournament refused: an engine cannot be run");
        FlushLog();
        return true;
    }
    // Safe name "cup" and tournament 2 end the prefix in "cup.T2". KeepEarlierFiles builds the
    // same name to recognise earlier game files, so the two must change together.
    GamePathPrefix = clsString::CombinePath(LogFolder, Settings.SafeName) + ".T" + Decimal(TourneyNumber);
    if (!ScheduleGames()) {
        failed_ = true;
        FlushLog();
        return true;
    }
    Log(0, Decimal(GameCount) + " games created");
    Log(0, "          -   _");
    Log(0, "        [(|) (|)]       \"IN MOTO L'OROLOGIO DEL BIANCO!\"");
    Log(0, "_________________________");

    PlayGames();
    if (!StopRequested()) Console.Say("# end");
    CloseLog();
    return true;
}

}  // namespace trvChess
