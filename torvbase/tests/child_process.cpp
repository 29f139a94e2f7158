#include "torvbase/clsredirectedchild.h"
#include "torvbase/clsthread.h"
#include "torvbase/platform/clock.h"
#include "torvbase/platform/filesystem.h"
#include "torvbase/platform/process.h"
#include "torvbase/tests/script_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace torvbase;
namespace fs = std::filesystem;
namespace pf = torvbase::platform;

namespace {

// A child on its own pump thread, as an external engine runs one.
class ChildThread : public clsThread, public clsRedirectedChild {
public:
    ~ChildThread() override { clsThread::Cancel(); }
    bool Run() override { return clsRedirectedChild::Run(); }
};

class ChildTest : public torvbase::testing::ScriptFolderTest {
protected:
    ChildTest() : ScriptFolderTest("velmora child") {}

    // The next complete line, polling up to ms; empty when none came.
    static std::string Line(clsRedirectedChild& c, int ms = 3000) {
        const auto until = pf::ProcessClockMs() + ms;
        for (;;) {
            clsString s = c.ReadLine();
            if (!s.IsEmpty()) return s.GetText();
            if (pf::ProcessClockMs() > until) return std::string();
            pf::SleepMs(2);
        }
    }
    static bool WaitEnded(clsThread& t, int ms = 3000) {
        const auto until = pf::ProcessClockMs() + ms;
        while (t.IsRunning()) {
            if (pf::ProcessClockMs() > until) return false;
            pf::SleepMs(2);
        }
        return true;
    }
};

}  // namespace

TEST(ChildLines, ReadLineTakesCompleteLinesOnly) {
    clsRedirectedChild c;
    auto feed = [&](const char* text, int len = -1) {
        c.Output.With([&](clsString& s) { s.Append(text, len < 0 ? static_cast<int>(std::strlen(text)) : len); });
    };
    EXPECT_TRUE(c.ReadLine().IsEmpty());
    feed("readyok\r\n");
    EXPECT_STREQ(c.ReadLine().GetText(), "readyok");
    EXPECT_TRUE(c.ReadLine().IsEmpty());

    feed("bestmove e2");
    EXPECT_TRUE(c.ReadLine().IsEmpty()) << "no LF yet";
    feed("e4\n");
    EXPECT_STREQ(c.ReadLine().GetText(), "bestmove e2e4");

    feed("one\ntwo\r\r\n\nlast");
    EXPECT_STREQ(c.ReadLine().GetText(), "one");
    EXPECT_STREQ(c.ReadLine().GetText(), "two");
    EXPECT_TRUE(c.ReadLine().IsEmpty()) << "a bare LF is an empty line";
    EXPECT_TRUE(c.ReadLine().IsEmpty()) << "the rest waits for its LF";
    EXPECT_STREQ(c.Output.Get().GetText(), "last");
}

TEST(ChildLines, ArgumentsSplitByTheDoubleQuoteRule) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"-uci  -hash 64", {"-uci", "-hash", "64"}},
        {"\"my engine.ini\" x", {"my engine.ini", "x"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"\" a", {"", "a"}},
        {"a\"b c\"d", {"ab cd"}},
        {"tab\tsep", {"tab", "sep"}},
        {"; $(rm -rf x) | `id`", {";", "$(rm", "-rf", "x)", "|", "`id`"}},
    };
    for (const Case& c : cases) EXPECT_EQ(clsRedirectedChild::SplitArguments(c.text), c.words) << c.text;
    // Quote builds exactly what the split takes apart.
    const clsString word("he said \"go\" now");
    const auto back = clsRedirectedChild::SplitArguments(word.Quote('"'));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], "he said \"go\" now");
}

