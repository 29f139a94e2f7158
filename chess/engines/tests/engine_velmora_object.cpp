/*
 * Tests the complete engine: its parameter sets (souls), its search on a thread of its own, the
 * shared transposition table, repetitions, perft and the text reports. A typical test sets a
 * position and a depth, calls StartEngine, waits with Join or ends the search with Stop, and then
 * reads the results. GetInfoLine has to come before GetBestMove(true, ...), which takes the move
 * and the thinking line away. A share is set up by ResizeTT, StartSetUp and FinishSetUp; a search
 * that comes earlier runs on an interim table. Depth 0 means no limit, so such a search may need a
 * Stop.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "chess/engines/engine_interface.h"
#include "chess/engines/engine_velmora.h"
#include "torvbase/tests/captured_output.h"

using namespace trvChess;
using torvbase::clsString;

namespace {

using torvbase::testing::CapturedOutput;

// The engine keeps a plain pointer to the share, so the tests declare the share first and it is
// destroyed last.
std::unique_ptr<clsEngineVelmora> NewEngine(clsEngineShare* share = nullptr,
                                            torvbase::clsTSafeOutput* out = nullptr) {
    return std::make_unique<clsEngineVelmora>(share, "velmora", out);
}

std::string Text(const clsString& s) { return s.GetText() ? std::string(s.GetText(), s.Length()) : ""; }

}  // namespace

TEST(EngineVelmora, StartsWithTheStartPositionSimple5AndNoBook) {
    auto e = NewEngine();
    EXPECT_EQ(Text(e->GetPositionText()), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    EXPECT_EQ(Text(e->SoulName), "Simple5");
    // 16 values, each followed by a tab, the last one too.
    EXPECT_EQ(Text(e->SoulText()), "7\t20\t20\t5\t5\t8\t8\t10\t10\t20\t5\t1\t5\t15\t5\t10\t");
    EXPECT_EQ(e->Book.GetCount(), 0);
    EXPECT_EQ(e->GetParameterLimit(), 105);
    EXPECT_EQ(e->Evaluate(), 56);
    EXPECT_EQ(e->Share(), nullptr);
    int score = 7;
    EXPECT_TRUE(e->GetBestMove(false, score).IsEmpty());
    // Without a best move the caller's score is left as it was, so 7 is still there.
    EXPECT_EQ(score, 7);
}

TEST(EngineVelmora, SetDepthIsCappedAt128) {
    auto e = NewEngine();
    // The result is the capped depth, while Depth holds what the search obeys: 200 returns 128 but
    // is kept as 0, since the cap means the same as no limit.
    EXPECT_EQ(e->SetDepth(200), 128);
    EXPECT_EQ(e->Depth, 0);  // no limit
    EXPECT_EQ(e->SetDepth(5), 5);
    EXPECT_EQ(e->Depth, 5);  // a fixed-depth search
    EXPECT_EQ(e->SetDepth(128), 128);
    EXPECT_EQ(e->Depth, 0);
    e->SetDepth(5);
    EXPECT_EQ(e->SetDepth(0), 0);
    EXPECT_EQ(e->Depth, 0);
    // Sets a limit first, so that the 0 after -3 is a change and not a leftover.
    e->SetDepth(5);
    e->SetDepth(-3);
    EXPECT_EQ(e->Depth, 0);
}

namespace {

// Waits up to a minute for the search thread to end by itself; stops it
// when it does not, so a failing test cannot hang.
bool EndsByItself(clsEngineVelmora& e) {
    // The steady clock is not moved by changes of the system time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (e.IsRunning() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Asked again, so a search that ended right at the deadline still counts as ended.
    if (!e.IsRunning()) return true;
    e.Stop();
    return false;
}

}  // namespace

TEST(EngineVelmora, FixedDepthSearchEndsByItself) {
    const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    for (int depth : {1, 2, 3, 4}) {
        auto e = NewEngine();
        e->SetPositionText(fen);
        e->SetDepth(depth);
        ASSERT_TRUE(e->StartEngine());
        ASSERT_TRUE(EndsByItself(*e)) << "depth " << depth;
        EXPECT_EQ(e->SearchDepth(), depth);
        int score = 0;
        const std::string move = Text(e->GetBestMove(true, score));
        // The search leaves the position as it was set, so the move can be played straight away.
        EXPECT_TRUE(e->PlayMoveText(move.c_str())) << "depth " << depth << ": " << move;
    }
}

TEST(EngineVelmora, DepthZeroDeepensUntilStopped) {
    auto e = NewEngine();
    e->SetPositionText("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    e->SetDepth(2);
    // Zero has to lift the limit of 2 set just before, not keep it.
    e->SetDepth(0);
    ASSERT_TRUE(e->StartEngine());
    // Past the depth set first, still deepening.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Also ends if the search stops by itself or a minute passes; the checks below then tell which
    // condition failed.
    while (e->SearchDepth() <= 2 && e->IsRunning() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(e->SearchDepth(), 2);
    EXPECT_TRUE(e->IsRunning());
    EXPECT_TRUE(e->Stop());
    int score = 0;
    const std::string move = Text(e->GetBestMove(true, score));
    EXPECT_TRUE(e->PlayMoveText(move.c_str())) << move;
}

TEST(EngineVelmora, Souls) {
    auto e = NewEngine();
    e->LoadSoul("gen_26_12_3");
    // The name was found whatever its case, and SoulName takes the spelling it is stored under.
    EXPECT_EQ(Text(e->SoulName), "GEN_26_12_3");
    EXPECT_EQ(Text(e->SoulText()), "33\t80\t20\t5\t88\t8\t32\t10\t10\t20\t5\t1\t5\t10\t5\t10\t");
    // An unknown name keeps the values but takes the name.
    e->LoadSoul("NoSuchSoul");
    EXPECT_EQ(Text(e->SoulName), "NoSuchSoul");
    EXPECT_EQ(Text(e->SoulText()), "33\t80\t20\t5\t88\t8\t32\t10\t10\t20\t5\t1\t5\t10\t5\t10\t");
    // An empty name takes the option "soul"; ResetSoul ignores it.
    e->SetOption("soul", "GEN_26_12_1");
    e->LoadSoul("");
    EXPECT_EQ(Text(e->SoulName), "GEN_26_12_1");
    e->ResetSoul();
    EXPECT_EQ(Text(e->SoulName), "Simple5");
    e->ParseSoul("Mine=-1 2\t3 4");
    EXPECT_EQ(Text(e->SoulName), "Mine");
    // Values are separated by blanks alone: "2\t3" is one word and reads as 2, so the third value
    // is 4. The places without a value become 0.
    EXPECT_EQ(Text(e->SoulText()), "-1\t2\t4\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t");
    e->RandomSoul();
    for (std::int32_t v : e->Soul) {
        EXPECT_GE(v, 0);
        // The limit of GetParameterLimit is itself excluded.
        EXPECT_LT(v, 105);
    }
    // Crossing with a partner takes most of its values.
    auto partner = NewEngine();
    partner->ParseSoul("P=50 50 50 50 50 50 50 50 50 50 50 50 50 50 50 50");
    int taken = 0;
    for (int round = 0; round < 50; ++round) {
        // Set back each round; otherwise values taken earlier would pile up until the whole soul
        // came from the partner.
        e->ParseSoul("S=10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10");
        e->CrossSouls(partner.get());
        for (std::int32_t v : e->Soul) taken += v == 50;
    }
    // 50 rounds of 16 values make 800, and between 360 and 600 of them must come from the partner.
    // The wide band allows for chance.
    EXPECT_GT(taken, 50 * 16 * 45 / 100);
    EXPECT_LT(taken, 50 * 16 * 75 / 100);
    EXPECT_EQ(Text(e->SoulName), "S");
}

TEST(EngineVelmora, PlayMoveTextAndGameHistory) {
    auto plain = NewEngine();
    EXPECT_TRUE(plain->PlayMoveText("e2e4"));
    EXPECT_EQ(Text(plain->GetPositionText()), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3");
    EXPECT_FALSE(plain->PlayMoveText("e2e4"));
    EXPECT_FALSE(plain->PlayMoveText("e7"));
    // Neither refused move may have changed the board.
    EXPECT_EQ(Text(plain->GetPositionText()), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3");

    clsEngineShare share;
    // The three calls in this order make the table ready before the engine plays, so the move
    // below can write into it.
    share.ResizeTT(1);
    share.StartSetUp();
    share.FinishSetUp();
    auto e = NewEngine(&share);
    ASSERT_TRUE(e->PlayMoveText("g1f3"));
    const std::uint64_t key = e->Board.TableKey();
    clsTT* slot = share.Slot(key);
    // Playing a move enters the new position into the table, under the key the search will look
    // for. Its depth of 1000 lies above the 128 that SetDepth allows.
    EXPECT_EQ(slot->key, key);
    EXPECT_EQ(slot->depth, 1000);
    EXPECT_EQ(slot->score, -52);
    EXPECT_EQ(slot->flags, 0x28u);
    EXPECT_EQ(e->CurrentNode->Entry, slot);
    // A probe counts the hit and does not decide the node.
    std::uint64_t hits = 0;
    int score = 0;
    EXPECT_FALSE(ProbeTT(*slot, key, 1, true, -20000, hits, score));
    EXPECT_EQ(hits, 1u);
    // An illegal move writes nothing.
    const clsTT before = *slot;
    EXPECT_FALSE(e->PlayMoveText("a1a5"));
    EXPECT_EQ(slot->key, before.key);
}

// A search that starts before its table is set up, small or large, goes
// without it, on the share's interim table, and answers a legal move. Then
// the searches use the table.
TEST(EngineVelmora, SearchBeforeTheTableIsReadyGoesWithoutIt) {
    for (int megabytes : {16, 256}) {
        SCOPED_TRACE(megabytes);
        clsEngineShare share;
        // The table has its size but is not set up, which is the state the first search has to
        // meet.
        share.ResizeTT(megabytes);
        ASSERT_FALSE(share.TableReady());
        auto e = NewEngine(&share);
        ASSERT_TRUE(e->PlayMoveText("e2e4"));
        e->SetDepth(4);
        ASSERT_TRUE(e->StartEngine());
        e->Join();
        int score = 0;
        const std::string first = Text(e->GetBestMove(true, score));
        EXPECT_EQ(share.SearchesBeforeReady(), 1u);
        // Nothing is ready yet, so these hits come from the interim table.
        EXPECT_GT(e->TableHits.load(), 0u);
        EXPECT_TRUE(e->PlayMoveText(clsString(first.c_str()))) << first;

        share.FinishSetUp();
        ASSERT_TRUE(share.TableReady());
        e->SetDepth(4);
        ASSERT_TRUE(e->StartEngine());
        e->Join();
        EXPECT_GT(e->TableHits.load(), 0u);
        // Still 1: the second search began with the table ready and is not counted.
        EXPECT_EQ(share.SearchesBeforeReady(), 1u);
        // The searched position itself is found in the shared table, which shows that the second
        // search wrote there.
        EXPECT_EQ(share.Slot(e->Board.TableKey())->key, e->Board.TableKey()) << "the table is used";
        EXPECT_TRUE(e->PlayMoveText(e->GetBestMove(true, score)));
    }
}

TEST(EngineVelmora, GameState) {
    struct Case {
        const char* fen;
        int state;
    };
    // Bare kings and a lone bishop or knight share one value, while two knights or a pawn give the
    // same as the start position. Stalemate, a mate given by White and one given by Black have a
    // value each. In the last position the rook on f1 blocks the check, so the game goes on.
    const Case cases[] = {
        {StartFen, 0x1},
        {"4k3/8/8/8/8/8/8/4K3 w - -", 0x2200},
        {"4k3/8/8/8/8/8/8/2B1K3 b - -", 0x2200},
        {"4k3/8/8/8/8/8/8/1n2K3 w - -", 0x2200},
        {"4k3/8/8/8/8/8/8/1N2K1N1 w - -", 0x1},
        {"4k3/8/8/8/8/8/4P3/4K3 w - -", 0x1},
        {"7k/5Q2/6K1/8/8/8/8/8 b - -", 0x1200},
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - -", 0x16},
        {"6k1/8/8/8/8/8/5PPP/r5K1 w - -", 0x1A},
        {"6k1/8/8/8/8/8/5PPP/r4RK1 w - -", 0x1},
    };
    auto e = NewEngine();
    for (const Case& c : cases) {
        e->SetPositionText(c.fen);
        EXPECT_EQ(e->GameState(), c.state) << c.fen;
        // The position is left as it was.
        e->SetPositionText(c.fen);
        // Compared with the engine's own text and not with c.fen, which may be written
        // differently, for example with move counters.
        const clsString fen = e->GetPositionText();
        e->GameState();
        EXPECT_EQ(Text(e->GetPositionText()), Text(fen));
    }
}

TEST(EngineVelmora, ThinksOnItsThreadAndStopsWhenAsked) {
    auto e = NewEngine();
    e->SetPositionText("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    ASSERT_TRUE(e->StartEngine());
    // Gives the search time to get past its first depths before it is stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(e->IsRunning());
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(e->Stop());
    const auto waited = std::chrono::steady_clock::now() - t0;
    // Stop returns after the thread has ended, so the results below can be read without a race.
    EXPECT_FALSE(e->IsRunning());
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_GE(e->SearchDepth(), 2);
    EXPECT_GT(e->NodeCount.load(), 0u);
    EXPECT_FALSE(e->GetInfoLine().IsEmpty());
    int score = 0;
    const std::string move = Text(e->GetBestMove(true, score));
    ASSERT_EQ(move.size(), 4u);
    // The true in the first call took the move, and the thinking line went with it. A caller that
    // wants both reads the line first.
    EXPECT_TRUE(e->GetBestMove(true, score).IsEmpty());
    EXPECT_TRUE(e->GetInfoLine().IsEmpty());
    // The move is legal in the searched position.
    EXPECT_EQ(Text(e->GetPositionText()), "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -");
    EXPECT_TRUE(e->PlayMoveText(move.c_str()));
}

TEST(EngineVelmora, DestroyedWhileThinking) {
    for (int i = 0; i < 5; ++i) {
        auto e = NewEngine();
        ASSERT_TRUE(e->StartEngine());
        // Waits of 0 to 20 ms let the destructor meet the thread at different stages, from its
        // start to the middle of a search.
        std::this_thread::sleep_for(std::chrono::milliseconds(i * 5));
        e.reset();
    }
}

TEST(EngineVelmora, MateInOneEndsTheSearchWithItsReport) {
    CapturedOutput out;
    auto e = NewEngine(nullptr, &out.writer);
    e->Protocol = clsEngineInterface::ProtocolXBoard;
    e->Verbose = true;
    e->SetPositionText("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    ASSERT_TRUE(e->StartEngine());
    // False means that the thread was not asked to stop: a mate found ends the search even though
    // no depth was set.
    EXPECT_FALSE(e->Join());  // ends by itself
    const std::string info = Text(e->GetInfoLine());
    // The line begins with the depth and the score. It shows 100000 for this mate, where
    // GetBestMove below gives 10000.
    EXPECT_EQ(info.rfind("2 100000  ", 0), 0u) << info;
    EXPECT_NE(info.find(" Ra1-a8"), std::string::npos) << info;
    int score = 0;
    EXPECT_EQ(Text(e->GetBestMove(true, score)), "a1a8");
    EXPECT_EQ(score, 10000);
    const std::string text = out.Text();
    EXPECT_NE(text.find("#  engine's running\n"), std::string::npos) << text;
    EXPECT_NE(text.find("I'll win in 0 moves playing a1a8"), std::string::npos) << text;
    EXPECT_NE(text.find("#  engine stopped"), std::string::npos) << text;
    const std::string stats = Text(e->Statistics(20));
    EXPECT_EQ(stats.rfind("20 ms ", 0), 0u) << stats;
    // The engine has no share, so there are no table hits to report.
    EXPECT_NE(stats.find(" Knps, TT hits: 0 0.00%, Rept.Hits: 0"), std::string::npos) << stats;
}

TEST(EngineVelmora, ForcedLossEndsTheSearchWithItsReport) {
    CapturedOutput out;
    auto e = NewEngine(nullptr, &out.writer);
    e->Protocol = clsEngineInterface::ProtocolUci;
    e->Verbose = true;
    // Both pawn moves allow Qg2 mate.
    e->SetPositionText("8/8/8/8/8/6q1/P4k2/7K w - -");
    ASSERT_TRUE(e->StartEngine());
    EXPECT_FALSE(e->Join());
    // Without a depth limit the search still ends at depth 4, since the loss cannot be avoided.
    EXPECT_EQ(e->SearchDepth(), 4);
    const std::string info = Text(e->GetInfoLine());
    EXPECT_EQ(info.rfind("4 -99999  ", 0), 0u) << info;
    EXPECT_NE(out.Text().find("info string I'll lose in 1 moves\n"), std::string::npos) << out.Text();
    int score = 0;
    // A lost position still gets a move: a2a3 or a2a4 has to be played.
    EXPECT_FALSE(e->GetBestMove(true, score).IsEmpty());
    EXPECT_EQ(score, -10000);
}

TEST(EngineVelmora, TimedRandomPlayDeepensUntilStopped) {
    auto e = NewEngine();
    e->StartupKeys.Set("-random", "");
    // The keys count by being present; their values are empty. With "-random" alone the search
    // would end at depth 2, and "-timed" lets it go on.
    e->StartupKeys.Set("-timed", "");
    e->SetPositionText("r2q1rk1/pp2bppp/2n1bn2/3p4/3P4/2NBBN2/PP3PPP/R2Q1RK1 w - - 0 11");
    ASSERT_TRUE(e->StartEngine());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(e->IsRunning());
    EXPECT_TRUE(e->Stop());
    EXPECT_GT(e->SearchDepth(), 2);
    int score = 0;
    const std::string move = Text(e->GetBestMove(true, score));
    ASSERT_FALSE(move.empty());
    EXPECT_TRUE(e->PlayMoveText(move.c_str()));
}

TEST(EngineVelmora, NoLegalMoveGivesNoBestMove) {
    auto e = NewEngine();
    // Black is not in check but has no move: stalemate. The thread still starts and ends normally.
    e->SetPositionText("7k/5Q2/6K1/8/8/8/8/8 b - -");
    ASSERT_TRUE(e->StartEngine());
    e->Join();
    int score = 0;
    EXPECT_TRUE(e->GetBestMove(true, score).IsEmpty());
}

TEST(EngineVelmora, StoppedBeforeTheFirstRootMoveStillGivesALegalMove) {
    struct Case {
        const char* fen;
        const char* only;  // the one legal move, or null
    };
    // In the second position the queen leaves the king d1 alone, and in the third the king can do
    // nothing but take the rook on g2.
    const Case cases[] = {
        {StartFen, nullptr},
        {"7k/8/8/8/8/8/6q1/4K3 w - - 0 1", "e1d1"},
        {"k7/8/8/8/8/8/6r1/7K w - - 0 1", "h1g2"},
    };
    for (const Case& c : cases) {
        auto e = NewEngine();
        e->SetPositionText(c.fen);
        // The stop flag is set before the thread body runs, as when the clock
        // has run out before the search starts.
        e->StopFlag = true;
        // Called directly on the test's thread, without StartEngine, so the flag set above is
        // still up when the search looks at it.
        e->Run();
        int score = 0;
        // False leaves the move in the engine, so the empty thinking line below is not just the
        // result of taking it.
        const std::string move = Text(e->GetBestMove(false, score));
        ASSERT_FALSE(move.empty()) << c.fen;
        if (c.only) {
            EXPECT_EQ(move, c.only) << c.fen;
        }
        // No score has been found for it: no thinking line.
        EXPECT_TRUE(e->GetInfoLine().IsEmpty()) << c.fen;
        EXPECT_TRUE(e->PlayMoveText(move.c_str())) << c.fen << " " << move;
    }
}

// The game's positions count as repetitions whenever the table became
// ready: before the moves, among them, or after them all.
TEST(EngineVelmora, RepetitionOfTheGameIsAvoidedAndCounted) {
    // White is well ahead; Kf3 would bring back, for the third time, the
    // position after Nd5.
    const char* start = "6k1/2N5/3R1p2/p4Pb1/3P2P1/2P2K2/3r4/8 w - - 1 47";
    // The position after c7d5 comes back after f2f3. The king then goes to e2 instead, so that
    // e2f3 in the search would make it the third time.
    const char* moves[] = {"c7d5", "d2d3", "f3f2", "d3d2", "f2f3", "d2d3", "f3e2", "d3d2"};
    // Past the moves: the search comes first, on the interim table.
    for (const size_t readyAfter : {size_t{0}, size_t{3}, std::size(moves), std::size(moves) + 1}) {
        SCOPED_TRACE(readyAfter);
        clsEngineShare share;
        share.ResizeTT(16);
        auto e = NewEngine(&share);
        e->SetPositionText(start);
        for (size_t i = 0; i < std::size(moves); ++i) {
            // The table becomes ready before move i is played, so with 3 the first three moves
            // were made without it.
            if (i == readyAfter) {
                share.StartSetUp();
                share.FinishSetUp();
            }
            ASSERT_TRUE(e->PlayMoveText(moves[i])) << moves[i];
        }
        if (readyAfter == std::size(moves)) {
            share.StartSetUp();
            share.FinishSetUp();
        }
        const clsString position = e->GetPositionText();
        e->SetDepth(4);
        ASSERT_TRUE(e->StartEngine());
        e->Join();
        // Just the case with 9 searches on the interim table.
        EXPECT_EQ(share.SearchesBeforeReady(), readyAfter > std::size(moves) ? 1u : 0u);
        int score = 0;
        EXPECT_NE(Text(e->GetBestMove(true, score)), "e2f3");
        EXPECT_GT(e->Repetitions.load(), 0u);
        EXPECT_NE(Text(e->Statistics(10)).find("Rept.Hits: " + std::to_string(e->Repetitions.load())),
                  std::string::npos);

        // The same position set as a new game has no history: the positions
        // of the game before do not count.
        e->SetPositionText(position);
        // The depth of 4 still holds, so this search ends by itself too.
        ASSERT_TRUE(e->StartEngine());
        e->Join();
        EXPECT_EQ(e->Repetitions.load(), 0u);
        EXPECT_FALSE(e->GetBestMove(true, score).IsEmpty());
    }
}

TEST(EngineVelmora, PerftStopsOnRequestFromAnotherThread) {
    auto e = NewEngine();
    e->StopFlag = true;  // left from an earlier search: does not cut the count
    // The number of positions three moves deep from the start; a count cut short would be smaller.
    EXPECT_EQ(e->Perft(3, false), 8902u);
    // Atomic because the counting thread sets it while this one reads it.
    std::atomic<bool> done{false};
    std::thread counter([&] {
        e->Perft(200, false);  // would never end
        done = true;
    });
    // Asked again until it ends: a request before the count began is dropped.
    while (!done) {
        e->RequestStop();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The thread uses the engine and the flag by reference, so it must be finished before either
    // is used again or destroyed.
    counter.join();
    // The broken-off count must have put the board back and left no stop request that cuts this
    // one short.
    EXPECT_EQ(e->Perft(3, false), 8902u);
}

TEST(EngineVelmora, StatisticsText) {
    auto e = NewEngine();
    // No time and no nodes: neither part of the text has anything to show.
    EXPECT_TRUE(e->Statistics(0).IsEmpty());
    EXPECT_EQ(Text(e->Statistics(10)), "10 ms 0 Knps");
    e->NodeCount = 5000;
    e->TableHits = 1250;
    // 5000 nodes in 10 ms are 500 per ms, so 500 Knps, and 1250 hits of 5000 nodes make 25 %.
    EXPECT_EQ(Text(e->Statistics(10)), "10 ms 500 Knps, TT hits: 1250 25.00%, Rept.Hits: 0");
    // With 0 ms the speed is left out, as it would need a division by zero; the hits need nodes
    // alone and stay.
    EXPECT_EQ(Text(e->Statistics(0)), ", TT hits: 1250 25.00%, Rept.Hits: 0");
}

TEST(EngineVelmora, ThinkingLineScaleOfScores) {
    // 105 centipawns show as 100, -52 as -49.
    auto e = NewEngine();
    clsMove m;
    m.Flags = PIECE_PAWN;
    // File and rank count from 0: (4, 1) is e2 and (4, 3) is e4.
    m.From = SquareOf(4, 1);
    m.To = SquareOf(4, 3);
    m.Score = 105;
    e->StoreBestMove(&m);
    // The leading 0 is the depth, as no search has run. The score is scaled by 100/105: 105
    // becomes 100, and -52 becomes -49.5, cut towards zero to -49.
    EXPECT_EQ(Text(e->GetInfoLine()).substr(0, 6), "0 100 ");
    m.Score = -52;
    e->StoreBestMove(&m);
    EXPECT_EQ(Text(e->GetInfoLine()).substr(0, 6), "0 -49 ");
}

TEST(EngineVelmora, RandomPlayStopsAfterDepthTwo) {
    auto e = NewEngine();
    e->StartupKeys.Set("-random", "");
    ASSERT_TRUE(e->StartEngine());
    e->Join();
    // No stop is asked for and no depth is set: random play ends here by itself.
    EXPECT_EQ(e->SearchDepth(), 2);
    int score = 0;
    const std::string move = Text(e->GetBestMove(true, score));
    ASSERT_FALSE(move.empty());
    EXPECT_TRUE(e->PlayMoveText(move.c_str()));
}

TEST(EngineVelmora, SearchesWithASharedTable) {
    clsEngineShare share;
    share.ResizeTT(2);
    share.StartSetUp();
    share.FinishSetUp();
    auto e = NewEngine(&share);
    EXPECT_EQ(e->Share(), &share);
    e->SetPositionText("r2q1rk1/pp2bppp/2n1bn2/3p4/3P4/2NBBN2/PP3PPP/R2Q1RK1 w - - 0 11");
    ASSERT_TRUE(e->StartEngine());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Nothing limits this search, so it must be stopped before the engine is used for the
    // fixed-depth one.
    e->Stop();
    EXPECT_GT(e->TableHits.load(), 0u);
    std::uint64_t nodes = 0;
    e->SetPositionText("r2q1rk1/pp2bppp/2n1bn2/3p4/3P4/2NBBN2/PP3PPP/R2Q1RK1 w - - 0 11");
    // Runs in the calling thread, gives its score directly and puts the node count into nodes.
    EXPECT_NE(e->SearchFixedDepth(3, nodes), 0);
    EXPECT_GT(nodes, 0u);
}

TEST(EngineVelmora, FixedDepthSearchAfterAStop) {
    // A stopped search leaves the stop request behind; the next fixed-depth
    // search still searches its whole depth.
    auto e = NewEngine(nullptr);
    std::uint64_t fresh = 0, afterStop = 0;
    const int score = e->SearchFixedDepth(4, fresh);
    e->Stop();
    EXPECT_EQ(e->SearchFixedDepth(4, afterStop), score);
    // Without a share the second search has no shared results to shorten it, so the same position
    // must cost exactly the same nodes. A search cut short would show fewer.
    EXPECT_EQ(afterStop, fresh);
    EXPECT_GT(fresh, 1000u);
}
