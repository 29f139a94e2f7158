#pragma once
// clsPGNFile: reads a PGN file game by game, replays every game on an engine,
// collects the games' positions into an opening book and, on request, writes
// the position statistics of the file beside it. The file is read a block at
// a time: memory grows with the book and the distinct positions, not with the
// file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "chess/engines/book.h"
#include "chess/games/game.h"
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

    // Reads the file and counts every game into the book (its first maxPlies
    // moves; 0: all). With writePositions the positions of all games, merged
    // and sorted, go to the statistics file (StatisticsPath) and stay in
    // Positions. Returns the number of games; 0 and ReadFailed when the file
    // cannot be read (TooLarge too when it is larger than the memory left).
    int ParseFile(const clsString& path, clsEngineInterface* engine, int maxPlies, bool writePositions);

    // The statistics file of a PGN file: its extension replaced by "txt".
    static clsString StatisticsPath(const clsString& pgnPath);

    clsString Text;                               // the file's block being read; empty after a read
    std::vector<std::unique_ptr<clsGame>> Games;  // emptied by a read
    clsFENResults Positions;                      // FEN -> counters, only with writePositions
    clsBook Book;
    bool ReadFailed = false;
    bool TooLarge = false;
    std::uint64_t FileBytes = 0;  // size of the file last read

    // Games that stopped before their end: the game's number in the file (1
    // for the first), the move text that could not be read, and why.
    struct Stop {
        int game = 0;
        clsGame::StopInfo where;
    };
    std::vector<Stop> Stops;  // the first MaxStops of a read
    int StoppedGames = 0;     // all of them
    static constexpr std::size_t MaxStops = 20;
};

}  // namespace trvChess
