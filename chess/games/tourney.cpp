#include "chess/games/tourney.h"

#include <set>
#include <string>
#include <vector>
#include <memory>
#include <new>
#include <system_error>

#include "torvbase/clstsafeoutput.h"
#include "torvbase/platform/clock.h"
#include "torvbase/platform/filesystem.h"
#include "torvbase/platform/process.h"
#include "torvbase/text.h"

namespace trvChess {

using torvbase::clsString;
using torvbase::text::Decimal;

clsTourney::clsTourney(int number, const clsString& path, torvbase::clsTSafeOutput* output)
    : clsThread(clsString()),
      Output(output),
      TourneyNumber(number),
      Document(torvbase::clsXML::kDocument, nullptr),
      OwnEngine(nullptr, "Velmora", output, nullptr, false) {
    Clock = clsTourneyClock();
    Players.SetOwnsItems(true);
    Games.SetOwnsItems(true);
    loaded_ = Document.LoadFromFile(path) == -1;
}

clsTourney::~clsTourney() {
    Cancel();
    CloseLog();
}

clsString clsTourney::ReadName(torvbase::clsXML* node) const {
    return node ? node->GetAttribute("name") : clsString();
}

void clsTourney::Log(int game, const clsString& text) {
    const clsString line = Decimal(TourneyNumber) + "\t" + Decimal(torvbase::platform::ProcessClockMs() - Timer.StartTime()) + "\t" +
                           Decimal(CurrentRound.load()) + "\t" + Decimal(game) + "\t-\t" + text;
    if (Output) Output->Write(line);
    torvbase::clsMutexGuard guard(logLock_);
    if (!guard || !logFile_) return;
    const bool ok = std::fwrite(line.GetText(), 1, static_cast<std::size_t>(line.Length()), logFile_) ==
                        static_cast<std::size_t>(line.Length()) &&
                    std::fputs("\r\n", logFile_) >= 0 && std::fflush(logFile_) == 0;
    if (!ok) LogWriteFailed();
}

void clsTourney::LogWriteFailed() {
    // Under logLock_. Said once; the run ends as failed.
    if (logFailed_.exchange(true)) return;
    if (Output) Output->Write(clsString("# cannot write the tournament log ") + LogPath);
}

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

void clsTourney::CloseLog() {
    torvbase::clsMutexGuard guard(logLock_);
    if (guard && logFile_) {
        if (std::fclose(logFile_) != 0) LogWriteFailed();
        logFile_ = nullptr;
    }
}

namespace {

// "<stem>.~<n>.<extension>" for a file name (no "." in it: "<name>.~<n>").
std::string KeptName(const std::string& name, int n) {
    const std::size_t dot = name.rfind('.');
    const std::string mark = ".~" + std::to_string(n);
    return dot == std::string::npos ? name + mark : name.substr(0, dot) + mark + name.substr(dot);
}

// Whether text from pos on is one or more digits followed by the end or by
// the given text; pos is moved past the digits.
bool DigitsAt(const std::string& text, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < text.size() && torvbase::ascii::IsDigit(text[pos])) ++pos;
    return pos > start;
}

// The name of one of the game files a run writes, exactly:
// "<prefix><round>.G<game>.pgn" or ".log". A kept file of an earlier run has
// its run mark where the extension is expected, so it never is one.
bool IsGameFileName(const std::string& name, const std::string& prefix) {
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    std::size_t pos = prefix.size();
    if (!DigitsAt(name, pos) || name.compare(pos, 2, ".G") != 0) return false;
    pos += 2;
    if (!DigitsAt(name, pos)) return false;
    const std::string extension = name.substr(pos);
    return extension == ".pgn" || extension == ".log";
}

}  // namespace

