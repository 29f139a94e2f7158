#include "chess/tivor/search.h"

#include "chess/tivor/eval.h"
#include "chess/tivor/movegen.h"
#include "chess/tivor/movetext.h"

namespace trvChess {

namespace {

// The walk is a loop over the node stack: entering a child moves to the next
// node, returning moves back. Each node keeps its own board, list and best
// value, so no recursion is needed. The search is fail-hard: a node starts
// from the best value of the node two below (same side to move), and a move
// that the parent can no longer accept ends the node with a cut value.
enum class Step { Enter,
                  Choose,
                  Score,
                  Done,
                  End };

// Result of one walk: whether a stop request unwound it.
struct WalkResult {
    bool stopped = false;
};

inline void Restore(TivorBlock& b, std::size_t ni) {
    TivorNode& n = b.node[ni];
    const TivorNode& p = b.node[ni - 1];
    n.own = p.opp;
    n.opp = p.own;
    n.material = -p.material;
}

// Next record to try at node n, or null when none is left.
inline TivorMove* Choose(TivorBlock& b, TivorNode& n, bool searchMode) {
    TivorMove* first = &b.moves[n.listStart];
    const std::uint64_t count = n.genCount;
    if (!searchMode) {
        const std::uint64_t next = n.currentMove == 0 ? 0 : n.currentMove - n.listStart;
        return next < count ? first + next : nullptr;
    }
    TivorMove* best = nullptr;
    std::int64_t bestKey = -50001;
    for (std::uint64_t i = 0; i < count; ++i) {
        TivorMove& m = first[i];
        if ((m.flags & (TivorMoveTried | TivorMoveIllegal)) == 0 && m.score > bestKey) {
            best = &m;
            bestKey = m.score;
        }
    }
    if (best) best->flags |= TivorMoveTried;
    return best;
}

WalkResult Walk(TivorBlock& b, bool searchMode, std::int64_t r, Step step) {
    WalkResult result;
    std::size_t ni = TivorRootNode;
    std::int64_t v = 0;
    const std::int64_t stalemate = b.params[TivorParamStalemate];
    for (;;) {
        switch (step) {
            case Step::Enter: {
                TivorNode& n = b.node[ni];
                n.bestValue = b.node[ni - 2].bestValue;
                Restore(b, ni);
                // The last ply of a count is counted without making its moves.
                if (!searchMode && r == 1 && TivorCountLeafMoves(b, ni)) {
                    step = Step::Done;
                    break;
                }
                TivorGenerateMoves(b, ni);
                step = n.genCount == 0 ? Step::Done : Step::Choose;
                break;
            }
            case Step::Choose: {
                TivorNode& n = b.node[ni];
                TivorMove* m = Choose(b, n, searchMode);
                if (m == nullptr) {
                    step = Step::Done;
                    break;
                }
                n.currentMove = static_cast<std::uint64_t>(m - b.moves) + 1;
                TivorMakeMove(b, n, *m);
                if (TivorIsIllegal(b, ni, *m)) {
                    m->flags = TivorMoveIllegal;
                    m->score = TivorIllegalScore;
                    Restore(b, ni);
                    break;
                }
                ++n.legalCount;
                // A child whose list might not fit the move area is not
                // entered: the move is treated as a leaf.
                const bool room =
                    b.node[ni + 1].listStart + TivorMaxNodeMoves <= TivorMoveCapacity;
                if (r - 1 > 0 && room) {
                    ++ni;
                    --r;
                    step = Step::Enter;
                } else if (!searchMode) {
                    Restore(b, ni);
                } else {
                    TivorStore(b.nodeCount, TivorLoad(b.nodeCount) + 1);
                    v = TivorEvaluate(b, n);
                    step = Step::Score;
                }
                break;
            }
            case Step::Score: {
                TivorNode& n = b.node[ni];
                b.moves[n.currentMove - 1].score = v;
                step = Step::Choose;
                if (v > n.bestValue) {
                    n.bestValue = v;
                    if (-v <= b.node[ni - 1].bestValue) {
                        n.bestValue = TivorCutValue;
                        step = Step::Done;
                    } else if (v >= TivorDecisive) {
                        step = Step::Done;
                    }
                }
                if (step == Step::Choose) Restore(b, ni);
                break;
            }
            case Step::Done: {
                TivorNode& n = b.node[ni];
                n.plyMoves += n.legalCount;
                if (n.legalCount == 0)
                    n.bestValue = n.checkMask == TivorAllSquares ? stalemate : TivorMatedScore;
                const std::int64_t childBest = n.bestValue;
                --ni;
                ++r;
                if (b.node[ni].flags & TivorFlagBelowRoot) {
                    step = Step::End;
                } else if (TivorLoad(b.command) & TivorCmdStop) {
                    result.stopped = true;  // the parent is done as well
                } else if (!searchMode) {
                    Restore(b, ni);
                    step = Step::Choose;
                } else {
                    v = -childBest;
                    step = Step::Score;
                }
                break;
            }
            case Step::End:
                return result;
        }
    }
}

void EndStep(TivorBlock& b, std::int64_t d) {
    b.rootValue = b.node[TivorRootNode].bestValue;
    for (std::int64_t i = 0; i < d && i < 128; ++i) b.plyCounts[i] = b.node[TivorRootNode + i].plyMoves;
}

// Whether a root record is legal on the position (the root is restored).
bool RootMoveIsLegal(TivorBlock& b, const TivorMove& m) {
    Restore(b, TivorRootNode);
    TivorMakeMove(b, b.node[TivorRootNode], m);
    const bool illegal = TivorIsIllegal(b, TivorRootNode, m);
    Restore(b, TivorRootNode);
    return !illegal;
}

void PublishBest(TivorBlock& b, const TivorMove& m, std::int64_t score) {
    b.bestMove = m;
    TivorStore(b.bestMoveText, TivorMoveText(m));
    TivorStore(b.bestScore, score);
}

// A search stopped before its first iteration completed still leaves a move:
// the best of the root moves searched so far, else the first legal one.
void PublishFallback(TivorBlock& b, bool rootMoveInFlight) {
    const TivorNode& root = b.node[TivorRootNode];
    const TivorMove* first = &b.moves[root.listStart];
    const TivorMove* best = nullptr;
    for (std::uint64_t i = 0; i < root.genCount; ++i) {
        const TivorMove& m = first[i];
        const bool inFlight = rootMoveInFlight && root.currentMove == root.listStart + i + 1;
        if ((m.flags & TivorMoveTried) && !(m.flags & TivorMoveIllegal) && !inFlight &&
            (best == nullptr || m.score > best->score))
            best = &m;
    }
    if (best) {
        PublishBest(b, *best, best->score);
        return;
    }
    for (std::uint64_t i = 0; i < root.genCount; ++i) {
        if (!(first[i].flags & TivorMoveIllegal) && RootMoveIsLegal(b, first[i])) {
            PublishBest(b, first[i], 0);
            return;
        }
    }
}

}  // namespace

void TivorInitNodes(TivorBlock& b) {
    const std::uint64_t rootColour = b.node[TivorRootNode].flags & TivorFlagBlack;
    for (std::size_t i = TivorRootNode; i < TivorNodeCount; ++i) {
        TivorNode& n = b.node[i];
        const std::uint64_t colour = rootColour ^ ((i - TivorRootNode) & 1);
        n.flags = colour;
        n.pawnDir = colour ? -8 : 8;
        n.ply = i - TivorRootNode;
        n.checkMask = TivorAllSquares;
        n.kingSafe = TivorAllSquares;
        n.checkers = 0;
        n.bestValue = TivorNoValue;
    }
}

bool TivorSearch(TivorBlock& b, bool searchMode, std::int64_t d) {
    TivorInitNodes(b);
    bool stopped = false;
    b.plyCounts[0] = 0;
    b.movesMade = 0;
    TivorStore(b.nodeCount, 0);
    if (d >= 1) {
        if (d >= TivorMaxDepth) {
            d = TivorMaxDepth;
            TivorStore(b.depth, d);
        }
        b.node[TivorRootNode].listStart = 0;
        stopped = Walk(b, searchMode, d, Step::Enter).stopped;
    }
    EndStep(b, d);
    return stopped;
}

void TivorSortRoot(TivorBlock& b) {
    const TivorNode& root = b.node[TivorRootNode];
    TivorMove* list = &b.moves[root.listStart];
    const std::uint64_t count = root.genCount;
    for (std::uint64_t i = 0; i + 1 < count;) {
        if (list[i].score >= list[i + 1].score) {
            ++i;
            continue;
        }
        const TivorMove t = list[i];
        list[i] = list[i + 1];
        list[i + 1] = t;
        if (i > 0) --i;
    }
}

namespace {

void Deepen(TivorBlock& b) {
    b.bestMove = TivorMove{};
    TivorStore(b.bestScore, 0);
    TivorStore(b.depth, 2);

    bool unwound = TivorSearch(b, true, 2);
    bool stopped = unwound || (TivorLoad(b.command) & TivorCmdStop) != 0;
    bool completed = false;
    std::int64_t depth = 2;
    const std::int64_t maxDepth = b.maxDepth;
    // Deeper iterations would run past the node stack.
    const std::int64_t limit = maxDepth == 0 || maxDepth > 126 ? 126 : maxDepth;

    while (!stopped) {
        TivorSortRoot(b);
        TivorNode& root = b.node[TivorRootNode];
        TivorMove* list = &b.moves[root.listStart];
        for (std::uint64_t i = 0; i < root.genCount; ++i) list[i].flags &= ~TivorMoveTried;
        if (root.genCount == 0 || (list[0].flags & TivorMoveIllegal)) return;
        PublishBest(b, list[0], list[0].score);
        completed = true;
        if (list[0].score >= TivorDecisive || list[0].score <= -TivorDecisive) return;

        root.legalCount = 0;
        root.bestValue = TivorNoValue;
        depth += 2;
        TivorStore(b.depth, depth);
        if (depth >= limit - 1) return;
        // The root keeps its records and their scores: best first now.
        unwound = Walk(b, true, depth, Step::Choose).stopped;
        stopped = unwound || (TivorLoad(b.command) & TivorCmdStop) != 0;
        EndStep(b, depth);
    }
    if (!completed) PublishFallback(b, unwound);
}

}  // namespace

void TivorSearchCommand(TivorBlock& b) {
    Deepen(b);
    // A walk that a stop unwound, or that ended on a decisive root move,
    // leaves that move made on the root's board: the position is the one set.
    Restore(b, TivorRootNode);
}

const TivorMove* TivorFindMoveText(TivorBlock& b) {
    TivorStore(b.depth, 1);
    TivorSearch(b, false, 1);

    // Characters after the terminator are not part of the text.
    const auto at = [&](std::size_t i) -> char {
        for (std::size_t j = 0; j < i; ++j)
            if (b.moveText[j] == '\0') return '\0';
        return i < TivorMoveTextSize ? b.moveText[i] : '\0';
    };
    const std::uint64_t from = TivorTextSquare(at(0), at(1));
    const std::uint64_t to = TivorTextSquare(at(2), at(3));
    if (from == 0 || to == 0) return nullptr;
    const TivorNode& root = b.node[TivorRootNode];
    std::uint64_t promo = 0;
    if ((from & root.own.bb[TivorPawns]) && at(4) != '\0') {
        switch (at(4)) {
            case 'q': promo = TivorQueens; break;
            case 'r': promo = TivorRooks; break;
            case 'b': promo = TivorBishops; break;
            case 'n': promo = TivorKnights; break;
            default: break;
        }
    }
    const TivorMove* list = &b.moves[root.listStart];
    for (std::uint64_t i = 0; i < root.genCount; ++i) {
        const TivorMove& m = list[i];
        // A record that leaves the own king attacked is never played.
        if (m.from == from && m.to == to && (promo == 0 || m.extra == promo) &&
            !(m.flags & TivorMoveIllegal))
            return &m;
    }
    return nullptr;
}

void TivorSetParentNode(TivorBlock& b) {
    TivorNode& root = b.node[TivorRootNode];
    TivorNode& below = b.node[1];
    below.own = root.opp;
    below.opp = root.own;
}

void TivorRootMake(TivorBlock& b, const TivorMove& move) {
    // Node 1 keeps the position after the move seen from the mover, the
    // root the same board from the other side.
    const TivorMove m = move;
    TivorNode& root = b.node[TivorRootNode];
    TivorNode& below = b.node[1];
    Restore(b, TivorRootNode);
    TivorMakeMove(b, root, m);
    below.own = root.own;
    below.opp = root.opp;
    below.material = root.material;
    below.epSquare = root.epSquare;
    root.own = below.opp;
    root.opp = below.own;
    root.material = -below.material;
    root.flags ^= TivorFlagBlack;
    TivorInitNodes(b);
}

void TivorApplyMoveText(TivorBlock& b) {
    const TivorMove* match = TivorFindMoveText(b);
    if (match == nullptr) {
        b.result = 1;
        return;
    }
    TivorRootMake(b, *match);
    b.result = 0;
}

}  // namespace trvChess
