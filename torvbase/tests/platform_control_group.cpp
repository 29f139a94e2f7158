// The memory groups of a process, read from a folder that stands for the
// system's root: its proc/self/cgroup, proc/self/mountinfo and the group
// folders below the mounts, as cgroup v1, v2, both, and containers give them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "torvbase/platform/control_group.h"
#include "torvbase/tests/script_folder.h"

namespace {

using torvbase::platform::MemoryGroupLimitOfProcess;
using torvbase::platform::MemoryGroupsOfProcess;

// The inherited folder plays the system's root, and each test builds its tree there with Write
// before it calls the functions under test with that folder as their argument.
class ControlGroups : public torvbase::testing::ScriptFolderTest {
protected:
    ControlGroups() : ScriptFolderTest("cgroup") {}

    // The path must be relative: with a leading slash the join would drop the test folder and name
    // the real system file. Parent folders are made first because opening a stream creates none.
    void Write(const std::string& path, const std::string& text) {
        const std::filesystem::path file = dir / path;
        std::filesystem::create_directories(file.parent_path());
        // The unnamed stream is closed at the end of the statement, so the text is in the file
        // before anything reads it.
        std::ofstream(file) << text;
    }
};

constexpr char kV2Mount[] = "30 25 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";
// The last of the three lines alone carries the memory controller; the tmpfs and cpu mounts must
// be passed over.
constexpr char kV1Mounts[] =
    "36 27 0:32 / /sys/fs/cgroup ro - tmpfs tmpfs ro,mode=755\n"
    "37 36 0:33 / /sys/fs/cgroup/cpu rw,relatime shared:9 - cgroup cgroup rw,cpu\n"
    "40 36 0:36 / /sys/fs/cgroup/memory rw,relatime shared:12 - cgroup cgroup rw,memory\n";

}  // namespace

