#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "chess/engines/bitboards/tables.h"
#include "chess/engines/evaluate.h"
#include "chess/engines/souls.h"
#include "chess/engines/engine_interface.h"
#include "chess/engines/velmora_core.h"

using namespace trvChess;

namespace {

struct Evaluator {
    std::unique_ptr<clsVelmoraCore> core = std::make_unique<clsVelmoraCore>();
    std::int32_t soul[16];

    explicit Evaluator(const char* line = BuiltInSouls[0]) { SetSoul(line); }
    void SetSoul(const char* line) {
        std::string name;
        SoulValues v;
        ParseSoulLine(line, name, v);
        std::copy(v.begin(), v.end(), soul);
    }
    // Positional score for the side to move of the position.
    int operator()(const char* fen, bool* drawOut = nullptr) {
        core->SetPositionFen(fen);
        core->ResetSearch();
        clsSimpleNode& n = *core->CurrentNode;
        n.PawnKey = 1;
        bool draw = false;
        const int score = EvaluateBoard(core->Board, soul, n.SeventhRank, n.SecondRank,
                                        {n.PawnKey, n.EvalScore}, draw);
        if (drawOut) *drawOut = draw;
        return score;
    }
    int Horizon(const char* fen) {
        core->SetPositionFen(fen);
        core->ResetSearch();
        clsSimpleNode& n = *core->CurrentNode;
        n.PawnKey = 1;
        return HorizonScore(core->Board, soul, n.SeventhRank, n.SecondRank, {n.PawnKey, n.EvalScore});
    }
};

}  // namespace

