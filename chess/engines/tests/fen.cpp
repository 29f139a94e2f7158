/*
 * Feeds position texts to clsVelmoraCore and compares what was stored with what is written back.
 * SetPositionFen fills Board, which is then checked square by square or turned into text again by
 * GetPositionFen. The written text has four fields, so move counters and EPD operations can be
 * seen only through the optional FenExtras. Each test reuses one core for several texts, so a read
 * must also clear what the one before it left.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "chess/engines/engine_interface.h"
#include "chess/engines/velmora_core.h"

using namespace trvChess;

namespace {

// Gives a board with just the bit of the named square, so several squares can be joined with |.
u64 Sq(const char* name) { return clsVelmoraCore::SquareFromText(name); }

TEST(PositionText, RoundTripOfTheStandardPositions) {
    // The text as written: the first four fields.
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
        "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6",
        "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b Kq e3",
    };
    auto c = std::make_unique<clsVelmoraCore>();
    for (const char* fen : fens) {
        // What follows the fourth field must not show in the written text, so the same four fields
        // are expected for both forms.
        c->SetPositionFen(std::string(fen) + " 0 1");
        EXPECT_EQ(c->GetPositionFen(), fen);
        c->SetPositionFen(std::string(fen) + " bm Nf3; id \"x\";");  // the EPD form
        EXPECT_EQ(c->GetPositionFen(), fen);
    }
}

TEST(PositionText, EmptyTextIsTheStartPosition) {
    auto c = std::make_unique<clsVelmoraCore>();
    // Another position is loaded first, so a read that changed nothing would be noticed.
    c->SetPositionFen("8/8/8/8/8/8/8/8 w - -");
    c->SetPositionFen("");
    EXPECT_EQ(c->GetPositionFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    const clsBoard fromEmpty = c->Board;
    c->SetPositionFen(StartFen);
    EXPECT_EQ(c->Board.Own, fromEmpty.Own);
    EXPECT_EQ(c->Board.Key, fromEmpty.Key);
}

TEST(PositionText, FieldsAndLetters) {
    auto c = std::make_unique<clsVelmoraCore>();
    c->SetPositionFen("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    // The castling right is kept as the squares of king and rook. The bits count from h1, so h1 is
    // 1 and e1 is 8, together 0x9.
    EXPECT_EQ(c->Board.CastleSquares, 0x9u);

    // S is read as a bishop and M as a queen, while the writer uses B and Q. Own belongs to the
    // side to move: with Black to move it holds the king on e1, and Other holds the white pieces.
    c->SetPositionFen("8/8/8/8/8/8/8/SM2k2K b - -");
    EXPECT_EQ(c->Board.Bishops, Sq("a1"));
    EXPECT_EQ(c->Board.Queens, Sq("b1"));
    EXPECT_EQ(c->Board.Side, 1);
    EXPECT_EQ(c->Board.Own, Sq("e1"));
    EXPECT_EQ(c->Board.Other, Sq("a1") | Sq("b1") | Sq("h1"));
    EXPECT_EQ(c->GetPositionFen(), "8/8/8/8/8/8/8/BQ2k2K b - -");

    c->SetPositionFen("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
    EXPECT_EQ(c->Board.EpSquare, Sq("e6"));

    // "fen " is not a word the reader skips: f and e take a8 and b8, n is a knight on c8.
    c->SetPositionFen("fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(c->Board.Occupied, Sq("c8"));
    EXPECT_EQ(c->Board.Knights, Sq("c8"));

    c->SetPositionFen("4k3/8/8/8/8/8/8/R3K3 w Q -");
    EXPECT_EQ(c->GetPositionFen(), "4k3/8/8/8/8/8/8/R3K3 w Q -");
    // Overwrites the right for a1. The bit of h1 alone, where no rook stands, is not written as a
    // right.
    c->Board.CastleSquares = Sq("h1");
    EXPECT_EQ(c->GetPositionFen(), "4k3/8/8/8/8/8/8/R3K3 w - -");
}

TEST(PositionText, CountersAndEpdOperations) {
    auto c = std::make_unique<clsVelmoraCore>();
    FenExtras x;
    c->SetPositionFen("4k3/8/8/8/8/8/8/4K3 w - - 12 40", &x);
    EXPECT_EQ(x.HalfMoveClock, 12);
    EXPECT_EQ(x.FullMoveNumber, 40);
    EXPECT_TRUE(x.EpdOperations.empty());

    FenExtras epd;
    c->SetPositionFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm Nf3; id t1; c0 ; bm e4;", &epd);
    EXPECT_EQ(epd.HalfMoveClock, -1);
    EXPECT_EQ(epd.FullMoveNumber, -1);
    // Operations keep their order and their duplicates, so bm appears twice, and c0 without an
    // operand gets an empty text.
    const std::vector<std::pair<std::string, std::string>> want = {
        {"bm", "Nf3"}, {"id", "t1"}, {"c0", ""}, {"bm", "e4"}};
    EXPECT_EQ(epd.EpdOperations, want);

    FenExtras big;
    c->SetPositionFen("4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999 7", &big);
    // A number too large for an int stops at its highest value, and all its digits are consumed,
    // so the next field is still read as 7.
    EXPECT_EQ(big.HalfMoveClock, 2147483647);
    EXPECT_EQ(big.FullMoveNumber, 7);
}

TEST(PositionText, MalformedTextsAreRead) {
    auto c = std::make_unique<clsVelmoraCore>();
    const char* texts[] = {"x", "K", "8/8/8", "99999999999", "/////////////", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRQQQQ w",
                           "4k3/8/8/8/8/8/8/4K3 w KQkq z9 x y", "4k3/8/8/8/8/8/8/4K3 b", " ", ";;;;"};
    for (const char* t : texts) {
        EXPECT_TRUE(c->SetPositionFen(t)) << t;
        const clsBoard& b = c->Board;
        // No square may belong to both sides, and the six piece boards together must cover exactly
        // the occupied squares.
        EXPECT_EQ(b.Own & b.Other, 0u) << t;
        EXPECT_EQ(b.Pawns | b.Knights | b.Bishops | b.Rooks | b.Queens | b.Kings, b.Occupied) << t;
        // The first writing may differ from the malformed input, so the comparison is with the
        // written text, which must come back unchanged.
        const std::string written = c->GetPositionFen();
        c->SetPositionFen(written);
        EXPECT_EQ(c->GetPositionFen(), written) << t;
        c->Perft(2, false);  // generation on whatever was read must stay in bounds
    }
}

}  // namespace
