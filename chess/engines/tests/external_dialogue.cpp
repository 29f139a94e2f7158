// The UCI and XBoard dialogue: lines sent and replies understood, on an
// external engine whose lines are recorded instead of written to a child.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chess/engines/engine_external.h"

using trvChess::clsEngineInterface;
using trvChess::clsExternalEngine;
using torvbase::clsString;
using Sent = std::vector<std::string>;

namespace {

class Recorder : public clsExternalEngine {
public:
    // Protocol belongs to the base class, so it can't stand in this initializer list and is
    // assigned once the base is built.
    explicit Recorder(int protocol) : clsExternalEngine(clsString("fake"), nullptr) { Protocol = protocol; }
    // GetText() is checked for null because building a std::string from a null pointer is
    // undefined; a null text is stored as an empty line.
    void SendLine(const clsString& line) override { sent.emplace_back(line.GetText() ? line.GetText() : ""); }
    // The lines sent since the last call.
    Sent Take() {
        // The swap leaves the member empty. A test that skips Take() carries the earlier lines
        // into its next comparison, which is why some calls drop the result.
        Sent out;
        out.swap(sent);
        return out;
    }
    // Returns what the reply means to the caller, "" when there is nothing to hand on. The other
    // effects show elsewhere: Ready and similar members may change, and feature lines make the
    // engine send answers that Take() then returns.
    std::string Parse(const char* line) {
        const clsString r = ParseReply(clsString(line));
        return r.GetText() ? r.GetText() : "";
    }
    // Milliseconds, seen from the engine: "own" is the engine's clock whatever its colour. Turning
    // them into White's and Black's times is left to the sending code.
    void Clocks(int own, int ownInc, int opp, int oppInc) {
        OwnTime = own;
        OwnIncrement = ownInc;
        OpponentTime = opp;
        OpponentIncrement = oppInc;
    }
    Sent sent;
};

constexpr int Uci = clsEngineInterface::ProtocolUci;
constexpr int XBoard = clsEngineInterface::ProtocolXBoard;

}  // namespace

// Walks a whole UCI game. Ready follows the handshake: it rises with "uciok", falls with the
// "isready" of a new game and rises again with its answer, which is matched without regard to
// case.
TEST(Dialogue, UciGame) {
    Recorder e(Uci);
    e.SendInit();
    EXPECT_EQ(e.Take(), Sent({"uci"}));
    EXPECT_FALSE(e.Ready);
    EXPECT_EQ(e.Parse("id name Fake 1.0"), "");
    EXPECT_FALSE(e.Ready);
    EXPECT_EQ(e.Parse("uciok"), "");
    EXPECT_TRUE(e.Ready);

    e.UciMoves = "e2e4 ";  // a new game forgets the old moves
    e.SendNewGame();
    EXPECT_EQ(e.Take(), Sent({"ucinewgame", "position startpos", "isready"}));
    EXPECT_FALSE(e.Ready);
    e.Parse("ReadyOK");
    EXPECT_TRUE(e.Ready);

    e.Colour = clsEngineInterface::White;
    e.Clocks(300000, 2000, 250000, 0);
    // The engine is White, so its own 300000 and 2000 become wtime and winc, and the opponent's
    // values become btime and binc.
    e.SendGo();
    EXPECT_EQ(e.Take(), Sent({"go wtime 300000 btime 250000 winc 2000 binc 0"}));

    // The second argument tells who moved: 0 goes with White's moves and 1 with Black's in these
    // tests. A move of the engine's own Colour sends nothing, while the other side's move also
    // starts the engine thinking.
    e.SendMove(clsString("e2e4"), 0);  // own move: only recorded
    EXPECT_TRUE(e.Take().empty());
    e.SendMove(clsString("e7e5"), 1);
    // UCI resends the whole game with each opponent move, so the earlier, unsent e2e4 has to
    // appear here. Every recorded move is followed by a space, hence the space at the end of the
    // line.
    EXPECT_EQ(e.Take(), Sent({"position startpos moves e2e4 e7e5 ", "go wtime 300000 btime 250000 winc 2000 binc 0"}));
    EXPECT_STREQ(e.UciMoves.GetText(), "e2e4 e7e5 ");

    e.SendQuit();
    EXPECT_EQ(e.Take(), Sent({"quit"}));
    EXPECT_FALSE(e.Ready);
}

