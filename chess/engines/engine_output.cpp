// Engine output: every line of an engine goes to its output writer.
#include <cstdio>

#include "chess/engines/engine_interface.h"

namespace trvChess {

using torvbase::clsString;

void clsEngineInterface::WriteLine(const clsString& line) {
    if (!Output) return;
    std::fwrite(line.GetText() ? line.GetText() : "", 1, static_cast<size_t>(line.Length()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void clsEngineInterface::EngineMessage(const clsString& text) {
    clsString line(Protocol == ProtocolUci ? "info string " : "# ");
    line += text;
    WriteLine(line);
}

void clsEngineInterface::TraceLine(const clsString& text) {
    clsString line(" =====>\t");
    line += Name;
    line += ":\t";
    line += text;
    EngineMessage(line);
}

}  // namespace trvChess
