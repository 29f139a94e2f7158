#pragma once
// Move text of any engine: a text as typed (e4, Nf3, exd8=Q+, O-O, e2e4)
// split into a pattern of the long form (Pe2-e4, Ng1xPf3, Pd7xRe8=q) with
// what is unknown left open, and the long texts that fit a pattern.

#include <string>
#include <string_view>
#include <vector>

namespace trvChess {

// The long-form pattern of a move text; empty when it names no move.
std::string SplitMoveText(std::string_view text);

// Whether a pattern of SplitMoveText fits a long text, the coordinate text of
// a long text (e7e8q), and the coordinates of the first candidate that fits
// (coordinate patterns are tried as captures too).
bool LongTextFits(std::string_view pattern, std::string_view longText);
std::string LongTextToCoordinates(std::string_view longText);
std::string MatchLongTexts(std::string_view pattern, const std::vector<std::string>& longTexts);

}  // namespace trvChess
