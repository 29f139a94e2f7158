#pragma once
// The rules core of the own engine: the current board, the move array, the node
// stack, move generation, making moves, positions and moves as text, and perft.
//
// Everything here is plain data and non-virtual code; no operation allocates in
// the generation / make / perft paths. The own engine object derives from this
// class (through clsVelmoraBase) and adds search, evaluation, souls and book.
//
// Conventions for code that walks the node stack (search, perft):
// - CurrentNode points at the node being worked on; node 0 is a sentinel whose
//   Current describes the move that led to the root (SetupRoot), node 1 is the root.
// - Before generating at a node, copy Board into the node's SavedBoard; a move is
//   taken back by copying SavedBoard back into Board.
// - After MakeMove, hand the move over with Board.SwitchSide(), set the node's
//   Current to the move (the generator finds en passant through it) and step to
//   CurrentNode + 1.
// - A move needs the king test only when NeedsLegalityTest says so; MakeLegalMove,
//   IsLegal and ForEachLegalMove make it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chess/engines/bitboards/tables.h"
#include "chess/engines/board.h"
#include "chess/engines/movetext.h"
#include "chess/engines/searchnode.h"

namespace trvChess {

inline constexpr int MoveArraySize = 12801;
inline constexpr int NodeStackSize = 128;
// Most pseudo-legal moves one node can produce (64 men, 27 targets each), plus the end slot.
inline constexpr int MaxNodeMoves = 64 * 27 + 1;
// Deepest perft the node stack holds: node 0 is the sentinel and the deepest
// node needs the next node's list start.
inline constexpr int MaxPerftDepth = NodeStackSize - 2;

// What a position text carries besides the board.
struct FenExtras {
    int HalfMoveClock = -1;                                          // -1: not in the text
    int FullMoveNumber = -1;                                         // -1: not in the text
    std::vector<std::pair<std::string, std::string>> EpdOperations;  // in text order
};

class clsVelmoraCore {
public:
    clsVelmoraCore();
    clsVelmoraCore(const clsVelmoraCore&) = delete;
    clsVelmoraCore& operator=(const clsVelmoraCore&) = delete;

    // --- search state shared with the search ---
    bool SearchOption = false;
    std::int32_t SearchOptionValue = 0;
    std::atomic<std::uint64_t> NodeCount{0};
    std::atomic<std::uint64_t> TableHits{0};
    std::atomic<std::uint64_t> Repetitions{0};
    std::int32_t IterationDepth = 0;
    std::int32_t Soul[16] = {};  // Soul[2] is the castling bonus added by MakeMove

    clsBoard Board{};
    clsMove* WritePos = nullptr;
    clsMove Template;
    clsMove Moves[MoveArraySize];
    clsSimpleNode Nodes[NodeStackSize + 1];  // one spare node ends the deepest list
    clsSimpleNode* CurrentNode = nullptr;
    clsSimpleNode* FirstNode = nullptr;

    std::int32_t DepthLimit = 128;
    std::atomic<bool> StopFlag{false};
    bool DivideFlag = false;
    // Receives the divide lines of Perft ("Ng1-h3 20").
    std::function<void(const std::string&)> DivideSink;

    // --- node stack (searchnode.cpp) ---
    clsSimpleNode* ResetSearch();
    clsSimpleNode* SetupRoot();

