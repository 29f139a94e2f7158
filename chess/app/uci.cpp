// The UCI front end.
#include <optional>

#include "chess/app/application.h"
#include "chess/app/text_util.h"
#include "chess/engines/engine_interface.h"
#include "chess/engines/velmora_core.h"
#include "torvbase/text.h"

namespace trvChess {

using namespace apptext;
using torvbase::text::ToCls;
using torvbase::text::ToStd;

using Engine = clsEngineInterface;

int clsChessApplication::HandleUciCommand(const std::string& word, const std::string& rest) {
    if (!m_engine)
        return DispatchConsoleCommand(word, rest);
    if (EqualsNoCase(word, "xboard")) {
        m_engine->Protocol = Engine::ProtocolXBoard;
        return HandledOk;
    }
    if (EqualsNoCase(word, "uci")) {
        WriteLine("id name " + ToStd(m_engine->GetName()));
        WriteLine("uciok");
        return HandledOk;
    }
    if (EqualsNoCase(word, "debug")) {
        m_engine->SetDebug(true);
        return HandledOk;
    }
    if (EqualsNoCase(word, "isready")) {
        WriteLine("readyok");
        return HandledOk;
    }
    if (EqualsNoCase(word, "setoption")) {
        auto [name, value] = OptionNameValue(rest);
        m_engine->SetOption(ToCls(name), ToCls(value));
        return HandledOk;
    }
    if (EqualsNoCase(word, "register"))
        return HandledOk;
    if (EqualsNoCase(word, "ucinewgame")) {
        AbandonSearch();
        ResetDepth();
        ShowBanner();
        return HandledOk;
    }
    if (EqualsNoCase(word, "position"))
        return UciPosition(rest);
    if (EqualsNoCase(word, "go"))
        return UciGo(rest);
    if (EqualsNoCase(word, "stop")) {
        m_stopReceived = true;
        StopAndWait();  // the main loop then writes the best move
        return HandledOk;
    }
    if (EqualsNoCase(word, "ponderhit"))
        return HandledOk;
    if (EqualsNoCase(word, "quit")) {
        m_searchState = SearchIdle;
        AbandonSearch();
        return QuitProgram;
    }
    // The counts of the XBoard words answer here too.
    if (EqualsNoCase(word, "perft") || EqualsNoCase(word, "divide")) {
        CountPerft(rest, EqualsNoCase(word, "divide"));
        return HandledOk;
    }
    return DispatchConsoleCommand(word, rest);
}

int clsChessApplication::UciPosition(const std::string& rest) {
    auto [position, moves] = SplitAtKeyword(rest, "moves");
    AbandonSearch();
    std::string fen;
    if (EqualsNoCase(position, "startpos"))
        fen = StartFen;
    else if (StartsWithNoCase(position, "fen ") || StartsWithNoCase(position, "fen\t"))
        fen = Trim(std::string_view(position).substr(4));
    else
        fen = position;
    if (!m_engine->SetPositionText(ToCls(fen))) {
        // The moves belong to the refused position, not to the one kept.
        ReportRefusedPosition(fen);
        return HandledOk;
    }
    m_gameMoves.Start(fen);
    for (const std::string& move : SplitBlanks(moves))
        if (m_engine->PlayMoveText(ToCls(move)))  // a rejected move is skipped
            ++m_gameMoves.halfMoves;
    return HandledOk;
}

void clsChessApplication::SetClocksFromGo(const std::string& rest) {
    // Every parameter of "go" is read.  The clocks of the side to move become
    // the application's own clock; the engine's clock fields get them too.
    bool white = EngineWhiteToMove();
    m_engine->Colour = white ? Engine::White : Engine::Black;
    std::vector<std::string> words = SplitBlanks(rest);
    std::optional<int64_t> wtime, btime, winc, binc;
    m_movesPerPeriod = 0;
    m_infinite = false;
    m_fixedMoveTime = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& key = words[i];
        auto value = [&]() -> int64_t { return i + 1 < words.size() ? LeadingInt(words[++i]) : 0; };
        auto clamp32 = [](int64_t v) { return static_cast<int>(v > 2147483647 ? 2147483647 : v < -2147483647 ? -2147483647
                                                                                                             : v); };
        if (EqualsNoCase(key, "wtime")) {
            wtime = value();
            m_engine->SetClock(Engine::ClockWhiteTime, clamp32(*wtime));
        } else if (EqualsNoCase(key, "btime")) {
            btime = value();
            m_engine->SetClock(Engine::ClockBlackTime, clamp32(*btime));
        } else if (EqualsNoCase(key, "winc")) {
            winc = value();
            m_engine->SetClock(Engine::ClockWhiteIncrement, clamp32(*winc));
        } else if (EqualsNoCase(key, "binc")) {
            binc = value();
            m_engine->SetClock(Engine::ClockBlackIncrement, clamp32(*binc));
        } else if (EqualsNoCase(key, "movetime")) {
            int64_t t = value();
            m_engine->SetClock(Engine::ClockMoveTime, clamp32(t));
            m_fixedMoveTime = t > 0 ? t : 1;
        } else if (EqualsNoCase(key, "movestogo")) {
            int64_t v = value();
            m_movesPerPeriod = v > 0 ? v : 0;
        } else if (EqualsNoCase(key, "depth")) {
            int64_t d = value();
            m_engine->SetDepth(clamp32(d < 1 ? 1 : d));
        } else if (EqualsNoCase(key, "nodes")) {
            m_engine->SetNodes(clamp32(value()));
        } else if (EqualsNoCase(key, "mate")) {
            m_engine->SetMate(clamp32(value()));
        } else if (EqualsNoCase(key, "infinite")) {
            m_engine->SetDepth(64);
            m_infinite = true;
        } else if (EqualsNoCase(key, "searchmoves")) {
            // the moves that follow are not restricted here; skip them
            while (i + 1 < words.size() && words[i + 1].size() >= 4 && words[i + 1][1] >= '1' && words[i + 1][1] <= '8')
                ++i;
        }
        // "ponder" and unknown words change nothing
    }
    const std::optional<int64_t>& own = white ? wtime : btime;
    const std::optional<int64_t>& opp = white ? btime : wtime;
    const std::optional<int64_t>& inc = white ? winc : binc;
    if (own) {
        m_ownTimeLeft = *own;
        m_clockFromGui = true;
    }
    if (opp)
        m_opponentTimeLeft = *opp;
    if (inc)
        m_increment = *inc;
}

int clsChessApplication::UciGo(const std::string& rest) {
    AbandonSearch();
    ResetDepth();
    SetClocksFromGo(rest);
    m_searchState = EngineWhiteToMove() ? EnginePlaysWhite : EnginePlaysBlack;
    return StartThinking() ? HandledStarted : HandledOk;
}

}  // namespace trvChess
