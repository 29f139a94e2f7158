#include "chess/games/tourney.h"

#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "torvbase/clstsafeoutput.h"
#include "torvbase/platform/clock.h"
#include "torvbase/platform/filesystem.h"

namespace trvChess {

using torvbase::clsString;

namespace {

clsString Decimal(std::int64_t value) {
    return clsString(value);
}

clsString Quoted(const clsString& text) {
    return text.Quote('\'');
}

}  // namespace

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
}

clsString clsTourney::ReadName(torvbase::clsXML* node) const {
    return node ? node->GetAttribute("name") : clsString();
}

void clsTourney::Log(int game, const clsString& text) {
    const clsString line = Decimal(TourneyNumber) + "\t" + Decimal(torvbase::platform::ProcessClockMs() - Timer.StartTime()) + "\t" +
                           Decimal(CurrentRound.load()) + "\t" + Decimal(game) + "\t-\t" + text;
    if (Output) Output->Write(line);
    if (LogPath.IsEmpty()) return;
    torvbase::clsMutexGuard guard(logLock_);
    if (guard) logBuffer_.Add(line);
}

void clsTourney::FlushLog() {
    if (LogPath.IsEmpty()) return;
    clsString text;
    {
        torvbase::clsMutexGuard guard(logLock_);
        for (int i = 0; i < logBuffer_.Count; ++i) {
            if (i > 0) text += "\r\n";
            text += logBuffer_.GetAt(i);
        }
    }
    if (!text.SaveToFile(LogPath, true) && !writeFailureReported_) {
        writeFailureReported_ = true;
        if (Output) Output->Write(clsString("# cannot write the tournament log ") + LogPath);
    }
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
        const clsString line = clsString("engine ") + p->Name + ": cannot run " + Quoted(p->EngineFileName);
        Log(0, line);
        if (Output) Output->Write(clsString("# ") + line);
    }
    return usable;
}

bool clsTourney::Run() {
    Threads = 1;
    failed_ = false;
    Timer.Restart();
    {
        torvbase::clsMutexGuard guard(logLock_);
        logBuffer_.Clear(false);
    }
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
        std::error_code error;
        std::filesystem::create_directories(torvbase::platform::NativePath(LogFolder.GetText()), error);
    }

    Log(0, clsString("tourney ") + Name);
    if (torvbase::clsXML* engines = Document.FindPath("tourney/engines", clsString(), clsString()))
        if (Output) Output->Write(engines->ToString());
    for (const clsTourneyEngine& e : Settings.Engines) {
        if (!e.Active) continue;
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
    FlushLog();
    return true;
}

}  // namespace trvChess
