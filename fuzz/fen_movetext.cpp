// Arbitrary text into the position reader and the move text reader.
//
// The input is split at its first newline: the first part is read as a position
// (FEN / EPD), the rest as a move on that position; the move, when found, is
// played, and the position text is written and read back. Perft to depth 2 is
// checked against a plain count of the legal replies.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <bit>

#include "chess/engines/velmora_core.h"

using namespace trvChess;

namespace {

// Perft to depth 2 the plain way: every legal root move is played as a game move
// and the legal replies are listed and filtered.
std::uint64_t ReferencePerft2(clsVelmoraCore& core) {
    const clsBoard root = core.Board;
    core.ResetSearch();
    core.GenerateMoves(-1);
    core.FilterLegal();
    std::vector<clsMove> moves(core.CurrentNode->MoveList, core.ListEnd(core.CurrentNode));
    std::uint64_t total = 0;
    for (const clsMove& m : moves) {
        core.Board = root;
        core.MakeMove(m);
        core.SetEnPassant(m);
        core.Board.SwitchSide();
        core.ResetSearch();
        core.GenerateMoves(-1);
        total += static_cast<std::uint64_t>(core.FilterLegal());
    }
    core.Board = root;
    core.ResetSearch();
    return total;
}

// One king each, and the side to move cannot take the other king.
bool IsSane(clsVelmoraCore& core) {
    clsBoard& b = core.Board;
    if (std::popcount(b.Kings & b.Own) != 1 || std::popcount(b.Kings & b.Other) != 1) return false;
    b.SwitchSide();
    const bool otherInCheck = core.IsAttacked(b.Kings & b.Own);
    b.SwitchSide();
    return !otherInCheck;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto core = std::make_unique<clsVelmoraCore>();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\n');
    const std::string_view position = input.substr(0, split);
    const std::string_view move = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    FenExtras extras;
    core->SetPositionFen(position, &extras);
    const std::string written = core->GetPositionFen();
    core->SetPositionFen(written);
    if (core->GetPositionFen() != written) __builtin_trap();

    // The counting perft agrees with the plain one.
    if (IsSane(*core) && core->Perft(2, false) != ReferencePerft2(*core)) __builtin_trap();

    const std::string found = core->ParseMoveText(move, true);
    core->ParseMoveText(position, false);
    if (!found.empty()) {
        const u64 from = clsVelmoraCore::SquareFromText(found);
        const u64 to = clsVelmoraCore::SquareFromText(std::string_view(found).substr(2));
        const char promotion = found.size() > 4 ? found[4] : 0;
        if (!core->PlayMove(from, to, promotion)) __builtin_trap();  // a matched move is legal
        core->Perft(2, false);
    }
    return 0;
}
