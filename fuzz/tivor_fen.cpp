// Arbitrary text into the Tivor position reader and move text reader.
//
// The input is split at its first newline: the first part goes into the text
// area (byte for byte when it fills the area, so a missing terminator is
// tried too), the rest is a list of moves separated by blanks, each applied
// at the root. The position is written, read back and must come out the same;
// small positions are also counted and searched a little. The same position
// and moves go through the engine object's move text reader, whose every
// match must be a move the core plays.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "chess/tivor/engine_tivor.h"
#include "chess/tivor/workblock.h"

using namespace trvChess;

namespace {

void Run(TivorBlock& b, std::uint64_t command) {
    b.command = command;
    TivorEntry(&b);
}

void CheckRoundTrip(TivorBlock& b) {
    Run(b, TivorCmdGetPosition);
    char written[TivorTextSize];
    std::memcpy(written, b.text, sizeof written);
    Run(b, TivorCmdSetPosition);
    Run(b, TivorCmdGetPosition);
    if (std::memcmp(written, b.text, std::strlen(written) + 1) != 0) __builtin_trap();
}

void CheckMoveTextReader(std::string_view fen, std::string_view moves) {
    static auto engine = std::make_unique<clsEngineTivor>();
    // The texts count up to their first NUL, as every engine text does.
    engine->SetPositionText(torvbase::clsString(std::string(fen).c_str()));
    for (int read = 0; read < 8 && !moves.empty(); ++read) {
        const std::size_t blank = moves.find(' ');
        const std::string move(moves.substr(0, blank));
        moves = blank == std::string_view::npos ? std::string_view() : moves.substr(blank + 1);
        const torvbase::clsString found = engine->ParseMoveText(torvbase::clsString(move.c_str()));
        if (!found.IsEmpty() && !engine->PlayMoveText(found)) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto block = std::make_unique<TivorBlock>();
    TivorBlock& b = *block;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\n');
    const std::string_view fen = input.substr(0, split);
    std::string_view moves = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    CheckMoveTextReader(fen, moves);

    std::memset(b.text, 0, sizeof b.text);
    std::memcpy(b.text, fen.data(), fen.size() < sizeof b.text ? fen.size() : sizeof b.text);
    Run(b, TivorCmdSetPosition);
    CheckRoundTrip(b);

    for (int played = 0; played < 16 && !moves.empty(); ++played) {
        const std::size_t blank = moves.find(' ');
        const std::string_view move = moves.substr(0, blank);
        moves = blank == std::string_view::npos ? std::string_view() : moves.substr(blank + 1);
        std::memset(b.moveText, 0, sizeof b.moveText);
        std::memcpy(b.moveText, move.data(), move.size() < 7 ? move.size() : 7);
        Run(b, TivorCmdApplyMove);
        if (b.result > 1) __builtin_trap();
        CheckRoundTrip(b);
    }

    b.depth = 1;
    Run(b, TivorCmdPerft);
    const std::uint64_t rootMoves = b.node[TivorRootNode].genCount;
    if (rootMoves <= 64) {
        b.depth = 2;
        Run(b, TivorCmdPerft);
        b.maxDepth = 3;
        Run(b, TivorCmdSearch);
    }
    return 0;
}
