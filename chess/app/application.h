// The application object: owns the current engine, the clocks of the game in
// progress and the protocol state, and runs the main loop on its own thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chess/app/arguments.h"
#include "chess/app/go_limits.h"
#include "chess/app/time_control.h"
#include "chess/engines/tt.h"
#include "torvbase/clsstring.h"
#include "torvbase/clsthread.h"

namespace torvbase {
class clsTSafeOutput;
}

namespace trvChess {

class clsEngineInterface;
class clsEngineVelmora;
class clsTourney;

// What the main loop awaits from the engine thread.
enum SearchStateValue : int {
    SearchIdle = 0,
    SearchStopped = 1,
    EnginePlaysWhite = 2,
    EnginePlaysBlack = 3,
    EpdTestRun = 5,
    LearningRun = 6,
};

// Results of the protocol handlers.
enum HandlerResult : int {
    HandledOk = 0,
    HandledStarted = 1,  // an illegal XBoard move, or a "go" that started the engine
    NotSupported = 2,
    QuitProgram = 4,
};

class clsChessApplication : public torvbase::clsThread {
public:
    explicit clsChessApplication(const clsArguments& commandLine);
    ~clsChessApplication() override;
    clsChessApplication(const clsChessApplication&) = delete;
    clsChessApplication& operator=(const clsChessApplication&) = delete;

    // Thread body: start-up, then the main loop.
    bool Run() override;
    // A command line handled as an input line is (HandleLine), its result
    // dropped: the start-up arguments' commands.
    virtual void ExecuteCommand(const torvbase::clsString& line);

    // --- entry and engine (application.cpp) --------------------------------
    // The new engine speaks the protocol of the one it replaces.
    void SelectEngine(std::string_view name);
    void ReplaceEngine(clsEngineInterface* engine);
    // Sizes the table; with the own engine its set-up starts at once.
    bool SetMemory(int megabytes);
    // Starts setting up the own engine's table in the background as soon as
    // its size and the engine are known (start-up, XBoard's "memory", a
    // switch to the own engine): no command waits for it, and a search that
    // comes first goes without the table. With Tivor, which has no table,
    // the program takes none of its memory. A table cut to fit the memory
    // the process may use is said first.
    void SetUpTable();
    // False (reported with an error line) when the engine refuses the text.
    bool SetPosition(const torvbase::clsString& fen);
    void ReportRefusedPosition(std::string_view fen);
    // A move of a move list that the engine refused: the list ends there.
    void ReportRefusedMove(std::string_view move);
    torvbase::clsString CurrentFen() const;
    void ShowBanner();

    // --- main loop (main_loop.cpp) ------------------------------------------
    // Start-up arguments applied, then lines read until "quit".
    void RunMainLoop();
    // One supervision step of the loop: deadline, progress, result.
    void SupervisePass();
    // One input line: split and handed to the handler of the protocol, the
    // one entry of every front-end line; returns the handler result.
    int HandleLine(const torvbase::clsString& line);
    bool StartThinking();
    void TestPosition(const std::string& line);
    void PeriodicOutput();
    void SendPendingPong();

    // --- front ends ----------------------------------------------------------
    // The first word of a line and the rest after its blank.
    int HandleUciCommand(const torvbase::clsString& word, const torvbase::clsString& rest);
    int HandleXBoardCommand(const torvbase::clsString& word, const torvbase::clsString& rest, bool echo);
    int DispatchConsoleCommand(const torvbase::clsString& word, const torvbase::clsString& rest);

    // --- games between souls (soul_games.cpp) --------------------------------
    // The result for the first engine (1, 0, -1); none when the game was
    // aborted as an engine's thread could not be started (said).
    std::optional<int> PlayGame(clsEngineInterface* a, clsEngineInterface* b, unsigned msPerMove, int maxMoves,
                                const std::string& startFen);

    // --- soul learning (soul_learning.cpp) -----------------------------------
    // \learnt: ten random souls, each scored by a tournament of the
    // tournament file setting.
    int LearnRandomSouls();
    // \learn: generations of own engines playing each other, ranked and
    // crossed; the learning file keeps one block per generation.
    int LearnGenerations(const std::string& file, int generations, int engines, int msPerMove, int maxMoves);

    // --- output ----------------------------------------------------------------
    void WriteLine(const std::string& text);              // a protocol line, no prefix
    void WriteText(const torvbase::clsString& text);      // the same for a text of the engines' type
    void Message(const std::string& text);                // an engine message ("# " / "info string ")
    void EngineMessage(const torvbase::clsString& text);  // the same for a text of the engines' type