TEST_F(ControlGroups, LimitsOfTheOwnGroupAndItsParents) {
    struct Case {
        const char* what;
        const char* cgroup;     // proc/self/cgroup
        const char* mountinfo;  // proc/self/mountinfo
        // These paths are written below the test folder and so have no leading slash, while the
        // expected groups start with one.
        std::vector<std::pair<const char*, const char*>> files;
        // The expected folders are named as the process would see them, without the test folder in
        // front. The order counts: from the own group up to the mount point, and v1 before v2 when
        // both are there.
        std::vector<const char*> groups;  // own first
        // The smallest limit found among the groups, or 0 when none of them has one.
        std::uint64_t limit;
        // What is left below the limit: in the first case 805306368 - 105306368 = 700000000. Where
        // a case writes no usage file, the room equals the limit; without a limit it is 0.
        std::uint64_t room;
    };
    // The huge v1 value 9223372036854771712 counts as no limit, so the parent's 805306368 wins. In
    // the container case the group path equals the mount's root, which leaves the mount point
    // itself as the group. The \040 in a mount line stands for a blank, and the colon in /a:b
    // belongs to the group name, so a line is split at its first two colons. The cases with an
    // empty group list must report 0 even where a limit file of 1000 lies at the mount point.
    const Case cases[] = {
        {"v2, a systemd MemoryMax= of the service",
         "0::/system.slice/velmora.service\n",
         kV2Mount,
         {{"sys/fs/cgroup/system.slice/velmora.service/memory.max", "805306368\n"},
          {"sys/fs/cgroup/system.slice/velmora.service/memory.current", "105306368\n"},
          {"sys/fs/cgroup/system.slice/memory.max", "max\n"}},
         {"/sys/fs/cgroup/system.slice/velmora.service", "/sys/fs/cgroup/system.slice", "/sys/fs/cgroup"},
         805306368,
         700000000},
        {"v2, the parent's limit is the nearer",
         "0::/a/b\n",
         kV2Mount,
         {{"sys/fs/cgroup/a/b/memory.max", "4000000000\n"},
          {"sys/fs/cgroup/a/memory.max", "1000000000\n"},
          {"sys/fs/cgroup/a/memory.current", "900000000\n"}},
         {"/sys/fs/cgroup/a/b", "/sys/fs/cgroup/a", "/sys/fs/cgroup"},
         1000000000,
         100000000},
        {"v1, the kernel's unlimited in the own group, a limit above it",
         "9:pids:/\n4:memory:/process_api/abc\n1:cpu:/\n0::/\n",
         kV1Mounts,
         {{"sys/fs/cgroup/memory/process_api/abc/memory.limit_in_bytes", "9223372036854771712\n"},
          {"sys/fs/cgroup/memory/process_api/memory.limit_in_bytes", "805306368\n"},
          {"sys/fs/cgroup/memory/process_api/memory.usage_in_bytes", "5306368\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"}},
         {"/sys/fs/cgroup/memory/process_api/abc", "/sys/fs/cgroup/memory/process_api", "/sys/fs/cgroup/memory"},
         805306368,
         800000000},
        {"v1 with memory mounted beside another controller",
         "3:cpuset,memory:/job\n",
         "40 36 0:36 / /sys/fs/cgroup/cpuset,memory rw - cgroup cgroup rw,cpuset,memory\n",
         {{"sys/fs/cgroup/cpuset,memory/job/memory.limit_in_bytes", "536870912\n"}},
         {"/sys/fs/cgroup/cpuset,memory/job", "/sys/fs/cgroup/cpuset,memory"},
         536870912,
         536870912},
        {"a container: the mount shows the container's own group as its root",
         "5:memory:/docker/f00d\n",
         "50 40 0:36 /docker/f00d /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n",
         {{"sys/fs/cgroup/memory/memory.limit_in_bytes", "268435456\n"}},
         {"/sys/fs/cgroup/memory"},
         268435456,
         268435456},
        {"both versions: the smaller limit of the two",
         "4:memory:/m\n0::/u\n",
         "40 36 0:36 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"
         "46 36 0:42 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n",
         {{"sys/fs/cgroup/memory/m/memory.limit_in_bytes", "900000000\n"},
          {"sys/fs/cgroup/unified/u/memory.max", "700000000\n"}},
         {"/sys/fs/cgroup/memory/m", "/sys/fs/cgroup/memory", "/sys/fs/cgroup/unified/u", "/sys/fs/cgroup/unified"},
         700000000,
         700000000},
        {"a mount point with a blank and a group name with a colon",
         "0::/a:b\n",
         "30 25 0:26 / /mnt/cgroup\\040two rw - cgroup2 none rw\n",
         {{"mnt/cgroup two/a:b/memory.max", "123456789\n"}},
         {"/mnt/cgroup two/a:b", "/mnt/cgroup two"},
         123456789,
         123456789},
        {"no limit anywhere", "0::/x\n", kV2Mount, {{"sys/fs/cgroup/x/memory.max", "max\n"}}, {"/sys/fs/cgroup/x", "/sys/fs/cgroup"}, 0, 0},
        {"a group above what this process can see", "0::/../other\n", kV2Mount, {{"sys/fs/cgroup/memory.max", "1000\n"}}, {}, 0, 0},
        {"the group lies outside the mounted part", "5:memory:/elsewhere\n", "50 40 0:36 /docker/f00d /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n", {{"sys/fs/cgroup/memory/memory.limit_in_bytes", "1000\n"}}, {}, 0, 0},
        {"no memory hierarchy mounted", "4:memory:/m\n", "37 36 0:33 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n", {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Files of the case before would otherwise add limits to this one; Write makes the folder
        // again.
        std::filesystem::remove_all(dir);
        Write("proc/self/cgroup", c.cgroup);
        Write("proc/self/mountinfo", c.mountinfo);
        for (const auto& [path, text] : c.files) Write(path, text);
        std::vector<std::string> groups;
        for (const auto& g : MemoryGroupsOfProcess(dir.string())) groups.push_back(g.folder);
        // Whole lists are compared, so a missing parent, an extra group or a wrong order fails.
        EXPECT_EQ(groups, std::vector<std::string>(c.groups.begin(), c.groups.end()));
        const auto limit = MemoryGroupLimitOfProcess(dir.string());
        EXPECT_EQ(limit.limit, c.limit);
        EXPECT_EQ(limit.room, c.room);
    }
}

// Without /proc/self/cgroup the root groups' limits are read.
TEST_F(ControlGroups, WithoutTheProcessFileTheRootGroupsCount) {
    // The fixture's folder starts empty, so there is neither a process file nor a mount table
    // here. Both versions' root files are present, with 2147483648 for v2 and 1073741824 for v1,
    // and the smaller must win.
    Write("sys/fs/cgroup/memory.max", "2147483648\n");
    Write("sys/fs/cgroup/memory/memory.limit_in_bytes", "1073741824\n");
    // The group list stays empty, which shows that the limit below comes from the fixed root
    // folders and not from a group that was found.
    EXPECT_TRUE(MemoryGroupsOfProcess(dir.string()).empty());
    EXPECT_EQ(MemoryGroupLimitOfProcess(dir.string()).limit, 1073741824u);
}
