#pragma once
// Splitting PGN text into games as it is read: one pass over the bytes, every
// byte looked at a bounded number of times whatever the text holds, and only
// the game being read kept.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trvChess::pgn {

enum class Split { Game,
                   None,
                   More };

// The games of a text that may grow at its end. A game ends after a result
// token outside comments and variations, before a tag line that follows
// movetext, or at the end of the text. A "[" line inside a "{...}" comment
// is part of the comment. Empty lines and "%" escape lines (column 1)
// between games are passed over; a stretch that holds nothing but comments
// is no game. A line ends at LF, at CRs and the LF after them (CR LF, and
// CR CR LF of a CR LF file converted once more) or at a lone CR.
class GameSplitter {
public:
    // Scanning starts at pos; atLineStart: pos is at column 1; afterCR: the
    // line before ended with a CR (an LF at pos belongs to it).
    explicit GameSplitter(std::size_t pos = 0, bool atLineStart = true, bool afterCR = false);

    // The next game of text (the same text as before, perhaps longer, its
    // first Dropped bytes gone). With more set the text may go on: a game
    // not yet ended at the end of the text gives More and is looked for on
    // from where the scan stopped. Game: game is set; None: no game is left.
    Split Next(std::string_view text, bool more, std::string_view& game);

    // Where the text after the last game begins.
    std::size_t Position() const { return next_; }
    // The first byte still needed: the start of the game being read, or the
    // scan position when no game has begun.
    std::size_t KeepFrom() const;
    // The first n bytes of the text are gone (n at most KeepFrom).
    void Drop(std::size_t n);

    bool GameBegun() const { return start_ != npos; }
    std::size_t GameStart() const { return start_; }
    bool InComment() const { return state_ == State::Comment; }
    std::size_t CommentAt() const { return commentAt_; }
    // In a ";" comment, which ends at its line end.
    bool InLineComment() const { return state_ == State::LineComment; }
    // The bytes of the comments of the game being read that have ended.
    std::size_t CommentBytes() const { return commentBytes_; }
    // Where a "{" comment left open at the end of the last game taken
    // begins in its text; npos when it has none.
    std::size_t OpenCommentIn() const { return openComment_; }
    // Where the game's movetext began (its start when it has none yet).
    std::size_t WhereMovesBegan() const { return movesAt_ != npos ? movesAt_ : start_; }

    // The game being read is taken as ending at cut (its text is
    // text[GameStart(), cut)); the scan goes on at cut, at column 1 there.
    // With skip set, the text after cut is passed over up to the next
    // line that begins with "[".
    std::string_view Cut(std::string_view text, std::size_t cut, bool skip);
    bool Skipping() const { return state_ == State::Skip || state_ == State::SkipLineStart; }
    // Where the text passed over last ended.
    std::size_t ResumedAt() const { return resumedAt_; }

private:
    static constexpr std::size_t npos = std::string_view::npos;
    enum class State { LineStart,
                       BlankRun,
                       Escape,
                       TagLine,
                       Moves,
                       Comment,
                       LineComment,
                       Skip,
                       SkipLineStart };

    // The steps of Next, one per state; a result ends Next.
    std::optional<Split> AtLineStart(std::string_view text, std::string_view& game);
    void BlankRun(std::string_view text);
    void LineRest(std::string_view text);  // of an escape, tag, ";" or skipped line
    void AtSkippedLineStart(char c);
    std::optional<Split> InMoves(std::string_view text, bool more, std::string_view& game);
    std::optional<Split> Word(std::string_view text, bool more, std::string_view& game);
    void InComment(std::string_view text);
    Split AtTextEnd(std::string_view text, std::string_view& game);

    std::string_view Take(std::string_view text, std::size_t last, std::size_t next);
    void EndLine(char c);
    // At a line's start after a CR: true when c, a CR or LF that may belong
    // to that line end, is passed over.
    bool PassedLineEndRest(char c);
    void Reset();
    void MovesBegin();  // movetext met (for a game begun)

    State state_;
    std::size_t p_;             // scan position
    std::size_t next_;          // after the last game
    std::size_t start_ = npos;  // of the game being read
    std::size_t end_ = 0;       // of its text so far
    std::size_t commentAt_ = 0;
    std::size_t lineCommentAt_ = 0;
    std::size_t commentBytes_ = 0;
    std::size_t movesAt_ = npos;
    std::size_t resumedAt_ = 0;
    std::size_t openComment_ = npos;  // of the last game taken
    std::size_t wordAt_ = npos;       // a word being read at the end of the text
    std::size_t wordScan_ = 0;
    // No "}" stands in [closeFrom_, closeTo_): a comment left open is never
    // searched twice.
    std::size_t closeFrom_ = 0;
    std::size_t closeTo_ = 0;
    int depth_ = 0;  // of variations
    bool inMoves_ = false;
    bool content_ = false;  // a tag or a word met, not only comments
    bool crEnded_ = false;  // the last line ended with CR: an LF now is part of it
};

