// The external engine against small fake engines: exact lines written to the
// child, and children that exit, never answer, answer garbage, flood their
// output or ignore quit. Each failure ends in a reported failure within
// seconds, and no child stays behind.
#include "chess/engines/tests/external_util.h"

using namespace exttest;
using trvChess::clsEngineInterface;
using Sent = std::vector<std::string>;

namespace {

constexpr int Uci = clsEngineInterface::ProtocolUci;
constexpr int XBoard = clsEngineInterface::ProtocolXBoard;

// The tests share one pattern: write a shell script into the folder, build an engine around it,
// keep the pid from Start, and hand that pid to StopAndCheck, since it is still needed once the
// child is gone.
class FakeEngineTest : public TempFolderTest {
protected:
    // Only builds the object; no child runs before Start. Protocol has to be set ahead of
    // SendInit, whose first line is uci or xboard accordingly.
    std::unique_ptr<clsExternalEngine> Engine(const std::string& program, int protocol,
                                              const std::string& arguments = std::string()) {
        auto e = std::make_unique<clsExternalEngine>(clsString("fake"), &torvbase::ConsoleOutput, nullptr,
                                                     clsString(program.c_str()), clsString(arguments.c_str()));
        e->Protocol = protocol;
        return e;
    }
    // Starts the engine thread and waits until the child runs or the thread has ended.
    static int Start(clsExternalEngine& e) {
        EXPECT_TRUE(e.IsStopped());
        e.StartEngine();
        // Either outcome ends the wait, because a child that exits at once may be gone before a
        // poll sees it running. Callers that need a live child therefore check the pid or
        // IsChildRunning themselves.
        WaitFor([&] { return e.IsChildRunning() || e.IsStopped(); }, 3000);
        return e.ChildPid();
    }
    // Stops the engine; the milliseconds it took. The child must be gone.
    static std::int64_t StopAndCheck(clsExternalEngine& e, int pid) {
        const auto start = pf::ProcessClockMs();
        EXPECT_TRUE(e.Stop());
        // Taken directly after Stop, so the checks below do not count towards the time limits of
        // the callers.
        const auto took = pf::ProcessClockMs() - start;
        EXPECT_TRUE(e.IsStopped());
        EXPECT_FALSE(e.IsAlive());
        EXPECT_FALSE(e.IsRunning()) << "engine thread ended";
        if (pid > 0) {
            EXPECT_FALSE(pf::ProcessExists(pid)) << "child reaped, no zombie";
        }
        return took;
    }
    std::string Log() const { return (dir / "sent.log").string(); }
};

}  // namespace

TEST_F(FakeEngineTest, UciLinesAsWhite) {
    // The script saves its folder and arguments first, because set -- then replaces the arguments
    // with a queue of moves. Each go answers with $1 and shift drops it: the first go gives e2e4,
    // the second g1f3.
    const std::string fake = Script("uci.sh", R"(pwd > folder.txt
for a in "$@"; do printf '%s\n' "$a"; done > args.txt
set -- e2e4 g1f3
while IFS= read -r line; do
  printf '%s\n' "$line" >> sent.log
  case "$line" in
    uci) echo "id name Recorder"; echo "option name Hash type spin default 1 min 1 max 8"; echo uciok;;
    isready) echo readyok;;
    go*) echo "info depth 1 score cp 12 pv $1"; echo "bestmove $1 ponder e7e5"; shift;;
    quit) exit 0;;
  esac
