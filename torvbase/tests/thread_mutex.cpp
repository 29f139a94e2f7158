/*
 * Checks the lock, its guard and the two string holders built for use between threads. The mutex
 * reports misuse through a nonzero result instead of blocking, and the guard and the string queue
 * build on that: when the lock cannot be had, they skip their work. A caller therefore has to look
 * at the result.
 */
#include "torvbase/clsmutex.h"
#include "torvbase/clsprotected.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace torvbase;

TEST(Mutex, SecondLockByHolderFailsInsteadOfBlocking) {
    clsMutex m;
    ASSERT_EQ(m.Lock(), 0);
    EXPECT_NE(m.Lock(), 0);
    EXPECT_NE(m.TryLock(), 0);
    EXPECT_EQ(m.Unlock(), 0);
    EXPECT_NE(m.Unlock(), 0) << "unlock of a free mutex must fail";
    EXPECT_EQ(m.TryLock(), 0);
    EXPECT_EQ(m.Unlock(), 0);
}

TEST(Mutex, OtherThreadCannotUnlockOrTakeIt) {
    clsMutex m;
    ASSERT_EQ(m.Lock(), 0);
    // Both start at 0, the value for success, so the checks fail if the thread never stores its
    // results.
    int unlockResult = 0, tryResult = 0;
    std::thread t([&] {
        unlockResult = m.Unlock();
        tryResult = m.TryLock();
    });
    t.join();
    EXPECT_NE(unlockResult, 0);
    EXPECT_NE(tryResult, 0);
    EXPECT_EQ(m.Unlock(), 0);
}

// A guard remembers whether it got the lock and unlocks only then. The second one fails because
// this thread already holds the mutex.
TEST(Mutex, GuardReleasesAndSkipsWhenLockFails) {
    clsMutex m;
    {
        clsMutexGuard g(m);
        ASSERT_TRUE(g.Locked());
        clsMutexGuard again(m);
        EXPECT_FALSE(again.Locked());
    }
    // The failed inner guard must not have unlocked for the outer one, and
    // the outer one must have released.
    EXPECT_EQ(m.TryLock(), 0);
    m.Unlock();
}

TEST(Mutex, SerialisesIncrementsOfManyThreads) {
    clsMutex m;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                clsMutexGuard g(m);
                // An increment is skipped if the guard has no lock, so a failed lock shows up as a
                // total below 160000, just as a lost update would.
                if (g) ++counter;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 8L * 20000);
}

TEST(ProtectedStrings, PopNeverWaitsAndCreatesNoList) {
    clsProtectedStrings q;
    EXPECT_TRUE(q.Pop().IsEmpty());
    EXPECT_FALSE(q.Exists());
    EXPECT_EQ(q.Count(), 0);
}

TEST(ProtectedStrings, KeepsPushOrder) {
    clsProtectedStrings q;
    q.Push("first");
    q.Push("second");
    EXPECT_TRUE(q.Exists());
    EXPECT_EQ(q.Count(), 2);
    EXPECT_STREQ(q.Pop().GetText(), "first");
    EXPECT_STREQ(q.Pop().GetText(), "second");
    EXPECT_TRUE(q.Pop().IsEmpty());
}

// Pop cannot get the lock here either, so its empty result proves nothing by itself. The count of
// 0 after unlocking shows that the text was dropped, not kept for later.
TEST(ProtectedStrings, PushIsDroppedWhileTheHolderHasTheLock) {
    clsProtectedStrings q;
    ASSERT_EQ(q.Mutex().Lock(), 0);
    q.Push("lost");  // same thread: the lock fails, the text is dropped
    EXPECT_TRUE(q.Pop().IsEmpty());
    q.Mutex().Unlock();
    EXPECT_EQ(q.Count(), 0);
}

TEST(ProtectedStrings, PassesEveryLineBetweenThreadsInOrder) {
    clsProtectedStrings q;
    constexpr int n = 5000;
    std::thread producer([&] {
        for (int i = 0; i < n; ++i) q.Push(clsString(i));
    });
    std::vector<int> got;
    // An empty string means nothing is queued yet, so the reader yields and tries again. The
    // numbers themselves are never empty text, not even 0. The loop ends only when all 5000 have
    // arrived.
    while (static_cast<int>(got.size()) < n) {
        clsString s = q.Pop();
        if (s.IsEmpty()) {
            std::this_thread::yield();
            continue;
        }
        got.push_back(s.ToInt());
    }
    producer.join();
    for (int i = 0; i < n; ++i) ASSERT_EQ(got[i], i);
    EXPECT_TRUE(q.Pop().IsEmpty());
}

TEST(ProtectedString, GuardsAValueSharedByThreads) {
    clsProtectedString s;
    EXPECT_TRUE(s.Get().IsEmpty());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // With holds the lock for the whole read, append and store, so none of the 4 * 500
            // appends is lost. Separate Get and Set calls would leave a gap between them.
            for (int i = 0; i < 500; ++i) s.With([](clsString& v) { v += "x"; });
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(s.Get().Length(), 2000);
    EXPECT_TRUE(s.Set("fen"));
    EXPECT_STREQ(s.Get().GetText(), "fen");
}
