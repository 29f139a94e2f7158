/*
 * Tests the way from written moves to moves of a position and back. SplitMoveText turns a text
 * into a pattern with '?' for whatever it leaves open. ParseMoveText needs a position set first
 * and answers with a legal move in coordinate form, or with an empty string when none fits. The
 * last tests go the other way, from moves and move lists to text; the long form written there,
 * such as "Pe4xPd5", has the same layout as the patterns.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "chess/engines/engine_interface.h"
#include "chess/engines/velmora_core.h"

using namespace trvChess;

namespace {

u64 Sq(const char* name) { return clsVelmoraCore::SquareFromText(name); }

TEST(MoveText, SplitPatterns) {
    struct Case {
        const char* text;
        const char* pattern;
    };
    // A pattern holds piece, from file and from rank, then '-' and the target, or 'x', the taken
    // piece and the target. Castling becomes a king move from the e-file to the g- or c-file with
    // the ranks left open. "e4" gets the piece P, while "exd5" leaves the piece open. The
    // backslash in "P?\?-e4" breaks up what could be read as a trigraph; the string holds two
    // plain question marks.
    const Case cases[] = {
        {"e4", "P?\?-e4"},
        {"Nf3", "N?\?-f3"},
        {"Qh4+", "Q?\?-h4"},
        {"Nbd7", "Nb?-d7"},
        {"R1e2", "R?1-e2"},
        {"exd5", "?e?x?d5"},
        {"Nxe5", "N??x?e5"},
        {"e8=Q", "P?\?-e8=Q"},
        {"exd8=Q", "Pe?x?d8=Q"},
        {"e2e4", "?e2-e4"},
        {"O-O", "Ke?-g?"},
        {"O-O-O", "Ke?-c?"},
        {"O-o", "Ke?-g?"},
        {"  Qxf7#  ", "Q??x?f7"},
        {"O-O-O-O", ""},
        {"", ""},
        {"+#", ""},
        {"N", "N?\?-??"},
        {"x", "???x???"},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitMoveText(c.text), c.pattern) << c.text;
}

TEST(MoveText, ReadingMovesOfAPosition) {
    struct Case {
        const char* fen;
        const char* text;
        const char* move;
    };
    // The answer has no '=' before a promotion letter, but the input needs one: "e7e8=b" is read
    // and "e7e8q" is not. "o-o" and "0-0" are refused too, so such words have to pass through
    // NormalizeMoveWord first, which turns both into "O-O". "Ne2" needs no file because the h4
    // bishop pins the g3 knight to e1.
    const Case cases[] = {
        {StartFen, "e4", "e2e4"},
        {StartFen, "Nf3", "g1f3"},
        {StartFen, "e2e4", "e2e4"},
        {StartFen, "e5", ""},
        {StartFen, "O-O", ""},
        // Castling both ways, and texts that are not castling.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "e1g1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O", "e1c1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O+", "e8c8"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "o-o", ""},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0", ""},
        // En passant.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "e5d6"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "e5d6"},
        // Coordinate captures and promotions with a capture.
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "e4d5"},
        {"3r1k2/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8=r", "e7d8r"},
        // Every promotion piece; a bare destination is the queen.
        {"3r1k2/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=Q", "e7e8q"},
        {"3r1k2/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=q", "e7e8q"},
        {"3r1k2/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=N", "e7e8n"},
        {"3r1k2/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=B", "e7e8b"},
        {"3r1k2/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=R", "e7e8r"},
        {"3r1k2/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8", "e7e8q"},
        {"3r1k2/4P3/8/8/8/8/8/4K3 w - - 0 1", "exd8=N", "e7d8n"},
        {"3r1k2/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8=b", "e7e8b"},
        {"3r1k2/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", ""},
        // Disambiguation by file, by rank, and by a pin.
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nbd2", "b1d2"},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nfd2", "f3d2"},
        {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "R1a3", "a1a3"},
        {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "R5a3", "a5a3"},
        {"4k3/8/8/8/7b/2N3N1/8/4K3 w - - 0 1", "Ne2", "c3e2"},
        // A move that leaves the own king in check is no move.
        {"4k3/8/8/8/7b/2N3N1/8/4K3 w - - 0 1", "Nf5", ""},
        // Also where the side to move could take the other king.
        {"8/8/2k2P2/5N2/Q2pPPPB/BPK1b3/8/8 w - -", "Kd2", ""},
        {"8/8/2k2P2/5N2/Q2pPPPB/BPK1b3/8/8 w - -", "Kb2", "c3b2"},
    };
    // One core serves all the cases, so SetPositionFen has to clear away whatever the case before
    // left behind.
    auto core = std::make_unique<clsVelmoraCore>();
    for (const Case& c : cases) {
        core->SetPositionFen(c.fen);
        EXPECT_EQ(core->ParseMoveText(c.text, true), c.move) << c.fen << " / " << c.text;
        // Both values of the flag must give the same answer. The position is not set again in
        // between, so the first reading may not leave a move made on the board.
        EXPECT_EQ(core->ParseMoveText(c.text, false), c.move) << c.fen << " / " << c.text;
    }
}

TEST(MoveText, WritingMoves) {
    auto core = std::make_unique<clsVelmoraCore>();
    clsMove promo;
    // The flag word holds the moving piece in its low bits, the taken piece from bit 4 and the
    // promotion piece from bit 8.
    promo.Flags = PIECE_PAWN | (PIECE_QUEEN << 8);
    promo.From = Sq("e7");
    promo.To = Sq("e8");
    EXPECT_EQ(core->MoveToText(&promo, false), "e7e8=q");
    EXPECT_EQ(core->MoveToText(&promo, true), "Pe7-e8=q");
    clsMove capture;
    capture.Flags = PIECE_PAWN | (PIECE_PAWN << 4);
    capture.From = Sq("e4");
    capture.To = Sq("d5");
    EXPECT_EQ(core->MoveToText(&capture, true), "Pe4xPd5");
    EXPECT_EQ(core->MoveToText(&capture, false), "e4d5");
    clsMove odd = promo;
    // A king is no promotion piece, so the writer puts '?' after the '='.
    odd.Flags = PIECE_PAWN | (PIECE_KING << 8);
    EXPECT_EQ(core->MoveToText(&odd, true), "Pe7-e8=?");
    EXPECT_EQ(core->MoveToText(nullptr, true), "------");

    clsMove knight;
    knight.Flags = PIECE_KNIGHT | (PIECE_KNIGHT << 4);
    knight.From = Sq("g1");
    knight.To = Sq("f3");
    // The debug line shows both numbers in pawns of 105: 105 / 105 = 1.00 and 303 / 105 = 2.89,
    // rounded.
    knight.Score = 105;
    knight.Value = 303;
    EXPECT_EQ(core->MoveDebugLine(&knight), "Ng1xNf3 a(1.00) v(2.89)");
    // The four flags add four marks at the end of the line; the last is a single backslash,
    // escaped in the string.
    knight.Flags |= MOVE_SKIP | MOVE_LOSING | MOVE_MATE | MOVE_CUT;
    EXPECT_EQ(core->MoveDebugLine(&knight), "Ng1xNf3 a(1.00) v(2.89) * ? # \\");
    EXPECT_EQ(core->MoveDebugLine(nullptr), "???");
}

TEST(MoveText, RootListAndListing) {
    auto core = std::make_unique<clsVelmoraCore>();
    core->SetPositionFen("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    const std::string text = core->RootMovesText();
    // Castling is written as the king's move.
    EXPECT_NE(text.find("Ke1-g1 "), std::string::npos);
    EXPECT_EQ(text.back(), ' ');
    const auto lines = core->ListMoves();
    // Guards front(), back() and the unsigned size() - 2 below, which takes off the heading and
    // the closing line to leave one line for each move.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), " __moves__");
    EXPECT_EQ(lines.back(), " ^^^");
    EXPECT_EQ(lines.size() - 2, static_cast<size_t>(core->CurrentNode->MoveCount));
    // Outside the root there is no root list.
    core->CurrentNode = core->FirstNode + 1;
    EXPECT_EQ(core->RootMovesText(), "");
}

}  // namespace
