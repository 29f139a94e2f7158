// Whether the own engine's position is finished, and why.
#include "chess/engines/engine_velmora.h"

namespace trvChess {

int clsEngineVelmora::GameState() {
  const u64 men = Board.Occupied & ~Board.Kings;
  if (men == 0) return RESULT_DRAW | RESULT_INSUFFICIENT;
  if ((men & (men - 1)) == 0 && (men & (Board.Knights | Board.Bishops)))
    return RESULT_DRAW | RESULT_INSUFFICIENT;

  const bool inCheck = IsAttacked(Board.Kings & Board.Own);
  // Root setup: the node gets the board, its castling squares and the double
  // push that allows an en-passant capture.
  clsSimpleNode* n = SetupRoot();
  GenerateMoves(-1);
  for (clsMove* m = n->MoveList; m < ListEnd(n); ++m) {
    MakeMove(*m);
    const bool illegal = IsAttacked(Board.Kings & Board.Own);
    Board = n->SavedBoard;
    if (!illegal) return RESULT_UNFINISHED;
  }
  if (!inCheck) return RESULT_DRAW | RESULT_STALEMATE;
  return Board.Side == 1 ? (RESULT_DECISIVE | RESULT_WHITE_WON | RESULT_MATE)
                         : (RESULT_DECISIVE | RESULT_BLACK_WON | RESULT_MATE);
}

}  // namespace trvChess
