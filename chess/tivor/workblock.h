// The Tivor work block: every piece of state of the Tivor core lives in one
// fixed-layout block, so any number of engines can exist side by side. The
// engine object and the core meet only through this block and TivorEntry; the
// offsets are part of that contract and are pinned by static_asserts below.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace trvChess {

// Pieces of one side: index 0 all pieces, then the kinds; index 4 holds the
// home squares that still carry a castling right (not part of "all").
enum TivorKind : std::uint64_t {
    TivorAll = 0,
    TivorPawns = 1,
    TivorKnights = 2,
    TivorBishops = 3,
    TivorCastle = 4,
    TivorRooks = 5,
    TivorQueens = 6,
    TivorKing = 7,
};

struct TivorHalf {
    std::uint64_t bb[8];
};

struct TivorBoard {
    TivorHalf own;  // side to move at the node
    TivorHalf opp;
};

// One ply of the non-recursive walk.
struct TivorNode {
    TivorHalf own;              // 0x00
    TivorHalf opp;              // 0x40
    std::uint64_t currentMove;  // 0x80 record index + 1 of the move being tried, 0 before the first
    std::uint64_t listStart;    // 0x88 record index of the first move of this node's list
    std::uint64_t unused90;     // 0x90
    std::uint64_t legalCount;   // 0x98 legal moves made here so far
    std::uint64_t flags;        // 0xA0 bit 0 colour to move (1 black), bit 1 below the root
    std::int64_t material;      // 0xA8 material balance for the side to move
    std::int64_t bestValue;     // 0xB0
    std::uint64_t genCount;     // 0xB8 move records generated here
    std::uint64_t unusedC0;     // 0xC0
    std::uint64_t checkers;     // 0xC8 number of pieces giving check
    std::uint64_t checkMask;    // 0xD0 squares a non-king move must land on
    std::uint64_t kingSafe;     // 0xD8 squares not touched by enemy king or knights
    std::uint64_t epSquare;     // 0xE0 square passed over by a double push made here
    std::int64_t pawnDir;       // 0xE8 +8 white to move, -8 black
    std::uint64_t plyMoves;     // 0xF0 per-ply legal move accumulator
    std::uint64_t ply;          // 0xF8
};

constexpr std::uint64_t TivorFlagBlack = 1;
constexpr std::uint64_t TivorFlagBelowRoot = 2;

// A generated move. Piece kinds are indices into the node's halves (0 = none).
struct TivorMove {
    std::uint64_t from;      // 0x00
    std::uint64_t piece;     // 0x08 kind of the moving piece in the own half
    std::uint64_t to;        // 0x10
    std::uint64_t captured;  // 0x18 kind captured in the opponent half, 0 for a quiet move
    std::uint64_t extra;     // 0x20 pawn: promotion kind or 0; king: castling rook squares
    std::int64_t material;   // 0x28 material change for the mover
    std::int64_t score;      // 0x30 ordering key, later the score
    std::uint64_t flags;     // 0x38
};

constexpr std::uint64_t TivorMoveTried = 1;
constexpr std::uint64_t TivorMoveIllegal = 2;

// Command word values.
constexpr std::uint64_t TivorCmdPerft = 1;
constexpr std::uint64_t TivorCmdSearch = 2;
constexpr std::uint64_t TivorCmdSetPosition = 4;
constexpr std::uint64_t TivorCmdGetPosition = 8;
constexpr std::uint64_t TivorCmdApplyMove = 0x10;
constexpr std::uint64_t TivorCmdStop = 0x80;

constexpr std::size_t TivorTextSize = 512;
constexpr std::size_t TivorMoveTextSize = 8;
constexpr std::size_t TivorNodeCount = 128;
constexpr std::size_t TivorMoveCapacity = 7896;
constexpr std::size_t TivorRootNode = 2;
constexpr std::int64_t TivorMaxDepth = 124;

struct alignas(64) TivorBlock {
    char text[TivorTextSize];           // 0x0
    std::uint64_t command;              // 0x200
    std::int64_t depth;                 // 0x208
    std::int64_t maxDepth;              // 0x210
    std::uint64_t movesMade;            // 0x218
    std::uint64_t reserved220;          // 0x220
    std::int64_t rootValue;             // 0x228
    char moveText[TivorMoveTextSize];   // 0x230
    std::uint64_t result;               // 0x238 1: no move matched, or no position set yet
    std::uint64_t bestMoveText;         // 0x240 packed text, first character in the low byte
    std::uint64_t nodeCount;            // 0x248
    std::int64_t bestScore;             // 0x250
    std::uint8_t reserved258[168];      // 0x258
    std::uint64_t plyCounts[128];       // 0x300
    std::int64_t params[23];            // 0x700
    std::uint64_t popCountInstruction;  // 0x7B8 1 when the processor counts bits itself (set by every command)
    std::uint8_t reserved7C0[0x4800 - 0x7C0];
    TivorNode node[TivorNodeCount];  // 0x4800
    std::uint8_t reservedC800[0x11200 - 0xC800];
    TivorMove moves[TivorMoveCapacity];  // 0x11200
    TivorMove bestMove;                  // 0x8C800
    std::uint64_t kingSteps[64];         // 0x8C840
    std::uint64_t knightJumps[64];       // 0x8CA40
    std::uint64_t reserved8CC40[64];     // 0x8CC40
    std::uint64_t diagReach[64];         // 0x8CE40
    std::uint64_t straightReach[64];     // 0x8D040
    std::uint64_t sideNeighbours[64];    // 0x8D240
    std::uint64_t diagBetween[64][64];   // 0x8D440 [to][from]
    std::uint64_t diagLine[64][64];      // 0x95440 [to][from]
    std::uint64_t fileLine[64];          // 0x9D440 the file through the square, the square excluded
    std::uint64_t upALine[64];           // 0x9D640 the diagonal running up towards a, the square excluded
    std::uint64_t upHLine[64];           // 0x9D840 the diagonal running up towards h, the square excluded
    std::uint8_t rankReach[8][64];       // 0x9DA40 [bit in rank][inner six squares of the rank]
    std::uint8_t reserved9DC40[0xADC40 - 0x9DC40];
    std::uint64_t straightBetween[64][64];  // 0xADC40 [to][from]
    std::uint64_t straightLine[64][64];     // 0xB5C40 [to][from]
    std::uint8_t reservedBDC40[0xCE440 - 0xBDC40];
    std::uint64_t singleSquare[64];   // 0xCE440
    std::uint64_t scratch[128];       // 0xCE640
    std::uint8_t reservedCEA40[256];  // 0xCEA40
    char output[65536];               // 0xCEB40
};

