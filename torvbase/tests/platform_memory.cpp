/*
 * Runs the memory functions over blocks from zero bytes to 200 MB and judges them by what the
 * pages hold and by how many the system keeps in memory. AllZero reads the contents, while
 * ResidentPages asks mincore, which tells a block that is merely reserved from one that was
 * written or populated. Reading a block can itself bring pages in, so page counts are taken before
 * the block is read through. Blocks from AllocateCleared go back through FreeCleared by pointer;
 * those from ReserveZeroed go back through ReleaseZeroed, which also takes the size.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "torvbase/platform/memory.h"

namespace {

// An empty range counts as zero.
bool AllZero(const unsigned char* p, std::size_t n) {
    return std::all_of(p, p + n, [](unsigned char c) { return c == 0; });
}

}  // namespace

TEST(PlatformMemory, ClearMemoryWritesEveryShare) {
    // Sizes below, at and above the point where threads share the work, and
    // ones that end inside a huge page.
    const std::size_t sizes[] = {1, 4095, (std::size_t{2} << 20) + 3, (std::size_t{200} << 20) + 12345};
    // The third size is 2097155, three bytes past one 2 MB page, and the last is 209727545, so
    // neither ends on a page boundary.
    for (std::size_t size : sizes) {
        // The block starts out non-zero, so a skipped share shows up, and one byte more than is
        // cleared serves as a guard behind the end.
        std::vector<unsigned char> block(size + 1, 0xA5);
        torvbase::platform::ClearMemory(block.data(), size);
        EXPECT_TRUE(AllZero(block.data(), size)) << size;
        EXPECT_EQ(block[size], 0xA5) << "cleared past the end at " << size;
    }
}

TEST(PlatformMemory, AllocateClearedGivesWritableZeroBlocks) {
    const std::size_t sizes[] = {0, 64, std::size_t{1} << 20, (std::size_t{130} << 20) + 7};
    for (std::size_t size : sizes) {
        void* block = torvbase::platform::AllocateCleared(size);
        // A size of 0 gives null by rule, not as a failure, and there is nothing to free.
        if (size == 0) {
            EXPECT_EQ(block, nullptr);
            continue;
        }
        ASSERT_NE(block, nullptr) << size;
        auto* bytes = static_cast<unsigned char*>(block);
        EXPECT_TRUE(AllZero(bytes, size)) << size;
        // Writing both ends shows that the block is writable and reaches its full size.
        bytes[0] = 1;
        bytes[size - 1] = 1;
        torvbase::platform::FreeCleared(block);
    }
}

namespace {

// Pages of the block that the system holds in memory.
std::size_t ResidentPages(void* block, std::size_t bytes) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGE_SIZE));
    // mincore fills one byte for each page, so the count is rounded up: 4097 bytes on 4096-byte
    // pages give (4097 + 4095) / 4096 = 2.
    std::vector<unsigned char> state((bytes + page - 1) / page);
    // mincore refuses an address that is not at a page start. SIZE_MAX then fails the callers'
    // checks for zero and for upper bounds.
    if (mincore(block, bytes, state.data()) != 0) return SIZE_MAX;
    std::size_t resident = 0;
    // The lowest bit alone says whether the page is resident; the others are left undefined by
    // mincore.
    for (unsigned char s : state) resident += s & 1;
    return resident;
}

}  // namespace

TEST(PlatformMemory, ReservedBlocksAreZeroAndTakeMemoryOnlyWhereWritten) {
    const std::size_t sizes[] = {0, 64, 4097, std::size_t{1} << 20, (std::size_t{2} << 20) + 3,
                                 (std::size_t{64} << 20) + 7};
    for (std::size_t size : sizes) {
        void* block = torvbase::platform::ReserveZeroed(size);
        if (size == 0) {
            EXPECT_EQ(block, nullptr);
            continue;
        }
        ASSERT_NE(block, nullptr) << size;
        auto* bytes = static_cast<unsigned char*>(block);
        // From 2 MB on, a block must start at a 2 MB boundary and hold no page yet. This has to be
        // asked before the first write below.
        if (size >= (std::size_t{2} << 20)) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (std::size_t{2} << 20), 0u) << size;
            EXPECT_EQ(ResidentPages(block, size), 0u) << size;
        }
        bytes[0] = 1;
        bytes[size - 1] = 2;
        if (size >= (std::size_t{64} << 20)) {
            // Two writes map at most two huge pages of the 64 MB.
            const std::size_t resident = ResidentPages(block, size);
            EXPECT_GT(resident, 0u);
            // With 4096-byte pages the 4 MB allow 1024 resident pages.
            EXPECT_LE(resident * static_cast<std::size_t>(sysconf(_SC_PAGE_SIZE)), std::size_t{4} << 20);
        }
        // Leaves out the first and last byte, written above: of 64 bytes the 62 between are
        // checked. It stands after the page count because reading the block may map the rest of
        // it.
        EXPECT_TRUE(AllZero(bytes + 1, size - 2)) << size;
        EXPECT_EQ(bytes[size - 1], 2);
        torvbase::platform::ReleaseZeroed(block, size);
    }
}

// Small blocks are populated on the calling thread, large ones shared out
// among threads (one thread alone when asked so); every page is taken and
// what the block holds stays.
TEST(PlatformMemory, PopulatingABlockKeepsWhatItHolds) {
    struct Case {
        std::size_t size;
        unsigned threads;
    };
    const Case cases[] = {{std::size_t{1} << 20, 8}, {(std::size_t{32} << 20) + 5, 8}, {std::size_t{160} << 20, 8}, {std::size_t{160} << 20, 1}};
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGE_SIZE));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        auto* bytes = static_cast<unsigned char*>(torvbase::platform::ReserveZeroed(c.size));
        ASSERT_NE(bytes, nullptr);
        bytes[0] = 5;
        // This byte lies in the fourth 4096-byte page, away from both ends, and fits the smallest
        // block of 1 MB.
        bytes[12345] = 7;
        bytes[c.size - 1] = 9;
        EXPECT_TRUE(torvbase::platform::PopulateMemory(bytes, c.size, nullptr, c.threads));
        EXPECT_EQ(bytes[0], 5);
        EXPECT_EQ(bytes[12345], 7);
        EXPECT_EQ(bytes[c.size - 1], 9);
        EXPECT_EQ(bytes[c.size / 2], 0);
        // A started last page counts in full: 32 MB and 5 bytes make 8193 pages of 4096 bytes.
        EXPECT_EQ(ResidentPages(bytes, c.size), (c.size + page - 1) / page);
        torvbase::platform::ReleaseZeroed(bytes, c.size);
    }
}

// A stop flag set before the work leaves the pages to their first use and
// says so.
TEST(PlatformMemory, PopulatingStopsAtItsFlag) {
    for (std::size_t size : {std::size_t{16} << 20, std::size_t{160} << 20}) {
        SCOPED_TRACE(size);
        auto* bytes = static_cast<unsigned char*>(torvbase::platform::ReserveZeroed(size));
        ASSERT_NE(bytes, nullptr);
        const std::atomic<bool> stop{true};
        EXPECT_FALSE(torvbase::platform::PopulateMemory(bytes, size, &stop));
        // Half the pages is a loose bound: for 16 MB and 4096-byte pages, fewer than 2048 of 4096
        // may be resident.
        EXPECT_LT(ResidentPages(bytes, size), size / static_cast<std::size_t>(sysconf(_SC_PAGE_SIZE)) / 2);
        const std::atomic<bool> go{false};
        // The same block is used again, so a stopped call must leave it in a state that can still
        // be populated.
        EXPECT_TRUE(torvbase::platform::PopulateMemory(bytes, size, &go));
        EXPECT_TRUE(AllZero(bytes, 4096));
        torvbase::platform::ReleaseZeroed(bytes, size);
    }
}
