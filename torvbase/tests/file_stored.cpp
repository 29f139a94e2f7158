/*
 * Checks what clsFile and the platform file functions put on disk and how they answer to damaged,
 * missing or unusual files. The fixture gives each test a scratch folder; tests write raw bytes
 * there and read them through the library, or the other way round, so that both directions are
 * held to fixed bytes and not just to each other. The later tests cover replacing a file through a
 * temporary one beside it, including which abandoned temporaries are swept away. For that they run
 * a helper program that holds such a file while the test writes into the same folder.
 */
#include "torvbase/clsdatetime.h"
#include "torvbase/clsfile.h"
#include "torvbase/clscstrings.h"
#include "torvbase/clsstring.h"
#include "torvbase/platform/clock.h"
#include "torvbase/platform/filesystem.h"
#include "torvbase/platform/process.h"
#include "torvbase/tests/file_size_limit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using namespace torvbase;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// A scratch folder per test, removed afterwards.
class FileTest : public ::testing::Test {
protected:
    // The test name and the fixture's address keep the folders of tests running side by side
    // apart. An address can come up again in a later run, so leftovers are removed before the
    // folder is made. The blanks in the name also put paths with blanks through every test.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / (std::string("velmora file ") + info->name() + "_" +
                                           std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    clsString PathOf(const char* name) const { return clsString((dir / name).string().c_str()); }

