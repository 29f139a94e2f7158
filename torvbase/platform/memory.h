#pragma once
#include <cstddef>
#include <cstdint>

namespace torvbase::platform {

// Bytes of memory this process may use: the machine's physical memory, or a
// smaller limit of the control group the process runs in. 0 when unknown.
std::uint64_t PhysicalMemoryBytes();

// Zero-filled block of `bytes`, or null. Large blocks come straight from the
// system as fresh zero pages, so nothing is touched until it is used.
void* AllocateZeroed(std::size_t bytes) noexcept;
void FreeZeroed(void* block) noexcept;

}  // namespace torvbase::platform
