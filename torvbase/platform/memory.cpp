#include "torvbase/platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "torvbase/platform/control_group.h"

namespace torvbase::platform {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this a single thread clears faster than threads start.
constexpr std::size_t kBytesPerThread = std::size_t{64} << 20;
constexpr unsigned kMaxClearThreads = 8;
// The stretch of PopulateMemory between two looks at its stop flag: one
// huge page, well under a millisecond of the system's work.
constexpr std::size_t kPopulateStep = kHugePage;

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
    const MemoryGroupLimit group = MemoryGroupLimitOfProcess();
    if (group.limit != 0 && (left == 0 || group.room < left)) left = group.room;
    return left;
}

namespace {

// Threads worth starting for work over a block of bytes.
std::size_t ThreadsFor(std::size_t bytes) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min<std::size_t>({bytes / kBytesPerThread, cores, kMaxClearThreads});
}

// Runs work(start, length) over shares of the block, one thread each, the
// first share on the calling thread. Shares are whole huge pages; a thread
// that cannot be started leaves its share to the calling thread.
template <class Work>
void ShareOut(char* block, std::size_t bytes, std::size_t threads, Work work) {
    const std::size_t share = (bytes / threads + kHugePage - 1) / kHugePage * kHugePage;
    std::vector<std::thread> helpers;
    std::size_t done = share;
    try {
        helpers.reserve(threads - 1);
        for (; done < bytes; done += share) {
            const std::size_t length = std::min(share, bytes - done);
            helpers.emplace_back([block, done, length, &work] { work(block + done, length); });
        }
    } catch (...) {
        // No more threads: the rest is done here.
    }
    work(block, std::min(share, bytes));
    if (done < bytes) work(block + done, bytes - done);
    for (std::thread& t : helpers) t.join();
}

}  // namespace

void ClearMemory(void* memory, std::size_t bytes) noexcept {
    char* const block = static_cast<char*>(memory);
    const std::size_t threads = ThreadsFor(bytes);
    const auto clear = [](char* start, std::size_t length) { std::memset(start, 0, length); };
    if (threads < 2)
        clear(block, bytes);
    else
        ShareOut(block, bytes, threads, clear);
}

bool PopulateMemory(void* memory, std::size_t bytes, const std::atomic<bool>* stop, unsigned threads) noexcept {
    // Each page is written from here, one byte of it or'ed with zero, so
    // that what it holds stays. A fault of a page written so takes the lock
    // of its mapping only, where asking the system to map a range holds the
    // whole address space: every thread that maps memory meanwhile (a new
    // thread's stack, its allocator growing) would wait for it.
    const long system = sysconf(_SC_PAGE_SIZE);
    const std::size_t page = system > 0 ? static_cast<std::size_t>(system) : 4096;
    std::atomic<bool> stopped{false};
    const auto populate = [stop, &stopped, page](char* start, std::size_t length) {
        for (std::size_t done = 0; done < length; done += page) {
            if (done % kPopulateStep == 0 && stop && stop->load(std::memory_order_relaxed)) {
                stopped.store(true, std::memory_order_relaxed);
                return;
            }
            std::atomic_ref<unsigned char>(reinterpret_cast<unsigned char&>(start[done]))
                .fetch_or(0, std::memory_order_relaxed);
        }
    };
    char* const block = static_cast<char*>(memory);
    const std::size_t shares = std::min<std::size_t>(ThreadsFor(bytes), threads);
    if (shares < 2)
        populate(block, bytes);
    else
        ShareOut(block, bytes, shares, populate);
    return !stopped.load(std::memory_order_relaxed);
}

std::uint64_t PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    std::uint64_t total = 0;
    if (pages > 0 && pageSize > 0)
        total = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    const std::uint64_t limit = MemoryGroupLimitOfProcess().limit;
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

namespace {

// The length of a mapping for a block: whole huge pages for a large block,
// whole pages for a small one; 0 when it would not fit.
std::size_t MappingLength(std::size_t bytes) {
    const long system = sysconf(_SC_PAGE_SIZE);
    const std::size_t page = bytes >= kHugePage ? kHugePage : static_cast<std::size_t>(system > 0 ? system : 4096);
    if (bytes > SIZE_MAX - 2 * page) return 0;
    return (bytes + page - 1) / page * page;
}

}  // namespace

void* ReserveZeroed(std::size_t bytes) noexcept {
    if (bytes == 0) return nullptr;
    const std::size_t length = MappingLength(bytes);
    if (length == 0) return nullptr;
    // A large block is cut out of a mapping one huge page longer, at a huge
    // page boundary; the ends are given back.
    const std::size_t slack = bytes >= kHugePage ? kHugePage : 0;
    void* mapped = mmap(nullptr, length + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    char* const base = static_cast<char*>(mapped);
    if (slack == 0) return base;
    const auto address = reinterpret_cast<std::uintptr_t>(base);
    char* const start = base + ((kHugePage - address % kHugePage) % kHugePage);
    if (start > base) munmap(base, static_cast<std::size_t>(start - base));
    char* const end = start + length;
    if (base + length + slack > end) munmap(end, static_cast<std::size_t>(base + length + slack - end));
#ifdef MADV_HUGEPAGE
    madvise(start, length, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
#endif
    return start;
}

void ReleaseZeroed(void* block, std::size_t bytes) noexcept {
    if (!block || bytes == 0) return;
    munmap(block, MappingLength(bytes));
}

}  // namespace torvbase::platform
