#include "chess/games/tourney.h"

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

void clsTourney::CreateGames() {
    Log(0, "creating games");
    torvbase::clsMutexGuard guard(startLock_);
    for (const auto& [i, j] : PairGames(Type, Players.Count)) {
        const int number = Games.Count + 1;
        const clsString path = GamePathPrefix + ".R0.G" + Decimal(number) + ".pgn";
        auto* game = new clsTourneyGame(number, Clock, Players.GetItemAt(i), Players.GetItemAt(j), path, Output);
        game->Echo = Echo;
        Games.Add(Decimal(i) + "-" + Decimal(j), game);
    }
}

bool clsTourney::Run() {
    Threads = 1;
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
        torvbase::platform::CreateFolders(LogFolder.GetText());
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

    GamePathPrefix = clsString::CombinePath(LogFolder, Settings.SafeName) + ".T" + Decimal(TourneyNumber);
    CreateGames();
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
