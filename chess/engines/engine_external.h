#pragma once
// clsExternalEngine: another chess program, spoken to in UCI or XBoard over
// its standard input and output. The engine thread runs the program as a
// child process and only pumps its output; the owner's thread writes the
// protocol lines (the dialogue of clsEngineInterface) and polls ReadReply.

#include "chess/engines/engine_interface.h"
#include "torvbase/clsredirectedchild.h"

namespace trvChess {

class clsExternalEngine : public clsEngineInterface, public torvbase::clsRedirectedChild {
public:
    // program and arguments may also be set later through ProgramPath and
    // Arguments, before the engine thread starts.
    clsExternalEngine(const clsString& name, torvbase::clsTSafeOutput* output, clsTourneyGame* owner = nullptr,
                      const clsString& program = clsString(), const clsString& arguments = clsString());
    // As Stop: the child is told to quit, ended and reaped, the thread stopped.
    ~clsExternalEngine() override;

    // Starts the child and collects its output until it exits.
    bool Run() override;
    // The child has gone (or the pump was stopped): the engine counts as stopped.
    void OnEnd() override;
    // "quit", then the child is ended and reaped and the engine thread stopped; true.
    bool Stop() override;

    clsString GetInfoLine() override { return clsString(); }
    clsString GetPositionText() override { return clsString(); }
    clsString GetBestMove(bool, int& score) override {
        score = 0;
        return clsString();
    }
    clsString GetExtraInfo() override { return clsString(); }
    clsString SoulText() override { return clsString(); }
    clsString ParseMoveText(const clsString&) override { return clsString(); }

    // Sends the move text as a line.
    bool PlayMoveText(const clsString& move) override;
    // "setboard <FEN>" to an XBoard engine, "position fen <FEN>" to a UCI one.
    bool SetPositionText(const clsString& text) override;
    // Origin and destination as text, "=" and the promotion letter when given.
    bool PlayMove(u64 from, u64 to, char promotion) override;
    std::uint64_t GetPositionKey() override { return 0; }
    std::uint64_t Perft(int, bool) override { return 0; }
    // One complete line of the child's output through ParseReply; empty when
    // no complete line is waiting.
    clsString ReadReply() override;
    int GetParameterLimit() override { return 100; }
    void CrossSouls(clsEngineInterface*) override {}
    void ResetSoul() override {}
    // The line and LF in one write while the child runs; then LinePauseMs.
    void SendLine(const clsString& line) override;
    void TraceLine(const clsString&) override {}
    // Its thread, or else its program, that could not be started.
    clsString StartFailureReason() override;
    clsString EndReason() override;

    // Ready, and the child is still there.
    virtual bool IsAlive();
    // Whether the child has written anything since it was started.
    bool HasSpoken() const { return LastOutputMs.load() != 0; }
    // A burst of empty lines, in one write, for a child that has said
    // nothing yet; none once it has spoken or has had NudgeLinesInAll. GNU
    // Chess reads its input on one thread, which holds the input while it
    // waits for more; the thread that starts its protocol gets the input
    // only while that reader passes lines on, so when "xboard" and
    // "protover 2" came before that thread was waiting, it starts only once
    // more lines come. A burst of 64 woke it in 20 starts of 20 on a busy
    // machine, where bursts of 4 often failed.
    void NudgeSilentStart();
    static constexpr int NudgeLines = 64;
    static constexpr int NudgeLinesInAll = 128;
    // "quit", then the child is ended; true when a child was there and has ended.
    virtual bool QuitChild();

    // Output the child may pile up unread before its oldest lines are
    // dropped; also the longest line read whole (of a longer one only the
    // start is read, see clsRedirectedChild::LineLimit).
    static constexpr std::size_t MaxPendingOutput = 4u << 20;

    // Pause after every line sent, which paces the dialogue for slow
    // programs; a referee that keeps the clocks itself sets it to 0.
    int LinePauseMs = 100;

private:
    int nudged_ = 0;
};

}  // namespace trvChess
