// Reading an engine's move word on the referee's board.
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

}  // namespace

std::string RefereeMove(clsEngineVelmora& board, std::string_view word) {
    // Check marks, castling, capitals and promotions as every reader of
    // outside moves takes them.
    char buffer[16];
    word = NormalizeMoveWord(word, buffer);
    std::string text;
    bool promotes = false;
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
        if (piece) text += piece;
        text += rest;
        if (capture) text += 'x';
        text += destination;
        if (promotion) {
            text += '=';
            text += promotion;
            promotes = true;
        }
    }
    std::string move = board.clsVelmoraCore::ParseMoveText(text, false);
    // A promotion is named: a pawn's move to the last rank without its piece
    // is no move.
    if (move.size() == 5 && !promotes) return {};
    return move;
}

}  // namespace trvChess
