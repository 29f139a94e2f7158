// Splitting PGN text into games in one pass.
#include "chess/games/pgn_split.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace trvChess::pgn {

namespace {

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Blanks within a line: space, tab and the other control bytes.
bool IsGap(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u <= ' ' || u == 127) && !IsLineEnd(c);
}

bool IsResultWord(std::string_view w) { return w == "1-0" || w == "0-1" || w == "1/2-1/2" || w == "*"; }

// Marks that end a word of movetext.
bool EndsWord(char c) { return IsGap(c) || IsLineEnd(c) || c == '{' || c == '}' || c == '(' || c == ')' || c == ';'; }

std::size_t LineEndFrom(std::string_view text, std::size_t pos) {
    const std::size_t at = text.find_first_of("\r\n", pos);
    return at == std::string_view::npos ? text.size() : at;
}

// Past the last byte before end that is no blank, not before from.
std::size_t ContentEnd(std::string_view text, std::size_t from, std::size_t end) {
    while (end > from && (IsGap(text[end - 1]) || IsLineEnd(text[end - 1]))) --end;
    return end;
}

}  // namespace

std::uint64_t LineEnds::Count(std::string_view text) {
    std::uint64_t n = 0;
    std::size_t from = 0;
    for (std::size_t i = LineEndFrom(text, 0); i < text.size(); i = LineEndFrom(text, i + 1)) {
        if (i > from) n += std::exchange(pendingCr_, 0);  // no LF came: each CR ended a line
        if (text[i] == '\n') {
            ++n;
            pendingCr_ = 0;
        } else {
            ++pendingCr_;
        }
        from = i + 1;
    }
    if (from < text.size()) n += std::exchange(pendingCr_, 0);
    return n;
}

std::uint64_t LinesIn(std::string_view text) {
    LineEnds ends;
    const std::uint64_t n = ends.Count(text);
    return n + ends.Pending();
}

std::size_t PastLineEnd(std::string_view text, std::size_t at) {
    std::size_t p = at;
    while (p < text.size() && text[p] == '\r') ++p;
    if (p < text.size() && text[p] == '\n') return p + 1;
    return at < text.size() && IsLineEnd(text[at]) ? at + 1 : at;
}

std::size_t EmptyLineEnd(std::string_view text, std::size_t at) {
    while (at < text.size() && IsGap(text[at])) ++at;
    return at == text.size() || IsLineEnd(text[at]) ? at : std::string_view::npos;
}

GameSplitter::GameSplitter(std::size_t pos, bool atLineStart, bool afterCR)
    : state_(atLineStart ? State::LineStart : State::Moves), p_(pos), next_(pos), crEnded_(afterCR) {}

std::size_t GameSplitter::KeepFrom() const { return start_ != npos ? start_ : p_; }

void GameSplitter::Drop(std::size_t n) {
    auto shift = [n](std::size_t& v) { v = v >= n ? v - n : 0; };
    shift(p_);
    shift(next_);
    if (start_ != npos) shift(start_);
    shift(end_);
    shift(commentAt_);
    shift(lineCommentAt_);
    if (movesAt_ != npos) shift(movesAt_);
    shift(resumedAt_);
    if (wordAt_ != npos) shift(wordAt_);
    shift(wordScan_);
    shift(closeFrom_);
    shift(closeTo_);
}

void GameSplitter::Reset() {
    start_ = npos;
    end_ = 0;
    movesAt_ = npos;
    inMoves_ = false;
    content_ = false;
    depth_ = 0;
    commentBytes_ = 0;
}

void GameSplitter::MovesBegin() {
    if (start_ == npos || inMoves_) return;
    inMoves_ = true;
    movesAt_ = p_;
}

std::string_view GameSplitter::Take(std::string_view text, std::size_t last, std::size_t next) {
    const std::string_view game = text.substr(start_, last - start_);
    openComment_ = state_ == State::Comment && commentAt_ >= start_ ? commentAt_ - start_ : npos;
    next_ = next;
    Reset();
    return game;
}

