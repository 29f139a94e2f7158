/*
 * Runs an object's virtual Run on one native thread and lets other threads stop it and wait for
 * it. Start launches ThreadEntry, which waits until Start has let go of the object, calls Run,
 * OnEnd and ExitThread, and then sets the state to idle. Cancel raises a flag in the Control block
 * for the body to poll, and AwaitEnd joins through Reap. Object and thread share that block by
 * shared_ptr, so the thread can still learn that the object is gone after Run has deleted it.
 */
#include "torvbase/clsthread.h"

#include "torvbase/platform/clock.h"
#include "torvbase/platform/console.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace torvbase {

namespace {

// The stop request of the clsThread that runs on this thread.
thread_local const std::atomic<bool>* currentCancel = nullptr;

}  // namespace

clsThread::clsThread(const clsString& name) : Name(name) {}

clsThread::~clsThread() {
    // The flag must go up before Reap joins; a Run body that waits for a stop request would
    // otherwise block the destructor for good.
    control_->cancel.store(true);
    if (OnOwnThread()) {
        // Run is deleting its own object: the entry sees alive == false and
        // returns without touching it.
        control_->alive.store(false);
        std::lock_guard<std::mutex> lock(handleMutex_);
        // A thread cannot join itself, and destroying a joinable std::thread terminates the
        // process, so the handle is let go instead.
        if (handle_.joinable()) handle_.detach();
    } else {
        Reap();
        control_->alive.store(false);
    }
    state_.store(0);
    tag_ = 0;
}

void clsThread::ExitThread() {}

bool clsThread::ReturnFalse() {
    return false;
}

bool clsThread::OnOwnThread() {
    return runner_.load() == std::this_thread::get_id();
}

// Moves the handle out under the lock and joins outside it. Of two callers at once, one gets the
// handle and joins; the other finds it empty and gets false, which is why AwaitEnd also polls the
// state.
bool clsThread::Reap() {
    std::thread old;
    {
        std::lock_guard<std::mutex> lock(handleMutex_);
        if (handle_.joinable() && handle_.get_id() == std::this_thread::get_id()) return false;
        old = std::move(handle_);
    }
    if (!old.joinable()) return false;
    old.join();
    return true;
}

void clsThread::AwaitEnd() {
    if (Reap()) {
        state_.store(0);
        return;
    }
    // Another caller holds the native thread and is joining it; the entry
    // marks the end itself.
    while (state_.load() != 0) {
        if (Reap()) {
            state_.store(0);
            return;
        }
        platform::SleepMs(1);
    }
}

bool clsThread::Start() {
    if (startMutex_.Lock() != 0) return IsRunning();
    if (GetState() == 0) {
        // A finished earlier run still has its native thread to join.
        Reap();
        control_->cancel.store(false);
        // launched is still true from an earlier run. Unless it is cleared before the new thread
        // exists, the entry would not wait for Start.
        control_->launched.store(false);
        state_.store(1);
        startError_.store(0);
        try {
            std::thread t(&clsThread::ThreadEntry, this, control_);
            std::lock_guard<std::mutex> lock(handleMutex_);
            handle_ = std::move(t);
        } catch (const std::system_error& e) {
            // 0 means success in startError_, so an exception without a code is stored as EAGAIN.
            startError_.store(e.code().value() != 0 ? e.code().value() : EAGAIN);
            state_.store(0);
        }
    }
    const bool running = IsRunning();
    // The local copy keeps the block alive for the last store, even when the object and its own
    // pointer are already gone.
    std::shared_ptr<Control> control = control_;
    startMutex_.Unlock();
    // From here on Run may even delete this object: touch nothing of it.
    control->launched.store(true);
    return running;
}

void clsThread::ThreadEntry(clsThread* object, std::shared_ptr<Control> control) {
    while (!control->launched.load()) std::this_thread::yield();
    if (!object || !control->alive.load() || object->tag_ != ValidTag) return;
    currentCancel = &control->cancel;
    object->runner_.store(std::this_thread::get_id());
    object->state_.store(1);
    try {
        object->Run();
    } catch (...) {
        // An exception ends the run like a normal return.
    }
    if (!control->alive.load()) return;
    try {
        object->OnEnd();
        object->ExitThread();
    } catch (...) {
    }
    currentCancel = nullptr;
    object->runner_.store(std::thread::id());
    object->state_.store(0);
}

bool clsThread::Cancel() {
    if (GetState() == 0) {
        Reap();
        return true;
    }
    control_->cancel.store(true);
    if (OnOwnThread()) return true;
    AwaitEnd();
    return true;
}

bool clsThread::Join() {
    if (GetState() != 1) {
        if (GetState() == 0) Reap();
        return false;
    }
    if (OnOwnThread()) return true;
    AwaitEnd();
    return false;
}

bool clsThread::IsRunning() {
    return GetState() != 0;
}

int clsThread::GetState() {
    return state_.load();
}

bool clsThread::PostMessage(const clsString& text) {
    Inbox.Push(text);
    return true;
}

clsString clsThread::GetMessage() {
    return Outbox.Pop();
}

void clsThread::OnEnd() {}

std::string clsThread::StartError() const {
    const int error = startError_.load();
    return error == 0 ? std::string() : "no thread could be started (" + std::string(std::strerror(error)) + ")";
}

bool clsThread::CancelRequested() const {
    return control_->cancel.load();
}

bool clsThread::CancelPoint() {
    return currentCancel != nullptr && currentCancel->load();
}

bool clsThread::SleepUnlessCancelled(int ms) {
    // A fixed deadline keeps late wake-ups from adding up. With ms = 25 the steps are about 10, 10
    // and 5 ms.
    const std::int64_t until = platform::ProcessClockMs() + ms;
    for (;;) {
        if (CancelPoint()) return false;
        const std::int64_t left = until - platform::ProcessClockMs();
        if (left <= 0) return true;
        platform::SleepMs(left < 10 ? static_cast<int>(left) : 10);
    }
}

clsInitThreads::clsInitThreads() {
    platform::IgnoreBrokenPipe();
}

clsInitThreads::~clsInitThreads() = default;

}  // namespace torvbase
