// Small text helpers of the front end: splitting command lines into words,
// clock texts, move text forms and the fixed protocol texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "torvbase/text.h"

namespace trvChess::apptext {

// The shared helpers of the base library, under the names the front end uses.
using torvbase::text::EqualsNoCase;
using torvbase::text::LeadingInt;
using torvbase::text::LeadingInt32;
using torvbase::text::StartsWithNoCase;
using torvbase::text::ToLower;
using torvbase::text::Trim;

// The word splitter of the base library: SplitFirstWord divides at the first
// blank, Words gives the words between runs of blanks.
using torvbase::text::SplitFirstWord;
using torvbase::text::Words;

// Reads words one at a time with SplitFirstWord; two blanks in a row give an
// empty word.  Rest() is the unread text, unchanged.
class WordReader {
public:
    explicit WordReader(std::string_view text) : m_text(text) {}
    // The next word; empty when the words ran out (see AtEnd).
    std::string Next();
    bool AtEnd() const { return m_done; }
    std::string Rest() const;

private:
    std::string m_text;
    size_t m_pos = 0;
    bool m_done = false;
};

// Minutes, or minutes and seconds separated by ":" ("5" -> 300, "0:30" -> 30,
// "2:30" -> 150); no number gives 0.
int64_t ClockToSeconds(std::string_view text);

// Text before / after a keyword found as a text anywhere, ignoring case
// ("moves" in a position command).  Missing keyword: whole text / empty.
std::pair<std::string, std::string> SplitAtKeyword(std::string_view text, std::string_view keyword);

// Name and value of "name <n> value <v>" (setoption); each trimmed.
std::pair<std::string, std::string> OptionNameValue(std::string_view rest);

// The coordinate form both protocols send: "e7e8=q" and "e7e8Q" become
// "e7e8q"; a trailing illegality mark is dropped.  Other texts unchanged.
std::string ProtocolMoveText(std::string_view move);
// The same form of a move text of the engines' type.
torvbase::clsString ProtocolMove(const torvbase::clsString& move);

// From square, to square and promotion of a coordinate move in any of the
// accepted forms, lower-cased; used to compare two move texts.
std::string MoveKey(std::string_view move);

// Side to move of a FEN text: true for White (a missing field counts as White).
bool FenWhiteToMove(std::string_view fen);

// The quote character around the text, inner ones doubled (clsString::Quote).
std::string Quote(std::string_view text, char quote = '"');

// Two digits at least (a leading zero below 10).
std::string TwoDigits(int64_t value);

// The one XBoard "feature" line announced on "protover": the pairs in their
// fixed order with the engine's name quoted (inner quotes doubled).
std::string XBoardFeatureLine(std::string_view engineName);

}  // namespace trvChess::apptext
