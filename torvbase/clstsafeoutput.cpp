#include "torvbase/clstsafeoutput.h"

#include <cstring>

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

void clsTSafeOutput::Flush() {
    if (mutex_.TryLock() != 0) return;
    if (!pending_.empty() && stream_) {
        for (const clsString& line : pending_) {
            const std::size_t n = TextBytes(line);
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
