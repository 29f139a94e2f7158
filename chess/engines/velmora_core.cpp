/*
 * Fills the Zobrist table first, since reading the start position computes its key from it.
 */
#include "chess/engines/velmora_core.h"

#include "chess/engines/zobrist.h"

namespace trvChess {

clsVelmoraCore::clsVelmoraCore() {
    InitZobristTable();
    if (!BitboardTablesReady) BitboardTablesReady = InitBitboardTables();
    WritePos = &Moves[1];
    SetPositionFen(StartFen);
}

}  // namespace trvChess
