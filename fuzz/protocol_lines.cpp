// Arbitrary lines for the UCI and XBoard handlers and the console dispatcher
// of a live application, in a temporary folder with small files for the
// commands that read them (soul files, an EPD suite, books).  Commands that
// write files are barred; after each input the application must still answer
// "isready".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "chess/app/application.h"
#include "chess/engines/engine_interface.h"
#include "app_fixture.h"

namespace {

trvChess::clsChessApplication* App(std::string*& lastLine) {
    static std::string last;
    static trvChess::clsChessApplication* app = [] {
        fuzzapp::EnterFixtureFolder("velmora-fuzz-protocol");
        std::freopen("/dev/null", "w", stdout);  // engine messages are not the point here
        auto* a = new trvChess::clsChessApplication(trvChess::clsArguments());
        a->SetStartReader(false);
        a->SetInputSource([] { return torvbase::clsString(); });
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
    int lines = 0;
    for (const std::string& line : fuzzapp::SplitAtLineFeeds(input)) {
        if (lines == 16) break;
        if (line.empty() || fuzzapp::TooSlow(line))
            continue;
        ++lines;
        app->HandleLine(torvbase::text::ToCls(line));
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
