// Command-line splitting, word reading, number and clock texts, move forms
// and the fixed protocol texts of the front end.
#include <gtest/gtest.h>

#include "chess/app/arguments.h"
#include "chess/app/text_util.h"
#include "chess/engines/engine_interface.h"

using namespace trvChess;
using namespace trvChess::apptext;

TEST(Arguments, SplitAtFirstEqualsSignInOrder) {
    const char* argv[] = {"velmora", "memory=256", "-engine=velmora", "-log=cmd.txt", "a=b=c", "-load", "=x", "memory=8"};
    // The count of 8 includes the program name in argv[0], which makes no node: seven nodes remain
    // and node 0 is "memory=256".
    clsArguments args(8, argv);
    ASSERT_EQ(args.Count(), 7u);
    struct Case {
        const char* key;
        const char* value;
    };
    // Only the first equals sign splits, so "a=b=c" keeps "b=c" as its value. An argument without
    // the sign becomes a key with an empty value, "=x" has an empty key, and the second "memory"
    // stays a node of its own in place of replacing the first.
    const Case expected[] = {{"memory", "256"}, {"-engine", "velmora"}, {"-log", "cmd.txt"}, {"a", "b=c"}, {"-load", ""}, {"", "x"}, {"memory", "8"}};
    for (size_t i = 0; i < args.Count(); ++i) {
        EXPECT_EQ(args.Node(i).first, expected[i].key) << i;
        EXPECT_EQ(args.Node(i).second, expected[i].value) << i;
    }
    // the first node of a repeated key wins; keys ignore case
    EXPECT_EQ(args.Value("MEMORY"), "256");
    // Value returns empty text both for a key given without a value and for one not given, so only
    // Has tells the two apart.
    EXPECT_TRUE(args.Has("-load"));
    EXPECT_EQ(args.Value("-load"), "");
    EXPECT_FALSE(args.Has("-ini"));
    EXPECT_EQ(args.Value("-ini"), "");
}

TEST(WordReader, SingleBlanksEmptyWordsAndRest) {
    // Next takes just one separator with the word, so Rest hands over a file name with its inner
    // blank intact.
    WordReader words("0:30 my file.epd");
    EXPECT_EQ(words.Next(), "0:30");
    EXPECT_EQ(words.Rest(), "my file.epd");

    // Each blank ends a word, so two in a row enclose an empty one. A caller therefore cannot take
    // an empty word as the end of the text and has to ask AtEnd; past the end both Next and Rest
    // go on returning empty text.
    WordReader twoBlanks("e2e4  e7e5");
    EXPECT_EQ(twoBlanks.Next(), "e2e4");
    EXPECT_EQ(twoBlanks.Next(), "");
    EXPECT_EQ(twoBlanks.Next(), "e7e5");
    EXPECT_TRUE(twoBlanks.AtEnd());
    EXPECT_EQ(twoBlanks.Next(), "");
    EXPECT_EQ(twoBlanks.Rest(), "");

    // A tab separates words just as a blank does.
    WordReader tab("0:30\tmate.epd");
    EXPECT_EQ(tab.Next(), "0:30");
    EXPECT_EQ(tab.Rest(), "mate.epd");

    WordReader empty("");
    EXPECT_EQ(empty.Next(), "");
    EXPECT_TRUE(empty.AtEnd());
}

TEST(Numbers, ClockTexts) {
    struct Case {
        const char* text;
        int64_t seconds;
    };
    // A number without a colon is minutes, so "5" gives 300; with a colon it is minutes and
    // seconds, so "2:30" gives 2 * 60 + 30 = 150. Empty or non-numeric text gives 0 and no error.
    const Case cases[] = {{"5", 300}, {"0:30", 30}, {"2:30", 150}, {"", 0}, {"x", 0}, {"2", 120}};
    for (const Case& c : cases)
        EXPECT_EQ(ClockToSeconds(c.text), c.seconds) << c.text;
}

