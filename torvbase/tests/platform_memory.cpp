#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "torvbase/platform/memory.h"

namespace {

bool AllZero(const unsigned char* p, std::size_t n) {
    return std::all_of(p, p + n, [](unsigned char c) { return c == 0; });
}

}  // namespace

TEST(PlatformMemory, ClearMemoryWritesEveryShare) {
    // Sizes below, at and above the point where threads share the work, and
    // ones that end inside a huge page.
    const std::size_t sizes[] = {1, 4095, (std::size_t{2} << 20) + 3, (std::size_t{200} << 20) + 12345};
    for (std::size_t size : sizes) {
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
        if (size == 0) {
            EXPECT_EQ(block, nullptr);
            continue;
        }
        ASSERT_NE(block, nullptr) << size;
        auto* bytes = static_cast<unsigned char*>(block);
        EXPECT_TRUE(AllZero(bytes, size)) << size;
        bytes[0] = 1;
        bytes[size - 1] = 1;
        torvbase::platform::FreeCleared(block);
    }
}
