// Support of the tournament tests: a folder with fake engine scripts, a
// tournament file written into it, the built program run on that file to
// its end, and readers of the files the tournament leaves.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "torvbase/platform/process.h"
#include "torvbase/tests/script_folder.h"

namespace apptest {

// UCI fake: answers "uci" and "isready"; each "go" is answered with its next
// argument: a move, "crash" (exits), or "silent" (never answers). Every run
// appends "open <pid>" and, when it ends, "close <pid>" to the file events
// in its folder.
inline constexpr const char* FakeUci = R"(echo "open $$" >> events
trap 'echo "close $$" >> events' EXIT
while read -r line; do
  case "$line" in
    uci) echo "id name fake"; echo "uciok";;
    isready) echo "readyok";;
    go*) [ $# -eq 0 ] && continue; m=$1; shift
         case "$m" in
           crash) exit 3;;
           silent) ;;
           *) echo "info depth 1 score cp 0 pv $m"; echo "bestmove $m";;
         esac;;
    quit) exit 0;;
  esac
done
)";

// XBoard fake: answers "protover" with done=1; whenever it is to move ("go",
// or a move of the opponent) it sends its next argument: "resign", a result
// claim ("1-0", "0-1", "1/2-1/2"), a move in any notation, or a move and a
// claim or resignation in one write ("f6g8:1/2-1/2", "e2e4:resign").
inline constexpr const char* FakeXBoard = R"(echo "open $$" >> events
trap 'echo "close $$" >> events' EXIT
answer() {
  [ $# -eq 0 ] && return
  case "$1" in
    resign) echo "resign";;
    *:*) printf 'move %s\n%s {claim}\n' "${1%%:*}" "${1#*:}";;
    1-0|0-1|1/2-1/2) echo "$1 {claim}";;
    *) echo "move $1";;
  esac
}
while read -r line; do
  case "$line" in
    "protover 2") echo "feature myname=\"fake\" done=1";;
    go) answer "$@"; [ $# -gt 0 ] && shift;;
    [a-h][1-8][a-h][1-8]*) answer "$@"; [ $# -gt 0 ] && shift;;
    quit) exit 0;;
  esac
done
)";

struct EngineSpec {
    std::string name;
    std::string protocol;  // "uci", "xboard", "embedded"
    std::string program;   // path; empty for embedded
    std::string parameters;
};

// A tournament file of the given engines (all active).
inline std::string TourneyXml(const std::string& name, const std::vector<EngineSpec>& engines,
                              const std::string& options, const std::string& extra = "",
                              const std::string& type = "") {
    std::string xml = "<?xml version=\"1.0\"?>\n<tourney name=\"" + name + "\"" +
                      (type.empty() ? "" : " type=\"" + type + "\"") + ">\n <options>" + options +
                      "</options>\n <engines>\n";
    for (const EngineSpec& e : engines) {
        xml += "  <engine name=\"" + e.name + "\" active=\"true\" protocol=\"" + e.protocol + "\">";
        if (!e.program.empty())
            xml += "<filename>\"" + e.program + "\"</filename>";
        if (!e.parameters.empty())
            xml += "<parameters>" + e.parameters + "</parameters>";
        xml += "</engine>\n";
    }
    return xml + " </engines>\n" + extra + "</tourney>\n";
}

// The program's output and exit status.
struct RunResult {
    std::string output;
    int status = -1;
    bool ended = false;
};

// Runs "velmora -use=tourney -ini=<file>" in folder until it ends or
// timeoutMs have passed (then it is stopped).
// prefix: shell text before the program (such as "PATH=... ").
inline RunResult RunTourney(const std::filesystem::path& folder, const std::string& file, int timeoutMs,
                            const std::string& prefix = "") {
    RunResult r;
    torvbase::platform::ChildProcess child;
    const std::string command = prefix + "\"" + std::string(VELMORA_EXE) + "\" -use=tourney \"-ini=" + file + "\"; echo \"exit=$?\"";
    if (child.Start("/bin/sh", {"-c", command}, folder.string()) != torvbase::platform::StartResult::Started)
        return r;
    char buffer[4096];
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        const long n = child.ReadOutput(buffer, sizeof buffer, 50);
        if (n < 0)
            break;
        r.output.append(buffer, static_cast<size_t>(n));
    }
    child.Stop(1000, 1000);
    const auto at = r.output.rfind("exit=");
    if (at != std::string::npos) {
        r.ended = true;
        r.status = std::atoi(r.output.c_str() + at + 5);
    }
    return r;
}

inline const char* const PgnExtract = "/usr/games/pgn-extract";

// What pgn-extract says about a file, checking its games only.
inline std::string PgnExtractReport(const std::filesystem::path& file) {
    torvbase::platform::ChildProcess child;
    if (child.Start(PgnExtract, {"-r", file.string()}, file.parent_path().string()) !=
        torvbase::platform::StartResult::Started)
        return "pgn-extract did not start";
    std::string out;
    char buffer[4096];
    for (int waited = 0; waited < 600; ++waited) {
        const long n = child.ReadOutput(buffer, sizeof buffer, 50);
        if (n < 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
    }
    child.Stop(500, 500);
    return out;
}

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// How often text stands in s.
inline size_t Count(const std::string& s, const std::string& text) {
    size_t count = 0;
    for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + text.size()))
        ++count;
    return count;
}

// The value of a PGN tag; empty when the tag is missing.
inline std::string Tag(const std::string& pgn, const std::string& name) {
    std::smatch m;
    if (std::regex_search(pgn, m, std::regex("\\[" + name + " \"([^\"]*)\"\\]")))
        return m[1].str();
    return "";
}

// The move section: everything after the empty line that ends the tags.
inline std::string MoveSection(const std::string& pgn) {
    const auto at = pgn.find("\r\n\r\n");
    if (at == std::string::npos)
        return "";
    std::string moves = pgn.substr(at + 4);
    while (!moves.empty() && (moves.back() == '\n' || moves.back() == '\r'))
        moves.pop_back();
    return moves;
}

}  // namespace apptest
