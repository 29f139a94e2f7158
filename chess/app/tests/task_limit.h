// The built program under a limit on tasks (its processes and threads), as
// a container's pids limit or "ulimit -u" sets one for an ordinary user.
//
// RLIMIT_NPROC counts every task of the user that runs the program and binds
// no privileged one. Run as root, the test runs the program as a user id of
// its own that no process has (setpriv); run as an ordinary user, it runs the
// program in a user namespace of its own (unshare), where the count takes in
// the namespace's tasks alone. Either way prlimit sets the limit, and the
// count is the program's alone.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "torvbase/platform/filesystem.h"
#include "torvbase/platform/process.h"

namespace apptest {

namespace tasklimit {

// The real user id of a process's status file ("Uid:" line); -1 when unread.
inline long RealUid(const std::filesystem::path& status) {
    std::ifstream in(status);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Uid:", 0) == 0) {
            std::istringstream fields(line.substr(4));
            long uid = -1;
            fields >> uid;
            return uid;
        }
    return -1;
}

// The user ids that some task of the machine runs under.
inline std::set<long> UidsInUse() {
    std::set<long> uids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
            uids.insert(RealUid(entry.path() / "status"));
    }
    return uids;
}

}  // namespace tasklimit

class TaskLimit {
public:
    // Makes folder (and what it holds) usable by the user the program runs
    // as. Skipped() says why no limit can be set.
    explicit TaskLimit(const std::filesystem::path& folder) {
        prlimit_ = torvbase::platform::ResolveProgram("prlimit");
        if (tasklimit::RealUid("/proc/self/status") != 0) {
            unshare_ = torvbase::platform::ResolveProgram("unshare");
            if (unshare_.empty() || prlimit_.empty()) {
                why_ = "unshare and prlimit (util-linux) are needed";
                return;
            }
            const std::string said = RunAs(folder);
            if (said.rfind("as-", 0) != 0)
                why_ = "this machine gives an ordinary user no user namespace: " + said;
            return;
        }
        setpriv_ = torvbase::platform::ResolveProgram("setpriv");
        if (setpriv_.empty() || prlimit_.empty()) {
            why_ = "setpriv and prlimit (util-linux) are needed";
            return;
        }
        // The folder is the program's to write in; the scripts its to run.
        namespace fs = std::filesystem;
        fs::permissions(folder, fs::perms::all, fs::perm_options::add);
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
        // A user id drawn from a wide range (tests run side by side draw
        // apart), else "nobody" when no task has that one: the first that
        // this machine lets a program take (a user namespace may map few).
        const std::set<long> used = tasklimit::UidsInUse();
        std::mt19937 draw(std::random_device{}());
        long drawn;
        do
            drawn = 100000 + static_cast<long>(draw() % 900000);
        while (used.count(drawn) != 0);
        std::string said;
        for (long uid : {drawn, 65534L}) {
            if (used.count(uid) != 0)
                continue;
            uid_ = uid;
            said = RunAs(folder);
            if (said == "as-" + std::to_string(uid) + "\n")
                return;
        }
        why_ = "the program cannot be run as another user here: " + said;
        uid_ = -1;
    }

    bool Skipped() const { return !why_.empty(); }
    const std::string& Why() const { return why_; }

    // Shell words before a program that run it with at most tasks tasks (the
    // address sanitizer's leak check, which needs a task of its own at the
    // end, is off).
    std::string Prefix(int tasks) const {
        const std::string n = std::to_string(tasks);
        const std::string limit = "\"" + prlimit_ + "\" --nproc=" + n + ":" + n + " ";
        const std::string sanitizer = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" ";
        if (uid_ < 0) return sanitizer + "\"" + unshare_ + "\" --user " + limit;
        const std::string id = std::to_string(uid_);
        return sanitizer + "\"" + setpriv_ + "\" --reuid=" + id + " --regid=" + id + " --clear-groups " + limit;
    }

private:
    // What a shell run under a limit (as uid_, when root) says of itself.
    std::string RunAs(const std::filesystem::path& folder) const {
        torvbase::platform::ChildProcess probe;
        if (probe.Start("/bin/sh", {"-c", Prefix(16) + "/bin/sh -c 'echo as-$(id -u)' 2>&1"}, folder.string()) !=
            torvbase::platform::StartResult::Started)
            return "no shell to start";
        std::string out;
        char buffer[256];
        for (long n; (n = probe.ReadOutput(buffer, sizeof buffer, 5000)) > 0;)
            out.append(buffer, static_cast<size_t>(n));
        probe.Stop(1000, 1000);
        return out;
    }

    std::string why_;
    std::string setpriv_, prlimit_, unshare_;
    long uid_ = -1;
};

}  // namespace apptest