    // The stream closes at the end of the function, so the bytes are in the file before a test
    // opens it.
    void WriteBytes(const char* name, const Bytes& bytes) const {
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Bytes ReadBytes(const char* name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Opens name for reading after writing bytes into it.
    void OpenWith(clsFile& f, const Bytes& bytes, const char* name = "in.bin") const {
        WriteBytes(name, bytes);
        // A failed ASSERT leaves just this helper; the calling test goes on with a file that is
        // not open.
        ASSERT_TRUE(f.Open(PathOf(name), "rb"));
    }

    fs::path dir;
};

// Builds the expected length bytes without the library: seven bits a byte, lowest group first, the
// high bit set while more follow. 300 is 2 * 128 + 44, so it gives 0x2C with the high bit, 0xAC,
// and then 0x02.
Bytes VarBytes(unsigned int v) {
    Bytes b;
    do {
        unsigned char c = v & 0x7F;
        v >>= 7;
        // Tested after the shift, so the bit is set just when something is left. The loop runs at
        // least once, which gives 0 its one byte.
        if (v) c |= 0x80;
        b.push_back(c);
    } while (v);
    return b;
}

}  // namespace

TEST_F(FileTest, VarUIntBytesAndRoundTrip) {
    struct Case {
        unsigned int value;
        Bytes bytes;
    } cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {16384, {0x80, 0x80, 0x01}},
        {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
    // The largest value needs five bytes: four groups take 28 bits and the last four bits make
    // 0x0F. The writer returns the number of bytes written, 0 for a closed file.
    for (const Case& c : cases) {
        clsFile w;
        ASSERT_TRUE(w.Open(PathOf("v.bin"), "wb"));
        EXPECT_EQ(w.WriteVarUInt(c.value), static_cast<int>(c.bytes.size())) << c.value;
        // Closing brings buffered bytes to the disk before the file is read by another stream.
        w.Close();
        EXPECT_EQ(ReadBytes("v.bin"), c.bytes) << c.value;
        clsFile r;
        ASSERT_TRUE(r.Open(PathOf("v.bin"), "rb"));
        EXPECT_EQ(r.ReadVarUInt(), c.value);
    }
    clsFile closed;
    EXPECT_EQ(closed.WriteVarUInt(5), 0);
}

TEST_F(FileTest, VarUIntEndsAtTheFileEndAndAfterFiveGroups) {
    clsFile f;
    OpenWith(f, {0x80});
    // 0x80 announces a further byte that is not there. The answer 0 is also a proper value, so a
    // caller cannot tell the end of the file from a stored 0 by the result alone.
    EXPECT_EQ(f.ReadVarUInt(), 0u) << "end of file inside the value";
    EXPECT_EQ(f.ReadVarUInt(), 0u) << "end of file at once";

    clsFile g;
    // Five groups of seven bits already cover 32 bits. The fifth byte still announces more, but
    // reading stops there, so a damaged length cannot run on through the file.
    OpenWith(g, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x07}, "long.bin");
    g.ReadVarUInt();
    EXPECT_EQ(g.Tell(), 5) << "at most five groups are read";
}

TEST_F(FileTest, StoredStringRoundTripsWithAndWithoutKey) {
    const clsString text("Velmora book \x01\xff bytes");
    for (int key : {0, 12345, -7}) {
        clsFile w;
        ASSERT_TRUE(w.Open(PathOf("s.bin"), "wb"));
        ASSERT_TRUE(w.WriteText(key, text));
        w.Close();
        // Scrambling has to work on a copy; done in place it would change the string the caller
        // still uses.
        EXPECT_STREQ(text.GetText(), "Velmora book \x01\xff bytes") << "the caller's text stays unchanged";

        const Bytes onDisk = ReadBytes("s.bin");
        // The text is shorter than 128 bytes, so its length fits one byte, and that byte is
        // written plain whatever the key is.
        ASSERT_EQ(onDisk.size(), 1u + text.Length());
        EXPECT_EQ(onDisk[0], text.Length());
        const bool same = std::memcmp(onDisk.data() + 1, text.GetText(), text.Length()) == 0;
        // Key 0 means no scrambling: the text stands in the file as it is. With the other keys it
        // has to differ.
        EXPECT_EQ(same, key == 0) << "key " << key;

        clsFile r;
        ASSERT_TRUE(r.Open(PathOf("s.bin"), "rb"));
        clsString back("old");
        ASSERT_TRUE(back.ReadFromFile(r));
        // ReadFromFile takes no key and returns the text as stored; the caller unscrambles it in
        // place with the key it was written with.
        UnscrambleBuffer(key, back.GetText(), back.Length());
        EXPECT_EQ(back.Length(), text.Length());
        EXPECT_EQ(std::memcmp(back.GetText(), text.GetText(), text.Length()), 0);
    }
}

TEST_F(FileTest, EmptyStoredStringIsOneZeroByte) {
    clsFile w;
    ASSERT_TRUE(w.Open(PathOf("e.bin"), "wb"));
    // With no text to scramble the key leaves no trace, and the file holds just the length 0.
    ASSERT_TRUE(w.WriteText(99, clsString()));
    w.Close();
    EXPECT_EQ(ReadBytes("e.bin"), Bytes{0x00});
    clsFile r;
    ASSERT_TRUE(r.Open(PathOf("e.bin"), "rb"));
    clsString s("x");
    EXPECT_TRUE(s.ReadFromFile(r));
    EXPECT_TRUE(s.IsEmpty());
    // A reader that must notice a missing string cannot rely on the result here: it is true, as
    // for a stored empty string. A file that ends inside a length or text is a failure instead.
    EXPECT_TRUE(s.ReadFromFile(r)) << "a clean end of the file reads as an empty string";
    EXPECT_TRUE(s.IsEmpty());
}

TEST_F(FileTest, StoredStringAtTheLimitReadsBackAndOneMoreThrows) {
    const int limit = StoredStringMaxLength;
    // The number is written out so that a change of the constant, which decides what existing
    // files can be read, does not pass unnoticed.
    ASSERT_EQ(limit, 10485760);
    {
        // The scope ends the writer before the file is opened for reading.
        clsString big('z', limit);
        clsFile w;
        ASSERT_TRUE(w.Open(PathOf("big.bin"), "wb"));
        ASSERT_TRUE(w.WriteText(0, big));
    }
    clsFile r;
    ASSERT_TRUE(r.Open(PathOf("big.bin"), "rb"));
    clsString back;
    ASSERT_TRUE(back.ReadFromFile(r));
    EXPECT_EQ(back.Length(), limit);
    EXPECT_EQ(back.GetText()[limit - 1], 'z');

    // 10485761 takes four length bytes, 0x81 0x80 0x80 0x05. Sixteen bytes of text are enough,
    // because the length has to be refused before any text is read.
    Bytes over = VarBytes(static_cast<unsigned int>(limit) + 1);
    const int lengthBytes = static_cast<int>(over.size());
    over.insert(over.end(), 16, 'a');
    clsFile o;
    OpenWith(o, over, "over.bin");
    clsString kept("unchanged");
    // The exception is a plain const char*, so a handler for std::exception would not catch it.
    try {
        kept.ReadFromFile(o);
        ADD_FAILURE() << "no exception";
    } catch (const char* message) {
        EXPECT_STREQ(message, "clsString: length overflow!");
    }
    EXPECT_EQ(o.Tell(), lengthBytes) << "no text byte read";
    // The length is checked before the string is touched, so here the old text stays, unlike after
    // the damaged strings, which leave it empty.
    EXPECT_STREQ(kept.GetText(), "unchanged");
}

TEST_F(FileTest, WriterRefusesAStringAboveTheLimit) {
    clsString tooBig('q', StoredStringMaxLength + 1);
    clsFile w;
    ASSERT_TRUE(w.Open(PathOf("refused.bin"), "wb"));
    // The refusal comes before the length is written. A length without its text would make the
    // reader take whatever follows in the file as that text.
    EXPECT_FALSE(w.WriteText(0, tooBig));
    w.Close();
    EXPECT_TRUE(ReadBytes("refused.bin").empty());
    clsFile closed;
    EXPECT_FALSE(closed.WriteText(0, clsString("x")));
}

TEST_F(FileTest, DamagedStoredStringsReadAsFailure) {
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"text cut short", {0x05, 'a', 'b'}},
        {"no text at all", {0x03}},
        {"length cut short", {0x85}},
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a'}},
        {"six groups", {0x80, 0x80, 0x80, 0x80, 0x80, 0x00}},
    };
    // 0x85 announces another length byte that is missing. 0xFF four times and 0x0F make
    // 0xFFFFFFFF, which is -1 as an int and fails without an exception. In the last case the fifth
    // byte still announces a sixth.
    for (const Case& c : cases) {
        clsFile f;
        OpenWith(f, c.bytes);
        clsString s("previous");
        EXPECT_FALSE(s.ReadFromFile(f)) << c.what;
        EXPECT_TRUE(s.IsEmpty()) << c.what;
    }
    clsFile closed;
    clsString s;
    EXPECT_FALSE(s.ReadFromFile(closed));
}

