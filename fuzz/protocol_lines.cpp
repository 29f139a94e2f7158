// Arbitrary lines for the UCI and XBoard handlers and the console dispatcher
// of a live application, in a temporary folder.  Commands that write files
// are barred; after each input the application must still answer "isready".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "chess/app/application.h"
#include "chess/app/text_util.h"
#include "chess/engines/engine_interface.h"

namespace {

trvChess::clsChessApplication* App(std::string*& lastLine) {
    static std::string last;
    static trvChess::clsChessApplication* app = [] {
        std::error_code ec;
        auto dir = std::filesystem::temp_directory_path(ec) / "velmora-fuzz-protocol";
        std::filesystem::create_directories(dir, ec);
        std::filesystem::current_path(dir, ec);
        std::freopen("/dev/null", "w", stdout);  // engine messages are not the point here
        auto* a = new trvChess::clsChessApplication(trvChess::clsArguments());
        a->SetStartReader(false);
        a->SetInputSource([] { return std::string(); });
        a->SetBarredCommands({"\\savebook", "\\mergebooks", "\\cvbooks", "\\buildbooks", "\\play", "\\learn",
                              "\\learnt", "\\tourney", "\\console"});
        a->SetLineHook([](const std::string& l) { last = l; });
        return a;
    }();
    lastLine = &last;
    return app;
}

// Lines whose work would outlast a fuzz run: deep counts, huge tables and
// files that never end (devices), outside the temporary folder.
bool TooSlow(const std::string& line) {
    if (line.find("/dev") != std::string::npos || line.find("/proc") != std::string::npos ||
        line.find("/sys") != std::string::npos)
        return true;
    auto [word, rest] = trvChess::apptext::SplitFirstWord(line);
    if (trvChess::apptext::EqualsNoCase(word, "perft") || trvChess::apptext::EqualsNoCase(word, "divide"))
        return trvChess::apptext::LeadingInt(rest) > 3;
    if (trvChess::apptext::EqualsNoCase(word, "memory"))
        return trvChess::apptext::LeadingInt(rest) > 8 || trvChess::apptext::LeadingInt(rest) < 0;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string* last = nullptr;
    trvChess::clsChessApplication* app = App(last);
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    int lines = 0;
    while (start <= input.size() && lines < 16) {
        size_t end = input.find('\n', start);
        std::string line = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? input.size() + 1 : end + 1;
        if (line.empty() || TooSlow(line))
            continue;
        ++lines;
        app->HandleLine(line);
        app->SupervisePass();
    }
    app->AbandonSearch();
    app->SupervisePass();
    if (app->IsEngineThinking())
        std::abort();
    // whatever came before, the program answers in UCI
    if (app->Protocol() != trvChess::clsEngineInterface::ProtocolUci)
        app->HandleLine("uci");
    last->clear();
    app->HandleLine("isready");
    if (*last != "readyok")
        std::abort();
    return 0;
}
