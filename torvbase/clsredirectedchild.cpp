/*
 * Runs a child program on the thread that calls Run and hands its output to other threads as whole
 * lines. Run starts the child, then loops: each chunk read goes to Collect, which appends it to
 * Output under Output's lock and applies the line and size bounds; ReadLines takes lines from the
 * front, and Consumed shifts the bookkeeping. Positions are running offsets of the bytes put into
 * Output, with taken_ as the offset of its first byte, so stored offsets stay valid when the front
 * is cut. Once cancelled, Run leaves the child alive, and Terminate or Close must end it.
 */
#include "torvbase/clsredirectedchild.h"

#include "torvbase/clsthread.h"
#include "torvbase/clstsafeoutput.h"
#include "torvbase/platform/clock.h"
#include "torvbase/platform/filesystem.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace torvbase {

namespace {

constexpr std::size_t PumpBufferSize = 64536;
constexpr int PumpWaitMs = 10;
constexpr int TerminateGraceMs = 1000;
constexpr int TerminateKillMs = 500;
constexpr int CloseGraceMs = 0;
constexpr int CloseKillMs = 200;

}  // namespace

// Run may have returned on a cancel with the child still alive, so it is ended here at the latest.
clsRedirectedChild::~clsRedirectedChild() {
    Terminate();
}

// Example: the text a "b c" "d""e" gives three words: a, then b c, then d"e. Blanks outside quotes
// separate words, and a run of them makes no empty word.
std::vector<std::string> clsRedirectedChild::SplitArguments(const clsString& text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    const char* p = text.GetText();
    const int n = text.Length();
    for (int i = 0; i < n; ++i) {
        const char c = p[i];
        if (quoted) {
            if (c != '"')
                word.push_back(c);
            else if (i + 1 < n && p[i + 1] == '"') {
                word.push_back('"');
                ++i;
            } else
                quoted = false;
        } else if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            // Kept apart from word being non-empty, so that a bare "" still yields an empty
            // argument.
            inWord = true;
            if (c == '"')
                quoted = true;
            else
                word.push_back(c);
        }
    }
    // The last word has no blank after it; a quote left open simply runs to the end of the text.
    if (inWord) words.push_back(word);
    return words;
}

// The text is stored before the flag, so a thread that sees the flag finds the reason complete.
// Once the flag is set the text is not rewritten, since StartFailure may be copying it on another
// thread.
void clsRedirectedChild::FailStart(std::string why) {
    if (!startFailed_.load()) startFailure_ = std::move(why);
    startFailed_.store(true);
    running_.store(false);
}

std::string clsRedirectedChild::StartFailure() const {
    return startFailed_.load() ? startFailure_ : std::string();
}

bool clsRedirectedChild::Run() {
    if (!ProgramPath.IsEmpty()) {
        const std::string named = platform::NativePath(ProgramPath.GetText());
        const std::string program = platform::ResolveProgram(named);
        if (program.empty()) {
            FailStart("no program " + named + " that can be run");
            return false;
        }
        const platform::StartResult started =
            child_.Start(program, SplitArguments(Arguments), platform::FolderOf(program));
        // Copied into a string at once, because strerror may reuse its buffer on a later call.
        const std::string error = std::strerror(child_.StartError());
        switch (started) {
            case platform::StartResult::Started: break;
            case platform::StartResult::InputPipeFailed:
                ConsoleOutput.Note("# error std::in pipe");
                FailStart("cannot create a pipe: " + error);
                return false;
            case platform::StartResult::OutputPipeFailed:
                ConsoleOutput.Note("# error std::out pipe");
                FailStart("cannot create a pipe: " + error);
                return false;
            default: FailStart("cannot start " + program + ": " + error); return false;
        }
        running_.store(true);
        // An earlier child may have been stopped in the middle of a cut line; left set, the flag
        // would swallow this child's output up to its first LF.
        Output.With([&](clsString&) { dropping_ = false; });

        auto buffer = std::make_unique<char[]>(PumpBufferSize);
        auto keep = [&](long n) { Collect(buffer.get(), static_cast<int>(n)); };
        bool outputOpen = true;
        for (;;) {
            if (outputOpen) {
                const long n = child_.ReadOutput(buffer.get(), PumpBufferSize, PumpWaitMs);
                if (n > 0) {
                    keep(n);
                    continue;
                }
                // A negative count ends reading for good, though the child may live on with its
                // output closed; from then on the loop sleeps between its checks for exit.
                if (n < 0) outputOpen = false;
            } else if (!clsThread::SleepUnlessCancelled(PumpWaitMs)) {
                return false;  // the child stays until Terminate or Close
            }
            if (clsThread::CancelPoint()) return false;
            // Reached only when the last read brought nothing or the output is closed. The reads
            // below wait 0 ms, so they end as soon as nothing is ready, even if another process
            // keeps the pipe open.
            if (child_.HasExited()) {
                // What a helper of the child still holds open may have more.
                for (long n; outputOpen && (n = child_.ReadOutput(buffer.get(), PumpBufferSize, 0)) > 0;) keep(n);
                break;
            }
        }
    }
    if (!EndNote.IsEmpty()) ConsoleOutput.Note(EndNote);
    // From here WriteInput turns new writes away, and CloseLocked does nothing, so Run has to
    // close both pipe ends itself.
    running_.store(false);
    child_.CloseOutput();
    child_.CloseInput();
    return false;
}

