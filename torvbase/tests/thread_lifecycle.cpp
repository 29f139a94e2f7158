/*
 * Follows a clsThread from Start through Run and OnEnd back to idle, and checks what Cancel and
 * Join promise on the way. Small subclasses record in flags and counters what their threads did.
 * Tests that cancel a running Waiter first wait for its inRun flag, since a cancel sent earlier
 * could arrive before Run has begun. Counters are compared after Cancel, Join or an idle state,
 * when the run is over. Waits have a deadline where a hang would otherwise block the whole test
 * program.
 */
#include "torvbase/clsthread.h"
#include "torvbase/platform/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace torvbase;
using torvbase::platform::ProcessClockMs;
using torvbase::platform::SleepMs;

namespace {

// Waits in 10 ms steps until cancelled or until `limit` ms have passed.
class Waiter : public clsThread {
public:
    // The default of one minute is far longer than any test waits, so such a run ends through
    // Cancel; a short limit is passed to let it end by itself.
    explicit Waiter(int limitMs = 60000) : clsThread("waiter"), limit(limitMs) {}
    // The thread has to stop here, while the atomics and the overrides of this class still exist.
    // In the base destructor Run could already be using destroyed members.
    ~Waiter() override { Cancel(); }
    bool Run() override {
        runs.fetch_add(1);
        inRun.store(true);
        // True means the full time passed, false that a stop was requested, hence the negation.
        // The result is stored before inRun is cleared.
        const bool slept = SleepUnlessCancelled(limit);
        cancelled.store(!slept);
        inRun.store(false);
        return true;
    }
    void OnEnd() override { ends.fetch_add(1); }

    int limit;
    std::atomic<int> runs{0};
    std::atomic<int> ends{0};
    std::atomic<bool> inRun{false};
    std::atomic<bool> cancelled{false};
};

// Polls every millisecond and gives up after the given time, so a thread that never sets its flag
// makes an assertion fail instead of hanging the test.
bool WaitFor(const std::atomic<bool>& flag, int ms = 2000) {
    const auto until = ProcessClockMs() + ms;
    while (!flag.load()) {
        if (ProcessClockMs() > until) return false;
        SleepMs(1);
    }
    return true;
}

}  // namespace

TEST(Thread, StartsRunsIsCancelledQuicklyAndStartsAgain) {
    Waiter w;
    EXPECT_EQ(w.GetState(), 0);
    ASSERT_TRUE(w.Start());
    EXPECT_TRUE(w.IsRunning()) << "running as soon as Start returns";
    ASSERT_TRUE(WaitFor(w.inRun));
    // Gives the thread time to get from setting inRun into its wait, so the measured cancel has to
    // interrupt a sleeping thread.
    SleepMs(30);

    const auto before = ProcessClockMs();
    EXPECT_TRUE(w.Cancel());
    const auto took = ProcessClockMs() - before;
    EXPECT_LT(took, 150) << "a waiting thread must notice the stop within one 10 ms wait";
    EXPECT_FALSE(w.IsRunning());
    EXPECT_FALSE(w.inRun.load()) << "idle only after the thread has really ended";
    EXPECT_TRUE(w.cancelled.load());
    EXPECT_EQ(w.ends.load(), 1);

    ASSERT_TRUE(w.Start());
    ASSERT_TRUE(WaitFor(w.inRun));
    EXPECT_FALSE(w.CancelRequested()) << "a new run starts without the old stop request";
    EXPECT_TRUE(w.Cancel());
    EXPECT_EQ(w.runs.load(), 2);
    EXPECT_EQ(w.ends.load(), 2);
}

// Start also returns true when a run is already going on, so its result does not prove that a new
// one began. The run counter does: it stays at 1.
TEST(Thread, StartOnARunningThreadMakesNoSecondThread) {
    Waiter w;
    ASSERT_TRUE(w.Start());
    ASSERT_TRUE(WaitFor(w.inRun));
    EXPECT_TRUE(w.Start());
    EXPECT_TRUE(w.Start());
    w.Cancel();
    EXPECT_EQ(w.runs.load(), 1);
}

TEST(Thread, NormalEndGivesIdleStateAndOneOnEnd) {
    Waiter w(20);
    ASSERT_TRUE(w.Start());
    EXPECT_FALSE(w.Join()) << "a successful wait reports false";
    EXPECT_EQ(w.GetState(), 0);
    EXPECT_EQ(w.ends.load(), 1);
    EXPECT_FALSE(w.cancelled.load());
    // Ended by itself: idle without a join too, and startable again.
    ASSERT_TRUE(w.Start());
    // No Join here; the state alone is watched. Since the end counter is read right after the
    // state turns idle, OnEnd must have finished before that.
    const auto until = ProcessClockMs() + 2000;
    while (w.IsRunning() && ProcessClockMs() < until) SleepMs(1);
    EXPECT_FALSE(w.IsRunning());
    EXPECT_EQ(w.ends.load(), 2);
}

// Five callers wait for the same end: four cancels and one join. None may return while Run is
// active, and OnEnd still happens once.
TEST(Thread, ConcurrentCancelsAllReturnAfterTheEnd) {
    Waiter w;
    ASSERT_TRUE(w.Start());
    ASSERT_TRUE(WaitFor(w.inRun));
    std::atomic<int> sawRunning{0};
    std::vector<std::thread> cancellers;
    for (int i = 0; i < 4; ++i)
        cancellers.emplace_back([&] {
            w.Cancel();
            // The threads only count what they saw; the test thread checks the sum after joining
            // them.
            if (w.inRun.load() || w.IsRunning()) sawRunning.fetch_add(1);
        });
    w.Join();  // a join racing the cancels returns after the end too
    EXPECT_FALSE(w.inRun.load());
    for (auto& t : cancellers) t.join();
    EXPECT_EQ(sawRunning.load(), 0);
    EXPECT_EQ(w.ends.load(), 1);
}

