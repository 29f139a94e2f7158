// PGN written by the game record: it reads back the same, and pgn-extract, a
// strict reader of standard PGN, takes it without a complaint; its output
// reads back the same again. Files that pgn-extract reads are read as it
// reads them: long comments, and the games of FEN tags that are no position.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chess/games/game.h"
#include "chess/games/pgn_file.h"
#include "chess/games/pgn_split.h"
#include "chess/games/tests/games_test_util.h"

using namespace trvChess;
using namespace gamestest;
using torvbase::clsString;

namespace {

constexpr const char* PgnExtract = "/usr/games/pgn-extract";

struct Replayed {
    std::string moves;
    int plies;
    bool complete;
};

// The games of a file as the file reader streams them, replayed; passed:
// whether any text was passed over.
std::vector<Replayed> ReplayStream(const std::filesystem::path& path, bool* passed) {
    std::vector<Replayed> out;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.string().c_str(), "rb"), std::fclose);
    EXPECT_TRUE(file);
    if (!file) return out;
    pgn::GameStream stream(file.get());
    auto e = NewEngine();
    for (std::string_view g = stream.Next(); !g.empty(); g = stream.Next()) {
        clsGame game;
        const bool ok = game.Parse(g, e.get(), nullptr, 0);
        out.push_back({Std(game.MoveText), game.Plies, ok});
    }
    *passed = !stream.PassedOver().empty();
    return out;
}

// pgn-extract run on a file: its output and what it says.
struct Extracted {
    std::string games;
    std::string said;
};

Extracted RunPgnExtract(const std::filesystem::path& dir, const std::string& flags, const std::filesystem::path& source) {
    const std::filesystem::path out = dir / "extracted.pgn";
    const std::filesystem::path said = dir / "said.txt";
    const std::string command = std::string(PgnExtract) + " " + flags + " '" + source.string() + "' -o '" +
                                out.string() + "' 2>'" + said.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return {ReadText(out), ReadText(said)};
}

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::vector<Replayed> ReplayAll(const std::string& text) {
    std::vector<Replayed> out;
    auto e = NewEngine();
    std::size_t pos = 0;
    for (std::string_view g = pgn::NextGameText(text, pos); !g.empty(); g = pgn::NextGameText(text, pos)) {
        clsGame game;
        const bool ok = game.Parse(g, e.get(), nullptr, 0);
        out.push_back({Std(game.MoveText), game.Plies, ok});
    }
    return out;
}

// Games in every form the writer meets: castling both ways, en passant,
// promotions, a set-up position, quotes in tags and every kind of result.
std::string WrittenGames() {
    struct Source {
        const char* text;
        int result;
    };
    const Source sources[] = {
        {"1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. O-O Nf6 5. d4 exd4 6. e5 d5 7. exd6 Qxd6 8. Bxc6+ Bd7 "
         "9. Bxd7+ Kxd7 10. Nxd4 Qxd4 11. Qxd4+ Ke8 12. Qe3+ Be7 13. Qxe7#",
         0x16},
        {"1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 5. e3 O-O 6. Nf3 Nbd7 7. Qc2 c5 8. O-O-O", 0x0A00},
        {"[FEN \"8/P6k/8/8/8/8/6Kp/8 w - - 0 1\"]\n1. a8=N h1=Q+ 2. Kxh1", 0x2200},
        {"[FEN \"4k3/8/8/8/8/8/p7/4K3 b - - 0 1\"]\n1... a1=R+ 2. Kd2", 0x8000},
        {"1. f3 e5 2. g4 Qh4#", 0x1A},
        {"1. e4", 1},
        {"", 0x004A},
    };
    std::string file;
    auto e = NewEngine();
    int round = 1;
    for (const Source& s : sources) {
        clsGame game;
        game.Tags.Set("Event", "Club \"Open\" \\ 2026", false);
        game.Tags.Set("Round", clsString(round++), false);
        EXPECT_TRUE(game.Parse(clsString(s.text), e.get(), nullptr, 0)) << s.text;
        game.SetResult(s.result);
        if (!file.empty()) file += "\r\n";
        file += Std(game.ToPGN());
    }
    return file;
}

}  // namespace

