// clsTSafeOutput: the console writer shared by all threads.
//
// Each Write call holds the writer's mutex, so a text and its line end are
// never split by another thread; in direct mode every line is flushed at
// once (a GUI reads us through a pipe and must see each line when it is
// written). Buffered mode collects lines until Flush.
#pragma once

#include "torvbase/clsmutex.h"
#include "torvbase/clsstring.h"

#include <cstdio>
#include <vector>

namespace torvbase {

class clsTSafeOutput {
public:
    // Writes to stream (standard output unless a caller gives another one).
    explicit clsTSafeOutput(std::FILE* stream = stdout, bool direct = true);
    clsTSafeOutput(const clsTSafeOutput&) = delete;
    clsTSafeOutput& operator=(const clsTSafeOutput&) = delete;
    // Flushes what is pending.
    virtual ~clsTSafeOutput();

    // Writes text (up to its first NUL), then with newline a line end. A
    // piece is dropped when the mutex cannot be locked.
    clsTSafeOutput& Write(const clsString& text, bool newline = true);

    // Writes the non-empty pending lines and forgets them; gives up at once
    // when another thread holds the writer.
    void Flush();

    bool IsDirect() const { return direct_; }

private:
    std::vector<clsString> pending_;
    bool direct_;
    clsMutex mutex_;
    std::FILE* stream_;
};

// The console writer of the whole program (built at start-up, globals.cpp).
extern clsTSafeOutput ConsoleOutput;

}  // namespace torvbase
