// Tournaments of fake engines through the built program, one tournament file
// each: pairings, scheduling, the files of a run and of an earlier run, a
// missing file or engine, and a tournament stopped during a game.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "chess/app/tests/engine_process.h"
#include "chess/app/tests/tourney_fakes.h"
#include "torvbase/platform/clock.h"

using namespace apptest;
namespace fs = std::filesystem;

TEST_F(TourneyFakes, Pairings) {
    struct Case {
        const char* type;
        std::vector<std::pair<std::string, std::string>> games;  // White, Black by game number
    } cases[] = {
        {"", {{"A", "B"}, {"A", "C"}, {"B", "A"}, {"B", "C"}, {"C", "A"}, {"C", "B"}}},
        {"Gauntlet", {{"A", "B"}, {"A", "C"}, {"B", "A"}, {"C", "A"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        fs::remove_all(dir / "logs");
        const RunResult r = Run(TourneyXml("t", {Uci("A", "crash"), Uci("B", "crash"), Uci("C", "crash")},
                                           Options(5000, 3), "", c.type));
        EXPECT_NE(r.output.find("\t" + std::to_string(c.games.size()) + " games created"), std::string::npos);
        for (size_t k = 0; k < c.games.size(); ++k) {
            const std::string pgn = Game(1, static_cast<int>(k + 1));
            EXPECT_EQ(Tag(pgn, "White"), c.games[k].first) << k + 1;
            EXPECT_EQ(Tag(pgn, "Black"), c.games[k].second) << k + 1;
            EXPECT_EQ(Tag(pgn, "Reason"), "engine crashed");
        }
        EXPECT_FALSE(fs::exists(dir / "logs" / ("t.T1.R1.G" + std::to_string(c.games.size() + 1) + ".pgn")));
    }
}

TEST_F(TourneyFakes, OneThreadPlaysOneGameAtATime) {
    // Six games of a few moves each, two rounds; the engines note when they
    // start and end.
    const RunResult r =
        Run(TourneyXml("t", {XBoard("A", "b1c3 c3b1 resign"), XBoard("B", "g8f6 f6g8 resign"), XBoard("C", "g1f3 resign")},
                       Options(5000, 1, 2)));
    EXPECT_TRUE(fs::exists(dir / "logs" / "t.T1.R2.G6.pgn"));
    EXPECT_TRUE(fs::exists(dir / "logs" / "t.T1.R2.G6.log"));
    std::ifstream events(dir / "events");
    int open = 0, most = 0, started = 0;
    for (std::string word, pid; events >> word >> pid;) {
        open += word == "open" ? 1 : -1;
        started += word == "open";
        most = std::max(most, open);
    }
    EXPECT_EQ(started, 24) << "two engines per game";
    EXPECT_EQ(open, 0) << "every engine has ended";
    EXPECT_EQ(most, 2) << "never two games at once";
    EXPECT_EQ(Tag(Game(2, 3), "Round"), "2");
    EXPECT_EQ(Tag(Game(2, 3), "TorvRound"), "1:2:3");
}

TEST_F(TourneyFakes, MissingFile) {
    const RunResult r = RunTourney(dir, "nothere.xml", 10000);
    ASSERT_TRUE(r.ended) << r.output;
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("# file not found: nothere.xml\n"), std::string::npos) << r.output;
}

TEST_F(TourneyFakes, FilesThatHoldNoTournament) {
    // Each file is refused with what it lacks, nothing is played, and the
    // status is 1, as for a missing file or one that is no XML.
    const std::string twoEngines =
        "<engines><engine name=\"A\" active=\"true\" protocol=\"embedded\"/>"
        "<engine name=\"B\" active=\"true\" protocol=\"embedded\"/></engines>";
    const std::string noTourney = " holds no <tourney> element\n";
    const std::string noEngine = "# tournament refused: t.xml has no <engines> with an <engine>\n";
    struct Case {
        const char* what;
        std::string file, text, said;
    } cases[] = {
        {"empty", "t.xml", "", "# tournament refused: t.xml" + noTourney},
        {"declaration only", "t.xml", "<?xml version=\"1.0\"?>\n", "# tournament refused: t.xml" + noTourney},
        {"plain text", "t.xml", "Round robin: A against B, two games\n", "# tournament refused: t.xml" + noTourney},
        {"a PGN", "game.pgn",
         "[Event \"Casual\"]\n[Site \"?\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n"
         "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# {mate} 1-0\n",
         "# tournament refused: game.pgn" + noTourney},
        {"another root", "t.xml", "<tournament name=\"t\">" + twoEngines + "</tournament>",
         "# tournament refused: t.xml" + noTourney},
        {"no engines", "t.xml", "<tourney name=\"t\"><options><rounds>2</rounds></options></tourney>", noEngine},
        {"empty engines", "t.xml", "<tourney name=\"t\"><engines/></tourney>", noEngine},
        {"none active", "t.xml",
         "<tourney name=\"t\"><engines><engine name=\"A\" protocol=\"embedded\"/>"
         "<engine name=\"B\" active=\"false\" protocol=\"embedded\"/></engines></tourney>",
         "# tournament refused: 0 active engines, no game to play: two or more need active=\"true\"\n"},
        {"one active", "t.xml",
         "<tourney name=\"t\" type=\"gauntlet\"><engines><engine name=\"A\" active=\"true\" protocol=\"embedded\"/>"
         "</engines></tourney>",
         "# tournament refused: 1 active engine, no game to play: two or more need active=\"true\"\n"},
        {"an end tag that closes nothing open", "t.xml", "<tourney name=\"t\"><engines></tourney>",
         "# xml error in t.xml line 1: end tag </tourney> does not close <engines>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(dir / c.file, std::ios::binary) << c.text;
        const RunResult r = RunTourney(dir, c.file, 30000);
        ASSERT_TRUE(r.ended) << r.output;
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("games created"), std::string::npos) << r.output;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            EXPECT_NE(e.path().extension(), ".log") << e.path();
        fs::remove(dir / c.file);
    }
}

TEST_F(TourneyFakes, StoppedDuringAGame) {
    // "quit", and the end of the input, stop a running tournament.
    for (bool closeInput : {false, true}) {
        SCOPED_TRACE(closeInput ? "end of input" : "quit");
        fs::remove_all(dir / "logs");
        fs::remove(dir / "events");
        std::ofstream(dir / "t.xml") << TourneyXml("t", {Uci("A", "e2e4 silent"), Uci("B", "silent")},
                                                   Options(300000));
        EngineProcess p({}, dir.string());
        ASSERT_TRUE(p.Started());
        ASSERT_TRUE(p.Send("\\tourney t.xml"));
        // Both games run: the first waits for Black's answer to 1. e2e4.
        ASSERT_TRUE(p.WaitForPrefix("# ROUND 1/1 - GAMES PLAYING 2/2 B1", nullptr, 10000));
        const std::vector<int> pids = StartedPids();
        ASSERT_EQ(pids.size(), 4u) << "two games, two engines each";
        const auto start = torvbase::platform::ProcessClockMs();
        if (closeInput)
            p.CloseInput();
        else
            ASSERT_TRUE(p.Send("quit"));
        // Stopped in about 0.1 s (release build); a program that played on
        // would run for the 300 s of the clocks.
        EXPECT_TRUE(p.WaitForEnd(60000));
        EXPECT_LT(torvbase::platform::ProcessClockMs() - start, 30000);
        ExpectBothGamesAborted(pids);
        EXPECT_NE(ReadFile(dir / "logs" / "t.log").find("\t-\tcancel\r\n"), std::string::npos);
    }
}

TEST_F(TourneyFakes, UnwritableLogFolder) {
    // The log folder lies below a regular file: nothing can be written there,
    // which the console hears once for the log and once for each game; the
    // tournament is still played.
    std::ofstream(dir / "file") << "x";
    std::string xml = TourneyXml("t", {Uci("A", "crash"), Uci("B", "crash")}, Options());
    xml.replace(xml.find("<logfolder>logs"), 15, "<logfolder>file/logs");
    const RunResult r = Run(xml);
    EXPECT_NE(r.status, 0) << "files that could not be written fail the run";
    EXPECT_EQ(Count(r.output, "# cannot write the tournament log file/logs/t.log\n"), 1u) << r.output;
    for (int g : {1, 2})
        EXPECT_EQ(Count(r.output, "# cannot write the game files file/logs/t.T1.R1.G" + std::to_string(g) + ".pgn\n"), 1u);
    EXPECT_NE(r.output.find("result\t0-1\tengine crashed\tA\tB"), std::string::npos) << r.output;
}

TEST_F(TourneyFakes, NoPauseBetweenGames) {
    // 100 games that end at once, three at a time over 50 rounds: each
    // game's end starts the next without waiting out the scheduler's pass.
    Run(TourneyXml("t", {XBoard("A", "resign"), XBoard("B", "resign")}, Options(5000, 3, 50)), 120000);
    const std::vector<std::string> log = Lines(ReadFile(dir / "logs" / "t.log"));
    std::vector<long> times;
    for (const std::string& line : log) {
        std::smatch m;
        if (std::regex_search(line, m, std::regex("^1\t(\\d+)\t\\d+\t\\d+\t-\tresult\t")))
            times.push_back(std::stol(m[1]));
    }
    ASSERT_EQ(times.size(), 100u);
    // Games that wait for the scheduler's pass (1000 ms) end three a pass:
    // 100 games take 32 s at least, however fast the machine. Without the
    // wait they take about 1.3 s (a release build, 12 ms a game); the limit
    // leaves a slow machine under load a wide margin.
    EXPECT_LT(times.back() - times.front(), 20000) << "ms from the first result to the last";
}

TEST_F(TourneyFakes, EnginesThatCannotBeRun) {
    // Checked before the first game: one line for each, no game played.
    std::ofstream(dir / "plain.sh") << "#!/bin/sh\n";
    const RunResult r = Run(TourneyXml("t", {EngineSpec{"Gone", "uci", "/no/such/engine", ""}, Uci("B", "e7e5"), EngineSpec{"Plain", "xboard", (dir / "plain.sh").string(), ""}, EngineSpec{"Own", "embedded", "", ""}},
                                       Options()));
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("# engine Gone: cannot run '/no/such/engine'\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("# engine Plain: cannot run '" + (dir / "plain.sh").string() + "'\n"), std::string::npos);
    EXPECT_EQ(r.output.find("# engine B:"), std::string::npos);
    EXPECT_EQ(r.output.find("# engine Own:"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "logs" / "t.T1.R1.G1.pgn"));
}

TEST_F(TourneyFakes, ActiveNeitherTrueNorFalseIsNamed) {
    // Only "true" plays; "yes" leaves the engine out, and the run says so
    // (and, with A alone left, that no game can be played).
    std::string xml = TourneyXml("t", {Uci("A", "e2e4"), Uci("B", "e7e5"), Uci("C", "d7d5")}, Options());
    const auto second = xml.find("active=\"true\"", xml.find("name=\"B\""));
    xml.replace(second, 13, "active=\"yes\"");
    const auto third = xml.find("active=\"true\"", xml.find("name=\"C\""));
    xml.replace(third, 13, "active=\"false\"");
    const RunResult r = Run(xml);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("\n# tournament refused: 1 active engine, no game to play"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("# engine B: active=\"yes\" is neither \"true\" nor \"false\"; the engine is left out\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("# engine C:"), std::string::npos) << "false leaves it out without a word";
    EXPECT_EQ(r.output.find("# engine A:"), std::string::npos);
    EXPECT_NE(ReadFile(dir / "logs" / "t.log").find("engine B: active=\"yes\""), std::string::npos);
}

TEST_F(TourneyFakes, EngineGoneAfterTheCheck) {
    // A's engine removes C's program when it starts: C's games cannot start,
    // and are aborted unscored with the reason, the others are played.
    const std::string c = Script("c.sh", FakeXBoard);
    const std::string a = Script("a.sh", "rm -f \"" + c + "\"\n" + FakeXBoard);
    const RunResult r = Run(TourneyXml("t", {{"A", "xboard", a, "resign"}, XBoard("B", "resign"), {"C", "xboard", c, ""}},
                                       Options(5000, 1), "", "Gauntlet"));
    EXPECT_NE(r.status, 0) << "games aborted for an engine that could not start fail the run\n"
                           << r.output;
    // Games: A-B, A-C, B-A, C-A.
    for (int g : {2, 4}) {
        SCOPED_TRACE(g);
        EXPECT_EQ(Tag(Game(1, g), "Result"), "*");
        EXPECT_EQ(Tag(Game(1, g), "Reason"), "game aborted");
        EXPECT_NE(Game(1, g, "log").find("game aborted: cannot start 'C': no program " + c + " that can be run"),
                  std::string::npos)
            << Game(1, g, "log");
    }
    EXPECT_NE(r.output.find("# game 2 game aborted: cannot start 'C'"), std::string::npos) << r.output;
    EXPECT_EQ(Tag(Game(1, 1), "Reason"), "resign");
    EXPECT_EQ(Tag(Game(1, 3), "Reason"), "resign");
    const std::string tlog = ReadFile(dir / "logs" / "t.log");
    EXPECT_NE(tlog.find("\t-\tC: 0\r\n"), std::string::npos) << tlog;
    EXPECT_NE(tlog.find("\t-\tA: 2\r\n"), std::string::npos) << "A's two games with C count for nobody";
}

TEST_F(TourneyFakes, BareNameFromPath) {
    // A program of that name in the current folder is never run.
    fs::create_directories(dir / "bin");
    std::ofstream(dir / "bin" / "fakeengine") << "#!/bin/sh\n"
                                              << FakeUci;
    fs::permissions(dir / "bin" / "fakeengine", fs::perms::owner_all, fs::perm_options::add);
    Script("fakeengine", "touch wrong_one_ran\n");
    std::ofstream(dir / "t.xml") << TourneyXml("t", {{"A", "uci", "fakeengine", "f2f3 g2g4"}, Uci("B", "e7e5 d8h4")},
                                               Options(5000, 1));
    const RunResult r = RunTourney(dir, "t.xml", 30000, "PATH=\"" + (dir / "bin").string() + ":$PATH\" ");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Tag(Game(1, 1), "Reason"), "mate");
    EXPECT_FALSE(fs::exists(dir / "wrong_one_ran"));
}

TEST_F(TourneyFakes, AnEarlierRunIsKept) {
    const std::string xml = TourneyXml("t", {XBoard("A", "e2e4 resign"), XBoard("B", "e7e5")}, Options(5000, 1));
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        const RunResult r = Run(xml);
        EXPECT_EQ(r.status, 0) << r.output;
        if (run > 1) {
            EXPECT_NE(r.output.find("# the earlier run's files are kept as *.~" + std::to_string(run - 1) + ".*"),
                      std::string::npos)
                << r.output;
        }
        // A mark in each run's files tells them apart.
        std::ofstream(dir / "logs" / "t.log", std::ios::app) << "run " << run;
        std::ofstream(dir / "logs" / "t.T1.R1.G2.pgn", std::ios::app) << "run " << run;
    }
    for (const auto& [name, mark] : std::vector<std::pair<std::string, std::string>>{
             {"t.~1.log", "run 1"}, {"t.~2.log", "run 2"}, {"t.log", "run 3"}, {"t.T1.R1.G2.~1.pgn", "run 1"}, {"t.T1.R1.G2.~2.pgn", "run 2"}, {"t.T1.R1.G2.pgn", "run 3"}}) {
        const std::string text = ReadFile(dir / "logs" / name);
        EXPECT_EQ(text.substr(text.size() > 5 ? text.size() - 5 : 0), mark) << name;
    }
    EXPECT_TRUE(fs::exists(dir / "logs" / "t.T1.R1.G1.~2.log"));
    EXPECT_FALSE(fs::exists(dir / "logs" / "t.T1.R1.G1.~3.log"));
    const std::string log = ReadFile(dir / "logs" / "t.log");
    EXPECT_EQ(log.find("\t-\ttourney t\r\n"), log.rfind("\t-\ttourney t\r\n")) << "one run per log:\n"
                                                                               << log;
}

TEST_F(TourneyFakes, AnEarlierRunWithoutALogFolderIsKept) {
    // Without a log folder the game files stand in the working folder.
    std::string options = Options(5000, 1);
    options.erase(options.find("<logfolder>logs</logfolder>"), std::string("<logfolder>logs</logfolder>").size());
    const std::string xml = TourneyXml("t", {XBoard("A", "e2e4 resign"), XBoard("B", "e7e5")}, options);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const RunResult r = Run(xml);
        EXPECT_EQ(r.status, 0) << r.output;
        std::ofstream(dir / "t.T1.R1.G2.pgn", std::ios::app) << "run " << run;
    }
    const std::string kept = ReadFile(dir / "t.T1.R1.G2.~1.pgn");
    EXPECT_EQ(kept.substr(kept.size() > 5 ? kept.size() - 5 : 0), "run 1");
    const std::string last = ReadFile(dir / "t.T1.R1.G2.pgn");
    EXPECT_EQ(last.substr(last.size() > 5 ? last.size() - 5 : 0), "run 2");
    EXPECT_FALSE(fs::exists(dir / "t.xml.~1"));  // only the tournament's own files move
    EXPECT_TRUE(fs::exists(dir / "t.xml"));
}

TEST_F(TourneyFakes, StoppedBySignal) {
    // B ignores the end of its input, "quit" and SIGTERM: only SIGKILL ends it.
    const std::string stubborn = Script("stubborn.sh", R"(echo "open $$" >> events
trap '' TERM INT HUP
while :; do
  if IFS= read -r line; then
    case "$line" in
      uci) echo "uciok";;
      isready) echo "readyok";;
    esac
  else
    sleep 0.1
  fi
done
)");
    // SIGHUP: the terminal was closed or the session dropped.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        fs::remove_all(dir / "logs");
        fs::remove(dir / "events");
        std::ofstream(dir / "t.xml") << TourneyXml("t", {Uci("A", "e2e4"), {"B", "uci", stubborn, ""}}, Options(600000, 2));
        torvbase::platform::ChildProcess program;
        ASSERT_EQ(program.Start(VELMORA_EXE, {"-use=tourney", "-ini=t.xml"}, dir.string()),
                  torvbase::platform::StartResult::Started);
        std::string output;
        char buffer[4096];
        const auto until = torvbase::platform::ProcessClockMs() + 20000;
        // Game 1 waits for B's answer to 1. e2e4, game 2 for B's first move.
        while (output.find("GAMES PLAYING 2/2 B1 W0") == std::string::npos &&
               torvbase::platform::ProcessClockMs() < until) {
            const long n = program.ReadOutput(buffer, sizeof buffer, 50);
            if (n < 0)
                break;
            output.append(buffer, static_cast<size_t>(n));
        }
        ASSERT_NE(output.find("GAMES PLAYING 2/2 B1 W0"), std::string::npos) << output;
        const std::vector<int> pids = StartedPids();
        ASSERT_EQ(pids.size(), 4u);
        ::kill(program.Pid(), signal);
        const auto start = torvbase::platform::ProcessClockMs();
        // Ended in about 2.5 s (the stubborn engine's grace, then SIGKILL);
        // a program that played on would run for the 600 s of the clocks.
        while (program.ReadOutput(buffer, sizeof buffer, 50) >= 0 && torvbase::platform::ProcessClockMs() < start + 60000) {
        }
        EXPECT_TRUE(program.Stop(5000, 1000));
        EXPECT_LT(torvbase::platform::ProcessClockMs() - start, 40000);
        ExpectBothGamesAborted(pids);
        const std::string tlog = ReadFile(dir / "logs" / "t.log");
        EXPECT_NE(tlog.find("\t-\tstopped by signal " + std::to_string(signal) + "\r\n"), std::string::npos) << tlog;
        EXPECT_NE(tlog.find("\tresult\t*\tgame aborted\tA\tB\t"), std::string::npos) << tlog;
    }
}

