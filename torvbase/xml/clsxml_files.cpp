// Files, paths and console lines for the XML and JSON readers.
#include <cctype>
#include <cstdio>
#include <memory>

#include "torvbase/xml/clsxml_context.h"
#include "torvbase/clstsafeoutput.h"
#include "torvbase/platform/filesystem.h"

namespace torvbase::xmldetail {

namespace {

constexpr char kSeparator = '/';

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Turns each backslash into a slash: "a\b/c" becomes "a/b/c". Nothing else changes, so ".." and
// doubled separators stay.
std::string Native(std::string_view path) {
    std::string p(path);
    for (char& c : p)
        if (IsSeparator(c)) c = kSeparator;
    return p;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// Clearing out first means that a false result leaves it empty, whatever it held before. An empty
// file gives true with empty text, so callers must test the result and not the text.
bool ReadFileText(std::string_view path, std::string& out) {
    out.clear();
    if (path.empty()) return false;
    std::unique_ptr<std::FILE, FileCloser> f(platform::OpenRegularFile(Native(path)));
    if (!f) return false;
    // Reads by size, so a device without an end (such as /dev/zero) reads
    // as empty instead of forever.
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(f.get());
    // ftell reports failure as -1; sizes up to 1073741824 bytes pass.
    if (size < 0 || size > (1L << 30)) return false;
    if (std::fseek(f.get(), 0, SEEK_SET) != 0) return false;
    out.resize(static_cast<std::size_t>(size));
    if (size > 0 && std::fread(out.data(), 1, out.size(), f.get()) != out.size()) {
        out.clear();
        return false;
    }
    return true;
}

void ConsoleLine(const std::string& line) { ConsoleOutput.Note(text::ToCls(line)); }

// "a/b.xml" gives "a", and a bare "b.xml" gives an empty folder.
std::string ExtractFolder(std::string_view path) {
    const std::size_t cut = path.find_last_of("/\\");
    return cut == path.npos ? std::string() : Native(path.substr(0, cut));
}

std::string JoinPath(std::string_view base, std::string_view name) {
    // Decided before trailing separators are cut from the name. A drive letter with a colon is
    // enough, so "C:x" replaces the base just as "/x" does. Otherwise "a\" and "b/" join to "a/b".
    const bool absolute = (!name.empty() && IsSeparator(name[0])) ||
                          (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])));
    while (!name.empty() && IsSeparator(name.back())) name.remove_suffix(1);
    if (absolute || base.empty()) return Native(name);
    while (!base.empty() && IsSeparator(base.back())) base.remove_suffix(1);
    return Native(base) + kSeparator + Native(name);
}

std::string FileIdentity(std::string_view path) {
    return platform::NormalPath(Native(path));
}

}  // namespace torvbase::xmldetail
