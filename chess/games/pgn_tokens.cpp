// PGN movetext tokens.
#include "chess/games/pgn_tokens.h"

#include <array>
#include <cstring>

namespace trvChess::pgn {

namespace {

enum CharClass : unsigned char {
    Blank,   // space, tab, CR, LF and other control bytes
    Symbol,  // letters, digits and the marks moves are written with
    Digit,   // also a symbol
    Dot,
    OpenBrace,
    CloseBrace,
    Semicolon,
    OpenParen,
    CloseParen,
    Dollar,
    Star,
    Percent,
};

constexpr std::array<CharClass, 256> MakeTable() {
    std::array<CharClass, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = c <= ' ' || c == 127 ? Blank : Symbol;
    for (int c = '0'; c <= '9'; ++c) t[c] = Digit;
    t['.'] = Dot;
    t['{'] = OpenBrace;
    t['}'] = CloseBrace;
    t[';'] = Semicolon;
    t['('] = OpenParen;
    t[')'] = CloseParen;
    t['$'] = Dollar;
    t['*'] = Star;
    t['%'] = Percent;
    return t;
}

constexpr std::array<CharClass, 256> Table = MakeTable();

CharClass ClassOf(char c) { return Table[static_cast<unsigned char>(c)]; }

bool InSymbol(char c) {
    const CharClass k = ClassOf(c);
    return k == Symbol || k == Digit || k == Dot || k == Star || k == Percent;
}

std::size_t FindFrom(std::string_view text, std::size_t pos, char c) {
    const std::size_t at = text.find(c, pos);
    return at == std::string_view::npos ? text.size() : at;
}

// Past the ")" that closes the variation whose "(" is at pos; nested
// variations and comments inside are passed over whole.
std::size_t SkipVariation(std::string_view text, std::size_t pos) {
    int depth = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '{') {
            pos = FindFrom(text, pos + 1, '}');
        } else if (c == ';') {
            pos = FindFrom(text, pos + 1, '\n');
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) return pos + 1;
        }
        if (pos < text.size()) ++pos;
    }
    return pos;
}

bool IsResult(std::string_view s) { return s == "1-0" || s == "0-1" || s == "1/2-1/2"; }

bool IsFile(char c) { return c >= 'a' && c <= 'h'; }
bool IsPromotionPiece(char c) { return std::strchr("nbrqNBRQ", c) != nullptr && c != '\0'; }

// An en-passant mark: commentary, written after the move or onto it.
bool IsEnPassantMark(std::string_view s) { return s == "e.p." || s == "ep"; }

void DropMarks(std::string_view& token) {
    while (!token.empty() && std::strchr("!?+#", token.back()) != nullptr) token.remove_suffix(1);
}

}  // namespace

Token NextToken(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && ClassOf(text[pos]) == Blank) ++pos;
    if (pos >= text.size()) return {};
    const std::size_t start = pos;
    switch (ClassOf(text[pos])) {
        case OpenBrace: {
            const std::size_t end = FindFrom(text, pos + 1, '}');
            pos = end < text.size() ? end + 1 : end;
            return {TokenKind::Comment, text.substr(start + 1, end - start - 1)};
        }
        case Semicolon: {
            const std::size_t end = FindFrom(text, pos + 1, '\n');
            pos = end;
            return {TokenKind::Comment, text.substr(start + 1, end - start - 1)};
        }
        case OpenParen:
            pos = SkipVariation(text, pos);
            return {TokenKind::Variation, text.substr(start, pos - start)};
        case CloseParen:
        case CloseBrace:
            ++pos;
            return {TokenKind::Other, text.substr(start, 1)};
        case Percent:
            // An escape line when it starts a line; otherwise a symbol.
            if (start == 0 || text[start - 1] == '\n') {
                pos = FindFrom(text, pos, '\n');
                return {TokenKind::Other, text.substr(start, pos - start)};
            }
            break;
        case Dollar:
            ++pos;
            while (pos < text.size() && ClassOf(text[pos]) == Digit) ++pos;
            return {TokenKind::Nag, text.substr(start, pos - start)};
        case Dot:
            while (pos < text.size() && ClassOf(text[pos]) == Dot) ++pos;
            return {TokenKind::Other, text.substr(start, pos - start)};
        case Digit: {
            std::size_t p = pos;
            while (p < text.size() && ClassOf(text[p]) == Digit) ++p;
            if (p < text.size() && ClassOf(text[p]) == Dot) {
                while (p < text.size() && ClassOf(text[p]) == Dot) ++p;
                pos = p;
                return {TokenKind::MoveNumber, text.substr(start, p - start)};
            }
            break;
        }
        default:
            break;
    }
    while (pos < text.size() && InSymbol(text[pos])) ++pos;
    const std::string_view word = text.substr(start, pos - start);
    if (word == "*" || IsResult(word)) return {TokenKind::Result, word};
    if (IsEnPassantMark(word)) return {TokenKind::Other, word};
    return {TokenKind::Move, word};
}

std::string_view CleanMove(std::string_view token, char (&buffer)[16]) {
    DropMarks(token);
    // "exd6e.p.", "e5f6ep": the mark follows a square of the third or sixth rank.
    for (const std::string_view mark : {std::string_view("e.p."), std::string_view("ep")}) {
        const std::size_t n = token.size();
        if (n >= mark.size() + 2 && token.substr(n - mark.size()) == mark &&
            (token[n - mark.size() - 1] == '3' || token[n - mark.size() - 1] == '6') &&
            IsFile(token[n - mark.size() - 2])) {
            token.remove_suffix(mark.size());
            DropMarks(token);
            break;
        }
    }
    if (token == "0-0") return "O-O";
    if (token == "0-0-0") return "O-O-O";
    // A promotion without "=": the last square, then the piece ("e8Q",
    // "bxa8Q", "b7-a8Q", "e7e8q").
    const std::size_t n = token.size();
    if (n >= 3 && n < sizeof buffer && IsPromotionPiece(token[n - 1]) && (token[n - 2] == '1' || token[n - 2] == '8') &&
        IsFile(token[n - 3])) {
        std::memcpy(buffer, token.data(), n - 1);
        buffer[n - 1] = '=';
        buffer[n] = token[n - 1];
        return std::string_view(buffer, n + 1);
    }
    return token;
}

}  // namespace trvChess::pgn