bool GameSplitter::PassedLineEndRest(char c) {
    if (!crEnded_) return false;
    // More CRs stay undecided: part of this line end when an LF follows,
    // else empty lines, which end nothing.
    if (c == '\r') {
        ++p_;
        return true;
    }
    crEnded_ = false;
    if (c != '\n') return false;
    ++p_;
    return true;
}

void GameSplitter::EndLine(char c) {
    ++p_;
    crEnded_ = c == '\r';
    state_ = state_ == State::Skip ? State::SkipLineStart : State::LineStart;
}

std::string_view GameSplitter::Cut(std::string_view text, std::size_t cut, bool skip) {
    const std::size_t from = start_;
    const std::string_view game = Take(text, ContentEnd(text, from, cut), cut);
    p_ = cut;
    wordAt_ = npos;
    crEnded_ = cut > 0 && text[cut - 1] == '\r';
    state_ = skip ? State::Skip : State::LineStart;
    return game;
}

// The scan is a state machine over the bytes: each step reads from p_ in the
// state it is in and either moves on (nullopt) or gives the result of Next.
Split GameSplitter::Next(std::string_view text, bool more, std::string_view& game) {
    if (p_ < next_) p_ = next_;
    while (p_ < text.size()) {
        std::optional<Split> done;
        switch (state_) {
            case State::LineStart: done = AtLineStart(text, game); break;
            case State::BlankRun: BlankRun(text); break;
            case State::Escape:
            case State::TagLine:
            case State::LineComment:
            case State::Skip: LineRest(text); break;
            case State::SkipLineStart: AtSkippedLineStart(text[p_]); break;
            case State::Moves: done = InMoves(text, more, game); break;
            case State::Comment: InComment(text); break;
        }
        if (done) return *done;
    }
    if (more) return Split::More;
    return AtTextEnd(text, game);
}

std::optional<Split> GameSplitter::AtLineStart(std::string_view text, std::string_view& game) {
    const char c = text[p_];
    // Empty lines (CRs that no LF followed among them) neither start a game
    // nor end its tags: blank lines between tag lines keep one game.
    if (PassedLineEndRest(c)) return std::nullopt;
    if (IsLineEnd(c)) {
        EndLine(c);
    } else if (IsGap(c)) {
        state_ = State::BlankRun;
    } else if (c == '%') {
        state_ = State::Escape;
    } else if (c == '[') {
        if (inMoves_) {
            if (content_) {
                game = Take(text, end_, p_);
                return Split::Game;
            }
            Reset();  // only comments so far: no game
        }
        if (start_ == npos) start_ = p_;
        content_ = true;
        state_ = State::TagLine;
    } else {
        MovesBegin();
        state_ = State::Moves;
    }
    return std::nullopt;
}

void GameSplitter::BlankRun(std::string_view text) {
    while (p_ < text.size() && IsGap(text[p_])) ++p_;
    if (p_ >= text.size()) return;
    if (IsLineEnd(text[p_])) {
        EndLine(text[p_]);
    } else {
        MovesBegin();
        state_ = State::Moves;
    }
}

void GameSplitter::LineRest(std::string_view text) {
    // A line's end not read yet is looked for on from the text's end.
    const std::size_t from = p_;
    p_ = LineEndFrom(text, p_);
    if (state_ == State::TagLine || state_ == State::LineComment) {
        const std::size_t content = ContentEnd(text, from, p_);
        if (content > from) end_ = std::max(end_, content);
    }
    if (p_ >= text.size()) return;
    if (state_ == State::LineComment) commentBytes_ += p_ - lineCommentAt_;
    EndLine(text[p_]);
}

void GameSplitter::AtSkippedLineStart(char c) {
    if (PassedLineEndRest(c)) return;
    if (c == '[') {
        next_ = resumedAt_ = p_;
        state_ = State::LineStart;
    } else if (IsLineEnd(c)) {
        EndLine(c);
        state_ = State::SkipLineStart;
    } else {
        state_ = State::Skip;
    }
}

