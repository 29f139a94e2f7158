// The XBoard front end: one table row per command word of the protocol.
#include <atomic>
#include <thread>
#include <vector>

#include "chess/app/application.h"
#include "chess/app/command_table.h"
#include "chess/engines/position_check.h"
#include "chess/app/text_util.h"
#include "chess/engines/bookentry.h"
#include "chess/engines/engine_interface.h"
#include "torvbase/clscollection.h"
#include "torvbase/platform/clock.h"
#include "torvbase/text.h"

namespace trvChess {

using namespace apptext;
using torvbase::text::ToCls;
using torvbase::text::ToStd;
using torvbase::text::View;

using Engine = clsEngineInterface;
using App = clsChessApplication;

namespace {

// Spots a bare move by its second character, a rank digit: "e2e4" has '2' and counts, "go" has 'o'
// and does not. The size test comes first so that a one-character word such as "?" is not indexed
// past its end.
bool IsMoveWord(std::string_view word) {
    return word.size() >= 2 && word[1] >= '1' && word[1] <= '8';
}

}  // namespace

// The handlers of the XBoard words, one per row of the table below.
struct XBoardCommands {
    static int Ignore(App&, const CommandLine&) { return HandledOk; }
    static int Unsupported(App&, const CommandLine&) { return NotSupported; }

