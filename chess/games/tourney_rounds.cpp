// Playing the rounds of a tournament: the tags and file path of every game,
// the scheduling of at most "threads" games at a time, and the report of
// every finished game in the tournament log.
#include <chrono>
#include <memory>
#include <new>
#include <string>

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
        Console.Say(clsString("# cannot write the game files ") + game.FilePath);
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

bool clsTourney::StartGame(int k, int running) {
    clsString failure;
    {
        torvbase::clsMutexGuard guard(startLock_);
        if (!guard || stop_) return false;
        try {
            const auto [white, black] = Pairing.Game(k);
            auto game = std::make_unique<clsTourneyGame>(k, Clock, Players.GetItemAt(white), Players.GetItemAt(black),
                                                         GamePathPrefix + GameMark + ".R" + Decimal(CurrentRound.load()) +
                                                             ".G" + Decimal(k) + ".pgn",
                                                         Output);
            game->Echo = Echo;
            game->Console = Console;
            game->OnFinished = [this] { GameEnded(); };
            SetRoundTags(*game, k);
            torvbase::clsDateTime now;
            now.Now();
            game->SetTag("Date", Decimal(now.Year()) + "." + TwoDigits(now.Month()) + "." + TwoDigits(now.Day()));
            game->SetTag("Time", TwoDigits(now.Hour()) + ":" + TwoDigits(now.Minute()) + ":" +
                                     TwoDigits(now.Milliseconds() / 1000));
            if (Games.Add(Decimal(white) + "-" + Decimal(black), game.get()) < 0) throw std::bad_alloc();
            clsTourneyGame* added = game.release();
            if (added->Start()) return true;
            const std::string why = added->StartError();
            Games.RemoveAt(Games.Count - 1, true, true);
            delete added;
            // Started again once a running game has ended and freed what it held.
            if (running > 0) return false;
            failure = clsString("cannot start game ") + Decimal(k) + ": " +
                      (why.empty() ? clsString("no thread could be started") : torvbase::text::ToCls(why));
        } catch (const std::bad_alloc&) {
            failure = clsString("out of memory creating game ") + Decimal(k);
        }
    }
    // Nothing more is started; the running games end as aborted.
    failed_ = true;
    LogAndSay(k, failure + ": the tournament stops, " + Decimal(GameCount - k + 1) + " games of round " +
                     Decimal(CurrentRound.load()) + "/" + Decimal(Rounds) + " not played");
    AbortGames();
    return false;
}

void clsTourney::FreeGame(int i) {
    clsTourneyGame* game = nullptr;
    {
        torvbase::clsMutexGuard guard(startLock_);
        game = Games.GetItemAt(i);
        Games.RemoveAt(i, true, true);
    }
    delete game;
}

int clsTourney::ReportFinishedGames() {
    int reported = 0;
    for (int i = 0; i < Games.Count;) {
        clsTourneyGame* game = Games.GetItemAt(i);
        if (game && !game->Finished) {
            ++i;
            continue;
        }
        if (game) {
            ReportGame(*game);
            ++reported;
        }
        FreeGame(i);
    }
    return reported;
}

void clsTourney::EndStoppedGames() {
    // The aborted games end by themselves; report them once they have.
    while (Games.Count > 0) {
        clsTourneyGame* game = Games.GetItemAt(0);
        if (game) {
            game->Join();
            if (game->Finished) ReportGame(*game);
        }
        FreeGame(0);
    }
}

void clsTourney::PlayRound() {
    // Games are numbered 1 .. GameCount in pairing order; game k exists
    // from its start until it is reported.
    int next = 1;
    int reported = 0;
    while (reported < GameCount) {
        // Taken before the games are looked at: a game that ends while
        // they are looked at cuts the wait short.
        const std::uint64_t seen = EndsSeen();
        StopOnSignal();
        reported += ReportFinishedGames();
        // A finished game's thread is only returning: its place is free.
        int running = 0;
        for (int i = 0; i < Games.Count; ++i)
            if (clsTourneyGame* game = Games.GetItemAt(i); game && !game->Finished) ++running;
        for (; running < Threads && next <= GameCount && !StopRequested(); ++next, ++running)
            if (!StartGame(next, running)) break;
        clsString status;
        running = 0;
        for (int i = 0; i < Games.Count; ++i) {
            clsTourneyGame* game = Games.GetItemAt(i);
            if (!game || !game->IsRunning() || game->Finished) continue;
            ++running;
            status += clsString(game->SideToMove == 0 ? "W" : "B") + Decimal(game->FullMoves.load()) + " ";
        }
        Console.Say(clsString("# ROUND ") + Decimal(CurrentRound.load()) + "/" + Decimal(Rounds) +
                    " - GAMES PLAYING " + Decimal(running) + "/" + Decimal(GameCount - reported) + " " + status);
        if (StopRequested()) break;
        if (reported < GameCount) AwaitChange(1000, seen);
    }
    if (StopRequested()) EndStoppedGames();
}

bool clsTourney::PlayTournament() {
    for (int i = 0; i < Players.Count; ++i)
        if (clsPlayer* p = Players.GetItemAt(i)) p->SetScore(0);
    for (CurrentRound = 1; CurrentRound <= Rounds && !StopRequested(); ++CurrentRound) {
        PlayRound();
        if (StopRequested()) break;
    }
    if (CurrentRound > Rounds) CurrentRound = Rounds;
    return true;
}

}  // namespace trvChess