TEST(Keywords, PositionAndOptionParts) {
    // The keyword and the blanks beside it belong to neither part. Words, unlike WordReader, skips
    // empty words, so the double blank does not produce an empty move.
    auto [pos, moves] = SplitAtKeyword("startpos moves e2e4  e7e5", "moves");
    EXPECT_EQ(pos, "startpos");
    EXPECT_EQ(Words(moves), (std::vector<std::string_view>{"e2e4", "e7e5"}));

    // Without the keyword the whole text is the first part and the second is empty.
    auto [fen, none] = SplitAtKeyword("fen 8/8/8/8/8/8/8/K6k w - - 0 1", "MOVES");
    EXPECT_EQ(fen, "fen 8/8/8/8/8/8/8/K6k w - - 0 1");
    EXPECT_EQ(none, "");

    // The name runs up to the word "value" and may hold blanks; backslashes in the value are taken
    // literally, not as escapes.
    auto [name, value] = OptionNameValue("name Book File value d:\\books\\main.vbk");
    EXPECT_EQ(name, "Book File");
    EXPECT_EQ(value, "d:\\books\\main.vbk");
    auto [n2, v2] = OptionNameValue("NAME Hash VALUE 128");
    EXPECT_EQ(n2, "Hash");
    EXPECT_EQ(v2, "128");
    auto [n3, v3] = OptionNameValue("name Ponder");
    EXPECT_EQ(n3, "Ponder");
    EXPECT_EQ(v3, "");
    auto [n4, v4] = OptionNameValue("");
    EXPECT_EQ(n4, "");
    EXPECT_EQ(v4, "");
}

TEST(MoveText, ProtocolFormOfPromotions) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The equals sign goes only when a piece letter follows it, so "e7e8=" stays as it is. The
    // piece letter becomes lower case, and what trails the move, such as "?" or a blank, is cut
    // off.
    const Case cases[] = {
        {"e7e8=q", "e7e8q"},
        {"e7e8q", "e7e8q"},
        {"e7e8Q", "e7e8q"},
        {"a2a1=N", "a2a1n"},
        {"e2e4", "e2e4"},
        {"e1g1", "e1g1"},
        {"e7e8n?", "e7e8n"},
        {"e7e8=", "e7e8="},
        {"e2e4 ", "e2e4"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProtocolMoveText(c.in), c.out) << c.in;
        // the same form for a text of the engines' type
        EXPECT_EQ(torvbase::text::ToStd(ProtocolMove(torvbase::clsString(c.in))), c.out) << c.in;
    }
    // Keys make spellings of one move compare equal, whatever the case or equals sign, but the
    // promotion piece still counts: queen, knight and no piece give three different keys.
    EXPECT_EQ(MoveKey("E7E8=Q"), MoveKey("e7e8q"));
    EXPECT_NE(MoveKey("e7e8=q"), MoveKey("e7e8=n"));
    EXPECT_NE(MoveKey("e7e8q"), MoveKey("e7e8"));
}

TEST(FenText, SideToMove) {
    EXPECT_TRUE(FenWhiteToMove(StartFen));
    EXPECT_FALSE(FenWhiteToMove("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"));
    // The side letter is accepted in upper case too, and the fields after it may be absent.
    EXPECT_FALSE(FenWhiteToMove("6k1/6pP/6KP/8/8/8/8/8 B"));
    // Text without a side field counts as White to move.
    EXPECT_TRUE(FenWhiteToMove(""));
}

TEST(ProtocolText, FeatureLineQuotesTheName) {
    EXPECT_EQ(XBoardFeatureLine("Tivor"),
              "feature ping=1 setboard=1 usermove=1 time=1 draw=1 reuse=1 myname=\"Tivor\" ics=1 name=1 debug=1 "
              "memory=1 smp=1 nps=0 san=0 sigint=0 sigterm=0 analyze=0 colors=0 done=1");
    std::string odd = XBoardFeatureLine("A\"B");
    // A quote inside the name is doubled, as a single one would end the quoted value early and
    // spoil the features after it.
    EXPECT_NE(odd.find("myname=\"A\"\"B\" ics=1"), std::string::npos);
    // Two digits is a minimum width: 5 is padded to "05", while 100 is not cut.
    EXPECT_EQ(TwoDigits(5), "05");
    EXPECT_EQ(TwoDigits(70), "70");
    EXPECT_EQ(TwoDigits(100), "100");
}
