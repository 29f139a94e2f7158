#include "torvbase/platform/filesystem.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace torvbase::platform {

std::string NativePath(const char* path) {
    std::string p = path ? path : "";
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

bool ListDirectory(const std::string& folder, std::vector<DirEntry>& out) {
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? std::string(".") : folder, ec);
    if (ec) return false;
    for (const fs::directory_entry& e : it) {
        DirEntry d;
        d.name = e.path().filename().string();
        std::error_code sec;
        const bool isDir = e.is_directory(sec);
        if (isDir) d.attributes |= AttrFolder;
        else {
            const auto size = e.file_size(sec);
            d.size = sec ? 0 : static_cast<std::int64_t>(size);
        }
        if (access(e.path().c_str(), W_OK) != 0) d.attributes |= AttrReadOnly;
        out.push_back(std::move(d));
    }
    return true;
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty()) return path;
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec) return path;
    return p.lexically_normal().string();
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool IsExecutableFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0;
}

bool ReadRegularFile(const std::string& path, std::vector<std::uint8_t>& out) {
    // Non-blocking, so opening a pipe without a writer returns at once.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0;
    if (ok) {
        const std::size_t size = static_cast<std::size_t>(st.st_size);
        const std::size_t start = out.size();
        out.resize(start + size);
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = read(fd, out.data() + start + got, size - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;  // a file cut short meanwhile ends early
            got += static_cast<std::size_t>(n);
        }
        out.resize(start + got);
    }
    close(fd);
    return ok;
}

std::string ResolveProgram(const std::string& program) {
    if (program.empty()) return std::string();
    if (program.find('/') != std::string::npos) {
        const std::string abs = AbsolutePath(program);
        return IsExecutableFile(abs) ? abs : std::string();
    }
    const std::string here = AbsolutePath(program);
    if (IsExecutableFile(here)) return here;
    const char* env = std::getenv("PATH");
    std::string dirs = env ? env : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t colon = dirs.find(':', start);
        if (colon == std::string::npos) colon = dirs.size();
        const std::string dir = dirs.substr(start, colon - start);
        if (!dir.empty()) {
            const std::string candidate = AbsolutePath(dir + "/" + program);
            if (IsExecutableFile(candidate)) return candidate;
        }
        start = colon + 1;
    }
    return std::string();
}

std::string TempFolder() {
    std::error_code ec;
    fs::path p = fs::temp_directory_path(ec);
    return ec ? std::string("/tmp") : p.string();
}

}  // namespace torvbase::platform
