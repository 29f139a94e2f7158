// The UCI front end: one table row per command word of the protocol.
#include <algorithm>
#include <optional>

#include "chess/app/application.h"
#include "chess/app/command_table.h"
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
using App = clsChessApplication;

// The handlers of the UCI words, one per row of the table below.
struct UciCommands {
    static int Ignore(App&, const CommandLine&) { return HandledOk; }

    static int XBoard(App& app, const CommandLine&) {
        app.GuiSpeaks(Engine::ProtocolXBoard);
        return HandledOk;
    }
    // The protocol is switched before the answer is written, and "uciok" has to come last because
    // it ends the engine's introduction.
    static int Uci(App& app, const CommandLine&) {
        app.GuiSpeaks(Engine::ProtocolUci);
        app.WriteText(torvbase::clsString("id name ") + app.m_engine->GetName());
        app.WriteLine("uciok");
        return HandledOk;
    }
    static int Debug(App& app, const CommandLine&) {
        app.m_engine->SetDebug(true);
        return HandledOk;
    }
    static int IsReady(App& app, const CommandLine&) {
        app.WriteLine("readyok");
        return HandledOk;
    }
    static int SetOption(App& app, const CommandLine& line) {
        auto [name, value] = OptionNameValue(View(line.Rest));
        app.m_engine->SetOption(ToCls(name), ToCls(value));
        return HandledOk;
    }
    static int NewGame(App& app, const CommandLine&) {
        app.AbandonSearch();
        app.ResetDepth();
        app.ShowBanner();
        return HandledOk;
    }
    static int Position(App& app, const CommandLine& line) { return app.UciPosition(View(line.Rest)); }
    static int Go(App& app, const CommandLine& line) { return app.UciGo(View(line.Rest)); }
    // The flag is raised before the wait, so it is already set when the search comes to its end.
    static int Stop(App& app, const CommandLine&) {
        app.m_stopReceived = true;
        app.StopAndWait();  // the main loop then writes the best move
        return HandledOk;
    }
    // Does not end the program itself: QuitProgram travels back through HandleUciCommand to its
    // caller.
    static int Quit(App& app, const CommandLine&) {
        app.m_searchState = SearchIdle;
        app.AbandonSearch();
        return QuitProgram;
    }
    // The counts of the XBoard words answer here too.
    static int Count(App& app, const CommandLine& line) {
        // Both words share this handler, and the word as typed selects the divided count.
        app.CountPerft(View(line.Rest), EqualsNoCase(View(line.Word), "divide"));
        return HandledOk;
    }
};

namespace {

using U = UciCommands;

// A new word needs a handler above and a row here. The words mapped to Ignore are listed so that
// they are accepted silently instead of falling through to the console commands.
constexpr CommandEntry UciRows[] = {
    {"xboard", U::XBoard},
    {"uci", U::Uci},
    {"debug", U::Debug},
    {"isready", U::IsReady},
    {"setoption", U::SetOption},
    {"register", U::Ignore},
    {"ucinewgame", U::NewGame},
    {"position", U::Position},
    {"go", U::Go},
    {"stop", U::Stop},
    {"ponderhit", U::Ignore},
    {"quit", U::Quit},
    {"perft", U::Count},
    {"divide", U::Count},
};

}  // namespace

int clsChessApplication::HandleUciCommand(const torvbase::clsString& word, const torvbase::clsString& rest) {
    // The handlers use m_engine without checking it, so without an engine no row may run and each
    // word goes to the console commands.
    if (!m_engine)
        return DispatchConsoleCommand(word, rest);
    if (const CommandEntry* row = FindCommand(UciRows, View(word)))
        return row->Run(*this, CommandLine{word, rest});
    return DispatchConsoleCommand(word, rest);
}

// Takes "startpos" or a FEN, with or without the word "fen" in front, and then the moves. The
// search is abandoned first, before the engine's position is touched.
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
    // The moves after a refused one belong to a game the engine does not have.
    for (const std::string_view move : Words(moves)) {
        if (!m_engine->PlayMoveText(ToCls(move))) {
            ReportRefusedMove(move);
            break;
        }
        // Counted only once the engine has played the move. If the second of three moves is
        // refused, halfMoves stays at 1 and the third is not tried.
        ++m_gameMoves.halfMoves;
    }
    return HandledOk;
}

// Fixed move time, moves per period and the infinite flag are overwritten by every go. Clocks,
// increment, depth, nodes and mate change only when the command names them, so otherwise this
// function leaves their earlier values standing.
void clsChessApplication::ApplyGo(const GoLimits& go) {
    // The clocks of the side to move become the application's own clock; the
    // engine's clock fields get them too.
    bool white = EngineWhiteToMove();
    m_engine->Colour = white ? Engine::White : Engine::Black;
    auto clock = [&](int which, const std::optional<int64_t>& value) {
        // The engine's fields get a value clamped to 32 bits, while the application's own clocks
        // below keep all 64.
        if (value)
            m_engine->SetClock(which, ClampToInt32(*value));
    };
    clock(Engine::ClockWhiteTime, go.whiteTime);
    clock(Engine::ClockBlackTime, go.blackTime);
    clock(Engine::ClockWhiteIncrement, go.whiteIncrement);
    clock(Engine::ClockBlackIncrement, go.blackIncrement);
    clock(Engine::ClockMoveTime, go.moveTime);
    // Zero stands for no fixed time, so a given time of 0 or less is raised to 1 ms to remain
    // recognisable as given.
    m_fixedMoveTime = go.moveTime ? std::max<int64_t>(*go.moveTime, 1) : 0;
    m_movesPerPeriod = go.movesToGo;
    if (go.depth)
        m_engine->SetDepth(ClampToInt32(*go.depth));
    if (go.nodes)
        m_engine->SetNodes(ClampToInt32(*go.nodes));
    if (go.mate)
        m_engine->SetMate(ClampToInt32(*go.mate));
    m_infinite = go.infinite;
    // With Black to move, "wtime 1000 btime 2000" makes 2000 the own time and 1000 the opponent's.
    const std::optional<int64_t>& own = white ? go.whiteTime : go.blackTime;
    const std::optional<int64_t>& opp = white ? go.blackTime : go.whiteTime;
    const std::optional<int64_t>& inc = white ? go.whiteIncrement : go.blackIncrement;
    if (own) {
        m_ownTimeLeft = *own;
        // Marks the own clock as the GUI's. In PlanThinkTime such a clock already includes a new
        // period's time, which must not be added twice.
        m_clockFromGui = true;
    }
    if (opp)
        m_opponentTimeLeft = *opp;
    if (inc)
        m_increment = *inc;
}

// The order matters: ResetDepth must precede ApplyGo, which sets a depth only if the command has
// one, or the reset would follow the requested depth. The side played is the side to move in the
// engine's position, so "position" has to come before "go".
int clsChessApplication::UciGo(std::string_view rest) {
    AbandonSearch();
    ResetDepth();
    ApplyGo(ParseGo(rest));
    m_searchState = EngineWhiteToMove() ? EnginePlaysWhite : EnginePlaysBlack;
    return StartThinking() ? HandledStarted : HandledOk;
}

}  // namespace trvChess
