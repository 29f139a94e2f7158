// Reading one game's PGN text into the record: the tag section, then the
// movetext replayed on an engine.
#include <algorithm>
#include <string>
#include <vector>

#include "chess/engines/engine_interface.h"
#include "chess/engines/engine_velmora.h"
#include "chess/engines/move_words.h"
#include "chess/engines/tt.h"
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

}  // namespace

clsFENResult clsGame::PositionCount(int result) {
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

const char* clsGame::StopReasonText(StopReason reason) {
    switch (reason) {
        case StopReason::NoSuchMove: return "no legal move fits it";
        case StopReason::GameOver: return "the game is over before it";
        case StopReason::OpenComment: return "the comment opened there is not closed";
        case StopReason::None: break;
    }
    return "";
}

bool clsGame::Parse(const clsString& text, clsEngineInterface* engine, clsFENResults* positions, int maxPlies) {
    return Parse(torvbase::text::View(text), engine, positions, maxPlies);
}

bool clsGame::Parse(std::string_view text, clsEngineInterface* engine, clsFENResults* positions, int maxPlies,
                    std::vector<std::uint64_t>* keys, clsPositionSink* sink) {
    Result = RESULT_UNFINISHED;
    FirstMoveNumber = 0;
    Plies = 0;
    Stopped = StopInfo();

    // Tag section: the lines that begin with "[", up to the first other line;
    // "%" escape lines among them are passed over.
    std::size_t pos = 0;
    clsString fen;
    bool resultTag = false;
    while (pos < text.size() && (text[pos] == '[' || text[pos] == '%')) {
        // A line ends at LF, CR LF or a lone CR.
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos + 1, end - pos - 1);
        const bool escape = text[pos] == '%';
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n' && text[pos - 1] != '\n') ++pos;
        if (escape) continue;
        const std::size_t nameEnd = std::min(line.find_first_of(" \"]"), line.size());
        const clsString name = ToCls(line.substr(0, nameEnd));
        const clsString value = ToCls(TagValue(line.substr(nameEnd)));
        // The "Reason" tag that a "Result" tag added takes the file's reason.
        Tags.Set(name, value, name == "Reason");
        if (name == "Result") {
            ResultFromText(value);
            resultTag = true;
        }
        if (name == "FEN") fen = value;
    }
    const std::size_t movesAt = pos;
    const std::string_view moves = text.substr(pos);

    if (!engine) return moves.empty();
    engine->SetPositionText(fen.IsEmpty() ? clsString(StartFen) : fen);
    const clsFENResult count = PositionCount(Result);
    const int firstPosition = positions ? positions->Count : 0;
    // The own engine's move reader is asked directly: it lists the legal
    // moves itself, so no move count is needed before it.
    auto* own = dynamic_cast<clsVelmoraBase*>(engine);
    // Without a shared table, playing a move is all PlayMoveText does for
    // it: the move is read and played in one step, its position listed once.
    auto* velmora = dynamic_cast<clsEngineVelmora*>(engine);
    const bool oneStep = velmora && !(velmora->Share() && velmora->Share()->entries);

    // The number of the move due, from the position: the FEN's move number
    // and side, then the plies replayed.
    std::int32_t firstNumber = 1;
    bool blackFirst = false;
    if (!fen.IsEmpty()) {
        std::vector<std::string_view> fields;
        const std::string_view f = torvbase::text::View(fen);
        for (std::size_t at = 0; at < f.size();) {
            const std::size_t blank = std::min(f.find(' ', at), f.size());
            if (blank > at) fields.push_back(f.substr(at, blank - at));
            at = blank + 1;
        }
        blackFirst = fields.size() > 1 && fields[1] == "b";
        if (fields.size() > 5) firstNumber = std::max(1, torvbase::text::LeadingInt32(fields[5]));
    }
    auto stop = [&](StopReason reason, std::string_view at, std::string_view what) {
        Stopped.reason = reason;
        Stopped.offset = movesAt + static_cast<std::size_t>(at.data() - moves.data());
        Stopped.moveNumber = firstNumber + (Plies + (blackFirst ? 1 : 0)) / 2;
        Stopped.whiteMoves = engine->IsWhiteToMove();
        Stopped.move.assign(what);
        return false;
    };

    pos = 0;
    for (;;) {
        // Past the limit only a result token is still looked for.
        const bool limited = maxPlies != 0 && Plies >= maxPlies;
        if (limited && resultTag) return true;
        const pgn::Token token = pgn::NextToken(moves, pos);
        switch (token.kind) {
            case pgn::TokenKind::End:
                return true;
            case pgn::TokenKind::MoveNumber:
                if (FirstMoveNumber == 0) FirstMoveNumber = torvbase::text::LeadingInt32(token.text);
                continue;
            case pgn::TokenKind::Result:
                // The result token ends the game; without a Result tag it
                // gives the result, and the positions are counted for it.
                if (!resultTag) {
                    ResultFromText(ToCls(token.text));
                    if (positions)
                        for (int i = firstPosition; i < positions->Count; ++i)
                            if (clsFENResult* r = positions->Nodes[i] ? positions->Nodes[i]->Item : nullptr)
                                *r = PositionCount(Result);
                }
                return true;
            case pgn::TokenKind::Comment: {
                Comments.Set(clsString(Plies), ToCls(Trim(token.text, " \t\r\n")), false);
                const std::string_view opener = moves.substr(static_cast<std::size_t>(token.text.data() - moves.data()) - 1, 1);
                if (opener == "{" && token.text.data() + token.text.size() == moves.data() + moves.size()) {
                    // Its first words, on one line, tell the comment.
                    std::string first(Trim(token.text.substr(0, 24), " \t\r\n"));
                    for (char& ch : first)
                        if (static_cast<unsigned char>(ch) < ' ') ch = ' ';
                    return stop(StopReason::OpenComment, opener, "{" + first);
                }
                continue;
            }
            case pgn::TokenKind::Move:
                if (limited) continue;
                break;
            default:  // NAGs, variations, stray marks
                continue;
        }
        // A position without legal moves matches no move text: the game then
        // stops here as at any move that matches nothing.
        char buffer[16];
        const std::string_view word = NormalizeMoveWord(pgn::DropAnnotations(token.text), buffer);
        clsString before;
        if (oneStep && positions) before = engine->GetPositionText();
        if (sink) sink->Take(*engine);
        const clsString move = oneStep ? ToCls(velmora->PlayMoveFromText(word))
                               : own   ? ToCls(own->clsVelmoraCore::ParseMoveText(word, false))
                                       : engine->ParseMoveText(ToCls(word));
        if (move.IsEmpty()) {
            if (sink) sink->Drop();
            return stop(engine->Perft(1, false) == 0 ? StopReason::GameOver : StopReason::NoSuchMove, token.text,
                        token.text);
        }
        ++Plies;
        MoveText += move;
        MoveText += " ";
        if (positions) positions->Add(oneStep ? before : engine->GetPositionText(), new clsFENResult(count));
        if (!oneStep) engine->PlayMoveText(move);
        if (keys) keys->push_back(engine->GetPositionKey());
    }
}

}  // namespace trvChess