std::optional<Split> GameSplitter::InMoves(std::string_view text, bool more, std::string_view& game) {
    const char c = text[p_];
    if (IsLineEnd(c)) {
        EndLine(c);
        return std::nullopt;
    }
    if (IsGap(c)) {
        ++p_;
        return std::nullopt;
    }
    if (start_ == npos) {
        start_ = p_;
        MovesBegin();
    }
    if (c == ';') {
        lineCommentAt_ = p_;
        state_ = State::LineComment;
    } else if (c == '{') {
        commentAt_ = p_;
        end_ = ++p_;
        state_ = State::Comment;
    } else if (c == '(' || c == ')' || c == '}') {
        if (c == '(') ++depth_;
        if (c == ')' && depth_ > 0) --depth_;
        end_ = ++p_;
    } else {
        return Word(text, more, game);
    }
    return std::nullopt;
}

std::optional<Split> GameSplitter::Word(std::string_view text, bool more, std::string_view& game) {
    // Its end may lie beyond the text read so far; what was scanned of it is
    // not scanned again.
    std::size_t q = wordAt_ == p_ ? wordScan_ : p_;
    while (q < text.size() && !EndsWord(text[q])) ++q;
    if (q >= text.size() && more) {
        wordAt_ = p_;
        wordScan_ = q;
        return Split::More;
    }
    const std::size_t wordStart = p_;
    wordAt_ = npos;
    content_ = true;
    end_ = p_ = q;
    if (depth_ == 0 && IsResultWord(text.substr(wordStart, q - wordStart))) {
        game = Take(text, q, q);
        return Split::Game;
    }
    return std::nullopt;
}

void GameSplitter::InComment(std::string_view text) {
    std::size_t from = p_;
    if (closeFrom_ <= from && from < closeTo_) from = closeTo_;
    const std::size_t close = text.find('}', from);
    if (closeFrom_ > p_ || closeTo_ < p_) closeFrom_ = p_;
    if (close == std::string_view::npos) {
        closeTo_ = p_ = text.size();
        return;
    }
    closeTo_ = close;
    end_ = p_ = close + 1;
    commentBytes_ += p_ - commentAt_;
    state_ = State::Moves;
}

Split GameSplitter::AtTextEnd(std::string_view text, std::string_view& game) {
    next_ = p_ = text.size();
    if (Skipping()) {
        resumedAt_ = p_;
        state_ = State::LineStart;
    }
    if (state_ == State::Comment) end_ = std::max(end_, ContentEnd(text, commentAt_ + 1, text.size()));
    if (start_ == npos || !content_) {
        Reset();
        return Split::None;
    }
    game = Take(text, end_, text.size());
    return Split::Game;
}

Split FindGame(std::string_view text, std::size_t& pos, bool more, std::string_view& game) {
    const bool afterCR = pos > 0 && text[pos - 1] == '\r';
    const bool lineStart = pos == 0 || text[pos - 1] == '\n' || afterCR ||
                           (pos == ByteOrderMark.size() && text.substr(0, pos) == ByteOrderMark);
    GameSplitter splitter(pos, lineStart, afterCR);
    const Split split = splitter.Next(text, more, game);
    if (split != Split::More) pos = splitter.Position();
    return split;
}

std::string_view NextGameText(std::string_view text, std::size_t& pos) {
    if (pos == 0 && text.substr(0, ByteOrderMark.size()) == ByteOrderMark) pos = ByteOrderMark.size();
    std::string_view game;
    return FindGame(text, pos, false, game) == Split::Game ? game : std::string_view();
}

// --- reading a file ---

void GameStream::LinesTo(std::size_t pos) {
    if (pos < counted_) return;
    if (pos > counted_) {
        lines_ += lineEnds_.Count(std::string_view(buffer_).substr(counted_, pos - counted_));
        counted_ = pos;
    }
    // CRs just before pos that no LF follows were lines.
    if (lineEnds_.Pending() > 0 && pos < buffer_.size() && buffer_[pos] != '\r' && buffer_[pos] != '\n')
        lines_ += lineEnds_.TakePending();
}

