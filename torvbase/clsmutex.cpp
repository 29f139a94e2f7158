#include "torvbase/clsmutex.h"

namespace torvbase {

clsMutex::~clsMutex() {
    if (HeldByMe()) Unlock();
}

int clsMutex::Lock() {
    if (HeldByMe()) return ErrDeadlock;
    mutex_.lock();
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return 0;
}

int clsMutex::TryLock() {
    if (HeldByMe()) return ErrBusy;
    if (!mutex_.try_lock()) return ErrBusy;
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return 0;
}

int clsMutex::Unlock() {
    if (!HeldByMe()) return ErrNotOwner;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    mutex_.unlock();
    return 0;
}

bool clsMutex::HeldByMe() const {
    // Only the holder itself ever stores its own id, so a thread sees its id
    // here exactly when it holds the lock.
    return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

}  // namespace torvbase
