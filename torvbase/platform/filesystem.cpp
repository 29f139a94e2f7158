#include "torvbase/platform/filesystem.h"

#include <atomic>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <new>
#include <random>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <filesystem>
#include <system_error>
#include <thread>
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
    fs::directory_iterator it(folder.empty() ? std::string(".") : NativePath(folder.c_str()), ec);
    if (ec) return false;
    for (const fs::directory_entry& e : it) {
        DirEntry d;
        d.name = e.path().filename().string();
        std::error_code sec;
        const bool isDir = e.is_directory(sec);
        if (isDir)
            d.attributes |= AttrFolder;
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

namespace {

// A descriptor of a regular file open for reading, or -1. Opened without
// blocking, so a pipe without a writer returns at once; then blocking again.
int OpenRegular(const std::string& path, struct stat& st) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        close(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

}  // namespace

std::FILE* OpenRegularFile(const std::string& path) { return OpenRegularFile(path, nullptr); }

std::FILE* OpenRegularFile(const std::string& path, std::uint64_t* size) {
    struct stat st {};
    const int fd = OpenRegular(path, st);
    if (fd < 0) return nullptr;
    if (size) *size = static_cast<std::uint64_t>(st.st_size);
    std::FILE* f = fdopen(fd, "rb");
    if (!f) close(fd);
    return f;
}

namespace {

// Reads the st_size bytes of the regular file open on fd and closes it.
FileRead ReadRegular(int fd, const struct stat& st, std::vector<std::uint8_t>& out, std::uint64_t maxBytes) {
    FileRead result = FileRead::Ok;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const std::size_t start = out.size();
    if (size > maxBytes || size > out.max_size() - start) {
        result = FileRead::TooLarge;
    } else {
        try {
            out.resize(start + static_cast<std::size_t>(size));
        } catch (const std::bad_alloc&) {
            result = FileRead::TooLarge;
        }
    }
    if (result == FileRead::Ok) {
        std::size_t got = 0;
        const std::size_t want = static_cast<std::size_t>(size);
        while (got < want) {
            const ssize_t n = read(fd, out.data() + start + got, want - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) result = FileRead::Unreadable;
            if (n <= 0) break;  // a file cut short meanwhile ends early
            got += static_cast<std::size_t>(n);
        }
        out.resize(start + got);
    }
    close(fd);
    return result;
}

}  // namespace

FileRead ReadRegularFileUpTo(const std::string& path, std::vector<std::uint8_t>& out, std::uint64_t maxBytes) {
    struct stat st {};
    const int fd = OpenRegular(path, st);
    if (fd < 0) return FileRead::Unreadable;
    return ReadRegular(fd, st, out, maxBytes);
}

FileRead ReadFileNow(const std::string& path, std::vector<std::uint8_t>& out, std::uint64_t maxOtherBytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FileRead::NotOpened;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return FileRead::Unreadable;
    }
    if (S_ISREG(st.st_mode) && st.st_size >= 0) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        return ReadRegular(fd, st, out, UINT64_MAX);
    }
    // Still without blocking: a pipe or a terminal gives what it holds now.
    FileRead result = FileRead::Ok;
    const std::size_t start = out.size();
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n < 0) {
            result = FileRead::Unreadable;
            break;
        }
        if (n == 0) break;
        if (out.size() - start + static_cast<std::size_t>(n) > maxOtherBytes) {
            result = FileRead::TooLarge;
            break;
        }
        out.insert(out.end(), buffer, buffer + n);
    }
    if (result != FileRead::Ok) out.resize(start);
    close(fd);
    return result;
}

bool ReadRegularFile(const std::string& path, std::vector<std::uint8_t>& out) {
    return ReadRegularFileUpTo(path, out, UINT64_MAX) == FileRead::Ok;
}

