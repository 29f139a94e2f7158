// The referee's rules: an engine's move word on the referee's board, the
// repetition key of a position and mating material.
#include "chess/games/referee_move.h"

#include <cstring>

#include "chess/engines/engine_velmora.h"
#include "chess/engines/move_words.h"

namespace trvChess {

namespace {

bool IsFileChar(char c) {
    return c >= 'a' && c <= 'h';
}

bool IsRankChar(char c) {
    return c >= '1' && c <= '8';
}

bool IsPromotionChar(char c) {
    return c != '\0' && std::strchr("QRBNqrbn", c) != nullptr;
}

// The SAN text of a move from its parts (piece letter or none, origin part,
// capture, destination, promotion letter or none).
std::string SanText(char piece, std::string_view origin, bool capture, std::string_view destination, char promotion) {
    std::string text;
    if (piece) text += piece;
    text += origin;
    if (capture) text += 'x';
    text += destination;
    if (promotion) {
        text += '=';
        text += promotion;
    }
    return text;
}

// The squares of the mover's men that a SAN letter names (none: pawns).
u64 MenOfKind(const clsBoard& board, char piece) {
    switch (piece) {
        case 'K': return board.Kings & board.Own;
        case 'Q': return board.Queens & board.Own;
        case 'R': return board.Rooks & board.Own;
        case 'B': return board.Bishops & board.Own;
        case 'N': return board.Knights & board.Own;
        default: return board.Pawns & board.Own;
    }
}

// Whether a man of the kind other than the one on `origin` can make the SAN
// move as well (its origin part, when given, fitting too): then the move
// names no man, as with "Nd2" and knights on b1 and f3.
bool FitsAnotherMan(clsEngineVelmora& board, char piece, std::string_view originPart, bool capture,
                    std::string_view destination, char promotion, std::string_view origin) {
    const u64 men = MenOfKind(board.Board, piece);
    for (u64 rest = men; rest != 0; rest &= rest - 1) {
        const std::string square = clsVelmoraCore::SquareName(rest & (~rest + 1));
        if (square == origin) continue;
        if (originPart.size() == 1 && square.find(originPart[0]) == std::string::npos) continue;
        const std::string text = SanText(piece, square, capture, destination, promotion);
        if (!board.clsVelmoraCore::ParseMoveText(text, false).empty()) return true;
    }
    return false;
}

}  // namespace

std::string RefereeMove(clsEngineVelmora& board, std::string_view word) {
    // Check marks, castling, capitals and promotions as every reader of
    // outside moves takes them.
    char buffer[16];
    word = NormalizeMoveWord(word, buffer);
    std::string text;
    bool promotes = false;
    // What a SAN word without both origin parts leaves to be checked: that
    // no other man fits it.
    bool partialOrigin = false;
    char sanPiece = 0, sanPromotion = 0;
    bool sanCapture = false;
    std::string_view sanOrigin, sanDestination;
    if (word == "O-O" || word == "O-O-O") {
        text = word;
    } else {
        // [piece] [file] [rank] [x] file rank [[=] promotion]: SAN, and
        // coordinates as SAN with both origin parts given.
        std::string_view rest = word;
        char piece = 0;
        if (!rest.empty() && std::strchr("KQRBN", rest.front()) != nullptr && rest.front() != '\0') {
            piece = rest.front();
            rest.remove_prefix(1);
        }
        char promotion = 0;
        if (rest.size() >= 3 && IsPromotionChar(rest.back()) && (rest[rest.size() - 2] == '=' || IsRankChar(rest[rest.size() - 2]))) {
            promotion = rest.back();
            rest.remove_suffix(rest[rest.size() - 2] == '=' ? 2 : 1);
        }
        if (rest.size() < 2 || !IsFileChar(rest[rest.size() - 2]) || !IsRankChar(rest.back())) return {};
        const std::string_view destination = rest.substr(rest.size() - 2);
        rest.remove_suffix(2);
        const bool capture = !rest.empty() && rest.back() == 'x';
        if (capture) rest.remove_suffix(1);
        const bool originOk = rest.empty() || (rest.size() == 1 && (IsFileChar(rest[0]) || IsRankChar(rest[0]))) ||
                              (rest.size() == 2 && IsFileChar(rest[0]) && IsRankChar(rest[1]));
        if (!originOk || (promotion && piece)) return {};
        text = SanText(piece, rest, capture, destination, promotion);
        promotes = promotion != 0;
        // A pawn's push names its pawn: only captures can be ambiguous.
        partialOrigin = rest.size() < 2 && (piece != 0 || capture);
        sanPiece = piece;
        sanPromotion = promotion;
        sanCapture = capture;
        sanOrigin = rest;
        sanDestination = destination;
    }
    std::string move = board.clsVelmoraCore::ParseMoveText(text, false);
    // A promotion is named: a pawn's move to the last rank without its piece
    // is no move.
    if (move.size() == 5 && !promotes) return {};
    // An ambiguous SAN move is no move: taking the first man that fits would
    // play another move than the engine's.
    if (!move.empty() && partialOrigin &&
        FitsAnotherMan(board, sanPiece, sanOrigin, sanCapture, sanDestination, sanPromotion,
                       std::string_view(move).substr(0, 2)))
        return {};
    return move;
}

bool EnPassantCaptureLegal(clsEngineVelmora& engine) {
    if (engine.Board.EpSquare == 0) return false;
    // The root moves of the board, as playing a move lists them: the root
    // takes the double push behind the en-passant square as the last move,
    // and the core's king test decides each capture.
    engine.CurrentNode = engine.FirstNode;
    clsSimpleNode* root = engine.SetupRoot();
    engine.GenerateMoves(-1);
    for (const clsMove* m = root->MoveList; m < engine.ListEnd(root); ++m)
        if ((m->Flags & MOVE_EN_PASSANT) && engine.IsLegal(*root, *m)) return true;
    return false;
}

// The men, the side to move, the castling rights and the en-passant square
// (when a capture there is legal: otherwise the position is the same as
// without it). The board's castling word may keep a home square after the
// right is gone (a rook that castled leaves its corner marked), so only
// rights whose king and rook squares are both still marked count.
std::uint64_t RepetitionKey(const clsBoard& board, bool epCapture) {
    clsBoard men = board;
    men.CastleSquares = 0;
    men.EpSquare = 0;
    std::uint64_t key = men.ComputeZobristKey();
    static constexpr u64 Homes[4] = {CastleWhiteKing, CastleWhiteQueen, CastleBlackKing, CastleBlackQueen};
    std::uint64_t rights = 0;
    for (int i = 0; i < 4; ++i)
        if ((board.CastleSquares & Homes[i]) == Homes[i]) rights |= 1u << i;
    key ^= (rights + 1) * 0x9E3779B97F4A7C15ULL;
    if (epCapture) key ^= board.EpSquare * 0xC2B2AE3D27D4EB4FULL;
    return key;
}

bool HasMatingMaterial(const clsBoard& board, int side) {
    const u64 men = (side == board.Side ? board.Own : board.Other) & ~board.Kings;
    if (men == 0) return false;
    const bool singleMan = (men & (men - 1)) == 0;
    return !(singleMan && (men & (board.Knights | board.Bishops)));
}

}  // namespace trvChess
