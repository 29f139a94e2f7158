// Tivor against the own engine's rules core on positions from random games:
// the same legal moves, the same positions after each move, and a best move
// that is always one of the legal moves, however soon the search is stopped.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "chess/engines/engine_interface.h"
#include "chess/engines/velmora_core.h"
#include "chess/tivor/tests/tivor_block.h"

using namespace trvChess;

namespace {

char PromotionLetter(int piece) {
    switch (piece) {
        case PIECE_QUEEN: return 'q';
        case PIECE_ROOK: return 'r';
        case PIECE_BISHOP: return 'b';
        case PIECE_KNIGHT: return 'n';
        default: return 0;
    }
}

// The legal moves of the core's position as coordinate text ("e7e8q").
std::vector<std::string> LegalMoves(clsVelmoraCore& c) {
    c.CurrentNode = c.FirstNode;
    c.SetupRoot();
    c.GenerateMoves(-1);
    c.FilterLegal();
    std::vector<std::string> out;
    for (const clsMove* m = c.CurrentNode->MoveList; m < c.ListEnd(c.CurrentNode); ++m) {
        std::string text = clsVelmoraCore::SquareName(m->From) + clsVelmoraCore::SquareName(m->To);
        if (const char p = PromotionLetter(m->Promotion())) text += p;
        out.push_back(text);
    }
    return out;
}

bool PlayOnCore(clsVelmoraCore& c, const std::string& move) {
    const u64 from = clsVelmoraCore::SquareFromText(move.substr(0, 2));
    const u64 to = clsVelmoraCore::SquareFromText(move.substr(2, 2));
    return c.PlayMove(from, to, move.size() > 4 ? move[4] : 0);
}

// Placement, side to move and castling rights.
std::string FirstFields(const std::string& fen, int fields = 3) {
    std::size_t end = 0;
    for (int i = 0; i < fields && end != std::string::npos; ++i) end = fen.find(' ', end + (i > 0));
    return fen.substr(0, end);
}

TEST(TivorLegality, RandomGamesAgreeWithTheOwnEngine) {
    auto core = std::make_unique<clsVelmoraCore>();
    tivortest::Block blk;
    std::mt19937 rng(20261219);
    int positions = 0, promotions = 0, stoppedSearches = 0;
    for (int game = 0; game < 24; ++game) {
        core->SetPositionFen(StartFen);
        blk.SetFen(StartFen);
        for (int ply = 0; ply < 90; ++ply) {
            const std::string fen = core->GetPositionFen();
            SCOPED_TRACE("game " + std::to_string(game) + " ply " + std::to_string(ply) + ": " + fen);
            // The position reached move by move equals the core's, and reading
            // the core's text gives the same position again.
            ASSERT_EQ(FirstFields(blk.GetFen()), FirstFields(fen));
            if (ply % 3 == 0) {
                blk.SetFen(fen);
                ASSERT_EQ(FirstFields(blk.GetFen()), FirstFields(fen));
            }
            const std::vector<std::string> legal = LegalMoves(*core);
            const std::set<std::string> legalSet(legal.begin(), legal.end());
            ASSERT_EQ(blk.Perft(1), legal.size());
            // The same moves, by their coordinate text (castling as the king's
            // move, promotions with their letter).
            std::set<std::string> tivorSet;
            for (std::uint64_t i = 0; i < blk->node[TivorRootNode].genCount; ++i)
                if (!(blk->moves[i].flags & TivorMoveIllegal)) tivorSet.insert(tivortest::Block::Text(blk->moves[i]));
            ASSERT_EQ(tivorSet, legalSet);
            ++positions;

            blk.Search(3);
            if (legal.empty()) {
                EXPECT_EQ(blk.BestMove(), "");
                break;
            }
            EXPECT_EQ(legalSet.count(blk.BestMove()), 1u) << "best move '" << blk.BestMove() << "'";
            // Stopped before the first iteration ends.
            if (ply % 4 == 1) {
                blk->maxDepth = 0;
                blk->bestMoveText = 0;
                blk.Run(TivorCmdSearch | TivorCmdStop);
                EXPECT_EQ(legalSet.count(blk.BestMove()), 1u) << "stopped best move '" << blk.BestMove() << "'";
                ++stoppedSearches;
            }

            // Prefer promotions and captures now and then so that games reach them.
            std::string move = legal[rng() % legal.size()];
            for (const std::string& m : legal)
                if (m.size() == 5 && rng() % 2 == 0) move = m;
            if (move.size() == 5) ++promotions;
            ASSERT_TRUE(PlayOnCore(*core, move)) << move;
            ASSERT_TRUE(blk.Play(move)) << move;
        }
    }
    EXPECT_GT(positions, 300);
    EXPECT_GT(promotions, 0);
    EXPECT_GT(stoppedSearches, 50);
}

}  // namespace
