#pragma once
// clsEngineVelmora: the own search engine. It holds its whole working memory
// inline (board, soul, move array, node stack, search state), evaluates under
// a soul, searches on its own thread, plays book moves and judges the game
// state. The rules (positions, moves, move text, perft) come from
// clsVelmoraBase.
#include <atomic>
#include <cstdint>

#include "chess/engines/game_result.h"
#include "chess/engines/search.h"
#include "chess/engines/souls.h"
#include "chess/engines/tt.h"
#include "chess/engines/velmora_base.h"
#include "torvbase/clstimer.h"

namespace trvChess {

inline constexpr char DefaultBookFile[] = "velmora.vbk";

class clsEngineVelmora : public clsVelmoraBase {
public:
    // share and owner may be null (no transposition table, no tournament game);
    // without loadBook the book file is left unread (a referee's board).
    clsEngineVelmora(clsEngineShare* share, const clsString& name, torvbase::clsTSafeOutput* output,
                     clsTourneyGame* owner = nullptr, bool loadBook = true);
    ~clsEngineVelmora() override;

    // Start-up keys, book (unless loadBook is false), start position; true
    // when the engine has a share.
    bool Init(torvbase::clsTSafeOutput* output, clsEngineShare* share, bool loadBook = true);

    // --- engine slots ---
    // Clears the stop flag, then starts the search thread (a stop asked for
    // after this call is never lost); a set-up of the table gives way to it
    // when tasks run short.
    bool Start() override;
    bool Run() override;
    // Sets the stop flag and waits for the search thread; true when it ended.
    bool Stop() override;
    bool ListBookEntries() override;
    bool ChooseBookMove() override;
    clsString Statistics(int elapsedMs) override;
    // Records min(depth, 128); the deepening does not consult it.
    int SetDepth(int depth) override;
    int CollectBookEntries(torvbase::clsPCollection<clsBookEntryExt>& list, bool generate) override;
    // Plays a coordinate move and records the new position as game history.
    bool PlayMoveText(const clsString& move) override;
    // A new position starts a new game: the history of earlier ones no longer
    // counts as repetitions.
    bool SetPositionText(const clsString& text) override;
    int SearchFixedDepth(int depth, std::uint64_t& nodes) override;
    clsString GetInfoLine() override;
    // The recorded move in the short form (e7e8=q) and its score; empty when
    // there is none or it was taken.
    clsString GetBestMove(bool markTaken, int& score) override;
    int GetParameterLimit() override { return SoulParameterLimit; }
    void CrossSouls(clsEngineInterface* partner) override;
    clsString SoulText() override;
    void ResetSoul() override;

    // --- souls ---
    void LoadSoul(const clsString& name);
    void ParseSoul(const clsString& line);
    void RandomSoul();

    // --- evaluation, search, result ---
    // Positional score of the board for Own at the current node.
    int Evaluate();
    int SearchRoot() { return search_.SearchRoot(); }
    int Search(int depth) { return search_.Search(depth); }
    void StoreBestMove(const clsMove* move) { bestMove_.Store(move); }
    // ResultFlags of the current position: unfinished, mate, stalemate or
    // insufficient material.
    int GameState();

    clsEngineShare* Share() const { return search_.Share; }
    int SearchDepth() const { return search_.IterationDepth.load(); }
    const clsBestMoveRecord& BestMoveRecord() const { return bestMove_; }

private:
    void SoulToEngine(const SoulValues& values);
    SoulValues SoulFromEngine() const;
    bool HasStartupKey(const char* key) const;
    void RandomPick();

    clsBestMoveRecord bestMove_{EngineMutex};
    clsVelmoraSearch search_{*this, bestMove_};
    torvbase::clsTimer searchTimer_;
    std::atomic<std::int64_t> searchStart_{0};
};

}  // namespace trvChess
