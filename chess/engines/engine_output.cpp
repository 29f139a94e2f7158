// Engine output: every line of an engine goes to its output writer.
#include "chess/engines/engine_interface.h"
#include "torvbase/clstsafeoutput.h"

namespace trvChess {

using torvbase::clsString;

void clsEngineInterface::WriteLine(const clsString& line) {
    if (Output) Output->Write(line, true);
}

void clsEngineInterface::EngineMessage(const clsString& text) {
    clsString line(Protocol == ProtocolUci ? "info string " : "# ");
    line += text;
    WriteLine(line);
}

void clsEngineInterface::TraceLine(const clsString& text) {
    if (OwnerGame) {
        if (GameLog) GameLog(OwnerGame, Colour, text);
        return;
    }
    clsString line(" =====>\t");
    line += Name;
    line += ":\t";
    line += text;
    EngineMessage(line);
}

}  // namespace trvChess
