#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstddef>
#include <memory>
#include <vector>

#include "torvbase/platform/heap_retention.h"

#if defined(__GLIBC__)

namespace {

constexpr std::size_t Block = 4096;
constexpr std::size_t Blocks = 8192;
constexpr std::size_t Bytes = Block * Blocks;

// Bytes free at the end of the main heap: what trimming would give back.
std::size_t FreeAtHeapEnd() { return mallinfo2().keepcost; }

// Takes and frees many blocks small enough for the heap, as a statement
// over a large table does.
void Churn() {
    std::vector<std::unique_ptr<char[]>> blocks;
    blocks.reserve(Blocks);
    for (std::size_t i = 0; i < Blocks; ++i) {
        blocks.emplace_back(new char[Block]);
        blocks.back()[0] = static_cast<char>(i);
    }
}

// Whether blocks of this test come from glibc's heap (a sanitizer's
// allocator takes them elsewhere).
bool GlibcHeap() {
    const std::size_t before = mallinfo2().uordblks;
    std::vector<char> probe(16 * Block);
    const std::size_t during = mallinfo2().uordblks;
    probe[0] = 1;
    return during >= before + probe.size();
}

}  // namespace

TEST(PlatformHeapRetention, FreedMemoryStaysUntilTheLastRetentionEnds) {
    if (!GlibcHeap()) GTEST_SKIP() << "the blocks do not come from glibc's heap";
    {
        torvbase::platform::HeapRetention outer;
        {
            torvbase::platform::HeapRetention inner;
            Churn();
            EXPECT_GE(FreeAtHeapEnd(), Bytes);
        }
        // The outer one still keeps what is freed.
        Churn();
        EXPECT_GE(FreeAtHeapEnd(), Bytes);
    }
    EXPECT_LT(FreeAtHeapEnd(), Bytes / 4) << "the free memory was not handed back";
    // The defaults are back: the heap is trimmed as blocks are freed.
    Churn();
    EXPECT_LT(FreeAtHeapEnd(), Bytes / 4);
}

#endif
