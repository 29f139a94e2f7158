/*
 * Checks single rows: their flags, field edits, conditions, line and binary forms, and the
 * references through which results show them. The RowTest fixture makes table R and a folder for
 * the test; rows come from AddDataRow and are left to their table. Binary records go through that
 * folder: WriteBinary makes the files, and ReadBinary takes them back into other rows.
 */
#include <filesystem>
#include <fstream>
#include <iterator>

#include "archive_fixture.h"
#include "orvalle/archive/whereprogram.h"
#include "orvalle/fields/clstfield.h"

using namespace archive_test;
using orvalle::clsRow;
using orvalle::clsRowData;
using torvbase::clsFile;

namespace {

struct RowTest : ::testing::Test {
    clsArchivio archive;
    clsRowSet* table = nullptr;
    std::filesystem::path dir;

    void SetUp() override {
        ASSERT_TRUE(MakeTable(archive, "R", "Code,Name,Note", "LTT"));
        table = archive.LookupTable("R");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder carries the test's name, so tests running side by side do not share files;
        // removing it first clears what an aborted run left behind.
        dir = std::filesystem::path(VELMORA_BINARY_DIR) / "tmp" / (std::string("rows_") + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string Bytes(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

}  // namespace

TEST_F(RowTest, NewRowFromDefinition) {
    const int before = archive.IdCounter();
    clsRow* row = table->AddDataRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetFieldCount(), 3);
    EXPECT_EQ(Text(row->GetFieldText(0, 0)), "0");
    EXPECT_EQ(Text(row->GetFieldText(1, 0)), "");
    EXPECT_TRUE(row->IsModified());
    EXPECT_EQ(row->GetRowId(), static_cast<uint32_t>(before + 1));
    // Missing fields: neutral values, setters change nothing.
    EXPECT_EQ(row->FieldAt(3), nullptr);
    EXPECT_EQ(row->GetFieldInt(7, 0), 0);
    EXPECT_EQ(row->CompareField(-1, row->FieldAt(0)), -1);
    row->SetFieldText(9, "x", 0);
    EXPECT_EQ(row->GetFieldWidth(5), 80);
    EXPECT_THROW(row->GetField(), const char*);
}

TEST_F(RowTest, Flags) {
    clsRow* row = table->AddDataRow();
    // Clearing the modified flag between the steps shows that each following call raises it by
    // itself.
    row->ClearModified();
    row->SetDeleted();
    EXPECT_TRUE(row->IsModified());
    row->ClearModified();
    row->Undelete();
    EXPECT_FALSE(row->IsDeleted());
    EXPECT_TRUE(row->IsModified());
    row->ClearModified();
    row->SetMarked();
    EXPECT_TRUE(row->IsMarked());
    EXPECT_TRUE(row->IsModified());
    row->ClearMarked();
    EXPECT_FALSE(row->IsMarked());
}

TEST_F(RowTest, RecordBytes) {
    ASSERT_TRUE(MakeTable(archive, "I", "Code", "L"));
    clsRow* row = archive.LookupTable("I")->AddDataRow();
    // 300 takes two bytes in the record, seven bits each with the low part first: 300 & 127 is
    // 0x2C, with the continue bit 0xAC, and 300 >> 7 is 2. An id below 128 would fit in one byte.
    row->SetRowId(300);
    row->SetFieldInt(0, 5, 0);

    clsFile file;
    // The field is written alone first, so the expected records can be built around its bytes
    // without fixing the field's own encoding here.
    ASSERT_TRUE(file.Open((dir / "field").string().c_str(), "wb"));
    row->FieldAt(0)->WriteBinary(0, file);
    file.Close();
    const std::string field = Bytes(dir / "field");

    const auto write = [&](const char* name, bool writeDeleted) {
        clsFile f;
        EXPECT_TRUE(f.Open((dir / name).string().c_str(), "wb"));
        EXPECT_TRUE(row->WriteBinary(0, f, writeDeleted));
        f.Close();
        return Bytes(dir / name);
    };
    // A live record is a start byte, the id, the fields and the end byte 0xAA; a tag goes in front
    // of the end byte. A deleted record stops after the id.
    EXPECT_EQ(write("live", false), std::string("\x54\xAC\x02") + field + "\xAA");
    row->SetTag(2);
    EXPECT_EQ(write("tagged", false), std::string("\x54\xAC\x02") + field + "\xB0\x02\xAA");
    row->SetDeleted();
    EXPECT_EQ(write("gone", false), "");
    EXPECT_EQ(write("deleted", true), "\x45\xAC\x02");

    // Reading back.
    clsFile in;
    ASSERT_TRUE(in.Open((dir / "tagged").string().c_str(), "rb"));
    clsRow* copy = archive.LookupTable("I")->AddDataRow();
    EXPECT_TRUE(copy->ReadBinary(0, in, false));
    EXPECT_EQ(copy->GetRowId(), 300u);
    EXPECT_EQ(copy->GetFieldInt(0, 0), 5);
    EXPECT_EQ(copy->GetTag(), 2u);
    // The counter may not stay below an id in use, or a row made later would get the same one.
    EXPECT_GE(archive.IdCounter(), 300);
    in.Close();

    ASSERT_TRUE(in.Open((dir / "deleted").string().c_str(), "rb"));
    clsRow* dead = archive.LookupTable("I")->AddDataRow();
    EXPECT_TRUE(dead->ReadBinary(0, in, false));
    EXPECT_TRUE(dead->IsDeleted());
    // A deleted record carries no fields, so the new row keeps its starting 0.
    EXPECT_EQ(dead->GetFieldInt(0, 0), 0);
    in.Close();

    std::ofstream(dir / "noid", std::ios::binary) << std::string("\x55") + field + "\xAA";
    ASSERT_TRUE(in.Open((dir / "noid").string().c_str(), "rb"));
    clsRow* plain = archive.LookupTable("I")->AddDataRow();
    const uint32_t id = plain->GetRowId();
    EXPECT_TRUE(plain->ReadBinary(0, in, false));
    // Start byte 0x55 announces a record without an id, and the row keeps the one it got when it
    // was made.
    EXPECT_EQ(plain->GetRowId(), id);
    EXPECT_EQ(plain->GetFieldInt(0, 0), 5);
    in.Close();

    std::ofstream(dir / "bad", std::ios::binary) << std::string("\x54\x05") + field + "\x00";
    ASSERT_TRUE(in.Open((dir / "bad").string().c_str(), "rb"));
    EXPECT_FALSE(plain->ReadBinary(0, in, false));  // no end byte
    in.Close();

    clsString buffer;
    EXPECT_TRUE(copy->AppendBinary(buffer, 0));
    EXPECT_EQ(static_cast<unsigned char>(*buffer.CharPtr(0)), 0x54);
    EXPECT_EQ(static_cast<unsigned char>(*buffer.CharPtr(buffer.Length() - 1)), 0xAA);
}

TEST_F(RowTest, LinesAndTexts) {
    clsRow* row = table->AddDataRow();
    // Pieces are split at tabs, and an empty piece still counts: it leaves field 1 empty and lets
    // "z" reach field 2.
    EXPECT_TRUE(row->SetFromLine("4\t\tz", false, "", false, nullptr, -1));
    EXPECT_EQ(row->GetFieldInt(0, 0), 4);
    EXPECT_EQ(Text(row->GetFieldText(1, 0)), "");
    EXPECT_EQ(Text(row->GetFieldText(2, 0)), "z");

    row->SetFieldInt(0, 9, 0);
    row->SetFromLine("0\ta", false, "", false, nullptr, 0);  // skip 0: "0" keeps the value
    EXPECT_EQ(row->GetFieldInt(0, 0), 9);
    EXPECT_EQ(Text(row->GetFieldText(1, 0)), "a");
    EXPECT_EQ(Text(row->GetFieldText(2, 0)), "");  // fewer pieces than fields

    clsString line;
    row->SetFieldText(2, "q", 0);
    EXPECT_TRUE(row->GetAsLine(line, false, 1, ""));
    EXPECT_NE(Text(line).find(';'), std::string::npos);
    // Mode 2 succeeds with an empty line and drops the text the previous call left in it.
    EXPECT_TRUE(row->GetAsLine(line, false, 2, ""));
    EXPECT_EQ(Text(line), "");

    torvbase::clsCStrings texts;
    EXPECT_EQ(row->GetTexts(texts), 3);
    EXPECT_EQ(Text(texts.GetAt(0)), "9");
    EXPECT_TRUE(row->MatchTexts(texts));
    texts.SetAt(1, new clsString("other"));
    EXPECT_FALSE(row->MatchTexts(texts));
}

TEST_F(RowTest, TestCondition) {
    ASSERT_TRUE(MakeTable(archive, "C", "A,B,S,U", "LLTT"));
    clsRow* row = archive.LookupTable("C")->AddDataRow();
    row->SetFieldInt(0, 3, 0);
    row->SetFieldInt(1, 3, 0);
    row->SetFieldText(2, "Hello World ", 0);
    row->SetFieldText(3, "HELLO WORLD", 0);
    using namespace orvalle::where;
    // a and b are field indexes of the same row. Index 7 does not exist: Always holds even so,
    // while Equal fails. The text modes hold although S and U differ in letter case and in a
    // trailing blank.
    struct Case {
        int a, b;
        uint32_t options;
        bool holds;
    };
    const Case cases[] = {
        {0, 1, Equal, true},
        {0, 1, Equal | Negate, false},
        {0, 1, Less, false},
        {0, 1, Less | Equal, true},
        {0, 7, Always, true},
        {0, 7, Equal, false},
        {2, 3, TextMode, true},
        {2, 3, TextMode | Less, true},
        {3, 2, TextMode | Greater, true},
        {2, 3, TextMode | Negate, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(row->TestCondition(c.a, c.b, c.options, nullptr), c.holds) << c.a << "," << c.b << "," << c.options;
}

TEST_F(RowTest, FieldListEdits) {
    clsRow* row = table->AddDataRow();
    for (int i = 0; i < 3; ++i) row->SetFieldText(i, clsString(i + 1), 0);
    const auto order = [&] {
        return Text(row->GetFieldText(0, 0)) + Text(row->GetFieldText(1, 0)) + Text(row->GetFieldText(2, 0));
    };
    // Moving takes the field out and closes the gap before it goes in again: 123 with field 0
    // moved to place 2 becomes 231. A move to its own place and an index past the end are refused.
    EXPECT_TRUE(row->MoveField(0, 2));
    EXPECT_EQ(order(), "231");
    EXPECT_TRUE(row->MoveField(2, 0));
    EXPECT_EQ(order(), "123");
    EXPECT_TRUE(row->SwapFields(0, 2));
    EXPECT_EQ(order(), "321");
    EXPECT_FALSE(row->MoveField(1, 1));
    EXPECT_FALSE(row->SwapFields(0, 3));
    EXPECT_TRUE(row->RemoveField(0));
    EXPECT_EQ(row->GetFieldCount(), 2);
    EXPECT_FALSE(row->RemoveField(5));
}

TEST_F(RowTest, TextSignatureAndCopy) {
    clsRow* row = table->AddDataRow();
    row->SetFieldText(1, "single", 0);
    EXPECT_EQ(row->TextSignature(1), 0u);
    row->SetFieldText(1, "x ab", 0);
    EXPECT_EQ(row->TextSignature(1), 1u << 9);  // (2*'a') ^ (4*'b') = 330, 330 & 31 = 10 -> bit 9
    EXPECT_EQ(row->TextSignature(8), 0u);

    clsRow* other = table->AddDataRow();
    other->SetFieldText(1, "copied", 0);
    clsRow* target = table->AddDataRow();
    EXPECT_TRUE(target->CopyFrom(other, 0, true));
    EXPECT_EQ(Text(target->GetFieldText(1, 0)), "copied");
    EXPECT_EQ(target->GetRowId(), other->GetRowId());
    other->SetDeleted();
    target->SetFieldText(1, "kept", 0);
    // Copying a deleted row passes on the deletion but not the fields, so the text set just before
    // stays.
    EXPECT_TRUE(target->CopyFrom(other, 0, false));
    EXPECT_TRUE(target->IsDeleted());
    EXPECT_EQ(Text(target->GetFieldText(1, 0)), "kept");
}

TEST_F(RowTest, ReferencesShowTheTableThroughTheColumnMap) {
    clsRow* data = table->AddDataRow();
    data->SetFieldInt(0, 4, 0);
    data->SetFieldText(1, "n", 0);
    data->SetFieldText(2, "note", 0);
    const int h = archive.Execute("select Note,Code from R", 0);
    ASSERT_GE(h, 0);
    clsRowSet* result = archive.GetRows(h);
    clsRow* ref = result->RowAt(0);
    EXPECT_EQ(Text(ref->GetFieldText(0, 0)), "note");
    EXPECT_EQ(Text(ref->GetFieldText(1, 0)), "4");
    // The select maps result column 0 to table field 2 and column 1 to field 0; a third column has
    // no entry and gives null. GetFieldCount still reports the three fields of the row behind it,
    // so a loop up to that count meets null fields.
    EXPECT_EQ(ref->FieldAt(2), nullptr);
    ref->SetFieldInt(1, 8, 0);
    EXPECT_EQ(data->GetFieldInt(0, 0), 8);
    EXPECT_EQ(ref->RawFieldCount(), 3);
    EXPECT_EQ(ref->GetFieldCount(), 3);
    EXPECT_EQ(ref->GetRowId(), data->GetRowId());

    const int all = archive.Execute("select * from R", 0);
    clsRow* second = archive.GetRows(all)->RowAt(0);
    // Two results refer to the same data row, so they share its identity, and a deletion made
    // through one shows in the other and in the table.
    EXPECT_EQ(second->GetIdentity(), ref->GetIdentity());
    second->SetDeleted();
    EXPECT_TRUE(ref->IsDeleted());
    EXPECT_TRUE(data->IsDeleted());
    archive.CloseHandle(h);
    archive.CloseHandle(all);
    EXPECT_EQ(Text(data->GetFieldText(2, 0)), "note");  // closing the results leaves the table row
    EXPECT_THROW(orvalle::clsRowReference(nullptr, nullptr), const char*);
}
