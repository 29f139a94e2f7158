// \buildbooks through the built program: one book per PGN file of a folder,
// the position statistics file, and the books in use with \loadbook.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chess/app/tests/engine_process.h"
#include "chess/app/tests/temp_folder.h"
#include "torvbase/tests/file_size_limit.h"

using apptest::EngineProcess;
using apptest::TempFolder;

namespace {

// Four games with known results; the last has none ("*").
constexpr const char* FourGames =
    "[Event \"one\"]\r\n[Result \"1-0\"]\r\n\r\n1. e4 e5 2. Nf3 1-0\r\n\r\n"
    "[Event \"two\"]\r\n[Result \"0-1\"]\r\n\r\n1. e4 c5 0-1\r\n\r\n"
    "[Event \"three\"]\r\n[Result \"1/2-1/2\"]\r\n\r\n1. d4 d5 1/2-1/2\r\n\r\n"
    "[Event \"four\"]\r\n[Result \"*\"]\r\n\r\n1. e4 e5 *";

constexpr const char* TwoGames =
    "[Result \"1-0\"]\n\n1. c4 e5 2. Nc3 1-0\n\n[Result \"0-1\"]\n\n1. c4 c5 0-1\n";

// The positions before each move of the four games, with White, draw and
// Black wins.
constexpr const char* FourGamesStatistics =
    "1\t0\t0\trnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6\r\n"
    "0\t1\t0\trnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3\r\n"
    "1\t0\t1\trnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3\r\n"
    "1\t1\t1\trnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -\r\n";

}  // namespace

TEST(BuildBooks, UsageWithoutWords) {
    EngineProcess p;
    ASSERT_TRUE(p.Started());
    ASSERT_TRUE(p.Send("\\buildbooks"));
    EXPECT_TRUE(p.WaitForLine("info string buildbooks path_of_pgn_files moves_count [type]"));
    EXPECT_TRUE(p.WaitForLine("info string buildbooks d:\\games d:\\velmora\\velmora.vbk 10"));
    EXPECT_TRUE(p.WaitForLine("info string type: 0=book, 1=extract FEN"));
    EXPECT_TRUE(p.WaitForLine("info string NB: use \"path\" if you want to use path with embedded spaces"));
}

TEST(BuildBooks, BooksAndStatisticsOfAFolder) {
    TempFolder folder;
    const std::string games = folder.File("pgn games");
    std::filesystem::create_directory(games);
    folder.Write("pgn games/a.pgn", FourGames);
    folder.Write("pgn games/b.pgn", TwoGames);
    folder.Write("pgn games/b.txt", "kept");
    std::filesystem::create_symlink(folder.File("nowhere"), folder.File("pgn games/c.pgn"));

    // The built-in engine is current: the books come out right all the same.
    EngineProcess p({}, folder.Path());
    ASSERT_TRUE(p.Started());
    ASSERT_TRUE(p.Send("\\buildbooks \"" + games + "\" 0 1"));
    EXPECT_TRUE(p.WaitForLine("info string reading file 1 of 3 : a.pgn"));
    EXPECT_TRUE(p.WaitForLine("info string saving book '" + games + "/a.vbk' with 6 positions"));
    EXPECT_TRUE(p.WaitForLine("info string reading file 2 of 3 : b.pgn"));
    EXPECT_TRUE(p.WaitForLine("info string saving book '" + games + "/b.vbk' with 4 positions"));
    EXPECT_TRUE(p.WaitForLine("info string reading file 3 of 3 : c.pgn"));
    EXPECT_TRUE(p.WaitForLine("info string can't read " + games + "/c.pgn"));
    EXPECT_TRUE(p.WaitForLine("info string 6 games parsed!"));
    EXPECT_EQ(folder.Read("pgn games/a.txt"), FourGamesStatistics);
    EXPECT_NE(folder.Read("pgn games/b.txt"), "kept");
    EXPECT_FALSE(folder.Exists("pgn games/c.vbk"));
    EXPECT_FALSE(folder.Exists("pgn games/c.txt"));

    // Type 0 builds the books and leaves the statistics alone; 1 move each.
    folder.Write("pgn games/a.txt", "kept");
    ASSERT_TRUE(p.Send("\\buildbooks \"" + games + "\" 1"));
    EXPECT_TRUE(p.WaitForLine("info string saving book '" + games + "/a.vbk' with 2 positions"));
    EXPECT_TRUE(p.WaitForLine("info string saving book '" + games + "/b.vbk' with 1 positions"));
    EXPECT_TRUE(p.WaitForLine("info string 6 games parsed!"));
    EXPECT_EQ(folder.Read("pgn games/a.txt"), "kept");
}

