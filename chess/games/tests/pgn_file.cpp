// The PGN file reader: splitting a file into games, the book it builds and
// the position statistics file.
#include <string>
#include <vector>

#include "chess/games/pgn_file.h"
#include "chess/games/tests/games_test_util.h"

using namespace trvChess;
using namespace gamestest;
using torvbase::clsString;

namespace {

std::vector<std::string> Games(std::string_view text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    for (std::string_view g = pgn::NextGameText(text, pos); !g.empty(); g = pgn::NextGameText(text, pos))
        out.emplace_back(g);
    return out;
}

constexpr const char* StartBoard = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

}  // namespace

TEST(PgnSplit, GamesOfAText) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> games;
    };
    const Case cases[] = {
        {"two games", "[A \"1\"]\n\n1. e4\n\n[B \"2\"]\n1. d4\n", {"[A \"1\"]\n\n1. e4", "[B \"2\"]\n1. d4"}},
        {"crlf and no last line end", "[A \"1\"]\r\n\r\n1. e4\r\n[B \"2\"]\r\n\r\n1. d4", {"[A \"1\"]\r\n\r\n1. e4", "[B \"2\"]\r\n\r\n1. d4"}},
        {"blank lines first", "\n\r\n\n[A \"1\"]\n1. e4\n", {"[A \"1\"]\n1. e4"}},
        {"text before the first tag", "1. e4 e5\n[A \"1\"]\n1. d4", {"1. e4 e5", "[A \"1\"]\n1. d4"}},
        {"tags only", "[A \"1\"]\n[B \"2\"]\n", {"[A \"1\"]\n[B \"2\"]"}},
        {"blank lines only", "\n \t\r\n  ", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Games(c.text), c.games) << c.name;
}

using PgnFile = FolderTest;

TEST_F(PgnFile, StatisticsOfKnownGames) {
    const std::string path = Copy("four_games.pgn");
    auto e = NewEngine();
    clsPGNFile reader;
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

TEST_F(PgnFile, BookEqualsGamesCountedOneByOne) {
    const std::string path = Copy("four_games.pgn");
    auto e = NewEngine();
    clsPGNFile reader;
    ASSERT_EQ(reader.ParseFile(path.c_str(), e.get(), 0, false), 4);
    clsBook expected;
    expected.AddGame(e.get(), "e2e4 e7e5 g1f3", 2, 0);
    expected.AddGame(e.get(), "e2e4 c7c5", 0, 2);
    expected.AddGame(e.get(), "d2d4 d7d5", 1, 1);
    expected.AddGame(e.get(), "e2e4 e7e5", 0, 0);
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

TEST_F(PgnFile, SetUpGamesCountFromTheirSideToMove) {
    const std::string path = (dir / "black_first.pgn").string();
    WriteText(path, "[Result \"0-1\"]\n[FEN \"4k3/8/8/8/8/8/8/4K3 b - - 0 1\"]\n\n1... Kd7 2. Kd2 0-1\n");
    auto e = NewEngine();
    clsPGNFile reader;
    ASSERT_EQ(reader.ParseFile(path.c_str(), e.get(), 0, false), 1);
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

TEST_F(PgnFile, PositionsDifferingInCaseStayApart) {
    const std::string path = Copy("case_fens.pgn");
    auto e = NewEngine();
    clsPGNFile reader;
    ASSERT_EQ(reader.ParseFile(path.c_str(), e.get(), 0, true), 2);
    EXPECT_EQ(ReadText(dir / "case_fens.txt"),
              "0\t0\t1\t4K3/8/8/8/8/8/8/4k3 w - -\r\n"
              "1\t0\t0\t4k3/8/8/8/8/8/8/4K3 w - -\r\n");
}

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

TEST_F(PgnFile, StatisticsReplaceAnOldFile) {
    const std::string path = Copy("untagged_first.pgn");
    WriteText(dir / "untagged_first.txt", "old text that is longer than the new one will be, surely it is\r\n");
    auto e = NewEngine();
    clsPGNFile reader;
    EXPECT_EQ(reader.ParseFile(path.c_str(), e.get(), 1, true), 2);
    EXPECT_EQ(ReadText(dir / "untagged_first.txt"), "1\t0\t0\t" + std::string(StartBoard) + "\r\n");
}

TEST_F(PgnFile, MaxPliesLimitsBookAndPositions) {
    const std::string path = Copy("four_games.pgn");
    auto e = NewEngine();
    clsPGNFile reader;
    EXPECT_EQ(reader.ParseFile(path.c_str(), e.get(), 1, true), 4);
    EXPECT_EQ(reader.Book.GetCount(), 2);  // after e4, after d4
    EXPECT_EQ(ReadText(dir / "four_games.txt"), "1\t1\t1\t" + std::string(StartBoard) + "\r\n");
}

TEST_F(PgnFile, GameWithABadMoveKeepsItsFirstMoves) {
    const std::string path = (dir / "bad.pgn").string();
    WriteText(path, "[Result \"1-0\"]\n\n1. e4 e5 2. Qxf7 Nc6 1-0\n[Result \"0-1\"]\n\n1. d4 0-1\n");
    auto e = NewEngine();
    clsPGNFile reader;
    EXPECT_EQ(reader.ParseFile(path.c_str(), e.get(), 0, false), 2);
    EXPECT_EQ(reader.Book.GetCount(), 3);  // e4, e4 e5, d4
}

TEST_F(PgnFile, UnreadableFileGivesNothing) {
    std::filesystem::create_directories(dir / "folder.pgn");
    WriteText(dir / "folder.txt", "kept");
    WriteText(dir / "missing.txt", "kept");
    auto e = NewEngine();
    for (const char* name : {"folder.pgn", "missing.pgn"}) {
        clsPGNFile reader;
        EXPECT_EQ(reader.ParseFile((dir / name).string().c_str(), e.get(), 0, true), 0) << name;
        EXPECT_TRUE(reader.ReadFailed) << name;
        EXPECT_EQ(reader.Book.GetCount(), 0) << name;
    }
    EXPECT_EQ(ReadText(dir / "folder.txt"), "kept");
    EXPECT_EQ(ReadText(dir / "missing.txt"), "kept");

    WriteText(dir / "empty.pgn", "");
    clsPGNFile reader;
    EXPECT_EQ(reader.ParseFile((dir / "empty.pgn").string().c_str(), e.get(), 0, false), 0);
    EXPECT_FALSE(reader.ReadFailed);
}

TEST(PgnFileNames, StatisticsBesideThePgnFile) {
    EXPECT_EQ(Std(clsPGNFile::StatisticsPath("d:\\games\\wch.pgn")), "d:\\games\\wch.txt");
    EXPECT_EQ(Std(clsPGNFile::StatisticsPath("/g/a.b.PGN")), "/g/a.b.txt");
}
