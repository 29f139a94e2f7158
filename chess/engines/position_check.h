// The check of a position text from outside (the GUI, a PGN file's FEN tag)
// before an engine reads it: the engines' readers take any text and make a
// board of whatever they find, so a broken FEN would leave a board no game
// can reach.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trvChess {

// The text the engine is to read, or none when it is no position. Checked are
// the FEN fields that are given: the placement (eight ranks of eight squares,
// one king of each colour, no pawn on the first or last rank), the side to
// move ("w" or "b", the other side's king not in check), castling ("-" or
// letters of "KQkq"), the en-passant square ("-" or a square of the third or
// sixth rank) and the two counters (digits, no sign). The fields after the
// placement may be left out. What follows the fields (EPD operations, whose
// names begin with a letter) is passed on as it stands; runs of blanks
// between the fields become single blanks, as the readers expect.
std::optional<std::string> CheckedPosition(std::string_view text);

}  // namespace trvChess
