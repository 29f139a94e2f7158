// File-system listing and paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace torvbase::platform {

// Attribute bits of a listed entry.
constexpr std::uint32_t AttrReadOnly = 0x01;
constexpr std::uint32_t AttrFolder = 0x10;

struct DirEntry {
    std::string name;
    std::int64_t size = 0;
    std::uint32_t attributes = 0;
};

// path with every "\\" read as a separator, as paths of the program's
// files may be written either way.
std::string NativePath(const char* path);

// The entries of folder (without "." and ".."), "\\" read as a separator;
// false when it cannot be read.
bool ListDirectory(const std::string& folder, std::vector<DirEntry>& out);

// path made absolute against the current folder (unchanged when it is).
std::string AbsolutePath(const std::string& path);

// The folder part of path, without its last separator; empty when none.
std::string FolderOf(const std::string& path);

// The program a command names: a name with a "/" is taken against the current
// folder; a bare name is looked up in PATH only, as a shell does. The result
// is absolute; empty when nothing executable is found.
std::string ResolveProgram(const std::string& program);

bool IsExecutableFile(const std::string& path);

// A regular file opened for reading ("rb"); null for anything else (a
// folder, a device, a pipe) and when it cannot be opened. Never waits.
std::FILE* OpenRegularFile(const std::string& path);
// The same; size receives the file's size when opened.
std::FILE* OpenRegularFile(const std::string& path, std::uint64_t* size);

enum class FileRead { Ok,
                      Unreadable,
                      TooLarge,
                      NotOpened };

// Appends the bytes of a regular file, at most as many as its size when
// opened. Unreadable for anything else (a folder, a device, a pipe) or a read
// error; TooLarge when the size is above maxBytes or cannot be held.
FileRead ReadRegularFileUpTo(const std::string& path, std::vector<std::uint8_t>& out, std::uint64_t maxBytes);

// ReadRegularFileUpTo without a bound of its own; false unless Ok.
bool ReadRegularFile(const std::string& path, std::vector<std::uint8_t>& out);

// Appends the bytes a file gives now: a regular file as ReadRegularFile
// reads it, anything else that opens (a device, a pipe) up to its end or to
// what it holds at once, never waiting. NotOpened when it cannot be opened,
// Unreadable when reading fails (a folder), TooLarge when a file that is not
// regular gives more than maxOtherBytes.
FileRead ReadFileNow(const std::string& path, std::vector<std::uint8_t>& out, std::uint64_t maxOtherBytes);

// Whether a new file may be put in place at path: nothing stands there, or a
// regular file or a symbolic link does (a link is replaced, never followed).
bool MayReplaceAt(const std::string& path);

// A name in the folder of path for a new file, not taken when made.
std::string NameBeside(const std::string& path);

// Marks a new file named by NameBeside, open as file, as being written: a
// lock on it, which its writer holds until it closes the file (and which a
// writer that ends, however it ends, lets go). False when a cleanup took
// the file meanwhile (it found the file not yet marked): close it and make
// another. Where the file system has no locks the file stays unmarked.
bool HoldTemporary(std::FILE* file, const std::string& name);

// Removes what programs that ended before they were done left of their
// writes in the folder of path: regular files named exactly as NameBeside
// names them that no writer holds (HoldTemporary). The lock is the file
// system's, so a writer in another process, container or pid namespace,
// or on another machine sharing the folder, keeps its file; a file that
// cannot be opened or locked here is left alone. Each folder is looked at
// once a run (the first write into it).
void RemoveLeftTemporaries(const std::string& path);

// The buffered bytes of an open file written and put on the disk; false
// when either fails.
bool SyncStream(std::FILE* file);

// The folder of path put on the disk (a rename into it included).
void SyncFolderOf(const std::string& path);

// Writes data to a new file beside path and renames it over path once the
// whole write succeeded, so the old file stays whole until then; a link at
// path is replaced by the file, what it names is left alone. False, with the
// old file untouched, on any failure (a full disk included) and when
// MayReplaceAt refuses the path.
bool ReplaceFile(const std::string& path, const void* data, std::size_t size);

// An exclusive lock on a folder, shared by every program that takes it,
// held while the object lives. Taken is false when the lock could not be had
// within waitMs milliseconds (or the folder cannot be opened).
class FolderLock {
public:
    FolderLock(const std::string& folder, int waitMs);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Taken() const { return fd_ >= 0; }
    // Not taken because another holder has it (not for a folder that cannot
    // be opened).
    bool Busy() const { return busy_; }

private:
    int fd_ = -1;
    bool busy_ = false;
};

// std::fopen of the path, "\\" read as a separator, closed on exec (no
// child program inherits it).
std::FILE* OpenFile(const std::string& path, const char* mode);

// Whether anything stands at the path, a dangling link included.
bool PathTaken(const std::string& path);

// Whether the path names a folder (a link followed).
bool IsFolder(const std::string& path);

// Whether the path names a regular file (a link followed).
bool IsRegularFile(const std::string& path);

// Whether the path itself is a symbolic link (dangling or not).
bool IsLink(const std::string& path);

// Whether the path itself names a regular file, a link not followed.
bool IsRegularFileItself(const std::string& path);

// Gives an existing file a second name; false when the name cannot be added.
bool AddFileName(const std::string& existing, const std::string& name);

// Creates the folder and the folders above it; false when it cannot.
bool CreateFolders(const std::string& path);

// The path in its plain form ("a/./b/../c" is "a/c"), "/" as separator.
std::string NormalPath(const std::string& path);

// Removes a file; false when there was none or it could not be removed.
bool RemoveFile(const std::string& path);

// Renames a file, replacing what the new name named; false on failure.
bool RenameFile(const std::string& from, const std::string& to);

// The folder for temporary files.
std::string TempFolder();

}  // namespace torvbase::platform