    // --- input and test hooks ------------------------------------------------
    // Where the loop takes its lines from; by default the standard-input
    // reader. The source gives an empty text while no line has come, and no
    // text at all once its input has ended.
    using InputSource = std::function<std::optional<torvbase::clsString>()>;
    void SetInputSource(InputSource source) { m_inputSource = std::move(source); }
    // Whether Run starts the standard-input reader (tests feed lines instead).
    void SetStartReader(bool start) { m_startReader = start; }
    // Command words that the dispatcher refuses (the fuzz target bars the
    // commands that write files).
    void SetBarredCommands(std::vector<std::string> words) { m_barred = std::move(words); }
    // Receives every protocol line instead of the console writer (tests).
    void SetLineHook(std::function<void(const std::string&)> hook) { m_lineHook = std::move(hook); }

    clsEngineInterface* Engine() const { return m_engine; }
    int SearchState() const { return m_searchState; }
    int Protocol() const;
    bool SearchPending() const { return m_searchPending; }
    bool IsEngineThinking() const;
    int64_t OwnTimeLeft() const { return m_ownTimeLeft; }
    int64_t OpponentTimeLeft() const { return m_opponentTimeLeft; }
    int64_t MovesPerPeriod() const { return m_movesPerPeriod; }
    int64_t BaseTime() const { return m_baseTime; }
    int64_t Increment() const { return m_increment; }
    int64_t Deadline() const { return m_deadline; }
    int64_t ThinkStart() const { return m_thinkStart; }
    bool ShowBoardFlag() const { return m_showBoard; }
    size_t HistorySize() const { return m_positionHistory.size(); }
    const std::string& LogFileName() const { return m_logFileName; }
    int EpdSolved() const { return m_epdSolved; }
    const clsEngineShare& EngineShare() const { return m_engineShare; }
    // Stops the engine and waits until its thread has really ended.
    void StopAndWait();
    // Stops the engine, waits, and drops whatever move that search found.
    void AbandonSearch();

    // Settings that stand in for the fixed default paths.
    std::string epdSuite = "arasan19.epd";
    std::string tourneyFile = "tourney.xml";
    std::string defaultBook = "velmora.vbk";
    std::string bookFolder = ".";
    // \learn's games file, in the folder of the learning file.
    std::string gamesFile = "games.txt";
    // \learn: draws of a start position before the run gives up.
    int balancedPositionDraws = 1000;

    // The start-up arguments: engine, protocol, tournament mode, a soul.
    void StartUp();
    // The process exit status: not 0 when "-use=tourney" could not read its
    // file or failed, a failure ended the program, a thread could not be
    // started (a search, a tournament, a game between souls), or a file the
    // run writes (the command log, \learn's and \learnt's files) could not
    // be written.
    int ExitStatus() const { return m_exitStatus; }
    // The error line of a failure that ended the run; the exit status 1.
    void ReportFailure(const std::string& what);

private:
    // The command tables' handlers (uci.cpp, xboard.cpp, console_commands.cpp).
    friend struct UciCommands;
    friend struct XBoardCommands;
    friend struct ConsoleCommands;
    friend struct GenerationsRun;  // \learn's steps (soul_learning.cpp)

    void ResultStep(int64_t now);
    void JudgeEpdAnswer(std::string_view move);
    std::vector<std::string> EpdMoves(const char* operation);
    void ResetDepth();
    bool EngineWhiteToMove() const;
    void ApplyGo(const GoLimits& go);
    // The next line (held lines first): empty while none has come, none
    // once the input has ended.
    std::optional<torvbase::clsString> NextInputLine();
    // What the end of the input does outside a count or the calculator: the
    // search is dropped and the program ends.
    void EndOfInput();
    void WaitForEngineIdle();

    // UCI / XBoard pieces.
    int UciPosition(std::string_view rest);
    int UciGo(std::string_view rest);
    int XBoardUserMove(const torvbase::clsString& move);
    // A move of the XBoard game, the GUI's or the engine's own, played on the
    // engine in the protocol's form and recorded for "undo"; false when the
    // engine refuses it.
    bool PlayGameMove(const torvbase::clsString& move);
    void XBoardLevel(std::string_view rest);
    void XBoardBookMoves();
    void CountPerft(std::string_view rest, bool divide);
    uint64_t CountBesideInput(int depth, bool divide, bool& stopped);
    // Whether a line read during a count ends it (quit, and the protocol's
    // stop words); every other line waits for the count.
    bool EndsACount(const torvbase::clsString& line) const;
    bool TakeBack(int halfMoves);

