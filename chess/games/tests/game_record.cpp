// The game record: results and their texts, reading one game's PGN text,
// writing PGN text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chess/engines/engine_velmora.h"
#include "chess/games/game.h"

using namespace trvChess;
using torvbase::clsString;

namespace {

// GetText can return null, and building a std::string from a null pointer is undefined, so null
// becomes an empty string. Passing the length keeps the copy independent of a terminating zero.
std::string Std(const clsString& s) { return s.GetText() ? std::string(s.GetText(), s.Length()) : std::string(); }

// Parse leaves the engine standing after the last move it read (MaxPliesStopsEarly checks this),
// so the table tests make a new engine per case. Sharing one would let a case start from the board
// of the case before.
std::unique_ptr<clsEngineVelmora> NewEngine() { return std::make_unique<clsEngineVelmora>(nullptr, "velmora", nullptr); }

// The tags as "name=value" lines in order.
std::string TagLines(const clsGame& g) {
    std::string out;
    // Read by index rather than by name, so both the order of the tags and a repeated name take
    // part in the comparison: two Round tags come out as two lines.
    for (int i = 0; i < g.Tags.GetCount(); ++i) out += Std(g.Tags.GetKeyText(i)) + "=" + Std(g.Tags.GetAt(i)) + "\n";
    return out;
}

std::string CommentLines(const clsGame& g) {
    std::string out;
    // The key of a comment is the number of half-moves read before it: "{Opening} 1. e4 {good} e5
    // { two words }" gives the keys 0, 1 and 2. Two comments after the same move share a key and
    // stay two entries.
    for (int i = 0; i < g.Comments.GetCount(); ++i)
        out += Std(g.Comments.GetKeyText(i)) + ":" + Std(g.Comments.GetAt(i)) + "\n";
    return out;
}

}  // namespace

TEST(GameResult, SetResultWritesResultAndReasonTags) {
    struct Case {
        int flags;
        const char* result;
        const char* reason;
    };
    // A flags word joins an outcome with a reason: 0x0016 is 0x0006 (1-0) with 0x0010 added, which
    // reads "mate", and 0x001A is 0x000A (0-1) with the same bit. Two reasons at once can have a
    // text of their own: 0x2220 holds the bits of 0x2200 and the 0x0020 that reads "forfeit" after
    // a win, and yields "forfeit against insufficient material".
    const Case cases[] = {
        {0x0001, "?", "?"},
        {0x0006, "1-0", ""},
        {0x000A, "0-1", ""},
        {0x0200, "1/2-1/2", ""},
        {0x8000, "*", "game aborted"},
        {0x0016, "1-0", "mate"},
        {0x001A, "0-1", "mate"},
        {0x0026, "1-0", "forfeit"},
        {0x004A, "0-1", "resign"},
        {0x0086, "1-0", "adjudication"},
        {0x010A, "0-1", "illegal move"},
        {0x0600, "1/2-1/2", "50 moves"},
        {0x0A00, "1/2-1/2", "triple repetition"},
        {0x1200, "1/2-1/2", "stalemate"},
        {0x2200, "1/2-1/2", "insufficient material"},
        {0x2220, "1/2-1/2", "forfeit against insufficient material"},
        {0x4006, "1-0", "engine crashed"},
        {0x0000, "", ""},
    };
    for (const Case& c : cases) {
        clsGame g;
        g.SetResult(c.flags);
        EXPECT_EQ(g.Result, c.flags);
        EXPECT_EQ(Std(g.ResultText()), c.result) << c.flags;
        EXPECT_EQ(Std(g.ReasonText()), c.reason) << c.flags;
        // Both tags are expected even when their texts are empty, Result first, so flags 0 still
        // gives "Result=" and "Reason=" lines.
        EXPECT_EQ(TagLines(g), std::string("Result=") + c.result + "\nReason=" + c.reason + "\n") << c.flags;
    }
}

