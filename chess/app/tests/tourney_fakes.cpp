// Tournaments of fake engines through the built program, one tournament file
// each: how games end and the moves, tags and log lines they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chess/app/tests/tourney_fakes.h"
#include "chess/engines/engine_velmora.h"
#include "torvbase/platform/clock.h"
#include "torvbase/platform/filesystem.h"

using namespace apptest;
namespace fs = std::filesystem;

namespace {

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

// The coordinate move of an entry of the own engine's root list ("Pe2-e4",
// "Nf3xPe5"); empty for promotions.
std::string EntryMove(const std::string& entry) {
    if (entry.size() < 6 || entry.find('=') != std::string::npos)
        return "";
    return entry.substr(1, 2) + entry.substr(entry[3] == 'x' ? 5 : 4, 2);
}

// The legal moves of the side to move, captures first.
std::vector<std::string> LegalMoves(trvChess::clsEngineVelmora& board) {
    const torvbase::clsString list = board.RootMovesText();
    std::istringstream in(list.GetText() ? list.GetText() : "");
    std::vector<std::string> captures, others;
    const torvbase::clsString before = board.GetPositionText();
    for (std::string entry; in >> entry;) {
        const std::string m = EntryMove(entry);
        if (m.empty() || !board.PlayMoveText(torvbase::clsString(m.c_str())))
            continue;
        board.SetPositionText(before);
        (entry[3] == 'x' ? captures : others).push_back(m);
    }
    captures.insert(captures.end(), others.begin(), others.end());
    return captures;
}

// A game from the start position in which Black gives away every man but
// its king, and White, to move at the end, still has men: White takes
// whenever it can, Black moves a man where it can be taken when it can. A
// depth-first search on the own engine, bounded in its steps.
bool GiveAwayGame(trvChess::clsEngineVelmora& board, std::vector<std::string>& moves, int& steps) {
    const trvChess::clsBoard& b = board.Board;
    if (b.Side == 0 && (b.BlackMen() & ~b.Kings) == 0)
        return true;
    if (moves.size() >= 200 || ++steps > 20000)
        return false;
    const torvbase::clsString before = board.GetPositionText();
    std::vector<std::string> candidates = LegalMoves(board);
    if (b.Side == 1) {
        // Black: first the moves after which White can take a man.
        std::stable_partition(candidates.begin(), candidates.end(), [&](const std::string& m) {
            board.PlayMoveText(torvbase::clsString(m.c_str()));
            const torvbase::clsString text = board.RootMovesText();
            const std::string list = text.GetText() ? text.GetText() : "";
            board.SetPositionText(before);
            return list.find("xP") != std::string::npos || list.find("xN") != std::string::npos ||
                   list.find("xB") != std::string::npos || list.find("xR") != std::string::npos ||
                   list.find("xQ") != std::string::npos;
        });
    } else if (candidates.size() > 3) {
        candidates.resize(3);
    }
    for (const std::string& m : candidates) {
        board.PlayMoveText(torvbase::clsString(m.c_str()));
        if (board.GameState() == trvChess::RESULT_UNFINISHED) {
            moves.push_back(m);
            if (GiveAwayGame(board, moves, steps))
                return true;
            moves.pop_back();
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
    // Games that end before the clocks do get clocks far longer than the
    // fakes need, so that a slow machine does not make them lose on time.
    constexpr int Long = 30000;
    struct Case {
        const char* what;
        EngineSpec white, black;
        int gameMs;
        const char* result;
        const char* reason;
        const char* logLine;  // a line of the game log, or ""
    } cases[] = {
        {"forfeit", Uci("A", "e2e4 silent"), Uci("B", "e7e5"), 400, "0-1", "forfeit", "W\tA forfeits on time ("},
        {"crash", Uci("A", "crash"), Uci("B", "e7e5"), Long, "0-1", "engine crashed", "W\tA has crashed! (exit status 3)"},
        {"Black crash", Uci("A", "e2e4"), Uci("B", "crash"), Long, "1-0", "engine crashed", "B\tB has crashed! (exit status 3)"},
        {"repetition", XBoard("A", Repeat("g1f3 f3g1", 5)), XBoard("B", Repeat("g8f6 f6g8", 5)), Long, "1/2-1/2",
         "triple repetition", "-\t1/2-1/2 triple repetition"},
        {"resignation", XBoard("A", "e2e4 resign"), XBoard("B", "e7e5"), Long, "0-1", "resign", "W\tresign"},
        {"draw claim", XBoard("A", "e2e4"), XBoard("B", "1/2-1/2"), Long, "1/2-1/2", "", "B\tresult 1/2-1/2"},
        // The kings shuffle after castling: the castled position counts as the same one.
        {"repetition after castling", XBoard("A", "g1f3 g2g3 f1g2 e1g1 " + Repeat("g1h1 h1g1", 4)),
         XBoard("B", "g8f6 g7g6 f8g7 e8g8 " + Repeat("g8h8 h8g8", 4)), Long, "1/2-1/2", "triple repetition",
         "-\t1/2-1/2 triple repetition"},
        {"claim of a repetition", XBoard("A", Repeat("g1f3 f3g1", 3)), XBoard("B", Repeat("g8f6 f6g8", 2) + " g8f6 1/2-1/2"), Long,
         "1/2-1/2", "triple repetition", "B\tresult 1/2-1/2"},
        {"claim after the own move", XBoard("A", Repeat("g1f3 f3g1", 3)),
         XBoard("B", Repeat("g8f6 f6g8", 2) + " g8f6 f6g8:1/2-1/2"), Long, "1/2-1/2", "triple repetition",
         "B\tresult 1/2-1/2"},
        // Game 2 (B as White claims its own win) ends on time.
        {"loss claim", XBoard("A", "e2e4"), XBoard("B", "1-0"), 3000, "1-0", "resign", "B\tresult 1-0"},
        {"own win claim ignored", XBoard("A", "1-0"), XBoard("B", "e7e5"), 400, "0-1", "forfeit", "W\tresult 1-0"},
        // A promotion sent with "=" is played and written without it; then White has no move left.
        {"promotion", XBoard("A", "a2a4 a4b5 b5a6 a6b7 b7a8=Q"), XBoard("B", "b7b5 a7a6 c8b7 b8c6 g8f6"), 2000, "0-1",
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

TEST_F(TourneyFakes, ResignationEndsTheGameAtAnyMoment) {
    // A resignation ends the game whoever is to move: sent as the own move,
    // or right after the own move in the same write (as GNU Chess does),
    // while the other side thinks.
    struct Case {
        const char* what;
        EngineSpec white, black;
        const char* moves;  // the PGN's move section
        const char* resignLine;
    } cases[] = {
        {"White before its first move", XBoard("A", "resign"), XBoard("B", "e7e5"), "0-1", "W\tresign"},
        {"White after its move", XBoard("A", "e2e4:resign d2d4 c2c4"), XBoard("B", "e7e5 d7d5"), "1. e2e4 0-1",
         "W\tresign"},
        {"Black before its first move", XBoard("A", "e2e4 d2d4"), XBoard("B", "resign"), "1. e2e4 1-0", "B\tresign"},
        {"Black after its move", XBoard("A", "e2e4 d2d4 c2c4"), XBoard("B", "e7e5:resign d7d5"), "1. e2e4 e7e5 1-0",
         "B\tresign"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "logs");
        Run(TourneyXml("t", {c.white, c.black}, Options(30000, 1)));
        const std::string g1 = Game(1, 1);
        EXPECT_EQ(MoveSection(g1), c.moves) << Game(1, 1, "log");
        EXPECT_EQ(Tag(g1, "Reason"), "resign");
        // The resignation is the last line of play: the result follows it.
        const std::vector<std::string> log = Lines(Game(1, 1, "log"));
        const auto resign = std::find(log.begin(), log.end(), c.resignLine);
        ASSERT_NE(resign, log.end()) << Game(1, 1, "log");
        ASSERT_NE(resign + 1, log.end());
        const std::string result = std::string(c.moves).substr(std::string(c.moves).rfind(' ') + 1);
        EXPECT_EQ(*(resign + 1), "-\t" + result + " resign") << Game(1, 1, "log");
    }
}

TEST_F(TourneyFakes, TimeLossAgainstABareKingIsADraw) {
    // Black gives away every man; then White never moves again and loses on
    // time against a side that cannot mate: a draw.
    trvChess::clsEngineVelmora board(nullptr, "walk", nullptr, nullptr, false);
    std::vector<std::string> moves;
    int steps = 0;
    ASSERT_TRUE(GiveAwayGame(board, moves, steps)) << steps << " steps";
    std::string white, black;
    for (size_t i = 0; i < moves.size(); ++i)
        (i % 2 == 0 ? white : black) += moves[i] + " ";
    const RunResult r = Run(TourneyXml("t", {XBoard("A", white), XBoard("B", black)}, Options(5000, 1)));
    const std::string g1 = Game(1, 1);
    EXPECT_EQ(Tag(g1, "Result"), "1/2-1/2") << g1;
    EXPECT_EQ(Tag(g1, "Reason"), "forfeit against insufficient material");
    EXPECT_NE(Tag(g1, "Forfeit_ms"), "");
    EXPECT_EQ(Count(MoveSection(g1), " "), moves.size() + (moves.size() + 1) / 2) << "every move played";
    const std::string log = Game(1, 1, "log");
    EXPECT_NE(log.find("W\tA forfeits on time ("), std::string::npos) << log;
    EXPECT_NE(log.find("-\t1/2-1/2 forfeit against insufficient material\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("-\t'A' result 1 score 1"), std::string::npos) << log;
    EXPECT_NE(r.output.find("forfeits on time"), std::string::npos) << "forfeits are still echoed";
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
        {"castling with O and o", XBoard("A", "Nf3 g3 Bg2 O-O resign"), XBoard("B", "g8f6 g7g6 f8g7 o-o"), "0-1", "resign", "1. g1f3 g8f6 2. g2g3 g7g6 3. f1g2 f8g7 4. e1g1 e8g8 0-1", {"W\tmove O-O", "B\tmove o-o", "W\tmove Nf3"}},
        {"castling with zeros", XBoard("A", "d2d4 Nc3 Bf4 Qd2 0-0-0 resign"), XBoard("B", "d7d5 b8c6 Bf5 Qd7 O-o-O"), "0-1", "resign", "1. d2d4 d7d5 2. b1c3 b8c6 3. c1f4 c8f5 4. d1d2 d8d7 5. e1c1 e8c8 0-1", {"W\tmove 0-0-0", "B\tmove O-o-O"}},
        {"short castling with zeros", XBoard("A", "e4 Nf3 Bc4 0-0 resign"), XBoard("B", "e7e5 Nf6 Bc5 0-0"), "0-1", "resign", "1. e2e4 e7e5 2. g1f3 g8f6 3. f1c4 f8c5 4. e1g1 e8g8 0-1", {"W\tmove 0-0"}},
        {"SAN captures and promotions", XBoard("A", "a4 axb5 bxa6 axb7+ bxa8=Q resign"), XBoard("B", "b7b5 a7a6 Bb7 Nc6 Nf6"), "0-1", "resign", "1. a2a4 b7b5 2. a4b5 a7a6 3. b5a6 c8b7 4. a6b7 b8c6 5. b7a8q g8f6 0-1", {"W\tmove bxa8=Q", "W\tmove axb7+"}},
        {"promotion letter without =", XBoard("A", "a2a4 a4b5 b5a6 a6b7 bxa8N resign"), XBoard("B", "b7b5 a7a6 Bb7 Nc6 Nf6"), "0-1", "resign", "1. a2a4 b7b5 2. a4b5 a7a6 3. b5a6 c8b7 4. a6b7 b8c6 5. b7a8n g8f6 0-1", {"W\tmove bxa8N"}},
        {"capitals", XBoard("A", "E2E4 resign"), XBoard("B", "e7e5"), "0-1", "resign", "1. e2e4 e7e5 0-1", {"W\tmove E2E4"}},
        {"TAB before ponder", {"A", "uci", tabUci, "f2f3 g2g4"}, Uci("B", "e7e5 d8h4"), "0-1", "mate", "1. f2f3 e7e5 2. g2g4 d8h4 0-1", {"W\tmove f2f3\tponder a7a6"}},
        {"text glued to a move", XBoard("A", "e2e4xx"), XBoard("B", "e7e5"), "0-1", "illegal move", "0-1", {"W\tmove e2e4xx"}},
        {"glued to castling", XBoard("A", "Nf3 g3 Bg2 O-Ox"), XBoard("B", "g8f6 g7g6 f8g7"), "0-1", "illegal move", "1. g1f3 g8f6 2. g2g3 g7g6 3. f1g2 f8g7 0-1", {}},
        {"castling that is not legal", XBoard("A", "O-O"), XBoard("B", "e7e5"), "0-1", "illegal move", "0-1", {}},
        {"promotion without its piece", XBoard("A", "a2a4 a4b5 b5a6 a6b7 b7a8"), XBoard("B", "b7b5 a7a6 Bb7 Nc6"), "0-1", "illegal move", "1. a2a4 b7b5 2. a4b5 a7a6 3. b5a6 c8b7 4. a6b7 b8c6 0-1", {}},
        // SAN that fits two men names neither: refused, not played as one of them.
        {"ambiguous knight move", XBoard("A", "Nf3 d4 Nd2"), XBoard("B", "g8f6 b8c6"), "0-1", "illegal move", "1. g1f3 g8f6 2. d2d4 b8c6 0-1", {"W	move Nd2"}},
        {"ambiguous rook move", XBoard("A", "a4 Ra3 h4 h1h3 Rd3"), XBoard("B", "a7a6 b7b6 c7c6 d7d6"), "0-1", "illegal move", "1. a2a4 a7a6 2. a1a3 b7b6 3. h2h4 c7c6 4. h1h3 d7d6 0-1", {"W	move Rd3"}},
        {"knight move that names its man", XBoard("A", "Nf3 d4 Nbd2 resign"), XBoard("B", "g8f6 b8c6 e7e6"), "0-1", "resign", "1. g1f3 g8f6 2. d2d4 b8c6 3. b1d2 e7e6 0-1", {"W	move Nbd2"}},
        {"rook move that names its man", XBoard("A", "a4 Ra3 h4 h1h3 Rhd3 resign"), XBoard("B", "a7a6 b7b6 c7c6 d7d6 e7e6"), "0-1", "resign", "1. a2a4 a7a6 2. a1a3 b7b6 3. h2h4 c7c6 4. h1h3 d7d6 5. h3d3 e7e6 0-1", {"W	move Rhd3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "logs");
        // None ends on time: a long clock for a slow machine.
        Run(TourneyXml("t", {c.white, c.black}, Options(30000, 1)));
        const std::string g1 = Game(1, 1);
        EXPECT_EQ(Tag(g1, "Result"), c.result) << g1;
        EXPECT_EQ(Tag(g1, "Reason"), c.reason);
        EXPECT_EQ(MoveSection(g1), c.moves);
        const std::vector<std::string> log = Lines(Game(1, 1, "log"));
        for (const std::string& line : c.logLines)
            EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line << "\n"
                                                                          << Game(1, 1, "log");
    }
}

TEST_F(TourneyFakes, OutputFloodsAreCharged) {
    // White prints 10 MB of thinking output for every move; "forever" never
    // stops printing and never moves.
    const std::string flood = Script("flood.sh", std::regex_replace(
                                                     std::string(FakeUci), std::regex("echo \"info depth 1 score cp 0 pv \\$m\"; "),
                                                     "if [ \"$m\" = forever ]; then yes 'info depth 1 score cp 0 nodes 1 pv e2e4'; fi; "
                                                     "yes 'info depth 1 score cp 0 nodes 1 pv e2e4 e7e5 g1f3' | head -c 4000000; echo; "));
    const auto start = torvbase::platform::ProcessClockMs();
    Run(TourneyXml("t", {{"A", "uci", flood, "e2e4 d2d4 forever"}, Uci("B", "e7e5 d7d6")}, Options(5000, 1)), 120000);
    const auto took = torvbase::platform::ProcessClockMs() - start;
    const std::string g1 = Game(1, 1);
    EXPECT_EQ(Tag(g1, "Reason"), "forfeit") << g1;
    EXPECT_EQ(MoveSection(g1), "1. e2e4 e7e5 2. d2d4 d7d6 0-1") << "the move after a flood is read";
    std::smatch m;
    const std::string forfeit = Tag(g1, "Forfeit_ms");
    ASSERT_TRUE(std::regex_match(forfeit, m, std::regex("(\\d+)>(\\d+)"))) << g1;
    // Charged its whole clock (5 s, the increments, what the floods took),
    // and not much more: each line is charged up to its arrival. Lines
    // charged when handled would add all the referee lags behind the flood.
    EXPECT_LT(std::stoi(m[1]), std::stoi(m[2]) + 2000) << forfeit;
    // A referee that read the endless flood before the clock would never end
    // the game. It ends about 5.5 s after the start (a release build); the
    // limit leaves a slow machine under load a wide margin.
    EXPECT_LT(took, 60000) << "the game ends soon after the clock runs out";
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
