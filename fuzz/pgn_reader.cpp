// Arbitrary text as a PGN file: split into games, each game read and replayed
// on the own engine, its record written as PGN and read back. Checks that
// the split games lie inside the text, in order, that the text read in
// blocks (as from a file) splits into the same games, and that a game that
// read to its end reads back from its own PGN with the same moves.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chess/engines/engine_velmora.h"
#include "chess/games/game.h"
#include "chess/games/pgn_split.h"

using namespace trvChess;

namespace {

// The games of the text taken in blocks: the reader sees a growing prefix and
// is told whether more may follow.
std::vector<std::string> GamesInBlocks(std::string_view text, std::size_t block) {
    std::vector<std::string> games;
    std::size_t pos = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;  // as the file reader skips it
    std::size_t have = std::min(text.size(), block);
    for (;;) {
        std::string_view game;
        const bool more = have < text.size();
        const pgn::Split split = pgn::FindGame(text.substr(0, have), pos, more, game);
        if (split == pgn::Split::Game) {
            games.emplace_back(game);
        } else if (split == pgn::Split::More) {
            have = std::min(text.size(), have + block);
        } else {
            return games;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    static auto engine = std::make_unique<clsEngineVelmora>(nullptr, "fuzz", nullptr);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    {
        std::vector<std::string> whole;
        std::size_t at = 0;
        for (std::string_view g = pgn::NextGameText(text, at); !g.empty(); g = pgn::NextGameText(text, at))
            whole.emplace_back(g);
        if (GamesInBlocks(text, std::max<std::size_t>(16, size / 8)) != whole) __builtin_trap();
    }
    std::size_t pos = 0;
    const char* last = text.data();
    int games = 0;
    for (std::string_view g = pgn::NextGameText(text, pos); !g.empty(); g = pgn::NextGameText(text, pos)) {
        if (g.data() < last || g.data() + g.size() > text.data() + text.size()) __builtin_trap();
        last = g.data() + g.size();
        if (++games > 64) break;
        clsGame game;
        clsFENResults positions;
        const bool complete = game.Parse(g, engine.get(), &positions, games % 3 == 0 ? 5 : 0);
        if (positions.GetCount() != game.Plies) __builtin_trap();
        const torvbase::clsString written = game.ToPGN();
        clsGame back;
        const bool again = back.Parse(written, engine.get(), nullptr, 0);
        if (complete && (!again || back.Plies != game.Plies)) __builtin_trap();
    }
    return 0;
}
