// Splitting PGN text into games as it is read: line ends of every kind, and
// files whose text holds no end where a game should end.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chess/games/pgn_split.h"
#include "chess/games/tests/games_test_util.h"

using namespace trvChess;
using namespace gamestest;

namespace {

// The games of a text handed over in pieces of step bytes (0: whole).
std::vector<std::string> Split(std::string_view text, std::size_t step = 0) {
    std::vector<std::string> out;
    pgn::GameSplitter splitter;
    std::size_t have = step ? std::min(step, text.size()) : text.size();
    for (;;) {
        std::string_view game;
        const pgn::Split split = splitter.Next(text.substr(0, have), have < text.size(), game);
        if (split == pgn::Split::Game)
            out.emplace_back(game);
        else if (split == pgn::Split::None)
            break;
        else
            have = std::min(text.size(), have + step);
    }
    return out;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct StreamGame {
    std::string text;
    std::uint64_t line;
};

std::vector<StreamGame> StreamGames(const std::filesystem::path& path, pgn::GameStream** keep = nullptr) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.string().c_str(), "rb"));
    static std::unique_ptr<pgn::GameStream> stream;
    stream = std::make_unique<pgn::GameStream>(file.get());
    std::vector<StreamGame> out;
    for (std::string_view g = stream->Next(); !g.empty(); g = stream->Next())
        out.push_back({std::string(g.substr(0, 200)), stream->GameLine()});
    EXPECT_FALSE(stream->Failed());
    if (keep) *keep = stream.get();
    return out;
}

class PgnStream : public FolderTest {};

}  // namespace

TEST(PgnLineEnds, EveryKindOfLineEndSplitsAlike) {
    const std::vector<std::string> expected = {"[A \"1\"]\n[B \"2\"]\n\n1. e4 e5 1-0", "[A \"3\"]\n\n1. d4 *"};
    const std::string lf = "[A \"1\"]\n[B \"2\"]\n\n1. e4 e5 1-0\n\n[A \"3\"]\n\n1. d4 *\n";
    for (const char* end : {"\n", "\r\n", "\r", "\r\r\n"}) {
        std::string text;
        for (const char c : lf) text += c == '\n' ? std::string(end) : std::string(1, c);
        std::vector<std::string> want;
        for (const std::string& g : expected) {
            std::string w;
            for (const char c : g) w += c == '\n' ? std::string(end) : std::string(1, c);
            want.push_back(w);
        }
        for (const std::size_t step : {0, 1, 2, 5})
            EXPECT_EQ(Split(text, step), want) << "line end " << pgn::LinesIn(end) << std::strlen(end) << " step " << step;
    }
    // CR LF stays one line end: two tag lines and no empty line between them.
    EXPECT_EQ(Split("[A \"1\"]\r\n[B \"2\"]\r\n1. e4 *").size(), 1u);
    // A tag line after a lone CR that ends movetext starts the next game.
    EXPECT_EQ(Split("1. e4 e5\r[A \"2\"]\r1. d4").size(), 2u);
    // CRs before an LF are one line end with it.
    for (const std::size_t step : {0, 1, 2})
        EXPECT_EQ(Split("[A \"1\"]\r\r\r\n[B \"2\"]\r\r\n1. e4 *", step).size(), 1u) << step;
}

// Empty lines between tag lines (also a CR LF file whose LFs became CRs, so
// that every line ends in CR CR) keep the tags in one game.
TEST(PgnLineEnds, EmptyLinesBetweenTagLinesKeepOneGame) {
    const std::string lf = "[A \"1\"]\n\n[B \"2\"]\n \n\n1. e4 e5 1-0\n\n[A \"3\"]\n\n[B \"4\"]\n\n1. d4 *\n";
    for (const char* end : {"\n", "\r\n", "\r", "\r\r", "\r\r\n"}) {
        std::string text;
        for (const char c : lf) text += c == '\n' ? std::string(end) : std::string(1, c);
        for (const std::size_t step : {0, 1, 2, 5}) {
            const std::vector<std::string> games = Split(text, step);
            ASSERT_EQ(games.size(), 2u) << "line end " << std::strlen(end) << " step " << step;
            EXPECT_EQ(games[0].rfind("[A \"1\"]", 0), 0u);
            EXPECT_NE(games[0].find("[B \"2\"]"), std::string::npos);
            EXPECT_EQ(games[0].substr(games[0].size() - 3), "1-0");
            EXPECT_EQ(games[1].rfind("[A \"3\"]", 0), 0u);
            EXPECT_EQ(games[1].substr(games[1].size() - 1), "*");
        }
    }
    // Movetext, even a comment alone, still ends the tags.
    EXPECT_EQ(Split("[A \"1\"]\n\n{ no moves }\n\n[A \"2\"]\n\n1. d4 *").size(), 2u);
}

