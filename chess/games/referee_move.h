#pragma once
// The referee's rules: the reading of the moves engines send, the key of a
// position for the repetition test and the material a side can mate with.

#include <cstdint>
#include <string>
#include <string_view>

namespace trvChess {

class clsEngineVelmora;
struct clsBoard;

// The move of an engine's reply word on the board, in coordinates ("e2e4",
// "e7e8q"); empty when the word is no legal move there. Read as chess GUIs
// read engines: coordinates (with or without "=" before the promotion
// letter), castling as O-O, O-O-O, 0-0 or 0-0-0 in any case, and SAN. A
// word with anything else glued to it is no move.
std::string RefereeMove(clsEngineVelmora& board, std::string_view word);

// Key of a position for the repetition test (see referee_move.cpp); the
// en-passant square counts only when epCapture (a capture there is legal).
std::uint64_t RepetitionKey(const clsBoard& board, bool epCapture);
// Whether the side to move has a legal en-passant capture on the board.
bool EnPassantCaptureLegal(clsEngineVelmora& board);

// Whether the side (0 White, 1 Black) has men that could ever mate: anything
// but a lone king or a king with a single bishop or knight. A side that
// cannot mate does not win on time: the game is drawn.
bool HasMatingMaterial(const clsBoard& board, int side);

}  // namespace trvChess
