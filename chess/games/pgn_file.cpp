// Reading a PGN file: splitting it into games, book building and position
// statistics.
#include "chess/games/pgn_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "chess/engines/engine_interface.h"
#include "chess/engines/velmora_base.h"
#include "torvbase/text.h"
#include "torvbase/clsvariant.h"
#include "torvbase/platform/filesystem.h"
#include "torvbase/platform/memory.h"

namespace trvChess {

using torvbase::clsString;
using torvbase::text::View;

namespace pgn {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return torvbase::ascii::IsSpace(c); }

bool IsResultWord(std::string_view w) { return w == "1-0" || w == "0-1" || w == "1/2-1/2" || w == "*"; }

// Marks that end a word of movetext.
bool EndsWord(char c) { return IsBlank(c) || c == '{' || c == '}' || c == '(' || c == ')' || c == ';'; }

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
        while (contentEnd > p && IsBlank(text[contentEnd - 1])) --contentEnd;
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
            if (IsBlank(c)) {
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

// Ascending order of FEN texts without regard to case, equal texts by their
// bytes, so that exactly equal positions stand next to each other.
bool FenLess(std::string_view x, std::string_view y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : static_cast<unsigned char>(c); };
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i)
        if (lower(x[i]) != lower(y[i])) return lower(x[i]) < lower(y[i]);
    if (x.size() != y.size()) return x.size() < y.size();
    return std::memcmp(x.data(), y.data(), n) < 0;
}

}  // namespace

clsString clsPGNFile::StatisticsPath(const clsString& pgnPath) {
    clsString path(pgnPath);
    path.SetExtension("txt");
    return path;
}

namespace {

// The games of a file, read a block at a time. A game's text stays valid
// until the next call.
class GameStream {
public:
    explicit GameStream(std::FILE* file) : file_(file) {}

    std::string_view Next() {
        for (;;) {
            std::size_t p = pos_;
            std::string_view game;
            const pgn::Split split = pgn::FindGame(buffer_, p, !atEnd_, game);
            if (split != pgn::Split::More) {
                pos_ = p;
                return split == pgn::Split::Game ? game : std::string_view();
            }
            Fill();
        }
    }

