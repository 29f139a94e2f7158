// Playing the rounds of a tournament: the tags and file path of every game,
// the scheduling of at most "threads" games at a time, and the report of
// every finished game in the tournament log.
#include <chrono>
#include <vector>

#include "chess/games/tourney.h"
#include "torvbase/clsdatetime.h"
#include "torvbase/clstsafeoutput.h"
#include "torvbase/platform/clock.h"
#include "torvbase/platform/process.h"
#include "torvbase/text.h"

namespace trvChess {

using torvbase::clsString;
using torvbase::text::Decimal;

namespace {

clsString TwoDigits(int value) {
    return clsString(value, 2);
}

// Milliseconds as seconds: "300", or "0.1" when not a whole number.
clsString Seconds(std::int64_t ms) {
    clsString text = Decimal(ms / 1000);
    int rest = static_cast<int>(ms % 1000);
    if (rest < 0) rest = -rest;
    if (rest == 0) return text;
    clsString fraction(rest, 3);
    fraction.TrimRightChar('0');
    return text + "." + fraction;
}

// "40/300+2" style: moves per control (when any), the game time in seconds,
// and the increment in seconds (when any).
clsString TimeControlTag(const clsTourneyClock& clock) {
    clsString text;
    if (clock.MovesPerControl != 0) text = Decimal(clock.MovesPerControl) + "/";
    text += Seconds(clock.GameMs);
    if (clock.IncrementMs != 0) text += clsString("+") + Seconds(clock.IncrementMs);
    return text;
}

}  // namespace

std::vector<std::pair<int, int>> PairGames(int type, int n) {
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (i != j && (type == TourneyRoundRobin || i == 0 || j == 0)) pairs.emplace_back(i, j);
    return pairs;
}

void clsTourney::SetRoundTags(clsTourneyGame& game, int k) {
    const int r = CurrentRound;
    game.SetTag("Event", Name);
    game.SetTag("Site", clsString());
    game.SetTag("Date", clsString());
    game.SetTag("Time", clsString());
    game.SetTag("Round", Decimal(r));
    game.SetTag("TorvRound", Decimal(TourneyNumber) + ":" + Decimal(r) + ":" + Decimal(k));
    game.SetTag("TorvSoftware", clsString(SoftwareName) + " - " + PublisherAddress);
    game.SetTag("TorvTimeControl", Decimal(Clock.MovesPerControl) + ":" + Decimal(Clock.GameMs) + ":" +
                                       Decimal(Clock.IncrementMs));
    game.SetTag("TimeControl", TimeControlTag(Clock));
    game.SetTag("White", game.White ? game.White->Name : clsString());
    game.SetTag("Black", game.Black ? game.Black->Name : clsString());
    game.SetTag("Result", "*");
    for (const clsTourneyTag& tag : Settings.Header) game.SetTag(tag.Name, tag.Value);
}

void clsTourney::ReportGame(clsTourneyGame& game) {
    // Its thread is only returning: joined now, its stack goes at once
    // rather than with the round.
    game.Join();
    Log(game.GameNumber, clsString("result\t") + game.GetTag("Result") + "\t" + game.GetTag("Reason") + "\t" +
                             (game.White ? game.White->Name : clsString()) + "\t" +
                             (game.Black ? game.Black->Name : clsString()) + "\t" + game.FilePath);
    if (game.EngineStartFailed) ++startFailures_;
    // Every game whose files are missing is named.
    if (!game.FilesWritten) {
        ++gameFileFailures_;
        if (Output) Output->Write(clsString("# cannot write the game files ") + game.FilePath);
    }
    FlushLog();
}

std::uint64_t clsTourney::EndsSeen() {
    std::lock_guard<std::mutex> lock(wakeLock_);
    return ends_;
}

void clsTourney::GameEnded() {
    {
        std::lock_guard<std::mutex> lock(wakeLock_);
        ++ends_;
    }
    wake_.notify_all();
}

bool clsTourney::StopOnSignal() {
    const int signal = torvbase::platform::CaughtStopSignal();
    if (signal == 0) return false;
    if (!stop_.load()) {
        Log(0, clsString("stopped by signal ") + Decimal(signal));
        AbortGames();
    }
    return true;
}

void clsTourney::AwaitChange(int ms, std::uint64_t seen) {
    // In steps, so that a cancel of this thread is seen too.
    const std::int64_t until = torvbase::platform::ProcessClockMs() + ms;
    std::unique_lock<std::mutex> lock(wakeLock_);
    while (ends_ == seen && !StopRequested()) {
        if (torvbase::platform::CaughtStopSignal() != 0) return;
        const std::int64_t left = until - torvbase::platform::ProcessClockMs();
        if (left <= 0) return;
        wake_.wait_for(lock, std::chrono::milliseconds(left < 20 ? left : 20));
    }
}

bool clsTourney::PlayTournament() {
    for (int i = 0; i < Players.Count; ++i)
        if (clsPlayer* p = Players.GetItemAt(i)) p->SetScore(0);

    for (CurrentRound = 1; CurrentRound <= Rounds && !StopRequested(); ++CurrentRound) {
        const int round = CurrentRound;
        for (int k = 1; k <= Games.Count; ++k) {
            clsTourneyGame* game = Games.GetItemAt(k - 1);
            if (!game) continue;
            game->Join();
            game->FilePath = GamePathPrefix + ".R" + Decimal(round) + ".G" + Decimal(game->GameNumber) + ".pgn";
            game->Clear(false);
            SetRoundTags(*game, k);
        }

        std::vector<char> reported(static_cast<std::size_t>(Games.Count), 0);
        int unfinished = Games.Count;
        while (unfinished > 0) {
            // Taken before the games are looked at: a game that ends while
            // they are looked at cuts the wait short.
            const std::uint64_t seen = EndsSeen();
            StopOnSignal();
            int running = 0;
            unfinished = 0;
            clsString status;
            for (int i = 0; i < Games.Count; ++i) {
                clsTourneyGame* game = Games.GetItemAt(i);
                if (!game) continue;
                if (!game->Finished) {
                    ++unfinished;
                    if (!game->IsRunning() && running < Threads && !StopRequested()) {
                        torvbase::clsMutexGuard guard(startLock_);
                        if (guard && !stop_) {
                            torvbase::clsDateTime now;
                            now.Now();
                            game->SetTag("Date", Decimal(now.Year()) + "." + TwoDigits(now.Month()) + "." +
                                                     TwoDigits(now.Day()));
                            game->SetTag("Time", TwoDigits(now.Hour()) + ":" + TwoDigits(now.Minute()) + ":" +
                                                     TwoDigits(now.Milliseconds() / 1000));
                            game->Start();
                        }
                    }
                }
                // A finished game's thread is only returning: its place is free.
                if (game->IsRunning() && !game->Finished) {
                    ++running;
                    status += clsString(game->SideToMove == 0 ? "W" : "B") + Decimal(game->FullMoves.load()) + " ";
                }
                if (game->Finished && !reported[static_cast<std::size_t>(i)]) {
                    reported[static_cast<std::size_t>(i)] = 1;
                    ReportGame(*game);
                }
            }
            if (Output)
                Output->Write(clsString("# ROUND ") + Decimal(round) + "/" + Decimal(Rounds) + " - GAMES PLAYING " +
                              Decimal(running) + "/" + Decimal(unfinished) + " " + status);
            if (StopRequested()) break;
            if (unfinished > 0) AwaitChange(1000, seen);
        }
        if (StopRequested()) {
            // The aborted games end by themselves; report them once they have.
            for (int i = 0; i < Games.Count; ++i) {
                clsTourneyGame* game = Games.GetItemAt(i);
                if (!game) continue;
                game->Join();
                if (game->Finished && !reported[static_cast<std::size_t>(i)]) ReportGame(*game);
            }
            break;
        }
    }
    if (CurrentRound > Rounds) CurrentRound = Rounds;
    return true;
}

}  // namespace trvChess
