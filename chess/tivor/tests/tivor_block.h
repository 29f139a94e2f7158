// Test helper: a work block of its own and the command calls the engine
// object makes, without the engine object.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "chess/tivor/movetext.h"
#include "chess/tivor/workblock.h"

namespace tivortest {

using namespace trvChess;

// Drives a heap-held block: each call fills input fields, stores a command, runs TivorEntry and
// reads the answer from the same block. The block lives on between calls, so a position set once
// is what later moves, counts and searches work on.
struct Block {
    std::unique_ptr<TivorBlock> b = std::make_unique<TivorBlock>();

    TivorBlock* operator->() { return b.get(); }
    TivorBlock& operator*() { return *b; }

    void Run(std::uint64_t command, std::int64_t depth = 0) {
        b->command = command;
        b->depth = depth;
        TivorEntry(b.get());
    }
    void SetFen(const std::string& fen) {
        std::memcpy(b->text, fen.c_str(), fen.size() + 1);
        Run(TivorCmdSetPosition);
    }
    std::string GetFen() {
        Run(TivorCmdGetPosition);
        return b->text;
    }
    bool Play(const std::string& move) {
        std::memset(b->moveText, 0, sizeof b->moveText);
        // The extra byte copies the terminator, so the text must be shorter than the field.
        std::memcpy(b->moveText, move.c_str(), move.size() + 1);
        Run(TivorCmdApplyMove);
        return b->result == 0;
    }
    std::uint64_t Perft(int depth) {
        Run(TivorCmdPerft, depth);
        // Needs a depth of at least 1, since the count of the last ply lies at index depth - 1.
        return b->plyCounts[depth - 1];
    }
    void Search(std::int64_t maxDepth) {
        b->maxDepth = maxDepth;
        b->bestMoveText = 0;
        Run(TivorCmdSearch);
    }
    static std::string Text(const TivorMove& m);
    std::string BestMove() const {
        // Eight bytes for the packed letters and a ninth that stays zero to end the string.
        char text[9] = {};
        std::memcpy(text, &b->bestMoveText, 8);
        return text;
    }
};

inline std::string Block::Text(const TivorMove& m) {
    const std::uint64_t packed = TivorMoveText(m);
    char text[9] = {};
    std::memcpy(text, &packed, 8);
    return text;
}

}  // namespace tivortest
