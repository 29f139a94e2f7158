// Tournaments of fake engines through the built program where something is
// in the way: an XBoard engine that waits for the answer to each feature,
// files that cannot be written, descriptors a child could inherit, a second
// run in the same folder, a tournament name that looks like a run mark, an
// engine line of several megabytes, and the program killed outright.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "chess/app/tests/tourney_fakes.h"
#include "chess/engines/engine_external.h"
#include "torvbase/platform/clock.h"
#include "torvbase/platform/filesystem.h"

using namespace apptest;
namespace fs = std::filesystem;

TEST_F(TourneyFakes, XBoardFeaturesOneAtATime) {
    // The engine says done=0, waits longer than the short wait for features,
    // then sends one feature a line and reads the answer to each before the
    // next, as GNU Chess does; each engine keeps the answers it got in
    // "answers.<pid>".
    const std::string slow = Script("slow.sh", std::string(R"(read -r line; read -r line
echo "feature done=0"; read -r a; echo "$a" >> "answers.$$"
sleep 3
for f in ping=1 setboard=1 usermove=1 san=1 'myname="Slow one"' 'option="Hash -spin 16 1 64"' colors=0 time=1 xyz=1 done=1; do
  echo "feature $f"
  read -r a; echo "$a" >> "answers.$$"
done
read -r line; echo "$line" >> "answers.$$"
echo "pong ${line#ping }"
)") + FakeXBoard);
    const RunResult r = Run(TourneyXml("t", {{"A", "xboard", slow, "e2e4 resign"}, XBoard("B", "e7e5")}, Options(5000, 1),
                                       "", "gauntlet"));
    EXPECT_EQ(r.status, 0) << r.output;
    const std::vector<std::string> expected = {
        "accepted done", "accepted ping", "accepted setboard", "rejected usermove", "rejected san",
        "accepted myname", "rejected option", "accepted colors", "accepted time", "rejected xyz",
        "accepted done", "ping 1"};
    int engines = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("answers.", 0) == 0) {
            ++engines;
            EXPECT_EQ(Lines(ReadFile(e.path())), expected) << e.path();
        }
    EXPECT_EQ(engines, 2) << "A plays in both games";
    // The game is played with its moves relayed in coordinates.
    EXPECT_EQ(Tag(Game(1, 1), "Reason"), "resign") << Game(1, 1, "log");
    EXPECT_EQ(MoveSection(Game(1, 1)), "1. e2e4 e7e5 0-1");
}

TEST_F(TourneyFakes, SilentXBoardEngineGetsAFewEmptyLines) {
    // A silent engine counts the empty lines it is sent in "empty.<pid>"
    // and never answers; a sleeper (as GNU Chess at its start) says nothing
    // until an empty line comes, and then plays. Each is sent the wake-up,
    // and no more than its bound in all.
    const std::string silent = Script("silent.sh", R"(n=0
while IFS= read -r line; do
  case "$line" in
    "") n=$((n+1)); echo "$n" > "empty.$$";;
    quit) exit 0;;
  esac
done
)");
    const std::string sleeper = Script("sleeper.sh", std::string(R"(while IFS= read -r line; do [ -z "$line" ] && break; done
echo "feature myname=\"sleeper\" done=1"
)") + FakeXBoard);
    const RunResult r = Run(TourneyXml("t", {{"Silent", "xboard", silent, ""}, {"Sleeper", "xboard", sleeper, "e2e4"}},
                                       Options(500, 1), "", "gauntlet"));
    EXPECT_EQ(r.status, 0) << r.output;
    int engines = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("empty.", 0) == 0) {
            ++engines;
            const int lines = std::stoi(ReadFile(e.path()));
            EXPECT_GE(lines, 1) << e.path();
            EXPECT_LE(lines, trvChess::clsExternalEngine::NudgeLinesInAll) << e.path();
        }
    EXPECT_EQ(engines, 2) << "the silent engine plays both games";
    // The silent side loses on time; the sleeper, woken, plays its move
    // when it has White (game 2).
    EXPECT_EQ(Tag(Game(1, 1), "Reason"), "forfeit") << Game(1, 1, "log");
    EXPECT_EQ(Tag(Game(1, 2), "Reason"), "forfeit") << Game(1, 2, "log");
    EXPECT_EQ(MoveSection(Game(1, 2)), "1. e2e4 1-0") << Game(1, 2, "log");
}

