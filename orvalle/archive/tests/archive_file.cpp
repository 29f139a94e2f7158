// The archive file: header, table records with their rows, backups kept
// under numbered names, and failures that are reported instead of losing the
// old file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "orvalle/archive/archive_file.h"
#include "orvalle/fields/clsfield.h"

using namespace archive_test;
namespace fs = std::filesystem;

namespace {

// Reads the file back: what the writer is specified to produce, item by item.
struct Record {
    // When set, the record held nothing but its marker, and the other members keep their defaults.
    bool skipped = false;
    uint32_t flags = 0;
    std::string name;
    uint32_t fieldCount = 0, rowCount = 0;
    std::string fields, letters;
    // Counts the rows that could be parsed, so a value below rowCount means a damaged row or one
    // written in another layout.
    uint32_t rowsRead = 0;
    uint32_t folder = 0;
    std::string order;
    std::vector<uint32_t> widths;
    uint32_t autoField = 0, autoCounter = 0;
    std::string keys;
};

// The header ends up with eight items: six read at the start, then the table count and the save
// word, which come after the page-array elements.
struct Walked {
    std::vector<uint32_t> header;  // magic .. save word
    std::vector<Record> tables;
    uint32_t end = 0;
    bool atEnd = false;  // nothing after the end marker
};

// Reads strictly forwards, so each item must be consumed even when its value is dropped, or
// everything after it would be misread. A failed read clears ok_ and nothing sets it again, so one
// Ok() at the end covers the whole walk.
class Walker {
public:
    Walker(const fs::path& path, int key) : key_(key) { ok_ = file_.Open(path.c_str(), "rb"); }

    // Seven bits a byte, lowest first, with the high bit set on all but the last. The bytes AC 02
    // give 0x2C + (2 << 7) = 300. The shifts 0 to 28 allow five bytes; a fifth that still has its
    // high bit set is an error.
    bool Int(uint32_t& v) {
        int bytes = 0;
        v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            unsigned char b = 0;
            if (file_.Read(&b, 1) != 1) return ok_ = false;
            v |= static_cast<uint32_t>(b & 0x7F) << shift;
            ++bytes;
            if (!(b & 0x80)) return true;
        }
        return ok_ = false;
    }
    uint32_t Int() {
        uint32_t v = 0;
        Int(v);
        return v;
    }
    // A length, then that many bytes scrambled under the archive's key. A length of zero has no
    // bytes after it.
    std::string Text() {
        const uint32_t n = Int();
        std::string s(n, '\0');
        if (n && file_.Read(s.data(), n) != n) ok_ = false;
        if (n) torvbase::UnscrambleBuffer(key_, s.data(), static_cast<int>(n));
        return s;
    }
    // One row record: "T", id, the fields of the letters, optional tag, 0xAA.
    bool Row(const std::string& letters) {
        unsigned char tag = 0;
        if (file_.Read(&tag, 1) != 1 || tag != 'T') return ok_ = false;
        Int();
        // The fields' values are dropped; reading them through the real field classes moves the
        // file on by exactly what each type takes up. An unknown letter ends the row, as its
        // length can't be known.
        for (char letter : letters) {
            std::unique_ptr<orvalle::clsField> f(orvalle::CreateField(letter));
            if (!f) return ok_ = false;
            f->ReadBinary(key_, file_);
        }
        unsigned char b = 0;
        if (file_.Read(&b, 1) != 1) return ok_ = false;
        // The optional tag brings one number with it, and the end byte has to be read again after
        // it.
        if (b == 0xB0) {
            Int();
            if (file_.Read(&b, 1) != 1) return ok_ = false;
        }
        // A wrong end byte also clears ok_, so the walk stops at this table instead of reading on
        // out of step.
        return b == 0xAA || (ok_ = false);
    }