TEST_F(ChildTest, RunsInItsOwnFolderAndAnswersWhatItIsSent) {
    ChildThread c;
    c.ProgramPath = Script("echo engine.sh", "pwd\nwhile read line; do echo \"got $line\"; done\n").c_str();
    ASSERT_TRUE(c.Start());
    EXPECT_EQ(Line(c), dir.string()) << "working folder is the program's folder";
    const auto until = pf::ProcessClockMs() + 2000;
    while (!c.IsChildRunning() && pf::ProcessClockMs() < until) pf::SleepMs(1);
    ASSERT_TRUE(c.WriteInput("isready\n"));
    EXPECT_EQ(Line(c), "got isready");
    ASSERT_TRUE(c.WriteInput("uci\r\n"));
    EXPECT_EQ(Line(c), "got uci");

    const int pid = c.ChildPid();
    EXPECT_TRUE(pf::ProcessExists(pid));
    EXPECT_TRUE(c.Terminate()) << "ends when its input closes";
    EXPECT_FALSE(pf::ProcessExists(pid)) << "reaped";
    EXPECT_TRUE(WaitEnded(c));
    EXPECT_FALSE(c.WriteInput("late\n"));
}

TEST_F(ChildTest, ChildThatExitsAtOnceIsReportedEndedWithItsLastOutput) {
    ChildThread c;
    c.ProgramPath = Script("quick.sh", "printf 'id name quick\\r\\nlast words'\nexit 3\n").c_str();
    ASSERT_TRUE(c.Start());
    ASSERT_TRUE(WaitEnded(c)) << "the pump ends with the child";
    EXPECT_FALSE(c.IsChildRunning());
    EXPECT_EQ(Line(c, 0), "id name quick");
    EXPECT_STREQ(c.Output.Get().GetText(), "last words");
    EXPECT_FALSE(pf::ProcessExists(c.ChildPid())) << "no zombie left";
    EXPECT_EQ(c.ChildEnd(), "exit status 3");
}

// How a child ended is said: its exit status, or the signal that killed it;
// nothing while it runs.
TEST_F(ChildTest, HowTheChildEndedIsKept) {
    const struct {
        const char* script;
        const char* end;
    } cases[] = {
        {"exit 0\n", "exit status 0"},
        {"exit 255\n", "exit status 255"},
        {"kill -SEGV $$\n", "killed by signal 11 ("},
        {"kill -KILL $$\n", "killed by signal 9 ("},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.script);
        ChildThread c;
        c.ProgramPath = Script("end.sh", k.script).c_str();
        ASSERT_TRUE(c.Start());
        ASSERT_TRUE(WaitEnded(c));
        EXPECT_EQ(c.ChildEnd().rfind(k.end, 0), 0u) << c.ChildEnd();
    }
    ChildThread running;
    running.ProgramPath = Script("wait.sh", "read line\n").c_str();
    ASSERT_TRUE(running.Start());
    const auto until = pf::ProcessClockMs() + 3000;
    while (!running.IsChildRunning() && pf::ProcessClockMs() < until) pf::SleepMs(2);
    EXPECT_EQ(running.ChildEnd(), "");
}

TEST_F(ChildTest, ChildIgnoringSigtermIsKilled) {
    ChildThread c;
    c.ProgramPath = Script("stubborn.sh", "trap '' TERM\necho ready\nwhile :; do sleep 1; done\n").c_str();
    ASSERT_TRUE(c.Start());
    ASSERT_EQ(Line(c), "ready");
    const int pid = c.ChildPid();
    const auto before = pf::ProcessClockMs();
    EXPECT_TRUE(c.Terminate());
    EXPECT_LT(pf::ProcessClockMs() - before, 5000);
    EXPECT_FALSE(pf::ProcessExists(pid));
    EXPECT_TRUE(WaitEnded(c));
}

TEST_F(ChildTest, ArgumentsArriveAsWordsAndShellCharactersLiterally) {
    ChildThread c;
    c.ProgramPath = Script("args.sh", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n").c_str();
    c.Arguments = "plain \"two words\" \"say \"\"hi\"\"\" ; $(touch pwned) | `touch pwned2` $HOME";
    ASSERT_TRUE(c.Start());
    ASSERT_TRUE(WaitEnded(c));
    std::vector<std::string> got;
    for (std::string l; !(l = Line(c, 0)).empty();) got.push_back(l);
    const std::vector<std::string> expected = {"[plain]", "[two words]", "[say \"hi\"]", "[;]",
                                               "[$(touch]", "[pwned)]", "[|]", "[`touch]",
                                               "[pwned2`]", "[$HOME]"};
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists(dir / "pwned2"));
}

