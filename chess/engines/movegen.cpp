// The core (its tables and the start position), move generation, the attack
// test and making moves.
//
// Sets are walked from the lowest bit upwards. Sliding men are expanded ray by
// ray: the nearest man on a ray that runs towards higher bits is the lowest bit
// of (ray & occupied), on a ray towards lower bits the highest one; the squares
// in front of that blocker are the ray minus the blocker's own ray beyond it.

#include <bit>

#include "chess/engines/attacks.h"
#include "chess/engines/engine_interface.h"
#include "chess/engines/velmora_core.h"
#include "chess/engines/zobrist.h"

namespace trvChess {

namespace {

// The empty squares between sq and the first blocker on the ray (or the edge).
inline u64 RayTargets(int ray, int sq, u64 occupied) {
    // Bit 0 is h1 and bit 7 is a1, so a shift left by 1 goes towards the a-file and by 8 up a
    // rank. When a blocker is found, its own ray and its own bit are cut off, so captures have to
    // be generated elsewhere.
    const u64 line = LineTable[ray][sq];
    const u64 b = line & occupied;
    if (!b) return line;
    const u64 blocker = RayRunsUp(ray) ? LowestBit(b) : HighestBit(b);
    return line & ~(LineTable[ray][std::countr_zero(blocker)] | blocker);
}

// Castling-square terms of the Zobrist key: castle squares occupied by a man.
inline u64 CastleTerms(const clsBoard& b) {
    u64 key = 0;
    // The colour picks the table row, so the men are split by colour here and not by side to move.
    // Kind 8 keeps these terms apart from those of the men themselves.
    const u64 men[2] = {b.WhiteMen(), b.BlackMen()};
    for (int c = 0; c < 2; ++c)
        for (u64 set = b.CastleSquares & men[c]; set; set &= set - 1)
            key ^= ZobristTable[ZobristIndex(std::countr_zero(set), 8, c)];
    return key;
}

// Expects one square. The result indexes PieceValue and goes into bits 4 to 7 of a move's flags;
// an empty square gives PIECE_NONE.
inline int CapturedCode(const clsBoard& b, u64 sq) {
    if (b.Pawns & sq) return PIECE_PAWN;
    if (b.Knights & sq) return PIECE_KNIGHT;
    if (b.Bishops & sq) return PIECE_BISHOP;
    if (b.Rooks & sq) return PIECE_ROOK;
    if (b.Queens & sq) return PIECE_QUEEN;
    if (b.Kings & sq) return PIECE_KING;
    return PIECE_NONE;
}

}  // namespace

// The tables are filled before the start position is loaded, and the ready flag keeps the bitboard
// tables from being built again once that has succeeded.
clsVelmoraCore::clsVelmoraCore() {
    InitZobristTable();
    if (!BitboardTablesReady) BitboardTablesReady = InitBitboardTables();
    WritePos = &Moves[1];
    SetPositionFen(StartFen);
}

// Template must already hold the moving man's From and code. The captured code and value are
// patched in for one Emit and then taken out again, so that the next quiet move from the same
// template does not look like a capture. Returns false, writing nothing, when no enemy man stands
// on the square.
bool clsVelmoraCore::AddCapture(u64 to) {
    if (!(to & Board.Other)) return false;
    const int c = CapturedCode(Board, to);
    const std::uint32_t flags = Template.Flags;
    Template.Flags = (flags & ~0xF0u) | (static_cast<std::uint32_t>(c) << 4);
    Template.Value = static_cast<std::int16_t>(PieceValue[c]);
    Emit(to);
    Template.Flags = flags;
    Template.Value = 0;
    return true;
}

// Turns the pawn move just written into four promotions, so it must be called directly after that
// move is emitted. The list grows by three entries.
void clsVelmoraCore::ExpandPromotions() {
    clsMove& q = WritePos[-1];
    const int captured = q.Captured();
    const std::int16_t base = static_cast<std::int16_t>(PieceValue[captured]);
    static constexpr int kOrder[4] = {PIECE_QUEEN, PIECE_KNIGHT, PIECE_BISHOP, PIECE_ROOK};
    // The first promotion overwrites the slot q refers to, so the other three are built from this
    // copy.
    const clsMove proto = q;
    clsMove* slot = &q;
    for (int code : kOrder) {
        *slot = proto;
        slot->Flags = (proto.Flags & ~0xF00u) | (static_cast<std::uint32_t>(code) << 8);
        // A capturing promotion is worth the captured man plus the gain of the new piece; both end
        // up in Material through MakeMove.
        slot->Value = static_cast<std::int16_t>(base + PromotionGain[code]);
        ++slot;
    }
    WritePos = slot;
}

// Works for no king or several kings as well as for one. Steps onto attacked squares are generated
// too and are left to the legality test.
void clsVelmoraCore::GenKingCaptures() {
    Template.Flags = PIECE_KING;
    for (u64 kings = Board.Kings & Board.Own; kings; kings &= kings - 1) {
        const u64 k = LowestBit(kings);
        Template.From = k;
        for (u64 t = KingAttacks[std::countr_zero(k)] & Board.Other; t; t &= t - 1) AddCapture(LowestBit(t));
    }
}

void clsVelmoraCore::GenKingMoves() {
    Template.Flags = PIECE_KING;
    for (u64 kings = Board.Kings & Board.Own; kings; kings &= kings - 1) {
        const u64 k = LowestBit(kings);
        Template.From = k;
        for (u64 t = KingAttacks[std::countr_zero(k)] & ~Board.Occupied; t; t &= t - 1) Emit(LowestBit(t));
    }
}

void clsVelmoraCore::GenKnightCaptures() {
    Template.Flags = PIECE_KNIGHT;
    for (u64 men = Board.Knights & Board.Own; men; men &= men - 1) {
        const u64 s = LowestBit(men);
        Template.From = s;
        for (u64 t = KnightAttacks[std::countr_zero(s)] & Board.Other; t; t &= t - 1) AddCapture(LowestBit(t));
    }
}

void clsVelmoraCore::GenKnightMoves() {
    Template.Flags = PIECE_KNIGHT;
    for (u64 men = Board.Knights & Board.Own; men; men &= men - 1) {
        const u64 s = LowestBit(men);
        Template.From = s;
        for (u64 t = KnightAttacks[std::countr_zero(s)] & ~Board.Occupied; t; t &= t - 1) Emit(LowestBit(t));
    }
}

// En passant comes first, then captures towards either side. Moves are pseudo-legal: whether the
// own king is left attacked is not looked at here.
void clsVelmoraCore::GenPawnCaptures() {
    Template.Flags = PIECE_PAWN;
    const u64 P = Board.Pawns & Board.Own;
    if (!P) return;

    // En passant through the double push that led to this node.
    const clsMove* last = (CurrentNode - 1)->Current;
    if (last && (last->Flags & MOVE_DOUBLE_PUSH)) {
        const u64 t = last->To;
        // One formula serves both colours, because the mask keeps ranks 3 and 6. For e2e4, bits 11
        // and 27 shift to 3 and 19, and 19 (e3) stays; for e7e5, bits 51 and 35 shift to 43 and
        // 27, and 43 (e6) stays.
        const u64 e = ((last->From | t) >> 8) & 0x0000FF0000FF0000ULL;
        if (e && (t & Board.Pawns & Board.Other) && !(e & Board.Occupied)) {
            // The takers stand beside the pushed pawn. The file masks stop the shift from wrapping
            // round to the other edge of a neighbouring rank. Up to two moves result, each
            // carrying the victim's square in Extra because it differs from To.
            const u64 west = ((t & ~FileA) << 1) & P;
            const u64 east = ((t & ~FileH) >> 1) & P;
            for (u64 from : {west, east}) {
                if (!from) continue;
                *WritePos++ = clsMove{PIECE_PAWN | (PIECE_PAWN << 4) | MOVE_EN_PASSANT,
                                      static_cast<std::int16_t>(PieceValue[PIECE_PAWN]), 0, from, e, t};
            }
        }
    }

    const u64 other = Board.Other;
    u64 left, right;
    int shiftLeft, shiftRight;
    if (Board.Side == 0) {
        // A pawn on e4 (bit 27) reaches d5 (36) by 9 and f5 (34) by 7. Without the mask a pawn on
        // a4 (31) would land on h6 (40).
        left = ((P & ~FileA) << 9) & other;
        right = ((P & ~FileH) << 7) & other;
        shiftLeft = 9;
        shiftRight = 7;
    } else {
        // Left and right are as the mover sees them, so for Black the shift by 9 runs towards the
        // h-file and the masks change places.
        left = ((P & ~FileH) >> 9) & other;
        right = ((P & ~FileA) >> 7) & other;
        shiftLeft = -9;
        shiftRight = -7;
    }
    auto expand = [&](u64 targets, int shift) {
        for (; targets; targets &= targets - 1) {
            const u64 t = LowestBit(targets);
            // The origin is the target shifted back; a negative shift marks Black's direction.
            Template.From = shift > 0 ? t >> shift : t << -shift;
            // Testing both end ranks is enough for either colour, as a capturing pawn can only
            // arrive on the far one.
            if (AddCapture(t) && (t & (Rank1 | Rank8))) ExpandPromotions();
        }
    };
    expand(left, shiftLeft);
    expand(right, shiftRight);
}

void clsVelmoraCore::GenPawnMoves() {
    Template.Flags = PIECE_PAWN;
    const u64 P = Board.Pawns & Board.Own;
    if (!P) return;
    const u64 E = ~Board.Occupied;
    u64 singles, doubles;
    if (Board.Side == 0) {
        singles = (P << 8) & E;
        // The second step starts from the single pushes that reached rank 3, so a man on the
        // passed square blocks the double push as well.
        doubles = ((singles & Rank3) << 8) & E;
    } else {
        singles = (P >> 8) & E;
        // Two steps down that end on rank 5 must have begun on rank 7, which makes a separate test
        // of the start rank unnecessary.
        doubles = (singles >> 8) & E & 0x000000FF00000000ULL;
    }
    for (u64 t = singles; t; t &= t - 1) {
        const u64 to = LowestBit(t);
        Template.From = Board.Side == 0 ? to >> 8 : to << 8;
        Emit(to);
        if (to & (Rank1 | Rank8)) ExpandPromotions();
    }
    // The flag is what lets the next node find en passant and SetEnPassant set its square. It goes
    // into the template for this loop and is cleared afterwards.
    Template.Flags = PIECE_PAWN | MOVE_DOUBLE_PUSH;
    for (u64 t = doubles; t; t &= t - 1) {
        const u64 to = LowestBit(t);
        Template.From = Board.Side == 0 ? to >> 16 : to << 16;
        Emit(to);
    }
    Template.Flags = PIECE_PAWN;
}

// One generator for bishops, rooks and queens: the rays in the order given
// (which fixes the move order the search sees); captures take the first man
// of each ray when it is the opponent's, quiet moves every empty square in
// front of it.
template <bool Captures, int Lines, int... Rays>
void clsVelmoraCore::GenSliding(int code, u64 men) {
    Template.Flags = static_cast<std::uint32_t>(code);
    const u64 occ = Board.Occupied, other = Board.Other;
    for (; men; men &= men - 1) {
        const u64 s = LowestBit(men);
        const int sq = std::countr_zero(s);
        // Skips a man whose full lines, blockers ignored, hold no enemy at all, which saves
        // walking its four rays.
        if (Captures && !(LineTable[Lines][sq] & other)) continue;
        Template.From = s;
        for (int ray : {Rays...}) {
            if constexpr (Captures) {
                const u64 b = Blocker(ray, sq, occ);
                if (b & other) AddCapture(b);
            } else {
                for (u64 t = RayTargets(ray, sq, occ); t; t &= t - 1) Emit(LowestBit(t));
            }
        }
    }
}

// The code is passed apart from the men because queens use both the diagonal and the straight
// generators. The ray order differs between captures and quiet moves, and changing it changes the
// move order.
void clsVelmoraCore::GenDiagonalCaptures(int code, u64 men) {
    GenSliding<true, RAY_BISHOP, RAY_SW, RAY_NW, RAY_NE, RAY_SE>(code, men);
}
void clsVelmoraCore::GenDiagonalMoves(int code, u64 men) {
    GenSliding<false, RAY_BISHOP, RAY_SW, RAY_NW, RAY_SE, RAY_NE>(code, men);
}
void clsVelmoraCore::GenStraightCaptures(int code, u64 men) {
    GenSliding<true, RAY_ROOK, RAY_E, RAY_N, RAY_W, RAY_S>(code, men);
}
void clsVelmoraCore::GenStraightMoves(int code, u64 men) {
    GenSliding<false, RAY_ROOK, RAY_E, RAY_W, RAY_N, RAY_S>(code, men);
}

// Takes one corner square with a rook that still has its right; GenCastles has already checked the
// king. The king's destination is not tested for attack here.
void clsVelmoraCore::AddCastle(u64 rook) {
    const u64 K = CurrentNode->KingSquare;
    u64 passed, dest, rookSquares, empty;
    // The a-file corner has the higher bit. With the king on e1 (0x08) the queen side gives passed
    // d1 (0x10), destination c1 (0x20) and rook squares a1 and d1 (0x90). b1 must be empty too,
    // but it may be attacked.
    if (K <= rook) {  // queen side
        passed = K << 1;
        dest = K << 2;
        rookSquares = (K << 4) | (K << 1);
        empty = (K << 1) | (K << 2) | (K << 3);
    } else {
        passed = K >> 1;
        dest = K >> 2;
        rookSquares = (K >> 3) | (K >> 1);
        empty = (K >> 1) | (K >> 2);
    }
    // Extra holds both the rook's old and new square, so MakeMove can move the rook with a single
    // exclusive or.
    if ((empty & Board.Occupied) || IsAttacked(passed)) return;
    *WritePos++ = clsMove{MOVE_CASTLE | PIECE_KING, 0, 0, K, dest, rookSquares};
}

// Reads KingSquare and CastleSquares from the node, not the board, so they must be filled in
// first, as GenerateMoves does for stages below 1 and the leaf count in perft does before its
// call.
void clsVelmoraCore::GenCastles() {
    const u64 cs = CurrentNode->CastleSquares;
    if (!(cs & 0x8900000000000089ULL)) return;
    const u64 R = Board.Side == 0 ? Rank1 : Rank8;
    const u64 K = CurrentNode->KingSquare;
    // One king, on its home square with its right.
    if (!K || (K & (K - 1)) || !(K & cs & R & 0x0800000000000008ULL)) return;
    // A right counts only while an own rook still stands on its corner. A king in check may not
    // castle, so the attack test comes once here for both sides.
    const u64 RC = Board.Own & Board.Rooks & cs & R & 0x8100000000000081ULL;
    if (!RC || IsAttacked(K)) return;
    const u64 hCorner = RC & FileH;
    const u64 aCorner = RC & FileA;
    if (hCorner) AddCastle(hCorner);
    if (aCorner) AddCastle(aCorner);
}

// Stage -1 writes the whole list at once; stages 0 to 5 write it in parts. Stage 0 or -1 must come
// first at a node, as it sets up the king, castling and check data and the start of the list.
// Returns the number of moves over the stages so far.
int clsVelmoraCore::GenerateMoves(int stage) {
    clsSimpleNode* n = CurrentNode;
    clsSimpleNode* next = n + 1;
    if (stage < 1) {
        n->PawnKey = 1;
        const u64 k = Board.Kings & Board.Own;
        n->KingSquare = k;
        // A coarse mask: the king's square plus its whole rook or bishop lines when an enemy
        // slider stands anywhere on them. In check it stays at the king's square, so InCheck has
        // to be looked at as well.
        n->PinMask = k;
        n->CastleSquares = Board.CastleSquares;
        n->InCheck = IsAttacked(k);
        if (!n->InCheck) {
            const int ks = SquareIndexOr0(k);
            if ((Board.Rooks | Board.Queens) & Board.Other & LineTable[RAY_ROOK][ks]) n->PinMask |= LineTable[RAY_ROOK][ks];
            if ((Board.Bishops | Board.Queens) & Board.Other & LineTable[RAY_BISHOP][ks])
                n->PinMask |= LineTable[RAY_BISHOP][ks];
        }
    }
    if (stage == -1 || stage == 0) {
        n->Legal = 0;
        n->MoveCount = 0;
        n->Current = n->MoveList;
        WritePos = n->MoveList;
    } else {
        // Later stages append where the previous one ended. A child's list began at this same
        // place, so its moves are overwritten and must no longer be needed.
        n->Current = next->MoveList;
        WritePos = next->MoveList;
    }
    // Never write past the move array: a node too close to its end gets no moves.
    if (Moves + MoveArraySize - WritePos < MaxNodeMoves) stage = 6;

    const u64 own = Board.Own;
    const u64 bishops = Board.Bishops & own, rooks = Board.Rooks & own, queens = Board.Queens & own;
    switch (stage) {
        case -1:
            GenPawnCaptures();
            GenKnightCaptures();
            GenDiagonalCaptures(PIECE_BISHOP, bishops);
            GenStraightCaptures(PIECE_ROOK, rooks);
            GenStraightCaptures(PIECE_QUEEN, queens);
            GenDiagonalCaptures(PIECE_QUEEN, queens);
            GenKingCaptures();
            GenKnightMoves();
            GenDiagonalMoves(PIECE_BISHOP, bishops);
            GenStraightMoves(PIECE_ROOK, rooks);
            GenStraightMoves(PIECE_QUEEN, queens);
            GenDiagonalMoves(PIECE_QUEEN, queens);
            GenKingMoves();
            GenPawnMoves();
            GenCastles();
            break;
        case 0:
            GenPawnCaptures();
            break;
        case 1:
            GenKnightCaptures();
            GenDiagonalCaptures(PIECE_BISHOP, bishops);
            break;
        case 2:
            GenStraightCaptures(PIECE_ROOK, rooks);
            break;
        case 3:
            GenStraightCaptures(PIECE_QUEEN, queens);
            GenDiagonalCaptures(PIECE_QUEEN, queens);
            GenKingCaptures();
            break;
        case 4:
            GenKnightMoves();
            GenDiagonalMoves(PIECE_BISHOP, bishops);
            GenStraightMoves(PIECE_ROOK, rooks);
            break;
        case 5:
            GenStraightMoves(PIECE_QUEEN, queens);
            GenDiagonalMoves(PIECE_QUEEN, queens);
            // Here pawn moves come before king moves, whereas stage -1 has them the other way
            // round, so the two ways do not give the same order.
            GenPawnMoves();
            GenKingMoves();
            GenCastles();
            break;
        default:
            break;
    }
    // Counted from the start of the node's list, so the moves of earlier stages are included. The
    // child's list starts at the end of this one, and the slot there is marked as no move.
    n->MoveCount = static_cast<std::int32_t>(WritePos - n->MoveList);
    next->MoveList = WritePos;
    WritePos->Flags = MOVE_SKIP;
    return n->MoveCount;
}

// Packs the legal moves to the front in place, keeping their order. Since the child's list start
// moves down with the end, call it before going down to a child.
int clsVelmoraCore::FilterLegal() {
    clsSimpleNode* n = CurrentNode;
    clsMove* end = ListEnd(n);
    clsMove* keep = n->MoveList;
    for (clsMove* m = n->MoveList; m < end; ++m) {
        if (IsLegal(*n, *m))
            *keep++ = *m;
        else
            m->Flags |= MOVE_SKIP;
    }
    (n + 1)->MoveList = keep;
    keep->Flags = MOVE_SKIP;
    n->MoveCount = static_cast<std::int32_t>(keep - n->MoveList);
    return n->MoveCount;
}

bool clsVelmoraCore::IsAttacked(u64 squares) const { return SquareAttacked(Board, squares); }

// Updates the board and its key step by step for the side to move. It does not test legality, set
// EpSquare or switch sides; callers do that afterwards, and perft takes a move back by restoring a
// saved board.
void clsVelmoraCore::MakeMove(const clsMove& m) {
    clsBoard& b = Board;
    const u64 F = m.From | m.To;
    const int p = m.Piece();
    const int s = b.Side & 1;
    const int from = SquareIndexOr0(m.From);
    const int to = SquareIndexOr0(m.To);
    // Castle squares enter the key only while a man stands on them; recount the few
    // affected terms when the move touches one of them.
    const bool castleTouched = ((F | m.Extra) & b.CastleSquares) != 0;
    if (castleTouched) b.Key ^= CastleTerms(b);

    // The man leaves the key here and enters it again at its destination near the end, under its
    // new code if it promotes.
    b.Key ^= ZobristTable[ZobristIndex(from, p, s)];
    b.Own ^= F;
    if (m.Flags & MOVE_EN_PASSANT) {
        // The victim is not on To, so the ordinary capture branch would remove nothing; its square
        // comes from Extra.
        b.Pawns ^= F | m.Extra;
        b.Other ^= m.Extra;
        b.PawnCount[1 - s] -= 1;
        b.Key ^= ZobristTable[ZobristIndex(SquareIndexOr0(m.Extra), PIECE_PAWN, 1 - s)];
    } else if (m.Flags & MOVE_CASTLE) {
        b.Kings ^= F;
        b.Rooks ^= m.Extra;
        b.Own ^= m.Extra;
        // Clears the king's bit but leaves the rook's corner set. That ends both rights, as
        // GenCastles requires the king's bit.
        b.CastleSquares &= ~F;
        b.Material += Soul[2];
        for (u64 r = m.Extra; r; r &= r - 1) b.Key ^= ZobristTable[ZobristIndex(std::countr_zero(r), PIECE_ROOK, s)];
    } else {
        const int c = m.Captured();
        if (c) {
            if (c == PIECE_PAWN)
                b.PawnCount[1 - s] -= 1;
            else
                b.PieceCount[1 - s] -= 1;
            // The captured man is toggled out before the mover is toggled in, so rook takes rook
            // leaves the bit on To set in the rook word, as it should be.
            b.Word(c) ^= m.To;
            b.Other ^= m.To;
            b.Key ^= ZobristTable[ZobristIndex(to, c, 1 - s)];
        }
        b.Word(p) ^= F;
        // Covers a king or rook leaving home and also a rook captured at home, since To is cleared
        // too.
        b.CastleSquares &= ~F;
    }
    const int q = m.Promotion();
    if (q) {
        // The step above put a pawn on To; it is exchanged for the new piece here, and the counts
        // move from pawns to pieces.
        b.Word(q) ^= m.To;
        b.Pawns ^= m.To;
        b.Key ^= ZobristTable[ZobristIndex(to, q, s)];
        b.PawnCount[s] -= 1;
        b.PieceCount[s] += 1;
    } else {
        b.Key ^= ZobristTable[ZobristIndex(to, p, s)];
    }
    b.Occupied = b.Own | b.Other;
    // Material is seen from the mover's side, so captures and promotion gains are added for either
    // colour.
    b.Material += m.Value;
    if (castleTouched) b.Key ^= CastleTerms(b);
}

// Must run before SwitchSide, because Board.Side still has to be the side that moved. For e2e4,
// bit 27 shifted down by 8 gives e3 (19).
void clsVelmoraCore::SetEnPassant(const clsMove& m) {
    if (m.Flags & MOVE_DOUBLE_PUSH)
        Board.EpSquare = Board.Side == 0 ? m.To >> 8 : m.To << 8;
    else
        Board.EpSquare = 0;
}

// Returns false when no legal move has these squares and this promotion. The promotion must match
// exactly: a pawn reaching the last rank without a known letter finds nothing, and so does a
// letter on any other move.
bool clsVelmoraCore::PlayMove(u64 from, u64 to, char promotion) {
    CurrentNode = FirstNode;
    SetupRoot();
    if (GenerateMoves(-1) == 0) return false;
    int code = 0;
    switch (promotion) {
        case 'N':
        case 'n': code = PIECE_KNIGHT; break;
        case 'B':
        case 'b':
        case 'S':
        case 's': code = PIECE_BISHOP; break;
        case 'R':
        case 'r': code = PIECE_ROOK; break;
        case 'Q':
        case 'q':
        case 'M':
        case 'm': code = PIECE_QUEEN; break;
        default: break;
    }
    const clsSimpleNode* n = CurrentNode;
    for (clsMove* m = n->MoveList; m < ListEnd(n); ++m) {
        if (m->From != from || m->To != to || m->Promotion() != code || (m->Flags & MOVE_SKIP)) continue;
        // Copied because the list is emptied below, while SetEnPassant and MakeLegalMove work from
        // the move's own values.
        const clsMove move = *m;
        // Only the move asked for is tested for legality.
        if (!MakeLegalMove(*n, move)) continue;
        SetEnPassant(move);
        Board.SwitchSide();
        // The root list belonged to the old position.
        (CurrentNode + 1)->MoveList = CurrentNode->MoveList;
        // With the list empty, RootMovesText generates the moves of the new position instead of
        // showing the old ones.
        CurrentNode->MoveList->Flags = MOVE_SKIP;
        CurrentNode->MoveCount = 0;
        return true;
    }
    return false;
}

// Counts own men minus the opponent's, so a side with an extra rook against two pawns has 500 -
// 210 = 290. Kings are left out. A pawn is 105, the unit by which the debug text divides.
void clsVelmoraCore::CountMaterial() {
    const clsBoard& b = Board;
    auto diff = [&](u64 kind) { return PopCount(kind & b.Own) - PopCount(kind & b.Other); };
    Board.Material = 105 * diff(b.Pawns) + 303 * (diff(b.Knights) + diff(b.Bishops)) + 500 * diff(b.Rooks) +
                     940 * diff(b.Queens);
}

}  // namespace trvChess
