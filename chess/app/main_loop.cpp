// The main loop: supervises the engine's search thread and feeds input lines
// to the protocol handlers.
#include <algorithm>
#include <cstdint>

#include "chess/app/application.h"
#include "chess/app/text_util.h"
#include "chess/app/time_control.h"
#include "chess/engines/engine_interface.h"
#include "torvbase/clsstdinthread.h"
#include "torvbase/platform/clock.h"
#include "torvbase/text.h"

namespace trvChess {

using namespace apptext;
using torvbase::text::ToCls;
using torvbase::text::View;

namespace {

int64_t NowMs() {
    return torvbase::platform::ProcessClockMs();
}

}  // namespace

std::optional<torvbase::clsString> clsChessApplication::NextInputLine() {
    if (!m_heldLines.empty()) {
        torvbase::clsString line = std::move(m_heldLines.front());
        m_heldLines.pop_front();
        return line;
    }
    return m_inputSource ? m_inputSource() : torvbase::clsString();
}

void clsChessApplication::EndOfInput() {
    m_searchState = SearchIdle;
    AbandonSearch();
    m_quit = true;
}

void clsChessApplication::RunMainLoop() {
    while (!m_quit && !CancelRequested()) {
        SupervisePass();
        torvbase::platform::SleepMs(1);
        std::optional<torvbase::clsString> line = NextInputLine();
        if (!line)
            EndOfInput();
        else if (!line->IsEmpty() && HandleLine(*line) == QuitProgram)
            m_quit = true;
    }
    if (m_startReader && torvbase::StdInThread.IsRunning())
        torvbase::StdInThread.Cancel();
    Message("end");
}

namespace {

// The first word and the rest of a line, as the handlers take them.
std::pair<torvbase::clsString, torvbase::clsString> WordAndRest(std::string_view line) {
    auto [word, rest] = SplitFirstWord(line);
    return {ToCls(word), ToCls(rest)};
}

}  // namespace

int clsChessApplication::HandleLine(const torvbase::clsString& line) {
    // A CR left by a GUI on another platform is not part of the command.
    std::string_view clean = View(line);
    while (!clean.empty() && (clean.back() == '\r' || clean.back() == '\n'))
        clean.remove_suffix(1);
    if (clean.empty())
        return HandledOk;
    auto [word, rest] = WordAndRest(clean);
    switch (Protocol()) {
        case clsEngineInterface::ProtocolXBoard:
            return HandleXBoardCommand(word, rest, false);
        case clsEngineInterface::ProtocolUci:
            return HandleUciCommand(word, rest);
        default:
            return NotSupported;
    }
}

void clsChessApplication::ExecuteCommand(const torvbase::clsString& line) {
    HandleLine(line);
}

void clsChessApplication::SupervisePass() {
    if (!m_engine)
        return;
    int64_t now = NowMs();
    if (m_engine->IsRunning()) {
        // A depth limit switches the deadline off, unless the GUI gave a clock
        // or a move time for this search: then whichever comes first ends it.
        bool timed = m_engine->Depth == 0 || m_deadlineBeatsDepth;
        if (m_deadline != 0 && now > m_deadline && timed && !m_infinite) {
            m_engine->Stop();
        } else if (now - m_lastProgress >= 1000) {
            m_lastProgress = now;
            PeriodicOutput();
        }
        return;
    }
    if (m_searchPending) {
        // A UCI analysis answers only after "stop", even when the engine
        // ended its search by itself.
        if (m_infinite && !m_stopReceived)
            return;
        m_engine->Join();
        ResultStep(now);
    }
    if (!m_searchPending)
        SendPendingPong();
}

void clsChessApplication::ResultStep(int64_t now) {
    m_searchPending = false;
    m_infinite = false;
    m_stopReceived = false;
    PeriodicOutput();
    int score = 0;
    const torvbase::clsString best = m_engine->GetBestMove(true, score);
    // The move as the protocols send it; "0000" when the search found none.
    const torvbase::clsString sent = best.IsEmpty() ? torvbase::clsString("0000") : ProtocolMove(best);
    if (m_searchState == EpdTestRun) {
        JudgeEpdAnswer(View(sent));
        return;
    }
    if (m_searchState != EnginePlaysWhite && m_searchState != EnginePlaysBlack) {
        // The GUI left the game ("force", "stop" ...): nothing is played, but a
        // UCI search always ends in an answer.
        if (Protocol() == clsEngineInterface::ProtocolUci)
            WriteText(torvbase::clsString("bestmove ") + sent);
        return;
    }
    if (best.IsEmpty()) {
        if (Protocol() == clsEngineInterface::ProtocolUci) {
            WriteText(torvbase::clsString("bestmove ") + sent);
            m_searchState = SearchIdle;
        }
        return;
    }
    int64_t elapsed = now - m_thinkStart + 1;
    m_ownTimeLeft = ClockSub(ClockAdd(m_ownTimeLeft, m_increment), elapsed);
    EngineMessage(m_engine->Statistics(static_cast<int>(elapsed)));
    if (Protocol() == clsEngineInterface::ProtocolXBoard) {
        PlayGameMove(sent);
        WriteText(torvbase::clsString("move ") + sent);
    } else {
        WriteText(torvbase::clsString("bestmove ") + sent);
        m_searchState = SearchIdle;
    }
    if (m_showBoard)
        m_engine->ShowBoard();
}

bool clsChessApplication::StartThinking() {
    if (!m_engine)
        return false;
    // Whatever the previous search found is not the answer to this one.
    bool infinite = m_infinite;
    AbandonSearch();
    m_infinite = infinite;
    m_stopReceived = false;
    m_engine->Verbose = m_post;
    // UCI gives the moves still to play ("movestogo") instead of a period.
    bool uci = Protocol() == clsEngineInterface::ProtocolUci;

    ClockInput in;
    in.ownTimeLeft = m_ownTimeLeft;
    in.movesPerPeriod = m_movesPerPeriod;
    in.baseTime = m_baseTime;
    // The moves of the period come from the game the application has seen.
    in.fullMove = uci ? 0 : static_cast<int>(std::min<int64_t>(m_gameMoves.InPeriod(m_movesPerPeriod), INT32_MAX));
    in.epdRun = m_searchState == EpdTestRun;
    in.clockFromGui = m_clockFromGui;
    ThinkPlan plan = PlanThinkTime(in);
    m_ownTimeLeft = plan.ownTimeLeft;
    int64_t think = plan.thinkMs;
    if (m_fixedMoveTime > 0 && !in.epdRun)
        think = m_fixedMoveTime;

    torvbase::clsString fen = m_engine->GetPositionText();
    {
        std::lock_guard<std::mutex> lock(m_fenMutex);
        m_rememberedFen = fen;
    }
    int64_t now = NowMs();
    m_lastProgress = now;
    m_thinkStart = now;
    m_deadline = m_infinite ? 0 : ClockAdd(now, think);
    if (m_deadline == 0 && !m_infinite)
        m_deadline = 1;  // 0 means "no deadline": a think time that lands on it still has one
    if (!in.epdRun)
        Message("moves " + std::to_string(uci ? m_gameMoves.FullMove() : plan.fullMove) + "/" +
                std::to_string(m_movesPerPeriod) +
                " - time " + std::to_string(think) + "/" + std::to_string(m_ownTimeLeft) + " ms");
    m_deadlineBeatsDepth = !in.epdRun && (m_clockFromGui || m_fixedMoveTime > 0);
    m_clockFromGui = false;
    m_fixedMoveTime = 0;
    bool started = m_engine->StartEngine();
    m_searchPending = true;  // even a search that failed to start owes an answer
    if (!started) {
        Message("error: cannot start the search: " + m_engine->StartError());
        m_exitStatus = 1;
    }
    return started;
}

void clsChessApplication::PeriodicOutput() {
    if (!m_post || !m_engine)
        return;
    const torvbase::clsString text = m_engine->GetInfoLine();
    if (text.IsEmpty())
        return;
    switch (Protocol()) {
        case clsEngineInterface::ProtocolXBoard:
            WriteText(text);
            break;
        case clsEngineInterface::ProtocolUci: {
            int score = 0;
            const torvbase::clsString move = m_engine->GetBestMove(false, score);
            if (!move.IsEmpty())
                WriteText(torvbase::clsString("info currmove ") + ProtocolMove(move));
            break;
        }
        default:
            break;
    }
}

void clsChessApplication::SendPendingPong() {
    if (m_pendingPing.empty())
        return;
    WriteLine("pong " + m_pendingPing);
    m_pendingPing.clear();
}

}  // namespace trvChess
