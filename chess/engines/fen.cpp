// Positions as text: a lenient FEN / EPD reader that never rejects a text, and the
// writer of the first four FEN fields.

#include <cctype>
#include <climits>

#include "chess/engines/engine_interface.h"
#include "chess/engines/velmora_core.h"
#include "torvbase/text.h"

namespace trvChess {

namespace {

using torvbase::ascii::IsDigit;

// Leading decimal number of the text at p, saturated at INT_MAX.
int LeadingNumber(std::string_view t, size_t p) {
    long long v = 0;
    for (; p < t.size() && IsDigit(t[p]); ++p) {
        v = v * 10 + (t[p] - '0');
        // Clamping after every digit keeps v * 10 far inside long long however long the number is:
        // 99999999999 ends as 2147483647.
        if (v > INT_MAX) v = INT_MAX;
    }
    return static_cast<int>(v);
}

size_t FieldEnd(std::string_view t, size_t p) {
    while (p < t.size() && t[p] != ' ') ++p;
    // At the end of the text this is the text's size, as with SkipBlanks, so the two can be
    // chained over missing fields.
    return p;
}

size_t SkipBlanks(std::string_view t, size_t p) {
    while (p < t.size() && t[p] == ' ') ++p;
    return p;
}

// EPD operations from p on: "key value;" pairs.
void ReadOperations(std::string_view text, size_t p, std::vector<std::pair<std::string, std::string>>& out) {
    while (p < text.size()) {
        size_t semi = text.find(';', p);
        // A last operation without a semicolon runs to the end of the text; p then moves past the
        // end and the loop stops.
        if (semi == std::string_view::npos) semi = text.size();
        const std::string_view op = torvbase::text::Trim(text.substr(p, semi - p), " ");
        if (!op.empty()) {
            // The key ends at the first blank and the rest is kept as written, quotes included:
            // "bm e4; id "x";" gives bm with e4 and id with "x". A word alone gets an empty value.
            const size_t blank = op.find(' ');
            if (blank == std::string_view::npos)
                out.emplace_back(std::string(op), std::string());
            else
                out.emplace_back(std::string(op.substr(0, blank)), std::string(op.substr(blank + 1)));
        }
        p = semi + 1;
    }
}

}  // namespace

std::vector<std::pair<std::string, std::string>> EpdOperationsOf(std::string_view text) {
    // Placement, side, castling and en passant, then the counters when their
    // fields begin with a digit.
    size_t p = SkipBlanks(text, 0);
    for (int field = 0; field < 4; ++field) p = SkipBlanks(text, FieldEnd(text, p));
    for (int counter = 0; counter < 2 && p < text.size() && IsDigit(text[p]); ++counter)
        p = SkipBlanks(text, FieldEnd(text, p));
    std::vector<std::pair<std::string, std::string>> operations;
    ReadOperations(text, p, operations);
    return operations;
}

// Rebuilds the whole board from the text, then the key, the counts, the material and the search
// nodes, which all depend on it. An empty text means the start position. In extras the operations
// are cleared first, but HalfMoveClock and FullMoveNumber keep the caller's values when the text
// has no such fields.
bool clsVelmoraCore::SetPositionFen(std::string_view text, FenExtras* extras) {
    clsBoard& b = Board;
    // The piece sets are filled bit by bit with OR below, so leftovers of the previous position
    // would mix with the new one.
    b.Own = b.Other = b.Pawns = b.Knights = b.Bishops = b.Rooks = b.Queens = b.Kings = 0;
    b.CastleSquares = b.EpSquare = b.Occupied = b.Key = 0;
    b.Material = 0;
    if (extras) extras->EpdOperations.clear();
    if (text.empty()) text = StartFen;

    // Placement: the cursor starts at a8 (bit 63) and every character but "/" takes one square.
    u64 white = 0, black = 0;
    int squares = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char ch = text[i++];
        if (ch == ' ') break;
        if (ch == '/') continue;
        // The loop ends as soon as squares reaches 64, so the shift stays between 0 and 63 even if
        // a digit overshoots the last rank.
        const u64 sq = u64{1} << (63 - squares);
        u64* kind = nullptr;
        switch (std::toupper(static_cast<unsigned char>(ch))) {
            case 'P': kind = &b.Pawns; break;
            case 'N': kind = &b.Knights; break;
            case 'B':
            case 'S': kind = &b.Bishops; break;
            case 'R': kind = &b.Rooks; break;
            case 'Q':
            case 'M': kind = &b.Queens; break;
            case 'K': kind = &b.Kings; break;
            default: break;
        }
        // A character that names no piece still uses up a square below, but leaves it empty.
        if (kind) {
            *kind |= sq;
            (std::isupper(static_cast<unsigned char>(ch)) ? white : black) |= sq;
        }
        // A digit adds one less than its value because the increment below adds the last square: 4
        // gives 3 + 1. The digit 1 needs just the increment.
        if (ch >= '2' && ch <= '8') squares += ch - '1';
        ++squares;
        if (squares >= 64) break;
    }
    // After 64 squares this is the index of the blank behind the placement. With a placement of 43
    // characters, n is 43, the side letter is at 44 and the castling field starts at 46.
    const size_t n = i;