TEST_F(FileTest, StoredDateTimeRoundTripAndBadValuesGiveNull) {
    const clsDateTime when(2024, 2, 29, 23, 59, 59999);
    ASSERT_TRUE(when.IsValid());
    {
        clsFile w;
        ASSERT_TRUE(w.Open(PathOf("d.bin"), "wb"));
        ASSERT_TRUE(w.WriteText(777, when.ToBytes()));
        // Null turns into an empty string and so into a single zero byte.
        ASSERT_TRUE(w.WriteText(777, clsDateTime().ToBytes()));
        ASSERT_TRUE(w.WriteText(0, clsString("short")));
        clsString bad;
        const unsigned char month13[8] = {0x07, 0xE8, 13, 1, 0, 0, 0, 0};
        // The length is passed because the bytes contain zeros, at which a C string would end.
        bad.Append(reinterpret_cast<const char*>(month13), 8);
        ASSERT_TRUE(w.WriteText(0, bad));
    }
    clsFile r;
    ASSERT_TRUE(r.Open(PathOf("d.bin"), "rb"));
    // The reads follow the writes in order and key; each consumes one stored string, even one that
    // gives no date.
    clsDateTime got(2000, 1, 1);
    r.ReadDateTime(777, got);
    EXPECT_TRUE(got == when);
    r.ReadDateTime(777, got);
    EXPECT_TRUE(got.IsNull()) << "stored null";
    // Set to a valid date again before each read, or the null left by the read before would pass
    // for the result of this one.
    got = clsDateTime(2000, 1, 1);
    r.ReadDateTime(0, got);
    EXPECT_TRUE(got.IsNull()) << "fewer than 8 bytes";
    got = clsDateTime(2000, 1, 1);
    r.ReadDateTime(0, got);
    EXPECT_TRUE(got.IsNull()) << "no valid date";
    got = clsDateTime(2000, 1, 1);
    r.ReadDateTime(0, got);
    EXPECT_TRUE(got.IsNull()) << "end of file";

    // The file holds only the length. ReadFromFile throws for such a length, so ReadDateTime has
    // to turn that into null.
    Bytes over = VarBytes(StoredStringMaxLength + 1);
    clsFile o;
    OpenWith(o, over, "over.bin");
    got = clsDateTime(2000, 1, 1);
    o.ReadDateTime(0, got);
    EXPECT_TRUE(got.IsNull()) << "an overlong length is an unreadable value, not an exception";
}

