// Fuzz target: arbitrary bytes as a tournament file, read into settings and
// paired into games (nothing is started), with the XML directives on: the
// working folder is a fresh one holding small files they may include or
// merge (engines.xml, options.xml, header.xml).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "chess/games/tourney_file.h"
#include "chess/games/tourney_pairing.h"
#include "torvbase/xml/clsxml.h"

using torvbase::clsString;
using torvbase::clsXML;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("tourney-file-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    fs::current_path(dir);
    std::ofstream("engines.xml") << "<engines><engine name=\"A\" active=\"true\" protocol=\"uci\">"
                                    "<filename>a.sh</filename></engine><engine name=\"B\" active=\"true\" "
                                    "protocol=\"xboard\"><parameters>-x</parameters></engine></engines>\n";
    std::ofstream("options.xml") << "<options><rounds>2</rounds><threads>3</threads><logfolder>logs</logfolder>"
                                    "<clock game_ms=\"1000\" increment_ms=\"10\"/></options>\n";
    std::ofstream("header.xml") << "<header><Site>Here</Site><Annotator>x</Annotator></header>\n";
    clsXML::FileDirectives = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    clsString text;
    if (size > 0) text.Assign(static_cast<int>(size), reinterpret_cast<const char*>(data));
    clsXML doc(clsXML::kDocument, nullptr);
    doc.Parse(text, "");
    trvChess::clsTourneySettings settings;
    if (!trvChess::ReadTourneyFile(doc, settings)) return 0;
    int active = 0;
    for (const auto& e : settings.Engines) active += e.Active ? 1 : 0;
    // Every game pairs two different players of the list.
    const trvChess::clsTourneyPairing pairing{settings.Type, active};
    for (std::int64_t k = 1; k <= pairing.Count() && k <= 4096; ++k) {
        const auto [white, black] = pairing.Game(k);
        if (white == black || white < 0 || black < 0 || white >= active || black >= active) __builtin_trap();
    }
    // The name as a file-name part never leaves its folder.
    const std::string_view safe(settings.SafeName.GetText() ? settings.SafeName.GetText() : "",
                                static_cast<size_t>(settings.SafeName.Length()));
    if (safe.find('/') != safe.npos || safe.find('\\') != safe.npos || safe.find("..") != safe.npos) __builtin_trap();
    if (settings.Threads < 1) __builtin_trap();
    return 0;
}
