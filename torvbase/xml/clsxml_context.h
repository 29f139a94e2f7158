// The state of one XML parse and of the load that it belongs to. Internal to
// the XML reader, its directives and the JSON and form readers.
#pragma once

#include <string>
#include <vector>

#include "torvbase/xml/clsxml.h"
#include "torvbase/xml/clsxml_tokens.h"

namespace torvbase {

namespace xmldetail {

// Shared by a parse and every parse nested in it through the directives.
struct LoadState {
    std::vector<std::string> files;  // files being read, outermost first
    int nested = 0;                  // files read by directives now open
    long nodes = 0;                  // nodes copied or read from such files
    int depth = 0;                   // open elements, all nested parses together
    bool fatal = false;              // a limit was hit: every level stops
    std::string error;               // what went wrong, for the error line
    int errorLine = 0;

    bool Fail(std::string message, int line) {
        if (error.empty()) {
            error = std::move(message);
            errorLine = line;
        }
        return false;
    }
    // Counts a node made by a copy (copy set) or read from a file that a
    // directive named; false (and fatal) past the limit. The nodes of the
    // text itself are bounded by its length and are not counted.
    bool CountNode(int line, bool copy = false) {
        if (!copy && nested == 0) return true;
        if (++nodes <= clsXML::kMaxNodes) return true;
        fatal = true;
        return Fail("too many nodes", line);
    }
};

// The whole file; false when it cannot be opened or read.
bool ReadFileText(std::string_view path, std::string& out);
// One diagnostic line on the shared console writer, as a note in its form.
void ConsoleLine(const std::string& line);
// The folder of a path (cut at its last separator); empty when it has none.
std::string ExtractFolder(std::string_view path);
// A directive's file name joined to the base folder with the platform
// separator; an absolute name stands as it is.
std::string JoinPath(std::string_view base, std::string_view name);
// A comparable form of a path, for finding a file that includes itself.
std::string FileIdentity(std::string_view path);

}  // namespace xmldetail

struct clsXML::ParseContext {
    std::vector<xmldetail::Token> tokens;
    clsPCollection<clsXML::clsMergeClass> classes;
    clsString base;
    xmldetail::LoadState* load;

    int LineAt(int index) const {
        if (tokens.empty()) return 0;
        if (index < 0) index = 0;
        if (index >= static_cast<int>(tokens.size())) index = static_cast<int>(tokens.size()) - 1;
        return tokens[static_cast<std::size_t>(index)].Line;
    }
};

}  // namespace torvbase