// The mirror of the White case: with Colour Black the own 300000 must land in btime and the
// opponent's 250000 in wtime. Mixing them up would make the engine budget with the wrong clock.
TEST(Dialogue, UciClocksFollowTheColour) {
    Recorder e(Uci);
    e.Colour = clsEngineInterface::Black;
    e.Clocks(300000, 2000, 250000, 1000);
    e.SendGo();
    EXPECT_EQ(e.Take(), Sent({"go wtime 250000 btime 300000 winc 1000 binc 2000"}));

    // Black's first reply comes after White's move.
    e.SendNewGame();
    e.Take();
    e.SendMove(clsString("d2d4"), 0);
    EXPECT_EQ(e.Take(), Sent({"position startpos moves d2d4 ", "go wtime 250000 btime 300000 winc 1000 binc 2000"}));
}

TEST(Dialogue, XBoardGame) {
    Recorder e(XBoard);
    // Set beforehand to prove that SendInit clears it; a fresh object could be false without
    // SendInit doing anything.
    e.Ready = true;
    e.SendInit();
    EXPECT_EQ(e.Take(), Sent({"xboard", "protover 2"}));
    EXPECT_FALSE(e.Ready) << "ready only after the engine's features";
    EXPECT_EQ(e.Parse("feature myname=\"Fake\""), "");
    EXPECT_FALSE(e.Ready);
    e.Parse("feature done=1");
    EXPECT_TRUE(e.Ready);
    EXPECT_EQ(e.Take(), Sent({"accepted myname", "accepted done"}));

    e.Colour = clsEngineInterface::White;
    e.Clocks(300000, 2000, 250000, 0);
    e.SendNewGame();
    // 300000 ms gives 5 minutes and 2000 ms gives an increment of 2 seconds. Ready stays true
    // because this engine never announced ping, so there is no answer to wait for.
    EXPECT_EQ(e.Take(), Sent({"new", "post", "level 0 5 2"}));
    EXPECT_TRUE(e.Ready);

    e.SendGo();
    // "time" is the engine's own clock and "otim" the opponent's, in centiseconds: 300000 ms / 10
    // = 30000. Colour plays no part, unlike in the UCI line.
    EXPECT_EQ(e.Take(), Sent({"time 30000", "otim 25000", "go"}));
    e.SendMove(clsString("e2e4"), 0);
    EXPECT_TRUE(e.Take().empty());
    e.SendMove(clsString("e7e5"), 1);
    // The clocks go out before the move, since the engine may start thinking as soon as it reads
    // the move. No second "go" follows: the first one already set the engine to play its side.
    EXPECT_EQ(e.Take(), Sent({"time 30000", "otim 25000", "e7e5"}));
    EXPECT_STREQ(e.UciMoves.GetText(), "e2e4 e7e5 ");

    e.SendQuit();
    EXPECT_EQ(e.Take(), Sent({"quit"}));
    EXPECT_FALSE(e.Ready);
}

TEST(Dialogue, XBoardLevelInMinutes) {
    struct Case {
        int ms, incMs;
        const char* line;
    } cases[] = {
        {300000, 2000, "level 0 5 2"},
        {60000, 0, "level 0 1 0"},
        {90000, 0, "level 0 1:30 0"},
        {5000, 500, "level 0 0:05 0.5"},
        {5000, 100, "level 0 0:05 0.1"},
        {5000, 1, "level 0 0:05 0.001"},
        {5000, 1250, "level 0 0:05 1.25"},
        {3725999, 10999, "level 0 62:05 10.999"},
        {60000, 3000, "level 0 1 3"},
        {0, 0, "level 0 0:01 0"},
        {-5000, -100, "level 0 0:01 0"},
    };
    // The base is cut to whole seconds and the seconds part is left out when it is zero: 3725999
    // ms is 3725 s, so 62:05, while 60000 ms is just 1. Negative input gives the shortest base,
    // 0:01, and a zero increment.
    for (const Case& c : cases) {
        Recorder e(XBoard);
        e.Clocks(c.ms, c.incMs, 1, 1);
        e.SendNewGame();
        const Sent sent = e.Take();
        // An ASSERT, because sent[2] below would read past the end of a shorter list.
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[2], c.line) << c.ms << " ms";
    }
}

