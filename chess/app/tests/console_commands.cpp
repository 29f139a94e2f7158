// Console backslash commands, run through the built program in a folder of
// their own.
#include <gtest/gtest.h>

#include <regex>

#include "chess/app/tests/engine_process.h"
#include "chess/app/tests/move_checker.h"
#include "chess/app/tests/temp_folder.h"
#include "chess/engines/engine_interface.h"

using apptest::EngineProcess;
using apptest::MoveChecker;
using apptest::TempFolder;

namespace {

using trvChess::StartFen;

// Hands back the program without looking whether it came up, so each test asserts Started() before
// it relies on it. The program runs inside the folder, which is why commands can name files by
// bare names. Declare the folder before the pointer: locals are destroyed in reverse, so the
// program goes first and its folder after it.
std::unique_ptr<EngineProcess> Start(const TempFolder& folder, const char* engineArg) {
    auto p = std::make_unique<EngineProcess>(std::vector<std::string>{engineArg}, folder.Path());
    return p;
}

// Serves as a barrier: the wait reads up to the answer, past whatever was printed before it. When
// Send fails, the wait is skipped.
bool Ready(EngineProcess& p) {
    return p.Send("isready") && p.WaitForLine("readyok", 60000);
}

// The FEN inside a board display's side line ("info string white [...]").
std::string FenOf(const std::string& sideLine) {
    // Takes the first '[' and the last ']'. In "info string white [8/8 w]" they stand at 18 and
    // 24, so 24 - 18 - 1 = 5 characters from 19 on give "8/8 w". A line without '[' gives an empty
    // string.
    size_t open = sideLine.find('['), close = sideLine.rfind(']');
    return open == std::string::npos ? "" : sideLine.substr(open + 1, close - open - 1);
}

// Searching backwards from position 0 can match only at the very start, so this is a prefix test;
// a side line quoted further inside another line does not count.
bool IsSideLine(const std::string& l) {
    return l.rfind("info string white [", 0) == 0 || l.rfind("info string black [", 0) == 0;
}

// Keeps the first two FEN fields, the pieces and the side to move, so that castling rights, en
// passant square and move counters play no part in a comparison: "8/8 w - - 0 1" becomes "8/8 w".
// Text with fewer than two blanks comes back whole.
std::string Board(const std::string& fen) {
    size_t blank = fen.find(' ');
    return blank == std::string::npos ? fen : fen.substr(0, fen.find(' ', blank + 1));
}

}  // namespace

TEST(ConsoleCommands, BackslashShowsTheBoard) {
    TempFolder folder;
    auto p = Start(folder, "-engine=velmora");
    ASSERT_TRUE(p->Started());
    ASSERT_TRUE(p->Send("\\"));
    std::string line;
    ASSERT_TRUE(p->WaitForLine("info string rnbqkbnr"));
    // Four equal waits count four empty ranks because each wait goes on after the line the last
    // one matched.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(p->WaitForLine("info string --------"));
    ASSERT_TRUE(p->WaitForLine("info string RNBQKBNR"));
    ASSERT_TRUE(p->WaitFor(IsSideLine, &line));
    EXPECT_EQ(Board(FenOf(line)), Board(StartFen));
    // "\ m" also lists the moves; an upper-case M does not
    ASSERT_TRUE(p->Send("\\ m"));
    ASSERT_TRUE(p->WaitFor(IsSideLine));
    ASSERT_TRUE(Ready(*p));
    EXPECT_FALSE(p->AllLines().empty());
}

TEST(ConsoleCommands, MovesPlaysAndShows) {
    for (const char* engine : {"-engine=tivor", "-engine=velmora"}) {
        TempFolder folder;
        auto p = Start(folder, engine);
        ASSERT_TRUE(p->Started());
        ASSERT_TRUE(p->Send("\\moves e2e4 e7e5"));
        std::string first, second;
        ASSERT_TRUE(p->WaitFor(IsSideLine, &first));
        // One command shows a board after each of its moves, so the second side line belongs to
        // e7e5 and the first to the position between the moves.
        ASSERT_TRUE(p->WaitFor(IsSideLine, &second));
        MoveChecker checker;
        checker.SetPosition(StartFen);
        checker.Play("e2e4");
        EXPECT_EQ(Board(FenOf(first)), Board(checker.Fen())) << engine;
        checker.Play("e7e5");
        EXPECT_EQ(Board(FenOf(second)), Board(checker.Fen())) << engine;
        // colons are dropped: g1:f3 is g1f3
        ASSERT_TRUE(p->Send("\\MOVES g1:f3"));
        ASSERT_TRUE(p->WaitFor(IsSideLine, &first));
        // The checker is not set back here: g1f3 is played on top of e2e4 e7e5, which shows that a
        // new command continues from the position the last one left.
        checker.Play("g1f3");
        EXPECT_EQ(Board(FenOf(first)), Board(checker.Fen())) << engine;
    }
}