namespace {

// A memory figure of /proc/<pid>/status in KiB; 0 when gone.
long StatusKiB(int pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return 0;
}

// The high-water mark of a process's resident memory in KiB; 0 when gone.
long PeakKiB(int pid) {
    return StatusKiB(pid, "VmHWM:");
}

// AddressSanitizer keeps freed memory in quarantine and maps shadow memory,
// so a sanitized program's resident size says nothing about its own needs.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

}  // namespace

TEST_F(TourneyFakes, MemoryDoesNotGrowWithTheGames) {
    // An 80-player round robin: 6,320 games of engines that resign at once.
    std::vector<EngineSpec> engines;
    for (int i = 1; i <= 80; ++i)
        engines.push_back(XBoard("E" + std::to_string(i), "resign"));
    std::ofstream(dir / "t.xml") << TourneyXml("t", engines, Options(5000, 4));
    torvbase::platform::ChildProcess program;
    ASSERT_EQ(program.Start(VELMORA_EXE, {"-use=tourney", "-ini=t.xml"}, dir.string()),
              torvbase::platform::StartResult::Started);
    long peak = 0;
    // Resident memory once 1,000 games were reported and once 6,000 were:
    // finished games of the round keep nothing that grows with them.
    long residentAt1000 = 0, residentAt6000 = 0;
    int reported = 0;
    std::string tail, partial;
    char buffer[65536];
    for (const auto until = torvbase::platform::ProcessClockMs() + 280000; torvbase::platform::ProcessClockMs() < until;) {
        const long n = program.ReadOutput(buffer, sizeof buffer, 50);
        if (n < 0)
            break;
        tail = (tail + std::string(buffer, static_cast<size_t>(n)));
        if (tail.size() > 4096)
            tail.erase(0, tail.size() - 4096);
        partial.append(buffer, static_cast<size_t>(n));
        for (size_t lf; (lf = partial.find('\n')) != std::string::npos; partial.erase(0, lf + 1))
            if (partial.substr(0, lf).find("\tresult\t") != std::string::npos)
                ++reported;
        peak = std::max(peak, PeakKiB(program.Pid()));
        if (reported >= 1000 && residentAt1000 == 0)
            residentAt1000 = StatusKiB(program.Pid(), "VmRSS:");
        if (reported >= 6000 && residentAt6000 == 0)
            residentAt6000 = StatusKiB(program.Pid(), "VmRSS:");
    }
    program.Stop(1000, 1000);
    EXPECT_NE(tail.find("# end"), std::string::npos) << tail;
    EXPECT_TRUE(fs::exists(dir / "logs" / "t.T1.R1.G6320.pgn"));
    EXPECT_EQ(reported, 6320);
    EXPECT_GT(peak, 0);
    if (!kSanitized) {
        EXPECT_LT(peak, 200 * 1024) << "KiB at the peak";
        EXPECT_GT(residentAt1000, 0);
        EXPECT_LT(residentAt6000 - residentAt1000, 4 * 1024) << "KiB more after 5,000 more games of the round";
    }
}

