#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include "chess/engines/tt.h"

using namespace trvChess;

TEST(EngineShare, SizesToAPowerOfTwoOfEntries) {
    struct Case {
        int megabytes;
        std::uint64_t entries;
        std::uint64_t size;
    };
    const Case cases[] = {
        {64, 1048576, 67108864}, {1, 16384, 1048576}, {3, 32768, 3145728}, {0, 0, 0}, {-5, 0, 0}};
    for (const Case& c : cases) {
        clsEngineShare share;
        share.ResizeTT(c.megabytes);
        EXPECT_EQ(share.entries, c.entries) << c.megabytes;
        EXPECT_EQ(share.size, c.size) << c.megabytes;
        EXPECT_EQ(share.table != nullptr, c.entries != 0) << c.megabytes;
    }
}

TEST(EngineShare, FreshTableIsZeroAndResizeReplacesIt) {
    clsEngineShare share;
    share.ResizeTT(1);
    for (std::uint64_t i = 0; i < share.entries; i += 997) {
        EXPECT_EQ(share.table[i].key, 0u);
        EXPECT_EQ(share.table[i].flags, 0u);
    }
    share.table[5].flags = TT_BOUND;
    share.ResizeTT(2);
    EXPECT_EQ(share.entries, 32768u);
    EXPECT_EQ(share.table[5].flags, 0u);
    share.ResizeTT(0);
    EXPECT_EQ(share.table, nullptr);
    EXPECT_EQ(share.Slot(12345), nullptr);
}

TEST(EngineShare, HugeRequestIsCappedToTheMachine) {
    // Sized without allocating: a real table of that size would reserve a
    // quarter of the machine's memory.
    const std::uint64_t entries = clsEngineShare::EntriesFor(0x7FFFFFFF);  // two petabytes
    ASSERT_GT(entries, 0u);
    EXPECT_LE(entries * sizeof(clsTT), clsEngineShare::MaxTableRequest() / 2);
    EXPECT_EQ(entries & (entries - 1), 0u);
    EXPECT_EQ(clsEngineShare::EntriesFor(64), 1048576u);
    EXPECT_EQ(clsEngineShare::EntriesFor(0), 0u);
}

TEST(EngineShare, LargeTableIsZeroAndUsableAtBothEnds) {
    clsEngineShare share;
    share.ResizeTT(256);  // a 128 MB table, on huge pages where offered
    ASSERT_EQ(share.entries, std::uint64_t{1} << 22);
    for (std::uint64_t i = 0; i < share.entries; i += 4099) {
        EXPECT_EQ(share.table[i].key, 0u);
        EXPECT_EQ(share.table[i].flags, 0u);
    }
    EXPECT_EQ(share.table[share.entries - 1].key, 0u);
    share.table[0].flags = 1;
    share.table[share.entries - 1].flags = 1;
    // Setting the table up takes its memory and keeps what was written
    // before it.
    share.StartSetUp();
    share.FinishSetUp();
    EXPECT_TRUE(share.TableReady());
    EXPECT_EQ(share.table[0].flags, 1u);
    EXPECT_EQ(share.table[share.entries - 1].flags, 1u);
    EXPECT_EQ(share.table[share.entries / 2].key, 0u);
    // A table made again over the same memory starts from zero.
    share.ResizeTT(256);
    EXPECT_EQ(share.table[0].flags, 0u);
    EXPECT_EQ(share.table[share.entries - 1].flags, 0u);
}

// A table is set up on a thread of its own; a search that comes before it
// is ready goes without it and starts the set-up when nobody has.
TEST(EngineShare, SearchBeforeTheSetUpGoesWithoutTheTable) {
    clsEngineShare share;
    share.ResizeTT(256);
    share.table[7].flags = TT_BOUND;
    EXPECT_FALSE(share.PrepareForSearch());
    EXPECT_EQ(share.SearchesBeforeReady(), 1u);
    share.StartSetUp();  // under way already: nothing more
    share.FinishSetUp();
    ASSERT_TRUE(share.TableReady());
    EXPECT_TRUE(share.PrepareForSearch());
    EXPECT_EQ(share.SearchesBeforeReady(), 1u);
    EXPECT_EQ(share.table[7].flags, TT_BOUND);
    // Sized anew, it waits for a set-up again.
    share.ResizeTT(256);
    EXPECT_FALSE(share.TableReady());
    EXPECT_EQ(share.table[7].flags, 0u);
}

// When no thread can be started for it (a fresh process held to the
// address space it has, so no new thread gets a stack), the set-up is done
// before StartSetUp returns and keeps what the table holds.
TEST(EngineShare, SetUpWithoutAThreadIsDoneAtOnce) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need more address space than the limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the sanitizers need more address space than the limit";
#endif
#endif
    // The test runs again in a process of its own, where no earlier thread
    // left a stack to reuse.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto setUpHeldToItsAddressSpace = [] {
        clsEngineShare share;
        share.ResizeTT(256);
        share.table[3].flags = TT_BOUND;
        unsigned long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t bytes = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGE_SIZE)) + (1 << 20);
        const struct rlimit limit = {bytes, bytes};
        if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
        share.StartSetUp();
        _exit(share.TableReady() && share.table[3].flags == TT_BOUND ? 0 : 1);
    };
    EXPECT_EXIT(setUpHeldToItsAddressSpace(), testing::ExitedWithCode(0), "");
}

