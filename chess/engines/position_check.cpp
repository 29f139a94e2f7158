#include "chess/engines/position_check.h"

#include <algorithm>

#include "torvbase/text.h"

namespace trvChess {

namespace {

using torvbase::ascii::IsDigit;

using torvbase::text::Blanks;

bool PlacementOk(std::string_view placement) {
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

bool FieldOk(int field, std::string_view text) {
    switch (field) {
        case 0:
            return PlacementOk(text);
        case 1:
            return text == "w" || text == "b";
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
    std::string out;
    std::string_view rest = text;
    int field = 0;
    for (; field < 6; ++field) {
        const std::string_view left = rest.substr(std::min(rest.find_first_not_of(Blanks), rest.size()));
        // The counters are optional: an EPD line has operations in their place.
        if (left.empty() || (field >= 4 && !IsDigit(left[0]))) {
            rest = left;
            break;
        }
        const auto [word, after] = torvbase::text::SplitFirstWord(left);
        if (!FieldOk(field, word))
            return std::nullopt;
        if (field > 0)
            out += ' ';
        out += word;
        rest = after;
    }
    if (field == 0)
        return std::nullopt;
    if (!torvbase::text::Trim(rest).empty()) {
        out += ' ';
        out += rest;
    }
    return out;
}

}  // namespace trvChess