static_assert(sizeof(TivorNode) == 256);
static_assert(offsetof(TivorNode, currentMove) == 0x80);
static_assert(offsetof(TivorNode, flags) == 0xA0);
static_assert(offsetof(TivorNode, material) == 0xA8);
static_assert(offsetof(TivorNode, checkers) == 0xC8);
static_assert(offsetof(TivorNode, epSquare) == 0xE0);
static_assert(offsetof(TivorNode, ply) == 0xF8);
static_assert(sizeof(TivorMove) == 64);
static_assert(offsetof(TivorMove, material) == 0x28);
static_assert(offsetof(TivorMove, flags) == 0x38);

static_assert(sizeof(TivorBlock) == 0xDEB40);
static_assert(offsetof(TivorBlock, command) == 0x200);
static_assert(offsetof(TivorBlock, depth) == 0x208);
static_assert(offsetof(TivorBlock, maxDepth) == 0x210);
static_assert(offsetof(TivorBlock, movesMade) == 0x218);
static_assert(offsetof(TivorBlock, rootValue) == 0x228);
static_assert(offsetof(TivorBlock, moveText) == 0x230);
static_assert(offsetof(TivorBlock, result) == 0x238);
static_assert(offsetof(TivorBlock, bestMoveText) == 0x240);
static_assert(offsetof(TivorBlock, nodeCount) == 0x248);
static_assert(offsetof(TivorBlock, bestScore) == 0x250);
static_assert(offsetof(TivorBlock, plyCounts) == 0x300);
static_assert(offsetof(TivorBlock, params) == 0x700);
static_assert(offsetof(TivorBlock, popCountInstruction) == 0x7B8);
static_assert(offsetof(TivorBlock, node) == 0x4800);
static_assert(offsetof(TivorBlock, moves) == 0x11200);
static_assert(offsetof(TivorBlock, bestMove) == 0x8C800);
static_assert(offsetof(TivorBlock, kingSteps) == 0x8C840);
static_assert(offsetof(TivorBlock, knightJumps) == 0x8CA40);
static_assert(offsetof(TivorBlock, diagReach) == 0x8CE40);
static_assert(offsetof(TivorBlock, straightReach) == 0x8D040);
static_assert(offsetof(TivorBlock, sideNeighbours) == 0x8D240);
static_assert(offsetof(TivorBlock, diagBetween) == 0x8D440);
static_assert(offsetof(TivorBlock, diagLine) == 0x95440);
static_assert(offsetof(TivorBlock, fileLine) == 0x9D440);
static_assert(offsetof(TivorBlock, rankReach) == 0x9DA40);
static_assert(offsetof(TivorBlock, straightBetween) == 0xADC40);
static_assert(offsetof(TivorBlock, straightLine) == 0xB5C40);
static_assert(offsetof(TivorBlock, singleSquare) == 0xCE440);
static_assert(offsetof(TivorBlock, scratch) == 0xCE640);
static_assert(offsetof(TivorBlock, output) == 0xCEB40);

// Evaluation parameter slots (indices into TivorBlock::params).
enum TivorParam : int {
    TivorParamPawn = 0,
    TivorParamKnight = 1,
    TivorParamBishop = 2,
    TivorParamRook = 3,
    TivorParamQueen = 4,
    TivorParamCentre = 5,
    TivorParamEdge = 6,
    TivorParamCastling = 7,
    TivorParamPawnPair = 10,
    TivorParamSeventhRook = 11,
    TivorParamSixthPawn = 14,
    TivorParamStalemate = 21,
    TivorParamMobility = 22,
};

// Fields that another thread reads or writes while a search runs are accessed
// through these (one aligned 64-bit access each, relaxed order).
inline std::uint64_t TivorLoad(const std::uint64_t& field) {
    return std::atomic_ref<std::uint64_t>(const_cast<std::uint64_t&>(field))
        .load(std::memory_order_relaxed);
}
inline std::int64_t TivorLoad(const std::int64_t& field) {
    return std::atomic_ref<std::int64_t>(const_cast<std::int64_t&>(field))
        .load(std::memory_order_relaxed);
}
inline void TivorStore(std::uint64_t& field, std::uint64_t value) {
    std::atomic_ref<std::uint64_t>(field).store(value, std::memory_order_relaxed);
}
inline void TivorStore(std::int64_t& field, std::int64_t value) {
    std::atomic_ref<std::int64_t>(field).store(value, std::memory_order_relaxed);
}

// Size of a TivorBlock in bytes.
std::uint64_t TivorBlockSize();

// Runs the command named by the block's command word on the calling thread.
void TivorEntry(TivorBlock* block);

// Steps shared by every command.
void TivorSetDefaults(TivorBlock& b);
void TivorClearCounts(TivorBlock& b);

}  // namespace trvChess
