// Reading a PGN file: splitting it into games, book building and position
// statistics.
#include "chess/games/pgn_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "chess/engines/engine_interface.h"
#include "torvbase/text.h"
#include "torvbase/clsvariant.h"
#include "torvbase/platform/filesystem.h"

namespace trvChess {

using torvbase::clsString;
using torvbase::text::View;

namespace pgn {

std::string_view NextGameText(std::string_view text, std::size_t& pos) {
    std::size_t start = std::string_view::npos;
    std::size_t end = pos;
    bool inMoves = false;
    while (pos < text.size()) {
        std::size_t lineEnd = text.find('\n', pos);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        std::size_t contentEnd = lineEnd;
        while (contentEnd > pos && torvbase::ascii::IsSpace(text[contentEnd - 1])) --contentEnd;
        // A line of blanks counts as empty: it starts no game of its own.
        const bool empty = contentEnd == pos;
        const bool tag = !empty && text[pos] == '[';
        if (tag && inMoves) {
            if (start != std::string_view::npos) break;
            inMoves = false;
        }
        if (!tag) inMoves = true;
        if (!empty) {
            if (start == std::string_view::npos) start = pos;
            end = contentEnd;
        }
        pos = lineEnd < text.size() ? lineEnd + 1 : lineEnd;
    }
    if (start == std::string_view::npos) return {};
    return text.substr(start, end - start);
}

}  // namespace pgn

namespace {

std::int32_t SaturatedSum(std::int32_t x, std::int32_t y) {
    const std::int64_t sum = std::int64_t{x} + y;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

// Whether White makes the first move of the game (no FEN tag, or one with
// White to move).
bool WhiteMovesFirst(const clsGame& game) {
    const clsString fen = game.Tags.Get("FEN");
    const std::string_view v = View(fen);
    const std::size_t blank = v.find(' ');
    return blank == std::string_view::npos || blank + 1 >= v.size() || v[blank + 1] != 'b';
}

// The book codes of a game's result: 2 won, 1 drawn, 0 lost or no result.
void BookCodes(int result, int& white, int& black) {
    white = black = 0;
    if (result & RESULT_UNFINISHED) return;
    if (result & RESULT_DRAW) {
        white = black = 1;
    } else if (result & RESULT_DECISIVE) {
        if (result & RESULT_WHITE_WON)
            white = 2;
        else if (result & RESULT_BLACK_WON)
            black = 2;
    }
}

// The book records of a game, credited as the book's game insertion does:
// the position after a move counts as won (A) or lost (B) for the side that
// made the move, or as drawn or without result (C).
void AddBookRecords(std::vector<BookRecord>& records, const std::vector<std::uint64_t>& keys, const clsGame& game) {
    int white, black;
    BookCodes(game.Result, white, black);
    bool whiteMoved = WhiteMovesFirst(game);
    for (const std::uint64_t key : keys) {
        BookRecord r;
        r.key = key;
        if (white != black) {
            const bool moverWon = whiteMoved ? white == 2 : black == 2;
            r.a = moverWon ? 1 : 0;
            r.b = moverWon ? 0 : 1;
        } else {
            r.c = 1;
        }
        records.push_back(r);
        whiteMoved = !whiteMoved;
    }
}

const clsString& KeyText(const clsFENResults::Node* node) {
    static const clsString none;
    if (!node || !node->Key) return none;
    return static_cast<const torvbase::clsVariantString*>(node->Key)->Value;
}

// Ascending order of FEN texts without regard to case, equal texts by their
// bytes, so that exactly equal positions stand next to each other.
int CompareFen(const clsFENResults::Node* a, const clsFENResults::Node* b) {
    const std::string_view x = View(KeyText(a));
    const std::string_view y = View(KeyText(b));
    const std::size_t n = std::min(x.size(), y.size());
    int r = torvbase::ascii::CaseCompareN(x.data(), y.data(), static_cast<int>(n));
    if (r == 0 && x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    if (r == 0 && n > 0) r = std::memcmp(x.data(), y.data(), n);
    return r;
}

}  // namespace

clsString clsPGNFile::StatisticsPath(const clsString& pgnPath) {
    clsString path(pgnPath);
    path.SetExtension("txt");
    return path;
}

int clsPGNFile::ParseFile(const clsString& path, clsEngineInterface* engine, int maxPlies, bool writePositions) {
    Positions.Clear(true);
    Games.clear();
    Text.Clear();
    ReadFailed = false;

    std::vector<std::uint8_t> bytes;
    if (path.IsEmpty() || !torvbase::platform::ReadRegularFile(torvbase::platform::NativePath(path.GetText()), bytes) ||
        bytes.size() > static_cast<std::size_t>(INT32_MAX - 2)) {
        ReadFailed = true;
        return 0;
    }
    Text.Assign(static_cast<int>(bytes.size()), reinterpret_cast<const char*>(bytes.data()));
    bytes = {};

    // The positions of all games are counted into one list of records, then
    // sorted and merged once: inserting them one by one into the large sorted
    // book would move its entries for every new position. The keys come from
    // the replay itself, so no game is played twice.
    std::vector<BookRecord> records;
    std::vector<std::uint64_t> keys;
    clsGame game;
    const std::string_view text = View(Text);
    std::size_t pos = 0;
    int count = 0;
    for (std::string_view g = pgn::NextGameText(text, pos); !g.empty(); g = pgn::NextGameText(text, pos)) {
        game.Clear();
        keys.clear();
        game.Parse(g, engine, writePositions ? &Positions : nullptr, maxPlies, &keys);
        ++count;
        AddBookRecords(records, keys, game);
    }
    FillBook(records);
    if (writePositions) WritePositions(path);
    return count;
}

void clsPGNFile::FillBook(std::vector<BookRecord>& records) {
    if (records.empty()) return;
    for (int i = 0; i < Book.GetCount(); ++i)
        if (const clsBookEntry* e = Book.Items[i]) records.push_back({e->A, e->B, e->C, e->Key});
    std::stable_sort(records.begin(), records.end(),
                     [](const BookRecord& x, const BookRecord& y) { return x.key < y.key; });
    std::size_t out = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (out > 0 && records[out - 1].key == records[i].key) {
            BookRecord& r = records[out - 1];
            r.a = SaturatedSum(r.a, records[i].a);
            r.b = SaturatedSum(r.b, records[i].b);
            r.c = SaturatedSum(r.c, records[i].c);
        } else {
            records[out++] = records[i];
        }
    }
    records.resize(out);
    Book.Clear(false);
    if (!Book.Reserve(static_cast<int>(records.size()))) return;
    for (const BookRecord& r : records) {
        auto* entry = new clsBookEntry(r.key, r.a, r.b, r.c);
        if (Book.Add(entry) < 0) delete entry;
    }
}

void clsPGNFile::WritePositions(const clsString& path) {
    Positions.Sort(CompareFen);
    // One pass over the sorted list: later records of a run of equal FENs go
    // into the first one.
    clsFENResults::Node** nodes = Positions.Nodes;
    int head = -1;
    for (int i = 0; i < Positions.Count; ++i) {
        clsFENResults::Node* node = nodes[i];
        if (!node || !node->Item) continue;
        if (head >= 0 && View(KeyText(nodes[head])) == View(KeyText(node))) {
            clsFENResult* first = nodes[head]->Item;
            first->White = SaturatedSum(first->White, node->Item->White);
            first->Draw = SaturatedSum(first->Draw, node->Item->Draw);
            first->Black = SaturatedSum(first->Black, node->Item->Black);
            delete node;
            nodes[i] = nullptr;
        } else {
            head = i;
        }
    }
    Positions.Compact();

    std::string lines;
    lines.reserve(static_cast<std::size_t>(Positions.Count) * 80);
    for (int i = 0; i < Positions.Count; ++i) {
        const clsFENResult* r = Positions.Nodes[i]->Item;
        lines += std::to_string(r->White);
        lines += '\t';
        lines += std::to_string(r->Draw);
        lines += '\t';
        lines += std::to_string(r->Black);
        lines += '\t';
        lines += View(KeyText(Positions.Nodes[i]));
        lines += "\r\n";
    }
    const clsString target = StatisticsPath(path);
    std::remove(torvbase::platform::NativePath(target.GetText()).c_str());
    if (lines.empty()) return;
    clsString out;
    out.Assign(static_cast<int>(lines.size()), lines.data());
    out.SaveToFile(target, false);
}

}  // namespace trvChess
