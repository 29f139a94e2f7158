// Players: score under the lock, soul lines, text form, ranking.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "chess/engines/engine_velmora.h"
#include "chess/games/player.h"
#include "torvbase/tests/test_text.h"

using namespace trvChess;
using torvbase::clsString;

namespace {
using torvbase::testing::Str;
}  // namespace

// The line taken while Parameters is still empty serves as the prefix, so the id need not be known
// here. Parameters follow the = joined by tabs, and a 0 is written like the others: 12, 0 and 99
// give "12\t0\t99".
TEST(Players, SoulLine) {
    clsPlayer a("a", nullptr), b("b", nullptr);
    const std::string lineA = Str(a.SoulLine());
    ASSERT_FALSE(lineA.empty());
    EXPECT_EQ(lineA.back(), '=') << "no parameters: the id and = only";
    EXPECT_NE(lineA, Str(b.SoulLine())) << "each player has its own id";
    a.Parameters.Add(12);
    a.Parameters.Add(0);
    a.Parameters.Add(99);
    EXPECT_EQ(Str(a.SoulLine()), lineA + "12\t0\t99");
    EXPECT_EQ(lineA.find("0x"), std::string::npos);
}

// The name stands between single quotes and is not escaped, as O'Neil shows; score and soul text
// follow, each after a tab.
TEST(Players, TextForm) {
    clsPlayer bare("O'Neil", nullptr);
    bare.AddScore(3);
    EXPECT_EQ(Str(bare.ToString()), "'O'Neil'\t3\t") << "no engine: an empty soul text";
    clsEngineVelmora engine(nullptr, "Velmora", nullptr, nullptr, false);
    clsPlayer withEngine("v", &engine);
    const std::string text = Str(withEngine.ToString());
    EXPECT_EQ(text, "'v'\t0\t" + Str(engine.SoulText()));
    // "'v'\t0\t" is 6 characters, so the soul text must have at least 3; two empty soul texts
    // would pass the comparison above.
    EXPECT_GT(text.size(), 8u);
}

TEST(Players, ScoresFromManyThreads) {
    clsPlayer p("p", nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) p.AddScore(2);
        });
    // Joined before the score is read: 4 threads of 1000 calls adding 2 make 8000, and one lost
    // update would leave less.
    for (auto& t : threads) t.join();
    EXPECT_EQ(p.Score(), 8000);
    p.SetScore(0);
    EXPECT_EQ(p.AddScore(1), 1);
}

TEST(Players, RankingBestFirst) {
    torvbase::clsCollection<clsPlayer> players;
    players.SetOwnsItems(true);
    const int scores[] = {4, 7, 0, 7, 12, 1, 3};
    for (int s : scores) {
        auto* p = new clsPlayer(clsString(s), nullptr);
        p->SetScore(s);
        players.Add(p->Name, p);
    }
    RankPlayers(players);
    // The two players scoring 7 also share the name "7"; both must stay in the collection.
    ASSERT_EQ(players.Count, 7);
    for (int i = 1; i < players.Count; ++i)
        EXPECT_GE(players.GetItemAt(i - 1)->Score(), players.GetItemAt(i)->Score()) << i;
    EXPECT_EQ(players.GetItemAt(0)->Score(), 12);
}

TEST(Players, CompareWithOtherVariants) {
    clsPlayer a("a", nullptr), b("b", nullptr);
    a.SetScore(4);
    b.SetScore(7);
    const clsSortPlayer ka(&a), kb(&b);
    // The result is the other score minus its own, 7 - 4 = 3, so an ascending sort puts the higher
    // score first.
    EXPECT_EQ(ka.Compare(kb), 3);
    EXPECT_EQ(kb.Compare(ka), -3);
    EXPECT_EQ(ka.Compare(torvbase::clsVariantInt(7)), 0);
    EXPECT_EQ(clsSortPlayer(nullptr).Compare(kb), 0);
    std::unique_ptr<torvbase::clsVariant> copy(ka.Clone());
    EXPECT_EQ(copy->Compare(kb), 3) << "a clone keys the same player";
}
