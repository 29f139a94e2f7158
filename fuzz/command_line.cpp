// Arbitrary command lines: each input line is one argument ("-engine=",
// "-load=", "-use=", "-ini=", "-log=", "memory=" or anything else).  A line
// "--" ends the arguments and the bytes after it become given.txt, a file the
// arguments may name.  The program starts with them in a temporary folder
// with small fixture files and reads "isready" and "quit"; it must answer
// "readyok", or, run as a tournament, end with status 1: no file of the
// folder holds a tournament that can be played (crash.xml names programs that
// do not exist, empty.xml has no engines).  Paths are confined to the folder,
// and a tournament run gets no given.txt: fuzzed bytes there could name any
// program to start.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "chess/app/application.h"
#include "chess/app/arguments.h"

namespace {

namespace fs = std::filesystem;
using trvChess::apptext::EqualsNoCase;

struct Folder {
    fs::path dir;
    std::set<std::string> fixtures;

    Folder() {
        dir = fuzzapp::EnterFixtureFolder("velmora-fuzz-cmdline");
        std::freopen("/dev/null", "w", stdout);  // engine messages are not the point here
        trvChess::clsChessApplication builder{trvChess::clsArguments()};
        builder.SetStartReader(false);
        fuzzapp::BuildFixtureBook(builder);
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            fixtures.insert(fs::relative(entry.path(), dir).string());
    }

    // What a run wrote (logs, PGN files, tournament folders) goes again.
    void Clean() const {
        std::vector<fs::path> extra;
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (!fixtures.count(fs::relative(entry.path(), dir).string())) extra.push_back(entry.path());
        std::error_code ec;
        for (const fs::path& p : extra) fs::remove_all(p, ec);
    }
};

bool OutsideFolder(const std::string& argument) {
    return argument.find('/') != std::string::npos || argument.find('\\') != std::string::npos ||
           argument.find("..") != std::string::npos || argument.find('\0') != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 14)) return 0;
    static Folder folder;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find("\n--\n");
    const std::vector<std::string> words = fuzzapp::SplitAtLineFeeds(input.substr(0, split));
    if (words.size() > 16) return 0;

    trvChess::clsArguments arguments;
    for (const std::string& word : words) {
        if (OutsideFolder(word)) return 0;
        arguments.Add(word);
    }
    if (!arguments.Has("memory")) arguments.Add("memory=1");  // keeps each start quick
    if (fuzzapp::TooSlow("memory " + arguments.Value("memory"))) return 0;
    const bool tourney = EqualsNoCase(arguments.Value("-use"), "tourney");
    // A tournament starts programs: it gets no file of fuzzed bytes.
    if (!tourney)
        fuzzapp::WriteText("given.txt", split == std::string::npos ? std::string() : input.substr(split + 4));

    std::string last;
    {
        trvChess::clsChessApplication app(arguments);
        app.SetStartReader(false);
        app.SetLineHook([&last](const std::string& l) {
            if (l == "readyok") last = l;
        });
        int step = 0;
        app.SetInputSource([&step] { return torvbase::clsString(step++ == 0 ? "isready" : "quit"); });
        app.Run();
        // Each is refused before its first game, like a file that cannot be read.
        if (tourney && app.ExitStatus() != 1) std::abort();
        if (!tourney && last != "readyok") std::abort();
    }
    folder.Clean();
    return 0;
}
