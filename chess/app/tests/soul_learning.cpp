// Soul learning through the built program: learning tournaments (embedded
// and external engine under training), \learnt, and \learn with its
// learning file, generation files and resume; the learning file's format.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "chess/app/learning_file.h"
#include "chess/app/tests/engine_process.h"
#include "chess/app/tests/program_run.h"
#include "chess/app/tests/temp_folder.h"
#include "chess/app/tests/tourney_support.h"
#include "chess/engines/souls.h"
#include "torvbase/tests/file_size_limit.h"

using namespace apptest;
using namespace trvChess::learnfile;
namespace fs = std::filesystem;

namespace {

// Soul lines of a soul file: each reads back as a soul of values in 0..max.
void ExpectSoulLines(const std::vector<std::string>& lines, int max) {
    for (const std::string& line : lines) {
        std::string name;
        trvChess::SoulValues values{};
        trvChess::ParseSoulLine(line, name, values);
        EXPECT_TRUE(std::regex_match(name, std::regex("\\d+"))) << line;
        EXPECT_TRUE(std::regex_match(line, std::regex("\\d+=\\d+( \\d+){15}"))) << line;
        for (int v : values) {
            EXPECT_GE(v, 0) << line;
            EXPECT_LE(v, max) << line;
        }
    }
}

class SoulLearning : public torvbase::testing::ScriptFolderTest {
protected:
    SoulLearning() : ScriptFolderTest("learning") {}
    void SetUp() override {
        ScriptFolderTest::SetUp();
        uci = Script("uci.sh", FakeUci);
    }
    // The opponent: a UCI fake that ends at its first "go", so every game is
    // won by the engine under training.
    EngineSpec Crasher() const { return {"C", "uci", uci, "crash"}; }
    static std::string Options(int generations) {
        return "<logfolder>logs</logfolder><threads>2</threads><generations>" + std::to_string(generations) +
               "</generations><clock game_ms=\"2000\"/>";
    }
    std::string uci;
};

}  // namespace

TEST_F(SoulLearning, LearningTournamentOfTheEmbeddedEngine) {
    std::ofstream(dir / "t.xml") << TourneyXml("t", {{"V", "embedded", "", ""}, Crasher()}, Options(2), "",
                                               "learning");
    const RunResult r = RunTourney(dir, "t.xml", 120000);
    ASSERT_TRUE(r.ended) << r.output;
    EXPECT_EQ(r.status, 0);

    const std::string log = ReadFile(dir / "logs" / "t.log");
    for (int g : {0, 1})
        EXPECT_TRUE(std::regex_search(log, std::regex("\t" + std::to_string(g) + "\t-\t# learning generation " +
                                                      std::to_string(g) + "\r\n")))
            << log;
    // Two won games per tournament; the scores add up over the generations.
    for (int c = 0; c < 5; ++c) {
        EXPECT_NE(log.find("\t0\t-\tplayer " + std::to_string(c) + " score\t4\r\n"), std::string::npos) << log;
        EXPECT_NE(log.find("\t1\t-\tplayer " + std::to_string(c) + " score\t8\r\n"), std::string::npos) << log;
    }
    EXPECT_EQ(Count(log, "\t-\t#4\t"), 5u);
    EXPECT_EQ(Count(log, "\t-\t#8\t"), 5u);
    EXPECT_NE(log.find("\t-\t----------------- learning has finished"), std::string::npos);
    EXPECT_NE(r.output.find("\n# end\n"), std::string::npos);

    // One soul line per candidate and tournament; new candidates lie in 0..99.
    const std::string souls = ReadFile(dir / "soul.txt");
    EXPECT_EQ(souls.substr(souls.size() - 2), "\r\n");
    const std::vector<std::string> lines = Lines(souls);
    ASSERT_EQ(lines.size(), 10u) << souls;
    ExpectSoulLines({lines.begin(), lines.begin() + 5}, 99);
    ExpectSoulLines(lines, 104);
    // The log names each candidate by the same id as the soul file.
    for (const std::string& line : lines)
        EXPECT_NE(log.find("\t" + line.substr(0, line.find('=') + 1)), std::string::npos) << line;

    // Every game is kept under the name its result line gives: a file of
    // its own per generation and candidate.
    std::set<std::string> paths;
    for (const std::string& line : Lines(log)) {
        std::smatch m;
        if (!std::regex_search(line, m, std::regex("\tresult\t[^\t]*\t[^\t]*\t[^\t]*\t[^\t]*\t(.*)$"))) continue;
        const std::string path = m[1];
        EXPECT_TRUE(std::regex_match(path, std::regex("logs/t\\.T1\\.L[01]\\.C[0-4]\\.R1\\.G[12]\\.pgn"))) << path;
        EXPECT_TRUE(paths.insert(path).second) << "named twice: " << path;
        EXPECT_EQ(Tag(ReadFile(dir / path), "Result"), path[path.size() - 5] == '1' ? "1-0" : "0-1") << path;
    }
    EXPECT_EQ(paths.size(), 20u) << log;
    EXPECT_EQ(Tag(ReadFile(dir / "logs" / "t.T1.L1.C3.R1.G2.pgn"), "White"), "C");

    // A second run appends to the soul file and keeps the first run's games.
    ASSERT_TRUE(RunTourney(dir, "t.xml", 120000).ended);
    EXPECT_EQ(Lines(ReadFile(dir / "soul.txt")).size(), 20u);
    for (const std::string& path : paths) {
        const std::string kept = path.substr(0, path.size() - 4) + ".~1.pgn";
        EXPECT_TRUE(fs::exists(dir / kept)) << kept;
        EXPECT_TRUE(fs::exists(dir / path)) << path;
    }
}

