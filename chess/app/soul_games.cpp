// A game between two engines with a fixed time per move, refereed by a third
// own engine that follows the moves.
#include <cstdint>
#include <string>
#include <vector>

#include "chess/app/application.h"
#include "chess/app/engine_kinds.h"
#include "chess/app/text_util.h"
#include "chess/engines/engine_velmora.h"
#include "chess/engines/game_result.h"
#include "torvbase/platform/clock.h"
#include "torvbase/text.h"

namespace trvChess {

using torvbase::text::ToCls;
using torvbase::text::ToStd;
using torvbase::text::View;

std::optional<int> clsChessApplication::PlayGame(clsEngineInterface* a, clsEngineInterface* b, unsigned msPerMove,
                                                 int maxMoves, const std::string& startFen) {
    clsEngineVelmora* checker = NewVelmora(nullptr, m_console);
    clsEngineInterface& judge = *checker;
    // The players' messages and the referee's board reach the GUI in the
    // protocol it speaks.
    a->Protocol = b->Protocol = judge.Protocol = Protocol();

    a->SetPositionText(ToCls(startFen));
    const torvbase::clsString fen = a->GetPositionText();
    b->SetPositionText(fen);
    judge.SetPositionText(fen);
    bool whiteStarts = apptext::FenWhiteToMove(View(judge.GetPositionText()));

    std::vector<uint64_t> keys;
    // The moves on one line, said as one message when the game ends.
    std::string line;
    int result = 0;
    int halfMoves = 0;
    bool decided = false;
    clsEngineInterface* mover = a;
    clsEngineInterface* other = b;
    while (halfMoves < maxMoves) {
        mover->Stop();
        if (!mover->StartEngine()) {
            // Not played is not scored; the moves so far are said.
            if (!line.empty())
                Message(line);
            Message("game aborted: cannot start " + ToStd(mover->GetName().Quote('\'')) + ": " +
                    ToStd(mover->StartFailureReason()));
            m_exitStatus = 1;
            DeleteEngine(checker);
            return std::nullopt;
        }
        torvbase::platform::SleepMs(static_cast<int>(msPerMove));
        mover->Stop();
        while (mover->IsRunning()) {
            mover->RequestStop();
            torvbase::platform::SleepMs(1);
        }
        mover->Join();
        int score = 0;
        const torvbase::clsString move = apptext::ProtocolMove(mover->GetBestMove(true, score));
        line += ToStd(move) + " ";
        if (!move.IsEmpty())
            judge.PlayMoveText(move);
        const int state = checker->GameState();
        if (state & RESULT_DECISIVE) {
            result = (state & RESULT_WHITE_WON) ? 1 : -1;
            decided = true;
            break;
        }
        if (state & RESULT_DRAW) {
            result = 0;
            decided = true;
            break;
        }
        uint64_t key = checker->Board.ComputeZobristKey();
        keys.push_back(key);
        // The fourth time a position is reached ends the game; the first
        // key of the list is never compared.
        int same = 0;
        for (size_t i = keys.size() - 1; i-- > 1;)
            if (keys[i] == key && ++same == 3)
                break;
        if (same >= 3) {
            line += "REPT ";
            result = 0;
            break;
        }
        mover->PlayMoveText(move);
        other->PlayMoveText(move);
        std::swap(mover, other);
        ++halfMoves;
    }
    if (decided) {
        Message(line + " win " + std::to_string(result));
        line.clear();
        judge.ShowBoard();
        if (!whiteStarts)
            result = -result;
    }
    Message(line + std::to_string(result));
    DeleteEngine(checker);
    return result;
}

}  // namespace trvChess