TEST_F(TourneyFakes, AnUnnamedTournamentIsNamedAfterItsFile) {
    // Without a name the files take the tournament file's base name ("t"),
    // stay inside the log folder, are never hidden, and a second run keeps
    // the first one's.
    for (bool logFolder : {true, false}) {
        SCOPED_TRACE(logFolder ? "log folder" : "working folder");
        fs::remove_all(dir / "logs");
        std::string options = Options(5000, 1);
        if (!logFolder) options.erase(options.find("<logfolder>logs</logfolder>"), 27);
        std::string xml = TourneyXml("", {XBoard("A", "e2e4 resign"), XBoard("B", "e7e5")}, options);
        xml.erase(xml.find(" name=\"\""), 8);
        const fs::path where = logFolder ? dir / "logs" : dir;
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            const RunResult r = Run(xml);
            EXPECT_EQ(r.status, 0) << r.output;
            EXPECT_NE(r.output.find("\tresult\t0-1\tresign\tA\tB\t" + std::string(logFolder ? "logs/" : "") + "t.T1.R1.G1.pgn\n"),
                      std::string::npos)
                << r.output;
            std::ofstream(where / "t.T1.R1.G2.pgn", std::ios::app) << "run " << run;
        }
        const std::string kept = ReadFile(where / "t.T1.R1.G2.~1.pgn");
        EXPECT_EQ(kept.substr(kept.size() > 5 ? kept.size() - 5 : 0), "run 1");
        EXPECT_TRUE(fs::exists(where / "t.T1.R1.G1.~1.log"));
        EXPECT_EQ(Tag(ReadFile(where / "t.T1.R1.G1.pgn"), "Event"), "") << "the name as written";
        if (logFolder) {
            EXPECT_TRUE(fs::exists(dir / "logs" / "t.log"));
            EXPECT_TRUE(fs::exists(dir / "logs" / "t.~1.log"));
        }
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            EXPECT_NE(name[0], '.') << name;
            if (logFolder) {
                EXPECT_EQ(name.find(".T1."), std::string::npos) << name << " stands outside the log folder";
            }
        }
    }
}