done
)");
    // Quotes hold a word together and a doubled quote inside them stands for one quote, so the
    // last word arrives as say "hi". The semicolon and $HOME would act differently if a shell saw
    // this text.
    auto e = Engine(fake, Uci, "\"two words\" ;echo $HOME \"say \"\"hi\"\"\"");
    const int pid = Start(*e);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(e->IsChildRunning());
    EXPECT_FALSE(e->IsStopped());

    e->SendInit();
    ASSERT_TRUE(WaitReady(*e, 20000));
    EXPECT_TRUE(e->IsAlive());
    e->SendNewGame();
    // Ready has to fall here, otherwise the next wait would succeed on the answer left over from
    // SendInit.
    EXPECT_FALSE(e->Ready);
    ASSERT_TRUE(WaitReady(*e, 20000));
    // As White the engine's own clock becomes wtime and winc, the opponent's becomes btime and
    // binc.
    e->Colour = clsEngineInterface::White;
    e->OwnTime = 60000;
    e->OwnIncrement = 1000;
    e->OpponentTime = 50000;
    e->OpponentIncrement = 0;
    e->SendGo();
    EXPECT_EQ(NextMove(*e, 3000), "e2e4");
    // A move with the engine's own colour is only recorded and writes nothing. The opponent's e7e5
    // then sends the position with both moves and a new go, which is why the log shows no line
    // between the two calls.
    e->SendMove(clsString("e2e4"), 0);
    e->SendMove(clsString("e7e5"), 1);
    EXPECT_EQ(NextMove(*e, 3000), "g1f3");
    e->SendMove(clsString("g1f3"), 0);
    e->SendSync();
    EXPECT_TRUE(WaitReady(*e, 20000));
    EXPECT_TRUE(e->QuitChild());
    EXPECT_FALSE(pf::ProcessExists(pid));

    // No isready follows uci, since uciok alone makes the engine ready. The blank after e7e5
    // belongs to the line, as each recorded move is followed by one.
    const Sent expected = {
        "uci",
        "ucinewgame",
        "position startpos",
        "isready",
        "go wtime 60000 btime 50000 winc 1000 binc 0",
        "position startpos moves e2e4 e7e5 ",
        "go wtime 60000 btime 50000 winc 1000 binc 0",
        "isready",
        "quit",
    };
    EXPECT_EQ(ReadLines(Log()), expected);
    EXPECT_EQ(ReadLines(dir / "folder.txt"), Sent({dir.string()})) << "runs in its own folder";
    EXPECT_EQ(ReadLines(dir / "args.txt"), Sent({"two words", ";echo", "$HOME", "say \"hi\""}))
        << "argument words, no shell";
    StopAndCheck(*e, pid);
}

TEST_F(FakeEngineTest, XBoardLinesAsBlack) {
    // A plain four-character move or go takes the next move from the queue, so e2e4 is answered by
    // e7e5, g1f3 by b8c6 and the bare go by g8f6. The promotion e7e8=q does not fit the pattern
    // and gets no answer.
    const std::string fake = Script("xboard.sh", R"(set -- e7e5 b8c6 g8f6
while IFS= read -r line; do
  printf '%s\n' "$line" >> sent.log
  case "$line" in
    protover*) echo 'feature myname="Recorder ping=0" ping=1 setboard=1'; echo "feature done=1";;
    ping*) echo "pong ${line#ping }";;
    [a-h][1-8][a-h][1-8]|go) echo "1 10 0 5 $1"; echo "move $1"; shift;;
    quit) exit 0;;
  esac
