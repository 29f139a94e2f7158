// Move text: the short (e2e4, e7e8=q) and long (Pe2-e4, Ng1xPf3) forms, and the
// reader of SAN and coordinate moves.
//
// Reading rewrites the input into a pattern that lines up character for character
// with the long form, "?" standing for what the input leaves out, and takes the
// first legal root move whose long text fits the pattern.

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "chess/engines/velmora_core.h"

namespace trvChess {

namespace {

bool IsFile(char c) { return c >= 'a' && c <= 'h'; }
bool IsRank(char c) { return c >= '1' && c <= '8'; }

char At(const std::string& s, size_t i) { return i < s.size() ? s[i] : '\0'; }

void InsertAt(std::string& s, size_t i, const char* what) { s.insert(i < s.size() ? i : s.size(), what); }

std::string Hundredths(int value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", value / 105.0);
    return buf;
}

}  // namespace

std::string clsVelmoraCore::SquareName(u64 square) {
    const int index = SquareIndexOr0(square);
    std::string s(2, ' ');
    s[0] = static_cast<char>('a' + (7 - (index & 7)));
    s[1] = static_cast<char>('1' + (index >> 3));
    return s;
}

u64 clsVelmoraCore::SquareFromText(std::string_view text) {
    if (text.size() < 2) return 0;
    const unsigned f = static_cast<unsigned char>(text[0]) - 'a';
    const unsigned r = static_cast<unsigned char>(text[1]) - '1';
    if (f > 7 || r > 7) return 0;
    return SquareOf(static_cast<int>(f), static_cast<int>(r));
}

std::string clsVelmoraCore::MoveToText(const clsMove* move, bool longForm) const {
    if (!move) return "------";
    static constexpr char kPromo[8] = {'?', '?', '?', 'n', 'b', 'r', 'q', '?'};
    std::string out;
    out.reserve(12);
    if (longForm) out += PieceLetters[move->Piece() & 7];
    out += SquareName(move->From);
    if (longForm) {
        if (move->Captured()) {
            out += 'x';
            out += PieceLetters[move->Captured() & 7];
        } else {
            out += '-';
        }
    }
    out += SquareName(move->To);
    if (move->Promotion()) {
        out += '=';
        out += kPromo[move->Promotion() & 7];
    }
    return out;
}

std::string clsVelmoraCore::MoveDebugLine(const clsMove* move) const {
    if (!move) return "???";
    std::string line = MoveToText(move, true);
    line += " a(" + Hundredths(move->Score) + ") v(" + Hundredths(move->Value) + ")";
    if (move->Flags & MOVE_SKIP) line += " *";
    if (move->Flags & MOVE_LOSING) line += " ?";
    if (move->Flags & MOVE_MATE) line += " #";
    if (move->Flags & MOVE_CUT) line += " \\";
    return line;
}

std::vector<std::string> clsVelmoraCore::ListMoves() const {
    std::vector<std::string> lines;
    lines.emplace_back(" __moves__");
    const clsSimpleNode* n = CurrentNode;
    for (const clsMove* m = n->MoveList; m < ListEnd(n); ++m) lines.push_back(MoveDebugLine(m));
    lines.emplace_back(" ^^^");
    return lines;
}

std::string clsVelmoraCore::RootMovesText() {
    if (CurrentNode != FirstNode) return {};
    if (ListEnd(CurrentNode) == CurrentNode->MoveList) GenerateMoves(-1);
    std::string out;
    for (const clsMove* m = CurrentNode->MoveList; m < ListEnd(CurrentNode); ++m) {
        out += MoveToText(m, true);
        out += ' ';
    }
    return out;
}

std::string SplitMoveText(std::string_view text) {
    std::string s;
    for (char c : text)
        if (c != '+' && c != '#') s += c;
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    s = s.substr(first, s.find_last_not_of(' ') - first + 1);

    if (s[0] == 'O') {
        auto equalsNoCase = [&](const char* w) {
            const std::string_view v(w);
            if (v.size() != s.size()) return false;
            for (size_t i = 0; i < v.size(); ++i)
                if (std::toupper(static_cast<unsigned char>(s[i])) != v[i]) return false;
            return true;
        };
        if (equalsNoCase("O-O")) return "Ke?-g?";
        if (equalsNoCase("O-O-O")) return "Ke?-c?";
        return {};
    }

    const bool promo = s.find('=') != std::string::npos;
    if (s.size() == 2 || promo)
        s = "P" + s;
    else if (!std::isupper(static_cast<unsigned char>(s[0])))
        s = "?" + s;

    // Origin square, or what is known of it.
    if ((s.size() == 3 && At(s, 1) != 'x') || (promo && s.size() <= 5)) {
        InsertAt(s, 1, "??");
    } else if (At(s, 1) == 'x') {
        InsertAt(s, 1, "??");
    } else {
        if (!IsFile(At(s, 1))) InsertAt(s, 1, "?");
        if (At(s, 2) == 'x' || !IsRank(At(s, 2))) InsertAt(s, 2, "?");
    }

    // Separator and captured man.
    size_t dest;
    if (At(s, 3) == 'x') {
        if (!std::isupper(static_cast<unsigned char>(At(s, 4)))) InsertAt(s, 4, "?");
        dest = 5;
    } else {
        if (At(s, 3) != '-') InsertAt(s, 3, "-");
        dest = 4;
    }

    // Destination.
    if (!IsFile(At(s, dest))) InsertAt(s, dest, "?");
    if (!IsRank(At(s, dest + 1))) InsertAt(s, dest + 1, "?");
    return s;
}

namespace {

// Coordinate text does not say that a move captures ("e4d5"): such a pattern
// is tried again as a capture when it fits no quiet move.
// The destination square a pattern fixes, as file and rank characters ("?"
// where it leaves them open): a cheap test that passes over the moves that
// cannot fit before their long text is written.
struct PatternSquare {
    char file = '?';
    char rank = '?';
};

PatternSquare DestinationOf(std::string_view pattern) {
    PatternSquare d;
    const size_t at = pattern.size() < 4 ? 0 : pattern[3] == 'x' ? 5
                                           : pattern[3] == '-'   ? 4
                                                                 : 0;
    if (at == 0 || pattern[at - 1] == '=' || at >= pattern.size()) return d;
    if (IsFile(pattern[at])) d.file = pattern[at];
    if (at + 1 < pattern.size() && pattern[at] != '=' && IsRank(pattern[at + 1])) d.rank = pattern[at + 1];
    return d;
}

bool DestinationFits(const PatternSquare& d, const clsMove* m) {
    const int index = SquareIndexOr0(m->To);
    return (d.file == '?' || d.file == 'a' + (7 - (index & 7))) && (d.rank == '?' || d.rank == '1' + (index >> 3));
}

bool CaptureForm(std::string_view pattern, std::string& capture) {
    if (pattern.size() <= 3 || pattern[3] != '-') return false;
    capture.assign(pattern);
    capture.replace(3, 1, "x?");
    return true;
}

}  // namespace

bool LongTextFits(std::string_view pattern, std::string_view longText) {
    if (longText.size() < pattern.size()) return false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char want = pattern[i];
        if (want == '?') continue;
        if (i > 0 && pattern[i - 1] == '=') {
            if (std::tolower(static_cast<unsigned char>(want)) !=
                std::tolower(static_cast<unsigned char>(longText[i])))
                return false;
        } else if (want != longText[i]) {
            return false;
        }
    }
    return true;
}

