// Tournaments of fake engines through the built program, one tournament file
// each: how games end, the files and log lines they leave, pairings,
// scheduling, a missing file and a tournament stopped during a game.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <set>

#include "chess/app/tests/engine_process.h"
#include "chess/app/tests/tourney_support.h"
#include "chess/engines/engine_velmora.h"
#include "torvbase/platform/clock.h"

using namespace apptest;
namespace fs = std::filesystem;

namespace {

class TourneyFakes : public torvbase::testing::ScriptFolderTest {
protected:
    TourneyFakes() : ScriptFolderTest("tourney") {}

    void SetUp() override {
        ScriptFolderTest::SetUp();
        uci = Script("uci.sh", FakeUci);
        xboard = Script("xboard.sh", FakeXBoard);
    }

    // Writes the tournament file and runs it to its end.
    RunResult Run(const std::string& xml, int timeoutMs = 30000) {
        std::ofstream(dir / "t.xml") << xml;
        RunResult r = RunTourney(dir, "t.xml", timeoutMs);
        EXPECT_TRUE(r.ended) << r.output;
        return r;
    }
    std::string Game(int round, int game, const char* ext = "pgn") const {
        return ReadFile(dir / "logs" / ("t.T1.R" + std::to_string(round) + ".G" + std::to_string(game) + "." + ext));
    }
    EngineSpec Uci(const std::string& name, const std::string& moves) const { return {name, "uci", uci, moves}; }
    EngineSpec XBoard(const std::string& name, const std::string& moves) const {
        return {name, "xboard", xboard, moves};
    }
    static std::string Options(int gameMs = 5000, int threads = 2, int rounds = 1) {
        return "<rounds>" + std::to_string(rounds) + "</rounds><logfolder>logs</logfolder><threads>" +
               std::to_string(threads) + "</threads><clock game_ms=\"" + std::to_string(gameMs) +
               "\" increment_ms=\"100\"/>";
    }

    // The process ids the fake engines wrote to "events" as they started.
    std::vector<int> StartedPids() const {
        std::vector<int> pids;
        std::ifstream events(dir / "events");
        for (std::string word, pid; events >> word >> pid;)
            if (word == "open")
                pids.push_back(std::stoi(pid));
        return pids;
    }
    // Both games of a stopped tournament written as aborted, every engine gone.
    void ExpectBothGamesAborted(const std::vector<int>& pids) const {
        for (int pid : pids)
            EXPECT_FALSE(torvbase::platform::ProcessExists(pid)) << pid;
        for (int g : {1, 2}) {
            const std::string pgn = Game(1, g);
            EXPECT_EQ(Tag(pgn, "Result"), "*") << pgn;
            EXPECT_EQ(Tag(pgn, "Reason"), "game aborted");
            EXPECT_TRUE(fs::exists(dir / "logs" / ("t.T1.R1.G" + std::to_string(g) + ".log")));
        }
        EXPECT_EQ(MoveSection(Game(1, 1)), "1. e2e4 *");
    }

    std::string uci, xboard;
};

std::string Repeat(const std::string& moves, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += (out.empty() ? "" : " ") + moves;
    return out;
}

// 50 moves for each side from the start position without a pawn move, a
// capture or a position seen before: a walk of the pieces found by a
// depth-first search on the own engine. Its root list reads "Ng1-f3" or
// "Nf3xPe5".
bool QuietWalk(trvChess::clsEngineVelmora& board, std::vector<std::string>& moves, std::set<std::string>& seen) {
    if (moves.size() == 100)
        return true;
    const torvbase::clsString list = board.RootMovesText();
    std::istringstream in(list.GetText() ? list.GetText() : "");
    const torvbase::clsString before = board.GetPositionText();
    for (std::string entry; in >> entry;) {
        if (entry.size() < 6 || entry[0] == 'P' || entry[3] == 'x')
            continue;
        const std::string m = entry.substr(1, 2) + entry.substr(4, 2);
        if (!board.PlayMoveText(torvbase::clsString(m.c_str())))
            continue;
        const std::string after = board.GetPositionText().GetText();
        const std::string key = after.substr(0, after.find(' ', after.find(' ') + 1));
        if (seen.insert(key).second) {
            moves.push_back(m);
            if (QuietWalk(board, moves, seen))
                return true;
            moves.pop_back();
            seen.erase(key);
        }
        board.SetPositionText(before);
    }
    return false;
}

}  // namespace