TEST_F(FileTest, Int32WithAndWithoutKey) {
    clsFile plain;
    OpenWith(plain, {0x78, 0x56, 0x34, 0x12});
    int v = 0;
    ASSERT_TRUE(plain.ReadInt32(0, v));
    EXPECT_EQ(v, 0x12345678);

    unsigned char scrambled[4] = {0xEF, 0xBE, 0xAD, 0xDE};
    // The key applies to the four raw bytes, lowest first, and is undone before they are put
    // together as a number.
    ScrambleBuffer(4242, scrambled, 4);
    clsFile keyed;
    OpenWith(keyed, Bytes(scrambled, scrambled + 4), "k.bin");
    ASSERT_TRUE(keyed.ReadInt32(4242, v));
    EXPECT_EQ(static_cast<unsigned int>(v), 0xDEADBEEFu);

    clsFile shortFile;
    OpenWith(shortFile, {0x01, 0x02, 0x03}, "short.bin");
    // A value that could not come from the file shows that a failed read leaves the variable
    // alone.
    v = 77;
    EXPECT_FALSE(shortFile.ReadInt32(0, v));
    EXPECT_EQ(v, 77) << "unchanged on a short read";
    clsFile closed;
    EXPECT_FALSE(closed.ReadInt32(0, v));
    EXPECT_EQ(v, 77);
}

TEST_F(FileTest, IntLEExtendsOnlyAHighestByteOfFF) {
    struct Case {
        Bytes bytes;
        int size;
        int expected;
    } cases[] = {
        {{0x34, 0x12}, 2, 0x1234},
        {{0xFF}, 1, -1},
        {{0xFE}, 1, 254},
        {{0x80}, 1, 128},
        {{0x00, 0xFF}, 2, -256},
        {{0xFF, 0xFE}, 2, 0xFEFF},
        {{0x01, 0x02, 0xFF}, 3, static_cast<int>(0xFFFF0201u)},
        {{0x01, 0x02, 0x03, 0xFF}, 4, static_cast<int>(0xFF030201u)},
        {{0xFF}, 2, 0xFF},  // short read: no extension
        {{0x01, 0x02, 0x03, 0x04, 0x05}, 5, 0},
        {{0x01}, 0, 0},
    };
    // The sign depends on the highest byte being exactly 0xFF, not on its top bit: 0x80 stays 128,
    // while 0x00 0xFF is 0xFF00 and extends to -256. The extension applies only when all bytes
    // asked for were there, so 0xFF read with size 2 stays 255. Sizes outside 1 to 4 give 0.
    for (const Case& c : cases) {
        clsFile f;
        OpenWith(f, c.bytes);
        EXPECT_EQ(f.ReadIntLE(c.size), c.expected) << "size " << c.size;
    }
}

TEST_F(FileTest, OpenSeekTellReadWrite) {
    clsFile f;
    EXPECT_EQ(f.Tell(), -1);
    EXPECT_FALSE(f.SeekEnd());
    EXPECT_FALSE(f.Open(PathOf("missing.bin"), "rb"));
    // Path is set even when opening fails, so a caller can still name the file in a message.
    EXPECT_STREQ(f.Path.GetText(), PathOf("missing.bin").GetText());
    ASSERT_TRUE(f.Open(PathOf("rw.bin"), "wb"));
    EXPECT_EQ(f.Write("hello", 5), 5u);
    EXPECT_EQ(f.Tell(), 5);
    // Opened again without a Close: the object has to finish the first stream, or "hello" might
    // not be in the file yet. Mode "ab+" writes at the end and also allows reading.
    ASSERT_TRUE(f.Open(PathOf("rw.bin"), "ab+"));
    EXPECT_EQ(f.Write("!", 1), 1u);
    // C streams need a seek between a write and a following read, besides the move back to the
    // start.
    ASSERT_TRUE(f.SeekStart());
    char buf[8] = {};
    // Eight bytes are asked for and six come; the zeros left in buf end the string for the next
    // check.
    EXPECT_EQ(f.Read(buf, sizeof buf), 6u);
    EXPECT_STREQ(buf, "hello!");
    ASSERT_TRUE(f.SeekEnd());
    EXPECT_EQ(f.Tell(), 6);
    EXPECT_TRUE(f.Close());
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.Read(buf, 1), 0u);
}