TEST_F(SoulLearning, ExternalEngineUnderTrainingIsStartedWithTheSoul) {
    // The engine under training is this program behind a script that keeps
    // the soul file named on its command line.
    const std::string trainee = Script("trainee.sh", std::string(R"(for a in "$@"; do
  case "$a" in -load=*) cat "${a#-load=}" >> loaded;; esac
done
exec ")") + VELMORA_EXE + "\" \"$@\"\n");
    std::ofstream(dir / "t.xml") << TourneyXml("t", {{"V", "uci", trainee, "-engine=velmora"}, Crasher()},
                                               Options(1), "", "learning");
    const RunResult r = RunTourney(dir, "t.xml", 120000);
    ASSERT_TRUE(r.ended) << r.output;
    const std::vector<std::string> souls = Lines(ReadFile(dir / "soul.txt"));
    ASSERT_EQ(souls.size(), 5u);
    // Both games of each tournament started the engine with that candidate's soul.
    std::vector<std::string> loaded = Lines(ReadFile(dir / "loaded"));
    std::vector<std::string> expected;
    for (const std::string& s : souls)
        expected.insert(expected.end(), {s, s});
    EXPECT_EQ(loaded, expected);
    for (int c = 0; c < 5; ++c)
        EXPECT_NE(r.output.find("\t0\t-\tplayer " + std::to_string(c) + " score\t4"), std::string::npos) << r.output;
}

TEST_F(SoulLearning, RandomSoulsEachScoredByATournament) {
    std::ofstream(dir / "tourney.xml")
        << TourneyXml("t", {{"V", "embedded", "", ""}, Crasher()}, "<threads>2</threads><clock game_ms=\"2000\"/>");
    EngineProcess p({"-engine=velmora"}, dir.string());
    ASSERT_TRUE(p.Started());
    ASSERT_TRUE(p.Send("\\learnt"));
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(p.WaitForLine("info string =================> " + std::to_string(i) + " = 4", 60000)) << i;
    // The file is replaced for each soul: the last one is left.
    const std::vector<std::string> souls = Lines(ReadFile(dir / "soul.txt"));
    ASSERT_EQ(souls.size(), 1u);
    ExpectSoulLines(souls, 99);
    // Each soul's tournament keeps the games of those before it.
    for (int kept = 1; kept <= 9; ++kept)
        for (int g : {1, 2})
            EXPECT_TRUE(fs::exists(dir / ("t.T1.R1.G" + std::to_string(g) + ".~" + std::to_string(kept) + ".pgn")))
                << kept << " " << g;
    EXPECT_TRUE(fs::exists(dir / "t.T1.R1.G2.pgn"));
    EXPECT_FALSE(fs::exists(dir / "t.T1.R1.G2.~10.pgn"));
}

