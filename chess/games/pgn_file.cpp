// Reading a PGN file: its games a block at a time, each replayed on the
// engine and counted into the book and, on request, the position statistics.
#include "chess/games/pgn_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

#include "chess/games/book_builder.h"
#include "chess/games/pgn_split.h"
#include "chess/games/position_stats.h"
#include "torvbase/platform/filesystem.h"
#include "torvbase/text.h"

namespace trvChess {

using torvbase::clsString;

clsString clsPGNFile::StatisticsPath(const clsString& pgnPath) {
    clsString path(pgnPath);
    path.SetExtension("txt");
    return path;
}

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void clsPGNFile::NoteStop(int game, std::uint64_t gameLine, std::string_view text, const clsGame::StopInfo& where,
                          bool counted) {
    if (counted) ++StoppedGames;
    if (Stops.size() >= MaxStops) return;
    const std::string_view before = text.substr(0, std::min(where.offset, text.size()));
    Stops.push_back({game, gameLine + pgn::LinesIn(before), where});
}

void clsPGNFile::NoteOpenComment(int game, std::uint64_t gameLine, std::string_view text, std::size_t open,
                                 bool stopped) {
    // A comment left open swallows what follows it: it is named even when
    // the game stopped before it or ended at the move limit.
    if (open >= text.size()) return;
    clsGame::StopInfo comment;
    comment.reason = clsGame::StopReason::OpenComment;
    comment.offset = open;
    comment.moveNumber = 0;
    comment.move = clsGame::OpenCommentWords(text.substr(open + 1));
    NoteStop(game, gameLine, text, comment, !stopped);
}

int clsPGNFile::ParseFile(const clsString& path, clsEngineInterface* engine, int maxPlies, bool writePositions) {
    Positions.Clear(true);
    Games.clear();
    Text.Clear();
    Stops.clear();
    PassedOver.clear();
    StoppedGames = 0;
    ReadFailed = false;
    OutOfMemory = false;
    StatisticsFailed = false;
    FileBytes = 0;

    // No bound on the file's size: it is read a block at a time, and what
    // memory holds grows with the distinct positions.
    std::uint64_t size = 0;
    std::unique_ptr<std::FILE, FileCloser> file(
        path.IsEmpty() ? nullptr : torvbase::platform::OpenRegularFile(path.GetText(), &size));
    if (!file) {
        ReadFailed = true;
        return 0;
    }
    FileBytes = size;

    try {
        // The book records of every game are merged into the book in
        // batches; the keys come from the replay itself, so no game is
        // played twice.
        BookBuilder records(Book);
        PositionCounter counter;
        std::vector<std::uint64_t> keys;
        clsGame game;
        pgn::GameStream games(file.get());
        int count = 0;
        for (std::string_view g = games.Next(); !g.empty(); g = games.Next()) {
            game.Clear();
            keys.clear();
            ++count;
            const bool stopped = !game.Parse(g, engine, nullptr, maxPlies, &keys, writePositions ? &counter : nullptr) &&
                                 game.Stopped.reason != clsGame::StopReason::None;
            if (stopped) NoteStop(count, games.GameLine(), g, game.Stopped);
            if (game.Stopped.reason != clsGame::StopReason::OpenComment)
                NoteOpenComment(count, games.GameLine(), g, games.OpenCommentIn(), stopped);
            if (writePositions) counter.EndGame(game.Result);
            records.AddGame(keys, game);
        }
        PassedOver = games.PassedOver();
        if (games.Failed()) {
            Book.Clear(false);
            ReadFailed = true;
            return 0;
        }
        games = pgn::GameStream(nullptr);  // its buffer is not needed any more
        records.Finish();
        if (writePositions) {
            counter.ForgetBoards();
            StatisticsFailed = !counter.Write(torvbase::text::ToStd(StatisticsPath(path)), Positions);
        }
        return count;
    } catch (const std::bad_alloc&) {
        // Said as such; what the caller wrote before stays.
        Book.Clear(false);
        Positions.Clear(true);
        Stops.clear();
        ReadFailed = OutOfMemory = true;
        return 0;
    }
}

}  // namespace trvChess
