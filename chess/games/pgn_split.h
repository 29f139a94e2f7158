#pragma once
// Splitting PGN text into games: where one game's text ends and the next
// begins, over a whole text or a text read a block at a time.

#include <cstddef>
#include <string_view>

namespace trvChess::pgn {

enum class Split { Game,
                   None,
                   More };

// The next game from pos: its tag lines and its movetext. The game ends after
// a result token outside comments and variations, before a tag line that
// follows movetext, or at the end of the text. A "[" line inside a "{...}"
// comment is part of the comment. Empty lines and "%" escape lines (column 1)
// between games are passed over; a stretch that holds nothing but comments is
// no game. Game: game is set and pos moved past it; None: no game is left.
// With more set the text may go on: a game not yet ended at the end of the
// text gives More, pos and game unchanged.
Split FindGame(std::string_view text, std::size_t& pos, bool more, std::string_view& game);

// FindGame over a whole text, a byte-order mark at its start passed over;
// empty when no game is left.
std::string_view NextGameText(std::string_view text, std::size_t& pos);

// The UTF-8 byte-order mark a text may start with.
inline constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace trvChess::pgn
