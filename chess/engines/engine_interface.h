#pragma once
// clsEngineInterface: the base of every engine (own engine, built-in engine,
// external engine). An engine is a thread object: it is set up on its owner's
// thread (position, options, clocks) and searches on its own thread.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chess/engines/book.h"
#include "torvbase/clscollection.h"
#include "torvbase/clsmutex.h"
#include "torvbase/clsprotected.h"
#include "torvbase/clsstring.h"
#include "torvbase/clsthread.h"

namespace torvbase {

class clsTSafeOutput;

// Lines an engine collects for its owner (the divide lines of perft).
class clsOutBuffer {
public:
    clsOutBuffer() = default;
    clsOutBuffer(const clsOutBuffer&) = delete;
    clsOutBuffer& operator=(const clsOutBuffer&) = delete;
    virtual ~clsOutBuffer() = default;

    clsProtectedStrings Lines;
};

}  // namespace torvbase

namespace trvChess {

// The position every game starts from.
inline constexpr char StartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The EPD operations of a position text, in text order, as the own engine's
// position reader files them (for engines with a reader of their own).
std::vector<std::pair<std::string, std::string>> EpdOperationsOf(std::string_view text);

class clsTourneyGame;

class clsEngineInterface : public torvbase::clsThread, public torvbase::clsOutBuffer {
public:
    using clsString = torvbase::clsString;
    using u64 = std::uint64_t;

    // protocol values
    static constexpr int ProtocolXBoard = 0;
    static constexpr int ProtocolUci = 1;

    // colour values
    static constexpr int White = 0;
    static constexpr int Black = 1;

    // clock slots of SetClock, in the order of the UCI "go" keywords
    static constexpr int ClockWhiteTime = 0;       // wtime
    static constexpr int ClockBlackTime = 1;       // btime
    static constexpr int ClockWhiteIncrement = 2;  // winc
    static constexpr int ClockBlackIncrement = 3;  // binc
    static constexpr int ClockMoveTime = 4;        // movetime

    clsEngineInterface(const clsString& name, torvbase::clsTSafeOutput* output, clsTourneyGame* owner = nullptr);
    ~clsEngineInterface() override;

    // --- virtual operations, in slot order ---
    bool Run() override = 0;

    virtual bool IsStopped() { return Stopped.load(); }
    virtual void RequestStop() { Stopped.store(true); }
    // Clears the stopped flag and starts the engine thread; false (the
    // engine stopped, StartFailureReason says why) when no thread could be made.
    virtual bool StartEngine();
    virtual bool Stop();
    // Perft test-file runner: "<fen>,...,<expected count>" per line; results are
    // appended to the file name with its extension replaced by ".out.txt".
    virtual bool RunPerftFile(const clsString& fileName, int depth, bool divide);
    virtual bool ListBookEntries() { return false; }
    virtual bool ChooseBookMove() { return false; }
    virtual clsString Statistics(int elapsedMs);
    // The board diagram as engine messages, then the side to move and the FEN.
    virtual void ShowBoard();
    // Eight lines from rank 8 down, FEN letters and "-" for empty squares, CR LF between.
    virtual clsString BoardText();
    virtual bool IsWhiteToMove() { return true; }
    virtual int SetDepth(int depth) {
        Depth = depth;
        return depth;
    }
    virtual void SetNodes(int) {}
    virtual void SetMate(int) {}
    // Book entries of the legal moves of the position (list owns them); the count.
    virtual int CollectBookEntries(torvbase::clsPCollection<clsBookEntryExt>& list, bool generate) {
        (void)list;
        (void)generate;
        return 0;
    }
    virtual void ListMoves() {}
    virtual void SetDebug(bool on) { Debug = on; }
    virtual bool SetOption(const clsString& name, const clsString& value);
    // File letter and rank digit of a one-bit square into buffer[0..1].
    virtual void SquareToChars(u64 square, char* buffer);
    virtual clsString SquareToText(u64 square);
    // The square of a text "a1".."h8" (first two characters); 0 for anything else.
    virtual u64 TextToSquare(const char* text);
    // Plays a coordinate move: e2e4, e7e8q or e7e8=q.
    virtual bool PlayMoveText(const clsString& move);
    virtual int SearchFixedDepth(int depth, std::uint64_t& nodes) {
        (void)depth;
        nodes = 0;
        return 0;
    }
    virtual bool SetPositionText(const clsString& text) = 0;
    virtual clsString GetInfoLine() = 0;
    virtual clsString GetPositionText() = 0;
    virtual clsString GetBestMove(bool markTaken, int& score) = 0;
    virtual clsString GetExtraInfo() = 0;
    virtual bool PlayMove(u64 from, u64 to, char promotion) = 0;
    virtual std::uint64_t GetPositionKey() = 0;
    virtual clsString ReadReply() = 0;
    virtual int GetParameterLimit() = 0;
    virtual void CrossSouls(clsEngineInterface* other) = 0;
    virtual clsString SoulText() = 0;
    virtual void ResetSoul() = 0;
    virtual std::uint64_t Perft(int depth, bool divide) = 0;
    virtual clsString ParseMoveText(const clsString& text) = 0;
    virtual void SendLine(const clsString& line) = 0;
    // Without an owning game: " =====>\t<name>:\t<text>" as an engine message;
    // with one, a line of that game's log.
    virtual void TraceLine(const clsString& text);
    // Why the engine cannot play: a thread of its own (or an external
    // engine's program) that could not be started; empty while none failed.
    // Read on the owner's thread.
    virtual clsString StartFailureReason() { return startFailure_; }
    // How the engine's program ended ("exit status 1", "killed by signal
    // 11 (...)"), for an external engine whose program is gone; else empty.
    virtual clsString EndReason() { return clsString(); }