// The UTF-8 byte-order mark a text may start with.
inline constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// The next game of a text from pos (as GameSplitter reads it), pos moved past
// it. With more set, a game not yet ended at the end of the text gives More,
// pos and game unchanged.
Split FindGame(std::string_view text, std::size_t& pos, bool more, std::string_view& game);

// FindGame over a whole text, a byte-order mark at its start passed over;
// empty when no game is left.
std::string_view NextGameText(std::string_view text, std::size_t& pos);

// Lines ended in a text: an LF with the CRs before it ends one, and so does
// each CR that no LF follows (at the text's end too).
std::uint64_t LinesIn(std::string_view text);

// The same count over a text read in pieces: CRs at the end of a piece wait
// for the byte after them.
class LineEnds {
public:
    // The lines that the piece (the text after the pieces before) ends.
    std::uint64_t Count(std::string_view piece);
    // CRs at the end of the pieces counted, not yet known as lines.
    std::uint64_t Pending() const { return pendingCr_; }
    // Those CRs are lines (a byte that is no line end follows them).
    std::uint64_t TakePending() { return std::exchange(pendingCr_, 0); }

private:
    std::uint64_t pendingCr_ = 0;
};

// Past the line end at text[at] (a CR or LF): the CRs and the LF after them,
// else the one CR. at itself when no line end stands there.
std::size_t PastLineEnd(std::string_view text, std::size_t at);

// Where the line from at ends (its line end, or the text's end) when it
// holds blanks alone or nothing; npos when it holds more.
std::size_t EmptyLineEnd(std::string_view text, std::size_t at);

// The games of a file, read a block at a time. Memory holds one game and a
// block: a game whose text outside its comments grows past MaxGameBytes is
// cut. A "{" comment still open then ends before the next tag line after it,
// and is read on while none has come; a ";" comment is read on to its line
// end (a comment that ends, of any length, stays in its game); other text (a
// file of something else) ends at the first tag line after the game's
// movetext began, or is cut there and the rest passed over to the next tag
// line.
class GameStream {
public:
    explicit GameStream(std::FILE* file) : file_(file) {}

    // The next game's text, valid until the next call; empty when none is left.
    std::string_view Next();
    bool Failed() const { return failed_; }
    // Where a "{" comment never closed begins in the last game's text;
    // npos when it has none.
    std::size_t OpenCommentIn() const { return splitter_.OpenCommentIn(); }

    // The file line (1 for the first) and byte where the last game begins.
    std::uint64_t GameLine() const { return gameLine_; }
    std::uint64_t GameByte() const { return gameByte_; }

    // Stretches passed over after a game cut at MaxGameBytes.
    struct Skipped {
        std::uint64_t line = 0;  // where the stretch began
        std::uint64_t bytes = 0;
    };
    const std::vector<Skipped>& PassedOver() const { return skipped_; }

    static constexpr std::size_t MaxGameBytes = std::size_t{16} << 20;
    static constexpr std::size_t BlockBytes = std::size_t{1} << 16;

private:
    void Fill();
    void Compact();
    void LinesTo(std::size_t pos);  // counts lines up to pos
    void NoteSkip();
    // The first tag line after from (a comment's "{" or the movetext), or
    // npos.
    std::size_t TagLineAfter(std::size_t from);
    // The game cut at MaxGameBytes; empty when there is none to cut yet.
    std::string_view CutGame();

    std::FILE* file_;
    std::string buffer_;
    GameSplitter splitter_;
    std::uint64_t bufferByte_ = 0;  // file offset of buffer_[0]
    std::size_t counted_ = 0;       // lines counted up to here
    std::uint64_t lines_ = 1;       // line of buffer_[counted_] (CRs before it pending)
    LineEnds lineEnds_;
    std::uint64_t gameLine_ = 0;
    std::uint64_t gameByte_ = 0;
    bool skipping_ = false;  // a stretch is being passed over
    std::uint64_t skipLine_ = 0;
    std::uint64_t skipByte_ = 0;
    std::vector<Skipped> skipped_;
    std::size_t tagCommentAt_ = std::string::npos;  // the place TagLineAfter searched from
    std::size_t tagScan_ = 0;                       // and where it stopped
    bool atEnd_ = false;
    bool first_ = true;
    bool failed_ = false;
};

}  // namespace trvChess::pgn
