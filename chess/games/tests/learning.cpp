// Learning of souls: the learning step, new candidates, soul lines, and the
// soul of a candidate reaching the engine that plays for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chess/engines/engine_velmora.h"
#include "chess/engines/souls.h"
#include "chess/games/embedded_player.h"
#include "chess/games/learning.h"
#include "chess/games/player.h"
#include "chess/games/tourney_game.h"
#include "torvbase/platform/clock.h"
#include "torvbase/random.h"
#include "torvbase/tests/test_text.h"

using namespace trvChess;
using torvbase::clsString;
namespace pf = torvbase::platform;

namespace {

using torvbase::testing::Str;

// A scripted generator: the draws of a test, then zeros; counts its calls.
std::vector<std::uint64_t> script;
size_t drawn = 0;
std::uint64_t Scripted() { return drawn < script.size() ? script[drawn++] : (++drawn, 0); }
void Script(std::vector<std::uint64_t> draws) {
    script = std::move(draws);
    drawn = 0;
}

void SetValues(torvbase::clsCInts& list, const std::vector<int>& values) {
    list.Clear(false);
    for (int v : values) list.Add(v);
}

std::vector<int> Values(const torvbase::clsCInts& list) {
    std::vector<int> out;
    for (int i = 0; i < list.Count; ++i) out.push_back(list.GetAt(i));
    return out;
}

// Draws that take the step (|r| mod 8 = 1) and that do not.
constexpr std::uint64_t Take = 1;
constexpr std::uint64_t TakeNegative = 0xFFFFFFFFu;  // -1 in the low 32 bits
constexpr std::uint64_t Skip = 0;
constexpr std::uint64_t MostNegative = 0x80000000u;  // |r| = 2^31, mod 8 = 0

}  // namespace

TEST(Learning, LearnFromTable) {
    clsEngineVelmora own(nullptr, "Velmora", nullptr, nullptr, false);
    ASSERT_EQ(own.GetParameterLimit(), 105);
    struct Case {
        const char* what;
        int learner, best;
        std::uint64_t draw;
        int expected;
    } cases[] = {
        {"0 toward 100 moves 100*100/105", 0, 100, Take, 95},
        {"equal values stay", 50, 50, Take, 50},
        {"a step down truncates toward zero", 10, 0, Take, 1},
        {"a step below one is no step", 1, 0, Take, 1},
        {"the draw not taken", 0, 100, Skip, 0},
        {"a negative draw taken", 0, 100, TakeNegative, 95},
        {"the most negative draw, not taken", 0, 100, MostNegative, 0},
        {"above the range: the largest soul value", 100, 200, Take, 104},
        {"exactly at the limit: below it", 5, 110, Take, 104},
        {"below zero: zero", 5, -100, Take, 0},
    };
    for (const Case& c : cases) {
        clsPlayer learner("l", &own), best("b", &own);
        SetValues(learner.Parameters, {c.learner});
        SetValues(best.Parameters, {c.best});
        Script({c.draw});
        learner.LearnFrom(best, Scripted);
        EXPECT_EQ(Values(learner.Parameters), std::vector<int>{c.expected}) << c.what;
        EXPECT_EQ(drawn, 1u) << c.what;
    }
}

TEST(Learning, LearnFromDrawsForEveryIndex) {
    clsEngineVelmora own(nullptr, "Velmora", nullptr, nullptr, false);
    clsPlayer learner("l", &own), best("b", &own);
    SetValues(learner.Parameters, {0, 0, 0, 0, 0});
    SetValues(best.Parameters, {100, 100, 100, 100, 100});
    // Draws for indices 0..4: only the second and the last take the step.
    Script({Skip, Take, 9, 17 * 8, 17});
    learner.LearnFrom(best, Scripted);
    EXPECT_EQ(Values(learner.Parameters), (std::vector<int>{0, 95, 95, 0, 95}));
    EXPECT_EQ(drawn, 5u);

    // The best one learning from itself changes nothing, but still draws.
    Script({Take, Take, Take, Take, Take});
    best.LearnFrom(best, Scripted);
    EXPECT_EQ(Values(best.Parameters), (std::vector<int>{100, 100, 100, 100, 100}));
    EXPECT_EQ(drawn, 5u);

    // A learner with fewer values keeps its length.
    clsPlayer shorter("s", &own);
    SetValues(shorter.Parameters, {0});
    Script({Take, Take, Take, Take, Take});
    shorter.LearnFrom(best, Scripted);
    EXPECT_EQ(Values(shorter.Parameters), std::vector<int>{95});
    EXPECT_EQ(drawn, 5u);
}

