// The own engine's choices on its thread: short tactics, legal moves in
// positions of random games, and book moves from a book built of games.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "chess/engines/engine_interface.h"
#include "chess/engines/engine_velmora.h"

using namespace trvChess;
using torvbase::clsString;

namespace {

std::unique_ptr<clsEngineVelmora> NewEngine(clsEngineShare* share = nullptr) {
    return std::make_unique<clsEngineVelmora>(share, "velmora", nullptr);
}

// The searches run without and with a transposition table.
class Tactics : public ::testing::TestWithParam<bool> {
protected:
    Tactics() {
        share_.ResizeTT(1);
        share_.StartSetUp();
        share_.FinishSetUp();
    }
    std::unique_ptr<clsEngineVelmora> Engine() { return NewEngine(GetParam() ? &share_ : nullptr); }
    clsEngineShare share_;
};

std::string Text(const clsString& s) { return s.GetText() ? std::string(s.GetText(), s.Length()) : ""; }

// The legal moves of the engine's position, in the short form of its best move.
std::vector<std::string> LegalMoves(clsEngineVelmora& e) {
    clsVelmoraCore core;
    core.SetPositionFen(Text(e.GetPositionText()));
    core.CurrentNode->SavedBoard = core.Board;
    core.GenerateMoves(-1);
    core.FilterLegal();
    std::vector<std::string> out;
    for (const clsMove* m = core.CurrentNode->MoveList; m < core.ListEnd(core.CurrentNode); ++m)
        out.push_back(core.MoveToText(m, false));
    return out;
}

// Runs the search thread to the given depth; stops it after a minute so a
// failing test cannot hang. Returns the best move ("" for none).
std::string Think(clsEngineVelmora& e, int depth, int* score = nullptr) {
    e.SetDepth(depth);
    EXPECT_TRUE(e.StartEngine());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (e.IsRunning() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(e.IsRunning()) << "the search did not end by itself";
    e.Stop();
    int s = 0;
    const std::string move = Text(e.GetBestMove(true, s));
    if (score) *score = s;
    return move;
}

// Whether the side to move in fen can mate at once.
bool HasMateInOne(const std::string& fen) {
    auto e = NewEngine();
    e->SetPositionText(fen.c_str());
    for (const std::string& m : LegalMoves(*e)) {
        e->SetPositionText(fen.c_str());
        e->PlayMoveText(m.c_str());
        const int state = e->GameState();
        if (state == 0x16 || state == 0x1A) return true;
    }
    return false;
}

// Whether every reply to the move played in fen allows a mate in one.
bool ForcesMateInTwo(const std::string& fen, const std::string& move) {
    auto e = NewEngine();
    e->SetPositionText(fen.c_str());
    if (!e->PlayMoveText(move.c_str())) return false;
    const std::string after = Text(e->GetPositionText());
    const std::vector<std::string> replies = LegalMoves(*e);
    if (replies.empty()) return e->GameState() == 0x16 || e->GameState() == 0x1A;
    for (const std::string& r : replies) {
        e->SetPositionText(after.c_str());
        e->PlayMoveText(r.c_str());
        if (!HasMateInOne(Text(e->GetPositionText()))) return false;
    }
    return true;
}

}  // namespace

TEST_P(Tactics, FindsTheWinningMove) {
    struct Case {
        const char* fen;
        int depth;
        const char* move;  // the only good move, or "" where several mate
        int minScore;      // the score of the move is at least this
    };
    const Case cases[] = {
        // Mates in one for either side.
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 2, "a1a8", 10000},
        {"3r2k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", 2, "d8d1", 10000},
        {"7k/8/6K1/8/8/8/8/1Q6 w - - 0 1", 2, "", 10000},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 2, "h5f7", 10000},
        // Mates in two: 1. Kf7 Kh7 2. Rh1, and the same for Black.
        {"7k/8/5K2/8/8/8/8/6R1 w - - 0 1", 4, "", 10000},
        {"6r1/8/8/8/8/5k2/8/7K b - - 0 1", 4, "", 10000},
        {"4kb1r/p2n1ppp/4q3/4p1B1/4P3/1Q6/PPP2PPP/2KR4 w k - 1 16", 4, "b3b8", 10000},
        // Hanging queens taken by a rook, a knight, a pawn and a king.
        {"4k3/7p/8/3q4/8/8/P7/3RK3 w - - 0 1", 3, "d1d5", 300},
        {"r3k3/7p/8/8/Q7/8/P7/4K3 b - - 0 1", 3, "a8a4", 300},
        {"4k3/7p/8/8/2q5/8/P2N4/4K3 w - - 0 1", 3, "d2c4", 150},
        {"4k3/7p/8/8/3q4/2P5/P7/4K3 w - - 0 1", 3, "c3d4", 50},
        {"4k3/7p/8/8/8/8/P2q4/4K3 w - - 0 1", 3, "e1d2", -200},
    };
    for (const Case& c : cases) {
        auto e = Engine();
        e->SetPositionText(c.fen);
        int score = 0;
        const std::string move = Think(*e, c.depth, &score);
        if (*c.move) {
            EXPECT_EQ(move, c.move) << c.fen;
        }
        EXPECT_GE(score, c.minScore) << c.fen << ": " << move;
        e->SetPositionText(c.fen);
        ASSERT_TRUE(e->PlayMoveText(move.c_str())) << c.fen << ": " << move;
        if (c.depth == 2) {
            const int mated = e->IsWhiteToMove() ? 0x1A : 0x16;
            EXPECT_EQ(e->GameState(), mated) << c.fen << ": " << move;
        }
        if (c.depth == 4) {
            EXPECT_TRUE(ForcesMateInTwo(c.fen, move)) << c.fen << ": " << move;
        }
    }
    // The check itself tells a quiet move from a forcing one.
    EXPECT_FALSE(ForcesMateInTwo("7k/8/5K2/8/8/8/8/6R1 w - - 0 1", "g1g2"));
}