TEST(ConsoleCommands, UnknownWordsAndStubs) {
    TempFolder folder;
    auto p = Start(folder, "-engine=tivor");
    ASSERT_TRUE(p->Started());
    ASSERT_TRUE(p->Send("\\foo bar"));
    EXPECT_TRUE(p->WaitForLine("info string Error (unknown command): \\foo"));
    ASSERT_TRUE(p->Send(" leading blank"));
    // The command word ends at the first blank, so a line that begins with one is reported with an
    // empty word.
    EXPECT_TRUE(p->WaitForLine("info string Error (unknown command): "));
    ASSERT_TRUE(p->Send("\\tourney no such file.xml"));
    EXPECT_TRUE(p->WaitForLine("info string tourney command..."));
    EXPECT_TRUE(p->WaitForLine("info string initializing tourney 'no'")) << "the file is the first word";
    EXPECT_TRUE(p->WaitForLine("# file not found: no"));
    ASSERT_TRUE(p->Send("\\LEARN x"));
    EXPECT_TRUE(p->WaitForLine("info string learn file generations engines_count ms_per_move max_moves"));
    EXPECT_TRUE(p->WaitForLine("info string sample: \\learn learn.csv 100 20 60 170"));
    // These two commands must print nothing. The barrier below reads past its own answer, and the
    // unexpected lines are looked for after it.
    ASSERT_TRUE(p->Send("\\soul anything"));
    ASSERT_TRUE(p->Send("\\testsouls"));
    ASSERT_TRUE(Ready(*p));
    for (const std::string& l : p->PendingLines())
        ADD_FAILURE() << "unexpected output: " << l;
}

TEST(ConsoleCommands, EpdSuiteWithMateAndPromotion) {
    TempFolder folder;
    folder.Write("suite.epd",
                 "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8#; id \"mate in one\";\n"
                 "8/P7/8/8/8/8/8/k1K5 w - - bm a8=Q#; id \"promotion\";\n");
    folder.Write("empty.epd", "");
    auto p = Start(folder, "-engine=velmora");
    ASSERT_TRUE(p->Started());
    // The time is minutes and seconds: 0:01 is reported as 1000 ms. The score after each right
    // answer is a running count, 1 and then 2, not a value for the position.
    ASSERT_TRUE(p->Send("\\epd 0:01 suite.epd"));
    EXPECT_TRUE(p->WaitForLine("info string time 1000 ms - file suite.epd"));
    EXPECT_TRUE(p->WaitForPrefix("info string testing: 6k1/5ppp"));
    EXPECT_TRUE(p->WaitForLine("info string move a1a8 ok ---> score : 1"));
    EXPECT_TRUE(p->WaitForPrefix("info string testing: 8/P7"));
    EXPECT_TRUE(p->WaitForLine("info string move a7a8q ok ---> score : 2"));
    EXPECT_TRUE(p->WaitForLine("info string test results: 2/2 100%"));

    // a missing or empty file says so and starts nothing
    ASSERT_TRUE(p->Send("\\epd 0:01 empty.epd"));
    EXPECT_TRUE(p->WaitForLine("info string no EPD test positions in empty.epd"));
    ASSERT_TRUE(p->Send("\\epd 0:01 missing.epd"));
    EXPECT_TRUE(p->WaitForLine("info string no EPD test positions in missing.epd"));
    ASSERT_TRUE(Ready(*p));
}