TEST(GameResult, SetResultReplacesTagsInPlace) {
    clsGame g;
    g.Tags.Set("Event", "Club", false);
    g.SetResult(0x0016);
    g.Tags.Set("Site", "Here", false);
    // Site was added after the first result. Were the second call to remove and append its tags,
    // Result and Reason would land behind Site; the expected text has them keep their places
    // between Event and Site.
    g.SetResult(0x8000);
    EXPECT_EQ(TagLines(g), "Event=Club\nResult=*\nReason=game aborted\nSite=Here\n");
}

TEST(GameResult, ResultFromText) {
    struct Case {
        const char* text;
        int flags;
        bool tagged;
    };
    // The text must match exactly: a trailing blank ("1-0 ") or a shortened draw ("1/2") is not
    // recognised and gives 1, the same value as "?". The difference lies in the tags, which "?"
    // writes and an unrecognised text does not.
    const Case cases[] = {
        {"1-0", 6, true},
        {"0-1", 10, true},
        {"1/2-1/2", 0x200, true},
        {"*", 0x8000, true},
        {"?", 1, true},
        {"1/2", 1, false},
        {"", 1, false},
        {"1-0 ", 1, false},
        {"draw", 1, false},
    };
    for (const Case& c : cases) {
        clsGame g;
        // Starts from a draw by repetition, so that a text that is not recognised must set Result
        // back to 1; leaving the old value alone would fail here.
        g.Result = 0x0A00;
        EXPECT_EQ(g.ResultFromText(c.text), c.flags) << c.text;
        EXPECT_EQ(g.Result, c.flags) << c.text;
        // A recognised text goes on to write Result and Reason, hence 2. An unrecognised one adds
        // nothing, which lets Parse keep a tag such as [Result "draw"] as it was read.
        EXPECT_EQ(g.Tags.GetCount(), c.tagged ? 2 : 0) << c.text;
    }
}

TEST(GameRecord, ClearKeepsTagsOnRequest) {
    auto e = NewEngine();
    clsGame g;
    ASSERT_TRUE(g.Parse(clsString("[Result \"1-0\"]\n\n1. e4 {x} e5"), e.get(), nullptr, 0));
    g.Clear(true);
    // Clear(true) resets the result field while the kept Result tag still says 1-0, so after it
    // the field and the tag disagree until a result is set again.
    EXPECT_EQ(g.Result, 1);
    EXPECT_EQ(g.Plies, 0);
    EXPECT_EQ(g.FirstMoveNumber, 0);
    EXPECT_TRUE(g.MoveText.IsEmpty());
    EXPECT_EQ(g.Comments.GetCount(), 0);
    // The text has one tag but the count is 2, because reading a known result also adds the Reason
    // tag.
    EXPECT_EQ(g.Tags.GetCount(), 2);
    g.Clear();
    EXPECT_EQ(g.Tags.GetCount(), 0);
}