    Walked All() {
        Walked w;
        for (int i = 0; i < 6; ++i) w.header.push_back(Int());
        // The sixth header item says how many of these there are; a new archive has none.
        for (uint32_t i = 0; i < w.header[5]; ++i) Int();  // page-array elements
        const uint32_t tables = Int();
        w.header.push_back(tables);
        w.header.push_back(Int());
        // Testing ok_ keeps a damaged table count from running the loop on after the file has
        // ended.
        for (uint32_t t = 0; t < tables && ok_; ++t) {
            Record r;
            const uint32_t magic = Int();
            if (magic == orvalle::SkippedTableMarker) {
                r.skipped = true;
                w.tables.push_back(r);
                continue;
            }
            EXPECT_EQ(magic, orvalle::TableRecordMagic);
            r.flags = Int();
            r.name = Text();
            r.fieldCount = Int();
            r.rowCount = Int();
            r.fields = Text();
            r.letters = Text();
            // The bound is tested before Row is called, so no row is read past rowCount, and the
            // first bad row ends the loop uncounted.
            for (uint32_t k = 0; k < r.rowCount && Row(r.letters); ++k) ++r.rowsRead;
            r.folder = Int();
            // The flags decide which of the following parts are present: 0x1 the order, 0x8 the
            // two auto numbers, 0x20 the keys. The widths have no flag and come once for each
            // field.
            if (r.flags & 0x1) r.order = Text();
            for (uint32_t k = 0; k < r.fieldCount; ++k) r.widths.push_back(Int());
            if (r.flags & 0x8) r.autoField = Int(), r.autoCounter = Int();
            if (r.flags & 0x20) r.keys = Text();
            // Texts that the tests don't look at, read only to get past them.
            for (uint32_t bit : {0x40u, 0x80u, 0x200u, 0x400u, 0x800u}) {
                if (r.flags & bit) Text();
            }
            EXPECT_EQ(Int(), orvalle::TableRecordEnd) << r.name;
            w.tables.push_back(r);
        }
        w.end = Int();
        unsigned char extra;
        // One more read has to return nothing; a single byte after the end marker makes this
        // false.
        w.atEnd = ok_ && file_.Read(&extra, 1) == 0;
        return w;
    }
    bool Ok() const { return ok_; }

private:
    torvbase::clsFile file_;
    int key_;
    bool ok_ = false;
};

class ArchiveFile : public ::testing::Test {
protected:
    // The test's name in the path keeps different tests apart when they run side by side. Removing
    // the directory first clears what an interrupted run left, which would otherwise change the
    // backup numbers.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("archive-file-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    clsString PathOf(const std::string& name) const { return (dir / name).c_str(); }
    // A file that can't be opened gives an empty string, so comparing with expected content also
    // fails when the file is missing.
    static std::string Bytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir;
};

TEST_F(ArchiveFile, NewArchiveWritesHeaderAndNineteenSystemTablesInNameOrder) {
    clsArchivio a;
    a.CreateSystemTables();
    ASSERT_TRUE(a.SaveAs(PathOf("test.trv")));
    Walker walker(dir / "test.trv", a.ArchiveKeySetting);
    const Walked w = walker.All();
    ASSERT_TRUE(walker.Ok());
    // In order: magic, version 36, two fixed items, the archive's number, no page-array elements,
    // 19 tables and the save word 1.
    EXPECT_EQ(w.header, (std::vector<uint32_t>{orvalle::ArchiveFileMagic, 36, 0, 1, a.ArchiveNumber(), 0, 19, 1}));
    ASSERT_EQ(w.tables.size(), 19u);
    // Strictly less, so this rules out a repeated name as well as a wrong order.
    for (size_t i = 1; i < w.tables.size(); ++i) EXPECT_LT(w.tables[i - 1].name, w.tables[i].name);
    for (const Record& r : w.tables) {
        EXPECT_FALSE(r.skipped);
        EXPECT_EQ(r.rowsRead, r.rowCount) << r.name;
        EXPECT_TRUE(r.flags & 0x2);
        EXPECT_EQ(r.widths.size(), r.fieldCount);
        if (r.name == "ZSYSMODULI") {
            EXPECT_EQ(r.folder, 3u);
            EXPECT_EQ(r.rowCount, 0u);
        }
        if (r.name == "ZSYSFOLDERS") {
            // The bits match the parts the walker read: order, auto numbers and keys, with 0x2,
            // which every table here has.
            EXPECT_EQ(r.flags, 0x2u | 0x8u | 0x1u | 0x20u);
            EXPECT_EQ(r.order, "Parent,Code");
            EXPECT_EQ(r.keys, "Parent,Code");
            EXPECT_EQ(r.rowCount, 6u);
        }
    }
    EXPECT_EQ(w.end, orvalle::ArchiveEndMarker);
    EXPECT_TRUE(w.atEnd);
    // The file starts with the magic's five bytes and the version byte.
    EXPECT_EQ(Bytes(dir / "test.trv").substr(0, 6), std::string("\xBB\xC5\xA8\x8D\x01\x24"));
}

