#pragma once
// clsGame: the record of one chess game (tags, replayed moves, comments and
// result flags), its PGN text and the reader of one game's PGN text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chess/engines/game_result.h"
#include "torvbase/clscollection.h"
#include "torvbase/clsstring.h"

namespace trvChess {

class clsEngineInterface;

// Receives the positions of a game as it is replayed: Take is called before
// each move is read, with the engine in the position; Drop takes the last
// one back when its move could not be read.
class clsPositionSink {
public:
    virtual ~clsPositionSink() = default;
    virtual void Take(clsEngineInterface& engine) = 0;
    virtual void Drop() = 0;
};

// Masks over ResultFlags: the outcome of a parsed game for position counting,
// the outcome of a refereed game for scoring, and "not ended normally".
inline constexpr int ResultMaskPositions = 0x820F;
inline constexpr int ResultMaskScore = 0x820B;
inline constexpr int ResultMaskAbnormal = 0x8001;

inline constexpr int ResultWhiteWins = RESULT_DECISIVE | RESULT_WHITE_WON;  // 6, "1-0"
inline constexpr int ResultBlackWins = RESULT_DECISIVE | RESULT_BLACK_WON;  // 10, "0-1"

// Games of one position by result; the position's FEN is the key of the node
// that holds the record.
struct clsFENResult {
    std::int32_t White = 0;  // won by White
    std::int32_t Draw = 0;
    std::int32_t Black = 0;  // won by Black
    std::int32_t Open = 0;   // ended "*" (aborted or undecided)
};

using clsFENResults = torvbase::clsCollection<clsFENResult>;

class clsGame {
public:
    using clsString = torvbase::clsString;

    clsGame() = default;
    clsGame(const clsGame&) = default;
    clsGame& operator=(const clsGame&) = default;
    virtual ~clsGame() = default;

    // Empties the record (the tags too unless keepTags); result unfinished.
    virtual void Clear(bool keepTags = false);

    // Reads one game's PGN text, replaying its moves on the engine from the
    // start position (or the position of a FEN tag), up to the end or a
    // result token; without a Result tag the token gives the result. With a
    // position list, every position met before a move is appended under its
    // FEN with the game's result counted. maxPlies 0: no limit. False when a move matches
    // no legal move, the game is over while moves remain or a "{" comment is
    // not closed before the end of the text; the moves read
    // before stay replayed and recorded; Stopped says where and why. False
    // too, with no move replayed, when the FEN tag is no sound position.
    // Does not empty the record first.
    bool Parse(const clsString& text, clsEngineInterface* engine, clsFENResults* positions, int maxPlies);
    // The same; with keys, the engine's position key after every replayed
    // move is appended to it (the book keys of the game); a sink receives
    // every position met before a move (as the position list does).
    bool Parse(std::string_view text, clsEngineInterface* engine, clsFENResults* positions, int maxPlies,
               std::vector<std::uint64_t>* keys = nullptr, clsPositionSink* sink = nullptr);

    // The counters of one position of a game with the result flags.
    static clsFENResult PositionCount(int result);

    // Standard PGN: tag pairs, an empty line, the move text and the result
    // token, CR LF line ends.
    clsString ToPGN() const;

    // "1-0", "0-1", "1/2-1/2", "*" or "?" (any case) set the result; any other
    // text leaves it unfinished. Returns the result flags.
    int ResultFromText(const clsString& text);
    // Sets the flags and the "Result" and "Reason" tags.
    void SetResult(int flags);
    clsString ResultText() const;
    clsString ReasonText() const;
    // The PGN result token of the flags: "1-0", "0-1", "1/2-1/2" or "*".
    const char* ResultToken() const;

    // Why Parse stopped before the end of the text.
    enum class StopReason {
        None,
        NoSuchMove,   // no legal move fits the move text
        GameOver,     // moves follow a position without legal moves
        OpenComment,  // a "{" comment runs to the end of the game's text
        BadPosition,  // the FEN tag holds no position: no move is replayed
    };
    struct StopInfo {
        StopReason reason = StopReason::None;
        std::size_t offset = 0;       // of the move (or the "{") in the text given to Parse
        std::int32_t moveNumber = 0;  // the number of the move due there, counted from the position
        bool whiteMoves = true;       // whose move it was
        std::string move;             // the move as written (the comment's first words, the FEN)
    };
    static const char* StopReasonText(StopReason reason);
    // "{" and the first words of a comment's text, on one line: how a stop
    // at an open comment names it.
    static std::string OpenCommentWords(std::string_view comment);

    std::int32_t Result = RESULT_UNFINISHED;
    std::int32_t FirstMoveNumber = 0;  // first move number met by Parse
    std::int32_t Plies = 0;            // half-moves replayed by Parse
    torvbase::clsStrings Tags;         // key = tag name, item = value, in order
    clsString MoveText;                // coordinate moves, each followed by a blank
    torvbase::clsStrings Comments;     // key = ply count in decimal, item = comment
    StopInfo Stopped;                  // of the last Parse
};

}  // namespace trvChess
