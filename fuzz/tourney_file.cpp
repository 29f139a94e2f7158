// Fuzz target: arbitrary bytes as a tournament file, read into settings and
// paired into games (nothing is started), with the XML directives that read
// files switched off.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "chess/games/tourney_file.h"
#include "torvbase/xml/clsxml.h"

using torvbase::clsString;
using torvbase::clsXML;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    clsXML::FileDirectives = false;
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
    trvChess::PairGames(settings.Type, active < 64 ? active : 64);
    // The name as a file-name part never leaves its folder.
    const std::string_view safe(settings.SafeName.GetText() ? settings.SafeName.GetText() : "",
                                static_cast<size_t>(settings.SafeName.Length()));
    if (safe.find('/') != safe.npos || safe.find('\\') != safe.npos || safe.find("..") != safe.npos) __builtin_trap();
    if (settings.Threads < 1) __builtin_trap();
    return 0;
}
