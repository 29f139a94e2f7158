#pragma once
// Move words from outside the program (a PGN file, another engine) made ready
// for the engines' move readers.

#include <string_view>

namespace trvChess {

// The word as the move readers take it: check and mate marks dropped;
// castling written with letters O or zeros in any case ("o-o", "0-0-0",
// "O-o") as "O-O" or "O-O-O"; coordinates in capitals ("E2E4") in small
// letters; a promotion without "=" ("e8Q", "bxa8Q", "b7-a8Q", "e7e8q")
// written with it. The result points into buffer or into word.
std::string_view NormalizeMoveWord(std::string_view word, char (&buffer)[16]);

}  // namespace trvChess