TEST_F(ChildTest, CancelStopsThePumpAndTerminateEndsTheChild) {
    ChildThread c;
    c.ProgramPath = Script("idle.sh", "echo up\nwhile read line; do :; done\n").c_str();
    ASSERT_TRUE(c.Start());
    ASSERT_EQ(Line(c), "up");
    const auto before = pf::ProcessClockMs();
    c.clsThread::Cancel();
    EXPECT_LT(pf::ProcessClockMs() - before, 3000);  // the idle child never writes
    EXPECT_FALSE(c.IsRunning());
    const int pid = c.ChildPid();
    // Alive, not a zombie: the child does not die with the thread that
    // started it (only with the program).
    pf::SleepMs(100);
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    ASSERT_NE(text.rfind(')'), std::string::npos) << "the child outlives its pump";
    EXPECT_NE(text.substr(text.rfind(')') + 2, 1), "Z") << text;
    EXPECT_TRUE(c.Terminate());
    EXPECT_FALSE(pf::ProcessExists(pid));
}

TEST_F(ChildTest, CloseEndsARunningChildWhileThePumpReads) {
    ChildThread c;
    c.ProgramPath = Script("chatty.sh", "while :; do echo info depth 1; sleep 0.01; done\n").c_str();
    ASSERT_TRUE(c.Start());
    ASSERT_EQ(Line(c), "info depth 1");
    const int pid = c.ChildPid();
    c.Close();
    EXPECT_FALSE(c.IsChildRunning());
    EXPECT_FALSE(pf::ProcessExists(pid));
    EXPECT_TRUE(WaitEnded(c));
}

TEST_F(ChildTest, MissingProgramFailsAndWritesFail) {
    clsRedirectedChild c;
    c.ProgramPath = (dir / "no such engine").string().c_str();
    EXPECT_FALSE(c.Run());
    EXPECT_FALSE(c.IsChildRunning());
    EXPECT_FALSE(c.WriteInput("uci\n"));
    EXPECT_FALSE(c.Terminate()) << "no child was there";
}

namespace {

std::size_t OpenDescriptors() {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++n;
    }
    return n;
}

}  // namespace

// A start that fails in the child (its folder, its exec) says why, and
// leaves no child and no descriptor behind.
TEST_F(ChildTest, StartFailureInTheChildIsReported) {
    const std::string script = Script("ok.sh", "echo up\n");
    const std::string text = (dir / "text.txt").string();
    std::ofstream(text) << "not a program\n";
    struct Case {
        std::string program, workDir;
        int error;
    } cases[] = {
        {script, (dir / "no such folder").string(), ENOENT},
        {text, "", EACCES},
        {(dir / "missing").string(), "", ENOENT},
    };
    const std::size_t before = OpenDescriptors();
    for (const Case& c : cases) {
        pf::ChildProcess child;
        EXPECT_EQ(child.Start(c.program, {}, c.workDir), pf::StartResult::SpawnFailed) << c.program;
        EXPECT_EQ(child.StartError(), c.error) << c.program;
        EXPECT_EQ(child.Pid(), -1) << "no child to end";
    }
    EXPECT_EQ(OpenDescriptors(), before);
    pf::ChildProcess child;
    ASSERT_EQ(child.Start(script, {}, dir.string()), pf::StartResult::Started) << "the same start that works";
    EXPECT_TRUE(child.Stop(2000, 1000));
}

TEST_F(ChildTest, RelativeProgramPathIsMadeAbsolute) {
    Script("where.sh", "pwd\n");
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    clsRedirectedChild c;
    c.ProgramPath = "./where.sh";
    c.Run();  // on this thread: returns once the child has ended
    fs::current_path(old);
    EXPECT_EQ(Line(c, 0), dir.string());
}

