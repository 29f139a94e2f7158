/*
 * Packs squares and move records as text and reads a square back from its two characters. Bit 0 is
 * h1, and files run from h towards a.
 */
#include "chess/tivor/movetext.h"

#include "chess/tivor/bits.h"

namespace trvChess {

std::uint64_t TivorSquareText(std::uint64_t square) {
    if (square == 0) return 0;
    const int i = TivorIndex(square);
    // Index 11 gives 'a' + 7 - 3, which is e, and 11 / 8 = 1 gives rank 2.
    const std::uint64_t file = static_cast<std::uint64_t>('a' + 7 - i % 8);
    const std::uint64_t rank = static_cast<std::uint64_t>('1' + i / 8);
    return file | (rank << 8);
}

char TivorPromotionLetter(const TivorMove& m) {
    if (m.piece != TivorPawns) return 0;
    switch (m.extra) {
        case TivorQueens: return 'q';
        case TivorRooks: return 'r';
        case TivorBishops: return 'b';
        case TivorKnights: return 'n';
        default: return 0;
    }
}

std::uint64_t TivorMoveText(const TivorMove& m) {
    if (m.from == 0) return 0;
    std::uint64_t text = TivorSquareText(m.from) | (TivorSquareText(m.to) << 16);
    int length = 4;
    // The letter moves length on from 4 to 5, so a "?" for an illegal record lands after it
    // instead of over it.
    if (const char letter = TivorPromotionLetter(m))
        text |= static_cast<std::uint64_t>(static_cast<unsigned char>(letter)) << (8 * length++);
    if (m.flags & TivorMoveIllegal) text |= static_cast<std::uint64_t>('?') << (8 * length);
    return text;
}

std::uint64_t TivorTextSquare(char file, char rank) {
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return 0;
    return 1ULL << (8 * (rank - '1') + 7 - (file - 'a'));
}

}  // namespace trvChess