    // Console commands.
    void CmdToggleBoard(std::string_view rest);
    void CmdDebug();
    void CmdLoadSoul(const torvbase::clsString& rest);
    void CmdEpd(std::string_view rest);
    void CmdMoves(std::string_view rest);
    void CmdPlay(std::string_view rest);
    void CmdTourney(std::string_view rest);
    // A tournament of the file, number n, whose console lines are engine
    // messages once a GUI has said "uci".
    std::unique_ptr<clsTourney> NewTourney(int number, const std::string& file) const;
    void CmdLearn(std::string_view rest);
    // A file that could not be written, said with its path; the exit
    // status 1.
    void ReportUnwritten(const std::string& what, const std::string& path);
    // An XBoard command appended to the command log of "-log"; a log that
    // cannot be written is said once.
    void LogXBoardCommand(const torvbase::clsString& word, const torvbase::clsString& rest);
    // \learn's block of a generation into its generation file and, after
    // the blocks before it, into the learning file.
    void SaveGeneration(const std::string& file, int generation, const std::string& block, std::string& learning);
    // During a learning run: true once "quit" (or the end of the input) has
    // come; other lines are kept for the main loop.
    bool LearningStopAsked();
    // -use=tourney: the tournament of the last \tourney, run to its end.
    void RunTourneyMode();
    void CmdLoadBook(std::string_view rest);
    void CmdSaveBook(std::string_view rest);
    void CmdListBook();
    void CmdMergeBooks(std::string_view rest);
    void CmdConvertBooks();
    void CmdBuildBooks(const torvbase::clsString& rest);
    // The formula calculator; QuitProgram when the input ended inside it.
    int RunCalculatorConsole();

    torvbase::clsTSafeOutput* m_console;
    int m_hashSize = 64;
    clsEngineShare m_engineShare;
    clsEngineInterface* m_engine = nullptr;
    clsArguments m_arguments;
    std::string m_logFileName;
    std::vector<std::string> m_epdTests;
    size_t m_epdIndex = 0;
    std::vector<torvbase::clsString> m_positionHistory;
    int m_searchState = SearchIdle;
    int m_epdSolved = 0;
    bool m_post = false;
    bool m_showBoard = false;
    int64_t m_initialTime = 300000;
    int64_t m_movesPerPeriod = 0;
    int64_t m_baseTime = 0;
    int64_t m_increment = 0;
    int64_t m_ownTimeLeft = 300000;
    int64_t m_opponentTimeLeft = 300000;
    int64_t m_thinkStart = 0;
    int64_t m_deadline = 0;
    int64_t m_lastProgress = 0;
    mutable std::mutex m_fenMutex;
    torvbase::clsString m_rememberedFen;
    std::string m_pendingPing;

    // Search bookkeeping: a search started by StartThinking whose result
    // has not been taken yet, and a UCI analysis that waits for "stop".
    bool m_searchPending = false;
    bool m_infinite = false;
    bool m_stopReceived = false;
    bool m_clockFromGui = false;
    // Whether a GUI has said "uci" (and no "xboard" since): it reads no line
    // that is not UCI, so a tournament's lines become engine messages too.
    bool m_guiSaidUci = false;
    // A GUI has said "uci" or "xboard": the engine speaks that protocol, and
    // the console's notes (the base library's too) take its form.
    void GuiSpeaks(int protocol);
    int64_t m_fixedMoveTime = 0;        // UCI "movetime" of the next search
    bool m_deadlineBeatsDepth = false;  // the search has a clock or move time besides a depth
    GameMoves m_gameMoves;              // moves seen since the position was set

    InputSource m_inputSource;
    std::deque<torvbase::clsString> m_heldLines;  // read during a learning run
    bool m_startReader = true;
    bool m_quit = false;
    std::vector<std::string> m_barred;
    std::function<void(const std::string&)> m_lineHook;
    // Destroyed before the engine share: each stops its tournament.
    std::vector<std::unique_ptr<clsTourney>> m_tourneys;
    int m_exitStatus = 0;
    bool m_logFailed = false;
};

}  // namespace trvChess
