// A game between two engines with a fixed time per move, refereed by a third
// own engine that follows the moves.
#include <cstdint>
#include <vector>

#include "chess/app/application.h"
#include "chess/app/engine_bridge.h"
#include "chess/app/text_util.h"
#include "torvbase/platform/clock.h"

namespace trvChess {

namespace {

// Result flags of the checking engine's game state.
constexpr unsigned DecisiveBit = 0x2;
constexpr unsigned WhiteWonBit = 0x4;
constexpr unsigned DrawBit = 0x200;

}  // namespace

int clsChessApplication::PlayGame(clsEngineInterface* a, clsEngineInterface* b, unsigned msPerMove, int maxMoves,
                                  const std::string& startFen)
{
    clsEngineVelmora* checker = engine::MakeVelmora(nullptr, console::Writer());
    clsEngineInterface& judge = *engine::AsInterface(checker);

    engine::SetPositionText(*a, startFen);
    std::string fen = engine::PositionText(*a);
    engine::SetPositionText(*b, fen);
    engine::SetPositionText(judge, fen);
    bool whiteStarts = apptext::FenWhiteToMove(engine::PositionText(judge));

    std::vector<uint64_t> keys;
    int result = 0;
    int halfMoves = 0;
    bool decided = false;
    clsEngineInterface* mover = a;
    clsEngineInterface* other = b;
    while (halfMoves < maxMoves) {
        engine::Stop(*mover);
        engine::Start(*mover);
        torvbase::platform::SleepMs(static_cast<int>(msPerMove));
        engine::Stop(*mover);
        while (engine::IsRunning(*mover)) {
            engine::RequestStop(*mover);
            torvbase::platform::SleepMs(1);
        }
        engine::Join(*mover);
        std::string move = apptext::ProtocolMoveText(engine::BestMove(*mover, true));
        console::Write(m_console, move + " ", false);
        if (!move.empty())
            engine::PlayMoveText(judge, move);
        unsigned state = engine::GameState(*checker);
        if (state & DecisiveBit) {
            result = (state & WhiteWonBit) ? 1 : -1;
            decided = true;
            break;
        }
        if (state & DrawBit) {
            result = 0;
            decided = true;
            break;
        }
        uint64_t key = engine::ZobristKey(*checker);
        keys.push_back(key);
        // The fourth time a position is reached ends the game; the first
        // key of the list is never compared.
        int same = 0;
        for (size_t i = keys.size() - 1; i-- > 1;)
            if (keys[i] == key && ++same == 3)
                break;
        if (same >= 3) {
            console::Write(m_console, "REPT ", false);
            result = 0;
            break;
        }
        engine::PlayMoveText(*mover, move);
        engine::PlayMoveText(*other, move);
        std::swap(mover, other);
        ++halfMoves;
    }
    if (decided) {
        console::Write(m_console, " win " + std::to_string(result), true);
        engine::ShowBoard(judge);
        if (!whiteStarts)
            result = -result;
    }
    console::Write(m_console, std::to_string(result), true);
    engine::Delete(&judge);
    return result;
}

}  // namespace trvChess
