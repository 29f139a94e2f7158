// clsThread: base of every long-running object (the application, the
// engines, the standard-input reader, tournaments and their games). It owns
// one native thread at a time, started with Start and stopped with Cancel.
//
// Stopping is cooperative: Cancel asks for a stop and then joins. Every
// long-running loop of a Run body checks CancelRequested() (or the static
// CancelPoint() from code that has no pointer to its thread object) at its
// waits, and each wait lasts at most about 10 ms (SleepUnlessCancelled).
// The object reports idle only once its thread has finished Run and OnEnd,
// so a second thread never starts while the first still runs.
//
// A derived class whose Run uses its own members calls Cancel() first thing
// in its destructor: the base destructor stops and joins a still running
// thread too, but only after the derived members are gone.
#pragma once

#include "torvbase/clsmutex.h"
#include "torvbase/clsprotected.h"
#include "torvbase/clsstring.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace torvbase {

class clsThread {
public:
    static constexpr std::uint64_t ValidTag = 0x7456726D54687244ULL;

    explicit clsThread(const clsString& name = clsString());
    clsThread(const clsThread&) = delete;
    clsThread& operator=(const clsThread&) = delete;

    // Last step of the thread, after OnEnd; the thread ends when it returns.
    virtual void ExitThread();
    // The thread body.
    virtual bool Run() = 0;
    virtual ~clsThread();
    // Starts Run on a new thread unless one runs; returns IsRunning(). False
    // also when the system gives no new thread (a task limit, StartError).
    virtual bool Start();
    virtual bool ReturnFalse();
    // Asks a running thread to stop and waits until it has ended; the state
    // is idle afterwards. Called on its own thread it only asks. True.
    virtual bool Cancel();
    // Waits for a running thread to end; true only when the wait failed.
    virtual bool Join();
    virtual bool IsRunning();
    // 0 idle, 1 running.
    virtual int GetState();
    // Pushes a copy of text onto the inbox; true.
    virtual bool PostMessage(const clsString& text);
    // Pops the oldest string of the outbox (empty when none).
    virtual clsString GetMessage();
    // Runs on the thread after Run returns.
    virtual void OnEnd();

    // True once Cancel has asked the current run to stop.
    bool CancelRequested() const;
    // CancelRequested of the clsThread whose thread calls it; false on a
    // thread that no clsThread started.
    static bool CancelPoint();
    // Sleeps ms in steps of at most 10 ms; false as soon as a stop of the
    // calling thread is requested (true when the whole time was slept).
    static bool SleepUnlessCancelled(int ms);
    // Why the last Start could not make its thread: "no thread could be
    // started (Resource temporarily unavailable)"; empty when it could.
    std::string StartError() const;

    clsProtectedStrings Inbox;
    clsProtectedStrings Outbox;
    clsString Name;

protected:
    // Sets the state (derived objects that end their run by other means).
    void SetState(int state) { state_.store(state); }

private:
    struct Control {
        std::atomic<bool> alive{true};
        std::atomic<bool> cancel{false};
        std::atomic<bool> launched{false};  // Start has let go of the object
    };

    static void ThreadEntry(clsThread* object, std::shared_ptr<Control> control);
    // Joins the native thread of the last run (when any) from another
    // thread; true when this call joined it.
    bool Reap();
    // Returns once the running thread has ended (state idle).
    void AwaitEnd();
    bool OnOwnThread();

    std::uint64_t tag_ = ValidTag;
    clsMutex startMutex_;
    std::atomic<int> state_{0};
    std::atomic<int> startError_{0};         // the error number of the last Start; 0 when it made its thread
    std::atomic<std::thread::id> runner_{};  // the thread inside the entry
    std::shared_ptr<Control> control_ = std::make_shared<Control>();
    std::mutex handleMutex_;  // guards handle_ only; never held while joining
    std::thread handle_;
};

// The process start-up object of the thread layer (the first global): it
// makes a write to a closed pipe return an error instead of ending the
// process, for every thread.
class clsInitThreads {
public:
    clsInitThreads();
    virtual ~clsInitThreads();
};

extern clsInitThreads ThreadLibraryInit;

}  // namespace torvbase
