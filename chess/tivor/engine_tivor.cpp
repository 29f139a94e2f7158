/*
 * Drives the Tivor core through one memory block: a command word and its inputs are written in,
 * TivorEntry runs on the calling thread, and answers are read back from the same block. Requests
 * such as a perft or a position go through RunCommand, which ends a running search first, while
 * the search thread enters Execute by way of Run. The command word also carries the stop bit,
 * which other threads may set during a search, so it is changed atomically. Start has to write the
 * command and depth limit before the search thread exists.
 */
#include "chess/tivor/engine_tivor.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "chess/engines/movetext.h"
#include "chess/tivor/movetext.h"
#include "torvbase/clstsafeoutput.h"
#include "torvbase/text.h"

namespace trvChess {

namespace {

using torvbase::clsString;

// The ninth byte stays zero, so a text that uses all eight packed bytes still ends; a packed value
// of 0 gives an empty text.
clsString PackedText(std::uint64_t packed) {
    char text[9] = {};
    std::memcpy(text, &packed, 8);
    return clsString(text);
}

using torvbase::text::Decimal;

// Clearing the lowest set bit must leave nothing: 0x18 leaves 0x10 and is refused, as is 0.
bool IsSquare(std::uint64_t s) { return s != 0 && (s & (s - 1)) == 0; }

std::string SquareName(std::uint64_t square) {
    const std::uint64_t packed = TivorSquareText(square);
    return {static_cast<char>(packed & 0xFF), static_cast<char>(packed >> 8)};
}

// The long form of the own engine's move text (Pe2-e4, Ng1xPf3, Pd7xRe8=q,
// Ke1-g1), which its move text reader matches against.
std::string LongMoveText(const TivorMove& m) {
    // Indexed by the low three bits of a piece code, so higher bits do not matter: 13 & 7 is 5, an
    // R.
    static constexpr char kLetters[] = "-PNB-RQK";
    std::string text(1, kLetters[m.piece & 7]);
    text += SquareName(m.from);
    if (m.captured != 0) {
        text += 'x';
        text += kLetters[m.captured & 7];
    } else {
        text += '-';
    }
    text += SquareName(m.to);
    if (const char letter = TivorPromotionLetter(m)) {
        text += '=';
        text += letter;
    }
    return text;
}

}  // namespace

clsEngineTivor::clsEngineTivor()
    : clsEngineInterface("Tivor", &torvbase::ConsoleOutput, nullptr),
      allocationSize_(TivorBlockSize() + 512) {
    raw_.reset(static_cast<unsigned char*>(std::calloc(allocationSize_, 1)));
    if (!raw_) return;
    // The first multiple of 256 above the start; the 512 spare bytes keep the
    // whole block inside the allocation.
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(raw_.get());
    // An address ending in 0x10 moves up by 240 bytes. One already on a multiple of 256 moves by a
    // full 256, still within the spare bytes.
    unsigned char* aligned = raw_.get() + ((address & ~std::uintptr_t{0xFF}) + 256 - address);
    block_ = ::new (aligned) TivorBlock;  // already zero
}

clsEngineTivor::~clsEngineTivor() {
    // The search thread must be out of the block before it is freed.
    Stop();
    Cancel();
    // The block is a view into raw_, which frees the memory after this body, so it gets no delete
    // of its own.
    block_ = nullptr;
}

bool clsEngineTivor::Execute(std::uint64_t command, int parameter, const clsString& fen,
                             const clsString& move, bool keepStop) {
    // False covers a missing block, a text too long for its area and a nonzero result word. A text
    // as long as its area is refused too, because the terminator needs a place.
    if (block_ == nullptr) return false;
    if (fen.Length() >= static_cast<int>(TivorTextSize) ||
        move.Length() >= static_cast<int>(TivorMoveTextSize))
        return false;
    TivorBlock& b = *block_;
    if (keepStop) {
        // A stop requested since the search thread was started is kept.
        std::atomic_ref<std::uint64_t> word(b.command);
        std::uint64_t old = word.load(std::memory_order_relaxed);
        // A failed exchange reloads the old word, so a stop bit set between the load and the
        // exchange is carried over too.
        while (!word.compare_exchange_weak(old, (old & TivorCmdStop) | command,
                                           std::memory_order_relaxed)) {
        }
    } else {
        TivorStore(b.command, command);
    }
    TivorStore(b.depth, static_cast<std::int64_t>(parameter));
    // A search thread's limit was taken by Start on the owner's thread, so a
    // later SetDepth never races with it.
    if (!keepStop) b.maxDepth = static_cast<std::int64_t>(Depth);
    // An empty text leaves its area in the block as it was.
    if (!fen.IsEmpty()) std::memcpy(b.text, fen.GetText(), static_cast<std::size_t>(fen.Length()) + 1);
    if (!move.IsEmpty())
        std::memcpy(b.moveText, move.GetText(), static_cast<std::size_t>(move.Length()) + 1);
    // Cleared before the core runs, so GetInfoLine and GetBestMove cannot report the move of an
    // earlier command.
    TivorStore(b.bestMoveText, 0);
    TivorEntry(block_);
    return b.result == 0;
}

bool clsEngineTivor::RunCommand(std::uint64_t command, int parameter, const clsString& fen,
                                const clsString& move) {
    // Stop joins the search thread, so that the block has no other user when Execute writes to it.
    if (IsRunning()) Stop();
    return Execute(command, parameter, fen, move, false);
}

bool clsEngineTivor::Run() {
    // The 100 goes into the depth word; the limit in maxDepth stays as Start wrote it.
    Execute(TivorCmdSearch, 100, clsString(), clsString(), true);
    return true;
}

bool clsEngineTivor::Start() {
    if (block_ != nullptr && !IsRunning()) {
        // Stored any later, this could erase a stop request made just after the thread began,
        // which Execute takes care to keep.
        TivorStore(block_->command, TivorCmdSearch);
        block_->maxDepth = static_cast<std::int64_t>(Depth);
    }
    return clsEngineInterface::Start();
}

void clsEngineTivor::RequestStop() {
    if (block_ == nullptr) return;
    std::atomic_ref<std::uint64_t>(block_->command).fetch_or(TivorCmdStop, std::memory_order_relaxed);
}

bool clsEngineTivor::Stop() {
    RequestStop();
    Join();
    // The bit is taken back only once the thread has ended; cleared earlier, it would withdraw the
    // request from a search still running.
    if (block_ != nullptr && !IsRunning()) {
        std::atomic_ref<std::uint64_t>(block_->command)
            .fetch_and(~TivorCmdStop, std::memory_order_relaxed);
    }
    return true;
}

clsString clsEngineTivor::Statistics(int elapsedMs) {
    const std::uint64_t nodes = block_ ? TivorLoad(block_->nodeCount) : 0;
    clsString line = Decimal(nodes) + " nodes - ";
    if (elapsedMs != 0) {
        // Nodes per millisecond are thousands per second: 3,000,000 nodes in 1500 ms give 2000
        // Knps. A time of 0 skips the division.
        const std::uint64_t ms = static_cast<std::uint64_t>(static_cast<std::int64_t>(elapsedMs));
        line += Decimal(static_cast<std::int64_t>(elapsedMs)) + " ms " + Decimal(nodes / ms) + " Knps";
    }
    return line;
}

bool clsEngineTivor::SetPositionText(const clsString& text) {
    // The core reads the position; the EPD operations after it (bm, am ...)
    // are filed here, as the own engine files them.
    EpdOperations.Clear();
    for (const auto& [key, value] : EpdOperationsOf(torvbase::text::View(text)))
        EpdOperations.Add(torvbase::text::ToCls(key), new clsString(torvbase::text::ToCls(value)));
    return RunCommand(TivorCmdSetPosition, 0, text, clsString());
}

clsString clsEngineTivor::GetInfoLine() {
    if (EngineMutex.Lock() != 0) return clsString();
    clsString line;
    const std::uint64_t best = block_ ? TivorLoad(block_->bestMoveText) : 0;
    // A zero first character means no best move has been written since Execute cleared the text,
    // and the line stays empty. Otherwise it holds depth, score, a fixed 0, nodes and move.
    if ((best & 0xFF) != 0) {
        line = Decimal(static_cast<std::uint64_t>(TivorLoad(block_->depth))) + " " +
               Decimal(TivorLoad(block_->bestScore)) + " 0 " + Decimal(TivorLoad(block_->nodeCount)) +
               " " + PackedText(best);
    }
    EngineMutex.Unlock();
    return line;
}

clsString clsEngineTivor::GetPositionText() {
    // Like every RunCommand, this ends a running search.
    if (!RunCommand(TivorCmdGetPosition, 0, clsString(), clsString())) return clsString();
    char text[TivorTextSize + 1] = {};
    std::memcpy(text, block_->text, TivorTextSize);
    return clsString(text);
}

clsString clsEngineTivor::GetBestMove(bool markTaken, int& score) {
    (void)score;
    if (block_ == nullptr) return clsString();
    std::atomic_ref<std::uint64_t> best(block_->bestMoveText);
    // Taking the move swaps in 0 in one step, so a move is handed out once and later calls get an
    // empty text until the core writes another.
    const std::uint64_t packed =
        markTaken ? best.exchange(0, std::memory_order_relaxed) : best.load(std::memory_order_relaxed);
    return PackedText(packed);
}

bool clsEngineTivor::PlayMove(u64 from, u64 to, char promotion) {
    // Squares that name no square never reach the core.
    if (!IsSquare(from) || !IsSquare(to)) return false;
    clsString move = SquareToText(from) + SquareToText(to);
    if (promotion != 0) move += clsString(promotion);
    return RunCommand(TivorCmdApplyMove, 0, clsString(), move);
}

std::uint64_t clsEngineTivor::Perft(int depth, bool divide) {
    (void)divide;
    if (!RunCommand(TivorCmdPerft, depth, clsString(), clsString())) return 0;
    // A count ended by a stop request is no result.
    if (TivorLoad(block_->command) & TivorCmdStop) return 0;
    PrintPerftCounts();
    const std::int64_t d = block_->depth;
    // Depth 1 is at index 0, so depth 5 is read from plyCounts[4]; a depth outside 1 to 128 gives
    // 0.
    return d >= 1 && d <= 128 ? block_->plyCounts[d - 1] : 0;
}

clsString clsEngineTivor::ParseMoveText(const clsString& text) {
    // A count to depth 1 lays down the root's records and flags the illegal ones.
    if (!RunCommand(TivorCmdPerft, 1, clsString(), clsString())) return clsString();
    const TivorNode& root = block_->node[TivorRootNode];
    // genCount includes the illegal records, so each flag is tested before a move is offered for
    // matching.
    const TivorMove* list = &block_->moves[root.listStart];
    std::vector<std::string> legal;
    for (std::uint64_t i = 0; i < root.genCount; ++i)
        if (!(list[i].flags & TivorMoveIllegal)) legal.push_back(LongMoveText(list[i]));
    return torvbase::text::ToCls(MatchLongTexts(SplitMoveText(torvbase::text::View(text)), legal));
}

void clsEngineTivor::PrintPerftCounts() {
    if (block_ == nullptr) return;
    const std::int64_t depth = block_->depth;
    for (std::int64_t d = 1; d <= depth && d <= 128; ++d) {
        const std::uint64_t count = block_->plyCounts[d - 1];
        // The first zero count ends the list, so no deeper depths are printed.
        if (count == 0) break;
        EngineMessage(Decimal(static_cast<std::uint64_t>(d)) + "\t" + Decimal(count));
    }
}

}  // namespace trvChess
