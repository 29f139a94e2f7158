// Arbitrary text into the Tivor position reader and move text reader.
//
// The input is split at its first newline: the first part goes into the text
// area (byte for byte when it fills the area, so a missing terminator is
// tried too), the rest is a list of moves separated by blanks, each applied
// at the root. The position is written, read back and must come out the same;
// small positions are also counted and searched a little.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto block = std::make_unique<TivorBlock>();
    TivorBlock& b = *block;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\n');
    const std::string_view fen = input.substr(0, split);
    std::string_view moves = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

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