TEST(Evaluation, StartPositionWithSimple5Is56) {
    Evaluator eval;
    EXPECT_EQ(eval(StartFen), 56);
    // Black to move sees the same balance.
    EXPECT_EQ(eval("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), 56);
}

TEST(Evaluation, SquareColours) {
    EXPECT_TRUE(LightSquares & SquareOf(7, 0));  // h1
    EXPECT_TRUE(DarkSquares & SquareOf(0, 0));   // a1
    EXPECT_TRUE(LightSquares & SquareOf(0, 7));  // a8
    EXPECT_TRUE(DarkSquares & SquareOf(3, 7));   // d8
    EXPECT_EQ(std::popcount(LightSquares), 32);
}

TEST(Evaluation, BareKingDrawsOnlyWhereNoMateExists) {
    struct Case {
        const char* fen;
        bool draw;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - -", true},       // K v K
        {"4k3/8/8/8/8/8/8/2B1K3 w - -", true},     // K+B
        {"4k3/8/8/8/8/8/8/1N2K3 w - -", true},     // K+N
        {"4k3/8/8/8/8/8/8/1N2K1N1 w - -", true},   // K+N+N
        {"4k3/8/8/8/8/4B3/8/2B1K3 w - -", true},   // bishops c1, e3: both dark
        {"4k3/8/8/8/8/8/3B4/2B1K3 w - -", true},   // c1, d2: both dark, index parities differ
        {"4k3/8/8/8/8/8/8/2B1KB2 w - -", false},   // c1 dark, f1 light
        {"4k3/8/8/8/8/8/2B5/2B1K3 w - -", false},  // c1 dark, c2 light, index parities equal
        {"4k3/8/8/8/8/8/8/R3K2R w - -", false},    // K+R+R
        {"4k3/8/8/8/8/8/8/R2QK3 w - -", false},    // K+Q+R
        {"4k3/8/8/8/8/8/8/Q2QK3 w - -", false},    // K+Q+Q
        {"4k3/8/8/8/8/8/8/R1B1K3 w - -", false},   // K+R+B
        {"4k3/8/8/8/8/8/8/2BQK3 w - -", false},    // K+Q+B
        {"4k3/8/8/8/8/8/8/1NB1K3 w - -", false},   // K+B+N
        {"4k3/8/8/8/8/8/8/3RK3 w - -", false},     // K+R
        {"4k3/8/8/8/8/8/4P3/4K3 w - -", false},    // a pawn can promote
        {"4k3/8/8/8/8/8/8/2B1K3 b - -", false},    // the bare king's side to move
    };
    Evaluator eval;
    for (const Case& c : cases) {
        bool draw = !c.draw;
        const int score = eval(c.fen, &draw);
        EXPECT_EQ(draw, c.draw) << c.fen;
        if (c.draw) {
            EXPECT_EQ(score, EvalDrawScore) << c.fen;
        }
    }
}

TEST(Evaluation, DrawScoreReplacesMaterialAtTheHorizon) {
    Evaluator eval;
    EXPECT_EQ(eval.Horizon("4k3/8/8/8/8/8/8/2B1K3 w - -"), -52);
    EXPECT_EQ(eval.Horizon("4k3/8/8/8/8/8/8/1N2K1N1 w - -"), -52);
    // A winning material balance is material plus the positional score.
    EXPECT_GT(eval.Horizon("4k3/8/8/8/8/8/8/R3K2R w - -"), 900);
}

TEST(Evaluation, BishopKnightMateCornerFollowsTheBishopsColour) {
    Evaluator eval;
    // Same distances, the enemy king in a light (a8) or a dark (h8) corner.
    const int lightBishopA8 = eval("k7/8/8/8/8/8/8/4KBN1 w - -");
    const int lightBishopH8 = eval("7k/8/8/8/8/8/8/4KBN1 w - -");
    EXPECT_EQ(lightBishopA8 - lightBishopH8, 4 * 5);
    const int darkBishopA8 = eval("k7/8/8/8/8/8/8/2B1K1N1 w - -");
    const int darkBishopH8 = eval("7k/8/8/8/8/8/8/2B1K1N1 w - -");
    EXPECT_EQ(darkBishopH8 - darkBishopA8, 4 * 5);
}

TEST(Evaluation, KingShelterDoesNotWrapAcrossTheBoardEdge) {
    Evaluator eval;
    struct Pair {
        const char* a;
        const char* b;
    };
    // Each pair differs by one pawn that stands beside the board edge, away from
    // the king; neither pawn shelters it, so both score the same.
    const Pair pairs[] = {
        {"q3k3/8/8/8/8/8/P6K/4Q3 w - -", "q3k3/8/8/8/8/P7/7K/4Q3 w - -"},  // own king h2
        {"q3Q3/k6p/8/8/8/8/8/4K3 b - -", "q3Q3/k7/7p/8/8/8/8/4K3 b - -"},  // own king a7
        {"q3Q3/k6p/8/8/8/8/8/4K3 w - -", "q3Q3/k7/7p/8/8/8/8/4K3 w - -"},  // enemy king a7
        {"4q3/8/8/8/8/8/P6K/4Q2k b - -", "4q3/8/8/8/8/P7/7K/4Q2k b - -"},  // enemy king h2
    };
    for (const Pair& p : pairs) EXPECT_EQ(eval(p.a), eval(p.b)) << p.a;
    // A pawn right in front of the king does count.
    EXPECT_EQ(eval("q3k3/8/8/8/8/7P/7K/4Q3 w - -") - eval("q3k3/8/8/8/8/P7/7K/4Q3 w - -"), 10);
}

TEST(Evaluation, SoulValueNineHasNoEffect) {
    const char* positions[] = {StartFen, "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -",
                               "8/5pk1/6p1/8/3P4/8/5PPP/6K1 b - -", "4k3/8/8/8/8/8/8/1NB1K3 w - -"};
    Evaluator a("S=7 20 20 5 5 8 8 10 10 20 5 1 5 15 5 10");
    Evaluator b("S=7 20 20 5 5 8 8 10 10 -777 5 1 5 15 5 10");
    for (const char* fen : positions) EXPECT_EQ(a(fen), b(fen)) << fen;
}

TEST(Evaluation, ExtremeSoulValuesDoNotOverflow) {
    // Under UBSan a signed overflow in any term fails this test.
    const char* positions[] = {StartFen, "QQQQQQQQ/QQQQQQQQ/8/4k3/8/8/qqqqqqqq/K6q w - -",
                               "RNBQKBNR/PPPPPPPP/8/8/8/8/pppppppp/rnbqkbnr b - -"};
    Evaluator high(
        "S=99999999 99999999 99999999 99999999 99999999 99999999 99999999 99999999 "
        "99999999 99999999 99999999 99999999 99999999 99999999 99999999 99999999");
    Evaluator low(
        "S=-99999999 -99999999 -99999999 -99999999 -99999999 -99999999 -99999999 "
        "-99999999 -99999999 -99999999 -99999999 -99999999 -99999999 -99999999 "
        "-99999999 -99999999");
    for (const char* fen : positions) {
        const int h = high.Horizon(fen);
        const int l = low.Horizon(fen);
        EXPECT_LE(h, 32767);
        EXPECT_GE(l, -32767);
    }
}

TEST(Evaluation, TableCountGivesTheSameScores) {
    const char* positions[] = {StartFen, "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -",
                               "8/5pk1/6p1/8/3P4/8/5PPP/6K1 b - -", "4k3/8/8/8/8/8/8/1NB1K3 w - -",
                               "4k3/8/8/8/8/4B3/8/2B1K3 w - -", "q3k3/8/8/8/8/8/P6K/4Q3 w - -"};
    if (!CpuHasPopCount()) GTEST_SKIP() << "no population-count instruction";
    Evaluator eval;
    const bool saved = PopCountEnabled;
    for (const char* fen : positions) {
        PopCountEnabled = true;
        const int hardware = eval(fen);
        PopCountEnabled = false;
        EXPECT_EQ(eval(fen), hardware) << fen;
    }
    PopCountEnabled = saved;
}

TEST(Evaluation, PawnCacheFollowsThePawns) {
    Evaluator eval;
    clsVelmoraCore& core = *eval.core;
    core.SetPositionFen("4k3/8/8/8/8/8/4P3/4K3 w - -");
    core.ResetSearch();
    clsSimpleNode& n = *core.CurrentNode;
    n.PawnKey = 1;
    bool draw = false;
    const int first = EvaluateBoard(core.Board, eval.soul, n.SeventhRank, n.SecondRank,
                                    {n.PawnKey, n.EvalScore}, draw);
    EXPECT_EQ(n.PawnKey, core.Board.Pawns);
    EXPECT_EQ(n.EvalScore, 5);  // one passed pawn x s4
    // Same pawns: the cached score is used as it stands.
    n.EvalScore = 1000;
    EXPECT_EQ(EvaluateBoard(core.Board, eval.soul, n.SeventhRank, n.SecondRank,
                            {n.PawnKey, n.EvalScore}, draw),
              first + 995);
}