void clsRedirectedChild::Collect(const char* data, int n) {
    // Read before Output's lock is taken, so waiting for a reader does not make the chunk look
    // later than it was.
    const std::int64_t now = platform::ProcessClockMs();
    LastOutputMs.store(now);
    Output.With([&](clsString& out) {
        if (dropping_) {
            // The rest of a cut line goes, up to and with its LF.
            const void* lf = std::memchr(data, '\n', static_cast<std::size_t>(n));
            if (!lf) return;
            // For "xyz\nok" the LF is at 3, so 4 bytes are skipped and "ok" is kept as the start
            // of a new line.
            const int skip = static_cast<int>(static_cast<const char*>(lf) - data) + 1;
            data += skip;
            n -= skip;
            dropping_ = false;
        }
        if (n <= 0) return;
        out.Append(data, n);
        const std::uint64_t end = taken_ + static_cast<std::uint64_t>(out.Length());
        arrivals_.emplace_back(end, now);
        // Looks for the last LF of the chunk; without one, the open line keeps its earlier start.
        // Example: "ab\ncd" put into an empty Output with taken_ 100 gives end 105, the LF at
        // index 2, and lineStart_ 103, the offset of c.
        for (int i = n - 1; i >= 0; --i)
            if (data[i] == '\n') {
                lineStart_ = end - static_cast<std::uint64_t>(n - 1 - i);
                break;
            }
        if (LineLimit != 0 && end - lineStart_ > LineLimit) {
            // A line past the bound: its start ends the line at once (a
            // reader takes what it needs from it), the rest is dropped.
            const std::uint64_t kept = lineStart_ + std::min<std::uint64_t>(CutLineKeep, LineLimit);
            // Example: LineLimit 10000, taken_ and lineStart_ 500, end 10600. The open line has
            // 10100 bytes, so kept is 4596: Output shrinks to 4096 bytes, the added LF gets offset
            // 4596, and the next line starts at 4597.
            out.SetLength(static_cast<int>(kept - taken_));
            out.Append("\n", 1);
            while (!arrivals_.empty() && arrivals_.back().first > kept) arrivals_.pop_back();
            arrivals_.emplace_back(kept + 1, now);
            cuts_.push_back(kept);
            lineStart_ = kept + 1;
            dropping_ = true;
        }
        if (OutputLimit != 0 && static_cast<std::size_t>(out.Length()) > OutputLimit) {
            // Drop the oldest text down to half the bound (so this is
            // rare), up to the end of the line it cuts into.
            int cut = out.Length() - static_cast<int>(OutputLimit / 2);
            // Example: with OutputLimit 1000 and 1200 bytes held, cut starts at 700; an LF at 730
            // moves it to 731 and 469 bytes stay. With no LF from there on, everything goes.
            const int lf = out.IndexOf('\n', cut);
            cut = lf < 0 ? out.Length() : lf + 1;
            Consumed(out, cut);
        }
    });
}

