// The PGN file reader: splitting a file into games, the book it builds and
// the position statistics file.
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "chess/games/pgn_file.h"
#include "chess/games/pgn_split.h"
#include "chess/games/tests/games_test_util.h"

using namespace trvChess;
using namespace gamestest;
using torvbase::clsString;

namespace {

// Each call moves pos past the game it returns, so one pos has to live across the whole loop. An
// empty view is the end signal, which is why a text of nothing but blank lines gives an empty
// list. The views are copied into strings before they are compared.
std::vector<std::string> Games(std::string_view text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    for (std::string_view g = pgn::NextGameText(text, pos); !g.empty(); g = pgn::NextGameText(text, pos))
        out.emplace_back(g);
    return out;
}

// The start position in the form of a statistics row: board, side to move, castling and en-passant
// square, without the two move counters of a full FEN. The expected texts below depend on that
// shorter form.
constexpr const char* StartBoard = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

}  // namespace

// The expected strings are exact slices of the input: line ends inside a game stay as they were,
// CRLF included, while blank lines around a game are cut off. A change that normalizes line ends
// inside a game would fail here.
TEST(PgnSplit, GamesOfAText) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> games;
    };
    // What ends a game is either a tag line after moves or a result outside comments and
    // variations. "1. e4 1-0\n\n1. d4 d5 1/2-1/2 1. c4 *" therefore gives three games without a
    // single tag, while the "1-0" in "(1. d4 1-0)" and the "0-1" in "{0-1}" end nothing. Tags
    // alone still make a game; comments alone do not.
    const Case cases[] = {
        {"two games", "[A \"1\"]\n\n1. e4\n\n[B \"2\"]\n1. d4\n", {"[A \"1\"]\n\n1. e4", "[B \"2\"]\n1. d4"}},
        {"crlf and no last line end", "[A \"1\"]\r\n\r\n1. e4\r\n[B \"2\"]\r\n\r\n1. d4", {"[A \"1\"]\r\n\r\n1. e4", "[B \"2\"]\r\n\r\n1. d4"}},
        {"blank lines first", "\n\r\n\n[A \"1\"]\n1. e4\n", {"[A \"1\"]\n1. e4"}},
        {"text before the first tag", "1. e4 e5\n[A \"1\"]\n1. d4", {"1. e4 e5", "[A \"1\"]\n1. d4"}},
        {"tags only", "[A \"1\"]\n[B \"2\"]\n", {"[A \"1\"]\n[B \"2\"]"}},
        {"blank lines only", "\n \t\r\n  ", {}},
        {"a tag line inside a comment", "[A \"1\"]\n1. e4 {\n[%clk 1]\n} e5\n[B \"2\"]\n1. d4", {"[A \"1\"]\n1. e4 {\n[%clk 1]\n} e5", "[B \"2\"]\n1. d4"}},
        {"a result ends the game", "1. e4 1-0\n\n1. d4 d5 1/2-1/2 1. c4 *", {"1. e4 1-0", "1. d4 d5 1/2-1/2", "1. c4 *"}},
        {"no result inside a variation or a comment", "1. e4 (1. d4 1-0) {0-1} e5 *", {"1. e4 (1. d4 1-0) {0-1} e5 *"}},
        {"a line comment hides a brace", "1. e4 ; {\n[A \"1\"]\n1. d4", {"1. e4 ; {", "[A \"1\"]\n1. d4"}},
        {"escape lines and a byte-order mark", "\xEF\xBB\xBF% first\n[A \"1\"]\n1. e4\n%[B \"2\"]\n", {"[A \"1\"]\n1. e4"}},
        {"comments alone are no game", "{ before }\n[A \"1\"]\n1. e4 0-1 { after }\n\n{ and more }\n", {"[A \"1\"]\n1. e4 0-1"}},
        {"an unclosed comment runs to the end", "[A \"1\"]\n1. e4 { open\n[B \"2\"]\n1. d4", {"[A \"1\"]\n1. e4 { open\n[B \"2\"]\n1. d4"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Games(c.text), c.games) << c.name;
}

using PgnFile = FolderTest;

// The columns are White wins, draws and Black wins. A position is recorded before a move is played
// from it, so the last position of a game has no row: 1. e4 e5 2. Nf3 adds the start, the position
// after e4 and the one after e5, but not the one after Nf3.
TEST_F(PgnFile, StatisticsOfKnownGames) {
    const std::string path = Copy("four_games.pgn");
    auto e = NewEngine();
    clsPGNFile reader;
    // The third argument is the limit in plies, where 0 reads each game to its end. The last one
    // asks for the statistics file, which is written beside the PGN file under the same name.
    EXPECT_EQ(reader.ParseFile(path.c_str(), e.get(), 0, true), 4);
    EXPECT_FALSE(reader.ReadFailed);
    // The positions before each move, sorted by FEN without regard to case;
    // the "*" game counts in no column.
    EXPECT_EQ(ReadText(dir / "four_games.txt"),
              "1\t0\t0\trnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6\r\n"
              "0\t1\t0\trnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3\r\n"
              "1\t0\t1\trnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3\r\n"
              "1\t1\t1\t" +
                  std::string(StartBoard) + "\r\n");
}

// The same games are fed to a second book by hand, in coordinate notation, which checks the
// reading of PGN moves and results apart from the counting. Entries are compared by index, so both
// books must also hold their positions in the same order.
TEST_F(PgnFile, BookEqualsGamesCountedOneByOne) {
    const std::string path = Copy("four_games.pgn");
    auto e = NewEngine();
    clsPGNFile reader;
    ASSERT_EQ(reader.ParseFile(path.c_str(), e.get(), 0, false), 4);
    clsBook expected;
    // The two numbers are the points of White and Black: 2 and 0 for a White win, 0 and 2 for a
    // Black win, 1 each for a draw. The unfinished game passes 0 and 0.
    expected.AddGame(e.get(), "e2e4 e7e5 g1f3", 2, 0);
    expected.AddGame(e.get(), "e2e4 c7c5", 0, 2);
    expected.AddGame(e.get(), "d2d4 d7d5", 1, 1);
    expected.AddGame(e.get(), "e2e4 e7e5", 0, 0);
    // The counts must agree before the loop runs, since it uses one index for both books.
    ASSERT_EQ(reader.Book.GetCount(), expected.GetCount());
    for (int i = 0; i < expected.GetCount(); ++i) {
        const clsBookEntry* want = expected.Items[i];
        const clsBookEntry* got = reader.Book.Items[i];
        ASSERT_TRUE(want && got);
        EXPECT_EQ(got->Key, want->Key) << i;
        EXPECT_EQ(got->A, want->A) << i;
        EXPECT_EQ(got->B, want->B) << i;
        EXPECT_EQ(got->C, want->C) << i;
    }
}

// Here Black makes the first move, so a reader that took the first move for White's would credit
// the 0-1 result to the wrong side. The two entries must come out as mirror images: 1 and 0 after
// Kd7, 0 and 1 after Kd2.
TEST_F(PgnFile, SetUpGamesCountFromTheirSideToMove) {
    const std::string path = (dir / "black_first.pgn").string();
    WriteText(path, "[Result \"0-1\"]\n[FEN \"4k3/8/8/8/8/8/8/4K3 b - - 0 1\"]\n\n1... Kd7 2. Kd2 0-1\n");
    auto e = NewEngine();
    clsPGNFile reader;
    ASSERT_EQ(reader.ParseFile(path.c_str(), e.get(), 0, false), 1);
    // The engine was lent to ParseFile, so its position is set anew. Playing the same two moves
    // then yields the keys under which the book holds the positions after each move.
    e->SetPositionText("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    ASSERT_TRUE(e->PlayMoveText("e8d7"));
    const clsBookEntry* afterBlack = reader.Book.Find(e->GetPositionKey());
    ASSERT_TRUE(e->PlayMoveText("e1d2"));
    const clsBookEntry* afterWhite = reader.Book.Find(e->GetPositionKey());
    ASSERT_TRUE(afterBlack && afterWhite);
    EXPECT_EQ(afterBlack->A, 1);  // Black moved and won
    EXPECT_EQ(afterBlack->B, 0);
    EXPECT_EQ(afterWhite->A, 0);
    EXPECT_EQ(afterWhite->B, 1);
}

// The two boards are the same text but for the case of the kings. Rows are sorted without regard
// to case, yet a comparison that also took such boards for equal would merge them into one row of
// 1, 0, 1.
TEST_F(PgnFile, PositionsDifferingInCaseStayApart) {
    const std::string path = Copy("case_fens.pgn");
    auto e = NewEngine();
    clsPGNFile reader;
    ASSERT_EQ(reader.ParseFile(path.c_str(), e.get(), 0, true), 2);
    EXPECT_EQ(ReadText(dir / "case_fens.txt"),
              "0\t0\t1\t4K3/8/8/8/8/8/8/4k3 w - -\r\n"
              "1\t0\t0\t4k3/8/8/8/8/8/8/4K3 w - -\r\n");
}

// With the last argument false the book is still built, but no positions are collected and a text
// file that already bears the statistics name keeps its content.
TEST_F(PgnFile, WithoutStatisticsNoFileIsTouched) {
    const std::string path = Copy("four_games.pgn");
    WriteText(dir / "four_games.txt", "kept");
    auto e = NewEngine();
    clsPGNFile reader;
    EXPECT_EQ(reader.ParseFile(path.c_str(), e.get(), 0, false), 4);
    EXPECT_EQ(ReadText(dir / "four_games.txt"), "kept");
    EXPECT_EQ(reader.Positions.GetCount(), 0);
    EXPECT_EQ(reader.Book.GetCount(), 6);  // e4, e4 e5, e4 e5 Nf3, e4 c5, d4, d4 d5
}

// The old text is longer than the one row that replaces it, so writing over it without first
// emptying the file would leave its tail behind. The limit of one ply keeps the start position as
// the only row.
TEST_F(PgnFile, StatisticsReplaceAnOldFile) {
    const std::string path = Copy("untagged_first.pgn");
    WriteText(dir / "untagged_first.txt", "old text that is longer than the new one will be, surely it is\r\n");
    auto e = NewEngine();
    clsPGNFile reader;
    EXPECT_EQ(reader.ParseFile(path.c_str(), e.get(), 1, true), 2);
    EXPECT_EQ(ReadText(dir / "untagged_first.txt"), "1\t0\t0\t" + std::string(StartBoard) + "\r\n");
}

// One ply means one move from the start: the book gets the positions after e4 and after d4, and
// the statistics get just the position those moves were played from. The limit shortens games but
// drops none, so the count stays 4.
TEST_F(PgnFile, MaxPliesLimitsBookAndPositions) {
    const std::string path = Copy("four_games.pgn");
    auto e = NewEngine();
    clsPGNFile reader;
    EXPECT_EQ(reader.ParseFile(path.c_str(), e.get(), 1, true), 4);
    EXPECT_EQ(reader.Book.GetCount(), 2);  // after e4, after d4
    EXPECT_EQ(ReadText(dir / "four_games.txt"), "1\t1\t1\t" + std::string(StartBoard) + "\r\n");
}

// Reading stops at Qxf7, which no queen can play there, and Nc6 after it is not tried, because the
// position it belongs to is unknown. The game still counts in the return value, and the next game
// is read as usual.
TEST_F(PgnFile, GameWithABadMoveKeepsItsFirstMoves) {
    const std::string path = (dir / "bad.pgn").string();
    WriteText(path, "[Result \"1-0\"]\n\n1. e4 e5 2. Qxf7 Nc6 1-0\n[Result \"0-1\"]\n\n1. d4 0-1\n");
    auto e = NewEngine();
    clsPGNFile reader;
    EXPECT_EQ(reader.ParseFile(path.c_str(), e.get(), 0, false), 2);
    EXPECT_EQ(reader.Book.GetCount(), 3);  // e4, e4 e5, d4
}

// A folder with a PGN name and a missing file both fail to read. Statistics are asked for, yet the
// old text files must survive, so nothing may be written before the reading is known to have
// worked.
TEST_F(PgnFile, UnreadableFileGivesNothing) {
    std::filesystem::create_directories(dir / "folder.pgn");
    WriteText(dir / "folder.txt", "kept");
    WriteText(dir / "missing.txt", "kept");
    auto e = NewEngine();
    for (const char* name : {"folder.pgn", "missing.pgn"}) {
        // A new reader for each name, so that a ReadFailed left by the first cannot answer for the
        // second.
        clsPGNFile reader;
        EXPECT_EQ(reader.ParseFile((dir / name).string().c_str(), e.get(), 0, true), 0) << name;
        EXPECT_TRUE(reader.ReadFailed) << name;
        EXPECT_EQ(reader.Book.GetCount(), 0) << name;
    }
    EXPECT_EQ(ReadText(dir / "folder.txt"), "kept");
    EXPECT_EQ(ReadText(dir / "missing.txt"), "kept");

    // An empty file also returns 0, but it was read without trouble. Callers need ReadFailed to
    // tell the two cases apart.
    WriteText(dir / "empty.pgn", "");
    clsPGNFile reader;
    EXPECT_EQ(reader.ParseFile((dir / "empty.pgn").string().c_str(), e.get(), 0, false), 0);
    EXPECT_FALSE(reader.ReadFailed);
}

// Only the last extension is replaced, whatever its case, so "a.b.PGN" keeps its inner dot. The
// suite has its own name because googletest does not let TEST and TEST_F share one, and PgnFile is
// a fixture.
TEST(PgnFileNames, StatisticsBesideThePgnFile) {
    EXPECT_EQ(Std(clsPGNFile::StatisticsPath("d:\\games\\wch.pgn")), "d:\\games\\wch.txt");
    EXPECT_EQ(Std(clsPGNFile::StatisticsPath("/g/a.b.PGN")), "/g/a.b.txt");
}

namespace {

struct Counted {
    int games = 0;
    int white = 0;  // positions counted for a White win, summed over the distinct positions
    int draw = 0;
    int black = 0;
    // Games with the result "*" are kept in the collected positions, although the statistics file
    // has no column for them.
    int open = 0;
    bool operator==(const Counted&) const = default;
};

// Googletest prints a failed comparison through this operator. It finds it by the type's
// namespace, so it has to stay in the same one as Counted; otherwise the message shows raw bytes.
std::ostream& operator<<(std::ostream& out, const Counted& c) {
    return out << c.games << " games, " << c.white << "/" << c.draw << "/" << c.black << "/" << c.open;
}

}  // namespace

// PGN as other programs publish it. The counts are the plies of each game
// counted by hand, by the game's result.
TEST_F(PgnFile, PublishedFormsCountEveryGameAndPosition) {
    struct Case {
        const char* name;
        std::string text;
        // In the order of the fields: games, White, draw, Black, open.
        Counted want;
    };
    // A game adds one for each ply, as each move records the position before it. The promotion
    // case has four games of three plies, two won by White, one by Black and one open: 6, 0, 3, 3.
    // In the case without tags the lone "*" is a game without moves, so there are five games but
    // only 3+1+2+1 plies.
    const Case cases[] = {
        {"tag lines inside a wrapped comment",
         "[Event \"a\"]\n[Result \"1-0\"]\n\n1. e4 { [%eval 0.17]\n[%clk 0:03:00] } 1... e5 { [%clk 0:03:00]\n"
         "[%eval 0.2] } 2. Nf3 Nc6 1-0\n",
         {1, 4, 0, 0, 0}},
        {"byte-order mark before a FEN tag",
         "\xEF\xBB\xBF[FEN \"4k3/8/8/8/8/8/8/4K3 w - - 0 1\"]\n[Result \"1/2-1/2\"]\n\n1. Kd2 Kd7 1/2-1/2\n",
         {1, 0, 2, 0, 0}},
        {"promotions without =",
         "[FEN \"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1\"]\n[Result \"1-0\"]\n\n1. bxa8Q+ Kd7 2. Qb7+ 1-0\n\n"
         "[FEN \"8/4P3/8/8/8/8/k7/4K3 w - - 0 1\"]\n[Result \"0-1\"]\n\n1. e8Q Kb2 2. Qe2+ 0-1\n\n"
         "[FEN \"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1\"]\n[Result \"1-0\"]\n\n1. b7-b8Q+ Ke7 2. Qb8-b7+ 1-0\n\n"
         "[FEN \"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1\"]\n[Result \"*\"]\n\n1. a7xb8Q+ Kd7 2. Qb8-b7+ *\n",
         {4, 6, 0, 3, 3}},
        {"en-passant marks",
         "[Result \"1-0\"]\n\n1. e4 d5 2. e5 f5 3. exf6 e.p. Nxf6 1-0\n\n"
         "[Result \"0-1\"]\n\n1. e4 d5 2. e5 f5 3. exf6e.p. Nxf6 0-1\n\n"
         "[Result \"1/2-1/2\"]\n\n1. e2e4 d7d5 2. e4e5 f7f5 3. e5f6ep g8f6 1/2-1/2\n\n"
         "[Result \"*\"]\n\n1. e4 d5 2. e5 f5 3. exf6ep+ Kf7 *\n",
         {4, 6, 6, 6, 6}},
        {"escape lines",
         "% exported by hand\n[Result \"0-1\"]\n\n1. e4 e5 0-1\n% between games\n\n"
         "[Result \"1-0\"]\n% inside the tags\n[Event \"x\"]\n\n1. d4 1-0\n",
         {2, 1, 0, 2, 0}},
        {"no tags at all", "1. e4 e5 2. Nf3 1-0\n\n1. d4 d5 0-1\n\n1. c4 1/2-1/2\n\n*\n1. e4 *\n", {5, 3, 1, 2, 1}},
        {"results on one line", "1. e4 1-0 1. d4 0-1 {a comment after the last result}\n", {2, 1, 0, 1, 0}},
    };
    auto e = NewEngine();
    for (const Case& c : cases) {
        const std::string path = (dir / "published.pgn").string();
        WriteText(path, c.text);
        clsPGNFile reader;
        Counted got;
        got.games = reader.ParseFile(path.c_str(), e.get(), 0, true);
        // A position shared by several games is one node holding several counts. Summing the
        // counts rather than the nodes gives the plies again: the en-passant games share most of
        // their positions and still give 6 for each result.
        for (int i = 0; i < reader.Positions.GetCount(); ++i) {
            const clsFENResult* r = reader.Positions.Nodes[i]->Item;
            got.white += r->White;
            got.draw += r->Draw;
            got.black += r->Black;
            got.open += r->Open;
        }
        EXPECT_EQ(got, c.want) << c.name;
        EXPECT_EQ(reader.StoppedGames, 0) << c.name;
        // A sum can be right by chance while a game broke off, so every stop is reported with the
        // move it met.
        for (const clsPGNFile::Stop& s : reader.Stops) ADD_FAILURE() << c.name << ": game " << s.game << " " << s.where.move;
    }
}

// The first game holds a move that cannot be played, the second a move after mate, as 2... Qh4#
// has already ended it. The two must be told apart by their reason.
TEST_F(PgnFile, GamesThatStopSayWhereAndWhy) {
    const std::string path = (dir / "stops.pgn").string();
    const std::string bad = "[Result \"1-0\"]\n\n1. e4 e5 2. Qxf7 Nc6 1-0\n";
    const std::string over = "[Result \"0-1\"]\n\n1. f3 e5 2. g4 Qh4# 3. a3 0-1\n";
    WriteText(path, bad + "\n" + over);
    auto e = NewEngine();
    clsPGNFile reader;
    ASSERT_EQ(reader.ParseFile(path.c_str(), e.get(), 0, false), 2);
    EXPECT_EQ(reader.StoppedGames, 2);
    ASSERT_EQ(reader.Stops.size(), 2u);
    EXPECT_EQ(reader.Stops[0].game, 1);
    EXPECT_EQ(reader.Stops[0].where.reason, clsGame::StopReason::NoSuchMove);
    EXPECT_EQ(reader.Stops[0].where.move, "Qxf7");
    EXPECT_EQ(reader.Stops[0].where.moveNumber, 2);
    EXPECT_TRUE(reader.Stops[0].where.whiteMoves);
    // Offsets count from the start of the game's own text, not of the file: 28 for Qxf7 in the
    // first game and 39 for a3 in the second, although the second game begins further down the
    // file.
    EXPECT_EQ(reader.Stops[0].where.offset, bad.find("Qxf7"));
    EXPECT_EQ(reader.Stops[1].game, 2);
    EXPECT_EQ(reader.Stops[1].where.reason, clsGame::StopReason::GameOver);
    EXPECT_EQ(reader.Stops[1].where.move, "a3");
    EXPECT_EQ(reader.Stops[1].where.moveNumber, 3);
    EXPECT_EQ(reader.Stops[1].where.offset, over.find("a3"));
}

// A "{" never closed after a game that stopped early (or was read only up
// to the move limit) swallows the rest of the file: it is named with its
// line all the same.
TEST_F(PgnFile, CommentNeverClosedIsNamedWhateverStoppedTheGame) {
    const std::string path = (dir / "cut.pgn").string();
    const std::string good = "[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 1-0\n\n";
    const std::string cut = "[Result \"*\"]\n\n1. e4 e5 2. Qxf7 Nc6\n{ a stray brace\n";
    WriteText(path, good + cut + good + good);
    auto e = NewEngine();
    struct Case {
        int maxPlies;
        std::size_t stops;
    };
    // Without a limit, both Qxf7 and the open comment are named. With a limit of 2 plies reading
    // ends after e5, so Qxf7 is not met and only the comment remains. StoppedGames is 1 in both
    // runs because it counts games, not stops.
    for (const Case c : {Case{0, 2}, Case{2, 1}}) {
        clsPGNFile reader;
        ASSERT_EQ(reader.ParseFile(path.c_str(), e.get(), c.maxPlies, false), 2) << c.maxPlies;
        EXPECT_EQ(reader.StoppedGames, 1) << c.maxPlies;
        ASSERT_EQ(reader.Stops.size(), c.stops) << c.maxPlies;
        if (c.stops == 2) {
            EXPECT_EQ(reader.Stops[0].where.reason, clsGame::StopReason::NoSuchMove);
            EXPECT_EQ(reader.Stops[0].line, 7u);
        }
        const clsPGNFile::Stop& open = reader.Stops.back();
        EXPECT_EQ(open.game, 2);
        EXPECT_EQ(open.where.reason, clsGame::StopReason::OpenComment);
        // The move field carries the beginning of the comment instead: the blank after the brace
        // is gone, the line end has become one space, and the text is cut short, here after 24
        // characters, in the middle of the next game's tag.
        EXPECT_EQ(open.where.move, "{a stray brace [Result \"");
        // No move belongs to this stop, hence 0. When the game's own reading runs into the
        // comment, as in the last part of this test, the number is that of the move it stands at.
        EXPECT_EQ(open.where.moveNumber, 0);
        EXPECT_EQ(open.where.offset, cut.find('{'));
        EXPECT_EQ(open.line, 8u);
    }
    // A comment that the game's own reading meets is named once.
    WriteText(path, good + "[Result \"*\"]\n\n1. e4 { open\n");
    clsPGNFile reader;
    ASSERT_EQ(reader.ParseFile(path.c_str(), e.get(), 0, false), 2);
    ASSERT_EQ(reader.Stops.size(), 1u);
    EXPECT_EQ(reader.Stops[0].where.reason, clsGame::StopReason::OpenComment);
    EXPECT_EQ(reader.Stops[0].where.moveNumber, 1);
}

// Games whose FEN tag is no position are named and give the book and the
// statistics nothing; the games around them count as before.
TEST_F(PgnFile, GamesWithABrokenFenGiveNoPositions) {
    const std::string path = (dir / "fen.pgn").string();
    // The first rank describes nine squares, one too many for a board. The moves after it would be
    // fine from the normal start position, so falling back to that position would show up as extra
    // counts.
    const std::string broken =
        "[FEN \"rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n";
    const std::string good = "[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n";
    WriteText(path, good + broken + good);
    auto e = NewEngine();
    clsPGNFile reader;
    ASSERT_EQ(reader.ParseFile(path.c_str(), e.get(), 0, true), 3);
    ASSERT_EQ(reader.Stops.size(), 1u);
    EXPECT_EQ(reader.Stops[0].game, 2);
    EXPECT_EQ(reader.Stops[0].line, 5u);
    EXPECT_EQ(reader.Stops[0].where.reason, clsGame::StopReason::BadPosition);
    // The yardstick is the same file without the broken game. Book and statistics must be equal to
    // it, while the count of games above still includes the broken one.
    WriteText(dir / "two.pgn", good + good);
    clsPGNFile two;
    ASSERT_EQ(two.ParseFile((dir / "two.pgn").string().c_str(), e.get(), 0, true), 2);
    ASSERT_EQ(reader.Book.GetCount(), two.Book.GetCount());
    for (int i = 0; i < two.Book.GetCount(); ++i) {
        EXPECT_EQ(reader.Book.Items[i]->Key, two.Book.Items[i]->Key) << i;
        EXPECT_EQ(reader.Book.Items[i]->A, two.Book.Items[i]->A) << i;
    }
    EXPECT_EQ(ReadText(dir / "fen.txt"), ReadText(dir / "two.txt"));
}

TEST_F(PgnFile, LongFileReadInBlocksGivesTheBookOfItsGames) {
    // Far more text than one block of the reader, a game split across every
    // block edge: the book is that of one game counted as many times.
    const std::string one =
        "[Event \"x\"]\n[Result \"1-0\"]\n\n{ a comment\n[%clk 0:01:00] } 1. e4 e5 2. Nf3 Nc6 "
        "3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 1-0\n\n";
    std::string text;
    int games = 0;
    // The text grows to at least 3 MiB. Each copy holds a line starting with "[" inside a comment,
    // so a reader that forgot at a block edge that it was in a comment would split the game there
    // and the count would be off.
    while (text.size() < (std::size_t{3} << 20)) {
        text += one;
        ++games;
    }
    const std::string path = (dir / "long.pgn").string();
    WriteText(path, text);
    auto e = NewEngine();
    clsPGNFile reader;
    ASSERT_EQ(reader.ParseFile(path.c_str(), e.get(), 0, false), games);
    clsBook expected;
    // Repeated games add no entries: the ten positions stay ten, and only their counts grow with
    // each round.
    for (int i = 0; i < games; ++i) expected.AddGame(e.get(), "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7", 2, 0);
    ASSERT_EQ(reader.Book.GetCount(), expected.GetCount());
    for (int i = 0; i < expected.GetCount(); ++i) {
        EXPECT_EQ(reader.Book.Items[i]->Key, expected.Items[i]->Key) << i;
        EXPECT_EQ(reader.Book.Items[i]->A, expected.Items[i]->A) << i;
        EXPECT_EQ(reader.Book.Items[i]->B, expected.Items[i]->B) << i;
    }
}

// A file far larger than the memory the reader may use (a sparse file here,
// the reader in a child process held to a small address space): it is read
// to its end, its games all counted; memory holds the positions, not the file.
TEST_F(PgnFile, FileFarLargerThanMemoryIsReadToItsEnd) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    // The test for __has_feature stands in an #if of its own, because a compiler without it could
    // not parse the call even behind a defined() in the same condition.
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit";
#endif
#endif
    constexpr std::uint64_t Memory = std::uint64_t{384} << 20;
    const std::filesystem::path path = dir / "huge.pgn";
    {
        // The block closes the stream, so that everything is written before the size is asked and
        // the child opens the file.
        std::ofstream out(path, std::ios::binary);
        out << "[Result \"1-0\"]\n\n1. e4 e5 1-0\n";
        // Writing after a seek beyond the end leaves a gap of 1.5 GiB that reads as zero bytes and
        // takes little disk space where the file system supports it. The reader has to pass
        // through it to reach the second game.
        out.seekp(static_cast<std::streamoff>(Memory * 4));
        out << "\n[Result \"0-1\"]\n\n1. d4 d5 0-1\n";
    }
    if (std::filesystem::file_size(path) <= Memory * 4) GTEST_SKIP() << "no sparse file here";
    // The limit is set in a child because it holds for a whole process; set here, it would bind
    // the tests that follow as well.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Soft and hard limit are the same. RLIMIT_AS bounds mapped memory too, so mapping the
        // whole file would fail just as loading it would.
        const struct rlimit limit = {Memory, Memory};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(10);
        auto e = NewEngine();
        clsPGNFile reader;
        const int games = reader.ParseFile(path.string().c_str(), e.get(), 0, true);
        // Assertions in the child would not reach the parent's results, so the exit code tells the
        // outcome: 10 no limit set, 11 reading failed or memory ran out, 12 wrong counts. The four
        // book positions are those after e4, e4 e5, d4 and d4 d5. _exit skips the fixture's
        // TearDown, which would otherwise delete the folder under the parent.
        _exit(reader.ReadFailed || reader.OutOfMemory ? 11 : games == 2 && reader.Book.GetCount() == 4 ? 0
                                                                                                       : 12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal, for instance after an uncaught exception, has no exit code to
    // look at.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The child wrote this file, and it outlives the child because the folder is removed only in
    // the parent.
    EXPECT_FALSE(ReadText(dir / "huge.txt").empty());
}