TEST(PgnLineEnds, LinesCounted) {
    struct Case {
        const char* text;
        std::uint64_t lines;
    };
    const Case cases[] = {
        {"", 0},
        {"a\nb\r\nc\rd", 3},
        {"\r\r\n\n\r", 3},  // a CR LF file converted once more: CR CR LF is one line end
        {"a\r\r\nb\r\r\r\nc\r\r\n", 3},
        {"a\r\rb", 2},  // CRs that no LF follows: a line each
        {"a\r\r", 2},
        {"\n\n", 2},
    };
    for (const Case& c : cases) {
        const std::string_view text(c.text);
        EXPECT_EQ(pgn::LinesIn(text), c.lines) << c.text;
        // Counted in pieces, CRs at the end of a piece waiting for the next.
        for (std::size_t step = 1; step <= 3; ++step) {
            pgn::LineEnds ends;
            std::uint64_t n = 0;
            for (std::size_t at = 0; at < text.size(); at += step) n += ends.Count(text.substr(at, step));
            EXPECT_EQ(n + ends.Pending(), c.lines) << c.text << " in pieces of " << step;
        }
    }
}

// A comment never closed: the game it is in ends before the first tag line
// after it once it has grown past the longest game, so the games after it
// are read; the game's first line is known.
TEST_F(PgnStream, CommentNeverClosedEndsBeforeTheNextTagLineOfALongFile) {
    const std::string one = "[Event \"x\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n";
    std::string text = one + "[Event \"stray\"]\n\n1. e4 { a stray brace\n1. d4 *\n\n";
    int games = 2;
    while (text.size() <= pgn::GameStream::MaxGameBytes + (1 << 20)) {
        text += one;
        ++games;
    }
    WriteText(dir / "stray.pgn", text);
    const std::vector<StreamGame> read = StreamGames(dir / "stray.pgn");
    ASSERT_EQ(read.size(), static_cast<std::size_t>(games));
    EXPECT_EQ(read[1].text, "[Event \"stray\"]\n\n1. e4 { a stray brace\n1. d4 *");
    EXPECT_EQ(read[1].line, 6u);
    EXPECT_EQ(read[2].text, one.substr(0, one.size() - 2));
    EXPECT_EQ(read[2].line, 11u);
    EXPECT_EQ(read.back().line, 11u + 5u * (games - 3));
}

// A comment longer than the longest game stays in its game, whose moves
// after it are read, and nothing is passed over: a closed one on one line or
// many, and a ";" comment, which ends at its line end. Also where the block
// read after the comment's end holds only part of the moves after it.
TEST_F(PgnStream, CommentOfAnyLengthThatEndsStaysInItsGame) {
    const std::string before = "[Event \"a\"]\n\n1. e4 ";
    const std::string moves = " e5 2. Nf3 Nc6 3. Bb5 a6 1-0";
    const std::string after = "\n\n[Event \"b\"]\n\n1. d4 *\n";
    constexpr std::size_t Long = std::size_t{20} << 20;
    // A comment whose last byte is the one before the block read at Long.
    auto endingAtBlock = [&](char open, char close) {
        return open + std::string(Long - before.size() - 3, 'x') + close;
    };
    struct Case {
        const char* name;
        std::string comment;
    };
    const Case cases[] = {
        {"one long line", "{" + std::string(Long, 'x') + "}"},
        {"many lines", [] {
             std::string lines = "{";
             while (lines.size() < Long) lines += "a comment line\n";
             return lines + "}";
         }()},
        {"a line comment", ";" + std::string(Long, 'x') + "\n"},
        {"a line comment ended by CR LF", ";" + std::string(Long, 'x') + "\r\n"},
        {"closed before a block", endingAtBlock('{', '}')},
        {"a line comment ended before a block", endingAtBlock(';', '\n')},
    };
    for (const Case& c : cases) {
        const std::string first = before + c.comment + moves;
        WriteText(dir / "long.pgn", first + after);
        pgn::GameStream* stream = nullptr;
        const std::vector<StreamGame> read = StreamGames(dir / "long.pgn", &stream);
        ASSERT_EQ(read.size(), 2u) << c.name;
        EXPECT_EQ(read[1].text, "[Event \"b\"]\n\n1. d4 *") << c.name;
        EXPECT_EQ(read[1].line, pgn::LinesIn(first + "\n\n") + 1) << c.name;
        EXPECT_TRUE(stream->PassedOver().empty()) << c.name;

        // The whole first game, up to its result.
        std::unique_ptr<std::FILE, FileCloser> file(std::fopen((dir / "long.pgn").string().c_str(), "rb"));
        pgn::GameStream whole(file.get());
        const std::string_view game = whole.Next();
        EXPECT_EQ(game.size(), first.size()) << c.name;
        EXPECT_TRUE(game.substr(game.size() - moves.size()) == moves) << c.name;
        EXPECT_EQ(whole.OpenCommentIn(), std::string_view::npos) << c.name;
    }
}