TEST_F(ArchiveFile, DeletedRowsAreNotCountedAndWidthsOutOfRangeBecome80) {
    clsArchivio a;
    clsTableDefinition def("People", "Code,Name,Note", "LTT", "", "", clsString(), 4, -1, 0, clsString(), "");
    // Values on both sides of the limit: 700 is kept, while 0 and 701 are each written as 80.
    def.FieldWidths.Add(0);
    def.FieldWidths.Add(701);
    def.FieldWidths.Add(700);
    ASSERT_TRUE(a.CreateTable(def));
    for (const char* values : {"1,'ann','x'", "2,'bob','y'", "3,'cy','z'"})
        ASSERT_TRUE(Exec(a, std::string("insert into People(Code,Name,Note) values(") + values + ")"));
    // The row is only marked as deleted in a stored table, so the count written must come from the
    // live rows: two of three.
    ASSERT_TRUE(Exec(a, "delete from People where Code=2"));
    ASSERT_TRUE(a.SaveAs(PathOf("people.trv")));
    Walker walker(dir / "people.trv", a.ArchiveKeySetting);
    const Walked w = walker.All();
    ASSERT_TRUE(walker.Ok());
    const Record* people = nullptr;
    for (const Record& r : w.tables) {
        if (r.name == "People") people = &r;
    }
    ASSERT_NE(people, nullptr);
    EXPECT_EQ(people->rowCount, 2u);
    EXPECT_EQ(people->rowsRead, 2u);
    EXPECT_EQ(people->widths, (std::vector<uint32_t>{80, 80, 700}));
    EXPECT_EQ(people->fields, "Code,Name,Note");
    EXPECT_EQ(people->letters, "LTT");
}

// The extension gives way to ".~0_" and the first free number. A dot in a directory name does not
// count as an extension, and a path where no file exists comes back unchanged, as there is nothing
// to move aside.
TEST_F(ArchiveFile, BackupNames) {
    const struct {
        const char* path;
        std::vector<const char*> existing;
        const char* backup;
    } cases[] = {
        {"test.trv", {"test.trv"}, "test.~0_1"},
        {"test.trv", {"test.trv", "test.~0_1"}, "test.~0_2"},
        {"archive", {"archive"}, "archive.~0_1"},
        {"dir.v2/archive", {"dir.v2/archive"}, "dir.v2/archive.~0_1"},
        {"new.trv", {}, "new.trv"},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty directory, since files of the case before would take up
        // backup numbers.
        fs::remove_all(dir);
        fs::create_directories(dir / "dir.v2");
        for (const char* name : c.existing) std::ofstream(dir / name) << "x";
        EXPECT_EQ(Text(orvalle::BackupFileName(PathOf(c.path), 0)), (dir / c.backup).string()) << c.path;
    }
}