TEST(BuildBooks, BuiltBookGivesBookMoves) {
    TempFolder folder;
    folder.Write("a.pgn", FourGames);
    EngineProcess p({"-engine=velmora"}, folder.Path());
    ASSERT_TRUE(p.Started());
    ASSERT_TRUE(p.Send("position startpos moves d2d4 g8f6"));
    ASSERT_TRUE(p.Send("\\buildbooks " + folder.Path()));
    EXPECT_TRUE(p.WaitForLine("info string 4 games parsed!"));
    // The games were replayed elsewhere: the engine's position is as it was.
    ASSERT_TRUE(p.Send("\\"));
    EXPECT_TRUE(p.WaitForLine("info string white [rnbqkb1r/pppppppp/5n2/8/3P4/8/PPP1PPPP/RNBQKBNR w KQkq -]"));
    ASSERT_TRUE(p.Send("\\"));
    ASSERT_TRUE(p.Send("position startpos"));
    ASSERT_TRUE(p.Send("\\loadbook " + folder.File("a.vbk")));
    EXPECT_TRUE(p.WaitForLine("info string book " + folder.File("a.vbk") + " loaded with 6 positions"));
    ASSERT_TRUE(p.Send("\\listbook"));
    ASSERT_TRUE(p.Send("isready"));
    ASSERT_TRUE(p.WaitForLine("readyok"));
    bool e4 = false, d4 = false;
    for (const std::string& l : p.AllLines()) {
        e4 = e4 || l.find("e2-e4") != std::string::npos;
        d4 = d4 || l.find("d2-d4") != std::string::npos;
    }
    EXPECT_TRUE(e4 && d4);
}

TEST(BuildBooks, FolderWrittenWithBackslashes) {
    TempFolder folder;
    std::filesystem::create_directories(folder.File("sub/pgns"));
    folder.Write("sub/pgns/a.pgn", TwoGames);
    EngineProcess p({}, folder.Path());
    ASSERT_TRUE(p.Started());
    ASSERT_TRUE(p.Send("\\buildbooks sub\\pgns 10"));
    EXPECT_TRUE(p.WaitForLine("info string 2 games parsed!"));
    EXPECT_TRUE(folder.Exists("sub/pgns/a.vbk"));
}

TEST(BuildBooks, GamesReadInPartAreNamed) {
    TempFolder folder;
    folder.Write("a.pgn", "[Result \"1-0\"]\n\n1. e4 e5 2. Qxf7 1-0\n\n[Result \"0-1\"]\n\n1. d4 d5 0-1\n");
    EngineProcess p({}, folder.Path());
    ASSERT_TRUE(p.Started());
    ASSERT_TRUE(p.Send("\\buildbooks " + folder.Path() + " 0"));
    EXPECT_TRUE(p.WaitForLine("info string game 1 read up to move 2. Qxf7: no legal move fits it (line 3, byte 28 of the game)"));
    EXPECT_TRUE(p.WaitForLine("info string 2 games parsed!"));
}

namespace {

// Whether a line was written among all the program's lines so far.
bool Said(EngineProcess& p, const std::string& line) {
    EXPECT_TRUE(p.Send("isready"));
    EXPECT_TRUE(p.WaitForLine("readyok"));
    for (const std::string& l : p.AllLines())
        if (l == line) return true;
    return false;
}

}  // namespace

