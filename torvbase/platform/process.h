// Child processes on pipes: started from an argument vector (never through a
// shell), in a process group of their own, always reaped.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace torvbase::platform {

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Kills a child that still runs and reaps it.
    ~ChildProcess();

    // Starts program (an absolute path) with args as argv[1..] in workDir
    // (unchanged when empty). Its standard input reads InputFd's pipe, its
    // standard output and error feed OutputFd's pipe. False when a child is
    // already there, or a pipe or the start fails.
    bool Start(const std::string& program, const std::vector<std::string>& args,
               const std::string& workDir);

    int Pid() const;
    // Writes all bytes into the child's input; false when it is closed or the
    // child is gone.
    bool WriteInput(const char* data, std::size_t size);
    void CloseInput();

    // Output pump, for one reading thread: the byte count read, 0 when
    // nothing came within timeoutMs, -1 when the output has ended.
    long ReadOutput(char* buffer, std::size_t size, int timeoutMs);
    void CloseOutput();

    // True once the child has ended; the first call that sees it reaps it.
    bool HasExited();

    // Ends the child: closes its input, gives it graceMs to exit, then sends
    // SIGTERM to its group, after termMs more SIGKILL, and reaps it. True
    // when a child was started and is gone now.
    bool Stop(int graceMs, int termMs);

private:
    bool ReapLocked(bool wait);
    bool WaitExit(int ms);

    mutable std::mutex mutex_;
    int pid_ = -1;
    bool reaped_ = true;
    int input_ = -1;
    int output_ = -1;
};

// True while a process with this id exists (zombies included).
bool ProcessExists(int pid);

}  // namespace torvbase::platform