TEST(ConsoleCommands, PlayBetweenSoulsIsALegalGame) {
    TempFolder folder;
    auto p = Start(folder, "-engine=tivor");
    ASSERT_TRUE(p->Started());
    ASSERT_TRUE(p->Send("\\play"));
    EXPECT_TRUE(p->WaitForLine("info string \\play ms_per_move max_moves file.pgn [soulA soulB]"));
    ASSERT_TRUE(p->Send("\\play 0 10"));
    EXPECT_TRUE(p->WaitForLine("info string \\play ms_per_move max_moves file.pgn [soulA soulB]"));
    ASSERT_TRUE(p->Send("\\play 60 8 game.pgn Simple5 GEN_26_12_3"));
    std::string line;
    // The whole line must match: exactly eight moves, each followed by a blank, then 0. The limit
    // of 8 therefore counts the moves of both sides together, four each.
    ASSERT_TRUE(p->WaitFor([](const std::string& l) { return std::regex_match(l, std::regex("info string ([a-h][1-8][a-h][1-8][qrbn]? ){8}0")); },
                           &line, 30000))
        << "no game line";
    MoveChecker checker;
    checker.SetPosition(StartFen);
    std::regex move("[a-h][1-8][a-h][1-8][qrbn]?");
    // The moves are played in order on one board, so each must be legal after all those before it.
    // The words "info string" and the closing 0 do not fit the pattern and are passed over.
    for (auto it = std::sregex_iterator(line.begin(), line.end(), move); it != std::sregex_iterator(); ++it)
        EXPECT_TRUE(checker.Play(it->str())) << it->str() << " in " << line;
    ASSERT_TRUE(Ready(*p));
}

TEST(ConsoleCommands, LoadSoulIntoTheOwnEngine) {
    TempFolder folder;
    // The soul is named by the text before '=', here Bold. The line after it is only echoed.
    folder.Write("soul.txt", "Bold=9 21 22 5 5 8 8 10 10 20 5 1 5 15 5 10\r\nsecond line\n");
    {
        auto p = Start(folder, "-engine=velmora");
        ASSERT_TRUE(p->Started());
        ASSERT_TRUE(p->Send("\\loadsoul soul.txt"));
        EXPECT_TRUE(p->WaitForLine("info string new soul: Bold=9 21 22 5 5 8 8 10 10 20 5 1 5 15 5 10"));
        EXPECT_TRUE(p->WaitForLine("info string second line"));
        EXPECT_TRUE(p->WaitForLine("info string soul Bold loaded"));
        ASSERT_TRUE(p->Send("\\loadsoul nothing.txt"));
        // A file that does not exist is treated like one without text: the name after the colon is
        // empty.
        EXPECT_TRUE(p->WaitForLine("info string new soul: "));
    }
    {
        // the same from the command line, and with an engine that has no soul
        auto p = std::make_unique<EngineProcess>(std::vector<std::string>{"-load=soul.txt", "-engine=velmora"}, folder.Path());
        // No command has been sent yet; the option alone loads the soul, although it stands before
        // the one that picks the engine.
        EXPECT_TRUE(p->WaitForLine("info string soul Bold loaded"));
        ASSERT_TRUE(p->Send("\\tivor"));
        ASSERT_TRUE(p->Send("uci"));
        EXPECT_TRUE(p->WaitForLine("id name Tivor"));  // the session stays in UCI
        ASSERT_TRUE(p->Send("\\loadsoul soul.txt"));
        EXPECT_TRUE(p->WaitFor([](const std::string& l) { return l.find("has no soul") != std::string::npos; }));
    }
}

TEST(ConsoleCommands, EngineSwitchKeepsTheProtocol) {
    TempFolder folder;
    auto p = Start(folder, "-engine=tivor");
    ASSERT_TRUE(p->Started());
    ASSERT_TRUE(p->Send("xboard"));
    ASSERT_TRUE(p->Send("\\velmora"));
    ASSERT_TRUE(p->Send("protover 2"));
    std::string line;
    ASSERT_TRUE(p->WaitForPrefix("feature ", &line));
    // A feature line shows that XBoard mode outlived the switch, and the name in it that the new
    // engine is the one answering.
    EXPECT_NE(line.find("myname=\"Velmora\""), std::string::npos) << line;
    ASSERT_TRUE(p->Send("new"));
    ASSERT_TRUE(p->Send("e2e4"));
    ASSERT_TRUE(p->WaitForPrefix("move ", &line));
    MoveChecker checker;
    checker.SetPosition(StartFen);
    // White's move has to be on the checker's board first, or Black's reply would be judged
    // illegal. The reply follows the five characters of "move ", so "move e7e5" is played as e7e5.
    checker.Play("e2e4");
    EXPECT_TRUE(checker.Play(line.substr(5)));
}
