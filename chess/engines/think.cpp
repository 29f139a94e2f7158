// The search thread of the own engine and what it reports: the best move,
// the thinking line and the statistics.
#include <algorithm>

#include "chess/engines/engine_velmora.h"
#include "torvbase/platform/clock.h"
#include "torvbase/random.h"
#include "torvbase/text.h"

namespace trvChess {

using torvbase::clsString;
using torvbase::text::Decimal;

bool clsEngineVelmora::Start() {
    if (!IsRunning()) StopFlag = false;
    const auto start = [this] { return clsVelmoraBase::Start(); };
    // The table's set-up gives way to the search when tasks run short.
    return search_.Share ? search_.Share->StartGivingWay(start) : start();
}

// Deepens two plies at a time until stopped or a forced result shows; the
// book is tried first, a random pick may replace the result at the end.
bool clsEngineVelmora::Run() {
    if (Verbose) EngineMessage(" engine's running");
    bestMove_.Reset();
    NodeCount = 0;
    TableHits = 0;
    Repetitions = 0;
    searchTimer_.Restart();
    searchStart_ = searchTimer_.StartTime();

    const bool random = HasStartupKey("-random");
    const bool timed = HasStartupKey("-timed");
    const bool proportional = HasStartupKey("-proportional");
    int lastDepth = (random && !timed && !proportional) ? 2 : 127;
    int firstDepth = 2;
    if (SearchOptionValue > 0) firstDepth = lastDepth = std::min<int>(SearchOptionValue, 127);
    // A fixed depth ends the deepening there, with a last step of one ply when it is odd.
    const int fixedDepth = Depth;
    if (fixedDepth > 0) {
        lastDepth = std::min(lastDepth, fixedDepth);
        firstDepth = std::min(firstDepth, lastDepth);
    }

    // The node stack follows the side to move of the board as it is now (game
    // moves may have been played since the position was set).
    ResetSearch();

    if (SearchOption || !ChooseBookMove()) {
        search_.UseTableIfReady();
        const int legal = search_.PrepareRoot();
        if (legal == 0) return OwnKingAttacked();
        // A search stopped before its first root move is done still answers a
        // legal move: the first of the list, with no score yet.
        clsMove first = *CurrentNode->MoveList;
        first.Flags &= ~(MOVE_SKIP | MOVE_CUT | MOVE_MATE | MOVE_LOSING);
        first.Score = ScoreNone;
        bestMove_.Store(&first);
        if (Verbose) EngineMessage(clsString(" ") + Decimal(legal) + " moves to analyze");

        for (int d = firstDepth; d <= lastDepth;
             d = fixedDepth > 0 && d < lastDepth && d + 2 > lastDepth ? lastDepth : d + 2) {
            if (StopFlag) break;
            search_.IterationDepth = d;
            search_.MoveToTableIfReady();
            SearchRoot();
            clsSimpleNode* r = CurrentNode;
            SortMoves(r->MoveList, ListEnd(r), CompareByScore);
            const int moves = std::max(0, d / 2 - 1);
            bestMove_.SetResult(0, moves);
            const int score = bestMove_.Own().Score;
            if (score >= ScoreWinFound) {
                bestMove_.SetResult(MOVE_MATE, moves);
                if (Verbose) {
                    int ignored = 0;
                    EngineMessage(clsString("I'll win in ") + Decimal(moves) + " moves playing " +
                                  GetBestMove(false, ignored));
                }
                break;
            }
            if (score < ScoreLossFound) {
                bestMove_.SetResult(MOVE_LOSING, moves);
                if (Verbose) EngineMessage(clsString("I'll lose in ") + Decimal(moves) + " moves");
                break;
            }
            if (SearchOption) break;
        }
    }
    searchTimer_.Elapsed();

    if (random) RandomPick();
    if (Verbose) EngineMessage(" engine stopped");
    return true;
}

void clsEngineVelmora::RandomPick() {
    clsSimpleNode* r = CurrentNode;
    r->SavedBoard = Board;
    const int count = FilterLegal();
    if (count <= 0) return;
    clsMove* first = r->MoveList;
    if (HasStartupKey("-proportional")) {
        const clsString value = StartupKeys.Get("-proportional");
        const int percent = value.IsEmpty() ? 60 : value.ToInt(60);
        for (clsMove* m = first; m < ListEnd(r); ++m) {
            const int draw = static_cast<int>(RandomBelow(torvbase::NextRandom(), 100));
            if (draw <= percent && m->Score > -940) {
                StoreBestMove(m);
                return;
            }
        }
        return;
    }
    StoreBestMove(first + RandomBelow(torvbase::NextRandom(), static_cast<std::uint32_t>(count)));
}

clsString clsEngineVelmora::GetBestMove(bool markTaken, int& score) {
    clsMove m;
    if (!bestMove_.Take(m, markTaken)) return clsString();
    score = m.Score;
    return MoveToText(&m, false);
}

clsString clsEngineVelmora::GetInfoLine() {
    clsMove m;
    // No line before the first root move has a score.
    if (!bestMove_.Read(m) || (m.Flags & MOVE_SKIP) || m.Score == ScoreNone) return clsString();
    const int moves = static_cast<int>(m.Flags >> 24);
    std::int64_t score;
    if (m.Flags & MOVE_MATE)
        score = moves + 100000;
    else if (m.Flags & MOVE_LOSING)
        score = moves - 100000;
    else
        score = static_cast<std::int64_t>(m.Score * 100.0 / 105.0);
    const std::int64_t centiseconds = (torvbase::platform::ProcessClockMs() - searchStart_.load()) / 10;
    clsString line = Decimal(search_.IterationDepth.load());
    line += " ";
    line += Decimal(score);
    line += "  ";
    line += Decimal(centiseconds);
    line += " ";
    line += Decimal(NodeCount.load());
    line += " ";
    line += MoveToText(&m, true);
    return line;
}

clsString clsEngineVelmora::Statistics(int elapsedMs) {
    clsString text;
    const std::uint64_t nodes = NodeCount.load();
    if (elapsedMs != 0) {
        text = Decimal(elapsedMs);
        text += " ms ";
        text += Decimal(nodes / static_cast<std::uint64_t>(static_cast<std::int64_t>(elapsedMs)));
        text += " Knps";
    }
    if (nodes != 0) {
        const std::uint64_t hits = TableHits.load();
        text += ", TT hits: ";
        text += Decimal(hits);
        text += " ";
        text += clsString(static_cast<double>(hits) * 100.0 / static_cast<double>(nodes), 2);
        text += "%, Rept.Hits: ";
        text += Decimal(Repetitions.load());
    }
    return text;
}

}  // namespace trvChess
