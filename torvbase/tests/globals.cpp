#include "torvbase/globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

using namespace torvbase;

namespace {

// A global of another file, built like the other libraries' globals: the
// base library's globals must already exist when it is built.
struct StartupProbe {
    bool readerReady;
    bool readerIdle;
    bool emptyListReady;
    StartupProbe()
        : readerReady(StdInThread.Name == "stdin"),
          readerIdle(!StdInThread.IsRunning()),
          emptyListReady(EmptyStrings.OwnsItems()) {
        ConsoleOutput.Write("", false);  // must not touch an unbuilt writer
    }
};
StartupProbe probe;

}  // namespace

TEST(StartupGlobals, AreBuiltBeforeOtherGlobals) {
    EXPECT_TRUE(probe.readerReady);
    EXPECT_TRUE(probe.readerIdle);
    EXPECT_TRUE(probe.emptyListReady);
    EXPECT_TRUE(EmptyString.IsEmpty());
    EXPECT_EQ(EmptyStrings.Count, 0);
}

TEST(Random, XorShiftStepFromKnownState) {
    SetRandomState(1, 2);
    EXPECT_EQ(NextRandom(), 8388677u);
    EXPECT_EQ(RandomState.s0, 2u);
    EXPECT_EQ(RandomState.s1, 8388675u);
}

TEST(Random, StepsOfSeveralThreadsDoNotOverlap) {
    constexpr int perThread = 2000, threads = 4;
    SetRandomState(0x1234, 0x9876);
    std::vector<std::uint64_t> single;
    for (int i = 0; i < perThread * threads; ++i) single.push_back(NextRandom());

    SetRandomState(0x1234, 0x9876);
    std::mutex m;
    std::vector<std::uint64_t> shared;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            std::vector<std::uint64_t> mine;
            for (int i = 0; i < perThread; ++i) mine.push_back(NextRandom());
            std::lock_guard<std::mutex> lock(m);
            shared.insert(shared.end(), mine.begin(), mine.end());
        });
    for (auto& t : pool) t.join();
    // Same values as one thread drawing them all: no step lost or repeated.
    std::sort(single.begin(), single.end());
    std::sort(shared.begin(), shared.end());
    EXPECT_EQ(single, shared);
}

TEST(Random, SeedingGivesANonZeroState) {
    SeedRandomState();
    EXPECT_NE(RandomState.s0, 0u);
    EXPECT_GE(RandomState.s1, RandomState.s0);
}