bool clsTourney::KeepEarlierFiles() {
    // Without a log folder the game files go to the working folder.
    const std::string folder = LogFolder.IsEmpty() ? std::string(".") : torvbase::platform::NativePath(LogFolder.GetText());
    std::vector<torvbase::platform::DirEntry> entries;
    if (!torvbase::platform::ListDirectory(folder, entries)) return true;
    // The log, and the game files of this tournament number, by the names a
    // run writes (files kept before carry their run mark instead).
    const std::string stem = Settings.SafeName.GetText() ? Settings.SafeName.GetText() : "";
    const std::string games = stem + ".T" + std::to_string(TourneyNumber) + ".R";
    std::vector<std::string> earlier;
    for (const auto& e : entries) {
        if (e.attributes & torvbase::platform::AttrFolder) continue;
        if (e.name == stem + ".log" || IsGameFileName(e.name, games)) earlier.push_back(e.name);
    }
    if (earlier.empty()) return true;
    std::set<std::string> names;
    for (const auto& e : entries) names.insert(e.name);
    int n = 1;
    for (bool taken = true; taken; ++n) {
        taken = false;
        for (const std::string& name : earlier) taken = taken || names.count(KeptName(name, n)) > 0;
        if (!taken) break;
    }
    for (const std::string& name : earlier) {
        const std::string from = folder + "/" + name;
        const std::string to = folder + "/" + KeptName(name, n);
        if (!torvbase::platform::RenameFile(from, to)) {
            const clsString line = clsString("cannot keep the earlier file ") + clsString(from.c_str()) + " as " +
                                   clsString(to.c_str());
            if (Output) Output->Write(clsString("# tournament refused: ") + line);
            return false;
        }
    }
    if (Output) Output->Write(clsString("# the earlier run's files are kept as *.~") + Decimal(n) + ".*");
    return true;
}

void clsTourney::AbortGames() {
    torvbase::clsMutexGuard guard(startLock_);
    stop_ = true;
    GameEnded();  // the scheduler looks again at once
    for (int i = 0; i < Games.Count; ++i)
        if (clsTourneyGame* game = Games.GetItemAt(i)) game->Abort();
}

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

bool clsTourney::CreateGames() {
    Log(0, "creating games");
    torvbase::clsMutexGuard guard(startLock_);
    try {
        for (const auto& [i, j] : PairGames(Type, Players.Count)) {
            const int number = Games.Count + 1;
            const clsString path = GamePathPrefix + ".R0.G" + Decimal(number) + ".pgn";
            auto game = std::make_unique<clsTourneyGame>(number, Clock, Players.GetItemAt(i), Players.GetItemAt(j),
                                                         path, Output);
            game->Echo = Echo;
            game->OnFinished = [this] { GameEnded(); };
            Games.Add(Decimal(i) + "-" + Decimal(j), game.release());
        }
    } catch (const std::bad_alloc&) {
        Log(0, "out of memory creating games");
        if (Output) Output->Write(clsString("# out of memory creating game ") + Decimal(Games.Count + 1));
        return false;
    }
    return true;
}

bool clsTourney::CheckPrograms() {
    bool usable = true;
    for (int i = 0; i < Players.Count; ++i) {
        const clsPlayer* p = Players.GetItemAt(i);
        if (!p || p->Protocol == "embedded") continue;
        const std::string named = torvbase::platform::NativePath(p->EngineFileName.GetText());
        if (!named.empty() && !torvbase::platform::ResolveProgram(named).empty()) continue;
        usable = false;
        const clsString line = clsString("engine ") + p->Name + ": cannot run " + p->EngineFileName.Quote('\'');
        Log(0, line);
        if (Output) Output->Write(clsString("# ") + line);
    }
    return usable;
}