TEST(BuildBooks, MistypedFolderIsSaidNotReadAsEmpty) {
    TempFolder folder;
    folder.Write("a.pgn", TwoGames);
    EngineProcess p({}, folder.Path());
    ASSERT_TRUE(p.Started());
    const std::string missing = folder.File("no such folder");
    ASSERT_TRUE(p.Send("\\buildbooks \"" + missing + "\" 10"));
    EXPECT_TRUE(p.WaitForLine("info string can't read folder " + missing + ": it does not exist"));
    ASSERT_TRUE(p.Send("\\buildbooks " + folder.File("a.pgn") + " 10"));
    EXPECT_TRUE(p.WaitForLine("info string can't read folder " + folder.File("a.pgn") + ": it is not a folder"));
    EXPECT_FALSE(Said(p, "info string 0 games parsed!"));
    EXPECT_FALSE(folder.Exists("a.vbk"));
}

// Links where the files go are replaced, never written through: what they
// name outside the folder stays as it was.
TEST(BuildBooks, LinksInTheFolderAreReplacedNotFollowed) {
    TempFolder folder, elsewhere;
    folder.Write("a.pgn", TwoGames);
    elsewhere.Write("book", "keep");
    elsewhere.Write("statistics", "keep");
    std::filesystem::create_symlink(elsewhere.File("book"), folder.File("a.vbk"));
    std::filesystem::create_symlink(elsewhere.File("statistics"), folder.File("a.txt"));
    EngineProcess p({}, folder.Path());
    ASSERT_TRUE(p.Started());
    ASSERT_TRUE(p.Send("\\buildbooks " + folder.Path() + " 0 1"));
    EXPECT_TRUE(p.WaitForLine("info string 2 games parsed!"));
    EXPECT_EQ(elsewhere.Read("book"), "keep");
    EXPECT_EQ(elsewhere.Read("statistics"), "keep");
    for (const char* name : {"a.vbk", "a.txt"})
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder.File(name)))) << name;
    EXPECT_EQ(folder.Read("a.txt").substr(0, 2), "1\t");
}

// A name read from the folder is a name: a backslash in it separates
// nothing, so nothing is read or written outside the folder.
TEST(BuildBooks, BackslashInAFileNameIsPartOfTheName) {
    TempFolder folder;
    std::filesystem::create_directory(folder.File("games"));
    folder.Write("games/..\\x.pgn", TwoGames);
    folder.Write("x.pgn", "[Result \"1-0\"]\n\n1. h4 1-0\n");
    EngineProcess p({}, folder.Path());
    ASSERT_TRUE(p.Started());
    const std::string games = folder.File("games");
    ASSERT_TRUE(p.Send("\\buildbooks " + games + " 0 1"));
    EXPECT_TRUE(p.WaitForLine("info string reading file 1 of 1 : ..\\x.pgn"));
    EXPECT_TRUE(p.WaitForLine("info string saving book '" + games + "/..\\x.vbk' with 4 positions"));
    EXPECT_TRUE(p.WaitForLine("info string 2 games parsed!"));
    EXPECT_TRUE(folder.Exists("games/..\\x.vbk"));
    EXPECT_TRUE(folder.Exists("games/..\\x.txt"));
    EXPECT_FALSE(folder.Exists("x.vbk"));
    EXPECT_FALSE(folder.Exists("x.txt"));
}

