// The console writer, the standard-input reader and whole files, for the
// front end.
#include <algorithm>

#include "chess/app/console_bridge.h"
#include "chess/app/text_util.h"
#include "torvbase/clsstdinthread.h"
#include "torvbase/clsstring.h"
#include "torvbase/clstsafeoutput.h"
#include "torvbase/platform/filesystem.h"
#include "torvbase/text.h"

namespace trvChess::console {

using torvbase::text::ToCls;
using torvbase::text::ToStd;

torvbase::clsTSafeOutput* Writer() {
    // The writer is a shared global object: callers borrow the pointer and must not delete it.
    return &torvbase::ConsoleOutput;
}

void Write(torvbase::clsTSafeOutput* out, const std::string& text, bool newline) {
    if (!out)
        return;
    // The writer stops at a NUL: a line carries no NUL of its own.
    std::string clean;
    // Dropping NULs can only shorten the text, so this one reservation is enough for the loop.
    clean.reserve(text.size());
    for (char c : text)
        if (c != '\0')
            clean += c;
    out->Write(ToCls(clean), newline);
}

void StartReader() {
    torvbase::StdInThread.Start();
}

void CancelReader() {
    torvbase::StdInThread.Cancel();
}

bool ReaderRunning() {
    return torvbase::StdInThread.IsRunning();
}

std::string ReadLine() {
    return ToStd(torvbase::StdInThread.ReadLine(false));
}

int TakeRefusedLines() {
    return torvbase::StdInThread.TakeRefusedLines();
}

int TakeNulLines() {
    return torvbase::StdInThread.TakeNulLines();
}

bool InputEnded() {
    return torvbase::StdInThread.InputEnded();
}

size_t MaxLineBytes() {
    return torvbase::clsStdInThread::kMaxLineBytes;
}

bool LoadFile(const std::string& path, std::string& text) {
    text.clear();
    if (path.empty())
        return false;
    torvbase::clsString content;
    content.LoadFromFile(ToCls(path));
    text = ToStd(content);
    // Success is judged by the text alone, so an existing file of zero bytes gives false too.
    return !text.empty();
}

bool AppendToFile(const std::string& path, const std::string& text) {
    return ToCls(text).SaveToFile(ToCls(path), false);
}

std::vector<std::string> ListFolder(const std::string& folder, const std::string& extension) {
    std::vector<torvbase::platform::DirEntry> entries;
    std::vector<std::string> paths;
    // An empty folder name lists the current directory, yet the paths built below are then bare
    // file names without "./" in front.
    if (!torvbase::platform::ListDirectory(folder.empty() ? std::string(".") : folder, entries))
        return paths;
    // Sorting makes the result independent of the order in which the system lists entries. Names
    // compare byte by byte, so "B.pgn" comes before "a.pgn".
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    std::string suffix = "." + extension;
    for (const auto& entry : entries) {
        if (entry.attributes & torvbase::platform::AttrFolder)
            continue;
        const std::string& name = entry.name;
        // The length test must come first: for the name "a" and the suffix ".pgn" the subtraction
        // would wrap around and substr would throw. It also drops a file named just ".pgn", and
        // the dot in the suffix keeps "xpgn" out.
        if (name.size() <= suffix.size() ||
            !apptext::EqualsNoCase(std::string_view(name).substr(name.size() - suffix.size()), suffix))
            continue;
        std::string path = folder;
        // The separator is added only where missing, so "games" and "games/" both give
        // "games/a.pgn".
        if (!path.empty() && path.back() != '/' && path.back() != '\\')
            path += '/';
        paths.push_back(path + name);
    }
    return paths;
}

}  // namespace trvChess::console
