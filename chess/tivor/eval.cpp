/*
 * Turns a node into one signed score from the side of n.own, starting from the material stored in
 * the node and then adding and subtracting weighted bit counts. The weights all come from the
 * block's params. TivorMaterial makes the full recount, while TivorEvaluate takes n.material as it
 * stands, so that field must be set before the call.
 */
#include "chess/tivor/eval.h"

#include "chess/tivor/bits.h"

namespace trvChess {

namespace {

// Files c to f on ranks 4 and 5.
constexpr std::uint64_t Centre = 0x3C3C000000ULL;
constexpr std::uint64_t Edge = 0xFF818181818181FFULL;

std::int64_t SideMaterial(const TivorBlock& b, const TivorHalf& h) {
    const std::int64_t* p = b.params;
    return TivorCount(h.bb[TivorPawns]) * p[TivorParamPawn] +
           TivorCount(h.bb[TivorKnights]) * p[TivorParamKnight] +
           TivorCount(h.bb[TivorBishops]) * p[TivorParamBishop] +
           TivorCount(h.bb[TivorRooks]) * p[TivorParamRook] +
           TivorCount(h.bb[TivorQueens]) * p[TivorParamQueen];
}

}  // namespace

std::int64_t TivorMaterial(const TivorBlock& b, const TivorNode& n) {
    return SideMaterial(b, n.own) - SideMaterial(b, n.opp);
}

std::int64_t TivorEvaluate(const TivorBlock& b, const TivorNode& n) {
    const std::int64_t* p = b.params;
    const std::uint64_t* own = n.own.bb;
    const std::uint64_t* opp = n.opp.bb;
    const bool black = (n.flags & TivorFlagBlack) != 0;
    // Ranks are seen from the mover's side: Black's seventh is rank 2 and its sixth is rank 3.
    const std::uint64_t seventh = black ? 0xFF00ULL : 0x00FF000000000000ULL;
    const std::uint64_t sixth = black ? 0xFF0000ULL : 0xFF0000000000ULL;
    const std::uint64_t pawns = own[TivorPawns];

    std::int64_t v = n.material;
    // The product is halved, not the weight: 31 moves at weight 3 give 93 >> 1 = 46.
    v += (static_cast<std::int64_t>(n.genCount) * p[TivorParamMobility]) >> 1;
    v += p[TivorParamSeventhRook] * TivorCount(own[TivorRooks] & seventh);
    v += p[TivorParamSixthPawn] * TivorCount(pawns & sixth);
    v -= p[TivorParamPawnPair] * TivorCount(pawns & (pawns >> 3));
    v += p[TivorParamCentre] * (TivorCount(own[TivorAll] & Centre) - TivorCount(opp[TivorAll] & Centre));
    const std::uint64_t ownMinor = own[TivorKnights] | own[TivorBishops];
    const std::uint64_t oppMinor = opp[TivorKnights] | opp[TivorBishops];
    v -= p[TivorParamEdge] * (TivorCount(ownMinor & Edge) - TivorCount(oppMinor & Edge));
    return v;
}

}  // namespace trvChess
