#pragma once
// Tokens of PGN movetext. One character table and one function that reads the
// token at a position: no token list, no copy of the text, every read bounded
// by the end of the text.

#include <cstddef>
#include <string_view>

namespace trvChess::pgn {

enum class TokenKind {
    End,         // no token left
    MoveNumber,  // "12.", "12..." or "12"
    Move,        // a SAN or coordinate move, annotation marks included
    Result,      // "1-0", "0-1", "1/2-1/2" or "*"
    Comment,     // "{...}" or ";..." to the end of the line; Text is the inside
    Nag,         // "$12"
    Variation,   // "(...)" with what it nests; skipped by readers
    Other,       // a run of dots, a stray ")" or "}", a "%" escape line, "e.p."
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string_view text;  // the token (for a comment: its inside)
};

// Reads the token at or after pos and moves pos past it.
Token NextToken(std::string_view text, std::size_t& pos);

// A move token without what PGN writes onto a move beside the move itself:
// annotation, check and mate marks ("!", "?", "+", "#") and an en-passant
// mark ("exd6e.p.", "e5f6ep").
std::string_view DropAnnotations(std::string_view token);

}  // namespace trvChess::pgn
