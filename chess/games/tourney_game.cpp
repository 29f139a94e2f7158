#include "chess/games/tourney_game.h"

#include <algorithm>
#include <new>

#include "chess/engines/engine_external.h"
#include "chess/games/embedded_player.h"
#include "chess/games/learning.h"
#include "chess/games/player.h"
#include "chess/games/referee_move.h"
#include "torvbase/clstsafeoutput.h"
#include "torvbase/platform/clock.h"
#include "torvbase/text.h"

namespace trvChess {

using torvbase::clsString;
using torvbase::text::Decimal;
namespace pf = torvbase::platform;

namespace {

void LogTrampoline(clsTourneyGame* game, int side, const clsString& text) {
    if (game) game->Log(side, text);
}

// A clock as an engine is told it: never negative, within 32 bits.
std::int32_t ClockForEngine(std::int64_t ms) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(ms, 0, 0x7FFFFFFF));
}

}  // namespace

clsTourneyGame::clsTourneyGame(int number, const clsTourneyClock& clock, clsPlayer* white, clsPlayer* black,
                               const clsString& filePath, torvbase::clsTSafeOutput* output)
    : clsThread(clsString()),
      Output(output),
      Console(output, false),
      GameNumber(number),
      Clock(clock),
      White(white),
      Black(black),
      FilePath(filePath) {
    clsEngineInterface::GameLog = &LogTrampoline;
}

clsTourneyGame::~clsTourneyGame() {
    Abort();
    Cancel();
}

void clsTourneyGame::Clear(bool keepTags) {
    {
        torvbase::clsMutexGuard guard(lock_);
        clsGame::Clear(keepTags);
    }
    {
        torvbase::clsMutexGuard guard(logLock_);
        log_.Clear(false);
    }
    PositionKeys.clear();
    Finished = false;
    FilesWritten = false;
    SideToMove = 0;
    FullMoves = 0;
    halfMoveClock_ = 0;
    abort_ = false;
}

void clsTourneyGame::Abort() {
    abort_ = true;
    torvbase::clsMutexGuard guard(lock_);
    if (guard && Result == RESULT_UNFINISHED) SetResult(RESULT_ABORTED);
}

int clsTourneyGame::CurrentResult() {
    torvbase::clsMutexGuard guard(lock_);
    return Result;
}

void clsTourneyGame::SetResultLocked(int flags) {
    torvbase::clsMutexGuard guard(lock_);
    SetResult(flags);
}

void clsTourneyGame::SetTag(const clsString& name, const clsString& value) {
    clsString line = value;
    line.Replace("\r", " ");
    line.Replace("\n", " ");
    torvbase::clsMutexGuard guard(lock_);
    Tags.Set(name, line, true);
}

clsString clsTourneyGame::GetTag(const clsString& name) {
    torvbase::clsMutexGuard guard(lock_);
    return Tags.Get(name);
}

std::vector<clsString> clsTourneyGame::LogLines() {
    std::vector<clsString> lines;
    torvbase::clsMutexGuard guard(logLock_);
    for (int i = 0; i < log_.Count; ++i) lines.push_back(log_.GetAt(i));
    return lines;
}

void clsTourneyGame::Log(int side, const clsString& text) {
    static constexpr char Letters[] = "WB-";
    const clsString line = clsString(Letters[std::clamp(side, 0, 2)]) + "\t" + text;
    {
        torvbase::clsMutexGuard guard(logLock_);
        log_.Add(line);
    }
    if (Echo || text.CompareText("forfeit", torvbase::CompareContains))
        Console.Say(clsString("#\tG") + Decimal(GameNumber) + "\t" + line);
}

bool clsTourneyGame::SaveFiles() {
    if (FilePath.IsEmpty()) return false;
    clsString logText;
    for (const clsString& line : LogLines()) {
        if (!logText.IsEmpty()) logText += "\r\n";
        logText += line;
    }
    clsString logPath = FilePath;
    logPath.SetExtension("log");
    clsString pgnPath = FilePath;
    pgnPath.SetExtension("pgn");
    clsString pgn;
    {
        torvbase::clsMutexGuard guard(lock_);
        pgn = ToPGN();
    }
    const bool logOk = logText.SaveToFile(logPath, true);
    const bool pgnOk = pgn.SaveToFile(pgnPath, true);
    FilesWritten = logOk && pgnOk;
    return FilesWritten;
}

bool clsTourneyGame::Stopping() {
    return abort_.load() || CancelRequested();
}

