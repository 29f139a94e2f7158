#include "torvbase/platform/heap_retention.h"

#include <mutex>  // first: it says which C library this is

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace torvbase::platform {

namespace {

std::mutex retentionMutex;
int retentions = 0;

#if defined(__GLIBC__)
// glibc's defaults for both thresholds (it stops moving the mapping
// threshold once one is set).
constexpr int kDefaultThreshold = 128 * 1024;
// Free memory at the heap's end is kept up to this much.
constexpr int kKeepFree = 1 << 30;
// The largest block glibc lets its heap hold instead of mapping it alone.
constexpr int kLargestHeapBlock = static_cast<int>(4 * 1024 * 1024 * sizeof(long));
#endif

}  // namespace

HeapRetention::HeapRetention() {
    const std::lock_guard<std::mutex> lock(retentionMutex);
    if (retentions++ > 0) return;
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, kKeepFree);
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
#endif
}

HeapRetention::~HeapRetention() {
    const std::lock_guard<std::mutex> lock(retentionMutex);
    if (--retentions > 0) return;
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kDefaultThreshold);
    mallopt(M_TRIM_THRESHOLD, kDefaultThreshold);
    malloc_trim(0);
#endif
}

}  // namespace torvbase::platform
