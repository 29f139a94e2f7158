// clsRedirectedChild: another program started as a child process whose
// standard input and output are pipes held by this program. Run (on the
// owner's thread) starts the child and moves everything it writes into
// Output; other threads take complete lines with ReadLine and write with
// WriteInput.
//
// The child is started from an argument vector, never through a shell: the
// program path is made absolute (a bare name is looked up on PATH, a name
// with "/" is a path), the arguments text is split into words by the
// quoting rule of clsString::Quote with '"' (double quotes group a word with
// blanks, a doubled quote inside stands for one), and the child runs in its
// program's folder, in a process group of its own. It is always reaped.
//
// The owner's thread must have left Run (Cancel/Join it) before the object
// is destroyed.
#pragma once

#include "torvbase/clsmutex.h"
#include "torvbase/clsprotected.h"
#include "torvbase/clsstring.h"
#include "torvbase/platform/process.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace torvbase {

class clsRedirectedChild {
public:
    clsRedirectedChild() = default;
    clsRedirectedChild(const clsRedirectedChild&) = delete;
    clsRedirectedChild& operator=(const clsRedirectedChild&) = delete;
    // Terminate.
    ~clsRedirectedChild();

    // Starts ProgramPath with Arguments and collects its output until it has
    // exited (what it wrote before is still read) or the calling clsThread
    // is asked to stop. Always returns false when it ends.
    bool Run();

    // Takes the first complete line out of Output, without its trailing LF
    // and CR characters; empty (and Output untouched) when no LF is there.
    clsString ReadLine();

    // A line taken by ReadLines and the process-clock milliseconds at which
    // its LF arrived (when it was taken, for text put into Output otherwise).
    struct Line {
        clsString Text;
        std::int64_t ArrivedMs = 0;
        // The line was longer than LineLimit: Text is its start only.
        bool Cut = false;
    };
    // Takes up to max complete lines out of Output at once (as ReadLine
    // does each), appending them to lines; the count taken.
    int ReadLines(int max, std::vector<Line>& lines);
    // Whether Output holds a complete line.
    bool HasLine();

    // Writes text into the child's input under WriteMutex (it takes the
    // mutex itself); false when the lock fails, no child runs, the child is
    // gone, or it has not taken the text within a few seconds (then part of
    // it may have been sent).
    bool WriteInput(const clsString& text);

    // Under WriteMutex: closes the child's input, gives it a second to exit,
    // then SIGTERM, then SIGKILL, reaps it and closes the pipes. True when a
    // child was there and has ended; false when there was none or the lock
    // failed.
    bool Terminate();

    // Ends a running child at once (SIGTERM, shortly after SIGKILL) and
    // closes the pipes.
    void Close();

    bool IsChildRunning() const { return running_.load(); }
    // Whether the last Run could not start the child, and why ("no program
    // ...", "cannot create a pipe: ...", "cannot start ...: ...").
    bool StartFailed() const { return startFailed_.load(); }
    std::string StartFailure() const;
    // How the last child ended (see ChildProcess::EndText); empty while it runs.
    std::string ChildEnd() const { return child_.EndText(); }
    // The id of the last child started; -1 before the first.
    int ChildPid() const { return child_.Pid(); }

    // The words of a command-line text by the double-quote rule.
    static std::vector<std::string> SplitArguments(const clsString& text);

    // Everything the child wrote that nobody has taken yet.
    clsProtectedString Output;
    // The console note written once the child has ended (none when empty),
    // in the console writer's note form; set before Run.
    clsString EndNote{"# process terminated!"};
    // Bytes Output may hold (0: no bound); beyond it the oldest lines are dropped.
    std::size_t OutputLimit = 0;
    // Bytes one line may reach (0: no bound). A longer line is ended at
    // once after its first CutLineKeep bytes (ReadLines marks it Cut) and
    // the rest of it, up to its LF, is dropped as it comes.
    std::size_t LineLimit = 0;
    static constexpr std::size_t CutLineKeep = 4096;
    // Process-clock milliseconds at which the last output arrived (0: none
    // yet), so a reader can tell when a line came, not only when it looked.
    std::atomic<std::int64_t> LastOutputMs{0};
    // Serialises writes into the child and Terminate.
    clsMutex WriteMutex;
    // Set by the owner before Run.
    clsString ProgramPath;
    clsString Arguments;

private:
    void CloseLocked();
    // Appends what the child wrote to Output (the bounds above applied).
    void Collect(const char* data, int n);
    // Under Output's lock: the first n bytes of out are gone.
    void Consumed(clsString& out, int n);

    // Under Output's lock: the end offset (counted from the first byte the
    // child ever wrote) and the arrival time of each chunk still in Output,
    // and the offset of Output's first byte.
    std::deque<std::pair<std::uint64_t, std::int64_t>> arrivals_;
    std::uint64_t taken_ = 0;
    // Under Output's lock: where the line still open begins, the offsets of
    // the LFs that end cut lines, and whether the rest of one is dropped.
    std::uint64_t lineStart_ = 0;
    std::deque<std::uint64_t> cuts_;
    bool dropping_ = false;

    void FailStart(std::string why);

    platform::ChildProcess child_;
    std::atomic<bool> running_{false};
    // startFailure_ is written before startFailed_ is set, and only then read.
    std::string startFailure_;
    std::atomic<bool> startFailed_{false};
};

}  // namespace torvbase