TEST_F(ArchiveFile, RepeatedSavesKeepNumberedBackups) {
    clsArchivio a;
    std::ofstream(dir / "test.trv") << "old archive";
    // The first save moves the old text to ~0_1, the second moves the first save to ~0_2, and the
    // third moves the second to ~0_3. The third stays at test.trv, so there is no ~0_4.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(a.SaveAs(PathOf("test.trv")));
    EXPECT_EQ(Bytes(dir / "test.~0_1"), "old archive");
    EXPECT_TRUE(fs::exists(dir / "test.~0_2"));
    EXPECT_TRUE(fs::exists(dir / "test.~0_3"));
    EXPECT_FALSE(fs::exists(dir / "test.~0_4"));
    Walker walker(dir / "test.trv", a.ArchiveKeySetting);
    EXPECT_EQ(walker.All().end, orvalle::ArchiveEndMarker);
}

// The first link dangles and the second leads to a real file. Writing through them would create
// the one or overwrite the other, so both targets are checked after the save.
TEST_F(ArchiveFile, LinkAtThePathIsReplacedNeverFollowed) {
    fs::create_directories(dir / "elsewhere");
    std::ofstream(dir / "elsewhere" / "kept") << "outside";
    const struct {
        const char* target;  // what the link at test.trv points to
    } cases[] = {{"elsewhere/missing"}, {"elsewhere/kept"}};
    for (const auto& c : cases) {
        fs::remove(dir / "test.trv");
        // Frees the first backup number again, so that the second case also finds its link at
        // ~0_1. Removing a link leaves its target alone.
        fs::remove(dir / "test.~0_1");
        fs::create_symlink(dir / c.target, dir / "test.trv");
        clsArchivio a;
        ASSERT_TRUE(a.SaveAs(PathOf("test.trv"))) << c.target;
        // symlink_status looks at the entry itself; status would follow a link and accept a
        // regular file at its end.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "test.trv"))) << c.target;
        EXPECT_EQ(Walker(dir / "test.trv", a.ArchiveKeySetting).All().end, orvalle::ArchiveEndMarker) << c.target;
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "test.~0_1"))) << c.target;  // the old entry, kept
        EXPECT_FALSE(fs::exists(dir / "elsewhere" / "missing")) << c.target;
        EXPECT_EQ(Bytes(dir / "elsewhere" / "kept"), "outside") << c.target;
    }
    // No file of the save is left behind.
    int files = 0;
    // rfind with position 0 tests only the start of the name, so ".~..." counts but the backup
    // "test.~0_1" does not.
    for (const auto& e : fs::directory_iterator(dir)) files += e.path().filename().string().rfind(".~", 0) == 0;
    EXPECT_EQ(files, 0);
}

TEST_F(ArchiveFile, OldFileThatCannotBeMovedAsideIsKeptAndNothingWritten) {
    // A name without "." whose backup name would be longer than a file name may be.
    const std::string name(252, 'a');
    std::ofstream(dir / name) << "keep me";
    clsArchivio a;
    EXPECT_FALSE(a.SaveAs(PathOf(name)));
    EXPECT_EQ(Bytes(dir / name), "keep me");
}

TEST_F(ArchiveFile, FailedWriteIsReported) {
    // On Linux this device can be opened, but each write to it fails for lack of space, which
    // brings about a full disk without filling one.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    clsArchivio a;
    EXPECT_FALSE(a.SaveAs("/dev/full"));
    EXPECT_TRUE(fs::exists("/dev/full"));  // a device is never moved aside
}

TEST_F(ArchiveFile, EmptyPathWritesNothing) {
    clsArchivio a;
    EXPECT_FALSE(a.SaveAs(""));
}

}  // namespace

// A save that a killed program left halfway leaves its temporary file; the
// next save into the folder removes it, and leaves no file of its own.
TEST_F(ArchiveFile, SaveRemovesTheTemporaryFileOfAnEndedProgram) {
    std::ofstream(dir / ".~5eed-99999999-3.tmp") << "half an archive";
    clsArchivio a;
    ASSERT_TRUE(a.SaveAs(PathOf("test.trv")));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // The whole listing is compared: the leftover is gone, no new temporary file remains, and
    // there is no backup because test.trv did not exist before.
    EXPECT_EQ(names, std::vector<std::string>{"test.trv"});
    EXPECT_EQ(Walker(dir / "test.trv", a.ArchiveKeySetting).All().end, orvalle::ArchiveEndMarker);
}