// A full disk: \learnt says that the soul file could not be written, which
// keeps what it held, and the program ends with status 1.
TEST_F(SoulLearning, RandomSoulsOnAFullDiskSayTheSoulFileIsNotWritten) {
    std::ofstream(dir / "tourney.xml")
        << TourneyXml("t", {{"V", "embedded", "", ""}, Crasher()}, "<threads>2</threads><clock game_ms=\"2000\"/>");
    std::ofstream(dir / "soul.txt", std::ios::binary) << "old\r\n";
    apptest::ProgramRun run;
    {
        // The program started now can grow no file past 16 bytes.
        torvbase::testing::FileSizeLimit full(16);
        ASSERT_TRUE(full.Set());
        run = apptest::RunProgram(dir.string(), "-engine=velmora",
                                  {{"\\learnt", "info string cannot write the soul file soul.txt"}, {"quit", ""}}, 60000);
    }
    EXPECT_NE(run.output.find("info string cannot write the soul file soul.txt"), std::string::npos) << run.output;
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(ReadFile(dir / "soul.txt"), "old\r\n");
}

TEST(LearningFile, BlockFormat) {
    EXPECT_EQ(RankingBlock(2, {"'ORIGINAL'\t3\t7\t20\t", "'A.b'\t-3\t1\t2\t"}),
              "2\t1\t'ORIGINAL'\t3\t7\t20\t\r\n2\t2\t'A,b'\t-3\t1\t2\t\r\n\r\n");

    const std::vector<std::string> lines = SplitLines(
        "1\t1\t'X'\t2\t5\t6\t\r\n1\t2\t'O'Neil'\t-2\t7\r\n\r\n"
        "2\t1\t'O'Neil'\t4\t7\t8\t\r\n2\t2\t'X'\t0\t5\t6\t\r\n\r\n"
        "junk\n2\t9\n");
    ASSERT_EQ(lines.size(), 8u);
    const ResumePoint at = FindResume(lines);
    EXPECT_EQ(at.generation, 2);
    EXPECT_EQ(at.index, 3u);
    const std::vector<std::string> block = BlockLines(lines, at);
    ASSERT_EQ(block.size(), 2u) << "the stored block only";
    const StoredPlayer first = ParseBlockLine(block[0]);
    EXPECT_EQ(first.name, "O'Neil");
    EXPECT_EQ(first.score, 4);
    EXPECT_EQ(first.soul, "7 8");
    const StoredPlayer bare = ParseBlockLine("3\t1");
    EXPECT_EQ(bare.name, "");
    EXPECT_EQ(bare.score, 0);
    EXPECT_EQ(bare.soul, "");
    EXPECT_EQ(FindResume(SplitLines("0\tx\n-4\ty\nabc\n")).generation, 0);

    EXPECT_EQ(GenerationFileName("learn.csv", 1), "learn.001.csv");
    EXPECT_EQ(GenerationFileName("runs/a.b/learn.csv", 1234), "runs/a.b/learn.1234.csv");
    EXPECT_EQ(GenerationFileName("runs/a.b/learn", 7), "runs/a.b/learn.007");
    EXPECT_EQ(BesideFile("runs\\learn.csv", "games.txt"), "runs/games.txt");
    EXPECT_EQ(BesideFile("learn.csv", "games.txt"), "games.txt");
    EXPECT_EQ(StartPosition("a\tb\tc\t8/8/8/8/8/8/8/K1k5 w - - 0 1\tmore"), "8/8/8/8/8/8/8/K1k5 w - - 0 1");
    EXPECT_EQ(StartPosition("a\tb"), "");
}

