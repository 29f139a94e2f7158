#include "torvbase/platform/control_group.h"

#include <algorithm>
#include <fstream>
#include <string_view>

#include "torvbase/text.h"

namespace torvbase::platform {

namespace {

using torvbase::text::Trim;
using torvbase::text::Words;

// A v1 limit this high is no limit: the kernel's "unlimited" is 2^63 less
// a page.
constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 62;

// A path of mountinfo with its octal escapes (\040 for a blank) undone.
std::string Unescaped(std::string_view text) {
    std::string out;
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && octal(text[i + 1]) && octal(text[i + 2]) && octal(text[i + 3])) {
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Whether a comma list holds the word.
bool ListHas(std::string_view list, std::string_view word) {
    while (!list.empty()) {
        const size_t comma = list.find(',');
        if (list.substr(0, comma) == word) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

struct Mount {
    std::string root;   // the folder of the hierarchy that is mounted
    std::string point;  // where it is mounted
    bool v2 = false;
};

// The mounts of cgroup2 and of the v1 memory hierarchy.
std::vector<Mount> MemoryMounts(const std::string& root) {
    std::vector<Mount> mounts;
    std::ifstream in(root + "/proc/self/mountinfo");
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string_view> fields = Words(line);
        // id parent device root point options [optional...] - type source super
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        if (fields.size() < 6 || dash == fields.end() || fields.end() - dash < 4) continue;
        const std::string_view type = dash[1];
        const bool v2 = type == "cgroup2";
        if (!v2 && !(type == "cgroup" && ListHas(dash[3], "memory"))) continue;
        mounts.push_back({Unescaped(fields[3]), Unescaped(fields[4]), v2});
    }
    return mounts;
}

// The part of a group's path below a mount's root; false when the group
// lies outside what is mounted.
bool Below(const std::string& path, const std::string& mountRoot, std::string& rest) {
    if (mountRoot == "/") {
        rest = path;
        return true;
    }
    if (path.compare(0, mountRoot.size(), mountRoot) != 0) return false;
    if (path.size() > mountRoot.size() && path[mountRoot.size()] != '/') return false;
    rest = path.substr(mountRoot.size());
    return true;
}

// The number that a group file starts with; false for "max" or none.
bool NumberIn(const std::string& file, std::uint64_t& value) {
    std::ifstream in(file);
    std::string word;
    if (!(in >> word) || word.empty() || word.find_first_not_of("0123456789") != std::string::npos) return false;
    try {
        value = std::stoull(word);
    } catch (...) {
        return false;
    }
    return true;
}

// Adds a group's limit to what is known.
void AddLimit(const std::string& folder, bool v2, MemoryGroupLimit& out) {
    std::uint64_t limit = 0;
    if (!NumberIn(folder + (v2 ? "/memory.max" : "/memory.limit_in_bytes"), limit) || limit == 0 ||
        limit >= kNoLimit)
        return;
    std::uint64_t used = 0;
    NumberIn(folder + (v2 ? "/memory.current" : "/memory.usage_in_bytes"), used);
    const std::uint64_t room = limit > used ? limit - used : 0;
    const bool first = out.limit == 0;
    if (first || limit < out.limit) out.limit = limit;
    if (first || room < out.room) out.room = room;
}

}  // namespace

std::vector<MemoryGroup> MemoryGroupsOfProcess(const std::string& root) {
    std::vector<MemoryGroup> groups;
    std::ifstream in(root + "/proc/self/cgroup");
    std::vector<Mount> mounts;
    bool mountsRead = false;
    for (std::string line; std::getline(in, line);) {
        // hierarchy:controllers:path; the path may hold colons of its own.
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string_view controllers = std::string_view(line).substr(first + 1, second - first - 1);
        const bool v2 = line.compare(0, first, "0") == 0 && controllers.empty();
        if (!v2 && !ListHas(controllers, "memory")) continue;
        const std::string path(Trim(std::string_view(line).substr(second + 1)));
        if (!mountsRead) {
            mounts = MemoryMounts(root);
            mountsRead = true;
        }
        for (const Mount& mount : mounts) {
            std::string rest;
            if (mount.v2 != v2 || !Below(path, mount.root, rest)) continue;
            // The own group, then each parent up to the mount point.
            std::string folder = mount.point;
            while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
            const std::string top = folder;
            bool outside = false;  // a group above what this process can see
            for (std::string_view part = rest; !part.empty();) {
                const size_t slash = part.find('/');
                const std::string_view name = part.substr(0, slash);
                outside = outside || name == "..";
                if (!name.empty() && name != ".") folder += "/" + std::string(name);
                if (slash == std::string_view::npos) break;
                part.remove_prefix(slash + 1);
            }
            if (outside) break;
            for (;;) {
                groups.push_back({folder, v2});
                if (folder.size() <= top.size()) break;
                folder.erase(folder.rfind('/'));
            }
            break;
        }
    }
    return groups;
}

MemoryGroupLimit MemoryGroupLimitOfProcess(const std::string& root) {
    MemoryGroupLimit out;
    std::ifstream cgroups(root + "/proc/self/cgroup");
    if (!cgroups) {
        AddLimit(root + "/sys/fs/cgroup", true, out);
        AddLimit(root + "/sys/fs/cgroup/memory", false, out);
        return out;
    }
    for (const MemoryGroup& group : MemoryGroupsOfProcess(root)) AddLimit(root + group.folder, group.v2, out);
    return out;
}

}  // namespace torvbase::platform
