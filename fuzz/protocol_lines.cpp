// Arbitrary lines for the UCI and XBoard handlers and the console dispatcher
// of a live application, in a temporary folder with small files for the
// commands that read them (soul files, an EPD suite, books).  The lines after
// a \console are its formulas and statements, up to "exit" (given when the
// input has none).  Commands that write files are barred; after each input
// the application must still answer "isready".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "chess/app/application.h"
#include "chess/engines/engine_interface.h"
#include "app_fixture.h"

namespace {

fuzzapp::LineFeed& Feed() {
    static fuzzapp::LineFeed feed;
    return feed;
}

trvChess::clsChessApplication* App(std::string*& lastLine) {
    static std::string last;
    static trvChess::clsChessApplication* app = [] {
        fuzzapp::EnterFixtureFolder("velmora-fuzz-protocol");
        std::freopen("/dev/null", "w", stdout);  // engine messages are not the point here
        auto* a = new trvChess::clsChessApplication(trvChess::clsArguments());
        a->SetStartReader(false);
        a->SetInputSource([] { return torvbase::text::ToCls(Feed().ForConsole()); });
        fuzzapp::BuildFixtureBook(*a);
        a->SetBarredCommands(fuzzapp::BarredCommands());
        a->SetLineHook([](const std::string& l) { last = l; });
        return a;
    }();
    lastLine = &last;
    return app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string* last = nullptr;
    trvChess::clsChessApplication* app = App(last);
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    for (const std::string& line : fuzzapp::SplitAtLineFeeds(input)) {
        if (lines.size() == 16) break;
        if (line.empty() || fuzzapp::TooSlow(line))
            continue;
        lines.push_back(line);
    }
    Feed().Fill(lines);
    for (std::string line; Feed().Next(line);) {
        app->HandleLine(torvbase::text::ToCls(line));
        app->SupervisePass();
    }
    fuzzapp::RemoveSavedArchives();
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