TEST(Learning, NewCandidates) {
    clsEngineVelmora own(nullptr, "Velmora", nullptr, nullptr, false);
    own.LoadSoul(clsString());
    const int n = SoulTextValueCount(own.SoulText());
    EXPECT_EQ(n, 16);
    EXPECT_EQ(SoulTextValueCount(clsString()), 0);

    // Each value is |r| mod 100 of its own draw, the most negative draw included.
    Script({MostNegative, TakeNegative, 199, 0x100000005ull, 0xFFFFFF9Cu /* -100 */});
    torvbase::clsCInts values;
    RandomCandidateValues(values, 5, Scripted);
    EXPECT_EQ(Values(values), (std::vector<int>{48, 1, 99, 5, 0}));

    torvbase::clsCollection<clsPlayer> candidates;
    candidates.SetOwnsItems(true);
    CreateCandidates(candidates, LearningCandidates, n, &own, torvbase::NextRandom);
    ASSERT_EQ(candidates.Count, 5);
    for (int c = 0; c < candidates.Count; ++c) {
        const clsPlayer* p = candidates.GetItemAt(c);
        EXPECT_EQ(Str(p->Name), "Player " + std::to_string(c));
        EXPECT_EQ(p->Engine, &own);
        ASSERT_EQ(p->Parameters.Count, 16);
        for (int v : Values(p->Parameters)) {
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 99);
        }
    }
    // Ranked best first by score.
    candidates.GetItemAt(1)->AddScore(3);
    candidates.GetItemAt(3)->AddScore(7);
    candidates.GetItemAt(4)->AddScore(-2);
    RankPlayers(candidates);
    EXPECT_EQ(Str(candidates.GetItemAt(0)->Name), "Player 3");
    EXPECT_EQ(Str(candidates.GetItemAt(1)->Name), "Player 1");
    EXPECT_EQ(Str(candidates.GetItemAt(4)->Name), "Player 4");
}

TEST(Learning, SoulFileLineReadsBackAsASoul) {
    torvbase::clsCInts values;
    SetValues(values, {12, 0, 99, 104, 7, 20, 20, 5, 5, 8, 8, 10, 10, 20, 5, 1});
    const std::string line = Str(SoulFileLine(clsString("17"), values));
    EXPECT_EQ(line, "17=12 0 99 104 7 20 20 5 5 8 8 10 10 20 5 1");
    std::string name;
    SoulValues read{};
    ParseSoulLine(line, name, read);
    EXPECT_EQ(name, "17");
    EXPECT_EQ(std::vector<int>(read.begin(), read.end()), Values(values));
}

namespace {

// The next reply of the player within ms; empty when none came.
std::string AwaitReply(clsEngineInterface& p, int ms) {
    const auto until = pf::ProcessClockMs() + ms;
    while (pf::ProcessClockMs() < until) {
        const clsString r = p.ReadReply();
        if (!r.IsEmpty()) return Str(r);
        pf::SleepMs(1);
    }
    return "";
}

// plies moves from the start position, both sides searching to depth 2
// under a long clock, so that the depth alone ends every search.
std::vector<std::string> FixedDepthGame(clsEngineInterface& white, clsEngineInterface& black, int plies) {
    std::vector<std::string> moves;
    std::string list;
    clsEngineInterface* sides[2] = {&white, &black};
    for (int ply = 0; ply < plies; ++ply) {
        clsEngineInterface& mover = *sides[ply % 2];
        mover.SetDepth(2);
        mover.SendLine(clsString(("position startpos" + (list.empty() ? "" : " moves" + list)).c_str()));
        mover.SendLine(clsString("go wtime 600000 btime 600000 winc 0 binc 0"));
        const std::string reply = AwaitReply(mover, 20000);
        if (reply.rfind("move ", 0) != 0) break;
        moves.push_back(reply.substr(5));
        list += " " + reply.substr(5);
    }
    return moves;
}

}  // namespace

TEST(Learning, CandidateSoulReachesTheEngineUnderTraining) {
    // The engine a game builds for the first player plays with the soul the
    // learning run gave that player; two souls play two different games
    // against the same opponent, and one soul plays the same game twice.
    const std::vector<int> souls[2] = {
        {7, 70, 20, 5, 5, 8, 8, 15, 87, 99, 5, 1, 5, 10, 5, 10},
        {90, 0, 99, 60, 0, 40, 2, 99, 0, 70, 90, 30, 0, 99, 80, 3},
    };
    clsPlayer opponent("B", nullptr);
    opponent.Protocol = "embedded";
    std::vector<std::string> games[3];
    for (int k = 0; k < 3; ++k) {
        clsPlayer trainee("A", nullptr);
        trainee.Protocol = "embedded";
        SetValues(trainee.Parameters, souls[k % 2]);
        clsTourneyGame game(1, clsTourneyClock(), &trainee, &opponent, clsString(), nullptr);
        auto white = game.CreateEngine(trainee);
        auto black = game.CreateEngine(opponent);
        std::string expected;
        for (int v : souls[k % 2]) expected += std::to_string(v) + "\t";
        EXPECT_EQ(Str(white->SoulText()), expected);
        EXPECT_NE(Str(black->SoulText()), expected) << "the opponent keeps its own soul";
        white->StartEngine();
        black->StartEngine();
        games[k] = FixedDepthGame(*white, *black, 16);
        EXPECT_EQ(games[k].size(), 16u);
    }
    EXPECT_NE(games[0], games[1]);
    EXPECT_EQ(games[0], games[2]);
}
