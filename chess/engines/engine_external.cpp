/*
 * Runs another chess program as a child process and talks to it in text lines. The engine thread
 * enters Run, which pumps the child's output; the other side writes through SendLine and collects
 * complete lines with ReadReply, which passes them to the base class's ParseReply. That parsing
 * sets Ready, which IsAlive combines with the state of the thread and the child.
 */
#include "chess/engines/engine_external.h"

#include <string>

#include "torvbase/platform/clock.h"
#include "torvbase/text.h"

namespace trvChess {

using torvbase::clsString;

clsExternalEngine::clsExternalEngine(const clsString& name, torvbase::clsTSafeOutput* output,
                                     clsTourneyGame* owner, const clsString& program,
                                     const clsString& arguments)
    : clsEngineInterface(name, output, owner) {
    ProgramPath = program;
    Arguments = arguments;
    OutputLimit = MaxPendingOutput;
    LineLimit = MaxPendingOutput;
}

clsExternalEngine::~clsExternalEngine() {
    Stop();
}

bool clsExternalEngine::Run() {
    // The qualified name selects the pump of the child-process base; Run of clsEngineInterface is
    // pure virtual.
    return clsRedirectedChild::Run();
}

void clsExternalEngine::OnEnd() {
    Stopped.store(true);
}

bool clsExternalEngine::Stop() {
    // Must come before Terminate, because SendLine writes only while the child runs. It also
    // clears Ready, so IsAlive is false from here on.
    SendQuit();
    Terminate();
    Terminate();
    if (IsRunning()) Cancel();
    Stopped.store(true);
    return true;
}

bool clsExternalEngine::PlayMoveText(const clsString& move) {
    SendLine(move);
    return true;
}

bool clsExternalEngine::SetPositionText(const clsString& text) {
    // Later moves of a UCI engine are relayed from this position.
    UciPosition = text;
    // SendMove replays UciMoves after the FEN, so moves from the previous position would be
    // applied to the new one.
    UciMoves.Clear();
    SendLine(clsString(Protocol == ProtocolUci ? "position fen " : "setboard ") + text);
    return true;
}

bool clsExternalEngine::PlayMove(u64 from, u64 to, char promotion) {
    clsString line = SquareToText(from) + SquareToText(to);
    if (promotion != 0) {
        line += "=";
        line += clsString(promotion);
    }
    SendLine(line);
    return true;
}

clsString clsExternalEngine::ReadReply() {
    const clsString line = ReadLine();
    if (line.IsEmpty()) return clsString();
    return ParseReply(line);
}

void clsExternalEngine::SendLine(const clsString& line) {
    if (IsChildRunning()) WriteInput(line + "\n");
    // Sleeps on the calling thread, even when nothing was written. At 100 ms, the four lines
    // SendNewGame sends to an XBoard engine with ping take at least 400 ms.
    if (LinePauseMs > 0) torvbase::platform::SleepMs(LinePauseMs);
}

clsString clsExternalEngine::StartFailureReason() {
    const clsString thread = clsEngineInterface::StartFailureReason();
    // A thread failure comes first: without the thread, Run never gets to start the program.
    if (!thread.IsEmpty() || !StartFailed()) return thread;
    return torvbase::text::ToCls(StartFailure());
}

clsString clsExternalEngine::EndReason() {
    return torvbase::text::ToCls(ChildEnd());
}

bool clsExternalEngine::IsAlive() {
    return Ready && IsRunning() && IsChildRunning();
}

void clsExternalEngine::NudgeSilentStart() {
    // The count goes 0, 64, 128, so a silent child gets two bursts at most. WriteInput is called
    // directly, which avoids the pause of SendLine.
    if (!IsChildRunning() || HasSpoken() || nudged_ >= NudgeLinesInAll) return;
    nudged_ += NudgeLines;
    WriteInput(torvbase::text::ToCls(std::string(NudgeLines, '\n')));
}

bool clsExternalEngine::QuitChild() {
    // Unlike Stop, this neither cancels the engine thread nor sets Stopped itself.
    SendQuit();
    return Terminate();
}

}  // namespace trvChess
