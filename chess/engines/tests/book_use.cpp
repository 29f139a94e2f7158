/*
 * Follows the opening book from game texts to the move an engine plays. AddGame replays a game and
 * credits each position to the side that has just moved, in wins A, losses B and draws C; the
 * engine then looks up the positions after its legal moves by key, ranks them by score and draws
 * one by weight. KeyAfter plays moves in an engine of its own to get the keys the tests store and
 * look up. A chosen move stays in the engine until GetBestMove(true, ...) takes it, so each choice
 * is read before the next.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "chess/engines/engine_velmora.h"
#include "torvbase/tests/captured_output.h"

using namespace trvChess;
using torvbase::clsString;

namespace {

using torvbase::testing::CapturedOutput;

std::unique_ptr<clsEngineVelmora> NewEngine(torvbase::clsTSafeOutput* out = nullptr) {
    return std::make_unique<clsEngineVelmora>(nullptr, "velmora", out);
}

// Book key of the position after the moves from the start position.
std::uint64_t KeyAfter(std::initializer_list<const char*> moves) {
    auto e = NewEngine();
    for (const char* m : moves) EXPECT_TRUE(e->PlayMoveText(m)) << m;
    return e->GetPositionKey();
}

// GetText may give null, which std::string must not be built from, so that case becomes "".
std::string Text(const clsString& s) { return s.GetText() ? std::string(s.GetText(), s.Length()) : ""; }

}  // namespace

TEST(BookUse, AddGameCreditsTheSideThatMoved) {
    struct Case {
        int white, black;
        int a1, b1, c1;  // position after White's first move
        int a2, b2, c2;  // after Black's reply
    };
    // With White winning, the position after e2e4 counts a win (A) for White, who moved there, and
    // the one after e7e5 a loss (B) for Black. Draws and games without a result both go to C.
    const Case cases[] = {
        {2, 0, 1, 0, 0, 0, 1, 0},  // White won
        {0, 2, 0, 1, 0, 1, 0, 0},  // Black won
        {1, 1, 0, 0, 1, 0, 0, 1},  // draw
        {0, 0, 0, 0, 1, 0, 0, 1},  // no result
    };
    const std::uint64_t k1 = KeyAfter({"e2e4"});
    const std::uint64_t k2 = KeyAfter({"e2e4", "e7e5"});
    for (const Case& c : cases) {
        auto e = NewEngine();
        clsBook book;
        EXPECT_EQ(book.AddGame(e.get(), "e2e4 e7e5 g1f3", c.white, c.black), 3);
        // The same game again must return 3 as well, so a replay does not go on from where the
        // last one ended. The counters then hold two games, hence the factor 2 below.
        EXPECT_EQ(book.AddGame(e.get(), "e2e4 e7e5 g1f3", c.white, c.black), 3);
        const clsBookEntry* p1 = book.Find(k1);
        const clsBookEntry* p2 = book.Find(k2);
        ASSERT_TRUE(p1 && p2);
        EXPECT_EQ(p1->A, 2 * c.a1);
        EXPECT_EQ(p1->B, 2 * c.b1);
        EXPECT_EQ(p1->C, 2 * c.c1);
        EXPECT_EQ(p2->A, 2 * c.a2);
        EXPECT_EQ(p2->B, 2 * c.b2);
        EXPECT_EQ(p2->C, 2 * c.c2);
    }
}

TEST(BookUse, AddGameSkipsEmptyWordsAndStopsAtAnIllegalMove) {
    auto e = NewEngine();
    clsBook book;
    // The leading, doubled and trailing blanks give empty words, which count neither as moves nor
    // as the end of the game: 2 moves are stored.
    EXPECT_EQ(book.AddGame(e.get(), " e2e4  e7e5 ", 2, 0), 2);
    ASSERT_NE(book.Find(KeyAfter({"e2e4", "e7e5"})), nullptr);
    EXPECT_EQ(book.Find(KeyAfter({"e2e4", "e7e5"}))->B, 1);
    clsBook other;
    // d2d5 is illegal, so the replay ends with one move stored. d7d5 would be legal after d2d4 but
    // is not reached.
    EXPECT_EQ(other.AddGame(e.get(), "d2d4 d2d5 d7d5 c2c4", 2, 0), 1);
    EXPECT_NE(other.Find(KeyAfter({"d2d4"})), nullptr);
    EXPECT_EQ(other.Find(KeyAfter({"d2d4", "d7d5"})), nullptr);
    // The moves can be replayed without an engine being passed in.
    EXPECT_EQ(other.AddGame(nullptr, "d2d4", 2, 0), 1);
}

TEST(BookUse, CollectsTheEntriesOfLegalMovesBestLast) {
    auto e = NewEngine();
    // e4 won 3 of 4, d4 drew 2, c4 lost 1; the double pushes set EpSquare.
    e->Book.AddEntry(new clsBookEntry(KeyAfter({"e2e4"}), 3, 1, 0));
    e->Book.AddEntry(new clsBookEntry(KeyAfter({"d2d4"}), 0, 0, 2));
    e->Book.AddEntry(new clsBookEntry(KeyAfter({"c2c4"}), 0, 1, 0));
    torvbase::clsPCollection<clsBookEntryExt> list;
    list.OwnsItems = true;
    ASSERT_EQ(e->CollectBookEntries(list, true), 3);
    EXPECT_EQ(Text(list.GetAt(0)->Text), "Pc2-c4");
    EXPECT_EQ(Text(list.GetAt(1)->Text), "Pd2-d4");
    EXPECT_EQ(Text(list.GetAt(2)->Text), "Pe2-e4");
    // Three wins in four games: 3 * 1000 / 4 = 750. A draw counts half, which puts d4 at 500.
    EXPECT_EQ(list.GetAt(2)->Score(), 750);
    // Looking up the moves must leave the engine's own position unchanged.
    EXPECT_EQ(Text(e->GetPositionText()), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
}

TEST(BookUse, ChoiceDropsRareMovesAndPicksTheOthersEvenly) {
    auto e = NewEngine();
    // A set stop flag cuts the pause after each choice short.
    e->StopFlag = true;
    e->Book.AddEntry(new clsBookEntry(KeyAfter({"e2e4"}), 1, 0, 0));        // weight 1
    // This move scores 500 against 1000 for e4, yet it is the one chosen: the weight, which rises
    // with the number of games, decides here and not the score.
    e->Book.AddEntry(new clsBookEntry(KeyAfter({"d2d4"}), 5000, 5000, 0));  // weight 100
    // The choice is random, so one round would prove little.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(e->ChooseBookMove());
        int score = 0;
        EXPECT_EQ(Text(e->GetBestMove(true, score)), "d2d4");
    }
    auto even = NewEngine();
    even->StopFlag = true;
    // Ten games each give equal weights although the scores are 1000 and 500. Of 200 rounds about
    // 100 fall to each move, with a spread of about 7, so the bound of 60 is very unlikely to fail
    // by chance.
    even->Book.AddEntry(new clsBookEntry(KeyAfter({"e2e4"}), 10, 0, 0));
    even->Book.AddEntry(new clsBookEntry(KeyAfter({"g1f3"}), 0, 0, 10));
    std::map<std::string, int> seen;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(even->ChooseBookMove());
        int score = 0;
        ++seen[Text(even->GetBestMove(true, score))];
    }
    // Checked before the lookups below, since operator[] would insert a missing move and make the
    // size 2 by itself.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_GT(seen["e2e4"], 60);
    EXPECT_GT(seen["g1f3"], 60);
    EXPECT_EQ(Text(even->GetPositionText()), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    // Without matching entries nothing is chosen.
    even->SetPositionText("4k3/8/8/8/8/8/8/4K3 w - -");
    EXPECT_FALSE(even->ChooseBookMove());
}

TEST(BookUse, EntriesWithoutGamesScoreZeroAndAreNeverChosen) {
    // Such entries can come from a book file.
    auto e = NewEngine();
    e->StopFlag = true;
    e->Book.AddEntry(new clsBookEntry(KeyAfter({"e2e4"}), 0, 0, 0));
    torvbase::clsPCollection<clsBookEntryExt> list;
    list.OwnsItems = true;
    // An entry without games is still collected; its score must be 0 without a division by the
    // zero game count.
    ASSERT_EQ(e->CollectBookEntries(list, true), 1);
    EXPECT_EQ(list.GetAt(0)->Score(), 0);
    EXPECT_FALSE(e->ChooseBookMove());
    e->Book.AddEntry(new clsBookEntry(KeyAfter({"d2d4"}), 0, 0, 5));
    ASSERT_TRUE(e->ChooseBookMove());
    int score = 0;
    EXPECT_EQ(Text(e->GetBestMove(true, score)), "d2d4");
}

TEST(BookUse, SearchThreadPlaysTheBookMove) {
    CapturedOutput out;
    auto e = NewEngine(&out.writer);
    e->Verbose = true;
    e->Book.AddEntry(new clsBookEntry(KeyAfter({"e2e4"}), 1, 0, 0));
    ASSERT_TRUE(e->StartEngine());
    // The move is set on the engine's thread, so the test waits for its end before reading it.
    e->Join();
    int score = 0;
    EXPECT_EQ(Text(e->GetBestMove(true, score)), "e2e4");
    EXPECT_NE(out.Text().find(" book move Pe2-e4"), std::string::npos) << out.Text();
    // No nodes means that the book answered before a search began.
    EXPECT_EQ(e->NodeCount.load(), 0u);
}

// Every line of a listing is an engine message of the protocol in use.
static void ExpectEveryLineStartsWith(const std::string& text, const std::string& prefix) {
    std::size_t lines = 0;
    // Text after the last line feed would not be checked.
    for (std::size_t at = 0, lf; (lf = text.find('\n', at)) != std::string::npos; at = lf + 1, ++lines)
        EXPECT_EQ(text.compare(at, prefix.size(), prefix), 0) << text.substr(at, lf - at);
    EXPECT_EQ(lines, 21u) << text;  // the 20 moves of the start position and the best entry
}

TEST(BookUse, ListingMarksUnknownPositionsAndTheBestEntry) {
    CapturedOutput out;
    auto e = NewEngine(&out.writer);
    e->Protocol = clsEngineInterface::ProtocolUci;
    EXPECT_TRUE(e->ListBookEntries());
    std::string text = out.Text();
    int unknown = 0;
    // Stepping on by one keeps find from returning the same match for ever.
    for (std::size_t at = 0; (at = text.find(" ???\n", at)) != std::string::npos; ++at) ++unknown;
    EXPECT_EQ(unknown, 20);
    ExpectEveryLineStartsWith(text, "info string ");
    // No entry is known, so nothing stands between the prefix and the marker: that gives the two
    // blanks.
    EXPECT_NE(text.find("\ninfo string  <--- best entry\n"), std::string::npos) << text;

    CapturedOutput out2;
    auto b = NewEngine(&out2.writer);
    b->Book.AddEntry(new clsBookEntry(KeyAfter({"e2e4"}), 3, 1, 0));
    b->Book.AddEntry(new clsBookEntry(KeyAfter({"d2d4"}), 0, 0, 2));
    b->ListBookEntries();
    text = out2.Text();
    // 16 hex digits and the closing zero.
    char key[17];
    std::snprintf(key, sizeof key, "%016llX", static_cast<unsigned long long>(KeyAfter({"e2e4"})));
    // The listing shows wins, draws and losses, while the constructor takes wins, losses and
    // draws: (3, 1, 0) prints as "3 0 1".
    const std::string best = std::string(key) + " Pe2-e4 3 0 1 75.00%";
    ExpectEveryLineStartsWith(text, "# ");
    EXPECT_NE(text.find("# " + best + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n# " + best + " <--- best entry\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" Pd2-d4 0 2 0 50.00%"), std::string::npos) << text;
}