bool clsTourney::Run() {
    // A stop signal ends the games cleanly (see StopOnSignal); the program
    // ends by it once the last tournament has.
    struct SignalHold {
        SignalHold() { torvbase::platform::HoldStopSignals(); }
        ~SignalHold() { torvbase::platform::ReleaseStopSignals(); }
    } hold;
    Threads = 1;
    failed_ = false;
    logFailed_ = false;
    gameFileFailures_ = 0;
    startFailures_ = 0;
    Timer.Restart();
    Clock = clsTourneyClock();
    CurrentRound = 0;
    OwnEngine.SetOption("memory", "-1");
    OwnEngine.SetPositionText(StartFen);

    if (!ReadTourneyFile(Document, Settings)) {
        FlushLog();
        return true;
    }
    Name = Settings.Name;
    Type = Settings.Type;
    Echo = Settings.Echo;
    Rounds = Settings.Rounds;
    LogFolder = Settings.LogFolder;
    LogPath = Settings.LogPath;
    Clock = Settings.Clock;
    Threads = Settings.Threads;
    if (!Settings.HasEngines) {
        FlushLog();
        return true;
    }
    if (!LogFolder.IsEmpty()) {
        torvbase::platform::CreateFolders(LogFolder.GetText());
    }
    // One run at a time in a folder: another would move this run's files
    // away as earlier ones while they are written.
    const std::string folder =
        LogFolder.IsEmpty() ? std::string(".") : torvbase::platform::NativePath(LogFolder.GetText());
    // (A folder that cannot be opened gets no lock: nothing is written there.)
    torvbase::platform::FolderLock folderLock(folder, 0);
    if (folderLock.Busy()) {
        failed_ = true;
        if (Output)
            Output->Write(clsString("# tournament refused: another run uses the folder ") +
                          clsString(torvbase::platform::AbsolutePath(folder).c_str()));
        return true;
    }
    // Nothing of an earlier run is overwritten; learning runs replay their
    // games under the same names within the run.
    if (!KeepEarlierFiles()) {
        failed_ = true;
        return true;
    }
    OpenLog();

    Log(0, clsString("tourney ") + Name);
    if (torvbase::clsXML* engines = Document.FindPath("tourney/engines", clsString(), clsString()))
        if (Output) Output->Write(engines->ToString());
    for (const clsTourneyEngine& e : Settings.Engines) {
        if (!e.Active) {
            // Only "true" plays: any other word is named, or the run would
            // end without a game and without a word why.
            if (!e.ActiveText.IsEmpty() && !(e.ActiveText == "false")) {
                const clsString why = clsString("engine ") + e.Name + ": active=\"" + e.ActiveText +
                                      "\" is neither \"true\" nor \"false\"; the engine is left out";
                Log(0, why);
                if (Output) Output->Write(clsString("# ") + why);
            }
            continue;
        }
        auto* player = new clsPlayer(e.Name, nullptr);
        player->Protocol = e.Protocol;
        player->EngineFileName = e.FileName;
        player->ParametersText = e.Parameters;
        Log(0, clsString("engine ") + Decimal(e.Number) + "\t" + e.Name + "\t" + e.FileName);
        Players.Add(e.Name, player);
    }

    if (!CheckPrograms()) {
        failed_ = true;
        Log(0, "tournament refused: an engine cannot be run");
        if (Output) Output->Write("# tournament refused: an engine cannot be run");
        FlushLog();
        return true;
    }
    GamePathPrefix = clsString::CombinePath(LogFolder, Settings.SafeName) + ".T" + Decimal(TourneyNumber);
    if (!CreateGames()) {
        failed_ = true;
        FlushLog();
        return true;
    }
    Log(0, Decimal(Games.Count) + " games created");
    Log(0, "          -   _");
    Log(0, "        [(|) (|)]       \"IN MOTO L'OROLOGIO DEL BIANCO!\"");
    Log(0, "_________________________");

    if (Type == TourneyLearning) {
        RunLearning();
        if (!StopRequested()) Log(0, "----------------- learning has finished");
    } else {
        if (TraineeSoul.Count > 0) GiveTraineeSoul(TraineeSoulName, TraineeSoul);
        PlayTournament();
        if (!StopRequested()) {
            CurrentRound = Rounds;
            Log(0, "----------------- tournament has finished");
            for (int i = 0; i < Players.Count; ++i)
                if (clsPlayer* p = Players.GetItemAt(i)) Log(0, p->Name + ": " + Decimal(p->Score()));
            Log(0, "-----------------");
        }
    }
    if (!StopRequested() && Output) Output->Write("# end");
    CloseLog();
    return true;
}

}  // namespace trvChess
