/*
 * Hands tournament text to the output, as written or in UCI form.
 */
#include "chess/games/tourney_console.h"

#include "torvbase/clstsafeoutput.h"

namespace trvChess {

// Without an output the text is dropped.
void clsTourneyConsole::Say(const torvbase::clsString& text) const {
    if (output_) output_->Note(text, uci_ ? torvbase::NoteForm::UciInfo : torvbase::NoteForm::AsWritten);
}

}  // namespace trvChess
