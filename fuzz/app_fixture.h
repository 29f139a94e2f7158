// What the fuzz targets that drive the whole program share: a fresh working
// folder holding small files for the commands that read files, and the lines
// whose work would outlast a fuzz run.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "chess/app/application.h"
#include "chess/app/text_util.h"

namespace fuzzapp {

namespace fs = std::filesystem;

inline void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A tournament of two engines whose programs do not exist: it is refused at
// once, naming both, so it takes well under a second.
inline std::string CrashTourney() {
    std::string xml =
        "<?xml version=\"1.0\"?>\n<tourney name=\"crash\">\n <options><rounds>1</rounds>"
        "<logfolder>logs</logfolder><threads>2</threads><clock game_ms=\"300\" increment_ms=\"10\"/>"
        "</options>\n <engines>\n";
    for (const char* name : {"A", "B"})
        xml += std::string("  <engine name=\"") + name +
               "\" active=\"true\" protocol=\"uci\"><filename>\"./no-such-engine\"</filename></engine>\n";
    return xml + " </engines>\n</tourney>\n";
}

// Makes a fresh temporary folder the working folder and writes the fixtures:
// soul.txt (a soul line), names.txt (a built-in soul's name), suite.epd,
// games/two.pgn, crash.xml and empty.xml (tournaments), and the folder books/.
inline fs::path EnterFixtureFolder(const std::string& prefix) {
    const fs::path dir = fs::temp_directory_path() / (prefix + "-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir / "books");
    fs::create_directories(dir / "games");
    fs::current_path(dir);
    WriteText("soul.txt", "Bold=9 21 22 5 5 8 8 10 10 20 5 1 5 15 5 10\r\n");
    WriteText("names.txt", "gen_26_12_3\n");
    WriteText("suite.epd",
              "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - bm Bb5; id \"one\";\n"
              "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - bm Rd8#; id \"mate\";\n");
    WriteText("games/two.pgn",
              "[Event \"a\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0\n\n"
              "[Event \"b\"]\n[Result \"1/2-1/2\"]\n\n1. d4 d5 2. c4 e6 3. Nc3 Nf6 1/2-1/2\n");
    WriteText("crash.xml", CrashTourney());
    WriteText("empty.xml", "<?xml version=\"1.0\"?>\n<tourney name=\"empty\"><engines/></tourney>\n");
    return dir;
}

// The book built from games/two.pgn, copied to book.vbk and books/two.vbk.
inline void BuildFixtureBook(trvChess::clsChessApplication& app) {
    app.HandleLine("\\buildbooks games 10");
    std::error_code ec;
    fs::copy_file("games/two.vbk", "book.vbk", fs::copy_options::overwrite_existing, ec);
    fs::copy_file("games/two.vbk", "books/two.vbk", fs::copy_options::overwrite_existing, ec);
    if (!fs::is_regular_file("book.vbk") || fs::file_size("book.vbk") == 0) std::abort();
}

// The pieces of text between its line feeds, empty ones included.
inline std::vector<std::string> SplitAtLineFeeds(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// Commands that write files or run for a long time outside the line loop.
// \console stays: it reads its lines from the input source and leaves at "exit".
inline std::vector<std::string> BarredCommands() {
    return {"\\savebook", "\\mergebooks", "\\cvbooks", "\\buildbooks", "\\play", "\\learn",
            "\\learnt", "\\tourney"};
}

// The archive files \console saves in the working folder, removed so that
// backups do not pile up over a run.
inline void RemoveSavedArchives() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(".", ec)) {
        const std::string name = e.path().filename().string();
        if (name == "test.trv" || name.rfind("test.~", 0) == 0) fs::remove(e.path(), ec);
    }
}

// Lines handed to the program one at a time, by the fuzz loop and by the
// input source that \console reads; "exit" once they have run out, so the
// console always returns.
class LineFeed {
public:
    void Fill(const std::vector<std::string>& lines) {
        lines_.assign(lines.begin(), lines.end());
        next_ = 0;
    }
    bool Next(std::string& line) {
        if (next_ >= lines_.size()) return false;
        line = lines_[next_++];
        return true;
    }
    std::string ForConsole() {
        std::string line;
        return Next(line) ? line : std::string("exit");
    }

private:
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

// True when no file name of an XML file directive in the text can lead out
// of the working folder: no "..", no character reference (which could spell
// a separator) and no name that starts with a separator (each name starts
// after the quote of its attribute value or after a ",").
inline bool PathsStayInFolder(const std::string& text) {
    if (text.find("..") != std::string::npos || text.find("&#") != std::string::npos) return false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        const char before = text[i - 1];
        if ((c == '/' || c == '\\') && (before == '\'' || before == '"' || before == ',')) return false;
    }
    return true;
}

// Lines whose work would outlast a fuzz run: deep counts, huge tables and
// files that never end (devices).
inline bool TooSlow(const std::string& line) {
    if (line.find("/dev") != std::string::npos || line.find("/proc") != std::string::npos ||
        line.find("/sys") != std::string::npos)
        return true;
    auto [word, rest] = trvChess::apptext::SplitFirstWord(line);
    if (trvChess::apptext::EqualsNoCase(word, "perft") || trvChess::apptext::EqualsNoCase(word, "divide"))
        return trvChess::apptext::LeadingInt(rest) > 3;
    if (trvChess::apptext::EqualsNoCase(word, "memory"))
        return trvChess::apptext::LeadingInt(rest) > 8 || trvChess::apptext::LeadingInt(rest) < 0;
    return false;
}

}  // namespace fuzzapp