TEST(GameParse, MovetextForms) {
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        const char* moves;
        int firstNumber;
        const char* comments;
        // Cases that leave this out expect an unfinished game. A result token in the movetext sets
        // the result even without a Result tag, as "1-0" does in the first case.
        int result = RESULT_UNFINISHED;  // no Result tag: from the result token
    };
    // The variations case is the densest. The parenthesis in "{a (b}" belongs to a comment and
    // opens no level, and in "(1... c5; x)" the semicolon hides the closing parenthesis, so the
    // one on the next line closes the variation. Comments inside variations are not recorded.
    // Where reading stops with false, the moves before the stop remain in MoveText.
    // FirstMoveNumber stays 0 when the text has no number, as with bare coordinate moves.
    const Case cases[] = {
        {"plain", "1. e4 e5 2. Nf3 Nc6 1-0", true, "e2e4 e7e5 g1f3 b8c6 ", 1, "", ResultWhiteWins},
        {"numbers joined to moves", "1.e4 e5 2.Nf3", true, "e2e4 e7e5 g1f3 ", 1, ""},
        {"black move number", "1. e4 {best} 1... e5 2. Nf3", true, "e2e4 e7e5 g1f3 ", 1, "1:best\n"},
        {"dots alone", "1. e4 . e5 ..", true, "e2e4 e7e5 ", 1, ""},
        {"nags", "1. e4 $1 e5 $14 2. Nf3 $2", true, "e2e4 e7e5 g1f3 ", 1, ""},
        {"annotation marks", "1. e4! e5?! 2. Nf3!! Nc6?? 3. Bb5+ a6!?", true, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 ", 1,
         ""},
        {"variations", "1. e4 (1. d4 d5 (1... Nf6 {a (b}) 2. c4) e5 (1... c5; x)\n) 2. Nf3", true,
         "e2e4 e7e5 g1f3 ", 1, ""},
        {"line comment", "1. e4 ; e5 is not read\r\ne5", true, "e2e4 e7e5 ", 1, "1:e5 is not read\n"},
        {"brace comments", "{Opening} 1. e4 {good} e5 { two words } {}", true, "e2e4 e7e5 ", 1,
         "0:Opening\n1:good\n2:two words\n2:\n"},
        {"comment across lines", "1. e4 {a\nlong one} e5", true, "e2e4 e7e5 ", 1, "1:a\nlong one\n"},
        {"castling with O and zeros", "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O Nf6 5. d3 0-0", true,
         "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 g8f6 d2d3 e8g8 ", 1, ""},
        {"castling in small letters and mixed", "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. o-o Nf6 5. d3 O-o", true,
         "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 g8f6 d2d3 e8g8 ", 1, ""},
        {"long castling with zeros and letters", "1. d4 d5 2. Nc3 Nc6 3. Bf4 Bf5 4. Qd2 Qd7 5. 0-0-0 o-o-o+", true,
         "d2d4 d7d5 b1c3 b8c6 c1f4 c8f5 d1d2 d8d7 e1c1 e8c8 ", 1, ""},
        {"numbers without periods", "1 e4 e5 2 Nf3 Nc6", true, "e2e4 e7e5 g1f3 b8c6 ", 1, ""},
        {"periods standing apart", "1 . e4 e5 2 . Nf3 2 ... Nc6", true, "e2e4 e7e5 g1f3 b8c6 ", 1, ""},
        {"black's number before its move", "1. e4 2 ... e5", true, "e2e4 e7e5 ", 1, ""},
        {"lone CR ends a line comment", "1. e4 ; note\re5", true, "e2e4 e7e5 ", 1, "1:note\n"},
        {"comment never closed stops", "1. e4 { never closed e5 2. Nf3", false, "e2e4 ", 1,
         "1:never closed e5 2. Nf3\n"},
        {"coordinate moves", "e2e4 e7e5 g1f3 b8c6 e1e2", true, "e2e4 e7e5 g1f3 b8c6 e1e2 ", 0, ""},
        {"escape line", "% not a move\n1. e4", true, "e2e4 ", 1, ""},
        {"illegal move stops", "1. e4 e5 2. Ke3 Nc6", false, "e2e4 e7e5 ", 1, ""},
        {"unknown word stops", "1. e4 e5 2. hello", false, "e2e4 e7e5 ", 1, ""},
        {"move after mate stops", "1. f3 e5 2. g4 Qh4# 3. a3", false, "f2f3 e7e5 g2g4 d8h4 ", 1, ""},
        {"result token ends the game", "1. e4 1/2-1/2 e5 2. Nf3", true, "e2e4 ", 1, "", RESULT_DRAW},
        {"unfinished token", "1. e4 * e5", true, "e2e4 ", 1, "", RESULT_ABORTED},
        {"empty", "", true, "", 0, ""},
    };
    for (const Case& c : cases) {
        auto e = NewEngine();
        clsGame g;
        EXPECT_EQ(g.Parse(clsString(c.text), e.get(), nullptr, 0), c.ok) << c.name;
        EXPECT_EQ(Std(g.MoveText), c.moves) << c.name;
        // Works because a stored move here is four characters and a blank: "e2e4 e7e5 " is 10
        // characters, so 2 plies. A promotion takes six ("a7a8q "), so a case with one would need
        // another way to count.
        EXPECT_EQ(g.Plies, static_cast<int>(std::string(c.moves).size() / 5)) << c.name;
        EXPECT_EQ(g.FirstMoveNumber, c.firstNumber) << c.name;
        EXPECT_EQ(CommentLines(g), c.comments) << c.name;
        EXPECT_EQ(g.Result, c.result) << c.name;
    }
}

