#include "torvbase/clsstdinthread.h"

#include "torvbase/platform/clock.h"

#include <cstring>

namespace torvbase {

clsStdInThread::clsStdInThread(const clsString& name, int fd) : clsThread(name), fd_(fd) {}

clsStdInThread::~clsStdInThread() {
    Cancel();
}

namespace {

// The queued mark of a refused line: a NUL byte and a letter.
clsString RefusalMark(char kind) {
    const char bytes[2] = {'\0', kind};
    clsString mark;
    mark.Assign(2, bytes, 0);
    return mark;
}

}  // namespace

clsStdInThread::Refusal clsStdInThread::RefusalOf(const clsString& entry) {
    if (entry.Length() != 2 || entry.GetText()[0] != '\0') return Refusal::None;
    return entry.GetText()[1] == 'L' ? Refusal::TooLong : Refusal::NulByte;
}

void clsStdInThread::QueueLine(std::string& line) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('\0') != std::string::npos)
        Queue.Push(RefusalMark('N'));  // cut at the NUL it would mean something else
    else if (!line.empty())
        Queue.Push(clsString(line.c_str()));
    line.clear();
}

bool clsStdInThread::Start() {
    if (!IsRunning()) ended_.store(false, std::memory_order_release);
    return clsThread::Start();
}

bool clsStdInThread::Run() {
    if (GetState() != 1) return true;
    std::string line;
    bool tooLong = false;  // the current line was refused; skip to its end
    char chunk[4096];
    while (GetState() == 1 && !CancelRequested()) {
        const platform::WaitResult w = platform::WaitReadable(fd_, 10);
        if (w == platform::WaitResult::Timeout) continue;
        const long n = w == platform::WaitResult::Ready ? platform::ReadSome(fd_, chunk, sizeof chunk) : -1;
        if (n <= 0) {
            // End of the input (or an input that cannot be read): what is
            // left is the last line, then the end is marked.
            if (!tooLong) QueueLine(line);
            ended_.store(true, std::memory_order_release);
            return true;
        }
        for (long i = 0; i < n; ++i) {
            if (chunk[i] == '\n') {
                if (!tooLong) QueueLine(line);
                tooLong = false;
            } else if (!tooLong) {
                if (line.size() < kMaxLineBytes) {
                    line.push_back(chunk[i]);
                } else {
                    tooLong = true;
                    Queue.Push(RefusalMark('L'));
                    std::string().swap(line);  // give the memory back
                }
            }
        }
    }
    return true;
}

clsString clsStdInThread::ReadLine(bool wait) {
    if (!wait) return StdInThread.Queue.Pop();
    for (;;) {
        platform::SleepMs(1);
        clsString line = StdInThread.Queue.Pop();
        if (!line.IsEmpty() || CancelPoint()) return line;
    }
}

}  // namespace torvbase
