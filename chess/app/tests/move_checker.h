// Legality of the program's moves, judged by the own engine's move generator
// on the game so far.
#pragma once

#include <string>
#include <vector>

#include "chess/app/engine_kinds.h"
#include "chess/engines/engine_velmora.h"
#include "torvbase/clstsafeoutput.h"
#include "torvbase/text.h"

namespace apptest {

class MoveChecker {
public:
    MoveChecker() : engine_(trvChess::NewVelmora(nullptr, &torvbase::ConsoleOutput)) {}
    ~MoveChecker() { trvChess::DeleteEngine(engine_); }
    MoveChecker(const MoveChecker&) = delete;
    MoveChecker& operator=(const MoveChecker&) = delete;

    bool SetPosition(const std::string& fen) {
        return engine_->SetPositionText(torvbase::text::ToCls(fen));
    }
    // Plays the move when it is legal in the current position; false otherwise.
    bool Play(const std::string& move) {
        if (move.size() < 4 || move.size() > 5 || move.find('=') != std::string::npos)
            return false;  // the protocols speak plain coordinates
        return engine_->PlayMoveText(torvbase::text::ToCls(move));
    }
    // Legality without playing it.
    bool IsLegal(const std::string& move) {
        const torvbase::clsString fen = engine_->GetPositionText();
        bool ok = Play(move);
        if (ok)
            engine_->SetPositionText(fen);
        return ok;
    }
    // Result flags of the game so far (mate, stalemate, draws).
    unsigned GameState() { return static_cast<unsigned>(engine_->GameState()); }
    std::string Fen() { return torvbase::text::ToStd(engine_->GetPositionText()); }
    // Mate (decisive bit) or a draw the rules know (stalemate, material, ...).
    bool GameOver() { return (GameState() & 0x202) != 0; }

private:
    trvChess::clsEngineVelmora* engine_;
};

}  // namespace apptest
