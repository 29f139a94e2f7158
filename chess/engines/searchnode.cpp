#include "chess/engines/searchnode.h"

#include "chess/engines/velmora_core.h"
#include "chess/engines/zobrist.h"

namespace trvChess {

clsSimpleNode::clsSimpleNode() { InitZobristTable(); }

clsSimpleNode* clsVelmoraCore::ResetSearch() {
    Nodes[0].MoveList = &Moves[0];
    CurrentNode = FirstNode = &Nodes[1];
    Nodes[1].MoveList = &Moves[1];
    Nodes[2].MoveList = &Moves[1];
    Moves[1].Flags = MOVE_SKIP;
    for (int i = 0; i <= NodeStackSize; ++i) {
        clsSimpleNode& n = Nodes[i];
        n.Best = -15000;
        n.Ply = i;
        n.Current = nullptr;
        // Node 1 has the side to move of the board; the side alternates.
        const int side = (Board.Side + (i + 1)) & 1;
        n.SeventhRank = side == 0 ? Rank7 : Rank2;
        n.SecondRank = side == 0 ? Rank2 : Rank7;
    }
    return SetupRoot();
}

clsSimpleNode* clsVelmoraCore::SetupRoot() {
    clsSimpleNode* n = CurrentNode;
    n->CastleSquares = Board.CastleSquares;
    clsMove& last = Moves[0];
    (n - 1)->Current = &last;
    last.Flags = 0;
    last.Value = 0;
    last.Score = 0;
    last.Extra = 0;
    last.From = last.To = 0;
    // Describe the double push that created EpSquare; only a square on the rank a
    // pawn of the other side can have passed counts.
    const u64 ep = Board.EpSquare;
    const u64 passRank = Board.Side == 0 ? Rank6 : Rank3;
    if (ep && !(ep & (ep - 1)) && (ep & passRank)) {
        last.Flags = MOVE_DOUBLE_PUSH;
        last.Extra = ep;
        last.From = Board.Side == 0 ? ep << 8 : ep >> 8;
        last.To = Board.Side == 0 ? ep >> 8 : ep << 8;
    }
    n->SavedBoard = Board;
    return n;
}

}  // namespace trvChess