using PgnPeers = FolderTest;

TEST_F(PgnPeers, WrittenGamesReadBackTheSame) {
    const std::string text = WrittenGames();
    const std::vector<Replayed> games = ReplayAll(text);
    ASSERT_EQ(games.size(), 7u);
    EXPECT_EQ(games[0].plies, 25);
    EXPECT_EQ(games[2].moves, "a7a8n h2h1q g2h1 ");
    EXPECT_EQ(games[3].moves, "a2a1r e1d2 ");
    for (const Replayed& g : games) EXPECT_TRUE(g.complete) << g.moves;

    // Read again from the written text, every game gives the same text.
    std::string again;
    auto e = NewEngine();
    std::size_t pos = 0;
    for (std::string_view g = pgn::NextGameText(text, pos); !g.empty(); g = pgn::NextGameText(text, pos)) {
        clsGame game;
        game.Parse(g, e.get(), nullptr, 0);
        if (!again.empty()) again += "\r\n";
        again += Std(game.ToPGN());
    }
    EXPECT_EQ(again, text);
}

TEST_F(PgnPeers, PgnExtractTakesWrittenGames) {
    if (!std::filesystem::exists(PgnExtract)) GTEST_SKIP() << "pgn-extract is not installed";
    const std::filesystem::path written = dir / "written.pgn";
    const std::filesystem::path out = dir / "extracted.pgn";
    const std::filesystem::path errors = dir / "errors.txt";
    const std::string text = WrittenGames();
    WriteText(written, text);
    const std::string command = std::string(PgnExtract) + " -s '" + written.string() + "' -o '" + out.string() +
                                "' 2>'" + errors.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadText(errors), "");  // no "Missing result", no unknown move

    const std::vector<Replayed> mine = ReplayAll(text);
    const std::vector<Replayed> theirs = ReplayAll(ReadText(out));
    ASSERT_EQ(theirs.size(), mine.size());
    for (std::size_t i = 0; i < mine.size(); ++i) {
        EXPECT_EQ(theirs[i].moves, mine[i].moves) << i;
        EXPECT_TRUE(theirs[i].complete) << i;
    }
}

TEST_F(PgnPeers, PgnExtractOutputReadsBack) {
    if (!std::filesystem::exists(PgnExtract)) GTEST_SKIP() << "pgn-extract is not installed";
    // pgn-extract writes SAN with move numbers, checks, "{" comments and
    // long lines cut at 80 columns: the same games and plies read back.
    const std::string source = Copy("four_games.pgn");
    const std::filesystem::path out = dir / "extracted.pgn";
    const std::string command = std::string(PgnExtract) + " -s '" + source + "' -o '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<Replayed> mine = ReplayAll(ReadText(source));
    const std::vector<Replayed> theirs = ReplayAll(ReadText(out));
    ASSERT_EQ(theirs.size(), mine.size());
    for (std::size_t i = 0; i < mine.size(); ++i) {
        EXPECT_EQ(theirs[i].moves, mine[i].moves) << i;
        EXPECT_EQ(theirs[i].plies, mine[i].plies) << i;
    }
}

