#include "chess/engines/position_check.h"

#include <algorithm>

#include "chess/engines/attacks.h"
#include "torvbase/text.h"

namespace trvChess {

namespace {

using torvbase::ascii::IsAlpha;
using torvbase::ascii::IsDigit;

using torvbase::text::Blanks;

// The men of a placement, as the own engine's board keeps them by kind,
// and by colour.
struct Men {
    clsBoard board{};
    u64 white = 0;
    u64 black = 0;
};

u64* KindWord(clsBoard& b, char c) {
    switch (c | 0x20) {
        case 'p': return &b.Pawns;
        case 'n': return &b.Knights;
        case 'b': return &b.Bishops;
        case 'r': return &b.Rooks;
        case 'q': return &b.Queens;
        default: return &b.Kings;
    }
}

bool PlacementOk(std::string_view placement, Men& men) {
    int rank = 0, file = 0, whiteKings = 0, blackKings = 0;
    for (char c : placement) {
        if (c == '/') {
            if (file != 8 || ++rank > 7)
                return false;
            file = 0;
            continue;
        }
        if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            if (std::string_view("pnbrqkPNBRQK").find(c) == std::string_view::npos)
                return false;
            if ((c == 'p' || c == 'P') && (rank == 0 || rank == 7))
                return false;
            whiteKings += c == 'K';
            blackKings += c == 'k';
            if (file < 8) {
                // a8 is the highest bit, h1 the lowest.
                const u64 square = u64{1} << (63 - (rank * 8 + file));
                *KindWord(men.board, c) |= square;
                (c >= 'a' ? men.black : men.white) |= square;
            }
            ++file;
        }
        if (file > 8)
            return false;
    }
    return rank == 7 && file == 8 && whiteKings == 1 && blackKings == 1;
}

bool CastlingOk(std::string_view rights) {
    if (rights == "-")
        return true;
    for (size_t i = 0; i < rights.size(); ++i)
        if (std::string_view("KQkq").find(rights[i]) == std::string_view::npos ||
            rights.find(rights[i], i + 1) != std::string_view::npos)
            return false;
    return !rights.empty();
}

bool EnPassantOk(std::string_view square) {
    return square == "-" ||
           (square.size() == 2 && square[0] >= 'a' && square[0] <= 'h' && (square[1] == '3' || square[1] == '6'));
}

// Whether the king of the side not to move stands attacked: the side to
// move could take it, and no game reaches that.
bool SideNotToMoveInCheck(const Men& men, bool blackToMove) {
    clsBoard b = men.board;
    b.Side = blackToMove ? 0 : 1;
    b.Own = blackToMove ? men.white : men.black;
    b.Other = blackToMove ? men.black : men.white;
    b.Occupied = men.white | men.black;
    return SquareAttacked(b, b.Kings & b.Own);
}

bool FieldOk(int field, std::string_view text, Men& men) {
    switch (field) {
        case 0:
            return PlacementOk(text, men);
        case 1:
            return (text == "w" || text == "b") && !SideNotToMoveInCheck(men, text == "b");
        case 2:
            return CastlingOk(text);
        case 3:
            return EnPassantOk(text);
        default:
            return std::all_of(text.begin(), text.end(), IsDigit);
    }
}

}  // namespace

std::optional<std::string> CheckedPosition(std::string_view text) {
    if (!BitboardTablesReady) BitboardTablesReady = InitBitboardTables();
    std::string out;
    std::string_view rest = text;
    Men men;
    int field = 0;
    for (; field < 6; ++field) {
        const std::string_view left = rest.substr(std::min(rest.find_first_not_of(Blanks), rest.size()));
        // The counters are optional: an EPD line has operations in their
        // place, each opened by a name, which begins with a letter.
        if (left.empty() || (field >= 4 && IsAlpha(left[0]))) {
            rest = left;
            break;
        }
        const auto [word, after] = torvbase::text::SplitFirstWord(left);
        if (!FieldOk(field, word, men))
            return std::nullopt;
        if (field > 0)
            out += ' ';
        out += word;
        rest = after;
    }
    if (field == 0)
        return std::nullopt;
    // A placement alone is read with White to move.
    if (field == 1 && SideNotToMoveInCheck(men, false))
        return std::nullopt;
    if (!torvbase::text::Trim(rest).empty()) {
        out += ' ';
        out += rest;
    }
    return out;
}

}  // namespace trvChess
