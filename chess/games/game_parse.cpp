// Reading one game's PGN text into the record: the tag section, then the
// movetext replayed on an engine.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "chess/engines/engine_interface.h"
#include "chess/engines/engine_velmora.h"
#include "chess/engines/move_words.h"
#include "chess/engines/position_check.h"
#include "chess/engines/tt.h"
#include "chess/engines/velmora_base.h"
#include "chess/games/game.h"
#include "chess/games/pgn_split.h"
#include "chess/games/pgn_tokens.h"
#include "torvbase/text.h"

namespace trvChess {

using torvbase::ascii::IsDigit;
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

// What the tag section gives the replay.
struct TagSection {
    std::size_t movesAt = 0;  // where the movetext begins
    std::string fen;          // of the FEN tag, empty when none
    std::size_t fenAt = 0;    // where its tag line begins
    bool resultTag = false;
};

// The tag section: the lines that begin with "[", up to the first line of
// movetext; "%" escape lines and empty lines among them are passed over. The
// tags go into the record, a Result tag sets its result.
TagSection ReadTags(std::string_view text, clsGame& game) {
    TagSection tags;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const bool escape = text[pos] == '%';
        if (!escape && text[pos] != '[') {
            const std::size_t empty = pgn::EmptyLineEnd(text, pos);
            if (empty == std::string_view::npos) break;
            pos = pgn::PastLineEnd(text, empty);
            continue;
        }
        // A line ends as the splitter ends it: LF, CRs and an LF, or a lone CR.
        const std::size_t lineAt = pos;
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos + 1, end - pos - 1);
        pos = pgn::PastLineEnd(text, end);
        if (escape) continue;
        const std::size_t nameEnd = std::min(line.find_first_of(" \"]"), line.size());
        const clsString name = ToCls(line.substr(0, nameEnd));
        const std::string value = TagValue(line.substr(nameEnd));
        // The "Reason" tag that a "Result" tag added takes the file's reason.
        game.Tags.Set(name, ToCls(value), name == "Reason");
        if (name == "Result") {
            game.ResultFromText(ToCls(value));
            tags.resultTag = true;
        }
        if (name == "FEN") {
            tags.fen = value;
            tags.fenAt = lineAt;
        }
    }
    tags.movesAt = pos;
    return tags;
}

// The replay of a game's movetext on an engine, move by move.
class Replay {
public:
    Replay(clsGame& game, std::string_view moves, std::size_t movesAt, clsEngineInterface& engine,
           clsFENResults* positions, std::vector<std::uint64_t>* keys, clsPositionSink* sink)
        : game_(game), moves_(moves), movesAt_(movesAt), engine_(engine), positions_(positions), keys_(keys), sink_(sink), own_(dynamic_cast<clsVelmoraBase*>(&engine)), velmora_(dynamic_cast<clsEngineVelmora*>(&engine)) {
        // Without a shared table, playing a move is all PlayMoveText does for
        // the own engine: the move is read and played in one step, its
        // position listed once. Its move reader is asked directly: it lists
        // the legal moves itself, so no move count is needed before it.
        oneStep_ = velmora_ && !(velmora_->Share() && velmora_->Share()->entries);
    }

    // The position of the FEN tag (the start position without one) set on
    // the engine; false, the game stopped, when the tag holds no position.
    bool Start(const TagSection& tags, std::string_view text);
    // The movetext replayed up to its end, a result token or maxPlies.
    bool Run(int maxPlies, bool resultTag);

private:
    bool Stop(clsGame::StopReason reason, std::size_t offset, std::string_view what);
    bool StopAt(clsGame::StopReason reason, std::string_view at, std::string_view what) {
        return Stop(reason, movesAt_ + static_cast<std::size_t>(at.data() - moves_.data()), what);
    }
    // False when the move text fits no legal move (the game then stops).
    bool Play(std::string_view text);
    void TakeResultToken(std::string_view text);

    clsGame& game_;
    std::string_view moves_;
    std::size_t movesAt_;
    clsEngineInterface& engine_;
    clsFENResults* positions_;
    std::vector<std::uint64_t>* keys_;
    clsPositionSink* sink_;
    clsVelmoraBase* own_;
    clsEngineVelmora* velmora_;
    bool oneStep_ = false;
    clsFENResult count_{};
    int firstPosition_ = 0;
    // The number of the move due, from the position: the FEN's move number
    // and side, then the plies replayed.
    std::int32_t firstNumber_ = 1;
    bool blackFirst_ = false;
};

bool Replay::Stop(clsGame::StopReason reason, std::size_t offset, std::string_view what) {
    clsGame::StopInfo& stop = game_.Stopped;
    stop.reason = reason;
    stop.offset = offset;
    stop.moveNumber = firstNumber_ + (game_.Plies + (blackFirst_ ? 1 : 0)) / 2;
    stop.whiteMoves = engine_.IsWhiteToMove();
    stop.move.assign(what);
    return false;
}