// Every table, small or large, waits for its set-up; no table is ready
// from its sizing.
TEST(EngineShare, EveryTableIsSetUpAhead) {
    for (int megabytes : {0, 1, 16, 64, 256}) {
        SCOPED_TRACE(megabytes);
        clsEngineShare share;
        share.ResizeTT(megabytes);
        EXPECT_EQ(share.TableReady(), megabytes == 0);
        share.StartSetUp();
        share.FinishSetUp();
        EXPECT_TRUE(share.TableReady());
        EXPECT_TRUE(share.PrepareForSearch());
        EXPECT_EQ(share.SearchesBeforeReady(), 0u);
        EXPECT_EQ(share.SetUpGaveWay(), false);
    }
}

// A thread the system does not give is tried again once a set-up under way
// has given way; with no set-up under way the failure stands at once. The
// set-up that gave way goes on later with no helpers.
TEST(EngineShare, SetUpGivesWayToAThreadThatCannotStart) {
    struct Case {
        bool setUpUnderWay;
        int failures;  // starts that fail before one succeeds; -1 every one
        bool started;
        bool gaveWay;
    };
    const Case cases[] = {
        {false, 0, true, false},
        {false, 1, false, false},
        {true, 0, true, false},
        {true, 1, true, true},
        {true, 3, true, true},
        {true, -1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setUpUnderWay << " " << c.failures);
        clsEngineShare share;
        share.ResizeTT(256);
        share.table[9].flags = TT_BOUND;
        if (c.setUpUnderWay) share.StartSetUp();
        int tries = 0;
        const bool started = share.StartGivingWay([&] { return c.failures >= 0 && tries++ >= c.failures; });
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(share.SetUpGaveWay(), c.gaveWay);
        if (c.gaveWay) {
            EXPECT_FALSE(share.TableReady());
        }
        // The next search starts it again; it ends whole and keeps the table.
        share.PrepareForSearch();
        share.FinishSetUp();
        EXPECT_TRUE(share.TableReady());
        EXPECT_EQ(share.table[9].flags, TT_BOUND);
    }
}

// What a request asks for is kept beside what it got: a request beyond the
// machine's memory is cut.
TEST(EngineShare, ACutRequestKeepsWhatItAsked) {
    clsEngineShare share;
    share.ResizeTT(64);
    EXPECT_EQ(share.asked, share.entries);
    share.ResizeTT(0x7FFFFFFF);  // two petabytes: reserved, never set up
    ASSERT_NE(share.entries, 0u);
    EXPECT_EQ(share.asked, std::uint64_t{1} << 31);
    EXPECT_LT(share.entries, share.asked);
    share.ResizeTT(0);
    EXPECT_EQ(share.asked, 0u);
}

// A set-up under way is stopped by a resize and by the share's end; the new
// table is whole and zero, and gets its own set-up.
TEST(EngineShare, ResizeAndEndStopASetUpUnderWay) {
    for (int round = 0; round < 3; ++round) {
        clsEngineShare share;
        share.ResizeTT(512);
        share.StartSetUp();
        share.ResizeTT(256);
        ASSERT_EQ(share.entries, std::uint64_t{1} << 22);
        for (std::uint64_t i = 0; i < share.entries; i += 65537) EXPECT_EQ(share.table[i].key, 0u);
        share.StartSetUp();
        share.ResizeTT(0);
        EXPECT_TRUE(share.TableReady());
        EXPECT_EQ(share.table, nullptr);
        share.StartSetUp();  // no table: nothing to do
        share.ResizeTT(256);
        share.StartSetUp();
        if (round == 1) {
            share.FinishSetUp();
            EXPECT_TRUE(share.TableReady());
            EXPECT_EQ(share.table[share.entries - 1].key, 0u);
        }
        // round 0 and 2: the share ends while its set-up may still run
    }
}

TEST(EngineShare, SlotIsKeyModuloEntries) {
    clsEngineShare share;
    share.ResizeTT(1);
    EXPECT_EQ(share.Slot(0), share.table);
    EXPECT_EQ(share.Slot(16384 + 7), share.table + 7);
    EXPECT_EQ(share.Slot(~std::uint64_t{0}), share.table + 16383);
}

