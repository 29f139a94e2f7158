// Reading one game's PGN text into the record: the tag section, then the
// movetext replayed on an engine.
#include <algorithm>
#include <string>

#include "chess/engines/engine_interface.h"
#include "chess/engines/velmora_base.h"
#include "chess/games/game.h"
#include "chess/games/pgn_tokens.h"
#include "torvbase/text.h"

namespace trvChess {

using torvbase::clsString;
using torvbase::text::ToCls;
using torvbase::text::Trim;

namespace {

// The value of a tag line after its name: the text in the first pair of
// double quotes, "\"" and "\\" read as escapes; an unclosed value runs to
// the end of the line; no quote gives the empty value.
std::string TagValue(std::string_view rest) {
    std::string value;
    const std::size_t open = rest.find('"');
    if (open == std::string_view::npos) return value;
    for (std::size_t i = open + 1; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '"') break;
        if (c == '\\' && i + 1 < rest.size() && (rest[i + 1] == '"' || rest[i + 1] == '\\')) {
            value += rest[++i];
            continue;
        }
        value += c;
    }
    return value;
}

// The counters of a position for the game's result.
clsFENResult CountFor(int result) {
    clsFENResult r;
    switch (result & ResultMaskPositions) {
        case ResultWhiteWins: r.White = 1; break;
        case RESULT_DRAW: r.Draw = 1; break;
        case ResultBlackWins: r.Black = 1; break;
        case RESULT_ABORTED: r.Open = 1; break;
        default: break;
    }
    return r;
}

}  // namespace

bool clsGame::Parse(const clsString& text, clsEngineInterface* engine, clsFENResults* positions, int maxPlies) {
    return Parse(torvbase::text::View(text), engine, positions, maxPlies);
}

bool clsGame::Parse(std::string_view text, clsEngineInterface* engine, clsFENResults* positions, int maxPlies,
                    std::vector<std::uint64_t>* keys) {
    Result = RESULT_UNFINISHED;
    FirstMoveNumber = 0;
    Plies = 0;

    // Tag section: the lines that begin with "[", up to the first other line.
    std::size_t pos = 0;
    clsString fen;
    while (pos < text.size() && text[pos] == '[') {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos + 1, end - pos - 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = end < text.size() ? end + 1 : end;
        const std::size_t nameEnd = std::min(line.find_first_of(" \"]"), line.size());
        const clsString name = ToCls(line.substr(0, nameEnd));
        const clsString value = ToCls(TagValue(line.substr(nameEnd)));
        // The "Reason" tag that a "Result" tag added takes the file's reason.
        Tags.Set(name, value, name == "Reason");
        if (name == "Result") ResultFromText(value);
        if (name == "FEN") fen = value;
    }
    const std::string_view moves = text.substr(pos);

    if (!engine) return moves.empty();
    engine->SetPositionText(fen.IsEmpty() ? clsString(StartFen) : fen);
    const clsFENResult count = CountFor(Result);
    // The own engine's move reader is asked directly: it lists the legal
    // moves itself, so no move count is needed before it.
    auto* own = dynamic_cast<clsVelmoraBase*>(engine);

    pos = 0;
    for (;;) {
        if (maxPlies != 0 && Plies >= maxPlies) return true;
        const pgn::Token token = pgn::NextToken(moves, pos);
        switch (token.kind) {
            case pgn::TokenKind::End:
                return true;
            case pgn::TokenKind::MoveNumber:
                if (FirstMoveNumber == 0) FirstMoveNumber = torvbase::text::LeadingInt32(token.text);
                continue;
            case pgn::TokenKind::Comment:
                Comments.Set(clsString(Plies), ToCls(Trim(token.text, " \t\r\n")), false);
                continue;
            case pgn::TokenKind::Move:
                break;
            default:  // results, NAGs, variations, stray marks
                continue;
        }
        // A position without legal moves matches no move text: the game then
        // stops here as at any move that matches nothing.
        char buffer[16];
        const std::string_view word = pgn::CleanMove(token.text, buffer);
        const clsString move = own ? ToCls(own->clsVelmoraCore::ParseMoveText(word, false))
                                   : engine->ParseMoveText(ToCls(word));
        if (move.IsEmpty()) return false;
        ++Plies;
        MoveText += move;
        MoveText += " ";
        if (positions) positions->Add(engine->GetPositionText(), new clsFENResult(count));
        engine->PlayMoveText(move);
        if (keys) keys->push_back(engine->GetPositionKey());
    }
}

}  // namespace trvChess