TEST_F(TourneyFakes, MateAndIllegalMove) {
    // A as White plays the fool's moves and is mated; as Black its first
    // move is a White move, refused at once.
    const RunResult r = Run(TourneyXml("t", {Uci("A", "f2f3 g2g4"), Uci("B", "e7e5 d8h4")}, Options(),
                                       " <pgn><header><Site>Home</Site><TorvRound>x</TorvRound><Empty/>"
                                       "<Annotator>fake</Annotator></header></pgn>\n"));
    EXPECT_EQ(r.status, 0) << r.output;

    std::string g1 = Game(1, 1);
    // The date and time values differ from run to run.
    g1 = std::regex_replace(g1, std::regex("\\[Date \"\\d{4}\\.\\d\\d\\.\\d\\d\"\\]"), "[Date \"D\"]");
    g1 = std::regex_replace(g1, std::regex("\\[Time \"\\d\\d:\\d\\d:\\d\\d\"\\]"), "[Time \"T\"]");
    EXPECT_EQ(g1,
              "[Event \"t\"]\r\n[Site \"Home\"]\r\n[Date \"D\"]\r\n[Time \"T\"]\r\n[Round \"1\"]\r\n"
              "[TorvRound \"1:1:1\"]\r\n[TorvSoftware \"Velmora 3.1.27 - https://velmora.example.org\"]\r\n"
              "[TorvTimeControl \"0:5000:100\"]\r\n[TimeControl \"5+0.1\"]\r\n[White \"A\"]\r\n[Black \"B\"]\r\n"
              "[Result \"0-1\"]\r\n[Annotator \"fake\"]\r\n[Reason \"mate\"]\r\n\r\n"
              "1. f2f3 e7e5 2. g2g4 d8h4 0-1\r\n");

    const std::string g2 = Game(1, 2);
    EXPECT_EQ(Tag(g2, "White"), "B");
    EXPECT_EQ(Tag(g2, "Result"), "0-1");
    EXPECT_EQ(Tag(g2, "Reason"), "illegal move");
    EXPECT_EQ(MoveSection(g2), "0-1");

    const std::vector<std::string> log = Lines(Game(1, 1, "log"));
    const std::vector<std::string> expected = {
        "-\tnew match: 'A' vs 'B'", "W\twaiting for 'A' initialization...", "B\twaiting for 'B' initialization...",
        "W\tmove f2f3", "B\tmove e7e5", "W\tmove g2g4",
        "B\tmove d8h4", "-\t0-1 mate", "-\t'A' result 0 score 2",
        "-\t'B' result 2 score 2"};
    // The games run side by side: which one scores first varies.
    ASSERT_EQ(log.size(), expected.size()) << Game(1, 1, "log");
    for (size_t i = 0; i + 2 < log.size(); ++i)
        EXPECT_EQ(log[i], expected[i]);
    EXPECT_EQ(log[8].substr(0, 18), "-\t'A' result 0 sco");

    const std::string tlog = ReadFile(dir / "logs" / "t.log");
    EXPECT_TRUE(std::regex_search(tlog, std::regex("(^|\n)1\t\\d+\t1\t1\t-\tresult\t0-1\tmate\tA\tB\tlogs/t\\.T1\\.R1\\.G1\\.pgn\r\n")))
        << tlog;
    EXPECT_TRUE(std::regex_search(tlog, std::regex("\n1\t\\d+\t1\t2\t-\tresult\t0-1\tillegal move\tB\tA\tlogs/t\\.T1\\.R1\\.G2\\.pgn\r\n")));
    EXPECT_TRUE(std::regex_search(tlog, std::regex("\n1\t\\d+\t1\t0\t-\tA: 2\r\n1\t\\d+\t1\t0\t-\tB: 2\r\n"))) << tlog;
    EXPECT_NE(tlog.find("\t0\t-\t2 games created\r\n"), std::string::npos);
    EXPECT_NE(r.output.find("\n# end\n"), std::string::npos);
}

