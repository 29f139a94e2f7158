// The examples of the user's guide (docs/*.md), run through the built program
// and compared with the output the guide shows, so the guide cannot drift from
// the program.
//
// An example is a fenced block whose info string is "velmora-session":
//   $ velmora <arguments>   starts the program (several runs share one folder)
//   > <line>                is typed on the program's input
//   any other line          is output the program writes
// Each block runs in a fresh folder holding a copy of examples/. Before a
// typed line is sent, the output since the previous typed line must match the
// lines shown; after the last one the program must end and its remaining
// output must match. Lines are compared with runs of blanks and tabs taken as
// one blank and blanks at both ends dropped; "{*}" in a shown line stands for
// any text, and a shown line that is only "{...}" stands for any number of
// lines (not allowed just before a typed line, where it would match at once).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_process.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

fs::path SourceRoot() {
    // VELMORA_TEST_DATA is <root>/chess/app/tests/data
    return fs::path(VELMORA_TEST_DATA).parent_path().parent_path().parent_path().parent_path();
}

struct Step {
    enum Kind { Start,
                Input,
                Output } kind;
    std::string text;
};

struct Example {
    std::string page;  // file name of the guide page
    int line = 0;      // line of the opening fence
    std::vector<Step> steps;
    std::string Name() const {
        std::string name = page.substr(0, page.rfind('.')) + "_line" + std::to_string(line);
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    }
};

void PrintTo(const Example& example, std::ostream* out) {
    *out << example.page << ":" << example.line;
}

std::vector<Example> ReadExamples() {
    std::vector<Example> examples;
    const fs::path docs = SourceRoot() / "docs";
    std::vector<fs::path> pages;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(docs, ec))
        if (entry.path().extension() == ".md")
            pages.push_back(entry.path());
    std::sort(pages.begin(), pages.end());
    for (const fs::path& page : pages) {
        std::ifstream in(page);
        std::string line;
        int number = 0;
        Example* open = nullptr;
        while (std::getline(in, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!open) {
                if (line == "```velmora-session") {
                    examples.push_back({page.filename().string(), number, {}});
                    open = &examples.back();
                }
                continue;
            }
            if (line == "```") {
                open = nullptr;
            } else if (line.rfind("$ velmora", 0) == 0) {
                open->steps.push_back({Step::Start, line.substr(9)});
            } else if (line.rfind("> ", 0) == 0 || line == ">") {
                open->steps.push_back({Step::Input, line.size() > 2 ? line.substr(2) : std::string()});
            } else {
                open->steps.push_back({Step::Output, line});
            }
        }
    }
    return examples;
}

std::string Normal(const std::string& line) {
    std::string out;
    bool blank = false;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\r') {
            blank = true;
            continue;
        }
        if (blank && !out.empty())
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

bool LineMatches(const std::string& shown, const std::string& actual) {
    const std::string s = Normal(shown), a = Normal(actual);
    if (s.find("{*}") == std::string::npos)
        return s == a;
    std::string pattern = "^";
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, 3, "{*}") == 0) {
            pattern += ".*";
            i += 3;
            continue;
        }
        if (std::string("\\^$.|?*+()[]{}").find(s[i]) != std::string::npos)
            pattern += '\\';
        pattern += s[i++];
    }
    pattern += "$";
    return std::regex_match(a, std::regex(pattern));
}

// Whole match of the actual lines against the shown ones, "{...}" taking any
// number of lines.
bool LinesMatch(const std::vector<std::string>& shown, size_t si, const std::vector<std::string>& actual,
                size_t ai) {
    if (si == shown.size())
        return ai == actual.size();
    if (Normal(shown[si]) == "{...}") {
        for (size_t k = ai; k <= actual.size(); ++k)
            if (LinesMatch(shown, si + 1, actual, k))
                return true;
        return false;
    }
    return ai < actual.size() && LineMatches(shown[si], actual[ai]) && LinesMatch(shown, si + 1, actual, ai + 1);
}

std::string Listing(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines)
        text += "  |" + l + "\n";
    return text;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

void CopyExamples(const std::string& folder) {
    std::error_code ec;
    fs::copy(SourceRoot() / "examples", folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
             ec);
    ASSERT_FALSE(ec) << ec.message();
}

// The peer programs an example file names ("/usr/games/stockfish"); the
// example is skipped on a machine without them.
std::string MissingPeer() {
    static const std::regex peer("/usr/games/[A-Za-z0-9_-]+");
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(SourceRoot() / "examples", ec)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator m(text.begin(), text.end(), peer), end; m != end; ++m)
            if (!fs::exists(m->str()))
                return m->str();
    }
    return std::string();
}

constexpr int SegmentTimeoutMs = 240000;
constexpr int QuietTimeoutMs = 30000;

