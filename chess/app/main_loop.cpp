// The main loop: supervises the engine's search thread and feeds input lines
// to the protocol handlers.
#include "chess/app/application.h"
#include "chess/app/engine_bridge.h"
#include "chess/app/text_util.h"
#include "chess/app/time_control.h"
#include "torvbase/platform/clock.h"

namespace trvChess {

using namespace apptext;

namespace {

int64_t NowMs()
{
    return torvbase::platform::ProcessClockMs();
}

}  // namespace

std::string clsChessApplication::NextInputLine()
{
    return m_inputSource ? m_inputSource() : std::string();
}

void clsChessApplication::RunMainLoop()
{
    while (!m_quit && !CancelRequested()) {
        SupervisePass();
        torvbase::platform::SleepMs(1);
        std::string line = NextInputLine();
        if (!line.empty() && HandleLine(line) == QuitProgram)
            m_quit = true;
    }
    if (m_startReader && console::ReaderRunning())
        console::CancelReader();
    Message("end");
}

int clsChessApplication::HandleLine(const std::string& line)
{
    // A CR left by a GUI on another platform is not part of the command.
    std::string clean = line;
    while (!clean.empty() && (clean.back() == '\r' || clean.back() == '\n'))
        clean.pop_back();
    if (clean.empty())
        return HandledOk;
    auto [word, rest] = SplitFirstWord(clean);
    switch (Protocol()) {
    case 0:
        return HandleXBoardCommand(word, rest, false);
    case 1:
        return HandleUciCommand(word, rest);
    default:
        return NotSupported;
    }
}

void clsChessApplication::ExecuteCommand(const std::string& line)
{
    auto [word, rest] = SplitFirstWord(line);
    switch (Protocol()) {
    case 0:
        HandleXBoardCommand(word, rest, false);
        break;
    case 1:
        HandleUciCommand(word, rest);
        break;
    default:
        break;
    }
}

void clsChessApplication::SupervisePass()
{
    if (!m_engine)
        return;
    int64_t now = NowMs();
    if (engine::IsRunning(*m_engine)) {
        if (m_deadline != 0 && now > m_deadline && engine::DepthField(*m_engine) == 0 && !m_infinite) {
            engine::Stop(*m_engine);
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
        engine::Join(*m_engine);
        ResultStep(now);
    }
    if (!m_searchPending)
        SendPendingPong();
}

void clsChessApplication::ResultStep(int64_t now)
{
    m_searchPending = false;
    m_infinite = false;
    m_stopReceived = false;
    PeriodicOutput();
    std::string move = engine::BestMove(*m_engine, true);
    if (m_searchState == EpdTestRun) {
        if (!move.empty())
            JudgeEpdAnswer(ProtocolMoveText(move));
        else
            JudgeEpdAnswer("0000");
        return;
    }
    if (m_searchState != EnginePlaysWhite && m_searchState != EnginePlaysBlack) {
        // The GUI left the game ("force", "stop" ...): nothing is played, but a
        // UCI search always ends in an answer.
        if (Protocol() == 1)
            WriteLine("bestmove " + (move.empty() ? std::string("0000") : ProtocolMoveText(move)));
        return;
    }
    if (move.empty()) {
        if (Protocol() == 1) {
            WriteLine("bestmove 0000");
            m_searchState = SearchIdle;
        }
        return;
    }
    std::string sent = ProtocolMoveText(move);
    int64_t elapsed = now - m_thinkStart + 1;
    m_ownTimeLeft = m_ownTimeLeft + m_increment - elapsed;
    Message(engine::Statistics(*m_engine, static_cast<int>(elapsed)));
    if (Protocol() == 0) {
        std::string before = CurrentFen();
        if (engine::PlayMoveText(*m_engine, sent) || engine::PlayMoveText(*m_engine, move)) {
            m_positionHistory.push_back(before);
            std::string after = engine::PositionText(*m_engine);
            std::lock_guard<std::mutex> lock(m_fenMutex);
            m_rememberedFen = after;
        }
        WriteLine("move " + sent);
    } else {
        WriteLine("bestmove " + sent);
        m_searchState = SearchIdle;
    }
    if (m_showBoard)
        engine::ShowBoard(*m_engine);
}

bool clsChessApplication::StartThinking()
{
    if (!m_engine)
        return false;
    // Whatever the previous search found is not the answer to this one.
    bool infinite = m_infinite;
    AbandonSearch();
    m_infinite = infinite;
    m_stopReceived = false;
    engine::SetVerbose(*m_engine, m_post);
    // UCI gives the moves still to play ("movestogo") instead of a period.
    bool uci = Protocol() == 1;

    ClockInput in;
    in.ownTimeLeft = m_ownTimeLeft;
    in.movesPerPeriod = m_movesPerPeriod;
    in.baseTime = m_baseTime;
    in.fullMove = uci ? 0 : engine::FullMoveNumber(*m_engine);
    in.epdRun = m_searchState == EpdTestRun;
    in.clockFromGui = m_clockFromGui;
    ThinkPlan plan = PlanThinkTime(in);
    if (plan.fullMoveChanged && !uci)
        engine::SetFullMoveNumber(*m_engine, plan.fullMove);
    m_ownTimeLeft = plan.ownTimeLeft;
    int64_t think = plan.thinkMs;
    if (m_fixedMoveTime > 0 && !in.epdRun)
        think = m_fixedMoveTime;

    std::string fen = engine::PositionText(*m_engine);
    {
        std::lock_guard<std::mutex> lock(m_fenMutex);
        m_rememberedFen = fen;
    }
    int64_t now = NowMs();
    m_lastProgress = now;
    m_thinkStart = now;
    m_deadline = m_infinite ? 0 : now + think;
    if (m_deadline == 0 && !m_infinite)
        m_deadline = 1;  // 0 means "no deadline": a think time that lands on it still has one
    if (!in.epdRun)
        Message("moves " + std::to_string(plan.fullMove) + "/" + std::to_string(m_movesPerPeriod) +
                " - time " + std::to_string(think) + "/" + std::to_string(m_ownTimeLeft) + " ms");
    m_clockFromGui = false;
    m_fixedMoveTime = 0;
    bool started = engine::Start(*m_engine);
    m_searchPending = true;  // even a search that failed to start owes an answer
    return started;
}

void clsChessApplication::TestPosition(const std::string& line)
{
    if (!m_engine)
        return;
    AbandonSearch();
    Message("testing: " + line);
    SetPosition(line);
    StartThinking();
}

void clsChessApplication::JudgeEpdAnswer(const std::string& move)
{
    std::string best = engine::ParseMoveText(*m_engine, engine::EpdOperation(*m_engine, "bm"));
    std::string avoid = engine::ParseMoveText(*m_engine, engine::EpdOperation(*m_engine, "am"));
    std::string key = MoveKey(move);
    bool correct = (!best.empty() && key == MoveKey(best)) || (!avoid.empty() && key != MoveKey(avoid));
    if (correct) {
        ++m_epdSolved;
        Message("move " + move + " ok ---> score : " + std::to_string(m_epdSolved));
    } else {
        Message("move " + move + " bad!");
    }
    ++m_epdIndex;
    if (m_epdIndex < m_epdTests.size()) {
        TestPosition(m_epdTests[m_epdIndex]);
        return;
    }
    int64_t total = static_cast<int64_t>(m_epdTests.size());
    int64_t percent = total ? m_epdSolved * 100 / total : 0;
    Message("test results: " + std::to_string(m_epdSolved) + "/" + std::to_string(total) + " " +
            TwoDigits(percent) + "%");
}

void clsChessApplication::PeriodicOutput()
{
    if (!m_post || !m_engine)
        return;
    std::string text = engine::InfoLine(*m_engine);
    if (text.empty())
        return;
    switch (Protocol()) {
    case 0:
        WriteLine(text);
        break;
    case 1: {
        std::string move = engine::BestMove(*m_engine, false);
        if (!move.empty())
            WriteLine("info currmove " + ProtocolMoveText(move));
        break;
    }
    default:
        break;
    }
}

void clsChessApplication::SendPendingPong()
{
    if (m_pendingPing.empty())
        return;
    WriteLine("pong " + m_pendingPing);
    m_pendingPing.clear();
}

}  // namespace trvChess