namespace {

const char* const Games =
    "1\t2\t3\trnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\r\n"
    "1\t2\t3\tr1bqkbnr/pppppppp/2n5/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 1 2\r\n";

// Runs "\learn learn.csv <words>" to its end; the program's output.
std::string Learn(const fs::path& dir, const std::string& words) {
    EngineProcess p({"-engine=velmora"}, dir.string());
    EXPECT_TRUE(p.Started());
    p.Send("\\learn learn.csv " + words);
    p.Send("isready");
    EXPECT_TRUE(p.WaitForLine("readyok", 120000));
    std::string all;
    for (const std::string& l : p.AllLines())
        all += l + "\n";
    return all;
}

std::vector<std::string> BlocksOf(const std::string& text) {
    std::vector<std::string> blocks;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n\r\n", at);
        if (end == std::string::npos)
            break;
        blocks.push_back(text.substr(at, end + 4 - at));
        at = end + 4;
    }
    return blocks;
}

class LearnGenerations : public ::testing::Test {
protected:
    TempFolder folder;
    const fs::path dir{folder.Path()};
};

}  // namespace

TEST_F(LearnGenerations, GenerationsAndResume) {
    std::ofstream(dir / "games.txt", std::ios::binary) << Games;
    std::string out = Learn(dir, "3 3 10 6");
    EXPECT_NE(out.find("info string using 2 book lines"), std::string::npos) << out;
    EXPECT_EQ(Count(out, "info string ---------------------------- GENERATION "), 2u);
    const std::string learn = ReadFile(dir / "learn.csv");
    std::vector<std::string> blocks = BlocksOf(learn);
    ASSERT_EQ(blocks.size(), 2u) << learn;
    EXPECT_EQ(blocks[0] + blocks[1], learn);
    for (int g : {1, 2}) {
        const std::string& block = blocks[static_cast<size_t>(g - 1)];
        EXPECT_EQ(ReadFile(dir / ("learn.00" + std::to_string(g) + ".csv")), block);
        const std::vector<std::string> lines = Lines(block);
        ASSERT_EQ(lines.size(), 4u) << block;
        int total = 0;
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(lines[static_cast<size_t>(r)].rfind(std::to_string(g) + "\t" + std::to_string(r + 1) + "\t'", 0), 0u);
            total += ParseBlockLine(lines[static_cast<size_t>(r)]).score;
        }
        EXPECT_EQ(total, 0) << "every game gives and takes the same points";
        // The starting soul keeps the default values.
        EXPECT_NE(block.find("'ORIGINAL'\t"), std::string::npos);
        const size_t at = block.find("'ORIGINAL'\t");
        const std::string line = block.substr(at, block.find("\r\n", at) - at);
        EXPECT_NE(line.find("\t7\t20\t20\t5\t5\t8\t8\t10\t10\t20\t5\t1\t5\t15\t5\t10\t"), std::string::npos) << line;
    }

    // The same count again plays nothing and changes nothing.
    out = Learn(dir, "3 3 10 6");
    EXPECT_EQ(Count(out, "GENERATION"), 0u) << out;
    EXPECT_NE(out.find("\t1\t'"), std::string::npos) << "the stored ranking is shown";
    EXPECT_EQ(ReadFile(dir / "learn.csv"), learn);
    EXPECT_FALSE(fs::exists(dir / "learn.003.csv"));

    // One more generation adds exactly one block, from the stored souls.
    out = Learn(dir, "4 3 10 6");
    EXPECT_EQ(Count(out, "info string ---------------------------- GENERATION 3"), 1u);
    const std::string grown = ReadFile(dir / "learn.csv");
    ASSERT_EQ(grown.substr(0, learn.size()), learn);
    blocks = BlocksOf(grown.substr(learn.size()));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].rfind("3\t1\t'", 0), 0u);
    EXPECT_EQ(ReadFile(dir / "learn.003.csv"), blocks[0]);
}

