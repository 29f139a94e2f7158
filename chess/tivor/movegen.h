// Tivor board operations: check information, move generation, making a move
// and the legality test after it. The generator is pseudo-legal with check
// filtering; what is left illegal is caught after the move is made.
#pragma once

#include <cstddef>
#include <cstdint>

#include "chess/tivor/bits.h"
#include "chess/tivor/workblock.h"

namespace trvChess {

// Upper bound of the records one node can generate (at most 27 targets for
// each of at most 37 pieces that can use them, plus castling and en passant);
// the walk never enters a node whose list could run past the move area.
constexpr std::size_t TivorMaxNodeMoves = 1024;

constexpr std::uint64_t TivorRank1 = 0xFFULL;
constexpr std::uint64_t TivorRank2 = 0xFF00ULL;
constexpr std::uint64_t TivorRank3 = 0xFF0000ULL;
constexpr std::uint64_t TivorRank4 = 0xFF000000ULL;
constexpr std::uint64_t TivorRank5 = 0xFF00000000ULL;
constexpr std::uint64_t TivorRank6 = 0xFF0000000000ULL;
constexpr std::uint64_t TivorRank7 = 0xFF000000000000ULL;
constexpr std::uint64_t TivorRank8 = 0xFF00000000000000ULL;
constexpr std::uint64_t TivorCastleCorners = 0x89ULL | (0x89ULL << 56);  // a, e, h on ranks 1 and 8

inline bool TivorIsBlack(const TivorNode& n) { return (n.flags & TivorFlagBlack) != 0; }

// Whether the opponent attacks square s on the node's current board.
bool TivorIsAttacked(const TivorBlock& b, const TivorNode& n, std::uint64_t s);

// Whether an opposing bishop, rook or queen attacks the own king (index k)
// along the line from the king through s; returns the checking ray (the
// between squares and the checker) or 0. examined receives the between
// squares and the square of the last candidate looked at.
std::uint64_t TivorLineAttack(const TivorBlock& b, const TivorNode& n, std::uint64_t s, int k,
                              std::uint64_t& examined);

inline std::uint64_t TivorLineAttack(const TivorBlock& b, const TivorNode& n, std::uint64_t s,
                                     int k) {
    std::uint64_t examined = 0;
    return TivorLineAttack(b, n, s, k, examined);
}

// Checker count, check mask and king-safety mask of node ni.
void TivorCheckInfo(TivorBlock& b, std::size_t ni);

// Writes the move records of node ni from its list start on.
void TivorGenerateMoves(TivorBlock& b, std::size_t ni);

// Squares a rook or bishop on square index i reaches over the occupied set,
// the first occupied square of each direction included.
inline std::uint64_t TivorLineReach(std::uint64_t line, std::uint64_t s, std::uint64_t occupied) {
    std::uint64_t up = occupied & line;
    std::uint64_t down = TivorSwapRanks(up);
    up -= s;
    down -= TivorSwapRanks(s);
    return (up ^ TivorSwapRanks(down)) & line;
}

inline std::uint64_t TivorStraightReach(const TivorBlock& b, int i, std::uint64_t occupied) {
    const int base = i & ~7;
    const std::uint64_t rank = b.rankReach[i & 7][(occupied >> (base + 1)) & 63];
    return TivorLineReach(b.fileLine[i], 1ULL << i, occupied) | (rank << base);
}

inline std::uint64_t TivorDiagonalReach(const TivorBlock& b, int i, std::uint64_t occupied) {
    const std::uint64_t s = 1ULL << i;
    return TivorLineReach(b.upALine[i], s, occupied) | TivorLineReach(b.upHLine[i], s, occupied);
}

// Counts the legal moves of node ni without writing or making them, for a
// node below the root whose side has exactly one king. The moves-made
// counter grows by the number of records the generator would have written,
// and the node's check fields are set as the generator sets them. False
// (nothing changed) for any other node.
bool TivorCountLeafMoves(TivorBlock& b, std::size_t ni);

// Plays a record on the node's board.
inline void TivorMakeMove(TivorBlock& b, TivorNode& n, const TivorMove& m) {
    std::uint64_t* own = n.own.bb;
    std::uint64_t* opp = n.opp.bb;
    const std::uint64_t from = m.from;
    const std::uint64_t to = m.to;
    n.epSquare = 0;
    ++b.movesMade;

    bool capture = m.captured != 0;
    if (m.piece == TivorPawns) {
        if (from & (TivorRank2 | TivorRank7)) {
            if (m.extra != 0) {
                own[TivorPawns] ^= to;
                own[m.extra] ^= to;
            } else if (to & (TivorRank4 | TivorRank5)) {
                n.epSquare = 1ULL << ((TivorIndex(from) + TivorIndex(to)) / 2);
                capture = false;
            }
        }
    } else if (m.extra != 0) {
        own[TivorRooks] ^= m.extra;
        own[TivorAll] ^= m.extra;
    }
    if (capture) {
        if (to & opp[TivorAll]) {
            opp[m.captured] &= ~to;
            opp[TivorAll] &= ~to;
        } else {
            const std::uint64_t victim = TivorIsBlack(n) ? to << 8 : to >> 8;
            opp[TivorPawns] &= ~victim;
            opp[TivorAll] &= ~victim;
        }
    }
    own[m.piece] ^= from | to;
    own[TivorAll] ^= from | to;
    const std::uint64_t touched = (from | to) & TivorCastleCorners;
    own[TivorCastle] &= ~touched;
    opp[TivorCastle] &= ~touched;
    n.material += m.material;
}

// After TivorMakeMove at node ni: whether the mover's king is attacked.
inline bool TivorIsIllegal(const TivorBlock& b, std::size_t ni, const TivorMove& m) {
    const TivorNode& n = b.node[ni];
    const std::uint64_t king = TivorLowest(n.own.bb[TivorKing]);
    if (king == 0) return false;
    if ((m.to & n.own.bb[TivorKing]) || ni == TivorRootNode) return TivorIsAttacked(b, n, king);
    return TivorLineAttack(b, n, m.from, TivorIndex(king)) != 0;
}

}  // namespace trvChess
