// The UCI front end.
#include <algorithm>
#include <optional>

#include "chess/app/application.h"
#include "chess/app/go_limits.h"
#include "chess/engines/position_check.h"
#include "chess/app/text_util.h"
#include "chess/engines/engine_interface.h"
#include "torvbase/text.h"

namespace trvChess {

using namespace apptext;
using torvbase::text::ToCls;
using torvbase::text::ToStd;
using torvbase::text::View;

using Engine = clsEngineInterface;

int clsChessApplication::HandleUciCommand(const torvbase::clsString& word, const torvbase::clsString& rest) {
    if (!m_engine)
        return DispatchConsoleCommand(word, rest);
    auto is = [&](const char* w) { return EqualsNoCase(View(word), w); };
    if (is("xboard")) {
        m_engine->Protocol = Engine::ProtocolXBoard;
        return HandledOk;
    }
    if (is("uci")) {
        WriteText(torvbase::clsString("id name ") + m_engine->GetName());
        WriteLine("uciok");
        return HandledOk;
    }
    if (is("debug")) {
        m_engine->SetDebug(true);
        return HandledOk;
    }
    if (is("isready")) {
        WriteLine("readyok");
        return HandledOk;
    }
    if (is("setoption")) {
        auto [name, value] = OptionNameValue(View(rest));
        m_engine->SetOption(ToCls(name), ToCls(value));
        return HandledOk;
    }
    if (is("register"))
        return HandledOk;
    if (is("ucinewgame")) {
        AbandonSearch();
        ResetDepth();
        ShowBanner();
        return HandledOk;
    }
    if (is("position"))
        return UciPosition(View(rest));
    if (is("go"))
        return UciGo(View(rest));
    if (is("stop")) {
        m_stopReceived = true;
        StopAndWait();  // the main loop then writes the best move
        return HandledOk;
    }
    if (is("ponderhit"))
        return HandledOk;
    if (is("quit")) {
        m_searchState = SearchIdle;
        AbandonSearch();
        return QuitProgram;
    }
    // The counts of the XBoard words answer here too.
    if (is("perft") || is("divide")) {
        CountPerft(View(rest), is("divide"));
        return HandledOk;
    }
    return DispatchConsoleCommand(word, rest);
}

int clsChessApplication::UciPosition(std::string_view rest) {
    auto [position, moves] = SplitAtKeyword(rest, "moves");
    AbandonSearch();
    std::string_view given = position;
    if (StartsWithNoCase(given, "fen ") || StartsWithNoCase(given, "fen\t"))
        given = Trim(given.substr(4));
    const std::optional<std::string> fen = EqualsNoCase(given, "startpos") ? std::optional<std::string>(StartFen) : CheckedPosition(given);
    // The moves belong to the refused position, not to the one kept.
    if (!fen || !m_engine->SetPositionText(ToCls(*fen))) {
        ReportRefusedPosition(given);
        return HandledOk;
    }
    m_gameMoves.Start(*fen);
    for (const std::string_view move : Words(moves))
        if (m_engine->PlayMoveText(ToCls(move)))  // a rejected move is skipped
            ++m_gameMoves.halfMoves;
    return HandledOk;
}

void clsChessApplication::ApplyGo(const GoLimits& go) {
    // The clocks of the side to move become the application's own clock; the
    // engine's clock fields get them too.
    bool white = EngineWhiteToMove();
    m_engine->Colour = white ? Engine::White : Engine::Black;
    auto clock = [&](int which, const std::optional<int64_t>& value) {
        if (value)
            m_engine->SetClock(which, ClampToInt32(*value));
    };
    clock(Engine::ClockWhiteTime, go.whiteTime);
    clock(Engine::ClockBlackTime, go.blackTime);
    clock(Engine::ClockWhiteIncrement, go.whiteIncrement);
    clock(Engine::ClockBlackIncrement, go.blackIncrement);
    clock(Engine::ClockMoveTime, go.moveTime);
    m_fixedMoveTime = go.moveTime ? std::max<int64_t>(*go.moveTime, 1) : 0;
    m_movesPerPeriod = go.movesToGo;
    if (go.depth)
        m_engine->SetDepth(ClampToInt32(*go.depth));
    if (go.nodes)
        m_engine->SetNodes(ClampToInt32(*go.nodes));
    if (go.mate)
        m_engine->SetMate(ClampToInt32(*go.mate));
    m_infinite = go.infinite;
    const std::optional<int64_t>& own = white ? go.whiteTime : go.blackTime;
    const std::optional<int64_t>& opp = white ? go.blackTime : go.whiteTime;
    const std::optional<int64_t>& inc = white ? go.whiteIncrement : go.blackIncrement;
    if (own) {
        m_ownTimeLeft = *own;
        m_clockFromGui = true;
    }
    if (opp)
        m_opponentTimeLeft = *opp;
    if (inc)
        m_increment = *inc;
}

int clsChessApplication::UciGo(std::string_view rest) {
    AbandonSearch();
    ResetDepth();
    ApplyGo(ParseGo(rest));
    m_searchState = EngineWhiteToMove() ? EnginePlaysWhite : EnginePlaysBlack;
    return StartThinking() ? HandledStarted : HandledOk;
}

}  // namespace trvChess
