// PGN movetext tokens.
#include "chess/games/pgn_tokens.h"

#include <array>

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

// The end of the line at pos: its LF or CR (a lone CR ends a line too).
std::size_t LineEndFrom(std::string_view text, std::size_t pos) {
    const std::size_t at = text.find_first_of("\r\n", pos);
    return at == std::string_view::npos ? text.size() : at;
}

bool AtLineStart(std::string_view text, std::size_t pos) {
    return pos == 0 || text[pos - 1] == '\n' || text[pos - 1] == '\r';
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
            pos = LineEndFrom(text, pos + 1);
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

// An en-passant mark: commentary, written after the move or onto it.
bool IsEnPassantMark(std::string_view s) { return s == "e.p." || s == "ep"; }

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
            const std::size_t end = LineEndFrom(text, pos + 1);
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
            if (AtLineStart(text, start)) {
                pos = LineEndFrom(text, pos);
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
            // An integer and the periods after it, none or many: the
            // periods may also stand apart as tokens of their own.
            while (p < text.size() && ClassOf(text[p]) == Dot) ++p;
            if (p == text.size() || !InSymbol(text[p]) || ClassOf(text[p - 1]) == Dot) {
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

std::string_view DropAnnotations(std::string_view token) {
    auto dropMarks = [&token] {
        while (!token.empty() && (token.back() == '!' || token.back() == '?' || token.back() == '+' || token.back() == '#'))
            token.remove_suffix(1);
    };
    dropMarks();
    // "exd6e.p.", "e5f6ep": the mark follows a square of the third or sixth rank.
    for (const std::string_view mark : {std::string_view("e.p."), std::string_view("ep")}) {
        const std::size_t n = token.size();
        if (n >= mark.size() + 2 && token.substr(n - mark.size()) == mark &&
            (token[n - mark.size() - 1] == '3' || token[n - mark.size() - 1] == '6') &&
            token[n - mark.size() - 2] >= 'a' && token[n - mark.size() - 2] <= 'h') {
            token.remove_suffix(mark.size());
            dropMarks();
            break;
        }
    }
    return token;
}

}  // namespace trvChess::pgn