bool clsTourneyGame::NextLine(int side, clsEngineInterface& engine, Pending& line) {
    std::deque<Pending>& queue = pending_[side];
    if (queue.empty()) {
        if (auto* external = dynamic_cast<clsExternalEngine*>(&engine)) {
            std::vector<torvbase::clsRedirectedChild::Line> lines;
            external->ReadLines(LinesPerPass, lines);
            for (auto& l : lines) {
                if (l.Cut)
                    Log(side, clsString("line longer than ") + Decimal(clsExternalEngine::MaxPendingOutput) +
                                  " bytes: its first " + Decimal(torvbase::clsRedirectedChild::CutLineKeep) +
                                  " read, the rest dropped");
                queue.push_back({std::move(l.Text), l.ArrivedMs, false});
            }
        } else {
            clsString reply = engine.ReadReply();
            if (!reply.IsEmpty()) queue.push_back({std::move(reply), pf::ProcessClockMs(), true});
        }
    }
    if (queue.empty()) return false;
    line = std::move(queue.front());
    queue.pop_front();
    return true;
}

bool clsTourneyGame::HasPending(int side, clsEngineInterface& engine) {
    if (!pending_[side].empty()) return true;
    auto* external = dynamic_cast<clsExternalEngine*>(&engine);
    return external && external->HasLine();
}

clsString clsTourneyGame::ReplyOf(clsEngineInterface& engine, const Pending& line) {
    if (line.Parsed) return line.Text;
    return line.Text.IsEmpty() ? clsString() : engine.ParseReply(line.Text);
}

std::unique_ptr<clsEngineInterface> clsTourneyGame::CreateEngine(const clsPlayer& player) {
    if (player.Protocol == "embedded") {
        auto own = std::make_unique<clsEmbeddedPlayer>(player.Name, Output, this);
        LoadPlayerSoul(*own, player);
        return own;
    }
    auto engine = std::make_unique<clsExternalEngine>(player.Name, Output, this, player.EngineFileName,
                                                      player.ParametersText);
    // The referee keeps the clocks and starts a mover's clock only once the
    // move has been relayed: no pause between lines is needed.
    engine->LinePauseMs = 0;
    engine->Protocol = player.Protocol == "uci" ? clsEngineInterface::ProtocolUci : clsEngineInterface::ProtocolXBoard;
    return engine;
}

void clsTourneyGame::SetClocks(clsEngineInterface& engine, int side) {
    engine.OwnTime = ClockForEngine(clock_[side]);
    engine.OpponentTime = ClockForEngine(clock_[1 - side]);
    engine.OwnIncrement = engine.OpponentIncrement = ClockForEngine(Clock.IncrementMs);
    engine.MoveTime = 0;
}

bool clsTourneyGame::WaitReady(clsEngineInterface& engine, int side) {
    engine.Colour = side;
    engine.OwnTime = engine.OpponentTime = ClockForEngine(Clock.GameMs);
    engine.OwnIncrement = engine.OpponentIncrement = ClockForEngine(Clock.IncrementMs);
    engine.MoveTime = 0;
    auto* external = dynamic_cast<clsExternalEngine*>(&engine);
    const bool xboard = engine.Protocol == clsEngineInterface::ProtocolXBoard;
    // Polls until done() or the time is up; false when the game is stopped.
    auto waitUntil = [&](int ms, auto done) {
        const std::int64_t until = pf::ProcessClockMs() + ms;
        while (!done()) {
            if (Stopping() || pf::ProcessClockMs() > until) return false;
            pf::SleepMs(1);
        }
        return true;
    };

    if (!engine.Ready) {
        if (!engine.StartEngine()) return false;
        Log(side, clsString("waiting for ") + engine.Name.Quote('\'') + " initialization...");
        if (external) waitUntil(StartWaitMs, [&] { return external->IsChildRunning() || engine.IsStopped(); });
        if (!engine.StartFailureReason().IsEmpty()) return false;
        engine.SendInit();
        const std::int64_t sent = pf::ProcessClockMs();
        std::int64_t nudgeAt = sent + NudgeAfterMs;
        // An XBoard engine has the short wait for "done=1", or, once it has
        // sent "done=0", the long one.
        waitUntil(xboard ? XBoardFeaturesWaitMs : UciReadyWaitMs, [&] {
            if (engine.Ready || engine.IsStopped()) return true;
            const std::int64_t now = pf::ProcessClockMs();
            if (xboard && !engine.AwaitingFeatures && now - sent > XBoardReadyWaitMs) return true;
            if (xboard && external && !external->HasSpoken() && now >= nudgeAt) {
                external->NudgeSilentStart();
                nudgeAt = now + NudgeEveryMs;
            }
            return !engine.ReadReply().IsEmpty();
        });
        // An XBoard engine that never says "done=1" is taken as ready, as
        // XBoard GUIs do.
        if (xboard && !engine.Ready && !engine.IsStopped()) engine.Ready = true;
    }
    if (engine.Ready) {
        engine.SendNewGame();
        waitUntil(xboard ? XBoardReadyWaitMs : UciReadyWaitMs, [&] {
            if (engine.Ready || engine.IsStopped()) return true;
            engine.ReadReply();
            return false;
        });
        // The answer to the ping after "new" is waited for briefly; an XBoard
        // engine that gives none plays all the same.
        if (xboard && !engine.Ready && !engine.IsStopped()) engine.Ready = true;
    }
    return engine.Ready;
}

