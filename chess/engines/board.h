#pragma once
// Position and move records of the own engine.
//
// Squares are 64-bit values with one bit set: bit index = 8 * rank + (7 - file),
// so h1 is bit 0, a1 bit 7, h8 bit 56 and a8 bit 63. The board is kept from the
// view of the side to move (Own / Other) and is never mirrored.

#include <cstdint>
#include <utility>

namespace trvChess {

using u64 = std::uint64_t;

// Piece codes; they also index the bitboard words of clsBoard (see clsBoard::Word).
enum : int {
    PIECE_NONE = 0,
    PIECE_PAWN = 2,
    PIECE_KNIGHT = 3,
    PIECE_BISHOP = 4,
    PIECE_ROOK = 5,
    PIECE_QUEEN = 6,
    PIECE_KING = 7,
};

inline constexpr char PieceLetters[] = "--PNBRQK";

// Centipawn values by piece code (the king value only occurs as a capture value).
inline constexpr int PieceValue[8] = {0, 0, 105, 303, 303, 500, 940, 5000};
// Promotion gain by promoted piece code: promoted piece minus a pawn.
inline constexpr int PromotionGain[8] = {0, 0, 0, 198, 198, 395, 835, 0};

// Marks in clsMove::Flags (bits 0-3 mover, 4-7 captured, 8-11 promotion).
inline constexpr std::uint32_t MOVE_CASTLE = 0x10000;
inline constexpr std::uint32_t MOVE_SKIP = 0x20000;
inline constexpr std::uint32_t MOVE_LOSING = 0x40000;
inline constexpr std::uint32_t MOVE_MATE = 0x80000;
inline constexpr std::uint32_t MOVE_CUT = 0x100000;
inline constexpr std::uint32_t MOVE_DOUBLE_PUSH = 0x200000;
inline constexpr std::uint32_t MOVE_EN_PASSANT = 0x400000;

inline constexpr u64 FileH = 0x0101010101010101ULL;
inline constexpr u64 FileA = 0x8080808080808080ULL;
inline constexpr u64 Rank1 = 0x00000000000000FFULL;
inline constexpr u64 Rank2 = 0x000000000000FF00ULL;
inline constexpr u64 Rank3 = 0x0000000000FF0000ULL;
inline constexpr u64 Rank6 = 0x0000FF0000000000ULL;
inline constexpr u64 Rank7 = 0x00FF000000000000ULL;
inline constexpr u64 Rank8 = 0xFF00000000000000ULL;

// Castling home squares (king + rook) as held in clsBoard::CastleSquares.
inline constexpr u64 CastleWhiteKing = 0x9ULL;
inline constexpr u64 CastleWhiteQueen = 0x88ULL;
inline constexpr u64 CastleBlackKing = 0x0900000000000000ULL;
inline constexpr u64 CastleBlackQueen = 0x8800000000000000ULL;

// Square on file f (0 = a) and rank r (0 = rank 1).
constexpr u64 SquareOf(int file, int rank) { return u64{1} << (8 * rank + (7 - file)); }

struct clsMove {
    std::uint32_t Flags = 0;
    std::int16_t Value = 0;
    std::int16_t Score = 0;
    u64 From = 0;
    u64 To = 0;
    u64 Extra = 0;  // en passant: captured pawn; castling: rook from|to

    int Piece() const { return static_cast<int>(Flags & 0xF); }
    int Captured() const { return static_cast<int>((Flags >> 4) & 0xF); }
    int Promotion() const { return static_cast<int>((Flags >> 8) & 0xF); }
};

struct clsBoard {
    u64 Own;    // men of the side to move
    u64 Other;  // men of the other side
    u64 Pawns;
    u64 Knights;
    u64 Bishops;
    u64 Rooks;
    u64 Queens;
    u64 Kings;
    u64 CastleSquares;  // king and rook home squares that still carry rights
    u64 EpSquare;       // square passed by the last double push, else 0
    u64 Occupied;       // Own | Other
    u64 Key;            // Zobrist key of the men (updated by MakeMove)
    std::int32_t Side;  // 0 White to move, 1 Black
    std::int32_t Material;
    std::int32_t PieceCount[2];  // men other than pawns (king included) by colour
    std::int32_t PawnCount[2];

    // Bitboard word by number: 0 Own, 1 Other, 2..7 pawns..kings, 8 CastleSquares, 9 EpSquare.
    u64& Word(int code) { return this->*kWords[code]; }
    u64 Word(int code) const { return this->*kWords[code]; }

    u64 WhiteMen() const { return Side == 0 ? Own : Other; }
    u64 BlackMen() const { return Side == 0 ? Other : Own; }

    // Hands the move to the other side: swaps the colour words, flips Side and
    // negates Material. Every change of the side to move goes through here.
    void SwitchSide() {
        std::swap(Own, Other);
        Side ^= 1;
        Material = -Material;
    }

    // Zobrist key of the men from scratch; stores it in Key. The returned value also
    // carries the side to move (ZobristExtraKeys[Side]), so positions that differ only
    // by the side to move never count as repetitions of each other.
    u64 ComputeZobristKey();
    // Key for the transposition table: men, side to move, castling, en passant, occupancy.
    u64 TableKey() const;
    // Fixed hash of the board words; the same in every run (opening book key).
    u64 BookKey() const;

private:
    static constexpr u64 clsBoard::*kWords[10] = {
        &clsBoard::Own, &clsBoard::Other, &clsBoard::Pawns, &clsBoard::Knights,
        &clsBoard::Bishops, &clsBoard::Rooks, &clsBoard::Queens, &clsBoard::Kings,
        &clsBoard::CastleSquares, &clsBoard::EpSquare};
};

}  // namespace trvChess
