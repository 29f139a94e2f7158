// clsMutex: one non-recursive, error-checking mutex.
//
// A thread that locks it a second time gets an error instead of a deadlock,
// and an unlock by a thread that does not hold it fails harmlessly. Lock,
// TryLock and Unlock return 0 on success; holders skip the guarded work when
// a lock fails.
#pragma once

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

namespace torvbase {

class clsMutex {
public:
    static constexpr int ErrDeadlock = EDEADLK;  // locked again by its holder
    static constexpr int ErrBusy = EBUSY;        // held (TryLock)
    static constexpr int ErrNotOwner = EPERM;    // unlock without holding it

    clsMutex() = default;
    clsMutex(const clsMutex&) = delete;
    clsMutex& operator=(const clsMutex&) = delete;
    virtual ~clsMutex();

    int Lock();
    int TryLock();
    int Unlock();

    // True when the calling thread holds the mutex.
    bool HeldByMe() const;

private:
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
};

// Holds a clsMutex for a scope when the lock succeeded; test it before the
// guarded work.
class clsMutexGuard {
public:
    explicit clsMutexGuard(clsMutex& m) : mutex_(m), locked_(m.Lock() == 0) {}
    clsMutexGuard(const clsMutexGuard&) = delete;
    clsMutexGuard& operator=(const clsMutexGuard&) = delete;
    ~clsMutexGuard() {
        if (locked_) mutex_.Unlock();
    }
    bool Locked() const { return locked_; }
    explicit operator bool() const { return locked_; }

private:
    clsMutex& mutex_;
    bool locked_;
};

}  // namespace torvbase
