// Child processes on pipes: started from an argument vector (never through a
// shell), in a process group of their own, always reaped.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace torvbase::platform {

enum class StartResult { Started,
                         InputPipeFailed,
                         OutputPipeFailed,
                         SpawnFailed };

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Kills a child that still runs and reaps it.
    ~ChildProcess();

    // Starts program (an absolute path) with args as argv[1..] in workDir
    // (unchanged when empty). Its standard input is a pipe fed by
    // WriteInput, its standard output and error a pipe read by ReadOutput.
    // Both pipes are closed on exec, so no other child inherits them, and
    // the child gets no descriptor but 0, 1 and 2. On Linux the child is
    // killed when this program ends, also when it is killed outright.
    StartResult Start(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workDir);

    int Pid() const;
    // The error number of the last Start that failed (0 after one that worked).
    int StartError() const;
    // Writes all bytes into the child's input; false when it is closed, the
    // child is gone, or it takes no more input within timeoutMs in all (a
    // child that stops reading). While it waits it also gives up when the
    // input is closed, the child ends, or keepWaiting (when given) says no.
    // A write that gave up may have sent part of the bytes. Any thread; a
    // descriptor closed meanwhile is released only after the last user is
    // done with it, so its number is never reused under a running write or
    // read.
    bool WriteInput(const char* data, std::size_t size, int timeoutMs = DefaultWriteTimeoutMs,
                    const std::function<bool()>& keepWaiting = {});
    static constexpr int DefaultWriteTimeoutMs = 3000;
    void CloseInput();

    // Output pump, for one reading thread: the byte count read, 0 when
    // nothing came within timeoutMs, -1 when the output has ended or was
    // closed.
    long ReadOutput(char* buffer, std::size_t size, int timeoutMs);
    void CloseOutput();

    // True once the child has ended; the first call that sees it reaps it.
    bool HasExited();
    // How the child ended, once reaped: "exit status 1", "killed by signal
    // 11 (Segmentation fault)"; empty while it runs or when unknown.
    std::string EndText() const;

    // Ends the child: closes its input, gives it graceMs to exit, then sends
    // SIGTERM to its group, after termMs more SIGKILL, and reaps it. True
    // when a child was started and is gone now.
    bool Stop(int graceMs, int termMs);

private:
    // A descriptor shared by threads: closing it while in use only marks it.
    struct SharedFd {
        int fd = -1;
        int users = 0;
        bool closing = false;
    };
    int Acquire(SharedFd& s);
    void Release(SharedFd& s);
    void CloseShared(SharedFd& s);
    bool InputClosing() const;

    bool ReapLocked(bool wait);
    bool WaitExit(int ms);

    mutable std::mutex mutex_;
    int pid_ = -1;
    int startError_ = 0;
    bool reaped_ = true;
    std::string endText_;
    SharedFd input_;
    SharedFd output_;
};

// True while a process with this id exists (zombies included).
bool ProcessExists(int pid);

// Stop signals (SIGTERM, SIGINT, SIGHUP) for work that must end cleanly: while at
// least one hold is taken they are only recorded, and the holders look at
// CaughtStopSignal to end their work. When the last hold is released after
// such a signal, the program ends by it as it would have at once (its
// default action). Without a hold the default action applies.
void HoldStopSignals();
void ReleaseStopSignals();
// The stop signal caught while held (0: none).
int CaughtStopSignal();

}  // namespace torvbase::platform