// Where a game stops: the number of the move due in the position, whoever
// wrote which numbers.
TEST(GameParse, StopNamesTheMoveDue) {
    struct Case {
        const char* text;
        clsGame::StopReason reason;
        int number;
        bool white;
        const char* move;
    };
    // The number is counted from the position, not copied from the text. In "1. e4 e5 1. Nf3 1.
    // Nc6 1. Ke3" four half-moves have been played, so White's move 3 is due although the text
    // says 1. With the FEN starting at Black's move 30, Kd8 completes it and the stop is at 31 for
    // White. In the open comment the line break is reported as a blank.
    const Case cases[] = {
        {"1. e4 e5 2 Nf3 Nc6 3 Bb5 a6 4 Bxe8", clsGame::StopReason::NoSuchMove, 4, true, "Bxe8"},
        {"1 e4 e5 2 Nf3 Kd6", clsGame::StopReason::NoSuchMove, 2, false, "Kd6"},
        {"1. e4 2 ... e5 3. Nf3 Ke6", clsGame::StopReason::NoSuchMove, 2, false, "Ke6"},
        {"1. e4 e5 1. Nf3 1. Nc6 1. Ke3", clsGame::StopReason::NoSuchMove, 3, true, "Ke3"},
        {"[FEN \"4k3/8/8/8/8/8/8/4K2R b K - 0 30\"]\n30... Kd8 31. Kxd8", clsGame::StopReason::NoSuchMove, 31,
         true, "Kxd8"},
        {"1. f3 e5 2. g4 Qh4# 3. a3", clsGame::StopReason::GameOver, 3, true, "a3"},
        {"1. e4 e5 {a note\nnever closed", clsGame::StopReason::OpenComment, 2, true, "{a note never closed"},
    };
    for (const Case& c : cases) {
        auto e = NewEngine();
        clsGame g;
        EXPECT_FALSE(g.Parse(clsString(c.text), e.get(), nullptr, 0)) << c.text;
        EXPECT_EQ(g.Stopped.reason, c.reason) << c.text;
        EXPECT_EQ(g.Stopped.moveNumber, c.number) << c.text;
        EXPECT_EQ(g.Stopped.whiteMoves, c.white) << c.text;
        EXPECT_EQ(g.Stopped.move, c.move) << c.text;
        const std::string text = c.text;
        // The last occurrence is wanted because the texts end with the item that stops the
        // reading. An open comment is looked up by its brace alone: its reported text has a blank
        // where the source has a line break, so the whole of it would not be found.
        EXPECT_EQ(g.Stopped.offset, text.rfind(c.move[0] == '{' ? "{" : c.move)) << c.text;
    }
}

