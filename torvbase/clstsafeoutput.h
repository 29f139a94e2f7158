// clsTSafeOutput: the console writer shared by all threads.
//
// Each Write call holds the writer's mutex, so a text and its line end are
// never split by another thread; in direct mode every line is flushed at
// once (a GUI reads us through a pipe and must see each line when it is
// written). Buffered mode collects lines until Flush.
#pragma once

#include "torvbase/clsmutex.h"
#include "torvbase/clsstring.h"

#include <atomic>
#include <cstdio>
#include <string_view>
#include <vector>

namespace torvbase {

// How notes reach the console: the program's remarks ("# ..." lines) and
// every message of the base library. A GUI reads only its protocol: after
// "uci" a note is an engine message "info string ..." (its leading "#" and
// the blank after it dropped), after "xboard" a "#" comment.
enum class NoteForm { AsWritten,
                      UciInfo,
                      XBoardComment };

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

    // The form of the notes written from now on (AsWritten at the start).
    void SetNoteForm(NoteForm form) { noteForm_.store(form); }
    NoteForm GetNoteForm() const { return noteForm_.load(); }
    // Writes text, one line or several, as notes in the writer's form, or in
    // the given one; all its lines in one piece. An empty text is one line.
    clsTSafeOutput& Note(const clsString& text);
    clsTSafeOutput& Note(const clsString& text, NoteForm form);
    // One line (without its line end) as a note in form.
    static clsString NoteLine(std::string_view line, NoteForm form);

private:
    std::vector<clsString> pending_;
    std::atomic<NoteForm> noteForm_{NoteForm::AsWritten};
    bool direct_;
    clsMutex mutex_;
    std::FILE* stream_;
};

// The console writer of the whole program (built at start-up, globals.cpp).
extern clsTSafeOutput ConsoleOutput;

}  // namespace torvbase
