// The program's file readers on arbitrary bytes: the bytes become a soul file,
// an EPD suite, a book (loaded, listed, searched from, merged, converted to vb2/vb3), an XML
// document read with its file directives on and a form file, all inside a
// temporary folder, and their lines are typed into \console; after each input
// the program must still answer "isready". The XML steps run only for inputs
// whose directives cannot name a file outside the folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "chess/app/application.h"
#include "chess/engines/engine_interface.h"
#include "torvbase/xml/clsxml.h"

namespace {

namespace fs = std::filesystem;

struct Setup {
    trvChess::clsChessApplication* app = nullptr;
    std::string last;
    fuzzapp::LineFeed feed;

    Setup() {
        fuzzapp::EnterFixtureFolder("velmora-fuzz-files");
        std::ofstream("part.xml") << "<part a=\"1\"><b>x</b></part>";
        std::freopen("/dev/null", "w", stdout);  // engine messages are not the point here
        app = new trvChess::clsChessApplication(trvChess::clsArguments());
        app->SetStartReader(false);
        app->SetInputSource([this] { return torvbase::text::ToCls(feed.ForConsole()); });
        app->SetBarredCommands({"\\play", "\\learn", "\\learnt", "\\tourney", "\\buildbooks"});
        app->SetLineHook([this](const std::string& l) { last = l; });
        app->bookFolder = "books";
    }
};

void WriteFile(const char* name, const uint8_t* data, size_t size) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void Settle(trvChess::clsChessApplication& app) {
    for (int i = 0; i < 400 && app.IsEngineThinking(); ++i) {
        app.AbandonSearch();
        app.SupervisePass();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    static Setup s;
    trvChess::clsChessApplication& app = *s.app;

    WriteFile("soul.txt", data, size);
    WriteFile("suite.epd", data, size);
    WriteFile("fuzz.vbk", data, size);
    WriteFile("books/fuzz.vbk", data, size);
    const char* lines[] = {"\\loadsoul soul.txt", "\\velmora", "\\loadbook fuzz.vbk", "\\listbook", "go depth 1",
                           "\\mergebooks books merged.vbk", "\\cvbooks", "\\loadbook merged.vbk",
                           "\\epd 0:01 suite.epd"};
    for (const char* line : lines) {
        app.HandleLine(line);
        app.SupervisePass();
        Settle(app);
    }
    std::error_code ec;
    for (const char* stale : {"books/fuzz.vb2", "books/fuzz.vb3", "merged.vbk"}) fs::remove(stale, ec);

    if (fuzzapp::PathsStayInFolder(input)) {
        torvbase::clsXML::FileDirectives = true;
        torvbase::clsString text;
        if (size > 0) text.Assign(static_cast<int>(size), reinterpret_cast<const char*>(data));
        torvbase::clsXML doc(torvbase::clsXML::kDocument, nullptr);
        doc.Parse(text, ".");
        torvbase::clsXML form(torvbase::clsXML::kDocument, nullptr);
        form.LoadFormFile("soul.txt", false);
    }

    // The lines as formulas and statements of the calculator, which reads
    // the files above too.
    std::vector<std::string> formulas;
    for (const std::string& line : fuzzapp::SplitAtLineFeeds(input)) {
        if (formulas.size() == 8) break;
        if (!line.empty() && !fuzzapp::TooSlow(line)) formulas.push_back(line);
    }
    s.feed.Fill(formulas);
    app.HandleLine("\\console");
    fuzzapp::RemoveSavedArchives();

    app.HandleLine("\\tivor");
    if (app.Protocol() != trvChess::clsEngineInterface::ProtocolUci) app.HandleLine("uci");
    s.last.clear();
    app.HandleLine("isready");
    if (s.last != "readyok") std::abort();
    return 0;
}
