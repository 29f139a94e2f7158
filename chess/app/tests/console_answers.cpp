// EPD answers judged as a person would, with each engine, and souls loaded
// by name, through the built program in a folder of its own.
#include <gtest/gtest.h>

#include "chess/app/tests/engine_process.h"
#include "chess/app/tests/temp_folder.h"

using apptest::EngineProcess;
using apptest::TempFolder;

TEST(ConsoleAnswers, EpdListsOfMovesAndOneLegalMove) {
    TempFolder folder;
    folder.Write("suite.epd",
                 // the mate is the second of the best moves
                 "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Kf1 Ra8#; id \"list\";\n"
                 // anything but giving the queen away
                 "4k3/8/8/8/8/8/3q4/3Q2K1 w - - am Qa4 Qb3; id \"avoid\";\n"
                 // Kd1 is the only move
                 "7k/8/8/8/8/8/6q1/4K3 w - - bm Kd1; id \"only move\";\n");
    for (const char* engine : {"-engine=velmora", "-engine=tivor"}) {
        EngineProcess p({engine}, folder.Path());
        ASSERT_TRUE(p.Started());
        ASSERT_TRUE(p.Send("\\epd 0:01 suite.epd"));
        EXPECT_TRUE(p.WaitForLine("info string move a1a8 ok ---> score : 1", 30000)) << engine;
        std::string line;
        ASSERT_TRUE(p.WaitForPrefix("info string move ", &line, 30000)) << engine;
        EXPECT_NE(line.find(" ok ---> score : 2"), std::string::npos) << engine << ": " << line;
        EXPECT_TRUE(p.WaitForLine("info string move e1d1 ok ---> score : 3", 30000)) << engine;
        EXPECT_TRUE(p.WaitForLine("info string test results: 3/3 100%", 30000)) << engine;
        p.Send("quit");
    }
}

TEST(ConsoleAnswers, EpdAvoidedMoveAndUnreadableListAreWrong) {
    TempFolder folder;
    folder.Write("suite.epd",
                 // the mate is the one move to avoid
                 "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - am Ra8#;\n"
                 // no listed move is legal here: nothing can be right
                 "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Qd8 e9;\n");
    EngineProcess p({"-engine=velmora"}, folder.Path());
    ASSERT_TRUE(p.Started());
    ASSERT_TRUE(p.Send("\\epd 0:01 suite.epd"));
    EXPECT_TRUE(p.WaitForLine("info string move a1a8 bad!", 30000));
    EXPECT_TRUE(p.WaitForLine("info string move a1a8 bad!", 30000));
    EXPECT_TRUE(p.WaitForLine("info string test results: 0/2 00%", 30000));
    p.Send("quit");
}

TEST(ConsoleAnswers, LoadSoulOfANameFile) {
    TempFolder folder;
    folder.Write("named.txt", "gen_26_12_3\n");
    folder.Write("unknown.txt", "NoSuchSoul\r\n");
    EngineProcess p({"-engine=velmora"}, folder.Path());
    ASSERT_TRUE(p.Started());
    // The built-in soul of that name, under its own spelling.
    ASSERT_TRUE(p.Send("\\loadsoul named.txt"));
    EXPECT_TRUE(p.WaitForLine("info string new soul: gen_26_12_3"));
    EXPECT_TRUE(p.WaitForLine("info string soul GEN_26_12_3 loaded"));
    // A name it does not know is reported, and nothing is loaded.
    ASSERT_TRUE(p.Send("\\loadsoul unknown.txt"));
    EXPECT_TRUE(p.WaitForLine("info string new soul: NoSuchSoul"));
    EXPECT_TRUE(p.WaitForLine("info string unknown soul: NoSuchSoul"));
    ASSERT_TRUE(p.Send("isready"));
    ASSERT_TRUE(p.WaitForLine("readyok"));
    for (const std::string& line : p.AllLines())
        EXPECT_EQ(line.find("soul NoSuchSoul loaded"), std::string::npos) << line;
    p.Send("quit");
}
