// clsEngineTivor: the built-in engine. It owns one Tivor work block, turns
// the engine-interface operations into core commands written into the
// block, runs the core and reads the results back out of the block.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "chess/engines/engine_interface.h"
#include "chess/tivor/workblock.h"

namespace trvChess {

class clsEngineTivor : public clsEngineInterface {
public:
    // Named "Tivor", writing to the shared console writer, no owning game.
    clsEngineTivor();
    ~clsEngineTivor() override;

    // The one road into the core: writes the command and its inputs into the
    // block, runs the core on the calling thread; true when the result word
    // is 0. A running search is stopped first, and a text that does not fit
    // its area is refused (false, nothing runs).
    bool RunCommand(std::uint64_t command, int parameter, const clsString& fen,
                    const clsString& move);
    // The per-depth counts of the last perft as engine messages.
    void PrintPerftCounts();

    // The work block (null when its allocation failed).
    TivorBlock* Block() const { return block_; }
    std::uint64_t BlockAllocationSize() const { return allocationSize_; }
    const unsigned char* RawBlockMemory() const { return raw_.get(); }

    bool Run() override;
    // Clears a stop request left from before, takes the depth limit, then
    // starts the search thread.
    bool Start() override;
    void RequestStop() override;
    // Sets the stop bit and waits for the search thread to end.
    bool Stop() override;
    clsString Statistics(int elapsedMs) override;
    bool SetPositionText(const clsString& text) override;
    clsString GetInfoLine() override;
    clsString GetPositionText() override;
    clsString GetBestMove(bool markTaken, int& score) override;
    clsString GetExtraInfo() override { return clsString(); }
    bool PlayMove(u64 from, u64 to, char promotion) override;
    std::uint64_t GetPositionKey() override { return 0; }
    clsString ReadReply() override { return clsString(); }
    int GetParameterLimit() override { return 100; }
    void CrossSouls(clsEngineInterface*) override {}
    clsString SoulText() override { return clsString(); }
    void ResetSoul() override {}
    // Counts on the calling thread; 0 when RequestStop from another thread
    // ended it (nothing is printed then).
    std::uint64_t Perft(int depth, bool divide) override;
    // SAN or coordinate text -> coordinate text of the matching legal move,
    // read the way the own engine reads it; empty when none matches.
    clsString ParseMoveText(const clsString& text) override;
    void SendLine(const clsString&) override {}
    void TraceLine(const clsString&) override {}

private:
    // Writes the inputs and runs the core; the caller has made sure that no
    // other thread is inside the block. keepStop (the search thread) keeps a
    // stop bit already set and the depth limit that Start wrote.
    bool Execute(std::uint64_t command, int parameter, const clsString& fen,
                 const clsString& move, bool keepStop);

    struct FreeBlock {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    std::uint64_t allocationSize_;
    // Zeroed by calloc: the pages are taken only as the engine writes them.
    std::unique_ptr<unsigned char, FreeBlock> raw_;
    TivorBlock* block_ = nullptr;
};

}  // namespace trvChess