class GuideExample : public ::testing::TestWithParam<Example> {};

TEST_P(GuideExample, OutputIsAsShown) {
    const Example& example = GetParam();
    const std::string missing = MissingPeer();
    if (!missing.empty())
        GTEST_SKIP() << "peer engine not installed: " << missing;
    apptest::TempFolder folder;
    CopyExamples(folder.Path());

    size_t i = 0;
    const std::vector<Step>& steps = example.steps;
    ASSERT_FALSE(steps.empty());
    ASSERT_EQ(steps[0].kind, Step::Start) << "an example begins with \"$ velmora\"";
    while (i < steps.size()) {
        ASSERT_EQ(steps[i].kind, Step::Start);
        apptest::EngineProcess program(Words(steps[i].text), folder.Path());
        ASSERT_TRUE(program.Started());
        ++i;
        size_t seen = 0;  // output lines already matched
        for (;;) {
            std::vector<std::string> shown;
            while (i < steps.size() && steps[i].kind == Step::Output)
                shown.push_back(steps[i++].text);
            const bool last = i == steps.size() || steps[i].kind == Step::Start;
            if (!last) {
                ASSERT_TRUE(shown.empty() || Normal(shown.back()) != "{...}")
                    << example.page << ": \"{...}\" just before a typed line";
            }
            auto since = [&] {
                std::vector<std::string> all = program.AllLines();
                return std::vector<std::string>(all.begin() + static_cast<long>(std::min(seen, all.size())), all.end());
            };
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SegmentTimeoutMs);
            std::vector<std::string> got;
            bool matched = false;
            if (last) {
                // The program ends by itself here (after "quit" or its work).
                matched = program.WaitForEnd(SegmentTimeoutMs);
                got = since();
                EXPECT_TRUE(matched) << example.page << ":" << example.line << ": the program did not end";
                matched = LinesMatch(shown, 0, got, 0);
            } else {
                // A program that has been silent for a while will not write
                // the missing lines: give up then rather than at the deadline.
                size_t count = 0;
                auto changed = std::chrono::steady_clock::now();
                while (!(matched = LinesMatch(shown, 0, got = since(), 0)) && !program.HasExited()) {
                    const auto now = std::chrono::steady_clock::now();
                    if (got.size() != count) {
                        count = got.size();
                        changed = now;
                    }
                    if (now >= deadline || now - changed > std::chrono::milliseconds(QuietTimeoutMs))
                        break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                if (!matched)
                    matched = LinesMatch(shown, 0, got = since(), 0);
            }
            ASSERT_TRUE(matched) << example.page << ":" << example.line << ": output differs from the guide\nshown:\n"
                                 << Listing(shown) << "written:\n"
                                 << Listing(got);
            seen += got.size();
            if (last)
                break;
            ASSERT_TRUE(program.Send(steps[i].text));
            ++i;
        }
    }
}

std::vector<Example> AllExamples() {
    static const std::vector<Example> examples = ReadExamples();
    return examples;
}

INSTANTIATE_TEST_SUITE_P(Docs, GuideExample, ::testing::ValuesIn(AllExamples()),
                         [](const ::testing::TestParamInfo<Example>& info) { return info.param.Name(); });

// The guide holds examples at all: a missing folder or a changed block marker
// would otherwise leave the suite above empty and silent.
TEST(GuideExamples, GuideHasExamples) {
    EXPECT_TRUE(fs::exists(SourceRoot() / "docs" / "README.md"));
    EXPECT_FALSE(AllExamples().empty());
}

// The matcher itself: a wildcard that matched everything, or a line mask that
// ignored the text, would let every example pass.
TEST(GuideExamples, MatcherRules) {
    EXPECT_TRUE(LineMatches("a  b\tc ", " a b c"));
    EXPECT_FALSE(LineMatches("ab c", "abc"));
    EXPECT_TRUE(LineMatches("Nodes: 20, Time: {*} ms", "Nodes: 20, Time: 3 ms"));
    EXPECT_FALSE(LineMatches("Nodes: 20, Time: {*} ms", "Nodes: 21, Time: 3 ms"));
    EXPECT_TRUE(LineMatches("x (a+b)* [1]", "x (a+b)* [1]"));
    const std::vector<std::string> shown = {"first", "{...}", "last {*}"};
    EXPECT_TRUE(LinesMatch(shown, 0, {"first", "last 1"}, 0));
    EXPECT_TRUE(LinesMatch(shown, 0, {"first", "x", "y", "last 2"}, 0));
    EXPECT_FALSE(LinesMatch(shown, 0, {"first", "x"}, 0));
    EXPECT_FALSE(LinesMatch(shown, 0, {"first", "last 1", "extra"}, 0));
    EXPECT_FALSE(LinesMatch({"a"}, 0, {}, 0));
}

}  // namespace