TEST_F(FileTest, ListFolderTakesMatchingFilesOnly) {
    WriteBytes("a.pgn", {'1', '2', '3'});
    WriteBytes("b.txt", {'x'});
    WriteBytes("C.PGN", {});
    WriteBytes(".hidden", {'h'});
    fs::create_directories(dir / "x");
    fs::create_directories(dir / "sub.pgn");
    const clsString folder(dir.string().c_str());

    clsCollection<clsFile> pgn;
    // % stands for any run of characters. The folder sub.pgn matches by name but is not counted,
    // which leaves a.pgn and C.PGN.
    EXPECT_EQ(clsFile::ListFolder(folder, clsString("%.pgn"), pgn), 2);
    // Entries are found by folder and name together, while Path in an entry holds the name alone.
    const clsString key = clsString::CombinePath(folder, clsString("a.pgn"));
    const int at = pgn.Find(clsVariantString(key));
    ASSERT_GE(at, 0);
    const clsFile* a = pgn.GetItemAt(at);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->Path.GetText(), "a.pgn");
    EXPECT_STREQ(a->Folder.GetText(), folder.GetText());
    EXPECT_EQ(a->Size, 3);
    EXPECT_EQ(a->Attributes & clsFile::FolderAttribute, 0u);
    EXPECT_FALSE(a->IsOpen());
    EXPECT_GE(pgn.Find(clsVariantString(clsString::CombinePath(folder, clsString("C.PGN")))), 0)
        << "the pattern ignores letter case";

    clsCollection<clsFile> all;
    EXPECT_EQ(clsFile::ListFolder(folder, clsString(), all), 3) << "no folders, no dot names";
    // The result is the size of the collection, not the number of files added. b.txt is listed a
    // second time under the same key and takes 3 to 4; a missing folder adds nothing.
    EXPECT_EQ(clsFile::ListFolder(folder, clsString("%.txt"), all), 4) << "entries already there count";
    EXPECT_EQ(clsFile::ListFolder(clsString((dir / "none").string().c_str()), clsString(), all), 4);
}

TEST_F(FileTest, BackslashesInPathsAreSeparators) {
    WriteBytes("w.pgn", {'1'});
    std::string folder = dir.string();
    // On POSIX systems a backslash is an ordinary character in a name, so this path leads to the
    // file only if the library translates it.
    for (char& c : folder)
        if (c == '/') c = '\\';
    clsFile f;
    EXPECT_TRUE(f.Open(clsString((folder + "\\w.pgn").c_str()), "rb"));
    clsCollection<clsFile> list;
    EXPECT_EQ(clsFile::ListFolder(clsString(folder.c_str()), clsString("%.pgn"), list), 1);
}

TEST_F(FileTest, CopyDescribesTheFileWithoutItsStream) {
    clsFile f;
    ASSERT_TRUE(f.Open(PathOf("c.bin"), "wb"));
    // Set by hand on an empty file, so the 12 in the copy can only come from the field. The stream
    // stays with the original, as two owners would both close it.
    f.Size = 12;
    clsFile copy(f);
    EXPECT_FALSE(copy.IsOpen());
    EXPECT_STREQ(copy.Path.GetText(), f.Path.GetText());
    EXPECT_EQ(copy.Size, 12);
    EXPECT_TRUE(f.IsOpen());
}

// Every whole-file reader of the library takes only regular files: a pipe
// without a writer, a folder and an endless device are refused at once.
TEST_F(FileTest, WholeFileReadersTakeOnlyRegularFiles) {
    const std::string fifo = (dir / "pipe.txt").string();
    // Opening a pipe for reading normally waits for a writer, so a reader that opens first and
    // checks later would hang here. The quotes are needed for the blanks in the folder name.
    ASSERT_EQ(std::system(("mkfifo '" + fifo + "'").c_str()), 0);
    WriteBytes("plain.txt", {'a', '\n', 'b'});
    std::vector<std::string> refused = {fifo, dir.string()};
    for (const char* device : {"/dev/zero", "/dev/urandom"})
        if (fs::exists(device)) refused.push_back(device);
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        const auto start = std::chrono::steady_clock::now();
        clsString text;
        EXPECT_EQ(text.LoadFromFile(path.c_str()), 0);
        clsCStrings lines;
        EXPECT_FALSE(lines.LoadLines(path.c_str()));
        std::vector<std::uint8_t> bytes;
        // With no practical limit on the size, the refusal has to come from the kind of file. The
        // endless devices would otherwise be read until memory ran out.
        EXPECT_EQ(platform::ReadRegularFileUpTo(path, bytes, UINT64_MAX), platform::FileRead::Unreadable);
        EXPECT_FALSE(platform::ReadRegularFile(path, bytes));
        EXPECT_EQ(platform::OpenRegularFile(path), nullptr);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
    clsCStrings lines;
    ASSERT_TRUE(lines.LoadLines(PathOf("plain.txt")));
    // The last line counts although no newline ends it.
    EXPECT_EQ(lines.Count, 2);
    std::vector<std::uint8_t> bytes;
    // The file has 3 bytes: a limit of 2 is too small, and a limit equal to the size is still
    // allowed.
    EXPECT_EQ(platform::ReadRegularFileUpTo((dir / "plain.txt").string(), bytes, 2), platform::FileRead::TooLarge);
    EXPECT_EQ(platform::ReadRegularFileUpTo((dir / "plain.txt").string(), bytes, 3), platform::FileRead::Ok);
    EXPECT_EQ(bytes.size(), 3u);
}

