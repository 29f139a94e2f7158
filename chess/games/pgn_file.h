#pragma once
// clsPGNFile: reads a PGN file game by game, replays every game on an engine,
// collects the games' positions into an opening book and, on request, writes
// the position statistics of the file beside it. The file is read a block at
// a time: memory grows with the book and the distinct positions, not with the
// file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "chess/engines/book.h"
#include "chess/games/game.h"
#include "chess/games/pgn_split.h"
#include "torvbase/clsstring.h"

namespace trvChess {

class clsEngineInterface;

class clsPGNFile {
public:
    using clsString = torvbase::clsString;

    clsPGNFile() = default;
    clsPGNFile(const clsPGNFile&) = delete;
    clsPGNFile& operator=(const clsPGNFile&) = delete;
    virtual ~clsPGNFile() = default;

    // Reads the file (a path as the file system names it, every character
    // of the name part of it) and counts every game into the book (its
    // first maxPlies moves; 0: all). With writePositions the positions of
    // all games, merged and sorted, go to the statistics file
    // (StatisticsPath) and stay in Positions; StatisticsFailed when it could
    // not be written. Returns the number of games; 0 and ReadFailed when the
    // file cannot be read; 0, ReadFailed and OutOfMemory when the memory ran
    // out (the book is then emptied).
    int ParseFile(const clsString& path, clsEngineInterface* engine, int maxPlies, bool writePositions);

    // The statistics file of a PGN file: its extension replaced by "txt".
    static clsString StatisticsPath(const clsString& pgnPath);

    clsString Text;                               // the file's block being read; empty after a read
    std::vector<std::unique_ptr<clsGame>> Games;  // emptied by a read
    clsFENResults Positions;                      // FEN -> counters, only with writePositions
    clsBook Book;
    bool ReadFailed = false;
    bool OutOfMemory = false;
    bool StatisticsFailed = false;
    std::uint64_t FileBytes = 0;  // size of the file last read

    // Games that stopped before their end: the game's number in the file (1
    // for the first), the file line of the place, the move text that could
    // not be read, and why. A game that holds a "{" comment never closed has
    // a stop for it as well, move number 0 when the game stopped before it
    // or ended at the move limit.
    struct Stop {
        int game = 0;
        std::uint64_t line = 0;
        clsGame::StopInfo where;
    };
    std::vector<Stop> Stops;  // the first MaxStops of a read
    int StoppedGames = 0;     // all of them
    static constexpr std::size_t MaxStops = 20;

    // Stretches of text passed over where a game ran past the longest a game
    // may be (a comment never closed, a file of something else).
    std::vector<pgn::GameStream::Skipped> PassedOver;

private:
    // A stop of game (its text beginning at gameLine) listed; counted: the
    // game counts as one more stopped game.
    void NoteStop(int game, std::uint64_t gameLine, std::string_view text, const clsGame::StopInfo& where,
                  bool counted = true);
    // The stop of a "{" comment at open in the game's text that is never
    // closed (none when open is past the text); stopped: the game has a stop
    // already.
    void NoteOpenComment(int game, std::uint64_t gameLine, std::string_view text, std::size_t open, bool stopped);
};

}  // namespace trvChess