TEST(TableRules, ProbeCountsHitsAndCutsOnlyAtBeta) {
    struct Case {
        std::uint32_t flags;
        int storedDepth;
        int storedScore;
        int iterationDepth;
        bool hasBeta;
        int beta;
        bool cuts;
    };
    const Case cases[] = {
        {TT_BOUND, 4, 50, 4, true, 50, true},            // lower bound reaches beta
        {TT_BOUND, 4, 50, 4, true, 51, false},           // bound below beta: no exact use
        {TT_BOUND, 3, 90, 4, true, 10, false},           // too shallow for the iteration
        {TT_BOUND, 6, 90, 2, true, 10, true},            // deep entry, shallow iteration
        {TT_BOUND, 4, 90, 4, false, 0, false},           // parent has no score yet
        {TT_HISTORY, 1000, -52, 2, true, -9999, false},  // game history never decides
        {TT_BOUND | TT_IN_PATH, 5, 20, 4, true, 0, true},
        {0, 5, 20, 4, true, 0, false},
    };
    for (const Case& c : cases) {
        clsTT e;
        e.key = 77;
        e.flags = c.flags;
        e.depth = c.storedDepth;
        e.score = c.storedScore;
        std::uint64_t hits = 0;
        int score = 12345;
        EXPECT_EQ(ProbeTT(e, 77, c.iterationDepth, c.hasBeta, c.beta, hits, score), c.cuts);
        EXPECT_EQ(hits, 1u);
        EXPECT_EQ(score, c.cuts ? c.storedScore : 12345);
        EXPECT_EQ(e.key, 77u);
    }
}

TEST(TableRules, ProbeOfAnotherKeyTakesTheSlotOver) {
    clsTT e;
    e.key = 1;
    e.flags = TT_BOUND | TT_IN_PATH;
    e.depth = 9;
    e.score = 300;
    std::uint64_t hits = 0;
    int score = 0;
    EXPECT_FALSE(ProbeTT(e, 2, 1, true, -20000, hits, score));
    EXPECT_EQ(hits, 0u);
    EXPECT_EQ(e.key, 2u);
    EXPECT_EQ(e.depth, -1);
    EXPECT_EQ(e.score, TT_NO_SCORE);
    EXPECT_EQ(e.flags, TT_BOUND | TT_IN_PATH);
    // A taken-over entry never decides a node.
    EXPECT_FALSE(ProbeTT(e, 2, 1, true, -20000, hits, score));
    EXPECT_EQ(hits, 1u);
}

TEST(TableRules, StoreReplacesEmptyShallowerOrHistorySlots) {
    struct Case {
        std::uint32_t flags;
        int depth;
        int remaining;
        bool stores;
    };
    const Case cases[] = {
        {0, 7, 3, true},
        {0, 1, 3, true},
        {TT_IN_PATH, 4, 3, true},
        {TT_IN_PATH, 3, 3, false},
        {TT_BOUND, 2, 3, false},
        {TT_HISTORY, 1000, 5, true},
    };
    for (const Case& c : cases) {
        clsTT e;
        e.key = 5;
        e.flags = c.flags;
        e.depth = c.depth;
        e.score = -1;
        StoreTT(e, 9, 42, c.remaining);
        if (c.stores) {
            EXPECT_EQ(e.flags, TT_BOUND);
            EXPECT_EQ(e.score, 42);
            EXPECT_EQ(e.depth, c.remaining);
            EXPECT_EQ(e.key, 9u);
        } else {
            EXPECT_EQ(e.flags, c.flags);
            EXPECT_EQ(e.score, -1);
            EXPECT_EQ(e.key, 5u);
        }
    }
}

TEST(TableRules, InPathMarkAndHistoryEntry) {
    clsTT e;
    e.flags = TT_BOUND;
    MarkInPath(e);
    EXPECT_EQ(e.flags, TT_BOUND | TT_IN_PATH);
    ClearInPath(e);
    EXPECT_EQ(e.flags, TT_BOUND);
    WriteHistoryTT(e, 0xABC, 3);
    EXPECT_EQ(e.key, 0xABCu);
    EXPECT_EQ(e.depth, 1000);
    EXPECT_EQ(e.score, -52);
    EXPECT_EQ(e.flags, 0x28u);
    EXPECT_EQ(e.move, 0u);
    EXPECT_EQ(e.game, 3u);
}

TEST(TableRules, HistoryIsAPositionOfTheSameGameOnly) {
    clsTT e;
    WriteHistoryTT(e, 0xABC, 3);
    EXPECT_TRUE(IsGameHistory(e, 0xABC, 3));
    EXPECT_FALSE(IsGameHistory(e, 0xABC, 4));  // an earlier game
    EXPECT_FALSE(IsGameHistory(e, 0xABD, 3));
    // Taken over by another key: the flags stay, the entry is no history.
    std::uint64_t hits = 0;
    int score = 0;
    ProbeTT(e, 0xABD, 2, false, 0, hits, score);
    EXPECT_EQ(e.flags, TT_HISTORY);
    EXPECT_FALSE(IsGameHistory(e, 0xABD, 3));
    // A search result stored over it.
    WriteHistoryTT(e, 0xABC, 3);
    StoreTT(e, 0xABC, 10, 2);
    EXPECT_FALSE(IsGameHistory(e, 0xABC, 3));
}

TEST(EngineShare, GamesAreNumberedFromOne) {
    clsEngineShare share;
    const std::uint32_t first = share.NewGame();
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(share.NewGame(), 2u);
}
