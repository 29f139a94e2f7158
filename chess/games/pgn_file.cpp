// Reading a PGN file: its games a block at a time, each replayed on the
// engine and counted into the book and, on request, the position statistics.
#include "chess/games/pgn_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "chess/games/book_builder.h"
#include "chess/games/pgn_split.h"
#include "chess/games/position_stats.h"
#include "torvbase/platform/filesystem.h"
#include "torvbase/platform/memory.h"

namespace trvChess {

using torvbase::clsString;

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
            if (std::string_view(buffer_).substr(0, pgn::ByteOrderMark.size()) == pgn::ByteOrderMark)
                pos_ = pgn::ByteOrderMark.size();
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
        records.AddGame(keys, game);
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
        counter.Write(StatisticsPath(path), Positions);
    }
    return count;
}

}  // namespace trvChess