    bool Failed() const { return failed_; }

private:
    // Drops what was read and appends the next block; a game longer than
    // the buffer doubles the block, so it is scanned a bounded number of times.
    void Fill() {
        buffer_.erase(0, pos_);
        pos_ = 0;
        const std::size_t block = std::max(BlockBytes, buffer_.size());
        const std::size_t old = buffer_.size();
        buffer_.resize(old + block);
        const std::size_t got = std::fread(buffer_.data() + old, 1, block, file_);
        buffer_.resize(old + got);
        if (got < block) {
            atEnd_ = true;
            failed_ = std::ferror(file_) != 0;
        }
        if (first_) {
            first_ = false;
            if (std::string_view(buffer_).substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        }
    }

    static constexpr std::size_t BlockBytes = std::size_t{1} << 18;
    std::FILE* file_;
    std::string buffer_;
    std::size_t pos_ = 0;
    bool atEnd_ = false;
    bool first_ = true;
    bool failed_ = false;
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The book being built: the records of the latest games are gathered in a
// batch, which is sorted and merged into the book's sorted entries as it
// fills. The book holds each key once; the batch stays small, so memory is
// the book's own.
class BookBuilder {
public:
    explicit BookBuilder(clsBook& book) : book_(book) {
        // Entries already in the book are taken in again, so that it is
        // sorted with each key once before the merges.
        if (book_.GetCount() == 0) return;
        for (int i = 0; i < book_.GetCount(); ++i)
            if (const clsBookEntry* e = book_.Items[i]) batch_.push_back({e->A, e->B, e->C, e->Key});
        book_.Clear(false);
        Merge();
    }

    void Add(const BookRecord& r) {
        batch_.push_back(r);
        if (batch_.size() >= std::max<std::size_t>(MinBatch, static_cast<std::size_t>(book_.GetCount()) / 4)) Merge();
    }

    void Finish() {
        Merge();
        batch_ = {};
    }

private:
    void Merge() {
        if (batch_.empty()) return;
        std::sort(batch_.begin(), batch_.end(), [](const BookRecord& x, const BookRecord& y) { return x.key < y.key; });
        // One record per key; a key the book holds goes into its entry.
        std::size_t fresh = 0;
        const int count = book_.GetCount();
        int i = 0;
        for (std::size_t j = 0; j < batch_.size(); ++j) {
            const BookRecord& r = batch_[j];
            if (fresh > 0 && batch_[fresh - 1].key == r.key) {
                AddTo(batch_[fresh - 1], r);
                continue;
            }
            while (i < count && book_.Items[i]->Key < r.key) ++i;
            if (i < count && book_.Items[i]->Key == r.key) {
                clsBookEntry* e = book_.Items[i];
                e->A = SaturatedSum(e->A, r.a);
                e->B = SaturatedSum(e->B, r.b);
                e->C = SaturatedSum(e->C, r.c);
                continue;
            }
            batch_[fresh++] = r;
        }
        batch_.resize(fresh);
        if (fresh == 0 || !book_.Reserve(count + static_cast<int>(fresh))) {
            batch_.clear();
            return;
        }
        // The new keys merged in from the back.
        int k = count + static_cast<int>(fresh);
        i = count;
        std::size_t j = fresh;
        while (j > 0) {
            if (i > 0 && book_.Items[i - 1]->Key > batch_[j - 1].key) {
                book_.Items[--k] = book_.Items[--i];
            } else {
                const BookRecord& r = batch_[--j];
                book_.Items[--k] = new clsBookEntry(r.key, r.a, r.b, r.c);
            }
        }
        book_.Count = count + static_cast<int>(fresh);
        batch_.clear();
    }

    static void AddTo(BookRecord& to, const BookRecord& r) {
        to.a = SaturatedSum(to.a, r.a);
        to.b = SaturatedSum(to.b, r.b);
        to.c = SaturatedSum(to.c, r.c);
    }

    static constexpr std::size_t MinBatch = std::size_t{1} << 15;
    clsBook& book_;
    std::vector<BookRecord> batch_;
};

// The book records of a game: the position after each move credited to the
// side that made it.
void AddBookRecords(BookBuilder& records, const std::vector<std::uint64_t>& keys, const clsGame& game) {
    int white, black;
    BookCodes(game.Result, white, black);
    bool whiteMoved = WhiteMovesFirst(game);
    for (const std::uint64_t key : keys) {
        records.Add(BookCredit(key, white, black, whiteMoved));
        whiteMoved = !whiteMoved;
    }
}

// The distinct positions of the games read and their counters. The own
// engine's positions are told apart by its board words, so the FEN text is
// made once per distinct board; other engines' by the FEN text. Boards that
// differ but read the same as text are merged when the file is written.
class PositionCounter : public clsPositionSink {
public:
    void Take(clsEngineInterface& engine) override {
        if (&engine != engine_) {
            engine_ = &engine;
            own_ = dynamic_cast<clsVelmoraBase*>(&engine);
        }
        std::uint32_t index = static_cast<std::uint32_t>(fens.size());
        if (own_) {
            const Words words = WordsOf(own_->Board);
            std::uint32_t& slot = Find(words);
            if (slot == 0) {
                slot = index + 1;
                Append(own_->GetPositionFen());
                Grow();
            } else {
                index = slot - 1;
            }
        } else {
            std::string fen = torvbase::text::ToStd(engine.GetPositionText());
            const auto [at, fresh] = texts_.try_emplace(fen, index);
            if (fresh)
                Append(std::move(fen));
            else
                index = at->second;
        }
        game_.push_back(index);
    }

    void Drop() override {
        if (!game_.empty()) game_.pop_back();
    }

    // Counts the positions taken since the last call for the game's result.
    void EndGame(int result) {
        const clsFENResult count = clsGame::PositionCount(result);
        for (const std::uint32_t i : game_) {
            clsFENResult& r = counts[i];
            r.White = SaturatedSum(r.White, count.White);
            r.Draw = SaturatedSum(r.Draw, count.Draw);
            r.Black = SaturatedSum(r.Black, count.Black);
            r.Open = SaturatedSum(r.Open, count.Open);
            counted[i] = true;
        }
        game_.clear();
    }

    // The boards are no longer needed once the games are read.
    void ForgetBoards() {
        slots_ = {};
        texts_ = {};
    }

    std::vector<std::string> fens;
    std::vector<clsFENResult> counts;
    std::vector<bool> counted;  // by a game: a position taken back only is no position

private:
    struct Words {
        u64 w[10];
        std::int32_t side;
        bool operator==(const Words&) const = default;
    };
    static std::size_t HashOf(const Words& x) {
        auto mix = [](u64 z) {
            z ^= z >> 33;
            z *= 0xFF51AFD7ED558CCDULL;
            z ^= z >> 33;
            z *= 0xC4CEB9FE1A85EC53ULL;
            return z ^ (z >> 33);
        };
        u64 h = static_cast<u64>(x.side);
        for (const u64 v : x.w) h = mix(h ^ v);
        return static_cast<std::size_t>(h);
    }

    // An open table of the boards, each slot with its board inline: one
    // look at memory per position in the common case.
    struct Slot {
        Words words;
        std::uint32_t index = 0;  // position + 1; 0: free
    };

    // The index word of the board's slot (0 when the board is new; the
    // board is then stored in it).
    std::uint32_t& Find(const Words& words) {
        if (slots_.empty()) slots_.resize(1 << 12);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = HashOf(words) & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.index == 0) {
                slot.words = words;
                return slot.index;
            }
            if (slot.words == words) return slot.index;
        }
    }

