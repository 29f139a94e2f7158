#include "torvbase/clsstdinthread.h"
#include "torvbase/globals.h"
#include "torvbase/platform/clock.h"
#include "torvbase/platform/console.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace torvbase;
namespace pf = torvbase::platform;

namespace {

// A reader thread on a pipe that the test writes into.
class PipeReader : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pf::CreatePipe(ends));
        reader = std::make_unique<clsStdInThread>("test stdin", ends[0]);
        ASSERT_TRUE(reader->Start());
    }
    void TearDown() override {
        reader.reset();
        pf::CloseFd(ends[0]);
        pf::CloseFd(ends[1]);
    }
    void Send(const std::string& bytes) { ASSERT_TRUE(pf::WriteAll(ends[1], bytes.data(), bytes.size())); }
    // The next queued line, waiting up to 2 s; empty when none came.
    std::string Next(int ms = 2000) {
        const auto until = pf::ProcessClockMs() + ms;
        for (;;) {
            clsString s = reader->Queue.Pop();
            switch (clsStdInThread::RefusalOf(s)) {
                case clsStdInThread::Refusal::TooLong: return "<too long>";
                case clsStdInThread::Refusal::NulByte: return "<NUL>";
                case clsStdInThread::Refusal::None: break;
            }
            if (!s.IsEmpty()) return s.GetText();
            if (pf::ProcessClockMs() > until) return std::string();
            pf::SleepMs(1);
        }
    }

    int ends[2] = {-1, -1};
    std::unique_ptr<clsStdInThread> reader;
};

}  // namespace

TEST_F(PipeReader, StripsTheCarriageReturn) {
    Send("uci\r\n");
    EXPECT_EQ(Next(), "uci");
}

TEST_F(PipeReader, LineSplitOverTwoReadsArrivesWhole) {
    Send("position start");
    pf::SleepMs(50);  // the reader sees the first piece on its own
    EXPECT_EQ(Next(30), "");
    Send("pos moves e2e4\n");
    EXPECT_EQ(Next(), "position startpos moves e2e4");
}

TEST_F(PipeReader, BlankLinesNeverReachTheQueueAndOrderIsKept) {
    Send("\n\r\nisready\n\nucinewgame\r\n  \n");
    EXPECT_EQ(Next(), "isready");
    EXPECT_EQ(Next(), "ucinewgame");
    EXPECT_EQ(Next(), "  ") << "only empty lines are dropped";
    EXPECT_EQ(Next(50), "");
}

TEST_F(PipeReader, EndOfInputIsMarkedNotQueued) {
    Send("go depth 3\nquit\nstop");
    EXPECT_EQ(Next(), "go depth 3");
    EXPECT_FALSE(reader->InputEnded()) << "the input is still open";
    pf::CloseFd(ends[1]);
    EXPECT_EQ(Next(), "quit") << "a typed quit is a line like any other";
    EXPECT_EQ(Next(), "stop") << "the unterminated last line still arrives";
    const auto until = pf::ProcessClockMs() + 2000;
    while (reader->IsRunning() && pf::ProcessClockMs() < until) pf::SleepMs(1);
    EXPECT_FALSE(reader->IsRunning());
    EXPECT_TRUE(reader->InputEnded());
    EXPECT_EQ(Next(100), "") << "the end queues no line";
    // Started again on the closed input it ends at once, the end marked again.
    ASSERT_TRUE(reader->Start());
    reader->Join();
    EXPECT_TRUE(reader->InputEnded());
    EXPECT_EQ(Next(50), "");
}

TEST_F(PipeReader, CancelStopsAWaitingReaderQuickly) {
    pf::SleepMs(30);
    const auto before = pf::ProcessClockMs();
    EXPECT_TRUE(reader->Cancel());
    EXPECT_LT(pf::ProcessClockMs() - before, 2000);  // a hang would never end
    EXPECT_FALSE(reader->IsRunning());
    EXPECT_EQ(Next(20), "");
    EXPECT_FALSE(reader->InputEnded()) << "a cancel is not an end of input";
}

TEST_F(PipeReader, LinesWithANulByteAreRefusedAndMarkedInTheirPlace) {
    const char bytes[] = "abc\0def\nisready\n\0\nnext\n";
    Send(std::string(bytes, sizeof bytes - 1));
    EXPECT_EQ(Next(), "<NUL>");
    EXPECT_EQ(Next(), "isready");
    EXPECT_EQ(Next(), "<NUL>") << "a line of a NUL alone is refused too";
    EXPECT_EQ(Next(), "next");
    EXPECT_EQ(Next(50), "");
}

TEST(StdInGlobal, ReadLineTakesFromTheProgramReaderQueue) {
    EXPECT_EQ(StdInThread.Name, clsString("stdin"));
    clsStdInThread other("other", -1);
    EXPECT_TRUE(other.ReadLine(false).IsEmpty());
    std::thread feeder([] {
        pf::SleepMs(20);
        StdInThread.Queue.Push("quit");
    });
    // Called on another object, it still reads the program's queue.
    const clsString line = other.ReadLine(true);
    feeder.join();
    EXPECT_STREQ(line.GetText(), "quit");
}

// A line up to the limit arrives whole; a longer one is refused and counted,
// and the reader goes on with the next line.
TEST_F(PipeReader, OverLongLinesAreRefusedAndCounted) {
    const std::size_t limit = clsStdInThread::kMaxLineBytes;
    Send(std::string(limit, 'a') + "\n");
    EXPECT_EQ(Next().size(), limit);
    Send(std::string(limit + 1, 'b') + "\nisready\n");
    EXPECT_EQ(Next(), "<too long>");
    EXPECT_EQ(Next(), "isready");
    Send(std::string(3 * limit, 'c'));
    Send("\nnext\n");  // the third line ends here, refused as well, once
    EXPECT_EQ(Next(), "<too long>");
    EXPECT_EQ(Next(), "next");
    EXPECT_EQ(Next(50), "");
}