// FolderLock: one holder at a time; the next one gets it once it is let go.
TEST_F(FileTest, FolderLockHasOneHolderAtATime) {
    auto first = std::make_unique<platform::FolderLock>(dir.string(), 0);
    EXPECT_TRUE(first->Taken());
    // Both locks belong to the same process, so a kind of lock that excludes only other processes
    // would not be enough. The temporary lets go again at the end of the statement.
    EXPECT_FALSE(platform::FolderLock(dir.string(), 20).Taken());
    first.reset();
    EXPECT_TRUE(platform::FolderLock(dir.string(), 0).Taken());
    EXPECT_FALSE(platform::FolderLock((dir / "missing").string(), 0).Taken());
}

// ReplaceFile: the old file stays until the new one is whole, and keeps its
// permissions; a target that is no regular file is refused.
TEST_F(FileTest, ReplaceFileKeepsTheOldFileUntilTheNewOneIsWhole) {
    const std::string target = (dir / "book.vbk").string();
    WriteBytes("book.vbk", {'o', 'l', 'd'});
    // Owner-only rights differ from what a new file usually gets, so the check below notices when
    // they are not carried over.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(platform::ReplaceFile(target, "new!", 4));
    EXPECT_EQ(ReadBytes("book.vbk"), (Bytes{'n', 'e', 'w', '!'}));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    int entries = 0;
    // A temporary file left beside the target would make the count 2.
    for (const auto& e : fs::directory_iterator(dir)) entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 1) << "no temporary file left";
    fs::create_directories(dir / "sub");
    EXPECT_FALSE(platform::ReplaceFile((dir / "sub").string(), "x", 1));
    EXPECT_TRUE(fs::is_directory(dir / "sub"));
    EXPECT_FALSE(platform::ReplaceFile((dir / "missing" / "x").string(), "x", 1));
}

// A link where the file goes is replaced by the file; what it named, a file
// elsewhere or nothing, is left as it was.
TEST_F(FileTest, ReplaceFilePutsTheFileInPlaceOfALink) {
    fs::create_directories(dir / "elsewhere");
    WriteBytes("elsewhere/x", {'o', 'l', 'd'});
    fs::create_symlink(dir / "elsewhere" / "x", dir / "book.vbk");
    fs::create_symlink(dir / "elsewhere" / "none", dir / "dangling.vbk");
    for (const char* name : {"book.vbk", "dangling.vbk"}) {
        const std::string target = (dir / name).string();
        ASSERT_TRUE(platform::MayReplaceAt(target)) << name;
        ASSERT_TRUE(platform::ReplaceFile(target, "new!", 4)) << name;
        // symlink_status looks at the entry itself; status would follow a link and report the file
        // behind it as regular.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target))) << name;
        EXPECT_EQ(ReadBytes(name), (Bytes{'n', 'e', 'w', '!'})) << name;
    }
    EXPECT_EQ(ReadBytes("elsewhere/x"), (Bytes{'o', 'l', 'd'}));
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "elsewhere" / "none")));
    EXPECT_FALSE(platform::MayReplaceAt((dir / "elsewhere").string()));
}

// A disk that fills during the write: false, the old file whole, no
// temporary file left.
TEST_F(FileTest, ReplaceFileOnAFullDiskSaysSoAndKeepsTheOldFile) {
    WriteBytes("book.vbk", {'o', 'l', 'd'});
    // 65536 bytes against a limit of 1024, so the write fails partway and not at its start.
    const std::vector<char> big(1 << 16, 'x');
    {
        // The limit holds for the whole process, so the scope lifts it before the checks, whose
        // report may itself go to a file.
        torvbase::testing::FileSizeLimit full(1024);
        ASSERT_TRUE(full.Set());
        EXPECT_FALSE(platform::ReplaceFile((dir / "book.vbk").string(), big.data(), big.size()));
    }
    EXPECT_EQ(ReadBytes("book.vbk"), (Bytes{'o', 'l', 'd'}));
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir)) entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 1);
}