    static int Uci(App& app, const CommandLine&) {
        app.GuiSpeaks(Engine::ProtocolUci);
        app.WriteText(torvbase::clsString("id name ") + app.m_engine->GetName());
        app.WriteLine("uciok");
        return HandledOk;
    }
    static int XBoard(App& app, const CommandLine&) {
        app.GuiSpeaks(Engine::ProtocolXBoard);
        app.WriteLine("");
        return HandledOk;
    }
    // Leaves m_searchState alone, unlike Stop and Force, so the engine keeps its colour for the
    // moves that follow.
    static int MoveNow(App& app, const CommandLine&) {
        app.StopAndWait();  // the main loop writes the move found so far
        return HandledOk;
    }
    static int Protover(App& app, const CommandLine&) {
        app.WriteLine(XBoardFeatureLine(ToStd(app.m_engine->GetName())));
        return HandledOk;
    }
    static int Ping(App& app, const CommandLine& line) {
        app.m_pendingPing = ToStd(line.Rest);
        // Answered as soon as no search is under way: after its move otherwise.
        if (!app.m_searchPending && !app.IsEngineThinking())
            app.SendPendingPong();
        return HandledOk;
    }
    static int New(App& app, const CommandLine&) {
        app.m_searchState = SearchIdle;
        app.AbandonSearch();
        app.ResetDepth();
        app.SetPosition(StartFen);
        app.m_positionHistory.clear();  // undo reaches back to the start of this game only
        // After "new" the engine has Black and waits for White's first move; no search is started
        // here.
        app.m_searchState = EnginePlaysBlack;
        app.m_ownTimeLeft = app.m_opponentTimeLeft = app.m_initialTime;
        app.ShowBanner();
        return HandledOk;
    }
    static int Quit(App& app, const CommandLine&) {
        app.m_searchState = SearchIdle;
        app.AbandonSearch();
        return QuitProgram;
    }
    static int Stop(App& app, const CommandLine&) {
        app.m_searchState = SearchStopped;
        app.StopAndWait();
        return HandledOk;
    }
    static int Force(App& app, const CommandLine&) {
        // With the state idle, XBoardUserMove plays later moves on the board without starting a
        // search.
        app.m_searchState = SearchIdle;
        app.AbandonSearch();
        return HandledOk;
    }
    static int Go(App& app, const CommandLine&) {
        // The old search must be gone before the side to move is read and a new one begins. The
        // engine takes whichever side is to move now.
        app.AbandonSearch();
        app.m_searchState = app.EngineWhiteToMove() ? EnginePlaysWhite : EnginePlaysBlack;
        return app.StartThinking() ? HandledStarted : HandledOk;
    }
    static int Colour(App& app, const CommandLine& line) {
        app.m_searchState = SearchIdle;
        app.AbandonSearch();
        // The engine gets the colour opposite to the word: "white" makes it play Black, "black"
        // White. No search starts here.
        app.m_searchState = EqualsNoCase(View(line.Word), "white") ? EnginePlaysBlack : EnginePlaysWhite;
        return HandledOk;
    }
    static int Level(App& app, const CommandLine& line) {
        app.XBoardLevel(View(line.Rest));
        return HandledOk;
    }
    static int Depth(App& app, const CommandLine& line) {
        app.m_engine->SetDepth(line.Rest.IsEmpty() ? 2 : LeadingInt32(View(line.Rest)));
        return HandledOk;
    }
    static int Time(App& app, const CommandLine& line) {
        // XBoard counts clocks in hundredths of a second, the program in milliseconds: "time 3000"
        // becomes 30000 ms.
        app.m_ownTimeLeft = ClockMul(LeadingInt(View(line.Rest)), 10);
        app.m_clockFromGui = true;
        app.Message("engine time set to " + std::to_string(app.m_ownTimeLeft) + " ms");
        return HandledOk;
    }
    static int OpponentTime(App& app, const CommandLine& line) {
        app.m_opponentTimeLeft = ClockMul(LeadingInt(View(line.Rest)), 10);
        app.Message("opponent time set to " + std::to_string(app.m_opponentTimeLeft) + " ms");
        return HandledOk;
    }
    static int Result(App& app, const CommandLine& line) {
        app.m_searchState = SearchIdle;
        app.AbandonSearch();
        app.EngineMessage(torvbase::clsString("result ") + line.Rest);
        return HandledOk;
    }
    static int SetBoard(App& app, const CommandLine& line) {
        // What goes to the engine is the text returned by the check, not the raw argument. The
        // history is cleared only after SetPosition succeeds, so a refused position leaves the
        // earlier moves open to undo.
        const std::optional<std::string> fen = CheckedPosition(View(line.Rest));
        if (!fen) {
            app.ReportRefusedPosition(View(line.Rest));
            return HandledOk;
        }
        if (app.SetPosition(ToCls(*fen)))
            app.m_positionHistory.clear();
        return HandledOk;
    }
    static int BookMoves(App& app, const CommandLine&) {
        app.XBoardBookMoves();
        return HandledOk;
    }
    static int Undo(App& app, const CommandLine&) {
        // One half move hands the turn to the other side, so the engine is set idle. Remove takes
        // back two, which returns the turn to the same side, and so keeps the state.
        app.m_searchState = SearchIdle;
        app.AbandonSearch();
        app.TakeBack(1);
        return HandledOk;
    }
    static int Remove(App& app, const CommandLine&) {
        app.AbandonSearch();
        app.TakeBack(2);
        return HandledOk;
    }
    static int Post(App& app, const CommandLine& line) {
        // Serves both "post" and "nopost": the flag is simply whether the word was "post".
        app.m_post = EqualsNoCase(View(line.Word), "post");
        return HandledOk;
    }
    static int Name(App& app, const CommandLine&) {
        app.EngineMessage(app.m_engine->GetName());  // a comment line the GUI reads
        return HandledOk;
    }
    static int Rating(App& app, const CommandLine&) {
        app.WriteLine("1350 1350");
        return HandledOk;
    }
    static int Computer(App& app, const CommandLine&) {
        app.Message("hello my peer!");
        return HandledOk;
    }
    static int Memory(App& app, const CommandLine& line) {
        app.m_engine->SetOption("memory", line.Rest);
        // SetMemory is held back while a search runs; SetOption gets the value in either case. An
        // empty argument reuses m_hashSize.
        if (!app.IsEngineThinking())
            app.SetMemory(line.Rest.IsEmpty() ? app.m_hashSize : LeadingInt32(View(line.Rest)));
        return HandledOk;
    }
    static int Option(App& app, const CommandLine& line) {
        const std::string_view text = View(line.Rest);
        // Splits at the first '=', so "Path=a=b" gives the name "Path" and the value "a=b".
        // Without one, the whole text is the name and the value is empty.
        const size_t eq = text.find('=');
        if (eq == std::string_view::npos)
            app.m_engine->SetOption(line.Rest, torvbase::clsString());
        else
            app.m_engine->SetOption(ToCls(text.substr(0, eq)), ToCls(text.substr(eq + 1)));
        return HandledOk;
    }
    static int Cores(App& app, const CommandLine& line) {
        app.m_engine->SetOption("cores", line.Rest);
        return HandledOk;
    }
    static int Count(App& app, const CommandLine& line) {
        // One handler for two words: "divide" sets the flag that makes CountPerft leave out its
        // total line.
        app.CountPerft(View(line.Rest), EqualsNoCase(View(line.Word), "divide"));
        return HandledOk;
    }
};

namespace {

using X = XBoardCommands;

// Every word of the protocol: the ones acted on, the ones read and ignored
// (a GUI sends some of them unasked, and must not see an error for them),
// and the ones answered as not supported.
constexpr CommandEntry XBoardRows[] = {
    {"uci", X::Uci},
    {"xboard", X::XBoard},
    {"?", X::MoveNow},
    {"protover", X::Protover},
    {"ping", X::Ping},
    {"new", X::New},
    {"quit", X::Quit},
    {"stop", X::Stop},
    {"force", X::Force},
    {"go", X::Go},
    {"white", X::Colour},
    {"black", X::Colour},
    {"level", X::Level},
    {"sd", X::Depth},
    {"time", X::Time},
    {"otim", X::OpponentTime},
    {"result", X::Result},
    {"setboard", X::SetBoard},
    {"bk", X::BookMoves},
    {"undo", X::Undo},
    {"remove", X::Remove},
    {"post", X::Post},
    {"nopost", X::Post},
    {"name", X::Name},
    {"rating", X::Rating},
    {"computer", X::Computer},
    {"memory", X::Memory},
    {"option", X::Option},
    {"cores", X::Cores},
    {"perft", X::Count},
    {"divide", X::Count},
    {"accepted", X::Ignore},
    {"rejected", X::Ignore},
    {"variant", X::Ignore},
    {"ics", X::Ignore},
    {"easy", X::Ignore},
    {"hard", X::Ignore},
    {"random", X::Ignore},
    {"playother", X::Ignore},
    {"st", X::Ignore},
    {"nps", X::Ignore},
    {"pause", X::Ignore},
    {"resume", X::Ignore},
    {"exit", X::Ignore},
    {".", X::Ignore},
    {"egtpath", X::Ignore},
    {"exclude", X::Ignore},
    {"include", X::Ignore},
    {"setscore", X::Ignore},
    {"lift", X::Ignore},
    {"put", X::Ignore},
    {"hover", X::Ignore},
    {"draw", X::Unsupported},
    {"edit", X::Unsupported},
    {"hint", X::Unsupported},
    {"analyze", X::Unsupported},
};

}  // namespace

// Tries the readings of a line in turn: "usermove", a bare move word, the table, then the console
// commands. No word in the table has a digit from 1 to 8 in second place, so the move test cannot
// hide a row.
int clsChessApplication::HandleXBoardCommand(const torvbase::clsString& word, const torvbase::clsString& rest,
                                             bool echo) {
    // The handlers in the table use m_engine without a test of their own, so without an engine the
    // word goes straight to the console commands.
    if (!m_engine)
        return DispatchConsoleCommand(word, rest);
    if (echo)
        EngineMessage(torvbase::clsString("XBoard_Command: ") + word + "\t" + rest);
    LogXBoardCommand(word, rest);

    if (EqualsNoCase(View(word), "usermove"))
        return XBoardUserMove(ToCls(Trim(View(rest))));
    if (IsMoveWord(View(word)))
        return XBoardUserMove(word);
    if (const CommandEntry* row = FindCommand(XBoardRows, View(word)))
        return row->Run(*this, CommandLine{word, rest});
    return DispatchConsoleCommand(word, rest);
}

// Plays the opponent's move and starts the reply if the engine was playing when the move arrived.
// In the idle state the move is still made, but only a message follows.
int clsChessApplication::XBoardUserMove(const torvbase::clsString& move) {
    // A move is never played under a running search.
    bool wasPlaying = m_searchState == EnginePlaysWhite || m_searchState == EnginePlaysBlack;
    AbandonSearch();
    if (!PlayGameMove(move)) {
        WriteText(torvbase::clsString("Illegal move: ") + move);
        return HandledStarted;
    }
    if (m_searchState == SearchIdle)
        Message("I'm not thinking");
    else if (wasPlaying)
        StartThinking();
    return HandledOk;
}

// Plays one move and records the position before it, which is what TakeBack restores. A refused
// move returns false before the history, the counter or the remembered position changes.
bool clsChessApplication::PlayGameMove(const torvbase::clsString& move) {
    torvbase::clsString before = CurrentFen();
    if (!m_engine->PlayMoveText(move))
        return false;
    m_positionHistory.push_back(before);
    ++m_gameMoves.halfMoves;
    torvbase::clsString after = m_engine->GetPositionText();
    // Only the assignment needs m_fenMutex; the text is fetched from the engine first so that the
    // lock is held briefly.
    std::lock_guard<std::mutex> lock(m_fenMutex);
    m_rememberedFen = after;
    return true;
}

// Steps back through the saved positions, newest first, and stops early when they run out:
// TakeBack(2) with one saved position restores that one and returns true. False means there was
// nothing to undo.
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
    // Written back after the last SetPosition, so whatever that call did to m_gameMoves is
    // replaced: 5 half moves less 2 leave 3.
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
    // The index is checked against the collection itself, not only the returned count, and a null
    // entry is passed over; with three entries Items[2] is read.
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
    // A stopped count is partial, so no total is written for it. The added 1 keeps the division
    // defined at 0 ms: 8902 nodes in 1 ms give 8902000 / 2 = 4451000 per second.
    if (!divide && !stopped)
        WriteLine("Nodes: " + std::to_string(count) + ", Time: " + std::to_string(ms) +
                  " ms, Nodes/s: " + std::to_string(count * 1000 / (ms + 1)));
}

// Judges the first word only. "quit" ends a count under either protocol; "stop" does so under UCI
// alone, and "?", "new" and "force" outside it, so an XBoard "stop" merely waits its turn.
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
    // Atomic because the worker sets it while this thread polls it; the plain count is read only
    // after the join.
    std::atomic<bool> done{false};
    uint64_t count = 0;
    std::thread worker;
    try {
        worker = std::thread([&] {
            count = m_engine->Perft(depth, divide);
            done = true;
        });
    } catch (...) {
        // No input is read on this path, so a stop word cannot end the count and stopped stays
        // false.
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
        // The ending word is held as well, so "quit" or "new" not only stops the count but stays
        // in line to be carried out afterwards.
        held.push_back(*line);
        if (EndsACount(*line)) {
            // From here on no more lines are read; the loop only repeats the stop request until
            // the worker is finished.
            stopped = true;
            m_engine->RequestStop();
        }
    }
    worker.join();
    // Inserted at the front as one block: with A and B held here and C already waiting, the order
    // becomes A, B, C.
    m_heldLines.insert(m_heldLines.begin(), held.begin(), held.end());
    return count;
}

}  // namespace trvChess
