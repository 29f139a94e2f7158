// fork and exec by hand, as posix_spawn offers no step in the child where
// the parent-death signal could be asked for.
#include "torvbase/platform/spawn.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

extern char** environ;

namespace torvbase::platform {

namespace {

// Between fork and exec the child runs only async-signal-safe calls: the
// parent may have had other threads holding locks.

// Sends the error number to the parent and ends the child.
[[noreturn]] void FailInChild(int report, int error) {
    while (write(report, &error, sizeof error) < 0 && errno == EINTR) {
    }
    _exit(127);
}

// Closes the descriptors first..last.
void CloseRange(int first, int last) {
    if (first > last) return;
#if defined(__linux__) && defined(SYS_close_range)
    if (syscall(SYS_close_range, static_cast<unsigned>(first), static_cast<unsigned>(last), 0u) == 0) return;
#endif
    rlimit limit{};
    int top = last;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur <= static_cast<rlim_t>(top))
        top = static_cast<int>(limit.rlim_cur) - 1;
    for (int fd = first; fd <= top; ++fd) close(fd);
}

// A descriptor numbered 3 or above for fd (a copy, closed on exec, when fd is
// one of 0 to 2, so that placing the standard descriptors cannot clobber it).
int AboveStandard(int fd, int report) {
    if (fd >= 3) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (moved < 0) FailInChild(report, errno);
    return moved;
}

[[noreturn]] void RunChild(const SpawnRequest& request, pid_t parent, int report) {
#ifdef __linux__
    // Dies with the parent; a parent that is already gone (it died before
    // the signal was asked for) is seen by the new parent's id.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) FailInChild(report, errno);
    if (getppid() != parent) _exit(127);
#else
    (void)parent;
#endif
    if (setpgid(0, 0) != 0) FailInChild(report, errno);

    // Handlers of this program would run in the child until the exec, and
    // ignored signals would survive it.
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal == SIGKILL || signal == SIGSTOP) continue;
        struct sigaction was {};
        if (sigaction(signal, nullptr, &was) != 0) continue;
        const bool reset = signal == SIGPIPE || signal == SIGTERM || signal == SIGINT || signal == SIGHUP;
        if (reset || (was.sa_handler != SIG_DFL && was.sa_handler != SIG_IGN)) {
            struct sigaction standard {};
            standard.sa_handler = SIG_DFL;
            sigemptyset(&standard.sa_mask);
            sigaction(signal, &standard, nullptr);
        }
    }

    report = AboveStandard(report, report);
    const int input = AboveStandard(request.input, report);
    const int output = AboveStandard(request.output, report);
    if (dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(output, 2) < 0) FailInChild(report, errno);
    // Descriptors 0 to 2 only, also of files opened without close-on-exec
    // (by a library, or inherited by this program); the report pipe closes
    // on exec.
    CloseRange(3, report - 1);
    CloseRange(report + 1, 0x7FFFFFFF);

    if (request.workDir && request.workDir[0] != '\0' && chdir(request.workDir) != 0) FailInChild(report, errno);
    sigset_t empty;
    sigemptyset(&empty);
    sigprocmask(SIG_SETMASK, &empty, nullptr);
    execve(request.program, request.argv, environ);
    FailInChild(report, errno);
}

int SpawnHere(const SpawnRequest& request) {
    // The child tells why it failed through a pipe that its exec closes:
    // nothing read means it runs the program.
    int report[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0) return -errno;
    const pid_t parent = getpid();
    // No signal handler may run in the child before it has reset them.
    sigset_t all, was;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &was);
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        RunChild(request, parent, report[1]);
    }
    const int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        return -forkError;
    }
    int error = 0;
    ssize_t n;
    while ((n = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (n <= 0) return pid;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return -(error != 0 ? error : ECHILD);
}

// The thread that forks every child. Linux sends the parent-death signal
// when the thread that forked ends, not the process: a child forked on an
// engine's pump thread would die with the pump. This thread lives as long as
// the program, takes no signals and runs one start at a time.
class SpawnThread {
public:
    SpawnThread() {
        sigset_t all, was;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &was);
        std::thread([this] { Serve(); }).detach();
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
    // Never destroyed: it serves until the program ends.
    static SpawnThread* const spawner = new SpawnThread;
    return spawner->Spawn(request);
}

}  // namespace torvbase::platform
