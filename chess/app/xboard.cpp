// The XBoard front end.
#include <atomic>
#include <thread>
#include <vector>

#include "chess/app/application.h"
#include "chess/app/folder_files.h"
#include "chess/app/text_util.h"
#include "chess/engines/engine_interface.h"
#include "chess/engines/velmora_core.h"
#include "torvbase/platform/clock.h"
#include "torvbase/text.h"

namespace trvChess {

using namespace apptext;
using torvbase::text::ToCls;
using torvbase::text::ToStd;
using torvbase::text::View;

using Engine = clsEngineInterface;

namespace {

bool IsMoveWord(std::string_view word) {
    return word.size() >= 2 && word[1] >= '1' && word[1] <= '8';
}

}  // namespace

int clsChessApplication::HandleXBoardCommand(const torvbase::clsString& word, const torvbase::clsString& rest,
                                             bool echo) {
    if (!m_engine)
        return DispatchConsoleCommand(word, rest);
    if (echo)
        EngineMessage(torvbase::clsString("XBoard_Command: ") + word + "\t" + rest);
    if (!m_logFileName.empty())
        (word + "\t" + rest + "\n").SaveToFile(ToCls(m_logFileName), false);

    auto is = [&](const char* w) { return EqualsNoCase(View(word), w); };
    if (is("usermove"))
        return XBoardUserMove(ToCls(Trim(View(rest))));
    if (IsMoveWord(View(word)))
        return XBoardUserMove(word);

    if (is("uci")) {
        m_engine->Protocol = Engine::ProtocolUci;
        WriteText(torvbase::clsString("id name ") + m_engine->GetName());
        WriteLine("uciok");
        return HandledOk;
    }
    if (is("xboard")) {
        m_engine->Protocol = Engine::ProtocolXBoard;
        WriteLine("");
        return HandledOk;
    }
    if (is("?")) {
        StopAndWait();  // the main loop writes the move found so far
        return HandledOk;
    }
    if (is("protover")) {
        WriteLine(XBoardFeatureLine(ToStd(m_engine->GetName())));
        return HandledOk;
    }
    if (is("accepted") || is("rejected") || is("variant") || is("ics") || is("easy") || is("hard"))
        return HandledOk;
    if (is("ping")) {
        m_pendingPing = ToStd(rest);
        // Answered as soon as no search is under way: after its move otherwise.
        if (!m_searchPending && !IsEngineThinking())
            SendPendingPong();
        return HandledOk;
    }
    if (is("new")) {
        m_searchState = SearchIdle;
        AbandonSearch();
        ResetDepth();
        SetPosition(StartFen);
        m_positionHistory.clear();  // undo reaches back to the start of this game only
        m_searchState = EnginePlaysBlack;
        m_ownTimeLeft = m_opponentTimeLeft = m_initialTime;
        ShowBanner();
        return HandledOk;
    }
    if (is("quit")) {
        m_searchState = SearchIdle;
        AbandonSearch();
        return QuitProgram;
    }
    if (is("stop")) {
        m_searchState = SearchStopped;
        StopAndWait();
        return HandledOk;
    }
    if (is("force")) {
        m_searchState = SearchIdle;
        AbandonSearch();
        return HandledOk;
    }
    if (is("go")) {
        AbandonSearch();
        m_searchState = EngineWhiteToMove() ? EnginePlaysWhite : EnginePlaysBlack;
        return StartThinking() ? HandledStarted : HandledOk;
    }
    if (is("white") || is("black")) {
        m_searchState = SearchIdle;
        AbandonSearch();
        m_searchState = is("white") ? EnginePlaysBlack : EnginePlaysWhite;
        return HandledOk;
    }
    if (is("level")) {
        XBoardLevel(View(rest));
        return HandledOk;
    }
    if (is("sd")) {
        int depth = rest.IsEmpty() ? 2 : LeadingInt32(View(rest));
        m_engine->SetDepth(depth);
        return HandledOk;
    }
    if (is("time")) {
        m_ownTimeLeft = ClockMul(LeadingInt(View(rest)), 10);
        m_clockFromGui = true;
        Message("engine time set to " + std::to_string(m_ownTimeLeft) + " ms");
        return HandledOk;
    }
    if (is("otim")) {
        m_opponentTimeLeft = ClockMul(LeadingInt(View(rest)), 10);
        Message("opponent time set to " + std::to_string(m_opponentTimeLeft) + " ms");
        return HandledOk;
    }
    if (is("draw") || is("edit") || is("hint") || is("analyze"))
        return NotSupported;
    if (is("result")) {
        m_searchState = SearchIdle;
        AbandonSearch();
        EngineMessage(torvbase::clsString("result ") + rest);
        return HandledOk;
    }
    if (is("setboard")) {
        if (SetPosition(rest))
            m_positionHistory.clear();
        return HandledOk;
    }
    if (is("bk")) {
        XBoardBookMoves();
        return HandledOk;
    }
    if (is("undo")) {
        m_searchState = SearchIdle;
        AbandonSearch();
        TakeBack(1);
        return HandledOk;
    }
    if (is("remove")) {
        AbandonSearch();
        TakeBack(2);
        return HandledOk;
    }
    if (is("post") || is("nopost")) {
        m_post = is("post");
        return HandledOk;
    }
    if (is("name")) {
        WriteText(m_engine->GetName());
        return HandledOk;
    }
    if (is("rating")) {
        WriteLine("1350 1350");
        return HandledOk;
    }
    if (is("computer")) {
        Message("hello my peer!");
        return HandledOk;
    }
    if (is("memory")) {
        m_engine->SetOption("memory", rest);
        if (!IsEngineThinking())
            SetMemory(rest.IsEmpty() ? m_hashSize : LeadingInt32(View(rest)));
        return HandledOk;
    }
    if (is("option")) {
        std::string_view text = View(rest);
        size_t eq = text.find('=');
        if (eq == std::string_view::npos)
            m_engine->SetOption(rest, torvbase::clsString());
        else
            m_engine->SetOption(ToCls(text.substr(0, eq)), ToCls(text.substr(eq + 1)));
        return HandledOk;
    }
    if (is("cores")) {
        m_engine->SetOption("cores", rest);
        return HandledOk;
    }
    if (is("perft") || is("divide")) {
        CountPerft(View(rest), is("divide"));
        return HandledOk;
    }
    return DispatchConsoleCommand(word, rest);
}

int clsChessApplication::XBoardUserMove(const torvbase::clsString& move) {
    // A move is never played under a running search.
    bool wasPlaying = m_searchState == EnginePlaysWhite || m_searchState == EnginePlaysBlack;
    AbandonSearch();
    torvbase::clsString before = CurrentFen();
    if (!m_engine->PlayMoveText(move)) {
        WriteText(torvbase::clsString("Illegal move: ") + move);
        return HandledStarted;
    }
    m_positionHistory.push_back(before);
    ++m_gameMoves.halfMoves;
    torvbase::clsString after = m_engine->GetPositionText();
    {
        std::lock_guard<std::mutex> lock(m_fenMutex);
        m_rememberedFen = after;
    }
    if (m_searchState == SearchIdle)
        Message("I'm not thinking");
    else if (wasPlaying)
        StartThinking();
    return HandledOk;
}

bool clsChessApplication::TakeBack(int halfMoves) {
    bool any = false;
    // Taking a move back goes on with the same game.
    GameMoves game = m_gameMoves;
    for (int i = 0; i < halfMoves && !m_positionHistory.empty(); ++i) {
        torvbase::clsString fen = m_positionHistory.back();
        m_positionHistory.pop_back();
        SetPosition(fen);
        if (game.halfMoves > 0)
            --game.halfMoves;
        any = true;
    }
    if (any)
        m_gameMoves = game;
    return any;
}

void clsChessApplication::XBoardLevel(std::string_view rest) {
    const LevelLimits level = ParseLevel(rest);
    m_movesPerPeriod = level.movesPerPeriod;
    m_baseTime = level.baseMs;
    m_increment = level.incrementMs;
    m_ownTimeLeft = m_opponentTimeLeft = m_baseTime;
}

void clsChessApplication::XBoardBookMoves() {
    // The entries come sorted by score: the last is the best.
    torvbase::clsPCollection<clsBookEntryExt> entries;
    entries.OwnsItems = true;
    int count = m_engine->CollectBookEntries(entries, true);
    std::string best;
    if (count > 0 && entries.GetCount() > 0 && entries.Items[entries.GetCount() - 1])
        best = ToStd(entries.Items[entries.GetCount() - 1]->Text);
    if (count != 0)
        WriteLine(" best book move: " + best + "\n\n");
    else
        WriteLine(" no book moves found\n\n");
}

void clsChessApplication::CountPerft(std::string_view rest, bool divide) {
    AbandonSearch();
    int depth = LeadingInt32(WordReader(rest).Next());
    int64_t start = torvbase::platform::ProcessClockMs();
    bool stopped = false;
    uint64_t count = CountBesideInput(depth, divide, stopped);
    uint64_t ms = static_cast<uint64_t>(torvbase::platform::ProcessClockMs() - start);
    if (!divide && !stopped)
        WriteLine("Nodes: " + std::to_string(count) + ", Time: " + std::to_string(ms) +
                  " ms, Nodes/s: " + std::to_string(count * 1000 / (ms + 1)));
}

bool clsChessApplication::EndsACount(const torvbase::clsString& line) const {
    std::string_view word = SplitFirstWord(View(line)).first;
    auto is = [&](const char* w) { return EqualsNoCase(word, w); };
    if (is("quit"))
        return true;
    if (Protocol() == Engine::ProtocolUci)
        return is("stop");
    return is("?") || is("new") || is("force");
}

// A count can take forever (perft 200), so it runs on a thread of its own
// while the input is read. The lines read wait for the count, in their order,
// in front of the lines still to come; one that must end the count (quit, a
// stop word) ends it first. The end of the input lets the count finish.
uint64_t clsChessApplication::CountBesideInput(int depth, bool divide, bool& stopped) {
    std::atomic<bool> done{false};
    uint64_t count = 0;
    std::thread worker;
    try {
        worker = std::thread([&] {
            count = m_engine->Perft(depth, divide);
            done = true;
        });
    } catch (...) {
        return m_engine->Perft(depth, divide);  // no thread to spare: count here
    }
    std::vector<torvbase::clsString> held;
    bool ended = false;
    while (!done.load()) {
        torvbase::platform::SleepMs(1);
        if (stopped) {
            m_engine->RequestStop();  // again: a request before the count began is lost
            continue;
        }
        if (ended)
            continue;
        std::optional<torvbase::clsString> line = NextInputLine();
        if (!line) {
            ended = true;
            continue;
        }
        if (line->IsEmpty())
            continue;
        held.push_back(*line);
        if (EndsACount(*line)) {
            stopped = true;
            m_engine->RequestStop();
        }
    }
    worker.join();
    m_heldLines.insert(m_heldLines.begin(), held.begin(), held.end());
    return count;
}

}  // namespace trvChess