done
)");
    auto e = Engine(fake, XBoard);
    const int pid = Start(*e);
    ASSERT_GT(pid, 0);
    e->SendInit();
    ASSERT_TRUE(WaitReady(*e, 20000));
    // The quoted name in the feature line contains ping=0. That text belongs to the name, so
    // ping=1 decides and the log holds a single accepted ping.
    EXPECT_TRUE(e->UsesPing);
    EXPECT_EQ(e->PingCounter, 1);
    e->Colour = clsEngineInterface::Black;
    // XBoard clocks count hundredths of a second: 60000 ms is sent as time 6000 and 45000 ms as
    // otim 4500. The level line takes minutes and seconds, so 60000 and 1000 become 0 1 1.
    e->OwnTime = 60000;
    e->OwnIncrement = 1000;
    e->OpponentTime = 45000;
    // The new game is set up once the engine has answered a ping.
    e->SendNewGame();
    EXPECT_FALSE(e->Ready);
    EXPECT_TRUE(WaitReady(*e, 20000));
    EXPECT_EQ(e->PingCounter, 2);
    e->SendMove(clsString("e2e4"), 0);
    EXPECT_EQ(NextMove(*e, 3000), "e7e5");
    e->SendMove(clsString("e7e5"), 1);
    e->SendMove(clsString("g1f3"), 0);
    EXPECT_EQ(NextMove(*e, 3000), "b8c6");
    e->SendSync();
    EXPECT_FALSE(e->Ready);
    EXPECT_TRUE(WaitReady(*e, 20000));
    e->OwnTime = 55000;
    e->SendGo();  // as after a position set up by hand
    EXPECT_EQ(NextMove(*e, 3000), "g8f6");
    const char* fen = "4k3/4P3/8/8/8/8/8/4K3 w - - 0 1";
    e->SetPositionText(clsString(fen));
    // The squares and the piece letter are joined to e7e8=q, with the equals sign that the XBoard
    // line carries here.
    e->PlayMove(e->TextToSquare("e7"), e->TextToSquare("e8"), 'q');
    EXPECT_TRUE(e->QuitChild());

    const Sent expected = {
        "xboard",
        "protover 2",
        "accepted myname",
        "accepted ping",
        "accepted setboard",
        "accepted done",
        "ping 1",
        "new",
        "post",
        "level 0 1 1",
        "ping 2",
        "time 6000",
        "otim 4500",
        "e2e4",
        "time 6000",
        "otim 4500",
        "g1f3",
        "ping 3",
        "time 5500",
        "otim 4500",
        "go",
        std::string("setboard ") + fen,
        "e7e8=q",
        "quit",
    };
    EXPECT_EQ(ReadLines(Log()), expected);
    StopAndCheck(*e, pid);
}

TEST_F(FakeEngineTest, ChildThatExitsAtOnce) {
    // One program starts and exits with code 3, the other cannot be started at all. Both have to
    // look the same to the caller: stopped, not alive and without replies.
    for (const std::string& program : {Script("exit.sh", "exit 3\n"), (dir / "no such engine").string()}) {
        auto e = Engine(program, Uci);
        const int pid = Start(*e);
        EXPECT_TRUE(WaitFor([&] { return e->IsStopped(); }, 3000)) << program;
        EXPECT_FALSE(e->IsAlive());
        e->SendInit();  // written nowhere, no harm
        EXPECT_FALSE(WaitReady(*e, 300));
        EXPECT_TRUE(e->ReadReply().IsEmpty());
        EXPECT_LT(StopAndCheck(*e, pid), 3000);
    }
}

TEST_F(FakeEngineTest, ChildThatDiesDuringTheGame) {
    // On go the script writes the start of bestmove without a line end and exits, so an unfinished
    // line is left when its output closes.
    const std::string fake = Script("crash.sh", R"(while IFS= read -r line; do
  case "$line" in
    uci) echo uciok;;
    isready) echo readyok;;
    go*) printf 'bestm'; exit 1;;
  esac
done
)");
    auto e = Engine(fake, Uci);
    const int pid = Start(*e);
    e->SendInit();
    ASSERT_TRUE(WaitReady(*e, 20000));
    e->SendNewGame();
    ASSERT_TRUE(WaitReady(*e, 20000));
    EXPECT_TRUE(e->IsAlive());
    EXPECT_FALSE(e->IsStopped());
    e->SendGo();
    EXPECT_TRUE(WaitFor([&] { return e->IsStopped(); }, 3000)) << "a crash shows as stopped";
    EXPECT_FALSE(e->IsAlive());
    EXPECT_EQ(NextMove(*e, 200), "") << "half a line is no move";
    // Stop has not been called yet, so the engine must have collected the dead child on its own.
    EXPECT_FALSE(pf::ProcessExists(pid)) << "reaped when it died";
    e->SendMove(clsString("e2e4"), 1);  // writing to a dead child is skipped
    EXPECT_LT(StopAndCheck(*e, pid), 3000);
}