TEST_P(Tactics, LeavesADefendedKnightAlone) {
    // Qxd5 exd5 gives the queen for a knight.
    auto e = Engine();
    e->SetPositionText("4k3/7p/4p3/3n4/8/8/P7/3QK3 w - - 0 1");
    for (int depth : {2, 3, 4}) EXPECT_NE(Think(*e, depth), "d1d5") << "depth " << depth;
}

TEST_P(Tactics, BestMoveIsLegalInPositionsOfRandomGames) {
    std::mt19937 random(20261219);
    auto game = NewEngine();
    auto e = Engine();       // set to each position by its text
    auto player = Engine();  // follows the game move by move, as in a match
    const char* start = StartFen;
    game->SetPositionText(start);
    player->SetPositionText(start);
    int ply = 0, searched = 0;
    for (int position = 0; position < 300; ++position) {
        const std::string fen = Text(game->GetPositionText());
        const std::vector<std::string> legal = LegalMoves(*game);
        const int state = game->GameState();
        e->SetPositionText(fen.c_str());
        const std::string best = Think(*e, 1 + position % 3);
        const std::string played = Think(*player, 1 + position % 2);
        ASSERT_EQ(Text(player->GetPositionText()), fen) << "the search leaves the game position";
        if (legal.empty()) {
            EXPECT_EQ(best, "") << fen;
            EXPECT_EQ(played, "") << fen;
            EXPECT_TRUE(state == 0x1200 || state == 0x16 || state == 0x1A || state == 0x2200) << fen;
        } else {
            EXPECT_TRUE(state == RESULT_UNFINISHED || state == 0x2200) << fen << ": " << state;
            ++searched;
            EXPECT_NE(std::find(legal.begin(), legal.end(), best), legal.end()) << fen << ": " << best;
            EXPECT_NE(std::find(legal.begin(), legal.end(), played), legal.end()) << fen << ": " << played;
            e->SetPositionText(fen.c_str());
            EXPECT_TRUE(e->PlayMoveText(best.c_str())) << fen << ": " << best;
        }
        if (legal.empty() || ++ply > 120 || state != RESULT_UNFINISHED) {
            game->SetPositionText(start);
            player->SetPositionText(start);
            ply = 0;
            continue;
        }
        const std::string move = legal[random() % legal.size()];
        ASSERT_TRUE(game->PlayMoveText(move.c_str())) << fen << ": " << move;
        ASSERT_TRUE(player->PlayMoveText(move.c_str())) << fen << ": " << move;
    }
    EXPECT_GT(searched, 250);
}

TEST(Book, BuiltFromGamesGivesItsMoves) {
    auto e = NewEngine();
    clsBook& book = e->Book;
    book.AddGame(e.get(), "e2e4 e7e5 g1f3 b8c6", 2, 0);
    book.AddGame(e.get(), "e2e4 e7e5 f1c4", 1, 1);
    book.AddGame(e.get(), "e2e4 c7c5 g1f3", 0, 2);
    struct Case {
        const char* fen;
        std::set<std::string> moves;  // the book moves of the position
    };
    const Case cases[] = {
        {StartFen, {"e2e4"}},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", {"e7e5", "c7c5"}},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", {"g1f3", "f1c4"}},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2", {"b8c6"}},
    };
    for (const Case& c : cases) {
        std::set<std::string> seen;
        for (int run = 0; run < 12; ++run) {
            e->SetPositionText(c.fen);
            const std::string move = Think(*e, 2);
            EXPECT_EQ(c.moves.count(move), 1u) << c.fen << ": " << move;
            EXPECT_EQ(e->NodeCount.load(), 0u) << "a book move needs no search";
            seen.insert(move);
        }
        EXPECT_EQ(seen, c.moves) << c.fen;
    }
    // Out of the book the search runs.
    e->SetPositionText("rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1");
    EXPECT_FALSE(Think(*e, 2).empty());
    EXPECT_GT(e->NodeCount.load(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, Tactics, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Shared" : "None"; });

TEST(RandomPlay, ProportionalPickWalksTheMovesBestFirst) {
    struct Case {
        const char* fen;
        const char* percent;
        std::set<std::string> moves;  // the moves the pick may end with
    };
    const Case cases[] = {
        // At 100 percent the first move of the sorted list is taken: the mate.
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "100", {"a1a8"}},
        // Every move loses at once: none is taken and the search's move stays.
        {"8/8/8/8/8/6q1/P4k2/7K w - -", "100", {"a2a3", "a2a4"}},
    };
    for (const Case& c : cases) {
        for (int run = 0; run < 5; ++run) {
            auto e = NewEngine();
            e->StartupKeys.Set("-random", "");
            e->StartupKeys.Set("-proportional", c.percent);
            e->SetPositionText(c.fen);
            const std::string move = Think(*e, 0);
            EXPECT_EQ(c.moves.count(move), 1u) << c.fen << ": " << move;
        }
    }
}