TEST_F(TourneyFakes, FullLogFolder) {
    // No file may grow (as on a full disk, the writes fail below the file
    // layer): the log is named once, every game file by its name, and the
    // run ends with a failure status.
    const std::string xml = TourneyXml("t", {XBoard("A", "resign"), XBoard("B", "resign"), XBoard("C", "resign")},
                                       Options(5000, 2));
    std::ofstream(dir / "t.xml") << xml;
    const RunResult r = RunTourney(dir, "t.xml", 30000, "trap '' XFSZ; ulimit -f 0; ");
    ASSERT_TRUE(r.ended) << r.output;
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_EQ(Count(r.output, "# cannot write the tournament log logs/t.log\n"), 1u) << r.output;
    for (int g = 1; g <= 6; ++g)
        EXPECT_EQ(Count(r.output, "# cannot write the game files logs/t.T1.R1.G" + std::to_string(g) + ".pgn\n"), 1u)
            << g << "\n"
            << r.output;
    EXPECT_NE(r.output.find("tournament has finished"), std::string::npos) << "the games are still played";
}

TEST_F(TourneyFakes, EnginesSeeOnlyTheStandardDescriptors) {
    // Each engine lists the descriptors it was started with (the listing's
    // own directory takes 3) while the program holds its log, the lock of
    // the folder and the other game's pipes.
    const std::string lister = Script("lister.sh", std::string("ls /proc/self/fd > \"fds.$$\"\n") + FakeXBoard);
    const RunResult r = Run(TourneyXml("t", {{"A", "xboard", lister, "e2e4 resign"}, {"B", "xboard", lister, "e7e5 resign"}},
                                       Options(5000, 2)));
    EXPECT_EQ(r.status, 0) << r.output;
    int listed = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().rfind("fds.", 0) != 0)
            continue;
        ++listed;
        EXPECT_EQ(Lines(ReadFile(e.path())), (std::vector<std::string>{"0", "1", "2", "3"})) << e.path();
    }
    EXPECT_EQ(listed, 4) << "two games, two engines each";
}

TEST_F(TourneyFakes, SecondRunInTheFolderIsRefused) {
    // The first run's engines never move: its games last until the clocks
    // run out, while the second run is started and refused.
    // Clocks long enough for a second program to start on a slow machine.
    const std::string xml = TourneyXml("t", {Uci("A", "silent"), Uci("B", "silent")}, Options(15000, 2));
    std::ofstream(dir / "t.xml") << xml;
    torvbase::platform::ChildProcess first;
    ASSERT_EQ(first.Start(VELMORA_EXE, {"-use=tourney", "-ini=t.xml"}, dir.string()),
              torvbase::platform::StartResult::Started);
    std::string output;
    char buffer[4096];
    const auto until = torvbase::platform::ProcessClockMs() + 30000;
    while (output.find("GAMES PLAYING 2/2") == std::string::npos && torvbase::platform::ProcessClockMs() < until) {
        const long n = first.ReadOutput(buffer, sizeof buffer, 50);
        if (n < 0)
            break;
        output.append(buffer, static_cast<size_t>(n));
    }
    ASSERT_NE(output.find("GAMES PLAYING 2/2"), std::string::npos) << output;

    const RunResult second = RunTourney(dir, "t.xml", 30000);
    ASSERT_TRUE(second.ended) << second.output;
    EXPECT_NE(second.status, 0);
    EXPECT_NE(second.output.find("# tournament refused: another run uses the folder " + (dir / "logs").string() + "\n"),
              std::string::npos)
        << second.output;

    for (long n; (n = first.ReadOutput(buffer, sizeof buffer, 50)) >= 0 && torvbase::platform::ProcessClockMs() < until + 60000;)
        output.append(buffer, static_cast<size_t>(n));
    first.Stop(1000, 1000);
    EXPECT_NE(output.find("# end"), std::string::npos) << output;
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir / "logs"))
        files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"t.T1.R1.G1.log", "t.T1.R1.G1.pgn", "t.T1.R1.G2.log", "t.T1.R1.G2.pgn",
                                               "t.log"}));
    for (int g : {1, 2})
        EXPECT_EQ(Tag(Game(1, g), "Reason"), "forfeit") << Game(1, g);
}

