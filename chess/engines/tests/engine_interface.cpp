/*
 * Tests what an engine offers before any search: squares and move texts, position texts, clocks,
 * protocol messages, perft counts and the trace line. TestEngine fills the search methods with
 * neutral answers and records each PlayMove request before the base class judges it, so reading a
 * move text can be checked apart from its legality. Captured joins such an engine to an output
 * whose text the tests read back. An empty position text sets up the start position, which many
 * tests use as a reset.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chess/engines/velmora_base.h"
#include "torvbase/clstsafeoutput.h"
#include "torvbase/tests/captured_output.h"
#include "torvbase/text.h"

using namespace trvChess;
using torvbase::clsString;
using torvbase::text::ToStd;

namespace {

// The rules face with the search slots filled in neutrally.
class TestEngine : public clsVelmoraBase {
public:
    using clsVelmoraBase::clsVelmoraBase;
    bool Run() override { return false; }
    clsString GetInfoLine() override { return clsString(); }
    clsString GetBestMove(bool, int& score) override {
        score = 0;
        return clsString();
    }
    int GetParameterLimit() override { return 105; }
    void CrossSouls(clsEngineInterface*) override {}
    clsString SoulText() override { return clsString(); }
    void ResetSoul() override {}

    // Records what PlayMove is asked for.
    bool PlayMove(u64 from, u64 to, char promotion) override {
        // Noted before the base class decides, so refused moves are recorded too.
        Asked.push_back({from, to, promotion});
        return clsVelmoraBase::PlayMove(from, to, promotion);
    }
    struct Ask {
        u64 from, to;
        char promotion;
    };
    std::vector<Ask> Asked;
};

// An engine writing into a temporary file that the test reads back.
struct Captured : torvbase::testing::CapturedOutput {
    // The writer belongs to the base struct, so it is built before the engine that keeps a pointer
    // to it and destroyed after it.
    std::unique_ptr<TestEngine> engine = std::make_unique<TestEngine>(clsString("test"), &writer, nullptr);
};

TEST(EngineInterface, SquaresAndText) {
    Captured c;
    TestEngine& e = *c.engine;
    // Squares are single bits counted from h1 = 0 leftwards and then up the ranks: bit = 8 * rank
    // + 7 - file, both from 0. a1 is 7, h8 is 56, a8 is 63, and d3 is 8 * 2 + 7 - 3 = 20.
    EXPECT_EQ(e.TextToSquare("a1"), u64{1} << 7);
    EXPECT_EQ(e.TextToSquare("h8"), u64{1} << 56);
    EXPECT_EQ(e.TextToSquare("e4"), clsVelmoraCore::SquareFromText("e4"));
    // 0 stands for no square. The list covers a file and a rank just past the edge, texts that are
    // too short, a capital letter, and the character just before 'a'.
    for (const char* bad : {"i1", "a9", "a", "", "A1", "`1"}) EXPECT_EQ(e.TextToSquare(bad), 0u) << bad;
    EXPECT_EQ(e.TextToSquare(nullptr), 0u);
    EXPECT_EQ(ToStd(e.SquareToText(1)), "h1");
    EXPECT_EQ(ToStd(e.SquareToText(u64{1} << 63)), "a8");
    EXPECT_EQ(ToStd(e.SquareToText(u64{1} << 20)), "d3");
}

TEST(EngineInterface, BoardDiagram) {
    Captured c;
    EXPECT_EQ(ToStd(c.engine->BoardText()),
              "rnbqkbnr\r\npppppppp\r\n--------\r\n--------\r\n--------\r\n--------\r\nPPPPPPPP\r\nRNBQKBNR");
    // Each rank goes out as a message of its own, with the prefix and a plain line feed in place
    // of the "\r\n" of BoardText. The side to move, the position text and an empty message follow.
    c.engine->ShowBoard();
    EXPECT_EQ(c.Text(),
              "# rnbqkbnr\n# pppppppp\n# --------\n# --------\n# --------\n# --------\n# PPPPPPPP\n# RNBQKBNR\n"
              "# white [rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -]\n# \n");
}

TEST(EngineInterface, PlayMoveTextForms) {
    Captured c;
    TestEngine& e = *c.engine;
    struct Case {
        const char* text;
        u64 from, to;
        char promotion;
    };
    // e2 is bit 11, 0x800, and e4 bit 27, 0x8000000. A promotion letter may follow with or without
    // '=', a lone '=' gives none, and a square that is missing or incomplete becomes 0.
    const Case cases[] = {
        {"e2e4", 0x800, 0x8000000, 0},
        {"e7e8=q", u64{1} << 51, u64{1} << 59, 'q'},
        {"e7e8q", u64{1} << 51, u64{1} << 59, 'q'},
        {"e7e8=", u64{1} << 51, u64{1} << 59, 0},
        {"e2", 0x800, 0, 0},
        {"", 0, 0, 0},
        {"e", 0, 0, 0},
        {"e2e", 0x800, 0, 0},
    };
    for (const Case& k : cases) {
        e.Asked.clear();
        e.SetPositionText(clsString());
        // The result is left aside: e7e8 is not legal from the start position, and what counts
        // here is how the text was split.
        e.PlayMoveText(clsString(k.text));
        // Even an empty text reaches PlayMove, once, which then has to refuse the zero squares.
        ASSERT_EQ(e.Asked.size(), 1u) << k.text;
        EXPECT_EQ(e.Asked[0].from, k.from) << k.text;
        EXPECT_EQ(e.Asked[0].to, k.to) << k.text;
        EXPECT_EQ(e.Asked[0].promotion, k.promotion) << k.text;
    }
    e.SetPositionText(clsString());
    EXPECT_TRUE(e.PlayMoveText(clsString("e2e4")));
    // It is Black's turn now and e2 is empty.
    EXPECT_FALSE(e.PlayMoveText(clsString("e2e4")));
    EXPECT_FALSE(e.PlayMoveText(clsString("e2")));
    // The square e3 is given after the double push even though no black pawn stands ready to
    // capture there.
    EXPECT_EQ(ToStd(e.GetPositionText()), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3");
    EXPECT_FALSE(e.IsWhiteToMove());

    // The bishop promotion as the move reader gives it is accepted as it stands.
    e.SetPositionText(clsString("3r1k2/4P3/8/8/8/8/8/4K3 w - - 0 1"));
    // The reader finds the starting square e7 from the position and gives the piece letter in
    // lower case, the form PlayMoveText takes.
    const clsString move = e.ParseMoveText(clsString("e8=B"));
    EXPECT_EQ(ToStd(move), "e7e8b");
    EXPECT_TRUE(e.PlayMoveText(move));
    EXPECT_EQ(ToStd(e.GetPositionText()), "3rBk2/8/8/8/8/8/8/4K3 b - -");
}

TEST(EngineInterface, ClocksByColour) {
    Captured c;
    TestEngine& e = *c.engine;
    e.Colour = clsEngineInterface::Black;
    // The caller names clocks by colour, the engine keeps them as its own and its opponent's.
    // Playing Black, White's 5000 is the opponent's time.
    e.SetClock(clsEngineInterface::ClockWhiteTime, 5000);
    EXPECT_EQ(e.OpponentTime, 5000);
    e.SetClock(clsEngineInterface::ClockBlackTime, 4000);
    EXPECT_EQ(e.OwnTime, 4000);
    e.SetClock(clsEngineInterface::ClockWhiteIncrement, 30);
    EXPECT_EQ(e.OpponentIncrement, 30);
    e.SetClock(clsEngineInterface::ClockBlackIncrement, 20);
    EXPECT_EQ(e.OwnIncrement, 20);
    e.Colour = clsEngineInterface::White;
    e.SetClock(clsEngineInterface::ClockWhiteTime, 7000);
    EXPECT_EQ(e.OwnTime, 7000);
    e.SetClock(clsEngineInterface::ClockMoveTime, 900);
    EXPECT_EQ(e.MoveTime, 900);
    e.SetClock(9, 1);  // no such slot: nothing changes
    EXPECT_EQ(e.OwnTime, 7000);
    // Still the 5000 set while the engine played Black: changing Colour does not swap the stored
    // times, so the colour must be set before the clocks.
    EXPECT_EQ(e.OpponentTime, 5000);
}

TEST(EngineInterface, MessagesByProtocol) {
    Captured c;
    c.engine->Protocol = clsEngineInterface::ProtocolXBoard;
    c.engine->EngineMessage(clsString("x"));
    c.engine->Protocol = clsEngineInterface::ProtocolUci;
    c.engine->EngineMessage(clsString("y"));
    EXPECT_EQ(c.Text(), "# x\ninfo string y\n");
}

TEST(EngineInterface, PositionTextKeepsEpdAndCounters) {
    Captured c;
    TestEngine& e = *c.engine;
    e.SetPositionText(clsString("4k3/8/8/8/8/8/8/4K3 w - - 12 40"));
    EXPECT_EQ(e.HalfMoveClock, 12);
    EXPECT_EQ(e.FullMoveNumber, 40);
    e.SetPositionText(clsString("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm Nf3; id t1;"));
    // This text has operations where the counters would stand, so the move number keeps the 40
    // from the position before.
    EXPECT_EQ(e.FullMoveNumber, 40);
    EXPECT_EQ(e.EpdOperations.GetCount(), 2);
    EXPECT_EQ(ToStd(e.EpdOperations.Get(clsString("bm"))), "Nf3");
    EXPECT_EQ(ToStd(e.EpdOperations.Get(clsString("id"))), "t1");
    e.SetPositionText(clsString());
    // A new position drops the operations of the last one.
    EXPECT_EQ(e.EpdOperations.GetCount(), 0);
    EXPECT_EQ(e.GetPositionKey(), e.Board.BookKey());
    EXPECT_TRUE(e.SetOption(clsString("Hash"), clsString("16")));
    EXPECT_TRUE(e.SetOption(clsString("Hash"), clsString("32")));
    // Setting an option again replaces its value, and the lookup below finds "Hash" by "hash".
    EXPECT_EQ(e.Options.GetCount(), 1);
    EXPECT_EQ(ToStd(e.Options.Get(clsString("hash"))), "32");
}

TEST(EngineInterface, DivideLines) {
    Captured c;
    TestEngine& e = *c.engine;
    e.SetPositionText(clsString());
    EXPECT_EQ(e.Perft(1, true), 20u);
    // At depth 1 no line is written per move, so the text read below comes from the depth 2 call
    // alone.
    EXPECT_EQ(c.Text(), "");
    EXPECT_EQ(e.Perft(2, true), 400u);
    std::istringstream lines(c.Text());
    std::string line;
    int count = 0;
    std::uint64_t sum = 0;
    // The first line is read here for its own check, so the loop must count it before reading on.
    std::getline(lines, line);
    EXPECT_EQ(line, "Ng1-h3 20");
    do {
        ++count;
        // The move text holds no blank, so the count starts after the first one.
        sum += std::stoull(line.substr(line.find(' ') + 1));
    } while (std::getline(lines, line));
    EXPECT_EQ(count, 20);
    EXPECT_EQ(sum, 400u);
    EXPECT_EQ(e.Lines.Count(), 20);

    // Divide at depth 3 of a busier position adds up to the perft count.
    Captured k;
    k.engine->SetPositionText(clsString("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -"));
    // A position rich in castling, captures and pins: its 48 root moves lead to 97862 positions at
    // depth 3.
    EXPECT_EQ(k.engine->Perft(3, true), 97862u);
    std::istringstream kl(k.Text());
    sum = 0;
    count = 0;
    while (std::getline(kl, line)) {
        ++count;
        sum += std::stoull(line.substr(line.find(' ') + 1));
    }
    EXPECT_EQ(count, 48);
    EXPECT_EQ(sum, 97862u);
}

TEST(EngineInterface, PerftDepthEdges) {
    Captured c;
    TestEngine& e = *c.engine;
    e.SetPositionText(clsString());
    // Depth 0 or less counts nothing, not the one position it starts from, and leaves the board
    // alone.
    EXPECT_EQ(e.Perft(0, false), 0u);
    EXPECT_EQ(e.Perft(-3, false), 0u);
    EXPECT_EQ(ToStd(e.GetPositionText()), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    // The side not to move is in check: not a position.
    e.SetPositionText(clsString("4k3/8/8/8/8/8/8/4K2R w K - 0 1"));
    // Nine rook moves, five king moves and castling.
    EXPECT_EQ(e.Perft(1, false), 15u);
    EXPECT_EQ(e.Perft(2, false), 66u);
    // The rook on e1 already attacks the king on e8 while White is to move, so the count is 0 at
    // any of these depths.
    e.SetPositionText(clsString("4k3/8/8/8/8/8/8/4R1K1 w - - 0 1"));
    for (int d = 1; d <= 3; ++d) EXPECT_EQ(e.Perft(d, false), 0u) << d;
    // Mate and stalemate; a depth beyond the node stack is clamped, not run off its end.
    e.SetPositionText(clsString("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"));
    EXPECT_EQ(e.Perft(1, false), 0u);
    // Black is mated and has no moves, so this returns at once and the clamp to 128 can be checked
    // without a huge count.
    EXPECT_EQ(e.Perft(1000, false), 0u);
    EXPECT_EQ(e.DepthLimit, 128);
}

TEST(EngineInterface, PerftResultFileName) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The extension after the last path separator gives way to ".out.txt". The dot in "a.b/perft"
    // belongs to the folder and stays, '\\' separates like '/', and "perft.x.epd" loses its last
    // part alone.
    const Case cases[] = {{"tests/perft.epd", "tests/perft.out.txt"},
                          {"perft", "perft.out.txt"},
                          {"../tests/perft.epd", "../tests/perft.out.txt"},
                          {"a.b/perft", "a.b/perft.out.txt"},
                          {"a.b\\perft.x.epd", "a.b\\perft.x.out.txt"}};
    for (const Case& k : cases) EXPECT_EQ(ToStd(clsEngineInterface::PerftResultFileName(clsString(k.in))), k.out);
}

TEST(EngineInterface, PerftFileRunnerResumes) {
    namespace fs = std::filesystem;
    // The seed and a local address go into the name to keep runs at the same time out of each
    // other's folder.
    const fs::path dir = fs::temp_directory_path() / ("velmora_perft_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + std::to_string(reinterpret_cast<std::uintptr_t>(&dir)));
    fs::create_directories(dir);
    const fs::path tests = dir / "suite.epd";
    {
        // The inner block closes the file, so its text is on disk before the engine reads it.
        std::ofstream f(tests);
        // The expected count is the last field, whatever stands between it and the position.
        f << "4k3/8/8/8/8/8/8/4K2R w K - 0 1,x,15\n";
        // The true count is 15, so this line has to end in ERROR.
        f << "4k3/8/8/8/8/8/8/4K2R w K - 0 1,16\n";
        // Without an expected count there is nothing to compare, and the line ends in OK.
        f << "4k3/8/8/8/8/8/8/4K2R w K - 0 1,\n";
        f << "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1,5\n";
    }
    const fs::path results = dir / "suite.out.txt";
    {
        Captured c;
        // The run answers false but still works through all four lines.
        EXPECT_FALSE(c.engine->RunPerftFile(clsString(tests.string().c_str()), 1, false));
        EXPECT_NE(c.Text().find("starting perft from perft line 0\n1/4\t"), std::string::npos);
    }
    // Binary mode keeps the '\r', which getline leaves at the end of each line.
    std::ifstream in(results, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("[STATUS=OK]\r"), std::string::npos);
    EXPECT_NE(lines[1].find("[STATUS=ERROR]\r"), std::string::npos);
    EXPECT_NE(lines[2].find("[STATUS=OK]\r"), std::string::npos);
    EXPECT_EQ(lines[3], "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1\r");  // count 0: the position alone
    EXPECT_EQ(lines[0].rfind("4k3/8/8/8/8/8/8/4K2R w K - 0 1\t[TIME_MS=", 0), 0u);

    // A result file with three lines resumes at the fourth test.
    {
        std::ofstream r(results, std::ios::binary | std::ios::trunc);
        // What the lines say does not matter; their number tells the runner how many tests are
        // done.
        r << "a\nb\nc\n";
    }
    {
        Captured c;
        c.engine->RunPerftFile(clsString(tests.string().c_str()), 1, false);
        const std::string text = c.Text();
        EXPECT_NE(text.find("starting perft from perft line 3\n4/4\t"), std::string::npos);
        EXPECT_EQ(text.find("1/4"), std::string::npos);
    }
    fs::remove_all(dir);
}

}  // namespace

namespace {

// The base trace line: an engine message without a game, the game's log with one.
class TracingEngine : public TestEngine {
public:
    using TestEngine::TestEngine;
    // Names the interface class directly so that its own version runs, whatever a class in between
    // does.
    void TraceLine(const clsString& text) override { clsEngineInterface::TraceLine(text); }
};

// The log function below captures nothing, so it leaves what it received in these variables.
clsTourneyGame* LoggedGame = nullptr;
int LoggedSide = -1;
std::string LoggedText;

TEST(EngineInterface, TraceLineGoesToTheGameOrTheOutput) {
    std::FILE* file = std::tmpfile();
    torvbase::clsTSafeOutput output(file, true);
    TracingEngine alone(clsString("alone"), &output, nullptr);
    alone.TraceLine(clsString("hello"));
    // Changing from writing to reading on one stream needs the flush and the rewind first.
    std::fflush(file);
    std::rewind(file);
    char buf[256] = {};
    ASSERT_NE(std::fgets(buf, sizeof buf, file), nullptr);
    EXPECT_STREQ(buf, "#  =====>\talone:\thello\n");

    // It has to be non-null to send the line to the game's log, and it must not be dereferenced,
    // since no game lies behind it.
    auto* game = reinterpret_cast<clsTourneyGame*>(&LoggedSide);  // only passed through
    TracingEngine inGame(clsString("x"), &output, game);
    inGame.Colour = clsEngineInterface::Black;
    clsEngineInterface::GameLog = [](clsTourneyGame* g, int side, const clsString& text) {
        LoggedGame = g;
        LoggedSide = side;
        LoggedText = ToStd(text);
    };
    inGame.TraceLine(clsString("move e2e4"));
    // The hook is static and so shared by all engines; left in place it would also receive the
    // lines of later tests.
    clsEngineInterface::GameLog = nullptr;
    EXPECT_EQ(LoggedGame, game);
    EXPECT_EQ(LoggedSide, 1);
    EXPECT_EQ(LoggedText, "move e2e4");
    std::fclose(file);
}

}  // namespace
