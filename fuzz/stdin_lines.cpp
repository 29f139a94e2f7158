// Arbitrary bytes as the program's standard input.  First a reader on a pipe
// must queue exactly the lines the bytes hold (CR and NUL rules, no empty
// line) and mark the end of the input; then the bytes go through descriptor
// 0, the program's own reader thread and the main loop of a live
// application, which must end at the end of the input and still answer
// "isready" afterwards. A \console among the lines reads the ones after it as
// formulas and statements.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app_fixture.h"
#include "chess/app/application.h"
#include "chess/engines/engine_interface.h"
#include "torvbase/clsstdinthread.h"
#include "torvbase/platform/console.h"

namespace {

namespace pf = torvbase::platform;

struct Setup {
    trvChess::clsChessApplication* app = nullptr;
    std::string last;

    Setup() {
        fuzzapp::EnterFixtureFolder("velmora-fuzz-stdin");
        std::freopen("/dev/null", "w", stdout);  // engine messages are not the point here
        pf::IgnoreBrokenPipe();
        app = new trvChess::clsChessApplication(trvChess::clsArguments());
        app->SetStartReader(false);
        fuzzapp::BuildFixtureBook(*app);
        app->SetStartReader(true);
        app->SetBarredCommands(fuzzapp::BarredCommands());
        app->SetLineHook([this](const std::string& l) { last = l; });
    }
};

// The lines a reader hands over for these bytes, as its rules say.
std::vector<std::string> ExpectedLines(const std::string& bytes) {
    std::vector<std::string> lines;
    for (std::string line : fuzzapp::SplitAtLineFeeds(bytes)) {
        while (!line.empty() && line.back() == '\r') line.pop_back();
        // A line with a NUL byte is refused whole, a mark left in its place.
        if (line.find('\0') != std::string::npos)
            lines.push_back("<NUL>");
        else if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

// Writes the bytes into the pipe's writing end on a thread of its own and
// closes that end when done.
std::thread Feed(int& fd, std::string bytes) {
    return std::thread([&fd, bytes = std::move(bytes)] {
        pf::WriteAll(fd, bytes.data(), bytes.size());
        pf::CloseFd(fd);
    });
}

void CheckReaderAlone(const std::string& input, const std::vector<std::string>& expected) {
    int ends[2];
    if (!pf::CreatePipe(ends)) std::abort();
    torvbase::clsStdInThread reader("fuzz stdin", ends[0]);
    if (!reader.Start()) std::abort();
    std::thread writer = Feed(ends[1], input);
    writer.join();
    reader.Join();  // it ends by itself at the end of the input
    std::vector<std::string> got;
    for (torvbase::clsString s = reader.Queue.Pop(); !s.IsEmpty(); s = reader.Queue.Pop()) {
        const bool nul = torvbase::clsStdInThread::RefusalOf(s) == torvbase::clsStdInThread::Refusal::NulByte;
        got.emplace_back(nul ? "<NUL>" : s.GetText());
    }
    if (got != expected || !reader.InputEnded()) std::abort();
    pf::CloseFd(ends[0]);
}

void RunProgramOn(Setup& s, const std::string& input) {
    while (!torvbase::StdInThread.Queue.Pop().IsEmpty()) {
    }
    int ends[2];
    if (!pf::CreatePipe(ends)) std::abort();
    if (dup2(ends[0], pf::StdInFd) < 0) std::abort();
    pf::CloseFd(ends[0]);
    // The end of this input ends the loop, whatever an earlier one left.
    std::thread writer = Feed(ends[1], input);
    s.app->Run();
    writer.join();
    if (s.app->IsEngineThinking()) std::abort();
    if (s.app->Protocol() != trvChess::clsEngineInterface::ProtocolUci) s.app->HandleLine("uci");
    s.last.clear();
    s.app->HandleLine("isready");
    if (s.last != "readyok") std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 14)) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> expected = ExpectedLines(input);
    if (expected.size() > 33) return 0;
    for (const std::string& line : expected)
        if (fuzzapp::TooSlow(line)) return 0;
    static Setup s;
    CheckReaderAlone(input, expected);
    RunProgramOn(s, input);
    fuzzapp::RemoveSavedArchives();
    return 0;
}