TEST_F(TourneyFakes, AThousandEnginesAreScheduledInLittleMemory) {
    // 999,000 games: the schedule holds nothing per game, so the program
    // plays under a limit of 2 GiB of address space (the schedule alone once
    // took 4.6 GB; thread stacks and malloc arenas reserve most of what the
    // limit counts now), and a stop ends it at once.
    std::vector<EngineSpec> engines;
    for (int i = 1; i <= 1000; ++i)
        engines.push_back(XBoard("E" + std::to_string(i), "resign"));
    std::ofstream(dir / "t.xml") << TourneyXml("t", engines, Options(5000, 2));
    // AddressSanitizer reserves terabytes of address space: no limit there.
    const std::string limit = kSanitized ? "" : "ulimit -v 2097152; ";
    torvbase::platform::ChildProcess program;
    ASSERT_EQ(program.Start("/bin/sh", {"-c", limit + "exec \"" + std::string(VELMORA_EXE) + "\" -use=tourney -ini=t.xml"},
                            dir.string()),
              torvbase::platform::StartResult::Started);
    std::string output;
    size_t results = 0, counted = 0;
    char buffer[65536];
    const auto until = torvbase::platform::ProcessClockMs() + 120000;
    while (results < 20 && torvbase::platform::ProcessClockMs() < until) {
        const long n = program.ReadOutput(buffer, sizeof buffer, 50);
        if (n < 0)
            break;
        output.append(buffer, static_cast<size_t>(n));
        for (size_t at; (at = output.find("\tresult\t", counted)) != std::string::npos; counted = at + 1)
            ++results;
    }
    const std::string tail = output.substr(output.size() > 4000 ? output.size() - 4000 : 0);
    ASSERT_NE(output.find("\t999000 games created"), std::string::npos) << tail;
    ASSERT_GE(results, 20u) << tail;
    EXPECT_EQ(output.find("out of memory"), std::string::npos);
    const long peak = PeakKiB(program.Pid());
    EXPECT_GT(peak, 0);
    if (!kSanitized) {
        EXPECT_LT(peak, 200 * 1024) << "KiB at the peak";
    }
    ::kill(program.Pid(), SIGTERM);
    const auto start = torvbase::platform::ProcessClockMs();
    while (program.ReadOutput(buffer, sizeof buffer, 50) >= 0 && torvbase::platform::ProcessClockMs() < start + 30000) {
    }
    EXPECT_TRUE(program.Stop(5000, 1000));
    EXPECT_LT(torvbase::platform::ProcessClockMs() - start, 15000) << "ms from the stop to the end";
    EXPECT_NE(ReadFile(dir / "logs" / "t.log").find("\t-\tstopped by signal " + std::to_string(SIGTERM) + "\r\n"),
              std::string::npos);
}

