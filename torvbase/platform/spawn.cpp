// vfork and exec by hand, as posix_spawn offers no step in the child where
// the parent-death signal could be asked for. vfork, not fork: the child
// shares the parent's memory until its exec, so a large parent (as under
// the address sanitizer) starts children as fast as posix_spawn does.
#include "torvbase/platform/spawn.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

extern char** environ;

namespace torvbase::platform {

namespace {

// The child between vfork and exec runs on the parent's memory and stack
// while the parent's other threads go on: it makes raw system calls only
// (the C library's wrappers and the sanitizers' interceptors may write state
// the parent shares), writes nothing but its own locals, and never returns
// from the function that called vfork. It tells why it failed through a
// pipe closed on exec, which also works where vfork is a plain fork (as under
// the thread sanitizer).

// The signal words the kernel takes: handler SIG_DFL, no flags, empty mask
// are all zeros in every layout.
struct KernelSigaction {
    unsigned long words[8] = {};
};
constexpr unsigned long KernelSigsetBytes = 8;

[[gnu::no_sanitize_address]] long Raw(long number, long a = 0, long b = 0, long c = 0, long d = 0) {
    return syscall(number, a, b, c, d);
}

[[noreturn, gnu::no_sanitize_address]] void FailInChild(int report, int code) {
    const int error = code != 0 ? code : ECHILD;
    Raw(SYS_write, report, reinterpret_cast<long>(&error), sizeof error);
    syscall(SYS_exit_group, 127);
    __builtin_unreachable();
}

// A descriptor numbered 3 or above for fd (a copy, closed on exec, when fd is
// one of 0 to 2, so that placing the standard descriptors cannot clobber it).
[[gnu::no_sanitize_address]] int AboveStandard(int fd, int report) {
    if (fd >= 3) return fd;
    const long moved = Raw(SYS_fcntl, fd, F_DUPFD_CLOEXEC, 3);
    if (moved < 0) FailInChild(report, errno);
    return static_cast<int>(moved);
}

// Closes the descriptors from first to last (below limit without close_range).
[[gnu::no_sanitize_address]] void CloseRange(int first, int last, int limit) {
    if (first > last) return;
#ifdef SYS_close_range
    if (Raw(SYS_close_range, first, last, 0) == 0) return;
#endif
    for (int fd = first; fd <= last && fd < limit; ++fd) Raw(SYS_close, fd);
}

struct ChildPlan {
    const SpawnRequest* request;
    long parent;
    int descriptorLimit;  // for closing without close_range
    const int* resets;    // signals to set to their default
    std::size_t resetCount;
    int report;  // write end of the error pipe, closed on exec
};

[[noreturn, gnu::no_sanitize_address]] void RunChild(const ChildPlan& plan) {
    // The error pipe above the standard descriptors, which are placed below.
    int report = plan.report;
    if (report < 3) {
        const long moved = Raw(SYS_fcntl, report, F_DUPFD_CLOEXEC, 3);
        if (moved < 0) syscall(SYS_exit_group, 127);
        report = static_cast<int>(moved);
    }
#ifdef __linux__
    // Dies with the parent; a parent already gone (it died before the
    // signal was asked for) shows in the parent's id.
    if (Raw(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL) != 0) FailInChild(report, errno);
    if (Raw(SYS_getppid) != plan.parent) syscall(SYS_exit_group, 127);
#endif
    if (Raw(SYS_setpgid, 0, 0) != 0) FailInChild(report, errno);
    const KernelSigaction standard;
    for (std::size_t i = 0; i < plan.resetCount; ++i)
        Raw(SYS_rt_sigaction, plan.resets[i], reinterpret_cast<long>(&standard), 0, KernelSigsetBytes);

    const SpawnRequest& request = *plan.request;
    const int input = AboveStandard(request.input, report);
    const int output = AboveStandard(request.output, report);
    if (Raw(SYS_dup3, input, 0, 0) < 0 || Raw(SYS_dup3, output, 1, 0) < 0 || Raw(SYS_dup3, output, 2, 0) < 0)
        FailInChild(report, errno);
    // Descriptors 0 to 2 only (and the error pipe until the exec), also of
    // files opened without close-on-exec (by a library, or inherited).
    CloseRange(3, report - 1, plan.descriptorLimit);
    CloseRange(report + 1, 0x7FFFFFFF, plan.descriptorLimit);

    if (request.workDir && request.workDir[0] != '\0' && Raw(SYS_chdir, reinterpret_cast<long>(request.workDir)) != 0)
        FailInChild(report, errno);
    const unsigned long empty = 0;
    Raw(SYS_rt_sigprocmask, SIG_SETMASK, reinterpret_cast<long>(&empty), 0, KernelSigsetBytes);
    Raw(SYS_execve, reinterpret_cast<long>(request.program), reinterpret_cast<long>(request.argv),
        reinterpret_cast<long>(environ));
    FailInChild(report, errno);
}

// The signals the child sets to their default before its exec: those with a
// handler here (it would run in the child, on the parent's memory, and the
// exec resets it anyway), and the stop signals and SIGPIPE, which this
// program may ignore and an ignored signal would stay so after the exec.
std::vector<int> SignalsToReset() {
    std::vector<int> signals;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal == SIGKILL || signal == SIGSTOP) continue;
        struct sigaction was {};
        if (sigaction(signal, nullptr, &was) != 0) continue;
        const bool stop = signal == SIGPIPE || signal == SIGTERM || signal == SIGINT || signal == SIGHUP;
        if (stop || (was.sa_handler != SIG_DFL && was.sa_handler != SIG_IGN)) signals.push_back(signal);
    }
    return signals;
}

