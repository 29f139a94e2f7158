/*
 * Writes text from several threads to one stream, either at once in direct mode or collected in
 * pending_ until Flush. Note shapes each line with NoteLine and hands the joined result to Write,
 * which takes the mutex. In buffered mode the last element of pending_ is the line still open:
 * Write appends to it, and a newline starts the next element.
 */
#include "torvbase/clstsafeoutput.h"

#include <cstring>

#include "torvbase/text.h"

namespace torvbase {

namespace {

std::size_t TextBytes(const clsString& text) {
    const char* p = text.GetText();
    return p ? std::strlen(p) : 0;
}

}  // namespace

clsTSafeOutput::clsTSafeOutput(std::FILE* stream, bool direct) : direct_(direct), stream_(stream) {}

clsTSafeOutput::~clsTSafeOutput() {
    Flush();
    pending_.clear();
}

clsTSafeOutput& clsTSafeOutput::Write(const clsString& text, bool newline) {
    clsMutexGuard guard(mutex_);
    if (!guard) return *this;
    if (direct_) {
        if (stream_) {
            const std::size_t n = TextBytes(text);
            if (n > 0) std::fwrite(text.GetText(), 1, n, stream_);
            if (newline) {
                std::fputc('\n', stream_);
                // Only a line end triggers the flush; a piece written without newline may wait in
                // the stream's buffer until then.
                std::fflush(stream_);
            }
        }
    } else {
        if (pending_.empty()) pending_.emplace_back();
        pending_.back().Append(text.GetText() ? text.GetText() : "", static_cast<int>(TextBytes(text)));
        if (newline) pending_.emplace_back();
    }
    return *this;
}

clsString clsTSafeOutput::NoteLine(std::string_view line, NoteForm form) {
    if (form == NoteForm::AsWritten) return text::ToCls(line);
    // Cuts the CR that a CR LF line end leaves behind, so it does not end up inside the note.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const bool comment = !line.empty() && line[0] == '#';
    if (form == NoteForm::XBoardComment)
        return comment ? text::ToCls(line) : clsString(line.empty() ? "#" : "# ") + text::ToCls(line);
    // Drops the "#" and at most one blank: "# depth 5" becomes "info string depth 5", and "#"
    // alone becomes "info string " with nothing after it.
    if (comment) line.remove_prefix(line.size() > 1 && text::IsBlank(line[1]) ? 2 : 1);
    return clsString("info string ") + text::ToCls(line);
}

clsTSafeOutput& clsTSafeOutput::Note(const clsString& text) {
    return Note(text, GetNoteForm());
}

clsTSafeOutput& clsTSafeOutput::Note(const clsString& text, NoteForm form) {
    if (form == NoteForm::AsWritten) return Write(text);
    std::vector<std::string> lines = text::SplitLines(text::View(text));
    if (lines.empty()) lines.emplace_back();
    clsString all;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) all += "\n";
        all += NoteLine(lines[i], form);
    }
    return Write(all);
}

void clsTSafeOutput::Flush() {
    if (mutex_.TryLock() != 0) return;
    if (!pending_.empty() && stream_) {
        for (const clsString& line : pending_) {
            const std::size_t n = TextBytes(line);
            // Skips the open element that follows the last newline, and with it any blank line
            // that was buffered. An unfinished last line does get a line end.
            if (n == 0) continue;
            std::fwrite(line.GetText(), 1, n, stream_);
            std::fputc('\n', stream_);
        }
        std::fflush(stream_);
    }
    pending_.clear();
    mutex_.Unlock();
}

}  // namespace torvbase