bool clsTourneyGame::Run() {
    {
        torvbase::clsMutexGuard guard(lock_);
        clsGame::Clear(true);
        if (abort_) SetResult(RESULT_ABORTED);
    }
    {
        torvbase::clsMutexGuard guard(logLock_);
        log_.Clear(false);
    }
    PositionKeys.clear();
    SideToMove = 0;
    FullMoves = 0;
    halfMoveClock_ = 0;
    EngineStartFailed = false;
    pending_[0].clear();
    pending_[1].clear();
    if (!White || !Black) return false;
    // The referee's board lives while the game is played.
    referee_.reset(new (std::nothrow) clsEngineVelmora(nullptr, "Velmora", Output, nullptr, false));
    if (!referee_) {
        Log(2, "game aborted: out of memory for the referee's board");
        Console.Say(clsString("# game ") + Decimal(GameNumber) + " aborted: out of memory");
        SetResultLocked(RESULT_ABORTED);
        SaveFiles();
        Finished = true;
        if (OnFinished) OnFinished();
        return false;
    }
    referee_->SetOption("memory", "-1");
    referee_->SetPositionText(StartFen);

    std::unique_ptr<clsEngineInterface> owned[2];
    try {
        Log(2, clsString("new match: ") + White->Name.Quote('\'') + " vs " + Black->Name.Quote('\''));
        clsPlayer* players[2] = {White, Black};
        bool started = true;
        for (int side = 0; side < 2 && started && !Stopping(); ++side) {
            owned[side] = CreateEngine(*players[side]);
            WaitReady(*owned[side], side);
            started = !AbortIfUnstartable(side, *owned[side]);
        }
        clsEngineInterface* engines[2] = {owned[0].get(), owned[1].get()};
        if (started && engines[0] && engines[1] && !Stopping()) Play(engines);
        if (CurrentResult() == RESULT_UNFINISHED) SetResultLocked(RESULT_ABORTED);
        Score();
    } catch (...) {
        Log(2, "game aborted do to software exception!");
        SetResultLocked(RESULT_ABORTED);
    }
    // Ending the engines: quit, then terminate, kill and reap each child.
    owned[0].reset();
    owned[1].reset();
    referee_.reset();
    pending_[0].clear();
    pending_[1].clear();
    SaveFiles();
    ReleaseRecord();
    Finished = true;
    if (OnFinished) OnFinished();
    return (CurrentResult() & ResultMaskAbnormal) == 0;
}

bool clsTourneyGame::AbortIfUnstartable(int side, clsEngineInterface& engine) {
    const clsString failure = engine.StartFailureReason();
    if (failure.IsEmpty()) return false;
    // An engine that could not be started has not lost: the game is
    // aborted, unscored, and says why.
    EngineStartFailed = true;
    const clsString why =
        clsString("game aborted: cannot start ") + (side == 0 ? White : Black)->Name.Quote('\'') + ": " + failure;
    Log(side, why);
    Console.Say(clsString("# game ") + Decimal(GameNumber) + " " + why);
    SetResultLocked(RESULT_ABORTED);
    return true;
}

void clsTourneyGame::ReleaseRecord() {
    // A round may hold thousands of finished games: what is in their files
    // is not kept (the tags stay for the report).
    {
        torvbase::clsMutexGuard guard(logLock_);
        log_.Clear(false);
    }
    {
        torvbase::clsMutexGuard guard(lock_);
        MoveText = clsString();
    }
    std::vector<std::uint64_t>().swap(PositionKeys);
    std::deque<Pending>().swap(pending_[0]);
    std::deque<Pending>().swap(pending_[1]);
}

