#include "chess/engines/search.h"

#include "chess/engines/evaluate.h"

namespace trvChess {

int CompareByVictim(const void* a, const void* b) {
    const int va = static_cast<const clsMove*>(a)->Value;
    const int vb = static_cast<const clsMove*>(b)->Value;
    return vb - va;
}

int CompareByScore(const void* a, const void* b) {
    return static_cast<const clsMove*>(b)->Score - static_cast<const clsMove*>(a)->Score;
}

void SortMoves(clsMove* first, clsMove* last, int (*compare)(const void*, const void*)) {
    // Insertion sort: root lists are short and mostly sorted already.
    for (clsMove* i = first + 1; i < last; ++i) {
        if (compare(i - 1, i) <= 0) continue;
        const clsMove m = *i;
        clsMove* j = i;
        do {
            *j = *(j - 1);
            --j;
        } while (j > first && compare(j - 1, &m) > 0);
        *j = m;
    }
}

// --- best-move record ---------------------------------------------------

void clsBestMoveRecord::Store(const clsMove* move) {
    torvbase::clsMutexGuard lock(mutex_);
    if (!lock) return;
    if (move) {
        record_ = *move;
        own_ = *move;
    } else {
        record_.Flags |= MOVE_SKIP;
        own_.Flags |= MOVE_SKIP;
    }
}

void clsBestMoveRecord::Reset() {
    torvbase::clsMutexGuard lock(mutex_);
    if (!lock) return;
    record_.Flags |= MOVE_SKIP;
    record_.Score = ScoreNone;
    own_ = record_;
}

void clsBestMoveRecord::MarkSkip() {
    torvbase::clsMutexGuard lock(mutex_);
    if (!lock) return;
    record_.Flags |= MOVE_SKIP;
    own_.Flags |= MOVE_SKIP;
}

void clsBestMoveRecord::SetResult(std::uint32_t marks, int moves) {
    torvbase::clsMutexGuard lock(mutex_);
    if (!lock) return;
    record_.Flags = (record_.Flags & 0x00FFFFFFu) | marks | (static_cast<std::uint32_t>(moves) << 24);
    own_.Flags = record_.Flags;
}

bool clsBestMoveRecord::Read(clsMove& out) const {
    torvbase::clsMutexGuard lock(mutex_);
    if (!lock) return false;
    out = record_;
    return true;
}

bool clsBestMoveRecord::Take(clsMove& out, bool markTaken) {
    torvbase::clsMutexGuard lock(mutex_);
    if (!lock || (record_.Flags & MOVE_SKIP)) return false;
    out = record_;
    if (markTaken) record_.Flags |= MOVE_SKIP;
    return true;
}

// --- search ---------------------------------------------------------------

int clsVelmoraSearch::PrepareRoot() {
    c_.CountMaterial();
    clsSimpleNode* const r = c_.CurrentNode;
    r->SavedBoard = c_.Board;
    r->Legal = 0;
    c_.SetupRoot();
    if (c_.GenerateMoves(-1) == 0) return 0;
    const int legal = c_.FilterLegal();
    SortMoves(r->MoveList, c_.ListEnd(r), CompareByVictim);
    return legal;
}

int clsVelmoraSearch::SearchRoot() {
    clsSimpleNode* const r = c_.CurrentNode;
    clsMove* const first = r->MoveList;
    clsMove* const last = c_.ListEnd(r);
    const int depth = IterationDepth.load(std::memory_order_relaxed);

    SortMoves(first, last, CompareByScore);
    Bump(c_.NodeCount);
    r->Best = ScoreNone;
    r->SavedBoard = c_.Board;
    for (clsMove* m = first; m < last; ++m) {
        m->Flags &= ~MOVE_CUT;
        m->Score = ScoreNone;
    }

    for (clsMove* m = first; m < last && !Stopped(); ++m) {
        r->Current = m;
        if (m->Captured() == PIECE_KING) {
            m->Flags |= MOVE_MATE;
            record_.Store(m);
            return ScoreKingCapture;
        }
        int s;
        if (m->Flags & MOVE_LOSING) {
            s = m->Score;
        } else {
            ++r->Legal;
            c_.MakeMove(*m);
            c_.Board.SwitchSide();
            c_.CurrentNode = r + 1;
            s = Stopped() ? ScoreNone : -Search(depth);
            c_.CurrentNode = r;
            c_.Board = r->SavedBoard;
        }
        if (Stopped()) break;
        if (m->Flags & MOVE_CUT) continue;  // a reply refuted it

        m->Score = static_cast<std::int16_t>(s);
        const clsMove& best = record_.Own();
        const bool isRecorded =
            m->From == best.From && m->To == best.To && m->Promotion() == best.Promotion();
        if (s < ScoreLossFound) m->Flags |= MOVE_LOSING;
        if (s > r->Best || isRecorded) {
            r->Best = s;
            if (m->Score > best.Score || isRecorded) {
                if (m->Flags & MOVE_SKIP)
                    record_.MarkSkip();
                else
                    record_.Store(m);
            }
            if (r->Best >= ScoreWinFound) break;
        }
    }
    return r->Best;
}

// The inner search is a state machine over the node stack. Each node walks
// its staged move lists; a move is made on the board, and either the next
// node is entered (below the horizon) or the move is scored statically. A
// finished node hands minus its best score to its parent, which treats it
// like the score of its current move. Boards are taken back by copying the
// node's saved board. Every node starts with the best score of its
// grandparent (alpha) and is cut off as soon as its best reaches minus the
// parent's best (beta).
int clsVelmoraSearch::Search(int depth) {
    clsSimpleNode* const e = c_.CurrentNode;
    clsSimpleNode* const nodes = c_.Nodes;
    clsMove* const moveLimit = c_.Moves + MoveArraySize;
    const std::int32_t* const soul = c_.Soul;
    clsSimpleNode* n = e;
    clsMove* m = nullptr;
    int s = 0;

enter:
    n->SavedBoard = c_.Board;
    n->Best = n - 2 >= nodes ? (n - 2)->Best : ScoreNone;
    n->MoveCount = 0;
    n->Stage = 0;
    n->Current = nullptr;
    n->Entry = nullptr;
    if (TableEntries) {
        n->TableKey = c_.Board.TableKey();
        n->Entry = Table + (n->TableKey & (TableEntries - 1));
        const int parentBest = (n - 1)->Best;
        std::uint64_t hits = 0;
        int stored = 0;
        const bool cut = ProbeTT(*n->Entry, n->TableKey, depth, parentBest != ScoreNone, -parentBest,
                                 hits, stored);
        if (hits) Bump(c_.TableHits, hits);
        // A position of the game played so far: repeating it scores as the
        // history entry says, without a search below it.
        if (IsGameHistory(*n->Entry, n->TableKey, Game)) {
            Bump(c_.Repetitions);
            n->Best = n->Entry->score;
            goto leave;
        }
        if (cut) {
            n->Best = stored;
            if ((n - 1)->Current) (n - 1)->Current->Flags |= MOVE_CUT;
            goto leave;
        }
    }

next_stage:
    while (n->Stage <= 5) {
        c_.GenerateMoves(n->Stage);
        if (n->Current < c_.ListEnd(n)) goto next_move;
        ++n->Stage;
    }
    // All stages done.
    if (n->Legal == 0) n->Best = n->InCheck ? ScoreMated : ScoreStalemate;
    goto leave;

next_move:
    for (;;) {
        m = n->Current;
        if (m >= c_.ListEnd(n)) {
            ++n->Stage;
            goto next_stage;
        }
        if (!c_.MakeLegalMove(*n, *m, clsVelmoraCore::NeedsLegalityTest(*n, *m))) {
            m->Flags |= MOVE_SKIP;
            ++n->Current;
            continue;
        }
        Bump(c_.NodeCount);
        ++n->Legal;
        // Descend unless at the horizon, or when the move array could not hold
        // this node's list and a child's in full.
        if (n->Ply < depth && moveLimit - n->MoveList >= 2 * MaxNodeMoves) {
            if (n->Entry) MarkInPath(*n->Entry);
            c_.Board.SwitchSide();
            ++n;
            c_.CurrentNode = n;
            n->Legal = 0;
            goto enter;
        }
        s = HorizonScore(c_.Board, soul, n->SeventhRank, n->SecondRank, {n->PawnKey, n->EvalScore});
        goto score;
    }

score:
    m = n->Current;
    m->Score = static_cast<std::int16_t>(s);
    if (s > n->Best) {
        n->Best = s;
        if (n->Entry) StoreTT(*n->Entry, n->TableKey, s, depth - n->Ply);
        const int parentBest = (n - 1)->Best;
        if (parentBest != ScoreNone && s >= -parentBest) {
            c_.Board = n->SavedBoard;
            if ((n - 1)->Current) (n - 1)->Current->Flags |= MOVE_CUT;
            goto leave;
        }
        if (s >= ScoreWinFound) goto leave;
    }
    c_.Board = n->SavedBoard;
    ++n->Current;
    goto next_move;

leave:
    if (n == e || Stopped()) {
        for (clsSimpleNode* p = n; p >= e; --p)
            if (p->Entry) ClearInPath(*p->Entry);
        c_.CurrentNode = e;
        c_.Board = e->SavedBoard;
        return e->Best;
    }
    s = -n->Best;
    if (n->Entry) ClearInPath(*n->Entry);
    --n;
    c_.CurrentNode = n;
    goto score;
}

void clsVelmoraSearch::UseTableIfReady() {
    Table = nullptr;
    TableEntries = 0;
    if (!Share || Share->entries == 0) return;
    if (Share->PrepareForSearch()) {
        Table = Share->table;
        TableEntries = Share->entries;
        WritePendingHistory(Table, TableEntries);
        pendingHistory_.clear();
    } else if ((Table = Share->InterimTable()) != nullptr) {
        // The positions stay kept for the table.
        TableEntries = clsEngineShare::InterimEntries;
        WritePendingHistory(Table, TableEntries);
    }
}

void clsVelmoraSearch::MoveToTableIfReady() {
    if (!Share || Share->entries == 0 || Table == Share->table || !Share->TableReady()) return;
    Table = Share->table;
    TableEntries = Share->entries;
    WritePendingHistory(Table, TableEntries);
    pendingHistory_.clear();
}

clsTT* clsVelmoraSearch::RecordHistory(std::uint64_t key) {
    if (!Share || Share->entries == 0) return nullptr;
    // A table still being set up is left alone: the set-up writes its pages.
    if (!Share->TableReady()) {
        pendingHistory_.push_back(key);
        return nullptr;
    }
    WritePendingHistory(Share->table, Share->entries);
    pendingHistory_.clear();
    clsTT* slot = Share->Slot(key);
    WriteHistoryTT(*slot, key, Game);
    return slot;
}

void clsVelmoraSearch::WritePendingHistory(clsTT* table, std::uint64_t entries) {
    for (const std::uint64_t key : pendingHistory_) WriteHistoryTT(table[key & (entries - 1)], key, Game);
}

int clsVelmoraSearch::SearchFixedDepth(int depth, std::uint64_t& nodes) {
    c_.ResetSearch();
    c_.NodeCount = 0;
    c_.TableHits = 0;
    c_.Repetitions = 0;
    if (depth < 1) {
        nodes = 0;
        return 0;
    }
    c_.DepthLimit = depth < 128 ? depth : 128;
    UseTableIfReady();
    // The deepest node the stack holds.
    if (depth > NodeStackSize - 1) depth = NodeStackSize - 1;
    const int score = Search(depth);
    nodes = c_.NodeCount.load();
    return score;
}

}  // namespace trvChess