// Many children, ended in every way, leave no descriptor open and no zombie;
// the same object starts the next child each time.
TEST_F(ChildTest, ManyStartsLeakNoDescriptorAndLeaveNoZombie) {
    const std::string quick = Script("quick.sh", "echo bye\n");
    const std::string waiting = Script("wait.sh", "echo up\nwhile read line; do :; done\n");
    const std::string stubborn = Script("stubborn.sh", "trap '' TERM\necho up\nwhile :; do sleep 1; done\n");
    const std::size_t before = OpenDescriptors();
    std::vector<int> pids;
    {
        ChildThread c;
        for (int i = 0; i < 60; ++i) {
            SCOPED_TRACE(i);
            const int way = i % 4;
            c.ProgramPath = (way == 0 ? quick : i == 3 ? stubborn
                                                       : waiting)
                                .c_str();
            ASSERT_TRUE(c.Start());
            if (way == 0) {
                ASSERT_TRUE(WaitEnded(c));
                EXPECT_EQ(Line(c, 0), "bye");
            } else {
                ASSERT_EQ(Line(c), "up");
                if (way == 1) {
                    EXPECT_TRUE(c.Terminate());
                } else if (way == 2) {
                    c.Close();
                } else {
                    c.clsThread::Cancel();
                    EXPECT_TRUE(c.Terminate());
                }
                ASSERT_TRUE(WaitEnded(c));
            }
            c.clsThread::Join();
            c.Output.Set(clsString());
            pids.push_back(c.ChildPid());
        }
    }
    EXPECT_EQ(OpenDescriptors(), before);
    for (const int pid : pids) EXPECT_FALSE(pf::ProcessExists(pid)) << pid;
}

namespace {

// Process group and state letter of a process from /proc; state 0 when it is gone.
struct ProcStat {
    int group = 0;
    char state = 0;
};

ProcStat ReadProcStat(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ProcStat s;
    // pid (name) state ppid pgrp ...: the name may hold blanks, so read after its ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return s;
    int ppid = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %d %d", &s.state, &ppid, &s.group) != 3) return ProcStat{};
    return s;
}

}  // namespace

// The child leads a process group of its own, and what it left running in
// that group goes with it.
TEST_F(ChildTest, ChildLeadsItsOwnGroupAndItsHelpersEndWithIt) {
    ChildThread c;
    c.ProgramPath = Script("helper.sh", "sleep 30 &\necho $!\nwhile read line; do :; done\n").c_str();
    ASSERT_TRUE(c.Start());
    const std::string helperText = Line(c);
    ASSERT_FALSE(helperText.empty());
    const int helper = std::stoi(helperText);
    const int pid = c.ChildPid();
    EXPECT_EQ(ReadProcStat(pid).group, pid);
    EXPECT_EQ(ReadProcStat(helper).group, pid);
    EXPECT_TRUE(c.Terminate());
    EXPECT_FALSE(pf::ProcessExists(pid));
    // The helper is not our child: whoever adopted it reaps it, so a zombie counts as ended.
    const auto until = pf::ProcessClockMs() + 3000;
    ProcStat s;
    while ((s = ReadProcStat(helper)).state != 0 && s.state != 'Z' && pf::ProcessClockMs() < until) pf::SleepMs(5);
    EXPECT_TRUE(s.state == 0 || s.state == 'Z') << s.state;
    EXPECT_TRUE(WaitEnded(c));
}