// Short tournament clocks: the base is whole seconds and never 0 (an engine
// refuses a zero base), the increment keeps its milliseconds, the moves per
// session stay 0 (the whole game is one session), and "time"/"otim" give
// the clocks in centiseconds as they stand.
TEST(Dialogue, XBoardShortClocks) {
    struct Case {
        int ms, incMs, oppMs;
        Sent lines;  // "level" of the new game, then "time" and "otim" before "go"
    } cases[] = {
        {100, 0, 100, {"level 0 0:01 0", "time 10", "otim 10"}},
        {100, 50, 100, {"level 0 0:01 0.05", "time 10", "otim 10"}},
        {200, 40, 150, {"level 0 0:01 0.04", "time 20", "otim 15"}},
        {500, 0, 5, {"level 0 0:01 0", "time 50", "otim 0"}},
        {999, 10, 999, {"level 0 0:01 0.01", "time 99", "otim 99"}},
        {1000, 0, 1000, {"level 0 0:01 0", "time 100", "otim 100"}},
        {1001, 1, 1000, {"level 0 0:01 0.001", "time 100", "otim 100"}},
        {1500, 250, 1500, {"level 0 0:01 0.25", "time 150", "otim 150"}},
        {1999, 0, 1999, {"level 0 0:01 0", "time 199", "otim 199"}},
        {2000, 50, 2000, {"level 0 0:02 0.05", "time 200", "otim 200"}},
        {0, 0, 0, {"level 0 0:01 0", "time 0", "otim 0"}},
    };
    // Rounding is downwards, so 1999 ms gives 0:01 and "time 199". Only the base is raised to a
    // minimum: 100 ms gives 0:01 but still "time 10", and an opponent clock of 5 ms gives "otim
    // 0".
    for (const Case& c : cases) {
        Recorder e(XBoard);
        e.Clocks(c.ms, c.incMs, c.oppMs, c.incMs);
        e.SendNewGame();
        Sent sent = e.Take();
        ASSERT_EQ(sent.size(), 3u);
        e.SendGo();
        const Sent go = e.Take();
        ASSERT_EQ(go.size(), 3u);
        EXPECT_EQ(Sent({sent[2], go[0], go[1]}), c.lines) << c.ms << " ms + " << c.incMs << " ms";
    }
}

// The first ping carries the number 1, so a pong with 0, with no number or with a word must not
// pass for an answer to it.
TEST(Dialogue, XBoardPongWithoutPing) {
    for (const char* line : {"pong", "pong 0", "pong x"}) {
        Recorder e(XBoard);
        e.SendInit();
        e.Parse(line);
        EXPECT_FALSE(e.Ready) << line << ": no ping was sent";
    }
}

TEST(Dialogue, XBoardPing) {
    // ping and done on one line: ready only after the matching pong.
    Recorder e(XBoard);
    e.SendInit();
    e.Take();
    e.Parse("feature ping=1 setboard=1 done=1");
    // The ping waits until all features of the line are answered, and it goes out only because
    // done=1 closed the list.
    EXPECT_EQ(e.Take(), Sent({"accepted ping", "accepted setboard", "accepted done", "ping 1"}));
    EXPECT_FALSE(e.Ready);
    e.Parse("pong 7");
    EXPECT_FALSE(e.Ready) << "another number";
    e.Parse("pong 1");
    EXPECT_TRUE(e.Ready);

    // Each sync takes the next number. That is how a late "pong 1" can be told from the answer to
    // "ping 2"; accepting it would mark the engine ready while it is still busy.
    e.SendSync();
    EXPECT_EQ(e.Take(), Sent({"ping 2"}));
    EXPECT_FALSE(e.Ready);
    e.Parse("pong 1");
    EXPECT_FALSE(e.Ready) << "an old answer";
    e.Parse("pong 2");
    EXPECT_TRUE(e.Ready);
}

