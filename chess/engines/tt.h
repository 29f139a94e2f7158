#pragma once
// Transposition table of the own engine and the share that lends it to engines.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace trvChess {

// One table entry (32 bytes).
struct clsTT {
    std::uint64_t key;
    std::uint64_t move;   // always 0: no move is stored
    std::int32_t depth;   // remaining depth; -1 just taken over; 1000 game history
    std::int32_t score;   // from the view of the side to move; -15000 none
    std::uint32_t flags;  // TT_BOUND, TT_IN_PATH, TT_HISTORY
    std::uint32_t game;   // game-history entry: the game it belongs to
    clsTT() : key(0), move(0), depth(0), score(0), flags(0), game(0) {}
};
static_assert(sizeof(clsTT) == 32, "table entries are 32 bytes");

inline constexpr std::uint32_t TT_BOUND = 0x4;
inline constexpr std::uint32_t TT_IN_PATH = 0x10;
inline constexpr std::uint32_t TT_HISTORY = 0x28;
inline constexpr std::int32_t TT_NO_SCORE = -15000;
inline constexpr std::int32_t TT_HISTORY_DEPTH = 1000;
inline constexpr std::int32_t TT_HISTORY_SCORE = -52;

class clsTableSetUp;

// Owner of the table. The application keeps one and lends it to the own
// engines it creates; they use it without a lock, one search at a time.
//
// A table's memory is taken ahead of the searches, on a thread of its own
// (StartSetUp), so that neither a command nor a search waits for it. A
// search that starts before the set-up has ended goes without the table, on
// a small interim table (InterimTable); the next search that finds the table
// ready uses it. Where tasks are few, the set-up gives way to the threads
// the program needs (StartGivingWay).
class clsEngineShare {
public:
    std::uint64_t entries = 0;  // entries in use; 0 = no table
    std::uint64_t size = 0;     // requested size in bytes
    std::uint64_t asked = 0;    // entries of the request before a cut to the memory there is
    clsTT* table = nullptr;

    clsEngineShare();
    clsEngineShare(const clsEngineShare&) = delete;
    clsEngineShare& operator=(const clsEngineShare&) = delete;
    virtual ~clsEngineShare();

    // Replaces the table with one of about `megabytes` (0 or less: no table).
    // The request is capped to a fraction of the machine's memory and halved
    // until an allocation succeeds. A set-up of the old table is stopped
    // first. Called while no search runs.
    void ResizeTT(int megabytes);

    // Starts taking the table's memory (a large table's at once by several
    // threads) on a thread of its own, and returns at once; nothing when the
    // table is ready or its set-up under way. When no thread can be started
    // the table is set up before this returns.
    void StartSetUp();
    // Waits for a set-up under way to end (tools and tests that want the
    // table used from their first search).
    void FinishSetUp();
    // Whether the searches may use the table: set up, or no table.
    bool TableReady() const { return ready_.load(std::memory_order_acquire); }

    // Called as a search starts: whether this search uses the table. One
    // that comes before the table is ready goes without it, is counted, and
    // starts the set-up on a thread when nobody has (never on its own time).
    bool PrepareForSearch();
    // A small table, zero when first made, for the searches that start
    // before the table is ready; null when it cannot be had.
    static constexpr std::uint64_t InterimEntries = 32768;
    clsTT* InterimTable();
    // Searches that started before their table was ready.
    std::uint64_t SearchesBeforeReady() const { return early_.load(std::memory_order_relaxed); }

    // Starts a thread with start (true when it has one). When the system
    // gives none while the table is being set up, the set-up is stopped, to
    // go on later on one thread alone, and start is tried again until the
    // system has taken back the set-up's tasks.
    bool StartGivingWay(const std::function<bool()>& start);
    // Whether a set-up has given way since the table was sized.
    bool SetUpGaveWay() const { return lean_.load(std::memory_order_relaxed); }

    // Slot of a table key, or null without a table.
    clsTT* Slot(std::uint64_t key) const {
        return entries ? table + (key & (entries - 1)) : nullptr;
    }

    // Largest request in bytes that ResizeTT honours on this machine.
    static std::uint64_t MaxTableRequest();
    // A number for the game an engine starts on a new position; its history
    // entries carry it, so that positions of other games are not taken for
    // repetitions. Never 0.
    std::uint32_t NewGame() {
        std::uint32_t g = games_.fetch_add(1, std::memory_order_relaxed) + 1;
        return g != 0 ? g : games_.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    // Entries that ResizeTT first tries to allocate for a request (it halves
    // them while the allocation fails).
    static std::uint64_t EntriesFor(int megabytes);

private:
    std::atomic<std::uint32_t> games_{0};
    std::uint64_t reserved_ = 0;     // bytes of the table's block
    std::atomic<bool> ready_{true};  // set up since it was sized, or no table
    std::atomic<bool> lean_{false};  // a set-up gave way: the next ones start no helpers
    std::atomic<std::uint64_t> early_{0};
    // The set-up under way or ended, of the current table; guarded by
    // setUpMutex_, since a search may start it as well as the owner.
    std::unique_ptr<clsTableSetUp> setUp_;
    clsTT* interim_ = nullptr;
    std::mutex setUpMutex_;
    void StopSetUp();
    // Starts the set-up thread under setUpMutex_; false when none could be
    // started.
    bool StartSetUpThread();
    // Threads of a set-up: one alone once a set-up has given way.
    unsigned SetUpThreads() const;
};

// --- the search's operations on a node's slot ------------------------------

// Probe on entering a node. A slot holding the key counts a hit. A usable
// entry is a lower bound on the node's score, so it decides the node only
// when it reaches beta (hasBeta false: the parent has no score yet).
// Returns true and sets score when the node is decided. A slot holding
// another key is taken over for this one.
inline bool ProbeTT(clsTT& e, std::uint64_t key, int iterationDepth, bool hasBeta, int beta,
                    std::uint64_t& hits, int& score) {
    if (e.key == key) {
        ++hits;
        if (hasBeta && e.depth >= iterationDepth && (e.flags & TT_BOUND) && e.score >= beta) {
            score = e.score;
            return true;
        }
        return false;
    }
    e.key = key;
    e.score = TT_NO_SCORE;
    e.depth = -1;
    e.move = 0;
    return false;
}

// Store of a node's improved best score with its remaining depth. The key is
// written too, since a node below may have taken the slot over meanwhile.
inline void StoreTT(clsTT& e, std::uint64_t key, int score, int remaining) {
    if (e.flags == 0 || e.depth > remaining) {
        e.key = key;
        e.flags = TT_BOUND;
        e.score = score;
        e.depth = remaining;
    }
}

inline void MarkInPath(clsTT& e) { e.flags |= TT_IN_PATH; }
inline void ClearInPath(clsTT& e) { e.flags &= ~TT_IN_PATH; }

// A position of the game played so far.
inline void WriteHistoryTT(clsTT& e, std::uint64_t key, std::uint32_t game) {
    e.key = key;
    e.move = 0;
    e.depth = TT_HISTORY_DEPTH;
    e.score = TT_HISTORY_SCORE;
    e.flags = TT_HISTORY;
    e.game = game;
}

// Whether the slot holds the key as a position of the given game: the search
// has come back to it, a repetition. A slot taken over by another key keeps
// the history flags but not the depth.
inline bool IsGameHistory(const clsTT& e, std::uint64_t key, std::uint32_t game) {
    return e.key == key && (e.flags & ~TT_IN_PATH) == TT_HISTORY && e.depth == TT_HISTORY_DEPTH &&
           e.game == game;
}

}  // namespace trvChess