TEST_F(FakeEngineTest, ChildThatNeverAnswers) {
    // The script reads every line, quit included, and does nothing with it. It ends only when its
    // input closes or a signal arrives.
    const std::string fake = Script("mute.sh", "while IFS= read -r line; do :; done\n");
    for (int protocol : {Uci, XBoard}) {
        auto e = Engine(fake, protocol);
        const int pid = Start(*e);
        ASSERT_GT(pid, 0);
        e->SendInit();
        EXPECT_FALSE(WaitReady(*e, 1000));
        // A running child is not enough for IsAlive; without an answer it stays false.
        EXPECT_FALSE(e->IsAlive());
        e->Ready = true;  // as if it had answered: a move still never comes
        e->SendGo();
        EXPECT_EQ(NextMove(*e, 500), "");
        // Silence does not count as an end, so a caller notices a mute engine only by its own
        // time-out.
        EXPECT_FALSE(e->IsStopped());
        EXPECT_LT(StopAndCheck(*e, pid), 4000);
    }
}

TEST_F(FakeEngineTest, ChildThatAnswersGarbage) {
    // Each line received brings near misses of real answers: feature done without a value, pong
    // without a number, readyok with an extra character, moves that are empty or off the board. A
    // single line of 200000 characters follows.
    const std::string fake = Script("garbage.sh", R"(while IFS= read -r line; do
  printf '\377\001\002garbage\r\n\n\r\n  \n=feature done\nfeature =1 done\nfeature done=\npong x\nreadyok?\n'
  printf 'bestmove\nmove\nmove zz99\nbestmove \001\377\n'
  head -c 200000 /dev/zero | tr '\000' 'x'
  printf '\n'
done
)");
    for (int protocol : {Uci, XBoard}) {
        auto e = Engine(fake, protocol);
        const int pid = Start(*e);
        e->SendInit();
        e->SendGo();
        Referee referee;
        std::vector<std::string> moves;
        const bool ready = WaitFor(
            [&] {
                const clsString r = e->ReadReply();
                // A malformed move may come through as a reply, so the test does not demand
                // silence, only that the referee refuses it. A bare "move " leaves an empty text,
                // which Play rejects as shorter than four characters.
                if (r.Length() >= 5 && r.Left(5) == "move ") moves.emplace_back(std::string(r.GetText()).substr(5));
                return e->Ready;
            },
            1500);
        EXPECT_FALSE(ready) << protocol;
        for (const std::string& m : moves) EXPECT_FALSE(referee.Play(m)) << "not a legal move: " << m;
        EXPECT_LT(StopAndCheck(*e, pid), 4000);
    }
}

TEST_F(FakeEngineTest, ChildThatFloodsItsOutput) {
    // With exec the flooding program takes over the shell's process, so the pid is its own. The
    // first script floods with whole lines, the second with one line that never ends.
    const std::string lines = Script("flood.sh", "exec yes \"info string flood flood flood flood\"\n");
    const std::string endless = Script("endless.sh", "tr '\\000' 'x' < /dev/zero\n");
    for (const std::string& program : {lines, endless}) {
        auto e = Engine(program, Uci);
        const int pid = Start(*e);
        ASSERT_GT(pid, 0);
        e->SendInit();
        pf::SleepMs(500);  // nobody reads meanwhile
        std::size_t pending = 0;
        // The qualified name picks the Output of the clsRedirectedChild base: text that came from
        // the child and that ReadReply has not taken yet.
        e->clsRedirectedChild::Output.With([&](clsString& s) { pending = static_cast<std::size_t>(s.Length()); });
        EXPECT_LE(pending, clsExternalEngine::MaxPendingOutput) << program;
        for (int i = 0; i < 1000; ++i) EXPECT_TRUE(e->ReadReply().IsEmpty());
        EXPECT_FALSE(e->Ready);
        EXPECT_LT(StopAndCheck(*e, pid), 4000);
    }
}

