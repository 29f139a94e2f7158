#pragma once
// The console lines of a tournament and its games. They are written as they
// stand (log lines, "# " notes); when the program speaks UCI every line
// becomes an engine message, "info string ...", since a UCI GUI reads no
// other line from an engine (the console writer's UCI note form).

#include "torvbase/clsstring.h"

namespace torvbase {
class clsTSafeOutput;
}

namespace trvChess {

class clsTourneyConsole {
public:
    clsTourneyConsole() = default;
    clsTourneyConsole(torvbase::clsTSafeOutput* output, bool uci) : output_(output), uci_(uci) {}

    // Writes text, which may hold several lines. In UCI mode a leading "#"
    // and the blank or tab after it are dropped from each line.
    void Say(const torvbase::clsString& text) const;

    bool SpeaksUci() const { return uci_; }

private:
    torvbase::clsTSafeOutput* output_ = nullptr;
    bool uci_ = false;
};

}  // namespace trvChess