TEST(Dialogue, XBoardFeaturesOverSeveralLines) {
    // The shape some engines send: ping announced with done=0, more features,
    // done=1 at last. No ping goes out before done=1.
    Recorder e(XBoard);
    e.SendInit();
    e.Take();
    e.Parse("feature setboard=0 xedit=1 ping=1 done=0");
    EXPECT_FALSE(e.Ready);
    EXPECT_TRUE(e.AwaitingFeatures) << "done=0 asks for the long wait";
    e.Parse("feature variants=\"normal,nocastle\"");
    // The quoted value holds spaces and words of its own, yet it counts as one feature and gets
    // one answer.
    e.Parse("feature option=\"Resign Threshold -spin 800 200 1200\"");
    EXPECT_FALSE(e.Ready);
    EXPECT_EQ(e.Take(), Sent({"rejected setboard", "rejected xedit", "accepted ping", "accepted done", "accepted variants",
                              "rejected option"}));
    e.Parse("feature done=1");
    EXPECT_FALSE(e.AwaitingFeatures);
    EXPECT_EQ(e.Take(), Sent({"accepted done", "ping 1"}));
    EXPECT_FALSE(e.Ready);
    e.Parse("pong 1");
    EXPECT_TRUE(e.Ready);

    // Without ping the engine is ready with done=1 at once; done=0 takes it back.
    Recorder f(XBoard);
    f.SendInit();
    f.Take();
    f.Parse("feature done=0");
    EXPECT_FALSE(f.Ready);
    // ping=0 and done=1 stand on one line, and Ready is set within this Parse call without a ping
    // being sent.
    f.Parse("feature ping=0 done=1");
    EXPECT_TRUE(f.Ready);
    EXPECT_EQ(f.Take(), Sent({"accepted done", "accepted ping", "accepted done"}));
    f.SendSync();
    EXPECT_TRUE(f.Ready) << "no ping: ready at once";
    EXPECT_TRUE(f.Take().empty());
}

TEST(Dialogue, EveryFeatureIsAnswered) {
    // Accepted what the driver does at that value, rejected the rest: it
    // sends clocks, "setboard" and moves in coordinates without "usermove",
    // pings when asked, and sends none of the optional commands.
    struct Case {
        const char* feature;
        const char* answer;
    } cases[] = {
        {"done=1", "accepted done"},
        {"ping=1", "accepted ping"},
        {"ping=0", "accepted ping"},
        {"myname=\"A B\"", "accepted myname"},
        {"variants=\"normal\"", "accepted variants"},
        {"reuse=0", "accepted reuse"},
        {"sigint=0", "accepted sigint"},
        {"sigterm=1", "accepted sigterm"},
        {"draw=1", "accepted draw"},
        {"debug=1", "accepted debug"},
        {"time=1", "accepted time"},
        {"time=0", "rejected time"},
        {"setboard=1", "accepted setboard"},
        {"setboard=0", "rejected setboard"},
        {"san=0", "accepted san"},
        {"san=1", "rejected san"},
        {"usermove=0", "accepted usermove"},
        {"usermove=1", "rejected usermove"},
        {"name=1", "rejected name"},
        {"colors=0", "accepted colors"},
        {"colors=1", "rejected colors"},
        {"analyze=1", "rejected analyze"},
        {"playother=1", "rejected playother"},
        {"ics=1", "rejected ics"},
        {"pause=0", "accepted pause"},
        {"nps=1", "rejected nps"},
        {"memory=1", "rejected memory"},
        {"smp=1", "rejected smp"},
        {"exclude=1", "rejected exclude"},
        {"setscore=1", "rejected setscore"},
        {"highlight=1", "rejected highlight"},
        {"egt=\"syzygy\"", "rejected egt"},
        {"option=\"Hash -spin 16 1 64\"", "rejected option"},
        {"unheard=1", "rejected unheard"},
    };
    // A new engine for each row keeps the ping and done state of one feature from affecting the
    // next.
    for (const Case& c : cases) {
        Recorder e(XBoard);
        e.SendInit();
        e.Take();
        e.Parse((std::string("feature ") + c.feature).c_str());
        const Sent sent = e.Take();
        // Stops before front() is called on an empty list, which would be undefined.
        ASSERT_FALSE(sent.empty()) << c.feature;
        EXPECT_EQ(sent.front(), c.answer) << c.feature;
    }
    // One answer a name, in the order of the line.
    Recorder e(XBoard);
    e.SendInit();
    e.Take();
    e.Parse("feature san=1 usermove=1 time=1 myname=\"x y\"");
    EXPECT_EQ(e.Take(), Sent({"rejected san", "rejected usermove", "accepted time", "accepted myname"}));
}

