// Test support: a temporary file whose text can be read back, and a console
// writer on such a file, so tests can check what an object writes.
#pragma once

#include <cstdio>
#include <string>

#include "torvbase/clstsafeoutput.h"

namespace torvbase::testing {

struct TempFileText {
    std::FILE* file = std::tmpfile();

    TempFileText() = default;
    TempFileText(const TempFileText&) = delete;
    TempFileText& operator=(const TempFileText&) = delete;
    ~TempFileText() {
        if (file)
            std::fclose(file);
    }

    // Everything written to the file so far.
    std::string Text() const {
        std::fflush(file);
        std::rewind(file);
        std::string out;
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            out.append(buffer, n);
        return out;
    }
};

// A writer that flushes every line, on a temporary file.
struct CapturedOutput : TempFileText {
    clsTSafeOutput writer{file, true};
};

}  // namespace torvbase::testing