// Starts the child of the plan; its pid, or the negated error number.
int VforkChild(ChildPlan plan) {
    // The child writes why it failed into this pipe; an exec closes it empty.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return -errno;
    plan.report = report[1];
    // No handler of this program may run in the child.
    sigset_t all, was;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &was);
    const pid_t pid = vfork();
    if (pid == 0) RunChild(plan);
    const int spawnError = errno;
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        return -spawnError;
    }
    int error = 0;
    ssize_t got;
    while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got != static_cast<ssize_t>(sizeof error)) return pid;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return -(error != 0 ? error : ECHILD);
}

int SpawnHere(const SpawnRequest& request) {
    const std::vector<int> resets = SignalsToReset();
    rlimit limit{};
    int descriptorLimit = 1024;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        descriptorLimit = limit.rlim_cur > 0x100000 ? 0x100000 : static_cast<int>(limit.rlim_cur);
    return VforkChild({&request, static_cast<long>(getpid()), descriptorLimit, resets.data(), resets.size(), -1});
}

// The thread that starts every child. Linux sends the parent-death signal
// when the thread that started the child ends, not the process: a child started on an
// engine's pump thread would die with the pump. This thread lives as long as
// the program, takes no signals and runs one start at a time.
class SpawnThread {
public:
    // Throws std::system_error when no thread can be made.
    SpawnThread() {
        sigset_t all, was;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &was);
        try {
            std::thread([this] { Serve(); }).detach();
        } catch (...) {
            pthread_sigmask(SIG_SETMASK, &was, nullptr);
            throw;
        }
        pthread_sigmask(SIG_SETMASK, &was, nullptr);
    }

    int Spawn(const SpawnRequest& request) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return job_ == nullptr; });
        Job job{&request};
        job_ = &job;
        changed_.notify_all();
        changed_.wait(lock, [&] { return job.done; });
        return job.result;
    }

private:
    struct Job {
        const SpawnRequest* request;
        int result = 0;
        bool done = false;
    };

    [[noreturn]] void Serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return job_ != nullptr && !job_->done; });
            Job& job = *job_;
            lock.unlock();
            const int result = SpawnHere(*job.request);
            lock.lock();
            job.result = result;
            job.done = true;
            job_ = nullptr;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    Job* job_ = nullptr;  // under mutex_
};

}  // namespace

int SpawnChild(const SpawnRequest& request) {
    try {
        // Never destroyed: it serves until the program ends. Made again by
        // the next start when it could not be made (a task limit).
        static SpawnThread* const spawner = new SpawnThread;
        return spawner->Spawn(request);
    } catch (const std::system_error& e) {
        return -(e.code().value() != 0 ? e.code().value() : EAGAIN);
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
}

}  // namespace torvbase::platform
