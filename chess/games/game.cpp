// The game record: clearing, results and their texts, PGN text.
#include "chess/games/game.h"

#include <string>

#include "torvbase/text.h"

namespace trvChess {

using torvbase::clsString;
using torvbase::text::EqualsNoCase;
using torvbase::text::View;

namespace {

struct ReasonName {
    int bits;  // all of them set
    const char* text;
};

// ReasonText takes the first row whose bits are all set, so order matters. The combined forfeit
// row must stand before the rows of its single flags, or such a draw would read just "forfeit".
constexpr ReasonName ReasonNames[] = {
    {RESULT_UNFINISHED, "?"},
    {RESULT_MATE, "mate"},
    // The time ran out against a side that cannot mate: a draw.
    {RESULT_FORFEIT | RESULT_INSUFFICIENT, "forfeit against insufficient material"},
    {RESULT_FORFEIT, "forfeit"},
    {RESULT_RESIGN, "resign"},
    {RESULT_ADJUDICATION, "adjudication"},
    {RESULT_ILLEGAL_MOVE, "illegal move"},
    {RESULT_FIFTY_MOVES, "50 moves"},
    {RESULT_REPETITION, "triple repetition"},
    {RESULT_STALEMATE, "stalemate"},
    {RESULT_INSUFFICIENT, "insufficient material"},
    {RESULT_CRASHED, "engine crashed"},
    {RESULT_ABORTED, "game aborted"},
};

// A PGN string token: quote and backslash escaped with a backslash.
void AppendPgnString(std::string& out, std::string_view value) {
    out += '"';
    for (char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

}  // namespace

// Result is written directly here, not through SetResult, so tags kept by keepTags still show the
// old result and reason. Stopped is left as it was; Parse resets it on its own.
void clsGame::Clear(bool keepTags) {
    FirstMoveNumber = 0;
    Plies = 0;
    if (!keepTags) Tags.Clear(true);
    MoveText.Clear();
    Comments.Clear(true);
    Result = RESULT_UNFINISHED;
}

// Recognised text goes through SetResult and so rewrites the tags as well. Other text changes only
// the flags and leaves the tags alone.
int clsGame::ResultFromText(const clsString& text) {
    Result = RESULT_UNFINISHED;
    if (text == "1/2-1/2")
        SetResult(RESULT_DRAW);
    else if (text == "1-0")
        SetResult(ResultWhiteWins);
    else if (text == "0-1")
        SetResult(ResultBlackWins);
    else if (text == "?")
        SetResult(RESULT_UNFINISHED);
    else if (text == "*")
        SetResult(RESULT_ABORTED);
    return Result;
}

void clsGame::SetResult(int flags) {
    // The flags must be stored first, because both tag texts are computed from Result.
    Result = flags;
    Tags.Set("Result", ResultText(), true);
    Tags.Set("Reason", ReasonText(), true);
}

// The flags are tested in order, so unfinished hides any outcome set with it. Flags 6 read "1-0"
// and 10 read "0-1"; flags that fit no case give an empty text.
clsString clsGame::ResultText() const {
    if (Result & RESULT_UNFINISHED) return "?";
    if (Result & RESULT_DRAW) return "1/2-1/2";
    if (Result & RESULT_DECISIVE) return (Result & RESULT_BLACK_WON) ? "0-1" : "1-0";
    if (Result & RESULT_ABORTED) return "*";
    return clsString();
}

clsString clsGame::ReasonText() const {
    for (const ReasonName& r : ReasonNames)
        if ((Result & r.bits) == r.bits) return r.text;
    return clsString();
}

// Differs from ResultText where PGN has no token of its own: an unfinished game gives "*" instead
// of "?", and so do flags that fit no case.
const char* clsGame::ResultToken() const {
    if (Result & RESULT_UNFINISHED) return "*";
    if (Result & RESULT_DRAW) return "1/2-1/2";
    if (Result & RESULT_DECISIVE) return (Result & RESULT_BLACK_WON) ? "0-1" : "1-0";
    return "*";
}

clsString clsGame::ToPGN() const {
    const char* token = ResultToken();
    std::string out;
    // An estimate of 64 bytes per tag that only saves regrowth; longer tags still fit.
    out.reserve(static_cast<size_t>(MoveText.Length()) + 64 * static_cast<size_t>(Tags.GetCount()) + 16);
    // Tags are written in their stored order and none is added, so a record without a Result tag
    // shows its result only in the closing token.
    for (int i = 0; i < Tags.GetCount(); ++i) {
        const auto* node = Tags.GetNodeAt(i);
        if (!node || !node->Key) continue;
        const clsString name = node->Key->AsString();
        out += '[';
        out += View(name);
        out += ' ';
        // The tag agrees with the token: a game that is not over reads "*".
        if (EqualsNoCase(View(name), "Result"))
            AppendPgnString(out, token);
        else
            AppendPgnString(out, node->Item ? View(*node->Item) : std::string_view());
        out += "]\r\n";
    }
    out += "\r\n";
    out += View(MoveText);
    // Recorded moves already end in a blank, and with no moves the text ends in a line feed. Only
    // move text ending otherwise needs a blank to keep the token apart from the last word.
    if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
    out += token;
    out += "\r\n";
    clsString text;
    // The length is passed explicitly, so the copy does not depend on a terminating zero.
    text.Assign(static_cast<int>(out.size()), out.data());
    return text;
}

}  // namespace trvChess
