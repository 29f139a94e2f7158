// Files and input the program is given, through the built program: named
// pipes for every reading command, a book larger than memory, a save killed
// halfway, a mistyped folder, an over-long line and a refused position.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "chess/engines/book.h"
#include "chess/engines/bookfile.h"
#include "chess/engines/engine_interface.h"
#include "chess/app/tests/engine_process.h"
#include "chess/app/tests/temp_folder.h"

using apptest::EngineProcess;
using apptest::TempFolder;

namespace {

void MakeFifo(const TempFolder& folder, const std::string& name) {
    ASSERT_EQ(std::system(("mkfifo '" + folder.File(name) + "'").c_str()), 0) << name;
}

bool Ready(EngineProcess& p, int ms = 20000) {
    return p.Send("isready") && p.WaitForLine("readyok", ms);
}

// A sorted book of n entries with made-up keys, as the file writer makes it.
void WriteBook(const TempFolder& folder, const std::string& name, int n) {
    std::vector<trvChess::BookRecord> records;
    records.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        records.push_back({i % 7, i % 5, i % 3 + 1, 0x9E3779B97F4A7C15ULL * static_cast<uint64_t>(i + 1) | 1});
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    const std::vector<std::uint8_t> image = trvChess::EncodeBookFile(records, 0);
    std::ofstream(folder.File(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

// The entry count of a book file; -1 when it does not load whole.
int LoadedCount(const std::string& path) {
    trvChess::clsBook book;
    return book.LoadFromFile(path.c_str(), 0) ? book.GetCount() : -1;
}

// Peak resident memory of a process in kB, from /proc; 0 when unknown.
long PeakKb(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

}  // namespace

// A named pipe without a writer, given to each command that reads a file,
// gets that command's error message at once instead of holding the program.
TEST(FileCommands, NamedPipesAreRefusedAtOnce) {
    TempFolder folder;
    for (const char* name : {"soul.txt", "suite.epd", "arasan19.epd", "pipe.vbk", "velmora.vbk"})
        MakeFifo(folder, name);
    std::filesystem::create_directory(folder.File("books"));
    MakeFifo(folder, "books/pipe.vbk");

    // The soul of -load and the default book of the own engine at start-up.
    EngineProcess p({"-engine=velmora", "-load=soul.txt"}, folder.Path());
    ASSERT_TRUE(p.Started());
    EXPECT_TRUE(p.WaitForLine("info string cannot read the soul file soul.txt", 5000));
    ASSERT_TRUE(Ready(p, 5000));

    struct Case {
        const char* command;
        const char* reply;
    } cases[] = {
        {"\\loadsoul soul.txt", "info string cannot read the soul file soul.txt"},
        {"\\epd 1 suite.epd", "info string no EPD test positions in suite.epd"},
        {"\\epd", "info string no EPD test positions in arasan19.epd"},
        {"\\loadbook pipe.vbk", "info string error loading pipe.vbk"},
        {"\\loadbook", "info string error loading velmora.vbk"},
        {"\\savebook pipe.vbk", "info string error saving pipe.vbk"},
        {"\\mergebooks books merged.vbk", "info string merging 0 positions from books/pipe.vbk"},
        {"\\cvbooks", "info string reading book 1 of 3 : merged.vbk"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(p.Send(c.command));
        EXPECT_TRUE(p.WaitForLine(c.reply, 10000)) << c.command;  // instead of hanging
        EXPECT_TRUE(Ready(p, 10000)) << c.command;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(folder.File("pipe.vbk")));
}

// A book file larger than memory gives the load's error message; the
// program goes on. A sparse file shows it without using the disk.
TEST(FileCommands, BookLargerThanMemoryGivesTheErrorAndTheProgramGoesOn) {
    TempFolder folder;
    WriteBook(folder, "huge.vbk", 10);
    std::error_code ec;
    std::filesystem::resize_file(folder.File("huge.vbk"), std::uintmax_t{1} << 40, ec);  // 1 TiB
    if (ec)
        GTEST_SKIP() << "no sparse file here: " << ec.message();
    EngineProcess p({"-engine=velmora"}, folder.Path());
    ASSERT_TRUE(p.Started());
    ASSERT_TRUE(p.Send("\\loadbook huge.vbk"));
    EXPECT_TRUE(p.WaitForLine("info string error loading huge.vbk", 5000));
    EXPECT_TRUE(Ready(p));
    ASSERT_TRUE(p.Send("\\mergebooks . merged.vbk"));
    EXPECT_TRUE(p.WaitForLine("info string merging 0 positions from ./huge.vbk", 5000));
    EXPECT_TRUE(p.WaitForLine("info string done", 5000));
    EXPECT_TRUE(Ready(p));
}

// A save killed with SIGTERM at any moment leaves a book that loads whole:
// the old one or the new one, never a part.
TEST(FileCommands, KilledSaveLeavesTheOldBookLoadable) {
    TempFolder folder;
    const int bigCount = 1500000;
    WriteBook(folder, "big.vbk", bigCount);
    for (int delayMs : {0, 2, 10, 40}) {
        SCOPED_TRACE(delayMs);
        WriteBook(folder, "target.vbk", 3);
        EngineProcess p({"-engine=velmora"}, folder.Path());
        ASSERT_TRUE(p.Started());
        ASSERT_TRUE(p.Send("\\loadbook big.vbk"));
        ASSERT_TRUE(p.WaitForPrefix("info string book big.vbk loaded with", nullptr, 60000));
        ASSERT_TRUE(p.Send("\\savebook target.vbk"));
        ASSERT_TRUE(p.WaitForLine("info string wait..."));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ASSERT_EQ(std::system(("kill -TERM " + std::to_string(p.Pid())).c_str()), 0);
        EXPECT_TRUE(p.WaitForEnd());
        const int count = LoadedCount(folder.File("target.vbk"));
        EXPECT_TRUE(count == 3 || count == bigCount) << count;
    }
}

// \mergebooks on a folder without books (a typo) leaves the target alone.
TEST(FileCommands, MergeBooksWithoutBooksLeavesTheTarget) {
    TempFolder folder;
    WriteBook(folder, "target.vbk", 5);
    const std::string before = folder.Read("target.vbk");
    EngineProcess p({"-engine=tivor"}, folder.Path());
    ASSERT_TRUE(p.Started());
    ASSERT_TRUE(p.Send("\\mergebooks no-such-folder target.vbk"));
    EXPECT_TRUE(p.WaitForLine("info string no books to merge in no-such-folder: target.vbk left unchanged"));
    EXPECT_TRUE(p.WaitForLine("info string done"));
    EXPECT_TRUE(Ready(p));
    EXPECT_EQ(folder.Read("target.vbk"), before);
}

// An input line beyond the bound is refused with an error line, costs no
// more memory than the bound, and the next line is read as usual.
TEST(FileCommands, OverLongLineIsRefusedAndMemoryStaysBounded) {
    TempFolder folder;
    EngineProcess p({}, folder.Path());
    ASSERT_TRUE(p.Started());
    ASSERT_TRUE(Ready(p));
    const long before = PeakKb(p.Pid());
    std::string line(64u << 20, 'x');
    line[10] = ' ';
    ASSERT_TRUE(p.Send(line));
    EXPECT_TRUE(p.WaitForLine("info string error: input line longer than 4194304 bytes refused"));
    EXPECT_TRUE(Ready(p));
    const long after = PeakKb(p.Pid());
    ASSERT_GT(before, 0);
    EXPECT_LT(after - before, 32 * 1024) << "peak grew from " << before << " kB to " << after << " kB";
}

// A position the engine refuses (Tivor takes no FEN of 512 characters or
// more) is reported; the moves after it are not played on the old one.
TEST(FileCommands, RefusedPositionIsReported) {
    TempFolder folder;
    EngineProcess p({"-engine=tivor"}, folder.Path());
    ASSERT_TRUE(p.Started());
    const std::string longFen = trvChess::StartFen + std::string(600, ' ') + "x";
    ASSERT_TRUE(p.Send("position fen " + longFen + " moves e2e4"));
    std::string line;
    EXPECT_TRUE(p.WaitForPrefix("info string error: position refused: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
                                &line));
    EXPECT_TRUE(Ready(p));
    ASSERT_TRUE(p.Send("xboard"));
    ASSERT_TRUE(p.Send("setboard " + longFen));
    EXPECT_TRUE(p.WaitForPrefix("# error: position refused: "));
    ASSERT_TRUE(p.Send("ping 7"));
    EXPECT_TRUE(p.WaitForLine("pong 7"));
}