// A full disk: every file that could not be written is named.
TEST(BuildBooks, FullDiskIsSaidForTheBookAndTheStatistics) {
    TempFolder folder;
    folder.Write("a.pgn", TwoGames);
    folder.Write("a.vbk", "old book");
    std::unique_ptr<EngineProcess> p;
    {
        // The program started now can grow no file past 60 bytes.
        torvbase::testing::FileSizeLimit full(60);
        ASSERT_TRUE(full.Set());
        p = std::make_unique<EngineProcess>(std::vector<std::string>{}, folder.Path());
    }
    ASSERT_TRUE(p->Started());
    ASSERT_TRUE(p->Send("\\buildbooks " + folder.Path() + " 0 1"));
    EXPECT_TRUE(p->WaitForLine("info string can't save " + folder.File("a.txt")));
    EXPECT_TRUE(p->WaitForLine("info string saving book '" + folder.File("a.vbk") + "' with 4 positions"));
    EXPECT_TRUE(p->WaitForLine("info string can't save " + folder.File("a.vbk")));
    EXPECT_TRUE(p->WaitForLine("info string 2 games parsed!"));
    EXPECT_EQ(folder.Read("a.vbk"), "old book");
    EXPECT_FALSE(folder.Exists("a.txt"));
}

// Runs of blanks separate the words, before the folder too; a move count
// below 0 would build an empty book over the one there, so the usage is
// printed and the book kept.
TEST(BuildBooks, WordsAfterRunsOfBlanksAndANegativeMoveCount) {
    TempFolder folder;
    std::filesystem::create_directories(folder.File("sub"));
    folder.Write("sub/a.pgn", TwoGames);
    folder.Write("top.pgn", TwoGames);
    folder.Write("sub/a.vbk", "old book");
    EngineProcess p({}, folder.Path());
    ASSERT_TRUE(p.Started());
    for (const char* command : {"\\buildbooks sub -5", "\\buildbooks  sub  -1  1"}) {
        ASSERT_TRUE(p.Send(command));
        EXPECT_TRUE(p.WaitForLine("info string buildbooks path_of_pgn_files moves_count [type]")) << command;
        EXPECT_TRUE(p.WaitForLine("info string NB: use \"path\" if you want to use path with embedded spaces"));
        EXPECT_FALSE(Said(p, "info string 0 games parsed!")) << command;
        EXPECT_EQ(folder.Read("sub/a.vbk"), "old book") << command;
    }
    ASSERT_TRUE(p.Send("\\buildbooks  sub   2  1"));
    EXPECT_TRUE(p.WaitForLine("info string reading file 1 of 1 : a.pgn"));
    EXPECT_TRUE(p.WaitForLine("info string saving book 'sub/a.vbk' with 3 positions"));
    EXPECT_TRUE(p.WaitForLine("info string 2 games parsed!"));
    EXPECT_TRUE(folder.Exists("sub/a.txt")) << "the type word after blanks";
    EXPECT_FALSE(folder.Exists("top.vbk"));
}

// Every game that gives no positions or swallows others is named with its
// line: a FEN tag that is no position, and a comment left open after a game
// cut short.
TEST(BuildBooks, BrokenFenAndCommentLeftOpenAreNamed) {
    TempFolder folder;
    folder.Write("a.pgn",
                 "[FEN \"rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n\n"
                 "[Result \"*\"]\n\n1. e4 e5 2. Qxf7 Nc6\n{ a stray brace\n\n"
                 "[Result \"1-0\"]\n\n1. d4 1-0\n");
    EngineProcess p({}, folder.Path());
    ASSERT_TRUE(p.Started());
    ASSERT_TRUE(p.Send("\\buildbooks " + folder.Path() + " 0"));
    EXPECT_TRUE(p.WaitForLine(
        "info string game 1 skipped: its FEN tag is no position: "
        "rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 (line 1)"));
    EXPECT_TRUE(p.WaitForLine(
        "info string game 2 read up to move 2. Qxf7: no legal move fits it (line 8, byte 26 of the game)"));
    EXPECT_TRUE(p.WaitForLine(
        "info string game 2: {a stray brace  [Result: the comment opened there is not "
        "closed (line 9, byte 35 of the game)"));
    EXPECT_TRUE(p.WaitForLine("info string saving book '" + folder.File("a.vbk") + "' with 2 positions"));
    EXPECT_TRUE(p.WaitForLine("info string 2 games parsed!"));
}
