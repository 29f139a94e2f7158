#include "torvbase/platform/process.h"

#include "torvbase/platform/clock.h"
#include "torvbase/platform/console.h"
#include "torvbase/platform/spawn.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace torvbase::platform {

namespace {

// How a child ended, from the code and status waitid gave.
std::string DescribeEnd(int code, int status) {
    if (code == CLD_EXITED) return "exit status " + std::to_string(status);
    if (code == CLD_KILLED || code == CLD_DUMPED) {
        const char* name = strsignal(status);
        return "killed by signal " + std::to_string(status) + (name ? std::string(" (") + name + ")" : std::string());
    }
    return std::string();
}

}  // namespace

ChildProcess::~ChildProcess() {
    Stop(0, 0);
    CloseOutput();
}

int ChildProcess::Pid() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pid_;
}

int ChildProcess::StartError() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return startError_;
}

int ChildProcess::Acquire(SharedFd& s) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (s.fd < 0 || s.closing) return -1;
    ++s.users;
    return s.fd;
}

void ChildProcess::Release(SharedFd& s) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--s.users == 0 && s.closing) {
        CloseFd(s.fd);
        s.closing = false;
    }
}

void ChildProcess::CloseShared(SharedFd& s) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (s.fd < 0 || s.closing) return;
    if (s.users > 0)
        s.closing = true;
    else
        CloseFd(s.fd);
}

StartResult ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                                const std::string& workDir) {
    std::lock_guard<std::mutex> lock(mutex_);
    startError_ = 0;
    if (!reaped_ || program.empty()) {
        startError_ = ENOENT;
        return StartResult::SpawnFailed;
    }
    // Pipes of an earlier child that nobody uses any more.
    if (input_.users == 0) CloseFd(input_.fd);
    if (output_.users == 0) CloseFd(output_.fd);
    if (input_.fd >= 0 || output_.fd >= 0) return StartResult::SpawnFailed;
    IgnoreBrokenPipe();

    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    if (!CreatePipe(toChild)) {
        startError_ = errno;
        return StartResult::InputPipeFailed;
    }
    if (!CreatePipe(fromChild)) {
        startError_ = errno;
        CloseFd(toChild[0]);
        CloseFd(toChild[1]);
        return StartResult::OutputPipeFailed;
    }
    auto closeAll = [&] {
        CloseFd(toChild[0]);
        CloseFd(toChild[1]);
        CloseFd(fromChild[0]);
        CloseFd(fromChild[1]);
    };

    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    SpawnRequest request;
    request.program = program.c_str();
    request.argv = argv.data();
    request.workDir = workDir.c_str();
    request.input = toChild[0];
    request.output = fromChild[1];
    const int pid = SpawnChild(request);
    if (pid < 0) {
        startError_ = -pid;
        closeAll();
        return StartResult::SpawnFailed;
    }
    // Our copies of the child's ends go, so its exit ends our output.
    CloseFd(toChild[0]);
    CloseFd(fromChild[1]);
    // Our input end only (the child's end is a file of its own): a child that
    // stops reading cannot block a write for good.
    const int flags = fcntl(toChild[1], F_GETFL);
    if (flags >= 0) fcntl(toChild[1], F_SETFL, flags | O_NONBLOCK);
    pid_ = pid;
    reaped_ = false;
    endText_.clear();
    input_ = SharedFd{toChild[1], 0, false};
    output_ = SharedFd{fromChild[0], 0, false};
    return StartResult::Started;
}

bool ChildProcess::InputClosing() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return input_.closing;
}

bool ChildProcess::WriteInput(const char* data, std::size_t size, int timeoutMs,
                              const std::function<bool()>& keepWaiting) {
    const int fd = Acquire(input_);
    if (fd < 0) return false;
    // The input end does not block (see Start): a full pipe is waited on
    // here, in short steps, up to the time-out.
    constexpr int StepMs = 20;
    const std::int64_t until = ProcessClockMs() + (timeoutMs < 0 ? 0 : timeoutMs);
    bool ok = true;
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            ok = false;
            break;
        }
        const std::int64_t left = until - ProcessClockMs();
        if (left <= 0 || InputClosing() || HasExited() || (keepWaiting && !keepWaiting())) {
            ok = false;
            break;
        }
        pollfd p{fd, POLLOUT, 0};
        const int r = poll(&p, 1, static_cast<int>(left < StepMs ? left : StepMs));
        if (r < 0 && errno != EINTR) {
            ok = false;
            break;
        }
        // POLLERR (the reader is gone) makes the next write fail with EPIPE.
        if (r > 0 && (p.revents & POLLNVAL)) {
            ok = false;
            break;
        }
    }
    Release(input_);
    return ok;
}