// A FEN tag that is no position: the game is skipped, with no move
// replayed and no position given to the book, and the stop names the tag.
TEST(GameParse, BrokenFenTagSkipsTheGame) {
    // The last two entries differ on purpose: an empty value counts as no tag and the game is
    // read, while a value of three blanks is a broken position.
    const char* const broken[] = {
        "rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // nine squares on a rank
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPP/RNBQKBNR w KQkq - 0 1",     // seven
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",             // seven ranks
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1",  // nine
        "rnbqqbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",    // no black king
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w KQkq - 0 1",    // two white kings
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNP w KQkq - 0 1",    // a pawn on the first rank
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",    // no piece letter
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",    // side to move
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx - 0 1",    // castling
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e4 0 1",   // en passant square
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0x 1",   // counter
        "3k4/8/8/8/8/8/8/3K3r b - - 0 1",                              // White in check, Black to move
        "3k4/8/8/8/8/4n3/8/3K4 b - - 0 1",                             // by a knight
        "3k4/8/8/8/8/8/4p3/3K4 b - - 0 1",                             // by a pawn
        "3k4/8/8/8/8/8/8/q2K4 b - - 0 1",                              // along the rank
        "7k/6B1/8/8/8/8/8/K7 w - - 0 1",                               // Black in check, White to move
        "7k/6B1/8/8/8/8/8/K7",                                         // the same, White to move unsaid
        "4k3/8/8/8/8/8/4P3/4K3 w - - 0 -3",                            // a move number below 1
        "4k3/8/8/8/8/8/4P3/4K3 w - - 0 0",                             // move number 0
        "4k3/8/8/8/8/8/4P3/4K3 w - - -1 1",                            // a clock below 0
        "4k3/8/8/8/8/8/4P3/4K3 w - - +0 1",                            // a sign
        "",
        "   ",
    };
    for (const char* fen : broken) {
        // The moves are legal from the start position, so a reader that fell back to it on a bad
        // FEN would replay two plies and be caught. The Event tag in front makes the expected
        // offset 12 instead of 0, which tells the tag's place from the start of the text.
        const std::string text = "[Event \"e\"]\n[FEN \"" + std::string(fen) + "\"]\n\n1. e4 e5 1-0";
        auto e = NewEngine();
        clsGame g;
        std::vector<std::uint64_t> keys;
        const bool read = g.Parse(text, e.get(), nullptr, 0, &keys);
        if (*fen == '\0') {
            // An empty tag is as none: the start position.
            EXPECT_TRUE(read);
            EXPECT_EQ(g.Plies, 2);
            continue;
        }
        EXPECT_FALSE(read) << fen;
        EXPECT_EQ(g.Stopped.reason, clsGame::StopReason::BadPosition) << fen;
        EXPECT_EQ(g.Stopped.offset, text.find("[FEN")) << fen;
        EXPECT_EQ(g.Stopped.move, fen) << fen;
        EXPECT_EQ(g.Plies, 0) << fen;
        EXPECT_TRUE(keys.empty()) << fen;
        EXPECT_EQ(Std(g.MoveText), "") << fen;
    }
    // Runs of blanks between the fields, and fields left out, are a position;
    // so are the side to move in check and a line to the other king shut.
    struct Good {
        const char* fen;
        const char* moves;
        const char* replayed;
    };
    // The first two entries are the same position, once with the last four fields left out. In the
    // third the bishop on b5 checks the king on e8 through c6 and d7, which is allowed as Black is
    // to move. In the fourth the bishop on d1 stands between the rook on a1 and the king on e1;
    // without it White would be in check with Black to move, which is refused above.
    const Good good[] = {
        {"4k3/8/8/8/8/8/p7/4K3  b  -  -  0  1", "1... a1=Q+ 2. Kd2", "a2a1q e1d2 "},
        {"4k3/8/8/8/8/8/p7/4K3 b", "1... a1=Q+ 2. Kd2", "a2a1q e1d2 "},
        {"4k3/8/8/1B6/8/8/8/4K3 b - - 0 1", "1... Kf7 2. Kd2", "e8f7 e1d2 "},
        {"4k3/8/8/8/8/8/8/r2BK3 b - - 0 1", "1... Kd7 2. Kd2", "e8d7 e1d2 "},
    };
    for (const Good& c : good) {
        auto e = NewEngine();
        clsGame g;
        EXPECT_TRUE(g.Parse(clsString(("[FEN \"" + std::string(c.fen) + "\"]\n\n" + c.moves).c_str()), e.get(), nullptr, 0))
            << c.fen;
        EXPECT_EQ(Std(g.MoveText), c.replayed) << c.fen;
    }
}

