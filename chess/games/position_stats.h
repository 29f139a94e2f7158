#pragma once
// PositionCounter: the position statistics of a PGN file. It takes the
// positions of the games as they are replayed, counts each distinct position
// by the results of its games and writes the statistics file (one line a
// position: White's wins, draws, Black's wins and the FEN, in FEN order).

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "chess/games/game.h"
#include "torvbase/clsstring.h"

namespace trvChess {

struct clsBoard;
class clsEngineInterface;
class clsVelmoraBase;

// The distinct positions of the games read and their counters. The own
// engine's positions are told apart by its board words, so the FEN text is
// made once per distinct board; other engines' by the FEN text. Boards that
// differ but read the same as text are merged when the file is written.
class PositionCounter : public clsPositionSink {
public:
    void Take(clsEngineInterface& engine) override;
    void Drop() override;

    // Counts the positions taken since the last call for the game's result.
    void EndGame(int result);

    // The boards are no longer needed once the games are read.
    void ForgetBoards();

    // The counted positions, merged and sorted, into the statistics file at
    // target (removed when there are none) and into positions; the FEN texts
    // and counters are given up.
    void Write(const torvbase::clsString& target, clsFENResults& positions);

private:
    struct Words {
        std::uint64_t w[10];
        std::int32_t side;
        bool operator==(const Words&) const = default;
    };
    static std::size_t HashOf(const Words& x);

    // An open table of the boards, each slot with its board inline: one
    // look at memory per position in the common case.
    struct Slot {
        Words words;
        std::uint32_t index = 0;  // position + 1; 0: free
    };

    // The index word of the board's slot (0 when the board is new; the
    // board is then stored in it).
    std::uint32_t& Find(const Words& words);
    // Keeps the table at most 70% full.
    void Grow();
    static Words WordsOf(const clsBoard& b);
    void Append(std::string fen);

    std::vector<std::string> fens_;
    std::vector<clsFENResult> counts_;
    std::vector<bool> counted_;  // by a game: a position taken back only is no position
    clsEngineInterface* engine_ = nullptr;
    clsVelmoraBase* own_ = nullptr;
    std::vector<Slot> slots_;
    std::unordered_map<std::string, std::uint32_t> texts_;
    std::vector<std::uint32_t> game_;  // the positions of the game being read
};

}  // namespace trvChess
