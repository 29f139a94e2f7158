#pragma once
// The referee's reading of the moves engines send.

#include <string>
#include <string_view>

namespace trvChess {

class clsEngineVelmora;

// The move of an engine's reply word on the board, in coordinates ("e2e4",
// "e7e8q"); empty when the word is no legal move there. Read as chess GUIs
// read engines: coordinates (with or without "=" before the promotion
// letter), castling as O-O, O-O-O, 0-0 or 0-0-0 in any case, and SAN. A
// word with anything else glued to it is no move.
std::string RefereeMove(clsEngineVelmora& board, std::string_view word);

}  // namespace trvChess
