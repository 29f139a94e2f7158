// The result bits of a game: the own engine's game state, the referee of the
// games between souls and the games of the tournament code.
#pragma once

namespace trvChess {

enum ResultFlags : int {
    RESULT_UNFINISHED = 0x1,
    RESULT_DECISIVE = 0x2,
    RESULT_WHITE_WON = 0x4,
    RESULT_BLACK_WON = 0x8,
    RESULT_MATE = 0x10,
    RESULT_FORFEIT = 0x20,
    RESULT_RESIGN = 0x40,
    RESULT_ADJUDICATION = 0x80,
    RESULT_ILLEGAL_MOVE = 0x100,
    RESULT_DRAW = 0x200,
    RESULT_FIFTY_MOVES = 0x400,
    RESULT_REPETITION = 0x800,
    RESULT_STALEMATE = 0x1000,
    RESULT_INSUFFICIENT = 0x2000,
    RESULT_CRASHED = 0x4000,
    RESULT_ABORTED = 0x8000,
};

}  // namespace trvChess
