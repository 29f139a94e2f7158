// Perft: the number of leaf positions of the legal move tree.
//
// Moves are generated pseudo-legally; a move is made and the own king tested only
// when NeedsLegalityTest says it could be illegal. On the last ply the moves that
// need no test are counted without being made.

#include <algorithm>

#include "chess/engines/velmora_core.h"

namespace trvChess {

std::uint64_t clsVelmoraCore::Perft(int depth, bool divide) {
    ResetSearch();
    NodeCount = 0;
    TableHits = 0;
    Repetitions = 0;
    if (depth < 1) return 0;
    DepthLimit = std::min(depth, 128);
    DivideFlag = divide;
    // The node stack holds no deeper tree.
    depth = std::min(depth, MaxPerftDepth);
    const std::uint64_t n = PerftRecursive(depth - 1);
    NodeCount = n;
    return n;
}

std::uint64_t clsVelmoraCore::PerftRecursive(int remaining) {
    clsSimpleNode* const n = CurrentNode;
    n->SavedBoard = Board;
    n->CastleSquares = Board.CastleSquares;
    if (GenerateMoves(-1) == 0) return 0;
    clsMove* const end = ListEnd(n);
    std::uint64_t total = 0;

    if (remaining == 0) {
        for (clsMove* m = n->MoveList; m < end; ++m) {
            if (m->Captured() == PIECE_KING) return 0;  // the position was not legal
            if (!NeedsLegalityTest(*n, *m)) {
                ++total;
                continue;
            }
            MakeMove(*m);
            if (IsAttacked(Board.Kings & Board.Own))
                m->Flags |= MOVE_SKIP;
            else
                ++total;
            Board = n->SavedBoard;
        }
        return total;
    }

    const bool atRoot = n == FirstNode;
    for (clsMove* m = n->MoveList; m < end; ++m) {
        if (m->Captured() == PIECE_KING) return 0;
        MakeMove(*m);
        if (NeedsLegalityTest(*n, *m) && IsAttacked(Board.Kings & Board.Own)) {
            m->Flags |= MOVE_SKIP;
        } else {
            n->Current = m;
            Board.SwitchSide();
            ++CurrentNode;
            const std::uint64_t c = PerftRecursive(remaining - 1);
            --CurrentNode;
            total += c;
            if (atRoot && DivideFlag && DivideSink) DivideSink(MoveToText(m, true) + " " + std::to_string(c));
        }
        Board = n->SavedBoard;
    }
    return total;
}

}  // namespace trvChess