std::string LongTextToCoordinates(std::string_view longText) {
    // The squares, then the promotion piece.
    const size_t eq = longText.find('=');
    std::string out;
    for (size_t i = 0; i < std::min(eq, longText.size()); ++i)
        if (IsFile(longText[i]) || IsRank(longText[i])) out += longText[i];
    if (eq != std::string_view::npos) out += longText.substr(eq + 1);
    return out;
}

std::string MatchLongTexts(std::string_view pattern, const std::vector<std::string>& longTexts) {
    if (pattern.empty()) return {};
    for (const std::string& text : longTexts)
        if (LongTextFits(pattern, text)) return LongTextToCoordinates(text);
    std::string capture;
    if (CaptureForm(pattern, capture))
        for (const std::string& text : longTexts)
            if (LongTextFits(capture, text)) return LongTextToCoordinates(text);
    return {};
}

clsMove* clsVelmoraCore::FirstLegalFit(std::string_view pattern) {
    const PatternSquare destination = DestinationOf(pattern);
    clsSimpleNode* n = CurrentNode;
    for (clsMove* m = n->MoveList; m < ListEnd(n); ++m) {
        if ((m->Flags & MOVE_SKIP) || !DestinationFits(destination, m)) continue;
        if (!LongTextFits(pattern, MoveToText(m, true))) continue;
        if (IsLegal(*n, *m)) return m;
        m->Flags |= MOVE_SKIP;
    }
    return nullptr;
}

clsMove* clsVelmoraCore::FindRootMove(std::string_view pattern) {
    if (pattern.empty()) return nullptr;
    // Only legal moves match: the root moves whose text fits are tested and the
    // illegal ones marked (as a depth-1 perft does, but also in a position that
    // perft refuses); a move that does not fit cannot be the answer. Only the
    // root node is set up, as for playing a move: the search sets up its own.
    CurrentNode = FirstNode;
    SetupRoot();
    GenerateMoves(-1);
    if (clsMove* m = FirstLegalFit(pattern)) return m;
    std::string capture;
    return CaptureForm(pattern, capture) ? FirstLegalFit(capture) : nullptr;
}

std::string clsVelmoraCore::MatchMoveText(std::string_view pattern) {
    const clsMove* m = FindRootMove(pattern);
    return m ? LongTextToCoordinates(MoveToText(m, true)) : std::string();
}

std::string clsVelmoraCore::PlayMoveFromText(std::string_view text) {
    clsMove* m = FindRootMove(SplitMoveText(text));
    if (!m) return {};
    std::string coordinates = LongTextToCoordinates(MoveToText(m, true));
    // Played as PlayMove plays the legal move it finds.
    const clsMove move = *m;
    MakeMove(move);
    SetEnPassant(move);
    Board.SwitchSide();
    (CurrentNode + 1)->MoveList = CurrentNode->MoveList;
    CurrentNode->MoveList->Flags = MOVE_SKIP;
    CurrentNode->MoveCount = 0;
    return coordinates;
}

std::string clsVelmoraCore::ParseMoveText(std::string_view text, bool generate) {
    if (generate) Perft(1, false);
    return MatchMoveText(SplitMoveText(text));
}

}  // namespace trvChess
