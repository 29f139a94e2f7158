/*
 * Sends clsVariant values through a real file on disk and checks that closed or damaged files are
 * refused. The first test writes records back to back with one shared work buffer, checks the byte
 * counts against the file size, then reads the records in the same order. The second gives
 * hand-made bytes to one reader at a time.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "torvbase/clsfile.h"
#include "torvbase/clsvariant.h"
#include "torvbase/tests/test_text.h"

using namespace torvbase;

namespace {

using torvbase::testing::Str;

std::string TempPath(const char* name) { return std::string(VELMORA_BINARY_DIR) + "/variant_files_" + name; }

// Binary mode keeps each byte as stored; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the bytes are written out before the
// caller reopens the path.
void WriteAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

}  // namespace

TEST(VariantFiles, WriteThenReadEveryClass) {
    const std::string path = TempPath("all.bin");
    std::vector<std::unique_ptr<clsVariant>> values;
    values.push_back(std::make_unique<clsVariantBool>(true));
    values.push_back(std::make_unique<clsVariantInt>(258));
    values.push_back(std::make_unique<clsVariantInt64>(-5000000000LL));
    values.push_back(std::make_unique<clsVariantUInt64>(18446744073709551615ULL));
    values.push_back(std::make_unique<clsVariantDouble>(-0.25));
    values.push_back(std::make_unique<clsVariantString>(std::string(300, 'q').c_str()));
    values.push_back(std::make_unique<clsVariantString>(""));
    values.push_back(std::make_unique<clsVariantCurrency>(clsCurrency(-98765, 4)));
    values.push_back(std::make_unique<clsVariantDateTime>(clsDateTime(2021, 3, 2, 8, 5, 7250)));

    clsFile out;
    ASSERT_TRUE(out.Open(clsString(path.c_str()), "wb"));
    clsString work;
    int total = 0;
    for (const auto& v : values) {
        const int n = v->WriteToFile(out, work);
        EXPECT_GT(n, 0) << v->GetType();
        // The work buffer ends up holding just this record, not the ones before it, so its length
        // equals the returned count.
        EXPECT_EQ(n, work.Length());
        total += n;
    }
    out.Close();
    EXPECT_EQ(static_cast<int>(ReadAll(path).size()), total);
    // The explicit length 5 keeps the zero bytes: tag B, then true as the four-byte value 1, low
    // byte first.
    EXPECT_EQ(ReadAll(path).substr(0, 5), std::string("B\x01\x00\x00\x00", 5));

    clsFile in;
    ASSERT_TRUE(in.Open(clsString(path.c_str()), "rb"));
    for (const auto& v : values) {
        std::unique_ptr<clsVariant> back(v->Clone());
        // The clone supplies a reader of the right class; clearing it means the value has to come
        // from the file.
        back->SetNull();
        ASSERT_TRUE(back->ReadFromFile(in, work)) << v->GetType();
        EXPECT_EQ(back->Compare(*v), 0) << v->GetType();
        EXPECT_EQ(Str(back->AsString()), Str(v->AsString()));
    }
    clsVariantInt past;
    EXPECT_FALSE(past.ReadFromFile(in, work));  // end of the file
    std::remove(path.c_str());
}

TEST(VariantFiles, FailuresAreReported) {
    clsFile closed;
    clsString work;
    clsVariantInt i(5);
    EXPECT_EQ(i.WriteToFile(closed, work), 0);  // nothing written: no byte count
    EXPECT_FALSE(i.ReadFromFile(closed, work));

    struct Case {
        std::string bytes;
        std::unique_ptr<clsVariant> reader;
    };
    const std::string path = TempPath("bad.bin");
    // The text literal is split because \x05ab would be read as a single hex escape. The last row
    // has the currency tag and eight bytes of units but lacks the four bytes of decimals.
    Case cases[] = {
        {std::string("C\x01\x02", 3), std::make_unique<clsVariantInt>(9)},  // value cut short
        {std::string("M\x01\x05"
                     "ab",
                     5),
         std::make_unique<clsVariantString>("x")},                                                  // text cut short
        {std::string("M\x03\xff\xff\xff", 5), std::make_unique<clsVariantString>("x")},             // length above the limit
        {std::string("D\x01\x00\x00\x00\x00\x00\x00\x00", 9), std::make_unique<clsVariantInt>(9)},  // other tag
        {std::string("N\x01\x00\x00\x00\x00\x00\x00\x00", 9), std::make_unique<clsVariantCurrency>()},
    };
    for (Case& c : cases) {
        WriteAll(path, c.bytes);
        clsFile in;
        ASSERT_TRUE(in.Open(clsString(path.c_str()), "rb"));
        EXPECT_FALSE(c.reader->ReadFromFile(in, work)) << c.reader->GetType();
        // A failed text read must also drop the old value, here "x".
        if (c.reader->GetType() == 'M') {
            EXPECT_EQ(Str(c.reader->AsString()), "");
        }
    }
    std::remove(path.c_str());
}