TEST(Dialogue, FeatureValuesGoToTheOptionTable) {
    Recorder e(XBoard);
    e.SendInit();
    // Covers three shapes at once: a quoted value that contains feature-like words, a name given
    // twice, and a name without "=" or value.
    e.Parse("feature myname=\"Fake ping=1 done=1\" memory=1 memory=2 usermove");
    EXPECT_FALSE(e.Ready) << "words inside a quoted value are no features";
    EXPECT_FALSE(e.UsesPing);
    // The entries are myname, memory, memory and usermove, in the order of the line. The count is
    // asserted because the GetAt calls below rely on four entries.
    ASSERT_EQ(e.Options.GetCount(), 4);
    EXPECT_STREQ(e.Options.GetAt(0).GetText(), "Fake ping=1 done=1");
    EXPECT_STREQ(e.Options.GetAt(1).GetText(), "1");
    EXPECT_STREQ(e.Options.GetAt(2).GetText(), "2") << "a repeated name is appended again";
    EXPECT_TRUE(e.Options.GetAt(3).IsEmpty());
    // Lookup by name ignores case: the line said "myname".
    EXPECT_STREQ(e.Options.Get(clsString("MYNAME")).GetText(), "Fake ping=1 done=1");
}

TEST(Dialogue, Replies) {
    struct Case {
        int protocol;
        const char* line;
        const char* result;
    } cases[] = {
        {Uci, "bestmove E2E4 ponder e7e5", "move E2E4 ponder e7e5"},
        {Uci, "bestmove e2e4\tponder e7e5", "move e2e4\tponder e7e5"},
        {Uci, "bestmove\t \te2e4", "move e2e4"},
        {Uci, "BestMove e7e8q", "move e7e8q"},
        {Uci, "bestmove", "move "},
        {Uci, "info depth 12 score cp 20 pv e2e4", ""},
        {Uci, "1-0", ""},
        {Uci, "move e2e4", ""},
        {Uci, "", ""},
        {XBoard, "move E7E8Q", "move E7E8Q"},
        {XBoard, "move\tO-O", "move O-O"},
        {XBoard, "MOVE e2e4", "move e2e4"},
        {XBoard, "1/2-1/2 {draw}", "result 1/2-1/2"},
        {XBoard, "0-1 {Black mates}", "result 0-1"},
        {XBoard, "1-0", "result 1-0"},
        {XBoard, "12 34 0 1234 e2e4", ""},
        {XBoard, "1", ""},
        {XBoard, "-1-0", ""},
        {XBoard, "bestmove e2e4", ""},
        {XBoard, "Illegal move: e2e5", ""},
        {XBoard, "tellics say hello", ""},
        {XBoard, "1. ... g1f3", "move g1f3"},  // GNU Chess's move lines
        {XBoard, "12. ... Nxe5+", "move Nxe5+"},
        {XBoard, "1. e2e4", ""},
        {XBoard, "1. ...", ""},
        {XBoard, "1.. ... e2e4", ""},
        {XBoard, "a. ... e2e4", ""},
        {XBoard, "My move is : g1f3", ""},
        {XBoard, "resign", "resign"},
        {XBoard, "Resign", "resign"},
        {Uci, "resign", ""},
        {XBoard, "", ""},
    };
    // Replies become "move ...", "result ...", "resign" or "". Keywords match in any case and the
    // blanks after them are skipped, but the rest keeps its case and tabs. Each protocol ignores
    // the other's words, so "bestmove" means nothing to XBoard. A result is cut before its
    // comment, and a numbered line counts as a move only with digits, one dot, "..." and a move
    // after it.
    for (const Case& c : cases) {
        Recorder e(c.protocol);
        EXPECT_EQ(e.Parse(c.line), c.result) << (c.protocol == Uci ? "UCI: " : "XBoard: ") << c.line;
        EXPECT_FALSE(e.Ready) << c.line;
        EXPECT_TRUE(e.Take().empty()) << c.line;
    }
}

