/*
 * Checks a formula column from four sides: as a field object, as a reader that publishes row
 * values, as bytes in a file, and as a name in a where clause. Each test gets a fresh archive
 * whose table F holds three rows. The formula text, the stored text and the result text are
 * separate, and most checks show which of them a call touches.
 */
#include <filesystem>
#include <fstream>
#include <iterator>

#include "archive_fixture.h"
#include "orvalle/fields/clsformulafield.h"

using namespace archive_test;
using orvalle::clsField;
using orvalle::clsTFormulaField;

namespace {

// A table with a formula column "Total" (its formula from the definition).
struct FormulaField : ::testing::Test {
    clsArchivio archive;
    clsRowSet* table = nullptr;
    void SetUp() override {
        clsTableDefinition d("F", "Code,Total", "L=", "", "", clsString(), 1, -1, 0, clsString(), "");
        d.Formulas.Set("Total", "F.Code*2");
        ASSERT_TRUE(archive.CreateTable(d));
        table = archive.LookupTable("F");
        // Codes are 10, 11 and 12, so a value read later tells which row it came from: 12 can only
        // be row 2.
        for (int i = 0; i < 3; ++i) table->AddDataRow()->SetFieldInt(0, 10 + i, 0);
    }
};

}  // namespace

TEST_F(FormulaField, HoldsItsFormulaAndReadsEmpty) {
    clsField* f = table->RowAt(0)->FieldAt(1);
    auto* formula = dynamic_cast<clsTFormulaField<clsString>*>(f);
    ASSERT_NE(formula, nullptr);
    EXPECT_EQ(Text(formula->Formula()), "F.Code*2");
    EXPECT_EQ(f->Count(), 1);
    // The caller owns the variant and deletes it, as it does the clone and the created field
    // below.
    torvbase::clsVariant* v = f->NewVariant(0);
    EXPECT_NE(dynamic_cast<torvbase::clsVariantString*>(v), nullptr);
    delete v;

    f->SetInt(5, 0);  // typed setters leave it unchanged
    EXPECT_EQ(Text(f->AsText(0)), "");
    EXPECT_EQ(Text(formula->StoredText()), "");
    f->SetText("x", 0);
    EXPECT_EQ(Text(formula->StoredText()), "x");
    EXPECT_EQ(Text(f->AsText(0)), "");  // getters read the result text
    // The clone is a plain field that carries the stored text, so it reads "x" where the formula
    // field reads empty.
    clsField* copy = f->Clone();
    EXPECT_EQ(dynamic_cast<clsTFormulaField<clsString>*>(copy), nullptr);
    EXPECT_EQ(Text(copy->AsText(0)), "x");
    // A text field compares with the formula field's (empty) result.
    clsField* text = orvalle::CreateField('T');
    EXPECT_EQ(text->Compare(f), 0);
    text->SetText("a", 0);
    EXPECT_EQ(text->Compare(f), 1);
    delete text;
    delete copy;
}

TEST_F(FormulaField, ReadingPublishesTheCurrentRow) {
    table->SetCurrentRow(2);
    // The read is of row 0 while the current row is 2; the 2 and 12 below show that the current
    // row is published, not the row read.
    table->RowAt(0)->GetFieldText(1, 0);
    clsString result;
    EXPECT_EQ(archive.ComputeFormula("F.$ROW_INDEX", result, false, false), 0);
    EXPECT_EQ(Text(result), "2");
    EXPECT_EQ(archive.ComputeFormula("F.Code", result, false, false), 0);
    EXPECT_EQ(Text(result), "12");
    EXPECT_NE(archive.ComputeFormula("F.Total", result, false, false), 0);  // formula fields are not published

    // With a null first argument the text is empty, although the formula is "1".
    const clsTFormulaField<clsString> orphan(nullptr, "1");
    EXPECT_EQ(Text(orphan.AsText(0)), "");
}

TEST_F(FormulaField, FileFormIsTheFormula) {
    const auto dir = std::filesystem::path(VELMORA_BINARY_DIR) / "tmp" / "formula_field";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "f.bin").string();
    clsTFormulaField<clsString> f(nullptr, "A+1");
    torvbase::clsFile out;
    ASSERT_TRUE(out.Open(path.c_str(), "wb"));
    f.WriteBinary(0, out);
    out.Close();
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A length byte, then the text. The literal is split because "\x03A" would take the A as a hex
    // digit.
    EXPECT_EQ(bytes, std::string("\x03"
                                 "A+1"));

    clsTFormulaField<clsString> back(nullptr, "");
    torvbase::clsFile file;
    ASSERT_TRUE(file.Open(path.c_str(), "rb"));
    back.ReadBinary(0, file);
    EXPECT_EQ(Text(back.Formula()), "A+1");
    file.Close();
    back.ReadBinary(0, file);  // a closed file empties the formula
    EXPECT_EQ(Text(back.Formula()), "");

    // The failed read left the formula empty, so "A+1" must come from the file, read with the key
    // that wrote it.
    const int key = 77;
    ASSERT_TRUE(out.Open(path.c_str(), "wb"));
    f.WriteBinary(key, out);
    out.Close();
    ASSERT_TRUE(file.Open(path.c_str(), "rb"));
    back.ReadBinary(key, file);
    EXPECT_EQ(Text(back.Formula()), "A+1");
    std::filesystem::remove_all(dir);
}

TEST_F(FormulaField, WhereClausesSkipFormulaVariables) {
    // A formula column reads as empty text in a where clause.
    EXPECT_EQ(Rows(archive, "select Code from F where Total=''"), "10;11;12");
    // Codes differ, so one fixed value could match at most one row; all three match.
    EXPECT_EQ(Rows(archive, "select Code from F where Code={F.Code}"), "10;11;12");
}