void ChildProcess::CloseInput() {
    CloseShared(input_);
}

long ChildProcess::ReadOutput(char* buffer, std::size_t size, int timeoutMs) {
    const int fd = Acquire(output_);
    if (fd < 0) return -1;
    long result;
    switch (WaitReadable(fd, timeoutMs)) {
        case WaitResult::Timeout: result = 0; break;
        case WaitResult::Failed: result = -1; break;
        default: {
            const long n = ReadSome(fd, buffer, size);
            result = n > 0 ? n : -1;
        }
    }
    Release(output_);
    return result;
}

void ChildProcess::CloseOutput() {
    CloseShared(output_);
}

bool ChildProcess::ReapLocked(bool wait) {
    if (reaped_) return true;
    for (;;) {
        // Look first without reaping: while the ended child is a zombie its
        // pid and group id stay reserved, so what it left in its group can
        // be killed safely before the reap frees the ids.
        siginfo_t info{};
        const int r = waitid(P_PID, static_cast<id_t>(pid_), &info,
                             WEXITED | WNOWAIT | (wait ? 0 : WNOHANG));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno == ECHILD) {
            reaped_ = true;
            return true;
        }
        if (r < 0 || info.si_pid != pid_) return false;
        endText_ = DescribeEnd(info.si_code, info.si_status);
        kill(-pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        return true;
    }
}

std::string ChildProcess::EndText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return endText_;
}

bool ChildProcess::HasExited() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ReapLocked(false);
}

bool ChildProcess::WaitExit(int ms) {
    const std::int64_t until = ProcessClockMs() + ms;
    for (;;) {
        if (HasExited()) return true;
        if (ProcessClockMs() >= until) return false;
        SleepMs(5);
    }
}

bool ChildProcess::Stop(int graceMs, int termMs) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pid_ < 0) return false;
    }
    CloseInput();
    if (!WaitExit(graceMs)) {
        {
            // An unreaped child keeps its pid and group id, so the signal can
            // never reach a process that reused them.
            std::lock_guard<std::mutex> lock(mutex_);
            if (!reaped_) kill(-pid_, SIGTERM);
        }
        if (!WaitExit(termMs)) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!reaped_) kill(-pid_, SIGKILL);
            ReapLocked(true);
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return reaped_;
}

namespace {

// A closed terminal or a dropped session (SIGHUP) stops work as SIGTERM
// and SIGINT do.
constexpr int StopSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::mutex stopSignalLock;
int stopSignalHolds = 0;  // under stopSignalLock
// Read by the handler: lock-free atomics only.
std::atomic<int> stopSignalsHeld{0};
std::atomic<int> caughtStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnStopSignal(int signal) {
    if (stopSignalsHeld.load() == 0) {
        // Nothing to end cleanly (any more): the default action, now.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    int none = 0;
    caughtStopSignal.compare_exchange_strong(none, signal);
}

}  // namespace

void HoldStopSignals() {
    std::lock_guard<std::mutex> lock(stopSignalLock);
    if (stopSignalHolds++ == 0) {
        stopSignalsHeld.store(1);
        struct sigaction action {};
        action.sa_handler = &OnStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : StopSignals) {
            // One this program was started to ignore (nohup) stays ignored.
            struct sigaction was {};
            if (sigaction(signal, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
            sigaction(signal, &action, nullptr);
        }
    }
}

void ReleaseStopSignals() {
    std::lock_guard<std::mutex> lock(stopSignalLock);
    if (stopSignalHolds == 0 || --stopSignalHolds > 0) return;
    stopSignalsHeld.store(0);
    if (const int signal = caughtStopSignal.load(); signal != 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

int CaughtStopSignal() {
    return caughtStopSignal.load();
}

bool ProcessExists(int pid) {
    if (pid <= 0) return false;
    return kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace torvbase::platform
