#pragma once
// clsPGNFile: reads a whole PGN file game by game, replays every game on an
// engine, collects the games' positions into an opening book and, on request,
// writes the position statistics of the file beside it.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "chess/engines/book.h"
#include "chess/engines/bookfile.h"
#include "chess/games/game.h"
#include "torvbase/clsstring.h"

namespace trvChess {

class clsEngineInterface;

namespace pgn {

// The text of the next game from pos: its tag lines and the movetext lines
// after them, up to the next tag line that follows movetext, or the end.
// Empty lines before a game are passed over; empty when no game is left.
std::string_view NextGameText(std::string_view text, std::size_t& pos);

}  // namespace pgn

class clsPGNFile {
public:
    using clsString = torvbase::clsString;

    clsPGNFile() = default;
    clsPGNFile(const clsPGNFile&) = delete;
    clsPGNFile& operator=(const clsPGNFile&) = delete;
    virtual ~clsPGNFile() = default;

    // Reads the file and counts every game into the book (its first maxPlies
    // moves; 0: all). With writePositions the positions of all games, merged
    // and sorted, go to the statistics file (StatisticsPath). Returns the
    // number of games; 0 and ReadFailed when the file cannot be read.
    int ParseFile(const clsString& path, clsEngineInterface* engine, int maxPlies, bool writePositions);

    // The statistics file of a PGN file: its extension replaced by "txt".
    static clsString StatisticsPath(const clsString& pgnPath);

    clsString Text;                               // the whole file
    std::vector<std::unique_ptr<clsGame>> Games;  // emptied by a read
    clsFENResults Positions;                      // FEN -> counters, only with writePositions
    clsBook Book;
    bool ReadFailed = false;

private:
    // Adds the counted book records to the book, each key once, in key order.
    void FillBook(std::vector<BookRecord>& records);
    // Sorts and merges the positions and writes the statistics file.
    void WritePositions(const clsString& path);
};

}  // namespace trvChess