void clsTourneyGame::Play(clsEngineInterface* engines[2]) {
    clock_[0] = clock_[1] = Clock.GameMs;
    SetClocks(*engines[0], 0);
    engines[0]->SendGo();
    moveStart_ = pf::ProcessClockMs();
    SideToMove = 0;
    FullMoves = 0;

    while (!Stopping() && CurrentResult() == RESULT_UNFINISHED) {
        const int side = SideToMove;
        clsEngineInterface& mover = *engines[side];
        // The own engine starts a thread for each search.
        if (AbortIfUnstartable(side, mover)) break;
        // What the waiting engine sent before the mover's lines: it resigns
        // or claims at any moment (GNU Chess resigns right after its own move).
        if (const int ended = WaitingSideResult(*engines[1 - side], 1 - side); ended != RESULT_UNFINISHED) {
            EndGame(ended);
            break;
        }
        // A bounded number of lines per pass, each charged up to its arrival:
        // the clock is looked at between lines, so output never holds it.
        bool passedOn = false;
        bool ended = false;
        Pending line;
        for (int n = 0; n < LinesPerPass && !passedOn && !ended && NextLine(side, mover, line); ++n) {
            const std::int64_t elapsed = std::max<std::int64_t>(0, line.ArrivedMs - moveStart_);
            if (elapsed > clock_[side] + ForfeitGraceMs) {
                Forfeit(side, elapsed);
                ended = true;
                break;
            }
            const clsString reply = ReplyOf(mover, line);
            if (!reply.IsEmpty() && HandleReply(engines, reply, elapsed)) passedOn = true;
        }
        if (ended) break;
        if (passedOn) continue;
        if (HasPending(side, mover)) continue;  // more lines: read on before the clock
        const std::int64_t elapsed = pf::ProcessClockMs() - moveStart_;
        if (elapsed > clock_[side] + ForfeitGraceMs) {
            Forfeit(side, elapsed);
            break;
        }
        if (mover.IsStopped() && !HasPending(side, mover)) {
            const clsString how = mover.EndReason();
            Log(side, mover.Name + " has crashed!" + (how.IsEmpty() ? clsString() : " (" + how + ")"));
            SetResultLocked(ResultCrash[side]);
            break;
        }
        pf::SleepMs(1);
    }
}

// The lines of the engine that waits: a resignation or a claim (an XBoard
// engine claims a draw right after the move that repeats) ends the game; its
// other lines are not for the referee. A line that came after the mover's
// time ran out is left for later: the mover lost first.
int clsTourneyGame::WaitingSideResult(clsEngineInterface& waiting, int side) {
    const std::int64_t moverLimit = moveStart_ + clock_[1 - side] + ForfeitGraceMs;
    Pending line;
    for (int n = 0; n < LinesPerPass && NextLine(side, waiting, line); ++n) {
        if (line.ArrivedMs > moverLimit) {
            pending_[side].push_front(std::move(line));
            break;
        }
        const clsString stray = ReplyOf(waiting, line);
        if (stray.IsEmpty()) continue;
        Log(side, stray);
        int result = RESULT_UNFINISHED;
        if (stray == "resign")
            result = ResultResign[side];
        else if (stray.CompareText("result ", torvbase::CompareStartsWith))
            result = Claim(side, stray.MidToEnd(7));
        if (result != RESULT_UNFINISHED) return result;
    }
    return RESULT_UNFINISHED;
}

void clsTourneyGame::Forfeit(int side, std::int64_t elapsed) {
    const clsString value = Decimal(elapsed) + ">" + Decimal(clock_[side]);
    SetTag("Forfeit_ms", value);
    // The engines are in the same order as the players.
    Log(side, (side == 0 ? White : Black)->Name + " forfeits on time (" + value + ")");
    // A side that could never mate does not win on time.
    if (!HasMatingMaterial(referee_->Board, 1 - side))
        EndGame(ResultForfeitDrawn);
    else
        SetResultLocked(ResultForfeit[side]);
}

// The result after a legal move, or 1 while play goes on.
int clsTourneyGame::PlayMove(const clsString& word, clsString& move) {
    clsEngineVelmora& referee = *referee_;
    const std::string coordinates = RefereeMove(referee, torvbase::text::View(word));
    if (coordinates.empty()) return ResultIllegal[SideToMove];
    move = clsString(coordinates.c_str());
    const clsBoard& board = referee.Board;
    const u64 from = clsVelmoraCore::SquareFromText(coordinates);
    const u64 to = clsVelmoraCore::SquareFromText(std::string_view(coordinates).substr(2));
    const bool resets = (board.Pawns & board.Own & from) || (board.Other & to);
    if (!referee.PlayMoveText(move)) return ResultIllegal[SideToMove];

    {
        torvbase::clsMutexGuard guard(lock_);
        if (SideToMove == 0) {
            ++FullMoves;
            MoveText += Decimal(FullMoves.load()) + ". ";
        }
        MoveText += move + " ";
    }
    halfMoveClock_ = resets ? 0 : halfMoveClock_ + 1;
    const int state = referee.GameState();
    PositionKeys.push_back(RepetitionKey(referee.Board, EnPassantCaptureLegal(referee)));

    // The newest key against every earlier one but the first recorded; three
    // earlier occurrences end the game.
    const std::size_t n = PositionKeys.size();
    int same = 0;
    for (std::size_t i = n >= 2 ? n - 2 : 0; i >= 1 && i < n - 1; --i)
        if (PositionKeys[i] == PositionKeys[n - 1]) ++same;
    if (same >= 3) return ResultRepetition;

    if (state != RESULT_UNFINISHED) return state;
    if (halfMoveClock_ >= FiftyMovePlies) return ResultFiftyMoves;
    return RESULT_UNFINISHED;
}