// CR CR LF line ends (a CR LF file converted once more) are one line end
// each, also where the blocks of a file are read split them: the games and
// their lines are those of the LF file.
TEST_F(PgnStream, LineEndsSplitByTheBlocksReadCountOnce) {
    const std::string game = "[Event \"x\"]\r\r\n[Result \"1-0\"]\r\r\n\r\r\n1. e4 e5 2. Nf3 Nc6 1-0\r\r\n\r\r\n";
    std::string text;
    std::vector<std::uint64_t> lines;
    auto add = [&](const std::string& g) {
        lines.push_back(pgn::LinesIn(text) + 1);
        text += g;
    };
    // A game padded by a comment, so that a line end follows at where.
    auto padTo = [&](std::size_t where) {
        const std::string head = "[Event \"pad\"]\r\r\n\r\r\n1. d4 {";
        const std::string tail = "} *";
        add(head + std::string(where - text.size() - head.size() - tail.size(), 'x') + tail + "\r\r\n\r\r\n");
    };
    const std::size_t block = pgn::GameStream::BlockBytes;
    while (text.size() + 2 * game.size() < block) add(game);
    padTo(block - 1);  // the block ends between the two CRs
    while (text.size() + 2 * game.size() < 2 * block) add(game);
    padTo(2 * block - 2);  // between the CRs and the LF
    while (text.size() < 3 * block) add(game);
    WriteText(dir / "crcrlf.pgn", text);
    const std::vector<StreamGame> read = StreamGames(dir / "crcrlf.pgn");
    ASSERT_EQ(read.size(), lines.size());
    for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i].line, lines[i]) << i;
    // Line numbers as in the file with LF line ends.
    std::string lf;
    for (std::size_t at = 0; at < text.size(); ++at)
        if (text.compare(at, 3, "\r\r\n") == 0) {
            lf += '\n';
            at += 2;
        } else {
            lf += text[at];
        }
    WriteText(dir / "lf.pgn", lf);
    const std::vector<StreamGame> plain = StreamGames(dir / "lf.pgn");
    ASSERT_EQ(plain.size(), read.size());
    for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i].line, plain[i].line) << i;
}

// Text that never ends a game and holds no tag line (a hole of zero bytes
// here): the game is cut, the stretch passed over to the next tag line, and
// memory holds no more than the longest game.
TEST_F(PgnStream, StretchWithoutAnEndIsPassedOver) {
    const std::filesystem::path path = dir / "hole.pgn";
    {
        std::ofstream out(path, std::ios::binary);
        out << "[Event \"a\"]\n\n1. e4 ";
        out.seekp(std::streamoff{48} << 20);
        out << "\n[Event \"b\"]\n\n1. d4 *\n";
    }
    pgn::GameStream* stream = nullptr;
    const std::vector<StreamGame> read = StreamGames(path, &stream);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].text, "[Event \"a\"]\n\n1. e4");
    EXPECT_EQ(read[0].line, 1u);
    EXPECT_EQ(read[1].text, "[Event \"b\"]\n\n1. d4 *");
    EXPECT_EQ(read[1].line, 4u);
    ASSERT_EQ(stream->PassedOver().size(), 1u);
    EXPECT_EQ(stream->PassedOver()[0].line, 3u);
    EXPECT_GT(stream->PassedOver()[0].bytes, std::uint64_t{20} << 20);
    EXPECT_LT(stream->PassedOver()[0].bytes, std::uint64_t{48} << 20);
}
