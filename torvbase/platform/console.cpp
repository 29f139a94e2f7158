/*
 * Wraps poll, read, write and pipe calls so that callers get simple results and mostly needn't
 * deal with EINTR themselves.
 */
#include "torvbase/platform/console.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace torvbase::platform {

WaitResult WaitReadable(int fd, int timeoutMs) {
    if (fd < 0) return WaitResult::Failed;
    pollfd p{fd, POLLIN, 0};
    // A negative timeout becomes an immediate check, since poll would take it as waiting forever.
    const int r = poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
    if (r == 0) return WaitResult::Timeout;
    // A signal counts as a timeout, so the wait can end before timeoutMs has passed.
    if (r < 0) return errno == EINTR ? WaitResult::Timeout : WaitResult::Failed;
    // Hang-up and errors are "ready": the read that follows reports them.
    if (p.revents & POLLNVAL) return WaitResult::Failed;
    return WaitResult::Ready;
}

long ReadSome(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = read(fd, buffer, size);
        if (n >= 0) return static_cast<long>(n);
        if (errno != EINTR) return -1;
    }
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    if (fd < 0) return false;
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool CreatePipe(int ends[2]) {
    return pipe2(ends, O_CLOEXEC) == 0;
}

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    // Resetting the caller's variable keeps a second call from closing a descriptor that has since
    // reused the number.
    fd = -1;
}

void IgnoreBrokenPipe() {
    signal(SIGPIPE, SIG_IGN);
}

}  // namespace torvbase::platform
