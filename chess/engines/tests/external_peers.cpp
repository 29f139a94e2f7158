// Real chess programs behind the external engine: initialise, start a new
// game, relay moves both ways as White and as Black, check every reply with
// the own move generator, quit, and leave no process behind. A peer that is
// not installed is skipped.
#include "chess/engines/tests/external_util.h"

using namespace exttest;
using trvChess::clsEngineInterface;

namespace {

struct Peer {
    const char* name;
    const char* path;
    const char* arguments;
    int protocol;
};

// Only hoichess is given an argument; the other programs start with none.
const Peer Peers[] = {
    {"stockfish", "/usr/games/stockfish", "", clsEngineInterface::ProtocolUci},
    {"toga2", "/usr/games/toga2", "", clsEngineInterface::ProtocolUci},
    {"fairymax", "/usr/games/fairymax", "", clsEngineInterface::ProtocolXBoard},
    {"phalanx", "/usr/games/phalanx", "", clsEngineInterface::ProtocolXBoard},
    {"hoichess", "/usr/games/hoichess", "--xboard", clsEngineInterface::ProtocolXBoard},
};

// The test framework finds this by argument lookup when it prints a parameter; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const Peer& peer, std::ostream* os) {
    *os << peer.name;
}

using PeerCase = std::tuple<Peer, int>;

// The parameter pairs a program with the colour it plays, 0 for White and 1 for Black.
class PeerGame : public ::testing::TestWithParam<PeerCase> {};

// Moves the engine makes in each game.
constexpr int EngineMoves = 3;
// An upper limit and not a delay, as the waits return as soon as the reply is there.
constexpr int ReplyWaitMs = 20000;

}  // namespace

TEST_P(PeerGame, PlaysLegalMovesAndQuits) {
    const Peer& peer = std::get<0>(GetParam());
    const int colour = std::get<1>(GetParam());
    if (!std::filesystem::exists(peer.path)) GTEST_SKIP() << peer.path << " is not installed";

    auto e = std::make_unique<clsExternalEngine>(clsString(peer.name), &torvbase::ConsoleOutput, nullptr,
                                                 clsString(peer.path), clsString(peer.arguments));
    e->Protocol = peer.protocol;
    e->StartEngine();
    ASSERT_TRUE(WaitFor([&] { return e->IsChildRunning() || e->IsStopped(); }, 5000));
    ASSERT_TRUE(e->IsChildRunning()) << peer.name << " did not start";
    const int pid = e->ChildPid();

    e->SendInit();
    ASSERT_TRUE(WaitReady(*e, ReplyWaitMs)) << peer.name << " never got ready";
    EXPECT_TRUE(e->IsAlive());
    e->Colour = colour;
    // The clocks must be set before SendNewGame, because an XBoard engine gets them in the level
    // line of the new game.
    e->OwnTime = e->OpponentTime = 6000;
    e->OwnIncrement = e->OpponentIncrement = 100;
    e->MoveTime = 0;
    e->SendNewGame();
    ASSERT_TRUE(WaitReady(*e, ReplyWaitMs)) << peer.name << " not ready after the new game";

    Referee referee;
    int side = 0;
    int engineMoves = 0;
    int ply = 0;
    std::string played;
    // As Black the engine needs no go: the first SendMove of White's move makes it think.
    if (colour == 0) e->SendGo();
    while (engineMoves < EngineMoves && !referee.GameOver()) {
        if (side == colour) {
            const std::string move = NextMove(*e, ReplyWaitMs);
            ASSERT_FALSE(move.empty()) << peer.name << " gave no move at ply " << ply;
            ASSERT_TRUE(referee.Play(move)) << peer.name << " played an illegal move: " << move;
            // The engine's own move goes back with its own colour, so that it is recorded and the
            // next position sent includes it.
            e->SendMove(clsString(move.c_str()), colour);
            played += move + " ";
            ++engineMoves;
        } else {
            const std::vector<std::string> legal = referee.LegalMoves();
            ASSERT_FALSE(legal.empty());
            // Varies the choice without chance, so a run picks alike in equal positions. At ply 0
            // there are 20 legal moves and (0 * 7 + 3) % 20 is 3, which in the referee's order is
            // b1c3.
            const std::string move = legal[static_cast<size_t>(ply * 7 + 3) % legal.size()];
            ASSERT_TRUE(referee.Play(move));
            e->SendMove(clsString(move.c_str()), side);
            played += move + " ";
        }
        side = 1 - side;
        ++ply;
    }
    // Puts the game into the test report, so a failure can be played through again.
    RecordProperty("moves", played);
    // The loop also ends when the game is over; an early end shows here as too few moves.
    EXPECT_EQ(engineMoves, EngineMoves);
    EXPECT_FALSE(e->IsStopped()) << peer.name << " ended during the game";
    EXPECT_STREQ(e->UciMoves.GetText(), played.c_str()) << "every move of both sides recorded";

    const auto start = pf::ProcessClockMs();
    // The destructor has to quit the program within the limit. The pid was saved earlier because
    // the object is gone afterwards.
    e.reset();
    EXPECT_LT(pf::ProcessClockMs() - start, 5000) << "quitting took too long";
    EXPECT_FALSE(pf::ProcessExists(pid)) << peer.name << " left behind";
}

// Five programs times two colours give ten tests, with names such as stockfishAsWhite.
INSTANTIATE_TEST_SUITE_P(Peers, PeerGame, ::testing::Combine(::testing::ValuesIn(Peers), ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<PeerCase>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == 0 ? "AsWhite" : "AsBlack");
                         });