namespace {

// A writer of temporary files in a program of its own: it holds one beside
// a path until its input ends. Started directly, or by a command (which may
// put it into a namespace of its own) as the command's last arguments.
class TemporaryWriter {
public:
    // With a command, the helper program and the path follow the command's own arguments. Without
    // one the helper is the program itself, so its name is taken off the front again; args must
    // then be empty, or the wrong element would go.
    explicit TemporaryWriter(const std::string& beside, const std::string& command = {},
                             std::vector<std::string> args = {}) {
        args.push_back(VELMORA_HOLD_TEMPORARY);
        args.push_back(beside);
        if (command.empty()) args.erase(args.begin());
        const std::string program = command.empty() ? std::string(VELMORA_HOLD_TEMPORARY) : command;
        started_ = child_.Start(program, args, "") == platform::StartResult::Started;
    }
    // Ends the child also when a failed ASSERT leaves the test before Finish.
    ~TemporaryWriter() { child_.Stop(10000, 2000); }

    // The name of the file it holds, once it says it (empty when it does not
    // within a wide wait; what it said then in said).
    std::string Held(std::string* said = nullptr) {
        std::string out;
        const std::int64_t until = platform::ProcessClockMs() + 60000;
        char buffer[256];
        // Output may come in pieces, so they are joined until a newline shows that the name is
        // complete. A read of 0 bytes just means another turn until the deadline; a negative one
        // ends the loop. A name without its newline is not returned, as it might be cut short.
        while (started_ && out.find('\n') == std::string::npos && platform::ProcessClockMs() < until) {
            const long n = child_.ReadOutput(buffer, sizeof buffer, 200);
            if (n < 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        if (said) *said = out;
        const std::size_t end = out.find('\n');
        return end == std::string::npos ? std::string() : out.substr(0, end);
    }
    // Lets it finish: it closes its file and removes it.
    bool Finish() {
        // The end of its input is the sign for the helper to finish, so this comes before Stop
        // waits for it.
        child_.CloseInput();
        return child_.Stop(30000, 2000);
    }

private:
    platform::ChildProcess child_;
    bool started_ = false;
};

// The process id that a temporary file's name holds (".~<hex>-<pid>-<n>.tmp").
int PidInName(const std::string& path) {
    // Only the file name is searched, as a folder may contain hyphens too. In ".~5eed-123-0.tmp"
    // atoi starts behind the first hyphen and stops at the second, giving 123; without a hyphen
    // the result is 0.
    const std::string name = fs::path(path).filename().string();
    const std::size_t first = name.find('-');
    return first == std::string::npos ? 0 : std::atoi(name.c_str() + first + 1);
}

}  // namespace

// What writes of programs that ended halfway left beside their files goes at
// the first write into the folder: only names of exactly that form, only
// files, and only what no writer holds, whatever process id the name holds.
// A file held by a writer, in another program or in this one, stays.
TEST_F(FileTest, LeftTemporariesThatNoWriterHoldsGoAtTheNextWrite) {
    const std::string own = std::to_string(static_cast<long>(getpid()));
    // 99999999 is above the largest process id Linux hands out. The last two names hold ids of
    // living processes, which must not protect a file that nobody holds.
    const std::vector<std::string> gone = {".~1a2b-99999999-0.tmp", ".~ffffffff-99999999-12.tmp",
                                           ".~1a2b-" + own + "-0.tmp",  // this program's id, not held
                                           ".~1a2b-1-0.tmp"};           // a live process's id, not held
    // Each name but the last misses the form in one place: an added ending, letters that are no
    // hex digits, no leading dot, no last number, an empty hex part.
    const std::vector<std::string> kept = {".~1a2b-99999999-0.tmp.bak", ".~xyz-99999999-0.tmp",
                                           "~1a2b-99999999-0.tmp", ".~1a2b-99999999.tmp",
                                           ".~-99999999-0.tmp", "book.vbk"};
    for (const std::vector<std::string>* names : {&gone, &kept})
        for (const std::string& name : *names) std::ofstream(dir / name) << "x";
    // A folder whose name has the right form; the file in it shows that nothing is removed inside
    // either.
    fs::create_directories(dir / ".~ab-99999999-1.tmp" / "inside");

    const std::string target = (dir / "book.vbk").string();
    const std::string mine = platform::NameBeside(target);
    // The x makes opening fail if the name exists, so the test holds a file it made itself.
    std::FILE* held = platform::OpenFile(mine, "wbx");
    ASSERT_TRUE(held);
    ASSERT_TRUE(platform::HoldTemporary(held, mine));
    TemporaryWriter writer(target);
    const std::string theirs = writer.Held();
    // Waiting for the name ensures that the helper already holds its file when the sweep runs;
    // otherwise the result would depend on timing.
    ASSERT_FALSE(theirs.empty());
    ASSERT_TRUE(fs::exists(theirs));

    // The first replacement in this folder, and so the one that sweeps. The files above were
    // written with plain streams, which remove nothing.
    ASSERT_TRUE(platform::ReplaceFile(target, "new!", 4));
    for (const std::string& name : gone) EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_TRUE(fs::exists(dir / ".~ab-99999999-1.tmp" / "inside"));
    EXPECT_TRUE(fs::exists(mine)) << "held by this program";
    EXPECT_TRUE(fs::exists(theirs)) << "held by another program";
    std::fclose(held);
    EXPECT_TRUE(writer.Finish());
    EXPECT_FALSE(fs::exists(theirs));
}

// A writer in another pid namespace (a container sharing the folder, or a
// program on another machine) holds a file whose name holds an id that is
// no process here: it stays. Needs a pid namespace, which root may make, or
// an ordinary user in a user namespace of their own where the system allows
// it.
TEST_F(FileTest, TemporaryHeldInAnotherPidNamespaceStays) {
    const std::string unshare = platform::ResolveProgram("unshare");
    if (unshare.empty()) GTEST_SKIP() << "unshare is not installed";
    std::vector<std::string> flags;
    std::string refused;
    for (const std::vector<std::string>& candidate :
         {std::vector<std::string>{"--pid", "--fork"}, {"--user", "--map-root-user", "--pid", "--fork"}}) {
        platform::ChildProcess probe;
        std::vector<std::string> args = candidate;
        // The shell prints 1 only if it is the first process of a new namespace, which proves that
        // the flags work here. --fork is needed because unshare itself stays in its old pid
        // namespace and only its children enter the new one.
        args.insert(args.end(), {"/bin/sh", "-c", "echo $$"});
        ASSERT_EQ(probe.Start(unshare, args, ""), platform::StartResult::Started);
        std::string out;
        char buffer[256];
        for (long n = 0; (n = probe.ReadOutput(buffer, sizeof buffer, 30000)) > 0;) out.append(buffer, n);
        probe.Stop(5000, 1000);
        if (out == "1\n") {
            flags = candidate;
            break;
        }
        // Collected for the skip message, so that it tells why each attempt failed.
        refused += out;
    }
    if (flags.empty()) GTEST_SKIP() << "no pid namespace can be made here: " << refused;

    // A pid that no process has here: the writer takes it in its namespace,
    // after as many short children as it takes to reach it.
    int pid = 0;
    // The bound keeps the number of short children the script has to start small.
    for (int candidate = 3; candidate < 5000 && pid == 0; ++candidate)
        if (!platform::ProcessExists(candidate)) pid = candidate;
    if (pid == 0) GTEST_SKIP() << "every pid below 5000 is taken here";
    // The shell is process 1 and each short child takes the next id: for pid 5 the children get 2,
    // 3 and 4, and the writer 5. A background command gets an empty input, so the real one is kept
    // as descriptor 3 and handed back. The last wait keeps the shell alive, since the end of
    // process 1 would kill the writer.
    const std::string script = "exec 3<&0; n=2; while [ $n -lt " + std::to_string(pid) +
                               " ]; do true & wait $!; n=$((n+1)); done; \"$0\" \"$1\" <&3 & wait $!";
    // TemporaryWriter appends the helper and the path, which sh -c passes to the script as $0 and
    // $1.
    flags.insert(flags.end(), {"/bin/sh", "-c", script});

    const std::string target = (dir / "book.vbk").string();
    // Holds the same id as the writer's file but has no holder: one must go and the other stay, so
    // the id cannot be what decides.
    std::ofstream(dir / (".~5eed-" + std::to_string(pid) + "-0.tmp")) << "left by a writer that ended";
    TemporaryWriter writer(target, unshare, flags);
    std::string said;
    const std::string held = writer.Held(&said);
    ASSERT_FALSE(held.empty()) << said;
    ASSERT_TRUE(fs::exists(held));
    EXPECT_EQ(PidInName(held), pid) << held;
    // Asked again because a process may have taken the id since the search; the test would then no
    // longer show what it is for.
    ASSERT_FALSE(platform::ProcessExists(PidInName(held))) << held << ": the test needs an id no process has here";

    ASSERT_TRUE(platform::ReplaceFile(target, "new!", 4));
    EXPECT_TRUE(fs::exists(held)) << "the writer in the other namespace still holds it";
    EXPECT_FALSE(fs::exists(dir / (".~5eed-" + std::to_string(pid) + "-0.tmp")));
    EXPECT_TRUE(writer.Finish());
    EXPECT_FALSE(fs::exists(held));
}
