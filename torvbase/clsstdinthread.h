// clsStdInThread: reads standard input line by line into a queue, so the
// application can poll for input without ever blocking on it.
//
// It reads raw bytes (no stdio buffering) after a poll of at most 10 ms,
// strips a trailing CR, queues non-empty lines (refusing any longer than
// kMaxLineBytes, so input never costs unbounded memory, and any that holds a
// NUL byte, which no text can carry: a refused line leaves a mark in its
// place), and at the end of the input marks the end and stops: InputEnded
// tells a closed GUI pipe apart from a typed line.
#pragma once

#include "torvbase/clsmutex.h"
#include "torvbase/clsprotected.h"
#include "torvbase/clsthread.h"
#include "torvbase/platform/console.h"

#include <atomic>
#include <cstddef>
#include <string>

namespace torvbase {

class clsStdInThread : public clsThread {
public:
    // fd: the descriptor to read (standard input unless given).
    explicit clsStdInThread(const clsString& name = "stdin", int fd = platform::StdInFd);
    ~clsStdInThread() override;

    bool Run() override;
    // A new run reads a new input: the end of the last one is forgotten.
    bool Start() override;

    // Takes the oldest line of the global StdInThread's queue, whatever
    // object it is called on. Without wait it returns at once (empty when
    // there is none); with wait it polls every 1 ms until a line comes, and
    // returns empty only when the calling thread is asked to stop.
    clsString ReadLine(bool wait);

    // Lines read and not yet taken, oldest first.
    clsProtectedStrings Queue;

    // A line longer than this is refused: its bytes are dropped up to the
    // next line end and a mark is queued in its place.
    static constexpr std::size_t kMaxLineBytes = std::size_t{4} << 20;
    // What a queued entry is: a line, or the mark of a line refused there.
    // A mark holds a NUL byte, which no queued line does.
    enum class Refusal { None,
                         TooLong,
                         NulByte };
    static Refusal RefusalOf(const clsString& entry);
    // True once the reader met the end of its input; every line before the
    // end is queued by then, so a reader that sees this and then an empty
    // queue has taken the last line.
    bool InputEnded() const { return ended_.load(std::memory_order_acquire); }

private:
    void QueueLine(std::string& line);

    clsMutex spare_;
    int fd_;
    std::atomic<bool> ended_{false};
};

// The standard-input reader of the program, named "stdin" (globals.cpp).
extern clsStdInThread StdInThread;

}  // namespace torvbase
