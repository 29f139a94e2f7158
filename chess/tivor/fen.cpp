/*
 * Converts between FEN text in the block and the bitboards of a node. Reading first collects the
 * men by colour, because the side to move follows the board in the text, and only then assigns
 * them to own and opp, stores the en passant square one node below the root and sets the material.
 * Writing turns own and opp back into White and Black and emits four fields, without move
 * counters.
 */
#include "chess/tivor/fen.h"

#include <cstring>

#include "chess/engines/board.h"
#include "chess/tivor/bits.h"
#include "chess/tivor/eval.h"
#include "chess/tivor/movetext.h"
#include "chess/tivor/search.h"

namespace trvChess {

namespace {

// Tivor's kinds of pawn to king, in the order of the piece codes (PIECE_PAWN + i).
constexpr TivorKind LetterKinds[6] = {TivorPawns, TivorKnights, TivorBishops,
                                      TivorRooks, TivorQueens, TivorKing};

// Bit 0 is h1 and bit 7 is a1; adding 56 leads from rank 1 to the same file on rank 8.
constexpr std::uint64_t E1 = 1ULL << 3, H1 = 1ULL << 0, A1 = 1ULL << 7;
constexpr std::uint64_t E8 = E1 << 56, H8 = H1 << 56, A8 = A1 << 56;

int KindOfLetter(char c) {
    for (int i = 0; i < 6; ++i)
        if (PieceLetters[PIECE_PAWN + i] == c) return i;
    return -1;
}

void ClearNode(TivorNode& n, std::uint64_t flags) {
    n.own = TivorHalf{};
    n.opp = TivorHalf{};
    n.flags = flags;
    n.bestValue = -50000;
}

// A castling right counts only with the king and that rook at home.
void GrantCastling(TivorHalf& side, std::uint64_t king, std::uint64_t rook) {
    // Both rights share the king's bit, so the rook's bit tells them apart: White with both holds
    // e1, h1 and a1, 8 + 1 + 128 = 137.
    if ((side.bb[TivorKing] & king) && (side.bb[TivorRooks] & rook)) side.bb[TivorCastle] |= king | rook;
}

}  // namespace

void TivorSetFen(TivorBlock& b) {
    TivorNode& below = b.node[1];
    TivorNode& root = b.node[TivorRootNode];
    ClearNode(b.node[0], TivorFlagBelowRoot);
    ClearNode(below, TivorFlagBelowRoot);
    ClearNode(root, 0);
    below.epSquare = 0;

    // Reads stay inside the text area even when it holds no terminator.
    const auto at = [&](std::size_t i) -> char { return i < TivorTextSize ? b.text[i] : '\0'; };
    TivorHalf white{}, black{};
    bool blackToMove = false;
    std::uint64_t ep = 0;
    std::size_t i = 0;

    // Called on the spot, so that a return ends only the reading and the code below still builds
    // the root from what was read.
    [&] {
        // Square 63 is a8 and 0 is h1, the order of FEN. A digit may take sq below zero, which
        // ends the loop before it is used as a shift.
        for (int sq = 63; sq >= 0;) {
            const char c = at(i);
            if (c == '\0') return;
            if (c == ' ') break;
            ++i;
            if (c == '/') continue;
            if (c >= '1' && c <= '8') {
                sq -= c - '0';
                continue;
            }
            const std::uint64_t s = 1ULL << sq;
            if (const int k = KindOfLetter(c); k >= 0) {
                white.bb[LetterKinds[k]] |= s;
            } else if (c >= 'a' && c <= 'z') {
                if (const int kb = KindOfLetter(static_cast<char>(c - 'a' + 'A')); kb >= 0)
                    black.bb[LetterKinds[kb]] |= s;
            }
            // An unknown character still uses up one square.
            --sq;
        }

        if (at(i) != ' ') return;
        ++i;
        const char side = at(i);
        if (side == '\0') return;
        // Anything but b means White.
        blackToMove = side == 'b';
        ++i;

        if (at(i) != ' ') return;
        ++i;
        for (char c = at(i); c != '\0' && c != ' '; c = at(++i)) {
            if (c == 'K') GrantCastling(white, E1, H1);
            if (c == 'Q') GrantCastling(white, E1, A1);
            if (c == 'k') GrantCastling(black, E8, H8);
            if (c == 'q') GrantCastling(black, E8, A8);
        }
        if (at(i) == '\0') return;
        ++i;

        const char file = at(i);
        if (file == '\0' || file == '-') return;
        const char rank = at(i + 1);
        if (rank == '\0') return;
        // Only a square that a double push of the other side can have passed
        // over, with that pawn standing in front of it.
        const std::uint64_t s = TivorTextSquare(file, rank);
        // With White to move, e6 (bit 43) needs a black pawn on e5 (bit 35), eight bits lower.
        if (!blackToMove && (s & 0xFF0000000000ULL) && (black.bb[TivorPawns] & (s >> 8))) ep = s;
        if (blackToMove && (s & 0xFF0000ULL) && (white.bb[TivorPawns] & (s << 8))) ep = s;
    }();

    for (TivorHalf* h : {&white, &black}) {
        h->bb[TivorAll] = h->bb[TivorPawns] | h->bb[TivorKnights] | h->bb[TivorBishops] |
                          h->bb[TivorRooks] | h->bb[TivorQueens] | h->bb[TivorKing];
    }
    root.own = blackToMove ? black : white;
    root.opp = blackToMove ? white : black;
    root.flags = blackToMove ? TivorFlagBlack : 0;
    // The move generator reads this square from the node before the one it works on, so the root's
    // goes into node 1.
    below.epSquare = ep;
    TivorSetParentNode(b);
    // Material is seen from a node's own side, so the node below the root gets the opposite sign.
    below.material = -TivorMaterial(b, root);
    root.material = -below.material;
}

// The longest text has 71 board characters, 3 for the side, 5 for the rights and 2 for en passant;
// with the terminator the output area needs 82 bytes.
void TivorGetFen(TivorBlock& b, std::size_t ni) {
    const TivorNode& n = b.node[ni];
    const bool black = (n.flags & TivorFlagBlack) != 0;
    const TivorHalf& white = black ? n.opp : n.own;
    const TivorHalf& blackHalf = black ? n.own : n.opp;
    char* out = b.output;
    std::size_t len = 0;

    int run = 0;
    for (int sq = 63; sq >= 0; --sq) {
        const std::uint64_t s = 1ULL << sq;
        char letter = 0;
        for (int k = 0; k < 6 && letter == 0; ++k) {
            if (white.bb[LetterKinds[k]] & s)
                letter = PieceLetters[PIECE_PAWN + k];
            else if (blackHalf.bb[LetterKinds[k]] & s)
                letter = static_cast<char>(PieceLetters[PIECE_PAWN + k] - 'A' + 'a');
        }
        if (letter == 0) {
            ++run;
        } else {
            if (run > 0) out[len++] = static_cast<char>('0' + run);
            run = 0;
            out[len++] = letter;
        }
        // These squares lie on the h file. Writing the run here keeps it from spanning two ranks.
        if (sq % 8 == 0) {
            if (run > 0) out[len++] = static_cast<char>('0' + run);
            run = 0;
            if (sq != 0) out[len++] = '/';
        }
    }
    out[len++] = ' ';
    out[len++] = black ? 'b' : 'w';
    out[len++] = ' ';

    const std::size_t rightsStart = len;
    const std::uint64_t wc = white.bb[TivorCastle];
    const std::uint64_t bc = blackHalf.bb[TivorCastle];
    if ((wc & E1) && (wc & H1)) out[len++] = 'K';
    if ((wc & E1) && (wc & A1)) out[len++] = 'Q';
    if ((bc & E8) && (bc & H8)) out[len++] = 'k';
    if ((bc & E8) && (bc & A8)) out[len++] = 'q';
    if (len == rightsStart) out[len++] = '-';
    out[len++] = ' ';

    // The reader keeps the root's square in node 1; for another node its own field is used.
    const std::uint64_t ep = ni == TivorRootNode ? b.node[1].epSquare : n.epSquare;
    if (const std::uint64_t text = TivorSquareText(ep)) {
        out[len++] = static_cast<char>(text & 0xFF);
        out[len++] = static_cast<char>(text >> 8);
    } else {
        out[len++] = '-';
    }
    out[len] = '\0';
}

}  // namespace trvChess
