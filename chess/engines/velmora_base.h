#pragma once
// clsVelmoraBase: the engine-interface face of the rules core. The own engine
// object (clsEngineVelmora) derives from it and adds the search, souls, book and
// think thread; this class answers the slots that need only the rules: positions
// as text, playing moves, move text, perft and the position key.

#include <string>
#include <string_view>

#include "chess/engines/engine_interface.h"
#include "chess/engines/velmora_core.h"

namespace trvChess {

class clsVelmoraBase : public clsEngineInterface, public clsVelmoraCore {
public:
    clsVelmoraBase(const clsString& name, torvbase::clsTSafeOutput* output, clsTourneyGame* owner = nullptr);
    ~clsVelmoraBase() override = default;

    bool IsWhiteToMove() override { return Board.Side == 0; }
    void ListMoves() override;
    // FEN or EPD text; keeps the EPD operations and the move counters. Always true.
    bool SetPositionText(const clsString& text) override;
    clsString GetPositionText() override;
    clsString GetExtraInfo() override { return clsString(); }
    bool PlayMove(u64 from, u64 to, char promotion) override { return clsVelmoraCore::PlayMove(from, to, promotion); }
    std::uint64_t GetPositionKey() override { return Board.BookKey(); }
    clsString ReadReply() override { return clsString(); }
    // Counts on the calling thread; RequestStop from another thread ends it
    // early with a partial count (a stop asked for before it began is dropped).
    std::uint64_t Perft(int depth, bool divide) override {
        StopFlag = false;
        return clsVelmoraCore::Perft(depth, divide);
    }
    void RequestStop() override {
        StopFlag = true;
        clsEngineInterface::RequestStop();
    }
    // SAN or coordinate text -> coordinate text of the matching legal move, or empty.
    clsString ParseMoveText(const clsString& text) override { return ParseMoveText(text, true); }
    clsString ParseMoveText(const clsString& text, bool generate);
    void SendLine(const clsString&) override {}
    void TraceLine(const clsString&) override {}

    clsString MoveToText(const clsMove* move, bool longForm) const;
    clsString RootMovesText();

    // The start position text kept by the position reader.
    clsString StartPosition;

private:
    void WriteDivideLine(const std::string& line);
};

}  // namespace trvChess