TEST(Dialogue, MovesAndPositions) {
    for (int protocol : {Uci, XBoard}) {
        Recorder e(protocol);
        const char* fen = "4k3/4P3/8/8/8/8/8/4K3 w - - 0 1";
        EXPECT_TRUE(e.SetPositionText(clsString(fen)));
        // The promotion piece is appended as "=q"; a piece of 0 adds nothing. Moves are passed on
        // without being checked against the position: this board has nothing on e2 or g1, and the
        // calls still succeed.
        EXPECT_TRUE(e.PlayMove(e.TextToSquare("e7"), e.TextToSquare("e8"), 'q'));
        EXPECT_TRUE(e.PlayMove(e.TextToSquare("e2"), e.TextToSquare("e4"), 0));
        EXPECT_TRUE(e.PlayMoveText(clsString("g1f3")));
        const std::string position = (protocol == Uci ? "position fen " : "setboard ") + std::string(fen);
        EXPECT_EQ(e.Take(), Sent({position, "e7e8=q", "e2e4", "g1f3"}));
    }
}

TEST(Dialogue, NeutralAnswers) {
    Recorder e(Uci);
    // Starts at 5 so that the 0 below proves GetBestMove writes the score even when it has no
    // move.
    int score = 5;
    EXPECT_TRUE(e.GetBestMove(true, score).IsEmpty());
    EXPECT_EQ(score, 0);
    EXPECT_TRUE(e.GetPositionText().IsEmpty());
    EXPECT_TRUE(e.ParseMoveText(clsString("e4")).IsEmpty());
    EXPECT_EQ(e.GetParameterLimit(), 100);
    EXPECT_EQ(e.Perft(3, false), 0u);
    EXPECT_EQ(e.GetPositionKey(), 0u);
    EXPECT_TRUE(e.ReadReply().IsEmpty()) << "no child, no reply";
    // Ready alone must not make the engine count as alive.
    e.Ready = true;
    EXPECT_FALSE(e.IsAlive()) << "no engine thread";
}

TEST(Dialogue, UciMovesAfterASetPosition) {
    Recorder e(Uci);
    e.Colour = clsEngineInterface::Black;
    e.Clocks(60000, 0, 60000, 0);
    e.SendNewGame();
    // The engine is Black, so this White move sends a position and a "go"; the Take() below drops
    // them along with the new game's lines.
    e.SendMove(clsString("e2e4"), 0);  // a move before the position is set is forgotten
    e.Take();
    const char* fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    e.SetPositionText(clsString(fen));
    e.SendMove(clsString("e2e4"), 0);
    const std::string position = std::string("position fen ") + fen;
    // SetPositionText sends the position at once and becomes the base for later lines: the moves
    // are now appended to this FEN instead of "startpos", and the earlier e2e4 appears only once.
    EXPECT_EQ(e.Take(), Sent({position, position + " moves e2e4 ", "go wtime 60000 btime 60000 winc 0 binc 0"}));
    e.SendMove(clsString("e8d7"), 1);  // own move: recorded only
    e.SendMove(clsString("e1d2"), 0);
    EXPECT_EQ(e.Take(), Sent({position + " moves e2e4 e8d7 e1d2 ", "go wtime 60000 btime 60000 winc 0 binc 0"}));

    e.SendNewGame();  // a new game starts from the start position again
    // Sent although no "readyok" has arrived since the new game: SendMove itself does not wait for
    // Ready. The line starts from "startpos" with d2d4 alone, so both the FEN and the old moves
    // are gone.
    e.SendMove(clsString("d2d4"), 0);
    EXPECT_EQ(e.Take(), Sent({"ucinewgame", "position startpos", "isready", "position startpos moves d2d4 ",
                              "go wtime 60000 btime 60000 winc 0 binc 0"}));
}