bool Replay::Start(const TagSection& tags, std::string_view text) {
    count_ = clsGame::PositionCount(game_.Result);
    firstPosition_ = positions_ ? positions_->Count : 0;
    if (tags.fen.empty()) {
        engine_.SetPositionText(clsString(StartFen));
        return true;
    }
    // A broken FEN would give a board no game reaches: the game is skipped.
    // A game's moves are numbered from 1, so a move number 0 is broken too.
    const std::optional<std::string> fen = CheckedPosition(tags.fen);
    const std::vector<std::string_view> fields = fen ? torvbase::text::Words(*fen) : std::vector<std::string_view>{};
    const bool counters = fields.size() > 5 && IsDigit(fields[4][0]) && IsDigit(fields[5][0]);
    if (!fen || (counters && torvbase::text::LeadingInt32(fields[5]) < 1)) {
        constexpr std::size_t shown = 80;
        const std::string_view given(tags.fen);
        Stop(clsGame::StopReason::BadPosition, std::min(tags.fenAt, text.size()),
             given.size() > shown ? std::string(given.substr(0, shown)) + "..." : std::string(given));
        game_.Stopped.moveNumber = 0;
        return false;
    }
    engine_.SetPositionText(ToCls(*fen));
    blackFirst_ = fields.size() > 1 && fields[1] == "b";
    if (counters) firstNumber_ = torvbase::text::LeadingInt32(fields[5]);
    return true;
}

void Replay::TakeResultToken(std::string_view text) {
    // Without a Result tag the token gives the result, and the positions
    // are counted for it.
    game_.ResultFromText(ToCls(text));
    if (!positions_) return;
    for (int i = firstPosition_; i < positions_->Count; ++i)
        if (clsFENResult* r = positions_->Nodes[i] ? positions_->Nodes[i]->Item : nullptr)
            *r = clsGame::PositionCount(game_.Result);
}

bool Replay::Play(std::string_view text) {
    // A position without legal moves matches no move text: the game then
    // stops here as at any move that matches nothing.
    char buffer[16];
    const std::string_view word = NormalizeMoveWord(pgn::DropAnnotations(text), buffer);
    clsString before;
    if (oneStep_ && positions_) before = engine_.GetPositionText();
    if (sink_) sink_->Take(engine_);
    const clsString move = oneStep_ ? ToCls(velmora_->PlayMoveFromText(word))
                           : own_   ? ToCls(own_->clsVelmoraCore::ParseMoveText(word, false))
                                    : engine_.ParseMoveText(ToCls(word));
    if (move.IsEmpty()) {
        if (sink_) sink_->Drop();
        return StopAt(engine_.Perft(1, false) == 0 ? clsGame::StopReason::GameOver : clsGame::StopReason::NoSuchMove,
                      text, text);
    }
    ++game_.Plies;
    game_.MoveText += move;
    game_.MoveText += " ";
    if (positions_) positions_->Add(oneStep_ ? before : engine_.GetPositionText(), new clsFENResult(count_));
    if (!oneStep_) engine_.PlayMoveText(move);
    if (keys_) keys_->push_back(engine_.GetPositionKey());
    return true;
}

bool Replay::Run(int maxPlies, bool resultTag) {
    for (std::size_t pos = 0;;) {
        // Past the limit only a result token is still looked for.
        const bool limited = maxPlies != 0 && game_.Plies >= maxPlies;
        if (limited && resultTag) return true;
        const pgn::Token token = pgn::NextToken(moves_, pos);
        switch (token.kind) {
            case pgn::TokenKind::End:
                return true;
            case pgn::TokenKind::MoveNumber:
                if (game_.FirstMoveNumber == 0) game_.FirstMoveNumber = torvbase::text::LeadingInt32(token.text);
                continue;
            case pgn::TokenKind::Result:
                if (!resultTag) TakeResultToken(token.text);
                return true;
            case pgn::TokenKind::Comment: {
                game_.Comments.Set(clsString(game_.Plies), ToCls(Trim(token.text, " \t\r\n")), false);
                const std::string_view opener =
                    moves_.substr(static_cast<std::size_t>(token.text.data() - moves_.data()) - 1, 1);
                if (opener == "{" && token.text.data() + token.text.size() == moves_.data() + moves_.size())
                    return StopAt(clsGame::StopReason::OpenComment, opener, clsGame::OpenCommentWords(token.text));
                continue;
            }
            case pgn::TokenKind::Move:
                if (limited) continue;
                if (!Play(token.text)) return false;
                continue;
            default:  // NAGs, variations, stray marks
                continue;
        }
    }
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
        case StopReason::BadPosition: return "its FEN tag is no position";
        case StopReason::None: break;
    }
    return "";
}

std::string clsGame::OpenCommentWords(std::string_view comment) {
    std::string first(Trim(comment.substr(0, 24), " \t\r\n"));
    for (char& ch : first)
        if (static_cast<unsigned char>(ch) < ' ') ch = ' ';
    return "{" + first;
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
    const TagSection tags = ReadTags(text, *this);
    const std::string_view moves = text.substr(tags.movesAt);
    if (!engine) return moves.empty();
    Replay replay(*this, moves, tags.movesAt, *engine, positions, keys, sink);
    return replay.Start(tags, text) && replay.Run(maxPlies, tags.resultTag);
}

}  // namespace trvChess