TEST_F(TourneyFakes, MoreGamesThanCanBeNumberedAreRefused) {
    // 46,342 players give 2,147,534,622 games, past the largest game number.
    std::vector<EngineSpec> engines;
    for (int i = 0; i < 46342; ++i)
        engines.push_back({"E" + std::to_string(i), "embedded", "", ""});
    const RunResult r = Run(TourneyXml("t", engines, Options()), 120000);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("\n# tournament refused: 2147534622 games are more than 2147483647\n"), std::string::npos)
        << r.output.substr(r.output.size() > 2000 ? r.output.size() - 2000 : 0);
    EXPECT_EQ(r.output.find("games created"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "logs" / "t.T1.R1.G1.pgn"));
}

// Once a GUI has said "uci" it reads only UCI: every line of a tournament
// (the engines element, log lines, status lines, echoed game lines, the end)
// is an "info string". Without it, and after "xboard", the lines are written
// as the tournament log has them.
TEST_F(TourneyFakes, AfterUciEveryTournamentLineIsAnEngineMessage) {
    std::ofstream(dir / "t.xml") << TourneyXml("t", {Uci("A", "f2f3 g2g4"), Uci("B", "e7e5 d8h4")},
                                               Options() + "<echo>true</echo>");
    const struct {
        const char* start;  // the GUI's first word, if any
        bool uci;
    } cases[] = {{"uci", true}, {"xboard", false}, {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start ? c.start : "nothing said");
        fs::remove_all(dir / "logs");
        EngineProcess p({}, dir.string());
        ASSERT_TRUE(p.Started());
        if (c.start) {
            ASSERT_TRUE(p.Send(c.start));
            if (c.uci) {
                ASSERT_TRUE(p.WaitForLine("uciok"));
            }
        }
        ASSERT_TRUE(p.Send("\\tourney t.xml"));
        const std::string end = c.uci ? "info string end" : "# end";
        std::vector<std::string> lines;
        ASSERT_TRUE(p.WaitFor(
            [&](const std::string& l) {
                lines.push_back(l);
                return l == end;
            },
            nullptr, 60000));
        const auto has = [&](const std::string& start) {
            return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
        };
        if (c.uci) {
            for (const std::string& l : lines) {
                if (l != "uciok" && l.rfind("id name ", 0) != 0) {
                    EXPECT_EQ(l.rfind("info string ", 0), 0u) << "\"" << l << "\"";
                }
            }
            EXPECT_TRUE(has("info string <engines>"));
            EXPECT_TRUE(has("info string 1\t"));
            EXPECT_TRUE(has("info string ROUND 1/1 - GAMES PLAYING "));
            EXPECT_TRUE(has("info string G1\tW\tmove f2f3"));
        } else {
            EXPECT_TRUE(has("<engines>"));
            EXPECT_TRUE(has("1\t"));
            EXPECT_TRUE(has("# ROUND 1/1 - GAMES PLAYING "));
            EXPECT_TRUE(has("#\tG1\tW\tmove f2f3"));
        }
        EXPECT_EQ(Tag(Game(1, 1), "Reason"), "mate");
        ASSERT_TRUE(p.Send("quit"));
        EXPECT_TRUE(p.WaitForEnd(30000));
    }
}
