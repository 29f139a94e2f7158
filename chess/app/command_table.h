// The command tables of the front end. The UCI and XBoard handlers and the console
// dispatcher each keep their words in one constexpr table of rows, a word and
// the function that handles it; a line's first word finds its row, ignoring
// case, and a word no row holds goes on to the next handler.
#pragma once

#include <span>
#include <string_view>

#include "torvbase/clsstring.h"
#include "torvbase/text.h"

namespace trvChess {

class clsChessApplication;

// A command line as the handlers take it: the first word and the rest after
// its blank.
struct CommandLine {
    const torvbase::clsString& Word;
    const torvbase::clsString& Rest;
};

// One row: the word and its handler, which returns a handler result.
struct CommandEntry {
    std::string_view Word;
    int (*Run)(clsChessApplication& app, const CommandLine& line);
};

// The row of the word, or null.
inline const CommandEntry* FindCommand(std::span<const CommandEntry> rows, std::string_view word) {
    for (const CommandEntry& row : rows)
        if (torvbase::text::EqualsNoCase(row.Word, word))
            return &row;
    return nullptr;
}

}  // namespace trvChess
