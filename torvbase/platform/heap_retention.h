// Keeping freed heap memory for the next task.
#pragma once

namespace torvbase::platform {

// While one lives, memory the program frees stays with the process for its
// next use, instead of being handed back to the system after every large
// task and faulted in again, page by page, for the next one: the allocator
// neither trims its heap nor maps blocks of their own below the largest size
// its heap can hold. When the last one ends, the allocator's defaults return
// and what is free is handed back. Nothing changes where the allocator has
// no such settings. Any thread.
class HeapRetention {
public:
    HeapRetention();
    ~HeapRetention();
    HeapRetention(const HeapRetention&) = delete;
    HeapRetention& operator=(const HeapRetention&) = delete;
};

}  // namespace torvbase::platform
