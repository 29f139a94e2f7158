#include "torvbase/platform/memory.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace torvbase::platform {

namespace {

// Limit of a cgroup v2 (memory.max) or v1 (memory.limit_in_bytes); 0 when none.
std::uint64_t ControlGroupLimit() {
  const char* files[] = {"/sys/fs/cgroup/memory.max",
                         "/sys/fs/cgroup/memory/memory.limit_in_bytes"};
  for (const char* name : files) {
    std::FILE* f = std::fopen(name, "r");
    if (!f) continue;
    unsigned long long value = 0;
    const int got = std::fscanf(f, "%llu", &value);
    std::fclose(f);
    if (got == 1 && value > 0) return value;
  }
  return 0;
}

}  // namespace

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

void* AllocateZeroed(std::size_t bytes) noexcept {
  if (bytes == 0) return nullptr;
  // calloc hands out fresh mappings for large blocks without writing them.
  return std::calloc(1, bytes);
}

void FreeZeroed(void* block) noexcept { std::free(block); }

}  // namespace torvbase::platform