    // Side to move.
    b.Side = (n + 1 < text.size() && text[n + 1] == 'b') ? 1 : 0;
    b.Own = b.Side ? black : white;
    b.Other = b.Side ? white : black;

    // Castling.
    size_t p = n + 3;
    // A text that ends early must not leave p beyond its size: substr on a string_view throws for
    // such a start.
    if (p > text.size()) p = text.size();
    const size_t castleEnd = FieldEnd(text, p);
    for (size_t k = p; k < castleEnd; ++k) {
        switch (text[k]) {
            case 'K': b.CastleSquares |= CastleWhiteKing; break;
            case 'Q': b.CastleSquares |= CastleWhiteQueen; break;
            case 'k': b.CastleSquares |= CastleBlackKing; break;
            case 'q': b.CastleSquares |= CastleBlackQueen; break;
            default: break;
        }
    }

    // En passant.
    p = SkipBlanks(text, castleEnd);
    size_t end = FieldEnd(text, p);
    b.EpSquare = SquareFromText(text.substr(p, end - p));

    // Counters, each only when its field begins with a digit.
    p = SkipBlanks(text, end);
    // An EPD text may go straight from en passant to its operations; "bm e4;" does not begin with
    // a digit and is left for ReadOperations. The second counter is looked for only after the
    // first.
    if (p < text.size() && IsDigit(text[p])) {
        if (extras) extras->HalfMoveClock = LeadingNumber(text, p);
        p = SkipBlanks(text, FieldEnd(text, p));
        if (p < text.size() && IsDigit(text[p])) {
            if (extras) extras->FullMoveNumber = LeadingNumber(text, p);
            p = SkipBlanks(text, FieldEnd(text, p));
        }
    }

    if (extras) ReadOperations(text, p, extras->EpdOperations);

    b.Occupied = b.Own | b.Other;
    b.ComputeZobristKey();
    const int s = b.Side;
    b.PawnCount[s] = PopCount(b.Pawns & b.Own);
    b.PawnCount[1 - s] = PopCount(b.Pawns & b.Other);
    // Pieces are all men minus pawns, so the king is counted: 16 men with 8 pawns give 8. The
    // evaluation's piece-count limits rely on this.
    b.PieceCount[s] = PopCount(b.Own) - b.PawnCount[s];
    b.PieceCount[1 - s] = PopCount(b.Other) - b.PawnCount[1 - s];
    CountMaterial();
    // Prepare the node stack for the new position (root and its en-passant move).
    ResetSearch();
    return true;
}

// Walks from a8 (bit 63) to h1 (bit 0), the same order in which SetPositionFen reads. The counters
// are not written, as the board does not hold them.
std::string clsVelmoraCore::GetPositionFen() const {
    const clsBoard& b = Board;
    const u64 black = b.BlackMen();
    std::string out;
    // Enough for the longest result: 72 characters of placement with its separators, 2 for the
    // side, 5 for castling and 2 for the square make 81.
    out.reserve(90);
    int run = 0;
    for (int s = 63; s >= 0; --s) {
        const u64 sq = u64{1} << s;
        if (!(b.Occupied & sq)) {
            ++run;
        } else {
            if (run) out += static_cast<char>('0' + run);
            run = 0;
            // Stays when an occupied square is in none of the piece sets; the reader takes a dot
            // as one empty square.
            char letter = '.';
            if (b.Pawns & sq)
                letter = 'P';
            else if (b.Knights & sq)
                letter = 'N';
            else if (b.Queens & sq)
                letter = 'Q';
            else if (b.Bishops & sq)
                letter = 'B';
            else if (b.Rooks & sq)
                letter = 'R';
            else if (b.Kings & sq)
                letter = 'K';
            if ((black & sq) && letter != '.') letter = static_cast<char>(std::tolower(letter));
            out += letter;
        }
        // Bits 0, 8, 16 and so on are the h-file. The run of empty squares is written out here so
        // that it does not carry over into the next rank.
        if ((s & 7) == 0) {
            if (run) out += static_cast<char>('0' + run);
            run = 0;
            out += '/';
        }
    }
    // The last rank also got a slash; it becomes the blank before the side to move.
    out.back() = ' ';
    out += b.Side ? "b " : "w ";
    const u64 cs = b.CastleSquares;
    const size_t before = out.size();
    // A right is written when all squares of its mask are present; having just some of them is not
    // enough.
    if ((cs & CastleWhiteKing) == CastleWhiteKing) out += 'K';
    if ((cs & CastleWhiteQueen) == CastleWhiteQueen) out += 'Q';
    if ((cs & CastleBlackKing) == CastleBlackKing) out += 'k';
    if ((cs & CastleBlackQueen) == CastleBlackQueen) out += 'q';
    // Nothing was added since the size was noted, so no right is left and the field must be a
    // dash.
    if (out.size() == before) out += '-';
    out += ' ';
    out += b.EpSquare ? SquareName(b.EpSquare) : std::string("-");
    return out;
}

}  // namespace trvChess