namespace {

// The lines that follow a command up to the answer to the question asked
// after it (the question's answer itself left out).
std::vector<std::string> LinesBefore(EngineProcess& p, const std::string& command, const std::string& ask,
                                     const std::string& answer) {
    std::vector<std::string> lines;
    EXPECT_TRUE(p.Send(command) && p.Send(ask));
    EXPECT_TRUE(p.WaitFor(
        [&](const std::string& l) {
            if (l == answer)
                return true;
            lines.push_back(l);
            return false;
        },
        nullptr, 120000))
        << command;
    return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool HasLineStarting(const std::vector<std::string>& lines, const std::string& start) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

}  // namespace

// Every line \learn prints (the stored generations, the souls, the stored
// ranking, the generation headers and their empty lines, the games between
// souls with the referee's board) is an engine message of the protocol the
// program speaks, on a new run and on a resumed one.
TEST_F(LearnGenerations, EveryLineIsAnEngineMessageOfTheProtocol) {
    const struct {
        const char* start;  // the word that sets the protocol
        const char* prefix;
        const char* ask;  // a question whose answer ends the command's lines
        const char* answer;
    } cases[] = {
        {"uci", "info string ", "isready", "readyok"},
        {"xboard", "# ", "ping 1", "pong 1"},
    };
    for (const auto& c : cases) {
        const fs::path run = dir / c.start;
        fs::create_directory(run);
        std::ofstream(run / "games.txt", std::ios::binary) << Games;
        EngineProcess p({"-engine=velmora"}, run.string());
        ASSERT_TRUE(p.Started());
        LinesBefore(p, c.start, c.ask, c.answer);
        const std::string prefix = c.prefix;
        const std::vector<std::string> fresh = LinesBefore(p, "\\learn learn.csv 2 2 10 6", c.ask, c.answer);
        const std::vector<std::string> resumed = LinesBefore(p, "\\learn learn.csv 3 2 10 6", c.ask, c.answer);
        for (const auto* lines : {&fresh, &resumed}) {
            ASSERT_FALSE(lines->empty()) << c.start;
            for (const std::string& l : *lines)
                EXPECT_EQ(l.rfind(prefix, 0), 0u) << c.start << ": \"" << l << "\"";
            EXPECT_TRUE(HasLine(*lines, prefix + "---------------------")) << c.start;
            EXPECT_TRUE(HasLine(*lines, prefix)) << c.start << ": the empty lines";
            // The starting soul and the second player's soul.
            EXPECT_TRUE(HasLineStarting(*lines, prefix + "0:\t7\t20\t20\t")) << c.start;
            EXPECT_TRUE(HasLineStarting(*lines, prefix + "1:\t")) << c.start;
        }
        EXPECT_TRUE(HasLine(fresh, prefix + "Generation 1")) << c.start;
        EXPECT_TRUE(HasLine(resumed, prefix + "Generation 2")) << c.start;
        // The resumed run shows the stored block and its ranking first.
        EXPECT_TRUE(HasLineStarting(resumed, prefix + "1\t1\t'")) << c.start;
        EXPECT_TRUE(HasLineStarting(resumed, prefix + "\t1\t'")) << c.start;
        // Each game's moves and result on one line.
        EXPECT_TRUE(std::any_of(fresh.begin(), fresh.end(), [&](const std::string& l) {
            return std::regex_match(l, std::regex(prefix + "([a-h][1-8][a-h][1-8][nbrq]? )+(REPT )?-?[01]"));
        })) << c.start;
    }
}

TEST_F(LearnGenerations, WordsAndMissingGamesFile) {
    std::string out = Learn(dir, "3 3 10");
    EXPECT_NE(out.find("info string learn file generations engines_count ms_per_move max_moves\n"
                       "info string sample: \\learn learn.csv 100 20 60 170\n"),
              std::string::npos)
        << out;
    out = Learn(dir, "3 3 10 6");
    EXPECT_NE(out.find("info string can't load book file: games.txt\n"), std::string::npos) << out;
    out = Learn(dir, "3 82 10 6");
    EXPECT_NE(out.find("at most 81 engines"), std::string::npos) << out;
    EXPECT_TRUE(fs::is_empty(dir)) << "nothing written";
}

TEST_F(LearnGenerations, NoBalancedPositionGivesUp) {
    // White mates at once in every position of the file.
    std::ofstream(dir / "games.txt") << "a\tb\tc\t6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\n";
    const std::string out = Learn(dir, "3 2 10 6");
    EXPECT_NE(out.find("info string no balanced start position in games.txt after 1000 draws"), std::string::npos)
        << out;
    EXPECT_FALSE(fs::exists(dir / "learn.csv"));
}

TEST_F(LearnGenerations, QuitEndsTheRunAfterTheCurrentGame) {
    std::ofstream(dir / "games.txt", std::ios::binary) << Games;
    EngineProcess p({"-engine=velmora"}, dir.string());
    ASSERT_TRUE(p.Started());
    ASSERT_TRUE(p.Send("\\learn learn.csv 100 2 20 8"));
    ASSERT_TRUE(p.WaitForLine("info string ---------------------------- GENERATION 2", 60000));
    ASSERT_TRUE(p.Send("quit"));
    EXPECT_TRUE(p.WaitForEnd(20000));
    const std::string learn = ReadFile(dir / "learn.csv");
    const std::vector<std::string> blocks = BlocksOf(learn);
    ASSERT_EQ(blocks.size(), 1u) << learn;
    EXPECT_EQ(blocks[0], learn);
    EXPECT_EQ(ReadFile(dir / "learn.001.csv"), learn);
    EXPECT_FALSE(fs::exists(dir / "learn.002.csv"));
}

namespace {

// The names of the temporary files the writes leave in the folder.
std::vector<std::string> TemporaryFiles(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(".~", 0) == 0)
            names.push_back(e.path().filename().string());
    return names;
}

}  // namespace