// An empty line is taken out too and also returns an empty string; use ReadLines or HasLine to
// tell it from no line.
clsString clsRedirectedChild::ReadLine() {
    std::vector<Line> lines;
    if (ReadLines(1, lines) == 0) return clsString();
    return std::move(lines.front().Text);
}

void clsRedirectedChild::Consumed(clsString& out, int n) {
    out.CutLeft(n);
    taken_ += static_cast<std::uint64_t>(n);
    while (!arrivals_.empty() && arrivals_.front().first <= taken_) arrivals_.pop_front();
    while (!cuts_.empty() && cuts_.front() < taken_) cuts_.pop_front();
    // Keeps lineStart_ at or after Output's first byte; otherwise the unsigned kept - taken_ in
    // Collect could wrap around.
    if (lineStart_ < taken_) lineStart_ = taken_;
}

// Example: "a\r\n\nb" with taken_ 10 gives the lines "a" and "", leaves "b", and moves taken_ to
// 14.
int clsRedirectedChild::ReadLines(int max, std::vector<Line>& lines) {
    int count = 0;
    const std::int64_t now = platform::ProcessClockMs();
    Output.With([&](clsString& out) {
        const char* p = out.GetText();
        const int n = out.Length();
        int start = 0;
        std::size_t chunk = 0;
        for (int i = 0; i < n && count < max; ++i) {
            if (p[i] != '\n') continue;
            int end = i + 1;
            while (end > start && p[end - 1] == '\n') --end;
            while (end > start && p[end - 1] == '\r') --end;
            Line line;
            line.Text.Append(p + start, end - start);
            // The LF belongs to the first chunk whose end offset is greater than its own. With
            // chunk ends 5 and 9, an LF at offset 5 came with the second. Offsets only rise from
            // line to line, so chunk never has to go back.
            const std::uint64_t at = taken_ + static_cast<std::uint64_t>(i);
            while (!cuts_.empty() && cuts_.front() < at) cuts_.pop_front();
            while (chunk < arrivals_.size() && arrivals_[chunk].first <= at) ++chunk;
            line.ArrivedMs = chunk < arrivals_.size() ? arrivals_[chunk].second : now;
            line.Cut = !cuts_.empty() && cuts_.front() == at;
            lines.push_back(std::move(line));
            ++count;
            start = i + 1;
        }
        // One cut for all the lines taken: a backlog is read in linear time.
        if (start > 0) Consumed(out, start);
    });
    return count;
}

bool clsRedirectedChild::HasLine() {
    bool found = false;
    Output.With([&](clsString& out) { found = out.IndexOf('\n') >= 0; });
    return found;
}

bool clsRedirectedChild::WriteInput(const clsString& text) {
    clsMutexGuard guard(WriteMutex);
    // Tested under WriteMutex, so Terminate cannot end the child between this test and the write.
    if (!guard || !running_.load()) return false;
    // A child that stops reading fails the write after a time-out; a thread
    // asked to stop gives up sooner.
    return text.Length() == 0 ||
           child_.WriteInput(text.GetText(), static_cast<std::size_t>(text.Length()),
                             platform::ChildProcess::DefaultWriteTimeoutMs,
                             [] { return !clsThread::CancelPoint(); });
}

bool clsRedirectedChild::Terminate() {
    clsMutexGuard guard(WriteMutex);
    if (!guard) return false;
    // The patient stop must come first, since CloseLocked gives the child no grace time.
    const bool ended = child_.Stop(TerminateGraceMs, TerminateKillMs);
    CloseLocked();
    return ended;
}

void clsRedirectedChild::Close() {
    CloseLocked();
}

void clsRedirectedChild::CloseLocked() {
    // The exchange lets only one of several callers go on to stop the child; it also makes this a
    // no-op after Run has ended normally.
    if (!running_.exchange(false)) return;
    child_.Stop(CloseGraceMs, CloseKillMs);
    child_.CloseOutput();
}

}  // namespace torvbase
