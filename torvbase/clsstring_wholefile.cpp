// Whole-file load and save of a clsString.
#include <cstdio>
#include <memory>

#include "torvbase/clsstring.h"
#include "torvbase/platform/filesystem.h"

namespace torvbase {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// "\" is read as a separator, as "/" is.
clsString NativePath(const clsString& path) {
    // The change is made on a copy, so the caller's path keeps its backslashes.
    clsString native(path);
    for (int i = 0; i < native.Length(); ++i) {
        if (native.GetText()[i] == '\\') native.GetText()[i] = '/';
    }
    return native;
}

}  // namespace

int clsString::LoadFromFile(const clsString& path) {
    // Emptying the string first means every failure return below leaves it empty, never with its
    // old text.
    Free();
    if (path.Length() == 0) return 0;
    // Only a regular file, so a pipe or a device never holds the reader up.
    FilePtr file(platform::OpenRegularFile(NativePath(path).CharPtr(0)));
    if (!file) return 0;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return 0;
    const long size = std::ftell(file.get());
    // An empty file counts as a failure here. The upper limit keeps the length within an int, with
    // room for the final NUL.
    if (size <= 0 || size > INT32_MAX - 2) return 0;
    if (std::fseek(file.get(), 0, SEEK_SET) != 0) return 0;
    const int n = static_cast<int>(size);
    if (!Reserve(n, false, false)) return 0;
    // A short read discards the partial bytes. m_length is set only after a full read, so a 5-byte
    // file ends with m_length 5 and the NUL at m_text[5].
    if (std::fread(m_text, 1, static_cast<size_t>(n), file.get()) != static_cast<size_t>(n)) {
        Free();
        return 0;
    }
    m_length = n;
    m_text[n] = '\0';
    return n;
}

bool clsString::SaveToFile(const clsString& path, bool overwrite) {
    if (path.Length() == 0) return false;
    std::FILE* raw = platform::OpenFile(NativePath(path).CharPtr(0), overwrite ? "wb" : "ab+");
    if (raw == nullptr) return false;
    bool written = false;
    if (Length() > 0) {
        written = std::fwrite(m_text, 1, static_cast<size_t>(Length()), raw) == static_cast<size_t>(Length());
    }
    // fclose writes out what stdio still buffers, so a full disk may show only here. Its result
    // therefore counts as part of the write.
    if (std::fclose(raw) != 0) written = false;
    return written;
}

}  // namespace torvbase
