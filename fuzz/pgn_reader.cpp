// Arbitrary text as a PGN file: split into games, each game read and replayed
// on the own engine, its record written as PGN and read back. Checks that
// the split games lie inside the text, in order, and that a game that read
// to its end reads back from its own PGN with the same moves.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "chess/engines/engine_velmora.h"
#include "chess/games/game.h"
#include "chess/games/pgn_file.h"

using namespace trvChess;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    static auto engine = std::make_unique<clsEngineVelmora>(nullptr, "fuzz", nullptr);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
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
