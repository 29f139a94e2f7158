// The own engine as a player: it answers the referee's UCI lines itself.
#include <gtest/gtest.h>

#include <string>

#include "chess/games/embedded_player.h"
#include "torvbase/platform/clock.h"
#include "torvbase/tests/test_text.h"

using namespace trvChess;
using torvbase::clsString;
namespace pf = torvbase::platform;

namespace {

using torvbase::testing::Str;

// The next reply within ms; empty when none came.
std::string AwaitReply(clsEmbeddedPlayer& p, int ms) {
    const auto until = pf::ProcessClockMs() + ms;
    while (pf::ProcessClockMs() < until) {
        const clsString r = p.ReadReply();
        if (!r.IsEmpty()) return Str(r);
        pf::SleepMs(1);
    }
    return "";
}

}  // namespace

TEST(EmbeddedPlayer, ThinkTime) {
    struct Case {
        long long own, inc, think;
    } cases[] = {
        {10000, 100, 10000 / 30 + 75},
        {300000, 0, 10000},
        {60, 100, 30},
        {0, 100, 1},
        {-50, 100, 1},
        {3000, 0, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clsEmbeddedPlayer::ThinkTime(c.own, c.inc), c.think) << c.own << "+" << c.inc;
}

TEST(EmbeddedPlayer, AnswersLikeAnUciEngine) {
    clsEmbeddedPlayer p("Velmora", nullptr, nullptr);
    EXPECT_TRUE(p.StartEngine());
    EXPECT_FALSE(p.IsRunning()) << "no search before go";
    p.SendInit();
    EXPECT_TRUE(p.Ready);
    EXPECT_TRUE(p.ReadReply().IsEmpty()) << "nothing to say before go";
    p.Colour = 1;
    p.OwnTime = p.OpponentTime = 2000;
    p.OwnIncrement = p.OpponentIncrement = 0;
    p.SendNewGame();
    EXPECT_TRUE(p.Ready);
    p.SendMove(clsString("e2e4"), 0);  // relayed: position and go

    const auto start = pf::ProcessClockMs();
    const std::string reply = AwaitReply(p, 10000);
    const auto used = pf::ProcessClockMs() - start;
    ASSERT_EQ(reply.rfind("move ", 0), 0u) << reply;
    // Its think time is 66 ms; a search that went on would use the whole
    // 2000 ms clock. The margin is for a slow machine under load.
    EXPECT_LE(used, clsEmbeddedPlayer::ThinkTime(2000, 0) + 1000) << "stopped at its think time";
    EXPECT_FALSE(p.IsRunning());

    clsEngineVelmora referee(nullptr, "r", nullptr, nullptr, false);
    referee.PlayMoveText(clsString("e2e4"));
    clsString move(reply.substr(5).c_str());
    move.RemoveChar('=');
    EXPECT_TRUE(referee.PlayMoveText(move)) << "a legal move for Black: " << reply;
    EXPECT_TRUE(p.ReadReply().IsEmpty()) << "one answer per go";
}

TEST(EmbeddedPlayer, MateInOneAndPositions) {
    clsEmbeddedPlayer p("Velmora", nullptr, nullptr);
    p.SendLine(clsString("position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1"));
    p.SendLine(clsString("go wtime 5000 btime 5000 winc 0 binc 0"));
    EXPECT_EQ(AwaitReply(p, 3000), "move a1a8");
    p.SendLine(clsString("position startpos moves e2e4 e7e5 g1f3"));
    EXPECT_FALSE(p.IsWhiteToMove());
    EXPECT_EQ(Str(p.GetPositionText()).substr(0, 51), "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b");
}

TEST(EmbeddedPlayer, DestroyedWhileSearching) {
    for (int i = 0; i < 3; ++i) {
        clsEmbeddedPlayer p("Velmora", nullptr, nullptr);
        p.SendLine(clsString("position startpos"));
        p.SendLine(clsString("go wtime 600000 btime 600000 winc 0 binc 0"));
        pf::SleepMs(20);
        EXPECT_TRUE(p.IsRunning());
    }  // the destructor stops the search; nothing is left running
}
