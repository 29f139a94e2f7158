// The built program in a memory control group made for it below the test's
// own group, limited to 768 MB: a table asked beyond what the group allows
// is cut to fit and said, and the program plays instead of being killed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "chess/app/tests/program_run.h"
#include "chess/app/tests/temp_folder.h"
#include "torvbase/platform/clock.h"
#include "torvbase/platform/control_group.h"

using namespace apptest;

namespace {

constexpr std::uint64_t kLimit = std::uint64_t{768} << 20;

// A child group of the process's own memory group, limited to kLimit;
// Why() says why none could be made.
class ChildGroup {
public:
    ChildGroup() {
        const auto groups = torvbase::platform::MemoryGroupsOfProcess();
        if (groups.empty()) {
            why_ = "no memory control group is mounted here";
            return;
        }
        const torvbase::platform::MemoryGroup& own = groups.front();
        folder_ = own.folder + "/velmora-test-" + std::to_string(getpid());
        std::error_code error;
        if (!std::filesystem::create_directory(folder_, error)) {
            why_ = "no child group can be made in " + own.folder + ": " + error.message();
            folder_.clear();
            return;
        }
        const std::string limitFile = folder_ + (own.v2 ? "/memory.max" : "/memory.limit_in_bytes");
        if (own.v2 && !std::filesystem::exists(limitFile))
            std::ofstream(own.folder + "/cgroup.subtree_control") << "+memory\n";
        std::ofstream limit(limitFile);
        limit << kLimit << "\n";
        limit.close();
        if (!limit)
            why_ = "the limit of " + folder_ + " cannot be set (" + std::strerror(errno) + ")";
    }
    ~ChildGroup() {
        // The group's last task may still be leaving it.
        for (int tries = 0; !folder_.empty() && tries < 200; ++tries) {
            if (rmdir(folder_.c_str()) == 0 || errno == ENOENT)
                break;
            torvbase::platform::SleepMs(10);
        }
    }
    ChildGroup(const ChildGroup&) = delete;
    ChildGroup& operator=(const ChildGroup&) = delete;

    const std::string& Why() const { return why_; }
    // Shell words that move the shell, and so the program it starts, into
    // the group.
    std::string Prefix() const { return "echo $$ > '" + folder_ + "/cgroup.procs' && "; }

private:
    std::string folder_;
    std::string why_;
};

}  // namespace

TEST(MemoryGroup, ATableBeyondTheGroupsLimitIsCutAndSaid) {
    const ChildGroup group;
    if (!group.Why().empty())
        GTEST_SKIP() << group.Why();
    TempFolder folder;
    // A table of 2048 MB asked; the long search gives the set-up time to
    // take the table's memory, which killed the program before.
    const ProgramRun run = RunProgram(folder.Path(), "-engine=velmora memory=4096",
                                      {{"uci", "uciok"},
                                       {"isready", "readyok"},
                                       {"position startpos", ""},
                                       {"go movetime 1500", "bestmove "},
                                       {"isready", "readyok"},
                                       {"quit", ""}},
                                      60000, group.Prefix());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\nbestmove "), std::string::npos) << run.output;
    const std::string said = "info string memory: the table is cut to ";
    const size_t at = run.output.find(said);
    ASSERT_NE(at, std::string::npos) << run.output;
    std::uint64_t table = 0, allowed = 0;
    ASSERT_EQ(std::sscanf(run.output.c_str() + at + said.size(), "%lu MB of 2048 MB: this process may use %lu MB", &table,
                          &allowed),
              2)
        << run.output;
    EXPECT_LE(allowed, kLimit >> 20);
    EXPECT_LE(table, allowed / 4);
    EXPECT_GT(table, 0u);
}
