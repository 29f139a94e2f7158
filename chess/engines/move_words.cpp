// Move words from outside: one set of rules for every reader.
#include "chess/engines/move_words.h"

#include <cstring>

namespace trvChess {

namespace {

bool IsFile(char c) { return c >= 'a' && c <= 'h'; }
bool IsCapitalFile(char c) { return c >= 'A' && c <= 'H'; }
bool IsRank(char c) { return c >= '1' && c <= '8'; }
bool IsPromotionPiece(char c) { return c != '\0' && std::strchr("nbrqNBRQ", c) != nullptr; }

// SAN's check and mate marks.
void DropChecks(std::string_view& word) {
    while (!word.empty() && (word.back() == '+' || word.back() == '#')) word.remove_suffix(1);
}

// O-O (castles 2) or O-O-O (3), with letters O or zeros, in any case.
bool IsCastling(std::string_view word, int castles) {
    if (word.size() != static_cast<std::size_t>(2 * castles - 1)) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        if (i % 2 == 1 ? c != '-' : c != 'O' && c != 'o' && c != '0') return false;
    }
    return true;
}

}  // namespace

std::string_view NormalizeMoveWord(std::string_view word, char (&buffer)[16]) {
    DropChecks(word);
    if (IsCastling(word, 2)) return "O-O";
    if (IsCastling(word, 3)) return "O-O-O";
    std::size_t n = word.size();
    if (n >= sizeof buffer - 1) return word;
    std::memcpy(buffer, word.data(), n);
    // Coordinates in capitals, which SAN never writes.
    if (n >= 4 && n <= 6 && IsCapitalFile(word[0]) && IsRank(word[1]) && IsCapitalFile(word[2]) && IsRank(word[3]))
        for (std::size_t i = 0; i < n; ++i)
            if (buffer[i] >= 'A' && buffer[i] <= 'Z') buffer[i] = static_cast<char>(buffer[i] + ('a' - 'A'));
    // A promotion without "=": the last square, then the piece.
    if (n >= 3 && IsPromotionPiece(buffer[n - 1]) && (buffer[n - 2] == '1' || buffer[n - 2] == '8') &&
        IsFile(buffer[n - 3])) {
        buffer[n] = buffer[n - 1];
        buffer[n - 1] = '=';
        ++n;
    }
    return std::string_view(buffer, n);
}

}  // namespace trvChess
