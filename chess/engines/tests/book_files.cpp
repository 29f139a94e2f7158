/*
 * Runs clsBook against real files: saving, loading, merging, limits, and the refusal of paths or
 * sizes that cannot be a book. Tests mostly build a small book with FillBook, save it, and compare
 * what a second book loads or what bytes lie on disk. LoadFromFile adds to the entries a book
 * holds, while ReloadFromFile replaces them, and several tests rest on that difference. The
 * TempFiles fixture hands out the paths and deletes the files afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "chess/engines/bookfile.h"
#include "chess/engines/engine_velmora.h"
#include "torvbase/tests/file_size_limit.h"

using namespace trvChess;

namespace {

// The process number keeps test processes that run at the same time from using each other's files.
std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / ("velmora_book_" + std::to_string(::getpid()) + "_" + name)).string();
}

// A file that cannot be opened gives an empty vector, so callers check the size or compare the
// content.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The strict comparison of neighbours fails on a repeated key as well as on wrong order. A book
// with no entry or one passes.
bool IsSortedOnce(const clsBook& book) {
    for (int i = 1; i < book.GetCount(); ++i)
        if (!(book.GetAt(i - 1)->Key < book.GetAt(i)->Key)) return false;
    return true;
}

// A book of a few short games.
void FillBook(clsBook& book) {
    // The games share their openings and the last one goes in twice, so positions differ in how
    // many games they gather. The limit test needs entries on both sides of its limit.
    clsEngineVelmora engine(nullptr, "velmora", nullptr);
    book.AddGame(&engine, "e2e4 e7e5 g1f3 b8c6 f1b5", 2, 0);
    book.AddGame(&engine, "e2e4 c7c5 g1f3 d7d6", 0, 2);
    book.AddGame(&engine, "d2d4 d7d5 c2c4", 1, 1);
    book.AddGame(&engine, "e2e4 e7e5 g1f3 g8f6", 1, 1);
    for (int i = 0; i < 2; ++i) book.AddGame(&engine, "e2e4 e7e5 g1f3 b8c6 f1c4", 0, 2);
}

// Path notes a name before anything exists there, and the destructor also runs after a failed
// ASSERT has ended the test. Removing a name that was never created does no harm, but a folder
// with content has to be emptied by the test itself.
struct TempFiles : ::testing::Test {
    std::vector<std::string> paths;
    std::string Path(const char* name) {
        paths.push_back(TempPath(name));
        return paths.back();
    }
    ~TempFiles() override {
        for (const auto& p : paths) std::remove(p.c_str());
    }
};

}  // namespace

using BookFiles = TempFiles;

TEST_F(BookFiles, EmptyBookIs52Bytes) {
    const std::string path = Path("empty.vbk");
    clsBook book;
    ASSERT_TRUE(book.SaveToFile(path.c_str(), 0));
    const auto bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 52u);
    // The explicit length 6 is needed because a string built from the literal alone would stop at
    // its zero byte.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), std::string("TRVBK\0", 6));
    EXPECT_EQ(bytes[6], 1);
    EXPECT_EQ(bytes[10], 0);
    for (int i = 14; i < 46; ++i) EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(std::string(bytes.begin() + 46, bytes.end()), std::string("*END*\0", 6));
    clsBook loaded;
    EXPECT_TRUE(loaded.LoadFromFile(path.c_str(), 0));
    EXPECT_EQ(loaded.GetCount(), 0);
}

TEST_F(BookFiles, SaveReloadSaveGivesTheSameBytes) {
    const std::string first = Path("a.vbk"), second = Path("b.vbk");
    clsBook book;
    FillBook(book);
    ASSERT_GT(book.GetCount(), 5);
    ASSERT_TRUE(book.SaveToFile(first.c_str(), 0));
    clsBook loaded;
    // Were this entry merged instead of dropped, the count check after the reload would see one
    // entry too many.
    loaded.AddEntry(new clsBookEntry(1, 1, 1, 1));  // replaced by the reload
    ASSERT_TRUE(loaded.ReloadFromFile(first.c_str(), 0));
    ASSERT_EQ(loaded.GetCount(), book.GetCount());
    for (int i = 0; i < book.GetCount(); ++i) {
        EXPECT_EQ(loaded.GetAt(i)->Key, book.GetAt(i)->Key);
        EXPECT_EQ(loaded.GetAt(i)->A, book.GetAt(i)->A);
        EXPECT_EQ(loaded.GetAt(i)->B, book.GetAt(i)->B);
        EXPECT_EQ(loaded.GetAt(i)->C, book.GetAt(i)->C);
    }
    // Saving the loaded book again shows that nothing the format stores is lost or reordered on
    // the way through memory.
    ASSERT_TRUE(loaded.SaveToFile(second.c_str(), 0));
    EXPECT_EQ(ReadBytes(first), ReadBytes(second));
}

TEST_F(BookFiles, LimitLeavesOutEntriesWithFewGames) {
    const std::string path = Path("limit.vbk");
    clsBook book;
    FillBook(book);
    // Counts by the same rule as the codec: half the games, rounded down, must reach 2. Three
    // games give 1 and are left out, four give 2 and stay.
    int expected = 0;
    for (int i = 0; i < book.GetCount(); ++i) {
        const clsBookEntry* e = book.GetAt(i);
        if ((e->A + e->B + e->C) / 2 >= 2) ++expected;
    }
    // Both bounds matter: if no entry or every entry passed the limit, the test would not show
    // that the limit separates them.
    ASSERT_GT(expected, 0);
    ASSERT_LT(expected, book.GetCount());
    ASSERT_TRUE(book.SaveToFile(path.c_str(), 2));
    const auto bytes = ReadBytes(path);
    // Byte 10 is the lowest byte of the count, which is enough for a book this small.
    EXPECT_EQ(bytes[10], expected);
    clsBook loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path.c_str(), 0));
    EXPECT_EQ(loaded.GetCount(), expected);
    // The limit also works on loading.
    const std::string all = Path("all.vbk");
    ASSERT_TRUE(book.SaveToFile(all.c_str(), 0));
    clsBook limited;
    ASSERT_TRUE(limited.LoadFromFile(all.c_str(), 2));
    EXPECT_EQ(limited.GetCount(), expected);
}

TEST_F(BookFiles, LoadingIntoAFilledBookKeepsItSortedAndMerged) {
    const std::string path = Path("twice.vbk");
    clsBook book;
    FillBook(book);
    ASSERT_TRUE(book.SaveToFile(path.c_str(), 0));
    clsBook loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path.c_str(), 0));
    // The second load meets every key again, so it must add the counters to the entries present:
    // the number of entries stays and the counters double.
    ASSERT_TRUE(loaded.LoadFromFile(path.c_str(), 0));
    ASSERT_EQ(loaded.GetCount(), book.GetCount());
    EXPECT_TRUE(IsSortedOnce(loaded));
    for (int i = 0; i < book.GetCount(); ++i) {
        const clsBookEntry* e = loaded.Find(book.GetAt(i)->Key);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->A, 2 * book.GetAt(i)->A);
        EXPECT_EQ(e->C, 2 * book.GetAt(i)->C);
    }
}

TEST_F(BookFiles, UnsortedFileIsSortedOnLoad) {
    const std::string path = Path("unsorted.vbk");
    // EncodeBookFile writes records in the order given, so the file really is unsorted. Key 100
    // occurs twice and its counters merge to 2 + 4 = 6, which leaves four entries of five records.
    // The key with all bits set tests the top of the range.
    const std::vector<BookRecord> records = {{1, 0, 0, 900}, {2, 0, 0, 100}, {3, 0, 0, 500}, {4, 0, 0, 100}, {5, 0, 0, 0xFFFFFFFFFFFFFFFFull}};
    WriteBytes(path, EncodeBookFile(records, 0));
    clsBook book;
    ASSERT_TRUE(book.LoadFromFile(path.c_str(), 0));
    EXPECT_TRUE(IsSortedOnce(book));
    ASSERT_EQ(book.GetCount(), 4);
    EXPECT_EQ(book.Find(100)->A, 6);
    EXPECT_EQ(book.Find(500)->A, 3);
    EXPECT_EQ(book.Find(900)->A, 1);
    EXPECT_EQ(book.Find(0xFFFFFFFFFFFFFFFFull)->A, 5);
}

TEST_F(BookFiles, DamagedFilesFailAndKeepWhatWasRead) {
    clsBook source;
    FillBook(source);
    const std::string good = Path("good.vbk");
    ASSERT_TRUE(source.SaveToFile(good.c_str(), 0));
    auto bytes = ReadBytes(good);

    // Cut inside the last record: the complete ones stay, the load fails.
    const std::string cut = Path("cut.vbk");
    // Six bytes are the end mark; three more cut into the eight-byte key of the last record.
    WriteBytes(cut, std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 6 - 3));
    clsBook partial;
    EXPECT_FALSE(partial.LoadFromFile(cut.c_str(), 0));
    EXPECT_EQ(partial.GetCount(), source.GetCount() - 1);
    // A zero key here would point to an entry kept from a record that was not read in full.
    for (int i = 0; i < partial.GetCount(); ++i) EXPECT_NE(partial.GetAt(i)->Key, 0u);

    // A sixth magic byte other than zero, a missing file, an unwritable path.
    auto wrong = bytes;
    wrong[5] = '!';
    const std::string bad = Path("bad.vbk");
    WriteBytes(bad, wrong);
    clsBook none;
    EXPECT_FALSE(none.LoadFromFile(bad.c_str(), 0));
    EXPECT_FALSE(none.LoadFromFile(Path("missing.vbk").c_str(), 0));
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_FALSE(source.SaveToFile("/nonexistent-folder/x.vbk", 0));
    EXPECT_FALSE(source.SaveToFile("", 0));
}

TEST_F(BookFiles, BackslashIsAPathSeparator) {
    const std::string dir = Path("folder");
    std::filesystem::create_directories(dir);
    clsBook book;
    FillBook(book);
    // On POSIX systems a backslash is an ordinary character in names. Taken literally, this path
    // would create a file beside the folder instead of x.vbk inside it.
    const std::string written = dir + "\\x.vbk";
    ASSERT_TRUE(book.SaveToFile(written.c_str(), 0));
    EXPECT_TRUE(std::filesystem::exists(dir + "/x.vbk"));
    clsBook loaded;
    EXPECT_TRUE(loaded.LoadFromFile((dir + "/x.vbk").c_str(), 0));
    EXPECT_EQ(loaded.GetCount(), book.GetCount());
    std::filesystem::remove_all(dir);
}

TEST_F(BookFiles, EngineLoadsItsDefaultBookFromTheWorkingFolder) {
    clsBook book;
    FillBook(book);
    const auto old = std::filesystem::current_path();
    const auto dir = std::filesystem::temp_directory_path() / ("velmora_bookdir_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The default name is looked up in the working folder, which belongs to the whole process, so
    // the old one is restored before this folder is deleted.
    std::filesystem::current_path(dir);
    ASSERT_TRUE(book.SaveToFile(DefaultBookFile, 0));
    {
        // The engine must be built after the save, since its constructor loads the book. A book
        // move from its initial position shows that the entries can be used.
        clsEngineVelmora engine(nullptr, "velmora", nullptr);
        EXPECT_EQ(engine.Book.GetCount(), book.GetCount());
        EXPECT_TRUE(engine.ChooseBookMove());
    }
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}

// Only regular files are books: a folder, a pipe without a writer and an
// endless device are refused at once and leave the book as it was.
TEST_F(BookFiles, PathsThatAreNoRegularFileAreRefused) {
    clsBook book;
    FillBook(book);
    const int count = book.GetCount();
    const std::string folder = Path("a folder");
    std::filesystem::create_directories(folder);
    const std::string fifo = Path("pipe.vbk");
    // Opening a pipe for reading normally waits for a writer. A load that opened it that way would
    // hang here rather than fail.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> refused = {folder, fifo};
    // These devices deliver bytes without end, so reading to the end of the file would not return.
    // Systems that lack one just skip it.
    for (const char* device : {"/dev/zero", "/dev/urandom"})
        if (std::filesystem::exists(device)) refused.push_back(device);
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(book.LoadFromFile(path.c_str(), 0));
        EXPECT_EQ(book.GetCount(), count);
    }
    std::filesystem::remove_all(folder);
}

// A save goes to a file beside the target and is renamed over it only when
// the whole write succeeded: a target that is no regular file is refused at
// once (a pipe does not hold the save up), and the old book stays whole.
TEST_F(BookFiles, SaveReplacesTheOldBookOnlyWhenComplete) {
    clsBook book;
    FillBook(book);
    const std::string target = Path("target.vbk");
    clsBook small;  // empty
    ASSERT_TRUE(small.SaveToFile(target.c_str(), 0));
    ::chmod(target.c_str(), 0640);
    // The old file was given mode 0640 above, and the new one must take it over, although a rename
    // brings along the mode of the file renamed.
    ASSERT_TRUE(book.SaveToFile(target.c_str(), 0));
    clsBook loaded;
    EXPECT_TRUE(loaded.LoadFromFile(target.c_str(), 0));
    EXPECT_EQ(loaded.GetCount(), book.GetCount());
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    // No temporary file is left beside it.
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    // (Temporary names hold the process number.)
    const std::string ours = "-" + std::to_string(::getpid()) + "-";
    // The folder is shared with other programs, so only names with this process number between
    // dashes and the ending .tmp count. The fixture's own names have underscores around the number
    // and do not match.
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        EXPECT_FALSE(name.find(ours) != std::string::npos && name.size() > 4 && name.substr(name.size() - 4) == ".tmp")
            << e.path();
    }

    const std::string fifo = Path("pipe.vbk");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string dir = Path("a folder.vbk");
    std::filesystem::create_directories(dir);
    // The three targets are a pipe, a folder and a file in a folder that does not exist.
    for (const std::string& path : {fifo, dir, Path("no such folder") + "/x.vbk"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(book.SaveToFile(path.c_str(), 0));
    }
    // The refused save must neither replace the pipe nor delete it.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    std::filesystem::remove_all(dir);

    // A link is never followed: the book takes its place, the file it named
    // stays as it was.
    const std::string link = Path("link.vbk");
    std::filesystem::create_symlink(target, link);
    // The empty book is saved through the link and the filled one stays in the target. Had the
    // link been followed, the target would load with no entries below.
    ASSERT_TRUE(small.SaveToFile(link.c_str(), 0));
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    clsBook viaLink, viaTarget;
    EXPECT_TRUE(viaLink.LoadFromFile(link.c_str(), 0));
    EXPECT_EQ(viaLink.GetCount(), 0);
    EXPECT_TRUE(viaTarget.LoadFromFile(target.c_str(), 0));
    EXPECT_EQ(viaTarget.GetCount(), book.GetCount());
}

// A disk that fills while the book is written: the save says so and the
// book there before stays whole.
TEST_F(BookFiles, SaveOnAFullDiskFailsAndKeepsTheOldBook) {
    clsBook book;
    FillBook(book);
    const std::string target = Path("full.vbk");
    clsBook small;
    ASSERT_TRUE(small.SaveToFile(target.c_str(), 0));
    {
        // 60 bytes leave room for the 52 of an empty book but not for this one: its entries take
        // at least 11 bytes each, and there are more than five.
        torvbase::testing::FileSizeLimit full(60);
        ASSERT_TRUE(full.Set());
        EXPECT_FALSE(book.SaveToFile(target.c_str(), 0));
    }
    clsBook loaded;
    EXPECT_TRUE(loaded.LoadFromFile(target.c_str(), 0));
    // No entries means that the old empty book is still there, complete enough to load.
    EXPECT_EQ(loaded.GetCount(), 0);
}

// A book file too large to be held in memory is refused before anything is
// read; a sparse file shows it without using the disk.
TEST_F(BookFiles, BookLargerThanMemoryIsRefused) {
    const std::string huge = Path("huge.vbk");
    {
        std::ofstream out(huge, std::ios::binary);
        // The correct magic keeps the first bytes from being the reason for the refusal.
        out.write(reinterpret_cast<const char*>(BookFileMagic), sizeof BookFileMagic);
    }
    std::error_code ec;
    // Growing the file this way fills it with zeros that sparse file systems do not store. Where
    // the size is not possible, the error code leads to a skip instead of a failure.
    std::filesystem::resize_file(huge, std::uintmax_t{1} << 40, ec);  // 1 TiB
    if (ec) GTEST_SKIP() << "no sparse file here: " << ec.message();
    clsBook book;
    FillBook(book);
    const int count = book.GetCount();
    EXPECT_FALSE(book.LoadFromFile(huge.c_str(), 0));
    // The entries held before must survive the refused load, as with the other files that are
    // turned down.
    EXPECT_EQ(book.GetCount(), count);
    EXPECT_FALSE(book.ReloadFromFile(huge.c_str(), 0));
}
