#include "torvbase/platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace torvbase::platform {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this a single thread clears faster than threads start.
constexpr std::size_t kBytesPerThread = std::size_t{64} << 20;
constexpr unsigned kMaxClearThreads = 8;

// Limit of a cgroup v2 (memory.max) or v1 (memory.limit_in_bytes); 0 when none.
std::uint64_t ControlGroupLimit() {
    const char* files[] = {"/sys/fs/cgroup/memory.max",
                           "/sys/fs/cgroup/memory/memory.limit_in_bytes"};
    for (const char* name : files) {
        std::FILE* f = std::fopen(name, "re");
        if (!f) continue;
        unsigned long long value = 0;
        const int got = std::fscanf(f, "%llu", &value);
        std::fclose(f);
        if (got == 1 && value > 0) return value;
    }
    return 0;
}

// A number read from the first line of a system file; 0 when none.
std::uint64_t NumberInFile(const char* name) {
    std::FILE* f = std::fopen(name, "re");
    if (!f) return 0;
    unsigned long long value = 0;
    const int got = std::fscanf(f, "%llu", &value);
    std::fclose(f);
    return got == 1 ? value : 0;
}

// "MemAvailable" of /proc/meminfo in bytes; 0 when unknown.
std::uint64_t SystemAvailable() {
    std::FILE* f = std::fopen("/proc/meminfo", "re");
    if (!f) return 0;
    char line[256];
    unsigned long long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) break;
    std::fclose(f);
    return static_cast<std::uint64_t>(kb) * 1024;
}

}  // namespace

std::uint64_t AvailableMemoryBytes() {
    std::uint64_t left = SystemAvailable();
    const std::uint64_t limit = ControlGroupLimit();
    if (limit != 0) {
        const std::uint64_t used = NumberInFile("/sys/fs/cgroup/memory.current");
        const std::uint64_t room = limit > used ? limit - used : 0;
        if (left == 0 || room < left) left = room;
    }
    return left;
}

// Shares are whole huge pages; a thread that cannot be started leaves its
// share to the calling thread.
void ClearMemory(void* memory, std::size_t bytes) noexcept {
    char* const block = static_cast<char*>(memory);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t wanted = std::min<std::size_t>({bytes / kBytesPerThread, cores, kMaxClearThreads});
    if (wanted < 2) {
        std::memset(block, 0, bytes);
        return;
    }
    const std::size_t share = (bytes / wanted + kHugePage - 1) / kHugePage * kHugePage;
    std::vector<std::thread> helpers;
    std::size_t done = share;  // the calling thread clears the first share
    try {
        helpers.reserve(wanted - 1);
        for (; done < bytes; done += share) {
            const std::size_t length = std::min(share, bytes - done);
            helpers.emplace_back([block, done, length] { std::memset(block + done, 0, length); });
        }
    } catch (...) {
        // No more threads: the rest is cleared here.
    }
    std::memset(block, 0, std::min(share, bytes));
    if (done < bytes) std::memset(block + done, 0, bytes - done);
    for (std::thread& t : helpers) t.join();
}

std::uint64_t PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    std::uint64_t total = 0;
    if (pages > 0 && pageSize > 0)
        total = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    const std::uint64_t limit = ControlGroupLimit();
    if (limit != 0 && (total == 0 || limit < total)) total = limit;
    return total;
}

void* AllocateCleared(std::size_t bytes) noexcept {
    if (bytes == 0) return nullptr;
    if (bytes < kHugePage) {
        void* small = std::malloc(bytes);
        if (small) std::memset(small, 0, bytes);
        return small;
    }
    if (bytes > SIZE_MAX - kHugePage) return nullptr;
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* block = std::aligned_alloc(kHugePage, rounded);
    if (!block) return nullptr;
#ifdef MADV_HUGEPAGE
    madvise(block, rounded, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
#endif
    ClearMemory(block, rounded);
    return block;
}

void FreeCleared(void* block) noexcept { std::free(block); }

}  // namespace torvbase::platform