TEST_F(FakeEngineTest, ChildThatIgnoresQuit) {
    // TERM, INT and HUP are ignored, and at the end of input the loop sleeps and tries again, so
    // neither quit nor a closed pipe ends the script. The background sleep shows whether processes
    // started by the child go too.
    const std::string fake = Script("stubborn.sh", R"(trap '' TERM INT HUP
sleep 60 &
echo $! > helper.pid
while :; do
  if IFS= read -r line; then
    case "$line" in
      uci) echo uciok;;
    esac
  else
    sleep 0.05
  fi
done
)");
    for (bool viaQuitChild : {true, false}) {
        auto e = Engine(fake, Uci);
        const int pid = Start(*e);
        ASSERT_GT(pid, 0);
        e->SendInit();
        ASSERT_TRUE(WaitReady(*e, 20000));
        EXPECT_TRUE(e->IsAlive());
        int helper = 0;
        // The file needs a line before front and stoi may be used on it.
        ASSERT_TRUE(WaitFor([&] { return !ReadLines(dir / "helper.pid").empty(); }, 2000));
        helper = std::stoi(ReadLines(dir / "helper.pid").front());
        EXPECT_TRUE(ProcessRuns(helper));

        const auto start = pf::ProcessClockMs();
        if (viaQuitChild) {
            EXPECT_TRUE(e->QuitChild());
            EXPECT_FALSE(pf::ProcessExists(pid));
            // The child is gone when QuitChild returns, but the engine may notice it a little
            // later, hence the polling.
            EXPECT_TRUE(WaitFor([&] { return e->IsStopped(); }, 2000));
            EXPECT_FALSE(e->IsAlive());
            StopAndCheck(*e, pid);
        } else {
            e.reset();  // the destructor ends it as Stop does
            EXPECT_FALSE(pf::ProcessExists(pid));
        }
        EXPECT_LT(pf::ProcessClockMs() - start, 5000);
        // The helper is the script's child and not the test's, so someone else has to reap it;
        // ProcessRuns counts a zombie as ended.
        EXPECT_TRUE(WaitFor([&] { return !ProcessRuns(helper); }, 2000)) << "no stray process of the child";
        // The next pass uses the same folder. A file left here would satisfy its wait at once and
        // yield the old helper's pid.
        std::filesystem::remove(dir / "helper.pid");
    }
}

TEST_F(FakeEngineTest, PartialLineWaitsForItsEnd) {
    // Each line sent releases the next piece of output, so the test decides when the rest arrives.
    // The last read keeps the child running until Stop.
    const std::string fake = Script("partial.sh", R"(IFS= read -r line
printf 'bestmo'
IFS= read -r line
printf 've E2E4\r\nreadyok\n'
IFS= read -r line
)");
    auto e = Engine(fake, Uci);
    const int pid = Start(*e);
    e->SendLine(clsString("first"));
    pf::SleepMs(200);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(e->ReadReply().IsEmpty());
    std::string pending;
    e->clsRedirectedChild::Output.With([&](clsString& s) { pending = s.GetText() ? s.GetText() : ""; });
    EXPECT_EQ(pending, "bestmo") << "the partial line stays for later";
    e->SendLine(clsString("second"));
    // The pieces bestmo and ve E2E4 join to one line, the carriage return is dropped, and the
    // capitals stay as they came.
    EXPECT_EQ(NextReply(*e, 3000), "move E2E4");
    // SendInit was never called here; the readyok line alone sets Ready.
    EXPECT_TRUE(WaitReady(*e, 20000));
    EXPECT_LT(StopAndCheck(*e, pid), 3000);
}
