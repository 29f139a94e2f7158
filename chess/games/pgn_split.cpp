// Splitting PGN text into games.
#include "chess/games/pgn_split.h"

#include "torvbase/clsstring_ascii.h"

namespace trvChess::pgn {

namespace {

using torvbase::ascii::IsSpace;

bool IsResultWord(std::string_view w) { return w == "1-0" || w == "0-1" || w == "1/2-1/2" || w == "*"; }

// Marks that end a word of movetext.
bool EndsWord(char c) { return IsSpace(c) || c == '{' || c == '}' || c == '(' || c == ')' || c == ';'; }

}  // namespace

Split FindGame(std::string_view text, std::size_t& pos, bool more, std::string_view& game) {
    constexpr std::size_t none = std::string_view::npos;
    std::size_t start = none;
    std::size_t end = pos;
    bool inMoves = false;    // movetext met: a tag line now starts the next game
    bool inComment = false;  // inside "{...}"
    bool content = false;    // a tag or a word met, not only comments
    int depth = 0;           // of variations
    auto take = [&](std::size_t last, std::size_t next) {
        game = text.substr(start, last - start);
        pos = next;
        return Split::Game;
    };
    std::size_t p = pos;
    while (p < text.size()) {
        std::size_t lineEnd = text.find('\n', p);
        if (lineEnd == none) {
            if (more) return Split::More;
            lineEnd = text.size();
        }
        std::size_t contentEnd = lineEnd;
        while (contentEnd > p && IsSpace(text[contentEnd - 1])) --contentEnd;
        const std::size_t next = lineEnd < text.size() ? lineEnd + 1 : lineEnd;
        const bool columnOne =
            p == 0 || text[p - 1] == '\n' || (p == ByteOrderMark.size() && text.substr(0, p) == ByteOrderMark);
        if (!inComment && columnOne) {
            if (contentEnd == p) {
                // A line of blanks counts as empty: it starts no game of its own.
                if (start != none) inMoves = true;
                p = next;
                continue;
            }
            if (text[p] == '%') {
                p = next;
                continue;
            }
            if (text[p] == '[') {
                if (inMoves) {
                    if (content) return take(end, p);
                    start = none;  // only comments so far: no game
                    inMoves = false;
                    depth = 0;
                }
                if (start == none) start = p;
                end = contentEnd;
                content = true;
                p = next;
                continue;
            }
        }
        if (start != none) inMoves = true;
        std::size_t q = p;
        while (q < contentEnd) {
            if (inComment) {
                const std::size_t close = text.find('}', q);
                if (close == none || close >= contentEnd) {
                    q = contentEnd;
                    break;
                }
                inComment = false;
                q = close + 1;
                end = q;
                continue;
            }
            const char c = text[q];
            if (IsSpace(c)) {
                ++q;
                continue;
            }
            if (start == none) {
                start = q;
                inMoves = true;
            }
            if (c == ';') {
                end = contentEnd;
                q = contentEnd;
                break;
            }
            if (c == '{') {
                inComment = true;
                end = ++q;
                continue;
            }
            if (c == '(' || c == ')' || c == '}') {
                if (c == '(') ++depth;
                if (c == ')' && depth > 0) --depth;
                end = ++q;
                continue;
            }
            const std::size_t wordStart = q;
            while (q < contentEnd && !EndsWord(text[q])) ++q;
            content = true;
            end = q;
            if (depth == 0 && IsResultWord(text.substr(wordStart, q - wordStart))) return take(q, q);
        }
        if (inComment && contentEnd > p) end = contentEnd;
        p = next;
    }
    if (more) return Split::More;
    pos = p;
    if (start == none || !content) return Split::None;
    return take(end, p);
}

std::string_view NextGameText(std::string_view text, std::size_t& pos) {
    if (pos == 0 && text.substr(0, ByteOrderMark.size()) == ByteOrderMark) pos = ByteOrderMark.size();
    std::string_view game;
    return FindGame(text, pos, false, game) == Split::Game ? game : std::string_view();
}

}  // namespace trvChess::pgn
