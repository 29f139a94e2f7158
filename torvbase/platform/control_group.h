#pragma once
// The memory control groups a process runs in: its own group and the
// groups above it, of cgroup v2 (memory.max, memory.current) and v1
// (memory.limit_in_bytes, memory.usage_in_bytes). They are found through
// /proc/self/cgroup and where /proc/self/mountinfo says each hierarchy is
// mounted, so that a container's limit, a systemd MemoryMax= or a group
// made for the process is seen, not only the root group's.
#include <cstdint>
#include <string>
#include <vector>

namespace torvbase::platform {

struct MemoryGroup {
    std::string folder;  // the group's folder, as the system names it
    bool v2 = false;     // cgroup v2 (memory.max) or v1 (memory.limit_in_bytes)
};

// The memory groups of this process, its own group first, then each parent
// up to the hierarchy's mount; both versions where both are mounted. Every
// path read is put under root ("" for the system itself; a test's folder
// that holds proc/self/cgroup, proc/self/mountinfo and the group folders).
std::vector<MemoryGroup> MemoryGroupsOfProcess(const std::string& root = "");

struct MemoryGroupLimit {
    std::uint64_t limit = 0;  // the smallest limit of the groups; 0 none
    std::uint64_t room = 0;   // the least that a limited group has left (limit - use)
};

// The limit of the groups of MemoryGroupsOfProcess(root); without
// /proc/self/cgroup, the root groups' limits under /sys/fs/cgroup.
MemoryGroupLimit MemoryGroupLimitOfProcess(const std::string& root = "");

}  // namespace torvbase::platform