// A draw claim is a draw; when the position stands for the third time, or
// fifty moves passed without a capture or pawn move, that rule is its reason.
int clsTourneyGame::DrawClaim() const {
    if (!PositionKeys.empty()) {
        const auto same = std::count(PositionKeys.begin(), PositionKeys.end(), PositionKeys.back());
        if (same >= 3) return ResultRepetition;
    }
    if (halfMoveClock_ >= FiftyMovePlies) return ResultFiftyMoves;
    return ResultDrawn;
}

bool clsTourneyGame::HandleReply(clsEngineInterface* engines[2], const clsString& reply, std::int64_t elapsed) {
    const int side = SideToMove;
    Log(side, reply);
    const int blank = reply.IndexOf(' ');
    const clsString verb = blank < 0 ? reply : reply.Left(blank);
    clsString argument = blank < 0 ? clsString() : reply.MidToEnd(blank + 1);

    int result = RESULT_UNFINISHED;
    if (verb == "move") {
        clock_[side] += Clock.IncrementMs - elapsed;
        // The move is the first word; a ponder move or comment may follow.
        const std::string_view text = torvbase::text::View(argument);
        const std::size_t end = text.find_first_of(" \t");
        clsString word;
        const std::string_view first = text.substr(0, end);
        if (!first.empty()) word.Assign(static_cast<int>(first.size()), first.data());
        clsString move;
        result = PlayMove(word, move);
        if (result == RESULT_UNFINISHED) {
            HandToNextMover(engines, move);
            return true;
        }
    } else if (verb == "resign") {
        result = ResultResign[side];
    } else if (verb == "result") {
        result = Claim(side, argument);
    }
    if (result == RESULT_UNFINISHED) return false;
    EndGame(result);
    return true;
}

int clsTourneyGame::Claim(int side, const clsString& argument) const {
    if (argument.CompareText("1/2-1/2", torvbase::CompareStartsWith)) return DrawClaim();
    // A side may concede; a side that claims its own win is not heard.
    if (argument.CompareText(side == 0 ? "0-1" : "1-0", torvbase::CompareStartsWith)) return ResultResign[side];
    return RESULT_UNFINISHED;
}

void clsTourneyGame::EndGame(int result) {
    clsString text;
    {
        torvbase::clsMutexGuard guard(lock_);
        if (Result == RESULT_UNFINISHED) SetResult(result);
        text = ResultText();
        const clsString reason = ReasonText();
        if (!reason.IsEmpty()) text += clsString(" ") + reason;
    }
    Log(2, text);
}

void clsTourneyGame::HandToNextMover(clsEngineInterface* engines[2], const clsString& move) {
    const int side = SideToMove;
    engines[side]->SendMove(move, engines[side]->Colour);
    const int next = 1 - side;
    SideToMove = next;
    SetClocks(*engines[next], next);
    engines[next]->SendMove(move, side);
    // The relay is charged to nobody: the new mover's clock starts now.
    moveStart_ = pf::ProcessClockMs();
}

void clsTourneyGame::Score() {
    const int result = CurrentResult();
    if (result == RESULT_UNFINISHED) return;
    int points[2] = {0, 0};
    switch (result & ResultMaskScore) {
        case RESULT_DECISIVE: points[0] = 2; break;
        case RESULT_DECISIVE | RESULT_BLACK_WON: points[1] = 2; break;
        case RESULT_DRAW: points[0] = points[1] = 1; break;
        default: break;
    }
    clsPlayer* players[2] = {White, Black};
    for (int side = 0; side < 2; ++side) {
        const int score = players[side]->AddScore(points[side]);
        Log(2, players[side]->Name.Quote('\'') + " result " + Decimal(points[side]) + " score " + Decimal(score));
    }
}

}  // namespace trvChess