    // Keeps the table at most 70% full.
    void Grow() {
        if (fens.size() * 10 < slots_.size() * 7) return;
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.index == 0) continue;
            std::size_t i = HashOf(slot.words) & mask;
            while (slots_[i].index != 0) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    static Words WordsOf(const clsBoard& b) {
        Words x{};
        for (int i = 0; i < 10; ++i) x.w[i] = b.Word(i);
        x.side = b.Side;
        return x;
    }

    void Append(std::string fen) {
        fens.push_back(std::move(fen));
        counts.emplace_back();
        counted.push_back(false);
    }

    clsEngineInterface* engine_ = nullptr;
    clsVelmoraBase* own_ = nullptr;
    std::vector<Slot> slots_;
    std::unordered_map<std::string, std::uint32_t> texts_;
    std::vector<std::uint32_t> game_;  // the positions of the game being read
};

}  // namespace

int clsPGNFile::ParseFile(const clsString& path, clsEngineInterface* engine, int maxPlies, bool writePositions) {
    Positions.Clear(true);
    Games.clear();
    Text.Clear();
    Stops.clear();
    StoppedGames = 0;
    ReadFailed = false;
    TooLarge = false;
    FileBytes = 0;

    std::uint64_t size = 0;
    std::unique_ptr<std::FILE, FileCloser> file(
        path.IsEmpty() ? nullptr
                       : torvbase::platform::OpenRegularFile(torvbase::platform::NativePath(path.GetText()), &size));
    if (!file) {
        ReadFailed = true;
        return 0;
    }
    FileBytes = size;
    // The book and the positions can grow with the file: one larger than the
    // memory left is refused before anything is read.
    const std::uint64_t left = torvbase::platform::AvailableMemoryBytes();
    if (left != 0 && size > left) {
        ReadFailed = TooLarge = true;
        return 0;
    }

    // The book records of every game are merged into the book in batches;
    // the keys come from the replay itself, so no game is played twice.
    BookBuilder records(Book);
    PositionCounter counter;
    std::vector<std::uint64_t> keys;
    clsGame game;
    GameStream games(file.get());
    int count = 0;
    for (std::string_view g = games.Next(); !g.empty(); g = games.Next()) {
        game.Clear();
        keys.clear();
        ++count;
        if (!game.Parse(g, engine, nullptr, maxPlies, &keys, writePositions ? &counter : nullptr) &&
            game.Stopped.reason != clsGame::StopReason::None) {
            ++StoppedGames;
            if (Stops.size() < MaxStops) Stops.push_back({count, game.Stopped});
        }
        if (writePositions) counter.EndGame(game.Result);
        AddBookRecords(records, keys, game);
    }
    const bool failed = games.Failed();
    games = GameStream(nullptr);  // its buffer is not needed any more
    if (failed) {
        Book.Clear(false);
        ReadFailed = true;
        return 0;
    }
    records.Finish();
    if (writePositions) {
        counter.ForgetBoards();
        WritePositions(path, counter.fens, counter.counts, counter.counted);
    }
    return count;
}

void clsPGNFile::WritePositions(const clsString& path, std::vector<std::string>& fens,
                                std::vector<clsFENResult>& counts, const std::vector<bool>& counted) {
    // The positions in FEN order; equal texts merged into the first.
    std::vector<std::uint32_t> order;
    order.reserve(fens.size());
    for (std::uint32_t i = 0; i < fens.size(); ++i)
        if (counted[i]) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) { return FenLess(fens[x], fens[y]); });
    std::size_t kept = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (kept > 0 && fens[order[kept - 1]] == fens[order[k]]) {
            clsFENResult& first = counts[order[kept - 1]];
            const clsFENResult& r = counts[order[k]];
            first.White = SaturatedSum(first.White, r.White);
            first.Draw = SaturatedSum(first.Draw, r.Draw);
            first.Black = SaturatedSum(first.Black, r.Black);
            first.Open = SaturatedSum(first.Open, r.Open);
        } else {
            order[kept++] = order[k];
        }
    }
    order.resize(kept);

    const clsString target = StatisticsPath(path);
    torvbase::platform::RemoveFile(torvbase::platform::NativePath(target.GetText()));
    if (!order.empty()) {
        std::string lines;
        lines.reserve(order.size() * 80);
        for (const std::uint32_t i : order) {
            lines += std::to_string(counts[i].White);
            lines += '\t';
            lines += std::to_string(counts[i].Draw);
            lines += '\t';
            lines += std::to_string(counts[i].Black);
            lines += '\t';
            lines += fens[i];
            lines += "\r\n";
        }
        clsString out;
        out.Assign(static_cast<int>(lines.size()), lines.data());
        lines = {};
        out.SaveToFile(target, false);
    }
    for (const std::uint32_t i : order) Positions.Add(torvbase::text::ToCls(fens[i]), new clsFENResult(counts[i]));
    fens = {};
    counts = {};
}

}  // namespace trvChess