void GameStream::Compact() {
    std::size_t drop = std::min(splitter_.KeepFrom(), buffer_.size());
    // Dropping costs a move of what stays: done when at least half goes.
    if (drop < BlockBytes || drop < buffer_.size() / 2) return;
    LinesTo(drop);
    buffer_.erase(0, drop);
    bufferByte_ += drop;
    counted_ -= drop;
    splitter_.Drop(drop);
    tagCommentAt_ = tagCommentAt_ >= drop ? tagCommentAt_ - drop : std::string::npos;
    tagScan_ = tagScan_ >= drop ? tagScan_ - drop : 0;
}

void GameStream::Fill() {
    Compact();
    const std::size_t old = buffer_.size();
    buffer_.resize(old + BlockBytes);
    const std::size_t got = std::fread(buffer_.data() + old, 1, BlockBytes, file_);
    buffer_.resize(old + got);
    if (got < BlockBytes) {
        atEnd_ = true;
        failed_ = std::ferror(file_) != 0;
    }
    if (first_) {
        first_ = false;
        if (std::string_view(buffer_).substr(0, ByteOrderMark.size()) == ByteOrderMark)
            splitter_ = GameSplitter(ByteOrderMark.size(), true);
    }
}

void GameStream::NoteSkip() {
    if (!skipping_ || splitter_.Skipping()) return;
    skipped_.push_back({skipLine_, bufferByte_ + splitter_.ResumedAt() - skipByte_});
    skipping_ = false;
}

std::size_t GameStream::TagLineAfter(std::size_t from) {
    // A comment read past is searched once: the search goes on from where
    // it stopped for the same comment.
    if (tagCommentAt_ != from) {
        tagCommentAt_ = from;
        tagScan_ = from + 1;
    }
    for (std::size_t i = buffer_.find('[', tagScan_); i != std::string::npos; i = buffer_.find('[', i + 1))
        if (buffer_[i - 1] == '\n' || buffer_[i - 1] == '\r') {
            tagScan_ = i;
            return i;
        }
    tagScan_ = buffer_.size();
    return std::string::npos;
}

std::string_view GameStream::CutGame() {
    // Too long for a game: it ends before the first tag line after the place
    // where it went wrong (an open comment, or its first line), and what
    // follows is passed over when there is none. A comment that may still
    // close is read on instead.
    const bool comment = splitter_.InComment();
    std::size_t cut = TagLineAfter(comment ? splitter_.CommentAt() : splitter_.WhereMovesBegan());
    if (cut == std::string::npos) {
        if (comment) return {};
        cut = buffer_.size();
    }
    tagCommentAt_ = std::string::npos;
    const bool skip = cut == buffer_.size();
    const std::size_t start = splitter_.GameStart();
    const std::string_view game = splitter_.Cut(buffer_, cut, skip);
    LinesTo(start);
    gameLine_ = lines_;
    gameByte_ = bufferByte_ + start;
    if (skip) {
        LinesTo(cut);
        skipping_ = true;
        skipLine_ = lines_;
        skipByte_ = bufferByte_ + cut;
    }
    return game;
}

std::string_view GameStream::Next() {
    if (!file_) return {};
    for (;;) {
        std::string_view game;
        const Split split = splitter_.Next(buffer_, !atEnd_, game);
        NoteSkip();
        if (split == Split::None) return {};
        if (split == Split::Game) {
            const std::size_t at = static_cast<std::size_t>(game.data() - buffer_.data());
            LinesTo(at);
            gameLine_ = lines_;
            gameByte_ = bufferByte_ + at;
            return game;
        }
        // Comments that ended are read past, whatever their length; a ";"
        // comment is read to its line end.
        if (splitter_.GameBegun() &&
            buffer_.size() - splitter_.KeepFrom() - splitter_.CommentBytes() > MaxGameBytes &&
            !splitter_.InLineComment()) {
            game = CutGame();
            if (!game.empty()) return game;
            if (splitter_.GameBegun()) Fill();  // a long comment, read on
            continue;
        }
        Fill();
    }
}

}  // namespace trvChess::pgn