    // --- generation and making moves (movegen.cpp) ---
    // Appends the moves of a stage (-1 all, 0..5 staged) to the current node's list;
    // returns the node's MoveCount.
    int GenerateMoves(int stage);
    // Drops the illegal moves of the current node's list; needs the node's SavedBoard.
    int FilterLegal();
    void MakeMove(const clsMove& m);
    void SetEnPassant(const clsMove& m);
    // Whether the lowest square of the set is attacked by the side not to move (h1 for none).
    bool IsAttacked(u64 squares) const;
    // Whether a generated move of the node can leave the own king attacked.
    static bool NeedsLegalityTest(const clsSimpleNode& node, const clsMove& m) {
        return node.InCheck || (m.From & node.PinMask) || (m.Flags & MOVE_EN_PASSANT);
    }
    // Whether the own king stands attacked (after MakeMove: whether the move left it so).
    bool OwnKingAttacked() const { return IsAttacked(Board.Kings & Board.Own); }
    // Makes a generated move of node n, whose SavedBoard holds the board, and keeps it
    // when it leaves the own king safe (or needs no test); else takes it back and
    // answers false.
    bool MakeLegalMove(const clsSimpleNode& n, const clsMove& m, bool test = true) {
        MakeMove(m);
        if (!test || !OwnKingAttacked()) return true;
        Board = n.SavedBoard;
        return false;
    }
    // Whether a generated move of node n is legal; the board is left as it was.
    bool IsLegal(const clsSimpleNode& n, const clsMove& m) {
        MakeMove(m);
        const bool legal = !OwnKingAttacked();
        Board = n.SavedBoard;
        return legal;
    }
    // Calls f(move) for each legal move of node n's list while the move stands
    // made (its side still to move); the board is taken back after each call.
    template <class F>
    void ForEachLegalMove(clsSimpleNode& n, F&& f) {
        for (clsMove* m = n.MoveList; m < ListEnd(&n); ++m) {
            if (!MakeLegalMove(n, *m)) continue;
            f(*m);
            Board = n.SavedBoard;
        }
    }
    // Plays a legal game move given by its squares; promotion letter N/B/S/R/Q/M (any case).
    bool PlayMove(u64 from, u64 to, char promotion);
    void CountMaterial();

    bool AddCapture(u64 to);
    void ExpandPromotions();
    void AddCastle(u64 rookSquare);

    // --- perft (perft.cpp) ---
    std::uint64_t Perft(int depth, bool divide);
    std::uint64_t PerftRecursive(int remaining);
    template <class C>
    std::uint64_t CountLeafMoves();

    // --- positions as text (fen.cpp) ---
    // Lenient FEN / EPD reader: never fails; the empty text is the start position.
    bool SetPositionFen(std::string_view text, FenExtras* extras = nullptr);
    // The first four FEN fields.
    std::string GetPositionFen() const;

    // --- move text (movetext.cpp) ---
    static std::string SquareName(u64 square);
    // 0 unless the text starts with a file letter a-h and a rank digit 1-8.
    static u64 SquareFromText(std::string_view text);
    std::string MoveToText(const clsMove* move, bool longForm) const;
    std::string MoveDebugLine(const clsMove* move) const;
    std::vector<std::string> ListMoves() const;
    std::string RootMovesText();
    std::string MatchMoveText(std::string_view pattern);
    std::string ParseMoveText(std::string_view text, bool generate);
    // Reads a move text as ParseMoveText does and plays the move (as
    // PlayMove), the root moves listed once for both; its coordinate text,
    // empty (nothing played) when no legal move fits.
    std::string PlayMoveFromText(std::string_view text);
    // The root move that MatchMoveText takes, after listing the root moves.
    clsMove* FindRootMove(std::string_view pattern);
    // The first root move not marked illegal whose long text fits the
    // pattern and that is legal; the illegal ones met are marked.
    clsMove* FirstLegalFit(std::string_view pattern);

    // The end of the current node's list.
    clsMove* ListEnd(const clsSimpleNode* node) const { return (node + 1)->MoveList; }

private:
    void Emit(u64 to) {
        *WritePos++ = clsMove{Template.Flags, Template.Value, Template.Score, Template.From, to, 0};
    }
    void GenKingCaptures();
    void GenKingMoves();
    void GenKnightCaptures();
    void GenKnightMoves();
    void GenPawnCaptures();
    void GenPawnMoves();
    template <bool Captures, int Lines, int... Rays>
    void GenSliding(int code, u64 men);
    void GenDiagonalCaptures(int code, u64 men);
    void GenDiagonalMoves(int code, u64 men);
    void GenStraightCaptures(int code, u64 men);
    void GenStraightMoves(int code, u64 men);
    void GenCastles();
};

}  // namespace trvChess
