// Legality of the program's moves, judged by the own engine's move generator
// on the game so far.
#pragma once

#include <string>
#include <vector>

#include "chess/app/engine_bridge.h"
#include "chess/app/text_util.h"

namespace apptest {

class MoveChecker {
public:
    MoveChecker() : engine_(trvChess::engine::MakeVelmora(nullptr, trvChess::console::Writer())) {}
    ~MoveChecker() { trvChess::engine::Delete(trvChess::engine::AsInterface(engine_)); }
    MoveChecker(const MoveChecker&) = delete;
    MoveChecker& operator=(const MoveChecker&) = delete;

    bool SetPosition(const std::string& fen)
    {
        return trvChess::engine::SetPositionText(Engine(), fen);
    }
    // Plays the move when it is legal in the current position; false otherwise.
    bool Play(const std::string& move)
    {
        if (move.size() < 4 || move.size() > 5 || move.find('=') != std::string::npos)
            return false;  // the protocols speak plain coordinates
        return trvChess::engine::PlayMoveText(Engine(), move);
    }
    // Legality without playing it.
    bool IsLegal(const std::string& move)
    {
        std::string fen = trvChess::engine::PositionText(Engine());
        bool ok = Play(move);
        if (ok)
            trvChess::engine::SetPositionText(Engine(), fen);
        return ok;
    }
    // Result flags of the game so far (mate, stalemate, draws).
    unsigned GameState() { return trvChess::engine::GameState(*engine_); }
    std::string Fen() { return trvChess::engine::PositionText(Engine()); }
    // Mate (decisive bit) or a draw the rules know (stalemate, material, ...).
    bool GameOver() { return (GameState() & 0x202) != 0; }

private:
    trvChess::clsEngineInterface& Engine() { return *trvChess::engine::AsInterface(engine_); }
    trvChess::clsEngineVelmora* engine_;
};

}  // namespace apptest