// The pipes of one child are closed on exec: a second child started while the
// first runs holds none of them.
TEST_F(ChildTest, SecondChildInheritsNoPipeOfTheFirst) {
    auto pipes = [] {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            const std::string target = fs::read_symlink(e.path(), ec).string();
            if (!ec && target.rfind("pipe:", 0) == 0) out.push_back(target);
        }
        return out;
    };
    const std::vector<std::string> before = pipes();
    ChildThread first;
    first.ProgramPath = Script("first.sh", "echo up\nwhile read line; do :; done\n").c_str();
    ASSERT_TRUE(first.Start());
    ASSERT_EQ(Line(first), "up");
    std::vector<std::string> firstPipes;
    for (const std::string& p : pipes())
        if (std::find(before.begin(), before.end(), p) == before.end()) firstPipes.push_back(p);
    ASSERT_EQ(firstPipes.size(), 2u);

    ChildThread second;
    second.ProgramPath = Script("second.sh", "for f in /proc/$$/fd/*; do readlink \"$f\"; done\necho end\n").c_str();
    ASSERT_TRUE(second.Start());
    std::vector<std::string> held;
    for (std::string l; (l = Line(second)) != "end" && !l.empty();) held.push_back(l);
    EXPECT_FALSE(held.empty());
    for (const std::string& p : firstPipes) EXPECT_EQ(std::count(held.begin(), held.end(), p), 0) << p;
    EXPECT_TRUE(first.Terminate());
    ASSERT_TRUE(WaitEnded(second));
}

// A write into a child that no longer reads its input fails instead of
// ending this process with SIGPIPE.
TEST_F(ChildTest, WriteToAChildThatClosedItsInputFails) {
    ChildThread c;
    c.ProgramPath = Script("deaf.sh", "exec 0<&-\necho closed\nwhile :; do sleep 0.05; done\n").c_str();
    ASSERT_TRUE(c.Start());
    ASSERT_EQ(Line(c), "closed");
    EXPECT_TRUE(c.IsChildRunning());
    EXPECT_FALSE(c.WriteInput("uci\n"));
    EXPECT_FALSE(c.WriteInput("isready\n"));
    const int pid = c.ChildPid();
    EXPECT_TRUE(c.Terminate());
    EXPECT_FALSE(pf::ProcessExists(pid));
    EXPECT_TRUE(WaitEnded(c));
}

// A child that lives on but stops reading fills its input pipe; writes into
// it then fail after a time-out instead of blocking the caller for good.
TEST_F(ChildTest, WriteToAChildThatStopsReadingFailsWithinSeconds) {
    ChildThread c;
    c.ProgramPath = Script("sleeper.sh", "echo up\nsleep 60\n").c_str();
    ASSERT_TRUE(c.Start());
    ASSERT_EQ(Line(c), "up");
    const int pid = c.ChildPid();

    const std::string line = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1\n";
    std::size_t sent = 0;
    bool failed = false;
    auto writer = std::async(std::launch::async, [&] {
        const auto before = pf::ProcessClockMs();
        while (sent < (4u << 20)) {
            if (!c.WriteInput(line.c_str())) {
                failed = true;
                break;
            }
            sent += line.size();
        }
        return pf::ProcessClockMs() - before;
    });
    if (writer.wait_for(std::chrono::seconds(15)) != std::future_status::ready) {
        c.Close();  // ends the child, so the blocked write returns
        writer.wait();
        FAIL() << "the write blocked";
    }
    const auto took = writer.get();
    EXPECT_TRUE(failed);
    EXPECT_LT(sent, 1u << 20) << "a pipe takes far less than this";
    EXPECT_LT(took, 8000);
    EXPECT_TRUE(pf::ProcessExists(pid)) << "the child itself is still there";
    EXPECT_TRUE(c.Terminate());
    EXPECT_FALSE(pf::ProcessExists(pid)) << "reaped";
    EXPECT_TRUE(WaitEnded(c));
}