TEST_F(TourneyFakes, HowGamesEnd) {
    struct Case {
        const char* what;
        EngineSpec white, black;
        int gameMs;
        const char* result;
        const char* reason;
        const char* logLine;  // a line of the game log, or ""
    } cases[] = {
        {"forfeit", Uci("A", "e2e4 silent"), Uci("B", "e7e5"), 400, "0-1", "forfeit", "W\tA forfeits on time ("},
        {"crash", Uci("A", "crash"), Uci("B", "e7e5"), 1000, "0-1", "engine crashed", "W\tA has crashed!"},
        {"Black crash", Uci("A", "e2e4"), Uci("B", "crash"), 1000, "1-0", "engine crashed", "B\tB has crashed!"},
        {"repetition", XBoard("A", Repeat("g1f3 f3g1", 5)), XBoard("B", Repeat("g8f6 f6g8", 5)), 1000, "1/2-1/2",
         "triple repetition", "-\t1/2-1/2 triple repetition"},
        {"resignation", XBoard("A", "e2e4 resign"), XBoard("B", "e7e5"), 1000, "0-1", "resign", "W\tresign"},
        {"draw claim", XBoard("A", "e2e4"), XBoard("B", "1/2-1/2"), 1000, "1/2-1/2", "", "B\tresult 1/2-1/2"},
        // The kings shuffle after castling: the castled position counts as the same one.
        {"repetition after castling", XBoard("A", "g1f3 g2g3 f1g2 e1g1 " + Repeat("g1h1 h1g1", 4)),
         XBoard("B", "g8f6 g7g6 f8g7 e8g8 " + Repeat("g8h8 h8g8", 4)), 1000, "1/2-1/2", "triple repetition",
         "-\t1/2-1/2 triple repetition"},
        {"claim of a repetition", XBoard("A", Repeat("g1f3 f3g1", 3)), XBoard("B", Repeat("g8f6 f6g8", 2) + " g8f6 1/2-1/2"), 1000,
         "1/2-1/2", "triple repetition", "B\tresult 1/2-1/2"},
        {"claim after the own move", XBoard("A", Repeat("g1f3 f3g1", 3)),
         XBoard("B", Repeat("g8f6 f6g8", 2) + " g8f6 f6g8:1/2-1/2"), 1000, "1/2-1/2", "triple repetition",
         "B\tresult 1/2-1/2"},
        {"loss claim", XBoard("A", "e2e4"), XBoard("B", "1-0"), 1000, "1-0", "resign", "B\tresult 1-0"},
        {"own win claim ignored", XBoard("A", "1-0"), XBoard("B", "e7e5"), 400, "0-1", "forfeit", "W\tresult 1-0"},
        // A promotion sent with "=" is played and written without it; then White has no move left.
        {"promotion", XBoard("A", "a2a4 a4b5 b5a6 a6b7 b7a8=Q"), XBoard("B", "b7b5 a7a6 c8b7 b8c6 g8f6"), 600, "0-1",
         "forfeit", "W\tmove b7a8=Q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "logs");
        const RunResult r = Run(TourneyXml("t", {c.white, c.black}, Options(c.gameMs)));
        const std::string g1 = Game(1, 1);
        EXPECT_EQ(Tag(g1, "Result"), c.result) << g1;
        EXPECT_EQ(Tag(g1, "Reason"), c.reason);
        const std::string log = Game(1, 1, "log");
        EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
        if (std::string(c.reason) == "forfeit") {
            std::smatch m;
            const std::string forfeit = Tag(g1, "Forfeit_ms");
            ASSERT_TRUE(std::regex_match(forfeit, m, std::regex("(\\d+)>(\\d+)"))) << g1;
            EXPECT_GT(std::stoi(m[1]), std::stoi(m[2]) + 50);
            EXPECT_LT(g1.find("[Forfeit_ms"), g1.find("[Reason")) << "Forfeit_ms stands before Reason";
            EXPECT_NE(r.output.find("#\tG1\tW\tA forfeits on time (" + forfeit + ")"), std::string::npos)
                << "forfeits are always echoed";
        }
        if (std::string(c.what) == "repetition after castling") {
            EXPECT_EQ(MoveSection(g1).substr(MoveSection(g1).size() - 21), "10. h1g1 h8g8 1/2-1/2");
        }
        if (std::string(c.what) == "promotion") {
            EXPECT_EQ(MoveSection(g1), "1. a2a4 b7b5 2. a4b5 a7a6 3. b5a6 c8b7 4. a6b7 b8c6 5. b7a8q g8f6 0-1");
        }
        if (std::string(c.what) == "repetition") {
            EXPECT_EQ(MoveSection(g1),
                      "1. g1f3 g8f6 2. f3g1 f6g8 3. g1f3 g8f6 4. f3g1 f6g8 5. g1f3 g8f6 6. f3g1 f6g8 "
                      "7. g1f3 g8f6 1/2-1/2")
                << "the position after 1... g8f6 on its fourth arrival (the first recorded key, after 1. g1f3, "
                   "is never compared)";
        }
    }
}

TEST_F(TourneyFakes, FiftyMoveRule) {
    trvChess::clsEngineVelmora board(nullptr, "walk", nullptr, nullptr, false);
    std::vector<std::string> walk;
    std::set<std::string> seen;
    ASSERT_TRUE(QuietWalk(board, walk, seen));
    std::string white, black;
    for (size_t i = 0; i < walk.size(); ++i)
        (i % 2 == 0 ? white : black) += walk[i] + " ";
    Run(TourneyXml("t", {XBoard("A", white + "a2a3"), XBoard("B", black + "a7a6")}, Options(20000)));
    const std::string g1 = Game(1, 1);
    EXPECT_EQ(Tag(g1, "Result"), "1/2-1/2") << g1;
    EXPECT_EQ(Tag(g1, "Reason"), "50 moves");
    EXPECT_NE(MoveSection(g1).find("50. " + walk[98] + " " + walk[99] + " 1/2-1/2"), std::string::npos) << g1;
}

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

TEST_F(TourneyFakes, StoppedDuringAGame) {
    // "quit", and the end of the input, stop a running tournament.
    for (bool closeInput : {false, true}) {
        SCOPED_TRACE(closeInput ? "end of input" : "quit");
        fs::remove_all(dir / "logs");
        fs::remove(dir / "events");
        std::ofstream(dir / "t.xml") << TourneyXml("t", {Uci("A", "e2e4 silent"), Uci("B", "silent")},
                                                   Options(60000));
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
        EXPECT_TRUE(p.WaitForEnd(10000));
        EXPECT_LT(torvbase::platform::ProcessClockMs() - start, 5000);
        ExpectBothGamesAborted(pids);
        EXPECT_NE(ReadFile(dir / "logs" / "t.log").find("\t-\tcancel\r\n"), std::string::npos);
    }
}

TEST_F(TourneyFakes, UnwritableLogFolder) {
    // The log folder lies below a regular file: nothing can be written there,
    // which the console hears once; the tournament is still played.
    std::ofstream(dir / "file") << "x";
    std::string xml = TourneyXml("t", {Uci("A", "crash"), Uci("B", "crash")}, Options());
    xml.replace(xml.find("<logfolder>logs"), 15, "<logfolder>file/logs");
    const RunResult r = Run(xml);
    EXPECT_EQ(r.status, 0);
    size_t count = 0;
    for (size_t at = 0; (at = r.output.find("# cannot write", at)) != std::string::npos; ++at)
        ++count;
    EXPECT_EQ(count, 1u) << r.output;
    EXPECT_NE(r.output.find("result\t0-1\tengine crashed\tA\tB"), std::string::npos) << r.output;
}

TEST_F(TourneyFakes, EveryNotationOfALegalMove) {
    // White's engine writes its moves as given; Black's fake only answers a
    // move relayed in coordinates, so every game that goes on shows the relay.
    const std::string tabUci = Script("tab.sh", std::regex_replace(std::string(FakeUci), std::regex("echo \"bestmove \\$m\""),
                                                                   "printf 'bestmove %s\\tponder a7a6\\n' \"$m\""));
    struct Case {
        const char* what;
        EngineSpec white, black;
        const char* result;
        const char* reason;
        const char* moves;  // the PGN's move section
        std::vector<std::string> logLines;
    } cases[] = {
        {"castling with O and o", XBoard("A", "Nf3 g3 Bg2 O-O resign"), XBoard("B", "g8f6 g7g6 f8g7 o-o"), "0-1",
         "resign", "1. g1f3 g8f6 2. g2g3 g7g6 3. f1g2 f8g7 4. e1g1 e8g8 0-1", {"W\tmove O-O", "B\tmove o-o", "W\tmove Nf3"}},
        {"castling with zeros", XBoard("A", "d2d4 Nc3 Bf4 Qd2 0-0-0 resign"), XBoard("B", "d7d5 b8c6 Bf5 Qd7 O-o-O"),
         "0-1", "resign", "1. d2d4 d7d5 2. b1c3 b8c6 3. c1f4 c8f5 4. d1d2 d8d7 5. e1c1 e8c8 0-1",
         {"W\tmove 0-0-0", "B\tmove O-o-O"}},
        {"short castling with zeros", XBoard("A", "e4 Nf3 Bc4 0-0 resign"), XBoard("B", "e7e5 Nf6 Bc5 0-0"), "0-1",
         "resign", "1. e2e4 e7e5 2. g1f3 g8f6 3. f1c4 f8c5 4. e1g1 e8g8 0-1", {"W\tmove 0-0"}},
        {"SAN captures and promotions", XBoard("A", "a4 axb5 bxa6 axb7+ bxa8=Q resign"),
         XBoard("B", "b7b5 a7a6 Bb7 Nc6 Nf6"), "0-1", "resign",
         "1. a2a4 b7b5 2. a4b5 a7a6 3. b5a6 c8b7 4. a6b7 b8c6 5. b7a8q g8f6 0-1", {"W\tmove bxa8=Q", "W\tmove axb7+"}},
        {"promotion letter without =", XBoard("A", "a2a4 a4b5 b5a6 a6b7 bxa8N resign"), XBoard("B", "b7b5 a7a6 Bb7 Nc6 Nf6"),
         "0-1", "resign", "1. a2a4 b7b5 2. a4b5 a7a6 3. b5a6 c8b7 4. a6b7 b8c6 5. b7a8n g8f6 0-1", {"W\tmove bxa8N"}},
        {"capitals", XBoard("A", "E2E4 resign"), XBoard("B", "e7e5"), "0-1", "resign", "1. e2e4 e7e5 0-1", {"W\tmove E2E4"}},
        {"TAB before ponder", {"A", "uci", tabUci, "f2f3 g2g4"}, Uci("B", "e7e5 d8h4"), "0-1", "mate",
         "1. f2f3 e7e5 2. g2g4 d8h4 0-1", {"W\tmove f2f3\tponder a7a6"}},
        {"text glued to a move", XBoard("A", "e2e4xx"), XBoard("B", "e7e5"), "0-1", "illegal move", "0-1",
         {"W\tmove e2e4xx"}},
        {"glued to castling", XBoard("A", "Nf3 g3 Bg2 O-Ox"), XBoard("B", "g8f6 g7g6 f8g7"), "0-1", "illegal move",
         "1. g1f3 g8f6 2. g2g3 g7g6 3. f1g2 f8g7 0-1", {}},
        {"castling that is not legal", XBoard("A", "O-O"), XBoard("B", "e7e5"), "0-1", "illegal move", "0-1", {}},
        {"promotion without its piece", XBoard("A", "a2a4 a4b5 b5a6 a6b7 b7a8"), XBoard("B", "b7b5 a7a6 Bb7 Nc6"),
         "0-1", "illegal move", "1. a2a4 b7b5 2. a4b5 a7a6 3. b5a6 c8b7 4. a6b7 b8c6 0-1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "logs");
        Run(TourneyXml("t", {c.white, c.black}, Options(2000, 1)));
        const std::string g1 = Game(1, 1);
        EXPECT_EQ(Tag(g1, "Result"), c.result) << g1;
        EXPECT_EQ(Tag(g1, "Reason"), c.reason);
        EXPECT_EQ(MoveSection(g1), c.moves);
        const std::vector<std::string> log = Lines(Game(1, 1, "log"));
        for (const std::string& line : c.logLines)
            EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line << "\n" << Game(1, 1, "log");
    }
}

TEST_F(TourneyFakes, OutputFloodsAreCharged) {
    // White prints 10 MB of thinking output for every move; "forever" never
    // stops printing and never moves.
    const std::string flood = Script("flood.sh", std::regex_replace(
        std::string(FakeUci), std::regex("echo \"info depth 1 score cp 0 pv \\$m\"; "),
        "if [ \"$m\" = forever ]; then yes 'info depth 1 score cp 0 nodes 1 pv e2e4'; fi; "
        "yes 'info depth 1 score cp 0 nodes 1 pv e2e4 e7e5 g1f3' | head -c 10000000; echo; "));
    const auto start = torvbase::platform::ProcessClockMs();
    Run(TourneyXml("t", {{"A", "uci", flood, "e2e4 d2d4 forever"}, Uci("B", "e7e5 d7d6")}, Options(3000, 1)));
    const auto took = torvbase::platform::ProcessClockMs() - start;
    const std::string g1 = Game(1, 1);
    EXPECT_EQ(Tag(g1, "Reason"), "forfeit") << g1;
    EXPECT_EQ(MoveSection(g1), "1. e2e4 e7e5 2. d2d4 d7d6 0-1") << "the move after a flood is read";
    std::smatch m;
    const std::string forfeit = Tag(g1, "Forfeit_ms");
    ASSERT_TRUE(std::regex_match(forfeit, m, std::regex("(\\d+)>(\\d+)"))) << g1;
    // Charged its whole clock (3 s, the increments, what the floods took),
    // and not much more.
    EXPECT_LT(std::stoi(m[1]), std::stoi(m[2]) + 500);
    EXPECT_LT(took, 3000 + 200 + 5000) << "the game ends soon after the clock runs out";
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
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_LT(times[i] - times[i - 1], 1000) << "between results " << i << " and " << i + 1;
}

TEST_F(TourneyFakes, EnginesThatCannotBeRun) {
    // Checked before the first game: one line for each, no game played.
    std::ofstream(dir / "plain.sh") << "#!/bin/sh\n";
    const RunResult r = Run(TourneyXml("t", {EngineSpec{"Gone", "uci", "/no/such/engine", ""}, Uci("B", "e7e5"),
                                             EngineSpec{"Plain", "xboard", (dir / "plain.sh").string(), ""},
                                             EngineSpec{"Own", "embedded", "", ""}},
                                       Options()));
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("# engine Gone: cannot run '/no/such/engine'\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("# engine Plain: cannot run '" + (dir / "plain.sh").string() + "'\n"), std::string::npos);
    EXPECT_EQ(r.output.find("# engine B:"), std::string::npos);
    EXPECT_EQ(r.output.find("# engine Own:"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "logs" / "t.T1.R1.G1.pgn"));
}

TEST_F(TourneyFakes, ActiveNeitherTrueNorFalseIsNamed) {
    // Only "true" plays; "yes" leaves the engine out, and the run says so.
    std::string xml = TourneyXml("t", {Uci("A", "e2e4"), Uci("B", "e7e5"), Uci("C", "d7d5")}, Options());
    const auto second = xml.find("active=\"true\"", xml.find("name=\"B\""));
    xml.replace(second, 13, "active=\"yes\"");
    const auto third = xml.find("active=\"true\"", xml.find("name=\"C\""));
    xml.replace(third, 13, "active=\"false\"");
    const RunResult r = Run(xml);
    EXPECT_EQ(r.status, 0) << r.output;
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
    EXPECT_EQ(r.status, 0) << r.output;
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
    std::ofstream(dir / "bin" / "fakeengine") << "#!/bin/sh\n" << FakeUci;
    fs::permissions(dir / "bin" / "fakeengine", fs::perms::owner_all, fs::perm_options::add);
    Script("fakeengine", "touch wrong_one_ran\n");
    std::ofstream(dir / "t.xml") << TourneyXml("t", {{"A", "uci", "fakeengine", "f2f3 g2g4"}, Uci("B", "e7e5 d8h4")},
                                               Options(5000, 1));
    const RunResult r = RunTourney(dir, "t.xml", 30000, "PATH=\"" + (dir / "bin").string() + ":$PATH\" ");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Tag(Game(1, 1), "Reason"), "mate");
    EXPECT_FALSE(fs::exists(dir / "wrong_one_ran"));
}

TEST_F(TourneyFakes, RepetitionAfterADoublePush) {
    // After 2. e4 no black pawn can take en passant: the position is the
    // one that 4. Nf3, 6. Nf3 and 8. Nf3 give again, whose fourth arrival ends the game.
    Run(TourneyXml("t", {XBoard("A", "g1f3 e2e4 " + Repeat("f3g1 g1f3", 4)), XBoard("B", Repeat("b8c6 c6b8", 5))},
                   Options(5000, 1)));
    const std::string g1 = Game(1, 1);
    EXPECT_EQ(Tag(g1, "Reason"), "triple repetition") << g1;
    EXPECT_EQ(MoveSection(g1),
              "1. g1f3 b8c6 2. e2e4 c6b8 3. f3g1 b8c6 4. g1f3 c6b8 5. f3g1 b8c6 6. g1f3 c6b8 7. f3g1 b8c6 8. g1f3 1/2-1/2");
}

TEST_F(TourneyFakes, LineBreaksInTagValues) {
    std::string xml = TourneyXml("t", {XBoard("A\r\nB", "e2e4 resign"), XBoard("C", "e7e5")}, Options(5000, 1),
                                 " <pgn><header><Annotator>first\r\nsecond\nthird</Annotator></header></pgn>\n");
    Run(xml);
    const std::string g1 = Game(1, 1);
    EXPECT_EQ(g1.find("first\r"), std::string::npos) << g1;
    EXPECT_EQ(g1.find("first\n"), std::string::npos) << g1;
    EXPECT_NE(g1.find("second third"), std::string::npos) << g1;
    EXPECT_EQ(Tag(g1, "Reason"), "resign");
    if (!torvbase::platform::IsExecutableFile(PgnExtract))
        GTEST_SKIP() << "pgn-extract missing (scripts/run-tests installs it)";
    const std::string report = PgnExtractReport(dir / "logs" / "t.T1.R1.G1.pgn");
    EXPECT_NE(report.find("1 game matched out of 1"), std::string::npos) << report;
    for (const char* bad : {"Failed", "Unknown", "llegal", "rror", "issing"})
        EXPECT_EQ(report.find(bad), std::string::npos) << report;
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
             {"t.~1.log", "run 1"}, {"t.~2.log", "run 2"}, {"t.log", "run 3"},
             {"t.T1.R1.G2.~1.pgn", "run 1"}, {"t.T1.R1.G2.~2.pgn", "run 2"}, {"t.T1.R1.G2.pgn", "run 3"}}) {
        const std::string text = ReadFile(dir / "logs" / name);
        EXPECT_EQ(text.substr(text.size() > 5 ? text.size() - 5 : 0), mark) << name;
    }
    EXPECT_TRUE(fs::exists(dir / "logs" / "t.T1.R1.G1.~2.log"));
    EXPECT_FALSE(fs::exists(dir / "logs" / "t.T1.R1.G1.~3.log"));
    const std::string log = ReadFile(dir / "logs" / "t.log");
    EXPECT_EQ(log.find("\t-\ttourney t\r\n"), log.rfind("\t-\ttourney t\r\n")) << "one run per log:\n" << log;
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
trap '' TERM INT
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
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        fs::remove_all(dir / "logs");
        fs::remove(dir / "events");
        std::ofstream(dir / "t.xml") << TourneyXml("t", {Uci("A", "e2e4"), {"B", "uci", stubborn, ""}}, Options(60000, 2));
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
        while (program.ReadOutput(buffer, sizeof buffer, 50) >= 0 && torvbase::platform::ProcessClockMs() < start + 15000) {
        }
        EXPECT_TRUE(program.Stop(5000, 1000));
        EXPECT_LT(torvbase::platform::ProcessClockMs() - start, 10000);
        ExpectBothGamesAborted(pids);
        const std::string tlog = ReadFile(dir / "logs" / "t.log");
        EXPECT_NE(tlog.find("\t-\tstopped by signal " + std::to_string(signal) + "\r\n"), std::string::npos) << tlog;
        EXPECT_NE(tlog.find("\tresult\t*\tgame aborted\tA\tB\t"), std::string::npos) << tlog;
    }
}

namespace {

// The high-water mark of a process's resident memory in KiB; 0 when gone.
long PeakKiB(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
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
    std::string tail;
    char buffer[65536];
    for (const auto until = torvbase::platform::ProcessClockMs() + 280000; torvbase::platform::ProcessClockMs() < until;) {
        const long n = program.ReadOutput(buffer, sizeof buffer, 50);
        if (n < 0)
            break;
        tail = (tail + std::string(buffer, static_cast<size_t>(n)));
        if (tail.size() > 4096)
            tail.erase(0, tail.size() - 4096);
        peak = std::max(peak, PeakKiB(program.Pid()));
    }
    program.Stop(1000, 1000);
    EXPECT_NE(tail.find("# end"), std::string::npos) << tail;
    EXPECT_TRUE(fs::exists(dir / "logs" / "t.T1.R1.G6320.pgn"));
    EXPECT_GT(peak, 0);
    if (!kSanitized) {
        EXPECT_LT(peak, 200 * 1024) << "KiB at the peak";
    }
}
