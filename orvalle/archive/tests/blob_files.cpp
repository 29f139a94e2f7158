// Blob files named from the archive number and the blob id, scrambled under
// the blob's CryptCode, and the message log of the last 101 lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "archive_fixture.h"

using namespace archive_test;
namespace fs = std::filesystem;

namespace {

// Works inside a directory of its own because blob files and the log are written under relative
// names, which would otherwise land wherever the tests were started.
class BlobFiles : public ::testing::Test {
protected:
    void SetUp() override {
        old = fs::current_path();
        dir = fs::temp_directory_path() /
              ("blob-files-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override {
        // Must come before the removal, since some systems refuse to delete the current directory.
        fs::current_path(old);
        fs::remove_all(dir);
    }
    static std::string Bytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The blobs row of that id as the current row of a result.
    int BlobRow(clsArchivio& a, int id, int cryptCode) {
        // The result stays open, and the caller closes the handle.
        Exec(a, "insert into ZSYSBLOBS(idBlob,Type,FileName,CryptCode,BlobID) values(" + std::to_string(id) +
                    ",0,'f'," + std::to_string(cryptCode) + ",0)");
        return a.Execute(("select * from ZSYSBLOBS where idBlob=" + std::to_string(id)).c_str(), 0);
    }
    fs::path old, dir;
};

TEST_F(BlobFiles, FileNameIsArchiveNumberAndIdInHex) {
    clsArchivio a;
    const std::string number = Text(a.ArchiveNumberText());
    ASSERT_EQ(number.size(), 8u);
    EXPECT_EQ(number.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // 26 is 0x1A, padded to eight digits. The largest id below fills all eight, which shows that
    // it is treated as unsigned.
    EXPECT_EQ(Text(a.BlobFileName(26)), number + "_0000001A.blb");
    EXPECT_EQ(Text(a.BlobFileName(0xFFFFFFFFu)), number + "_FFFFFFFF.blb");
    a.SetBlobFolder("blobs");
    EXPECT_EQ(Text(a.BlobFileName(0)), "blobs/" + number + "_00000000.blb");
}

TEST_F(BlobFiles, SaveAndLoadWithAndWithoutScrambling) {
    // Zero means the content is stored as it is; a negative code has to scramble and restore just
    // as a positive one does.
    for (int crypt : {0, 7, -3}) {
        clsArchivio a;
        const int h = BlobRow(a, 26, crypt);
        ASSERT_GE(h, 0);
        // Refers to the row set behind the handle, so it may be used only until CloseHandle.
        clsRowSet& rows = *a.GetRows(h);
        orvalle::clsBlob blob{26, "blob content \x01\xFF"};
        ASSERT_TRUE(a.SaveBlob(rows, blob));
        ASSERT_TRUE(a.SaveBlob(rows, blob));  // twice: the caller's content is not scrambled in place
        EXPECT_EQ(Text(blob.Content), "blob content \x01\xFF");
        const std::string onDisk = Bytes(Text(a.BlobFileName(26)));
        if (crypt == 0) {
            EXPECT_EQ(onDisk, "blob content \x01\xFF");
        } else {
            EXPECT_NE(onDisk, "blob content \x01\xFF") << crypt;
        }
        // The old text makes sure that loading replaces the content instead of adding to it or
        // leaving it.
        orvalle::clsBlob loaded{26, "stale"};
        ASSERT_TRUE(a.LoadBlob(rows, loaded));
        EXPECT_EQ(Text(loaded.Content), "blob content \x01\xFF") << crypt;
        a.CloseHandle(h);
    }
}

TEST_F(BlobFiles, MissingFileAndDeletion) {
    clsArchivio a;
    const int h = BlobRow(a, 5, 0);
    clsRowSet& rows = *a.GetRows(h);
    orvalle::clsBlob blob{5, "x"};
    // A failed load also empties the content, so the "x" is gone and the SaveBlob further down
    // writes an empty blob, which still makes a file for DeleteBlob to remove.
    EXPECT_FALSE(a.LoadBlob(rows, blob));
    EXPECT_EQ(Text(blob.Content), "");
    EXPECT_FALSE(a.DeleteBlob(rows));  // no file: the row stays
    EXPECT_EQ(Rows(a, "select idBlob from ZSYSBLOBS where idBlob=5"), "5");
    ASSERT_TRUE(a.SaveBlob(rows, blob));
    EXPECT_TRUE(a.DeleteBlob(rows));
    EXPECT_FALSE(fs::exists(Text(a.BlobFileName(5))));
    a.CloseHandle(h);
}

TEST_F(BlobFiles, LogKeepsTheLast101LinesEachEndedByCrLf) {
    clsArchivio a;
    for (int i = 1; i <= 150; ++i) a.Log(clsString(i));
    std::string expected;
    // Of 150 lines the last 101 remain, 150 - 101 + 1 = 50 being the first. The file must match
    // them exactly, so older lines have to leave the file as well as the list in memory.
    for (int i = 50; i <= 150; ++i) expected += std::to_string(i) + "\r\n";
    EXPECT_EQ(Bytes("orvalle_log.txt"), expected);
    EXPECT_EQ(a.LogLines().GetCount(), 101);
}

}  // namespace