namespace {

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool MayReplaceAt(const std::string& path) {
    if (path.empty()) return false;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
}

std::string NameBeside(const std::string& path) {
    // The process, a counter and a random word: programs saving beside one
    // another at once never pick the same name.
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = static_cast<unsigned>(std::random_device{}());
    const std::string folder = FolderOf(path);
    char tag[64];
    std::snprintf(tag, sizeof tag, ".~%x-%ld-%u.tmp", seed, static_cast<long>(getpid()), counter.fetch_add(1));
    return (folder.empty() ? std::string() : folder == "/" ? folder
                                                           : folder + "/") +
           tag;
}

namespace {

// Whether a name has NameBeside's form ".~<hex>-<pid>-<n>.tmp".
bool IsTemporaryName(const std::string& name) {
    std::size_t i = 2;
    auto run = [&](bool hex) {
        const std::size_t from = i;
        while (i < name.size() && (std::isdigit(static_cast<unsigned char>(name[i])) ||
                                   (hex && name[i] >= 'a' && name[i] <= 'f')))
            ++i;
        return i > from && i - from <= 16;
    };
    if (name.rfind(".~", 0) != 0 || !run(true) || i >= name.size() || name[i++] != '-') return false;
    return run(false) && i < name.size() && name[i++] == '-' && run(false) &&
           name.compare(i, std::string::npos, ".tmp") == 0;
}

enum class Lock { Taken,
                  Held,    // by another open of the file
                  None };  // the file system has none

// A lock on the whole file, without waiting. It belongs to this open of the
// file (an open file description lock), not to the process: another open
// sees it, in this process as well, it goes with the last close, and over
// NFS it is a lock of the server, seen by every client.
Lock LockWhole(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    int result = 0;
    while ((result = fcntl(fd, F_OFD_SETLK, &lock)) != 0 && errno == EINTR) {
    }
    if (result == 0) return Lock::Taken;
    return errno == EAGAIN || errno == EACCES ? Lock::Held : Lock::None;
}

// Whether the path names the file open at fd, a link not followed.
bool NamesOpenFile(const std::string& path, int fd) {
    struct stat opened {
    }, named{};
    return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

bool HoldTemporaryOn(int fd, const std::string& name) {
    // A cleanup may have found the file between its creation and the lock:
    // it holds it while it removes it, so the lock is refused or the name
    // is gone.
    return LockWhole(fd, F_WRLCK) != Lock::Held && NamesOpenFile(name, fd);
}

// Removes a temporary file that no writer holds.
void RemoveUnheld(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    // The lock taken here keeps a writer that has just made the file from
    // marking it; it sees the name gone and makes another.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && LockWhole(fd, F_RDLCK) == Lock::Taken && NamesOpenFile(path, fd))
        unlink(path.c_str());
    close(fd);
}

}  // namespace

bool HoldTemporary(std::FILE* file, const std::string& name) { return file && HoldTemporaryOn(fileno(file), name); }

void RemoveLeftTemporaries(const std::string& path) {
    static std::mutex mutex;
    static std::set<std::string> looked;
    const std::string folder = AbsolutePath(FolderOf(path).empty() ? std::string(".") : FolderOf(path));
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!looked.insert(folder).second) return;
    }
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
        if (IsTemporaryName(e.path().filename().string())) RemoveUnheld(e.path().string());
}

bool SyncStream(std::FILE* file) { return file && std::fflush(file) == 0 && fsync(fileno(file)) == 0; }

void SyncFolderOf(const std::string& path) {
    const std::string folder = FolderOf(path);
    const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

bool ReplaceFile(const std::string& path, const void* data, std::size_t size) {
    if (!MayReplaceAt(path)) return false;
    RemoveLeftTemporaries(path);
    struct stat st {};
    const bool regular = lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = NameBeside(path);
        // Created here, never opened through a link.
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
        if (fd >= 0 && !HoldTemporaryOn(fd, temp)) {
            close(fd);  // a cleanup took it: another name
            fd = -1;
        }
    }
    if (fd < 0) return false;
    if (regular) fchmod(fd, st.st_mode & 07777);
    bool ok = WriteAll(fd, static_cast<const std::uint8_t*>(data), size) && fsync(fd) == 0;
    // Renamed while still held, so that no cleanup takes it between the two;
    // rename replaces a link itself, not the file it names.
    if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    // After fsync the data is on the disk: the close has nothing left to fail.
    close(fd);
    if (!ok) return false;
    // The new name is in the folder as well before we say it is saved.
    SyncFolderOf(path);
    return true;
}

FolderLock::FolderLock(const std::string& folder, int waitMs) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    for (int waited = 0;; waited += 5) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return;
        }
        busy_ = errno == EWOULDBLOCK;
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= waitMs) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    close(fd);
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) close(fd_);  // closing lets the lock go
}

std::string ResolveProgram(const std::string& program) {
    if (program.empty()) return std::string();
    if (program.find('/') != std::string::npos) {
        const std::string abs = AbsolutePath(program);
        return IsExecutableFile(abs) ? abs : std::string();
    }
    // A bare name is looked up on PATH only, as a shell does: never in the
    // current folder first.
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

std::FILE* OpenFile(const std::string& path, const char* mode) {
    if (path.empty()) return nullptr;
    // "e": closed on exec, so no child program inherits the file.
    const std::string closedOnExec = std::string(mode) + "e";
    return std::fopen(NativePath(path.c_str()).c_str(), closedOnExec.c_str());
}

bool PathTaken(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(NativePath(path.c_str()), ec));
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(NativePath(path.c_str()), ec);
}

bool IsLink(const std::string& path) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(NativePath(path.c_str()), ec));
}

bool IsRegularFileItself(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(NativePath(path.c_str()), ec));
}

bool AddFileName(const std::string& existing, const std::string& name) {
    std::error_code ec;
    fs::create_hard_link(NativePath(existing.c_str()), NativePath(name.c_str()), ec);
    return !ec;
}

bool CreateFolders(const std::string& path) {
    std::error_code ec;
    fs::create_directories(NativePath(path.c_str()), ec);
    return !ec;
}

std::string NormalPath(const std::string& path) { return fs::path(path).lexically_normal().generic_string(); }

bool RemoveFile(const std::string& path) { return !path.empty() && std::remove(path.c_str()) == 0; }

bool RenameFile(const std::string& from, const std::string& to) {
    return !from.empty() && !to.empty() && std::rename(from.c_str(), to.c_str()) == 0;
}

std::string TempFolder() {
    std::error_code ec;
    fs::path p = fs::temp_directory_path(ec);
    return ec ? std::string("/tmp") : p.string();
}

}  // namespace torvbase::platform