TEST_F(TourneyFakes, NameThatLooksLikeARunMark) {
    // A name holding ".~" is a name like any other: each run keeps the files
    // of the run before under the next mark.
    const std::string xml = TourneyXml("Club.~Open", {XBoard("A", "e2e4 resign"), XBoard("B", "e7e5")}, Options(5000, 1));
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        const RunResult r = Run(xml);
        EXPECT_EQ(r.status, 0) << r.output;
        std::ofstream(dir / "logs" / "Club.~Open.T1.R1.G1.pgn", std::ios::app) << "run " << run;
    }
    for (const auto& [name, mark] : std::vector<std::pair<std::string, std::string>>{
             {"Club.~Open.T1.R1.G1.~1.pgn", "run 1"},
             {"Club.~Open.T1.R1.G1.~2.pgn", "run 2"},
             {"Club.~Open.T1.R1.G1.pgn", "run 3"}}) {
        const std::string text = ReadFile(dir / "logs" / name);
        EXPECT_EQ(text.substr(text.size() > 5 ? text.size() - 5 : 0), mark) << name;
    }
    for (const char* name : {"Club.~Open.~1.log", "Club.~Open.~2.log", "Club.~Open.log", "Club.~Open.T1.R1.G2.~2.log"})
        EXPECT_TRUE(fs::exists(dir / "logs" / name)) << name;
    EXPECT_FALSE(fs::exists(dir / "logs" / "Club.~Open.~3.log"));
}

TEST_F(TourneyFakes, OverlongBestmoveLine) {
    // 5 MB after the move on one line: the move is read from the start of
    // the line at once, the rest dropped with a line in the game log.
    const std::string longLine = Script("long.sh", R"(n=0
while read -r line; do
  case "$line" in
    uci) echo "uciok";;
    isready) echo "readyok";;
    go*) n=$((n+1))
         if [ $n -eq 1 ]; then printf 'bestmove g1f3 ponder '; head -c 5000000 /dev/zero | tr '\0' x; echo; else exit 3; fi;;
    quit) exit 0;;
  esac
done
)");
    Run(TourneyXml("t", {{"A", "uci", longLine, ""}, Uci("B", "e7e5")}, Options(5000, 1), "", "gauntlet"));
    const std::string pgn = Game(1, 1);
    EXPECT_EQ(MoveSection(pgn), "1. g1f3 e7e5 0-1") << pgn;
    EXPECT_EQ(Tag(pgn, "Reason"), "engine crashed") << "A's second answer";
    EXPECT_EQ(Tag(pgn, "Forfeit_ms"), "");
    const std::string log = Game(1, 1, "log");
    EXPECT_NE(log.find("W\tline longer than 4194304 bytes: its first 4096 read, the rest dropped\r\n"), std::string::npos)
        << log.substr(0, 2000);
    EXPECT_LT(log.size(), 20000u) << "the dropped rest is not logged";
}

namespace {

// Whether a process runs: it exists and is no zombie (an orphan's new parent
// may be slow to reap it, or never do).
bool Runs(int pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

}  // namespace

TEST_F(TourneyFakes, EnginesDieWithAKilledProgram) {
    // Engines that never read their input, so never see it end: after the
    // program is killed outright (no destructor, no signal handler) they go
    // with it.
    const std::string deaf = Script("deaf.sh", "echo \"open $$\" >> events\nexec sleep 600\n");
    std::ofstream(dir / "t.xml") << TourneyXml("t", {{"A", "xboard", deaf, ""}, {"B", "xboard", deaf, ""}},
                                               Options(600000, 1));
    torvbase::platform::ChildProcess program;
    ASSERT_EQ(program.Start(VELMORA_EXE, {"-use=tourney", "-ini=t.xml"}, dir.string()),
              torvbase::platform::StartResult::Started);
    std::vector<int> pids;
    for (const auto until = torvbase::platform::ProcessClockMs() + 60000;
         pids.size() < 2 && torvbase::platform::ProcessClockMs() < until;) {
        torvbase::platform::SleepMs(20);
        pids = StartedPids();
    }
    ASSERT_EQ(pids.size(), 2u) << "both engines started";
    ASSERT_EQ(kill(program.Pid(), SIGKILL), 0);
    // A wide margin: the kernel sends the signal as the program dies.
    for (const auto until = torvbase::platform::ProcessClockMs() + 10000;
         (Runs(pids[0]) || Runs(pids[1])) && torvbase::platform::ProcessClockMs() < until;)
        torvbase::platform::SleepMs(20);
    for (int pid : pids) {
        EXPECT_FALSE(Runs(pid)) << pid;
        if (Runs(pid))
            kill(pid, SIGKILL);
    }
    program.Stop(0, 1000);
}