// A write far larger than the pipe reaches a child that reads slowly whole
// and in order, however the pipe splits it.
TEST_F(ChildTest, LargeWriteArrivesWholeAtAReadingChild) {
    ChildThread c;
    c.ProgramPath = Script("sink.sh", "echo up\nexec cat > received.txt\n").c_str();
    ASSERT_TRUE(c.Start());
    ASSERT_EQ(Line(c), "up");
    std::string text;
    for (int i = 0; text.size() < (1u << 20); ++i) text += "line " + std::to_string(i) + "\n";
    ASSERT_TRUE(c.WriteInput(text.c_str()));
    ASSERT_TRUE(c.WriteInput("end\n"));
    EXPECT_TRUE(c.Terminate()) << "cat ends when its input closes";
    std::ifstream in(dir / "received.txt", std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got.size(), text.size() + 4);
    EXPECT_TRUE(got == text + "end\n");
    EXPECT_TRUE(WaitEnded(c));
}

// A line past LineLimit is ended after its start at once; the rest of it,
// up to its LF, never reaches Output. Lines within the bound are whole.
TEST_F(ChildTest, OverlongLineIsReadByItsStart) {
    ChildThread c;
    c.LineLimit = 1u << 20;
    c.ProgramPath = Script("long.sh",
                           "head -c 200000 /dev/zero | tr '\\0' a; echo\n"
                           "printf 'bestmove g1f3 ponder '; head -c 3000000 /dev/zero | tr '\\0' x; echo\n"
                           "echo after\nsleep 5\n")
                        .c_str();
    ASSERT_TRUE(c.Start());
    std::vector<clsRedirectedChild::Line> lines;
    for (const auto until = pf::ProcessClockMs() + 10000; lines.size() < 3 && pf::ProcessClockMs() < until;) {
        c.ReadLines(3 - static_cast<int>(lines.size()), lines);
        pf::SleepMs(2);
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Text.Length(), 200000);
    EXPECT_FALSE(lines[0].Cut);
    EXPECT_TRUE(lines[1].Cut);
    ASSERT_EQ(lines[1].Text.Length(), static_cast<int>(clsRedirectedChild::CutLineKeep));
    EXPECT_EQ(std::string(lines[1].Text.GetText(), 21), "bestmove g1f3 ponder ");
    EXPECT_EQ(std::string(lines[1].Text.GetText()).find_first_not_of('x', 21), std::string::npos);
    EXPECT_STREQ(lines[2].Text.GetText(), "after");
    EXPECT_FALSE(lines[2].Cut);
    EXPECT_TRUE(c.Output.Get().IsEmpty());
    EXPECT_TRUE(c.Terminate());
}

// The child has descriptors 0 to 2 only, even where this program holds one
// that is not closed on exec; the program's own files are closed on exec.
TEST_F(ChildTest, ChildGetsOnlyTheStandardDescriptors) {
    std::FILE* own = pf::OpenFile((dir / "own.txt").string(), "w");
    ASSERT_NE(own, nullptr);
    EXPECT_NE(fcntl(fileno(own), F_GETFD) & FD_CLOEXEC, 0);
    const int inherited = open((dir / "inherited.txt").string().c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(inherited, 0);
    ChildThread c;
    // The listing's own directory takes 3.
    c.ProgramPath = Script("fds.sh", "ls /proc/self/fd | tr '\\n' ' '; echo\n").c_str();
    ASSERT_TRUE(c.Start());
    EXPECT_EQ(Line(c), "0 1 2 3 ");
    EXPECT_TRUE(WaitEnded(c));
    close(inherited);
    std::fclose(own);
}

// SIGHUP (a closed terminal) is a stop signal as SIGTERM and SIGINT are:
// recorded while held, the program ends by it once the hold is let go. One
// this program was started to ignore stays ignored.
TEST(StopSignals, HangUpIsAStopSignal) {
    EXPECT_EXIT(
        {
            pf::HoldStopSignals();
            raise(SIGHUP);
            if (pf::CaughtStopSignal() != SIGHUP) _exit(3);
            pf::ReleaseStopSignals();
            _exit(4);
        },
        ::testing::KilledBySignal(SIGHUP), "");
    EXPECT_EXIT(
        {
            signal(SIGHUP, SIG_IGN);
            pf::HoldStopSignals();
            raise(SIGHUP);
            if (pf::CaughtStopSignal() != 0) _exit(3);
            pf::ReleaseStopSignals();
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