TEST(GameParse, TagsAndSetUpPositions) {
    struct Case {
        const char* name;
        const char* text;
        const char* moves;
        const char* tags;
        int result;
    };
    // In the escaped case a backslash before a quote or another backslash is dropped. A value
    // without its closing quote runs to the end of the line and takes the bracket along, and
    // [Site] without a value is kept as empty. Blank lines do not end the tag section: a FEN or
    // Result tag after them still counts. A known result written as [result ...] comes out under
    // the name Result.
    const Case cases[] = {
        {"result tag", "[Event \"A\"]\n[Result \"1-0\"]\n\n1. e4 1-0", "e2e4 ", "Event=A\nResult=1-0\nReason=\n", 6},
        {"result tag in any case", "[result \"1/2-1/2\"]\n1. d4", "d2d4 ", "Result=1/2-1/2\nReason=\n", 0x200},
        {"unknown result", "[Result \"draw\"]\n1. d4", "d2d4 ", "Result=draw\n", 1},
        {"escaped quotes", "[White \"A \\\"B\\\" \\\\C\"]\r\n[Black \"no value]\r\n[Site]\r\n\r\n1. e4",
         "e2e4 ", "White=A \"B\" \\C\nBlack=no value]\nSite=\n", 1},
        {"repeated tag", "[Round \"1\"]\n[Round \"2\"]\n1. e4", "e2e4 ", "Round=1\nRound=2\n", 1},
        {"lone CR line ends", "[Event \"A\"]\r[Result \"1-0\"]\r\r1. e4", "e2e4 ", "Event=A\nResult=1-0\nReason=\n", 6},
        {"CR CR LF line ends", "[Event \"A\"]\r\r\n[Result \"1-0\"]\r\r\n\r\r\n1. e4", "e2e4 ",
         "Event=A\nResult=1-0\nReason=\n", 6},
        {"empty lines between tags", "[Event \"A\"]\n\n[FEN \"4k3/P7/8/8/8/8/8/4K3 w - - 0 1\"]\n \t\n[Result \"1-0\"]\n\n1. a8=Q+",
         "a7a8q ", "Event=A\nFEN=4k3/P7/8/8/8/8/8/4K3 w - - 0 1\nResult=1-0\nReason=\n", 6},
        {"empty lines between tags, CR CR line ends", "[Event \"A\"]\r\r[Result \"0-1\"]\r\r\r\r1. e4", "e2e4 ",
         "Event=A\nResult=0-1\nReason=\n", 10},
        {"fen with set-up", "[SetUp \"1\"]\n[FEN \"4k3/P7/8/8/8/8/8/4K3 w - - 0 1\"]\n\n1. a8=Q+ Kd7 2. Qb7+",
         "a7a8q e8d7 a8b7 ", "SetUp=1\nFEN=4k3/P7/8/8/8/8/8/4K3 w - - 0 1\n", 1},
        {"fen alone, black to move, coordinates", "[FEN \"4k3/8/8/8/8/8/p7/4K3 b - - 0 1\"]\n\n1... a2a1q 2. Kd2",
         "a2a1q e1d2 ", "FEN=4k3/8/8/8/8/8/p7/4K3 b - - 0 1\n", 1},
        {"coordinate promotion upper case", "[FEN \"4k3/P7/8/8/8/8/8/4K3 w - - 0 1\"]\na7a8Q", "a7a8q ",
         "FEN=4k3/P7/8/8/8/8/8/4K3 w - - 0 1\n", 1},
    };
    for (const Case& c : cases) {
        auto e = NewEngine();
        clsGame g;
        EXPECT_TRUE(g.Parse(clsString(c.text), e.get(), nullptr, 0)) << c.name;
        EXPECT_EQ(Std(g.MoveText), c.moves) << c.name;
        EXPECT_EQ(TagLines(g), c.tags) << c.name;
        EXPECT_EQ(g.Result, c.result) << c.name;
    }
}

