#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace torvbase::platform {

// Bytes of memory this process may use: the machine's physical memory, or a
// smaller limit of the control groups the process runs in (its own group's
// or a parent's). 0 when unknown.
std::uint64_t PhysicalMemoryBytes();

// Bytes of memory left for this process to take: what the system reports
// available, or less when a control group's limit is nearer. 0 when unknown.
std::uint64_t AvailableMemoryBytes();

// Zero-filled block of `bytes`, or null. Every page is written before the
// block is returned, so its first use does not wait for the system to map
// it. Large blocks are aligned for transparent huge pages, which are asked
// for where the system offers them, and are cleared by several threads.
void* AllocateCleared(std::size_t bytes) noexcept;
void FreeCleared(void* block) noexcept;

// Zero-filled block of `bytes`, or null, whose pages the system maps only
// when they are first used: memory is taken as the block is written, not
// before. Large blocks are aligned for transparent huge pages, which are
// asked for where the system offers them. ReleaseZeroed returns the block;
// it takes the size it was made with.
void* ReserveZeroed(std::size_t bytes) noexcept;
void ReleaseZeroed(void* block, std::size_t bytes) noexcept;

// Maps the pages of a block of ReserveZeroed ahead of their use, keeping
// what they hold. A large block is shared out among several threads (at most
// `threads`, the calling one among them), which then take its pages at once;
// a small one is done on the calling thread. Each page is written with an
// atomic or of zero, which keeps what it holds; other threads may use the
// block meanwhile only atomically. With a stop flag the work ends soon after
// the flag is set, the pages not yet taken left to their first use; the
// result says whether every page was taken.
bool PopulateMemory(void* block, std::size_t bytes, const std::atomic<bool>* stop = nullptr,
                    unsigned threads = 8) noexcept;

// Writes zeros over the block; a large block is shared out among several
// threads.
void ClearMemory(void* block, std::size_t bytes) noexcept;

}  // namespace torvbase::platform