// A full disk: the files \learn could not write are named, the learning
// file keeps the generations it held (the next run goes on from them), and
// the program ends with status 1. A learning file that cannot be read is
// never written over.
TEST_F(LearnGenerations, FullDiskIsSaidAndTheLearningFileKept) {
    std::ofstream(dir / "games.txt", std::ios::binary) << Games;
    Learn(dir, "2 2 10 6");
    const std::string learn = ReadFile(dir / "learn.csv");
    ASSERT_EQ(BlocksOf(learn).size(), 1u) << learn;
    apptest::ProgramRun run;
    {
        torvbase::testing::FileSizeLimit full(learn.size() / 2);
        ASSERT_TRUE(full.Set());
        run = apptest::RunProgram(dir.string(), "-engine=velmora",
                                  {{"\\learn learn.csv 3 2 10 6", ""}, {"isready", "readyok"}, {"quit", ""}}, 120000);
    }
    EXPECT_NE(run.output.find("info string cannot write the generation file learn.002.csv"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("info string cannot write the learning file learn.csv"), std::string::npos) << run.output;
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(ReadFile(dir / "learn.csv"), learn);
    EXPECT_FALSE(fs::exists(dir / "learn.002.csv"));
    EXPECT_TRUE(TemporaryFiles(dir).empty());

    // With room again generation 2 is played and stored after the first.
    Learn(dir, "3 2 10 6");
    const std::string grown = ReadFile(dir / "learn.csv");
    ASSERT_EQ(grown.substr(0, learn.size()), learn);
    const std::vector<std::string> blocks = BlocksOf(grown.substr(learn.size()));
    ASSERT_EQ(blocks.size(), 1u) << grown;
    EXPECT_EQ(blocks[0].rfind("2\t1\t'", 0), 0u);

    fs::create_directory(dir / "folder.csv");
    EngineProcess p({"-engine=velmora"}, dir.string());
    ASSERT_TRUE(p.Started());
    p.Send("\\learn folder.csv 3 2 10 6");
    EXPECT_TRUE(p.WaitForLine("info string can't read the learning file folder.csv", 60000));
    EXPECT_TRUE(fs::is_directory(dir / "folder.csv"));
    EXPECT_FALSE(fs::exists(dir / "folder.001.csv"));
}