// With nothing started, Join still gives false and Cancel true, and neither of them calls Run or
// OnEnd.
TEST(Thread, JoinAndCancelOnAnIdleThreadReturnAtOnce) {
    Waiter w;
    const auto before = ProcessClockMs();
    EXPECT_FALSE(w.Join());
    EXPECT_TRUE(w.Cancel());
    EXPECT_LT(ProcessClockMs() - before, 2000);  // no wait on a thread that never ran
    EXPECT_EQ(w.runs.load(), 0);
    EXPECT_EQ(w.ends.load(), 0);
}

TEST(Thread, DestroyingARunningThreadStopsAndJoinsIt) {
    std::atomic<bool> finished{false};
    struct Flagged : Waiter {
        explicit Flagged(std::atomic<bool>& f) : done(f) {}
        // This class needs its own Cancel because it overrides OnEnd. Once ~Waiter runs, the
        // object counts as a plain Waiter, its version of OnEnd would be called and the flag would
        // stay false.
        ~Flagged() override { Cancel(); }
        void OnEnd() override { done.store(true); }
        std::atomic<bool>& done;
    };
    auto* t = new Flagged(finished);
    ASSERT_TRUE(t->Start());
    ASSERT_TRUE(WaitFor(t->inRun));
    delete t;
    EXPECT_TRUE(finished.load()) << "the thread must have ended before the object went away";
}

namespace {

// A thread cannot wait for its own end, so Cancel inside Run just records the request and returns
// true; CancelPoint then sees it. The plain bools are read after Join, when the thread no longer
// writes them.
class SelfCancel : public clsThread {
public:
    bool Run() override {
        result = Cancel();
        sawStop = CancelPoint();
        return true;
    }
    bool result = false;
    bool sawStop = false;
};

// OnEnd sets the flag although Run leaves by an exception, which shows that the exception is
// caught around Run and the normal end still follows.
class Thrower : public clsThread {
public:
    bool Run() override { throw std::runtime_error("boom"); }
    void OnEnd() override { ended = true; }
    bool ended = false;
};

class Echo : public clsThread {
public:
    ~Echo() override { Cancel(); }
    bool Run() override {
        // The wait is the loop condition, so a cancel ends the loop within a step. Pop does not
        // block and gives an empty string when nothing is queued, so an empty message could not be
        // told from none.
        while (SleepUnlessCancelled(1)) {
            clsString s = Inbox.Pop();
            if (!s.IsEmpty()) Outbox.Push(s + "!");
        }
        return true;
    }
};

// The flag belongs to the test and outlives the object. After the delete Run may touch no member,
// and it only returns a constant.
class SelfDeleting : public clsThread {
public:
    explicit SelfDeleting(std::atomic<bool>& f) : gone(f) {}
    ~SelfDeleting() override { gone.store(true); }
    bool Run() override {
        delete this;
        return true;
    }
    std::atomic<bool>& gone;
};

}  // namespace

TEST(Thread, CancelOnItsOwnThreadOnlyAsks) {
    SelfCancel s;
    ASSERT_TRUE(s.Start());
    EXPECT_FALSE(s.Join());
    EXPECT_TRUE(s.result);
    EXPECT_TRUE(s.sawStop);
    EXPECT_FALSE(s.IsRunning());
}

TEST(Thread, ExceptionFromRunEndsTheRunNormally) {
    Thrower t;
    ASSERT_TRUE(t.Start());
    t.Join();
    EXPECT_TRUE(t.ended);
    EXPECT_FALSE(t.IsRunning());
}

TEST(Thread, InboxAndOutboxCarryMessages) {
    Echo e;
    EXPECT_TRUE(e.GetMessage().IsEmpty());
    ASSERT_TRUE(e.Start());
    EXPECT_TRUE(e.PostMessage("ping"));
    EXPECT_TRUE(e.PostMessage("go"));
    clsString got[2];
    int n = 0;
    // Replies arrive one by one from the other thread, so the loop polls until both are there or
    // two seconds are over.
    const auto until = ProcessClockMs() + 2000;
    while (n < 2 && ProcessClockMs() < until) {
        clsString m = e.GetMessage();
        if (m.IsEmpty())
            SleepMs(1);
        else
            got[n++] = m;
    }
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(got[0].GetText(), "ping!");
    EXPECT_STREQ(got[1].GetText(), "go!");
}

TEST(Thread, RunMayDeleteItsOwnObject) {
    std::atomic<bool> gone{false};
    // Must come from new, because the thread deletes it. Once started, the pointer may dangle at
    // any moment, so from then on the test looks at the outside flag only.
    auto* s = new SelfDeleting(gone);
    ASSERT_TRUE(s->Start());
    ASSERT_TRUE(WaitFor(gone));
    SleepMs(20);  // the entry must return without touching the freed object
}

// A thread not started through clsThread has no stop request, so the static calls still work
// there: the sleep runs its full time and returns true.
TEST(Thread, CancelPointIsFalseOffClsThreadThreads) {
    EXPECT_FALSE(clsThread::CancelPoint());
    const auto before = ProcessClockMs();
    EXPECT_TRUE(clsThread::SleepUnlessCancelled(30));
    EXPECT_GE(ProcessClockMs() - before, 30);
}
