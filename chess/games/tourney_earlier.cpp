// Keeping what an earlier run of a tournament left in its folder: its log
// and game files get a run mark before their extension, so that no run
// overwrites another.
#include <set>
#include <string>
#include <vector>

#include "chess/games/tourney.h"
#include "torvbase/clstsafeoutput.h"
#include "torvbase/platform/filesystem.h"
#include "torvbase/text.h"

namespace trvChess {

using torvbase::clsString;
using torvbase::text::Decimal;

namespace {

// "<stem>.~<n>.<extension>" for a file name (no "." in it: "<name>.~<n>").
std::string KeptName(const std::string& name, int n) {
    const std::size_t dot = name.rfind('.');
    const std::string mark = ".~" + std::to_string(n);
    return dot == std::string::npos ? name + mark : name.substr(0, dot) + mark + name.substr(dot);
}

// Whether text from pos on starts with one or more digits; pos is moved
// past them.
bool DigitsAt(const std::string& text, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < text.size() && torvbase::ascii::IsDigit(text[pos])) ++pos;
    return pos > start;
}

// Whether text from pos on is the word followed by digits; pos is moved
// past both.
bool MarkAt(const std::string& text, std::size_t& pos, const char* word) {
    const std::string w(word);
    if (text.compare(pos, w.size(), w) != 0) return false;
    pos += w.size();
    return DigitsAt(text, pos);
}

// The name of one of the game files a run writes, exactly:
// "<prefix>R<round>.G<game>.pgn" or ".log", a learning game with
// "L<generation>.C<candidate>." before the "R". A kept file of an earlier
// run has its run mark where the extension is expected, so it never is one.
bool IsGameFileName(const std::string& name, const std::string& prefix) {
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    std::size_t pos = prefix.size();
    if (name.compare(pos, 1, "L") == 0) {
        if (!MarkAt(name, pos, "L") || !MarkAt(name, pos, ".C") || name.compare(pos, 1, ".") != 0) return false;
        ++pos;
    }
    if (!MarkAt(name, pos, "R") || !MarkAt(name, pos, ".G")) return false;
    const std::string extension = name.substr(pos);
    return extension == ".pgn" || extension == ".log";
}

}  // namespace

bool clsTourney::KeepEarlierFiles() {
    // Without a log folder the game files go to the working folder.
    const std::string folder = LogFolder.IsEmpty() ? std::string(".") : torvbase::platform::NativePath(LogFolder.GetText());
    std::vector<torvbase::platform::DirEntry> entries;
    if (!torvbase::platform::ListDirectory(folder, entries)) return true;
    // The log, and the game files of this tournament number, by the names a
    // run writes (files kept before carry their run mark instead).
    const std::string stem = Settings.SafeName.GetText() ? Settings.SafeName.GetText() : "";
    const std::string games = stem + ".T" + std::to_string(TourneyNumber) + ".";
    std::vector<std::string> earlier;
    for (const auto& e : entries) {
        if (e.attributes & torvbase::platform::AttrFolder) continue;
        if (e.name == stem + ".log" || IsGameFileName(e.name, games)) earlier.push_back(e.name);
    }
    if (earlier.empty()) return true;
    std::set<std::string> names;
    for (const auto& e : entries) names.insert(e.name);
    int n = 1;
    for (bool taken = true; taken; ++n) {
        taken = false;
        for (const std::string& name : earlier) taken = taken || names.count(KeptName(name, n)) > 0;
        if (!taken) break;
    }
    for (const std::string& name : earlier) {
        const std::string from = folder + "/" + name;
        const std::string to = folder + "/" + KeptName(name, n);
        if (!torvbase::platform::RenameFile(from, to)) {
            const clsString line = clsString("cannot keep the earlier file ") + clsString(from.c_str()) + " as " +
                                   clsString(to.c_str());
            Console.Say(clsString("# tournament refused: ") + line);
            return false;
        }
    }
    Console.Say(clsString("# the earlier run's files are kept as *.~") + Decimal(n) + ".*");
    return true;
}

}  // namespace trvChess