    // --- non-virtual members ---
    // "# " + text (XBoard) or "info string " + text (UCI) as one line on the output.
    void EngineMessage(const clsString& text);
    clsString GetName() const { return Name; }
    // Sets one clock by its slot (ClockWhiteTime ... ClockMoveTime).
    void SetClock(int which, int milliseconds);
    // Whether the engines count bits with the processor's instruction.
    static bool PopCountInUse();

    // Dialogue with a driven UCI / XBoard engine; lines go out through SendLine.
    clsString ParseReply(const clsString& line);
    void SendInit();
    void SendNewGame();
    void SendGo();
    void SendMove(const clsString& move, int side);
    void SendQuit();
    void SendSync();

    // One line on the output writer (nothing without one).
    void WriteLine(const clsString& line);

    // Writes a trace line into a tournament game's log (the games library sets it
    // to clsTourneyGame::Log; engines do not link against games).
    using GameLogFunction = void (*)(clsTourneyGame* game, int side, const clsString& text);
    static inline GameLogFunction GameLog = nullptr;

    // Name of the result file of the perft runner for a test file.
    static clsString PerftResultFileName(const clsString& fileName);

    // --- fields ---
    torvbase::clsTSafeOutput* Output = nullptr;  // not owned
    clsTourneyGame* OwnerGame = nullptr;         // not owned; null outside tournaments
    clsString UciMoves;                          // moves sent to a driven UCI engine since its new game
    clsString UciPosition;                       // FEN those moves start from; empty for the start position
    clsString Name;
    std::int32_t PingCounter = 0;
    bool UsesPing = false;
    bool Ready = false;
    // An XBoard engine has sent "feature done=0" and not yet "done=1".
    bool AwaitingFeatures = false;
    std::atomic<bool> Stopped{true};
    bool Debug = false;
    torvbase::clsStrings Options;
    std::int32_t Colour = White;  // White or Black
    std::int32_t OwnTime = 0;
    std::int32_t MoveTime = 0;
    std::int32_t OwnIncrement = 0;
    std::int32_t OpponentTime = 0;
    std::int32_t OpponentIncrement = 0;
    torvbase::clsMutex SpareMutex;
    torvbase::clsMutex EngineMutex;  // guards the own engine's best-move record
    std::int32_t Protocol = ProtocolXBoard;
    torvbase::clsStrings EpdOperations;  // operations of the last EPD text
    torvbase::clsStrings StartupKeys;
    std::int32_t FullMoveNumber = 0;
    std::int32_t HalfMoveClock = 0;
    std::int32_t Depth = 0;  // depth limit of the base SetDepth; 0 none
    bool Verbose = false;
    clsBook Book;
    clsString SoulName;

protected:
    // After a Start that made no thread (the system's task limit): the
    // reason StartFailureReason gives, unless one is given already.
    void NoteThreadFailure();

private:
    clsString startFailure_;  // the owner's thread
};

}  // namespace trvChess