TEST(GameParse, PositionsCountedByResult) {
    struct Case {
        const char* result;
        clsFENResult count;
    };
    // The four numbers stand for White's win, draw, Black's win and a game marked "*". With "?" or
    // an unknown result the positions are still listed, but with zero in every counter.
    const Case cases[] = {
        {"1-0", {1, 0, 0, 0}},
        {"1/2-1/2", {0, 1, 0, 0}},
        {"0-1", {0, 0, 1, 0}},
        {"*", {0, 0, 0, 1}},
        {"?", {0, 0, 0, 0}},
        {"x", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto e = NewEngine();
        clsGame g;
        clsFENResults positions;
        const std::string text = std::string("[Result \"") + c.result + "\"]\n\n1. e4 e5 2. Nf3";
        ASSERT_TRUE(g.Parse(clsString(text.c_str()), e.get(), &positions, 0));
        // Three half-moves give three positions, since the position before a move is the one
        // taken: entry 0 is the start and entry 2 the board after 1... e5. The board after Nf3 is
        // not listed. The keys leave out the two move counters but keep the en-passant square.
        ASSERT_EQ(positions.GetCount(), 3) << c.result;
        EXPECT_EQ(Std(positions.GetKeyText(0)), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
        EXPECT_EQ(Std(positions.GetKeyText(2)), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6");
        for (int i = 0; i < 3; ++i) {
            const clsFENResult* r = positions.GetItemAt(i);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->White, c.count.White) << c.result;
            EXPECT_EQ(r->Draw, c.count.Draw) << c.result;
            EXPECT_EQ(r->Black, c.count.Black) << c.result;
            EXPECT_EQ(r->Open, c.count.Open) << c.result;
        }
    }
}

TEST(GameParse, MaxPliesStopsEarly) {
    auto e = NewEngine();
    clsGame g;
    clsFENResults positions;
    // The last argument limits the half-moves read; the 0 passed elsewhere means no limit.
    // Reaching the limit counts as success, and the one position taken is the start, before e4.
    EXPECT_TRUE(g.Parse(clsString("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6"), e.get(), &positions, 1));
    EXPECT_EQ(g.Plies, 1);
    EXPECT_EQ(positions.GetCount(), 1);
    EXPECT_EQ(Std(g.MoveText), "e2e4 ");
    // The engine stays after the last move read.
    EXPECT_EQ(Std(e->GetPositionText()), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3");
}

TEST(GamePgn, ExactText) {
    clsGame g;
    g.Tags.Set("Event", "He said \"hi\" \\ there", false);
    g.SetResult(0x0016);
    g.MoveText = "e2e4 e7e5 ";
    // Quotes and backslashes in a tag value get a backslash, lines end in CR LF and an empty line
    // parts the tags from the moves. MoveText already ends with a blank here, and no second one is
    // put before the result token.
    EXPECT_EQ(Std(g.ToPGN()),
              "[Event \"He said \\\"hi\\\" \\\\ there\"]\r\n[Result \"1-0\"]\r\n[Reason \"mate\"]\r\n\r\n"
              "e2e4 e7e5 1-0\r\n");
}

TEST(GamePgn, ResultTokenOfEveryOutcome) {
    struct Case {
        int flags;
        const char* token;
    };
    const Case cases[] = {{1, "*"}, {6, "1-0"}, {10, "0-1"}, {0x0A00, "1/2-1/2"}, {0x8000, "*"}, {0, "*"}};
    for (const Case& c : cases) {
        clsGame g;
        g.Result = c.flags;
        g.MoveText = "d2d4";
        // Without tags the text still begins with the empty line. This MoveText has no trailing
        // blank, so one is added before the token, which comes from the Result field since no
        // Result tag exists.
        EXPECT_EQ(Std(g.ToPGN()), std::string("\r\nd2d4 ") + c.token + "\r\n") << c.flags;
    }
    // A game that is not over has "*" in its tag too, never "?".
    clsGame open;
    open.SetResult(1);
    // The change from "?" to "*" is made on writing and for the Result tag alone: Reason keeps its
    // "?", and ResultText still returns "?" for these flags.
    EXPECT_EQ(Std(open.ToPGN()), "[Result \"*\"]\r\n[Reason \"?\"]\r\n\r\n*\r\n");
}

TEST(GamePgn, WrittenGameReadsBack) {
    auto e = NewEngine();
    clsGame g;
    g.Tags.Set("White", "Q \"x\" \\", false);
    ASSERT_TRUE(g.Parse(clsString("[FEN \"4k3/P7/8/8/8/8/8/4K3 w - - 0 1\"]\n1. a8=Q Kd7 2. Qb7+ Ke6"), e.get(),
                        nullptr, 0));
    g.SetResult(10);
    const clsString text = g.ToPGN();
    clsGame back;
    // The first engine stands after Ke6, so the text is read back on a new one. The FEN tag has to
    // survive the writing too: a7a8q is no legal move from the start position.
    auto e2 = NewEngine();
    ASSERT_TRUE(back.Parse(text, e2.get(), nullptr, 0));
    EXPECT_EQ(Std(back.MoveText), Std(g.MoveText));
    EXPECT_EQ(Std(back.MoveText), "a7a8q e8d7 a8b7 d7e6 ");
    EXPECT_EQ(TagLines(back), TagLines(g));
    EXPECT_EQ(back.Result, 10);
}
