#include "chess/games/tourney_console.h"

#include "torvbase/clstsafeoutput.h"
#include "torvbase/text.h"

namespace trvChess {

torvbase::clsString clsTourneyConsole::Line(std::string_view line) const {
    if (!uci_) return torvbase::text::ToCls(line);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line[0] == '#')
        line.remove_prefix(line.size() > 1 && torvbase::text::IsBlank(line[1]) ? 2 : 1);
    return torvbase::clsString("info string ") + torvbase::text::ToCls(line);
}

void clsTourneyConsole::Say(const torvbase::clsString& text) const {
    if (!output_) return;
    if (!uci_) {
        output_->Write(text);
        return;
    }
    std::string_view rest = torvbase::text::View(text);
    // A text that ends in a line end has no further line after it.
    if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
    for (;;) {
        const std::size_t end = rest.find('\n');
        output_->Write(Line(rest.substr(0, end)));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
}

}  // namespace trvChess