// Comments far longer than the longest game the file reader holds: a closed
// "{" comment, and a ";" comment, which ends at its line end. Each game holds
// the moves after its comment, and the game after it is read, as pgn-extract
// reads them; pgn-extract takes no ";" comment, so its moves are those of the
// same file with the comment in braces (it counts the same games).
TEST_F(PgnPeers, LongCommentsReadAsPgnExtractReadsThem) {
    if (!std::filesystem::exists(PgnExtract)) GTEST_SKIP() << "pgn-extract is not installed";
    const std::string filler(std::size_t{20} << 20, 'x');
    auto file = [](const std::string& comment) {
        return "[Event \"a\"]\n[Result \"1-0\"]\n\n1. e4 " + comment + "\ne5 2. Nf3 Nc6 1-0\n\n" +
               "[Event \"b\"]\n[Result \"*\"]\n\n1. d4 *\n";
    };
    const std::string braced = file("{" + filler + "}");
    WriteText(dir / "braces.pgn", braced);
    const std::vector<Replayed> theirs = ReplayAll(RunPgnExtract(dir, "-s -C", dir / "braces.pgn").games);
    ASSERT_EQ(theirs.size(), 2u);
    EXPECT_EQ(theirs[0].moves, "e2e4 e7e5 g1f3 b8c6 ");

    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {{"a closed comment", braced}, {"a line comment", file(";" + filler)}};
    for (const Case& c : cases) {
        const std::filesystem::path path = dir / "long.pgn";
        WriteText(path, c.text);
        EXPECT_EQ(CountOf(RunPgnExtract(dir, "-s", path).games, "[Event "), 2) << c.name;
        bool passed = true;
        const std::vector<Replayed> mine = ReplayStream(path, &passed);
        ASSERT_EQ(mine.size(), theirs.size()) << c.name;
        for (std::size_t i = 0; i < mine.size(); ++i) {
            EXPECT_EQ(mine[i].moves, theirs[i].moves) << c.name << " " << i;
            EXPECT_TRUE(mine[i].complete) << c.name << " " << i;
        }
        EXPECT_FALSE(passed) << c.name;
    }
}

// FEN tags that are no position though each field reads: the side not to
// move in check, a move number below 1. The file reader counts the games
// pgn-extract counts, skips those two and names them; pgn-extract calls the
// second illegal too.
TEST_F(PgnPeers, GamesOfBrokenFenTagsAreCountedAndNamed) {
    if (!std::filesystem::exists(PgnExtract)) GTEST_SKIP() << "pgn-extract is not installed";
    const std::string good = "[Event \"g\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n";
    auto setUp = [](const char* fen, const char* moves) {
        return std::string("[Event \"s\"]\n[SetUp \"1\"]\n[FEN \"") + fen + "\"]\n[Result \"*\"]\n\n" + moves +
               " *\n\n";
    };
    const std::filesystem::path path = dir / "fens.pgn";
    WriteText(path, good + setUp("3k4/8/8/8/8/8/8/3K3r b - - 0 1", "1... Rh2") + good +
                        setUp("4k3/8/8/8/8/8/4P3/4K3 w - - 0 -3", "1. e3") + good);
    const Extracted theirs = RunPgnExtract(dir, "", path);
    EXPECT_NE(theirs.said.find("5 games matched out of 5"), std::string::npos) << theirs.said;
    EXPECT_NE(theirs.said.find("Illegal FEN string 4k3/8/8/8/8/8/4P3/4K3 w - - 0 -3"), std::string::npos)
        << theirs.said;

    auto e = NewEngine();
    clsPGNFile reader;
    ASSERT_EQ(reader.ParseFile(path.string().c_str(), e.get(), 0, false), 5);
    ASSERT_EQ(reader.Stops.size(), 2u);
    EXPECT_EQ(reader.Stops[0].game, 2);
    EXPECT_EQ(reader.Stops[0].line, 8u);
    EXPECT_EQ(reader.Stops[0].where.move, "3k4/8/8/8/8/8/8/3K3r b - - 0 1");
    EXPECT_EQ(reader.Stops[1].game, 4);
    EXPECT_EQ(reader.Stops[1].line, 20u);
    EXPECT_EQ(reader.Stops[1].where.move, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 -3");
    for (const clsPGNFile::Stop& stop : reader.Stops)
        EXPECT_EQ(stop.where.reason, clsGame::StopReason::BadPosition) << stop.game;
}
