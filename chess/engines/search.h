#pragma once
// The own engine's search: a negamax alpha-beta that walks the fixed node
// stack of the rules core in one loop instead of recursing, the root
// iteration over the root list, and the best-move record it fills.
#include <atomic>
#include <cstdint>
#include <vector>

#include "chess/engines/tt.h"
#include "chess/engines/velmora_core.h"
#include "torvbase/clsmutex.h"

namespace trvChess {

inline constexpr int ScoreNone = -15000;
inline constexpr int ScoreKingCapture = 9999;
inline constexpr int ScoreMated = -10000;
inline constexpr int ScoreStalemate = -52;
inline constexpr int ScoreWinFound = 5000;    // this or more: a forced win
inline constexpr int ScoreLossFound = -4999;  // below this: a forced loss

// Orderings of two clsMove records in the comparator form of qsort: by
// Value, then by Score, both descending.
int CompareByVictim(const void* a, const void* b);
int CompareByScore(const void* a, const void* b);

// Stable in-place sort of a move list (equal moves keep their order, so
// searches repeat exactly); allocates nothing.
void SortMoves(clsMove* first, clsMove* last, int (*compare)(const void*, const void*));

// The best root move found so far. Other threads read it under the engine
// mutex; only the search thread changes the move, so it keeps a private copy
// to compare against without locking.
class clsBestMoveRecord {
public:
    explicit clsBestMoveRecord(torvbase::clsMutex& mutex) : mutex_(mutex) {}

    // Copies move into the record; a null move only marks the record empty.
    void Store(const clsMove* move);
    // Empty record with no score (MOVE_SKIP, -15000).
    void Reset();
    // Marks the record empty (MOVE_SKIP) and leaves the move in it.
    void MarkSkip();
    // Adds marks (MOVE_MATE, MOVE_LOSING) and the number of moves to the result
    // in the top byte of Flags.
    void SetResult(std::uint32_t marks, int moves);
    // Copy of the record; false when the mutex could not be taken.
    bool Read(clsMove& out) const;
    // The record when it holds a move not yet taken (and, with markTaken, marks
    // it taken); false otherwise.
    bool Take(clsMove& out, bool markTaken);

    // The search thread's view of the record.
    const clsMove& Own() const { return own_; }

private:
    torvbase::clsMutex& mutex_;
    clsMove record_{};
    clsMove own_{};
};

class clsVelmoraSearch {
public:
    clsVelmoraSearch(clsVelmoraCore& core, clsBestMoveRecord& record) : c_(core), record_(record) {}
    clsVelmoraSearch(const clsVelmoraSearch&) = delete;
    clsVelmoraSearch& operator=(const clsVelmoraSearch&) = delete;

    // Not owned; null for an engine without a table.
    clsEngineShare* Share = nullptr;
    // The entries this search uses (UseTableIfReady): the share's table when
    // it was ready as the search started, else the share's interim table;
    // none without a share. TableEntries is a power of two, 0 for none.
    clsTT* Table = nullptr;
    std::uint64_t TableEntries = 0;
    // The game whose history entries in the table count as repetitions.
    std::uint32_t Game = 0;
    // Depth of the iteration in progress or last finished (read by other threads).
    std::atomic<int> IterationDepth{0};

    // Prepares the current node as the root of a search: material recounted,
    // the legal moves generated and ordered by victim. Returns their number.
    int PrepareRoot();
    // One iteration over the root list at IterationDepth; the root's best score.
    int SearchRoot();
    // Searches below the current node to depth (a ply index: the node at that
    // ply scores each move statically); the entry node's best score.
    int Search(int depth);
    // Search of the current position to depth without iterations or record.
    int SearchFixedDepth(int depth, std::uint64_t& nodes);

    // As a search starts: the share's table when it is ready, else its
    // interim one for this search. Either first gets the game's positions
    // played while the table was not ready.
    void UseTableIfReady();
    // Between two iterations: a search on the interim table moves to the
    // share's table once it is ready.
    void MoveToTableIfReady();

    // A position of the game played: written into the table as history when
    // the table is ready (its slot is returned), else kept for the first
    // search that finds the table ready (null).
    clsTT* RecordHistory(std::uint64_t key);
    // A new game: the positions kept for the table are dropped.
    void ForgetHistory() { pendingHistory_.clear(); }

    clsTT* Slot(std::uint64_t key) const { return Share ? Share->Slot(key) : nullptr; }

private:
    // Keys of the game's positions played while the table was not ready.
    std::vector<std::uint64_t> pendingHistory_;
    void WritePendingHistory(clsTT* table, std::uint64_t entries);

    bool Stopped() const { return c_.StopFlag.load(std::memory_order_relaxed); }
    // Counters have one writer (the search thread): a relaxed add is enough.
    static void Bump(std::atomic<std::uint64_t>& counter, std::uint64_t by = 1) {
        counter.store(counter.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
    }

    clsVelmoraCore& c_;
    clsBestMoveRecord& record_;
};

}  // namespace trvChess
