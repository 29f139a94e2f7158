/*
 * Checks how a table definition is built from its text form and how it behaves when searched,
 * extended, renamed and copied. The constructor parses columns, type letters and descriptors
 * together and leaves an empty definition when they do not fit. Later calls work by column
 * position, so names, letters and widths have to stay aligned.
 */
#include <gtest/gtest.h>

#include "orvalle/archive/clstabledefinition.h"

using orvalle::clsTableDefinition;
using torvbase::clsString;

namespace {

// Varies only what the tests look at. The fourth and fifth arguments, the key fields and the order
// text, are both "Name" even when the columns have no such name.
clsTableDefinition Make(const char* columns, const char* letters, const char* descriptors = "") {
    return clsTableDefinition("T", columns, letters, "Name", "Name", clsString(), 4, -1, -1, clsString(),
                              descriptors);
}

std::string Text(const clsString& s) { return std::string(s.CharPtr(0), static_cast<size_t>(s.Length())); }

std::string Fields(const clsTableDefinition& d) {
    clsString out;
    return Text(d.GetFieldList(out));
}

}  // namespace

TEST(TableDefinition, DefineBuildsNamesLettersAndAutoNumber) {
    struct Case {
        const char* columns;
        const char* letters;
        const char* fields;  // empty: the definition was reset
        const char* typeLetters;
        int autoField;
    };
    // A letter in brackets after the name serves a column that has none in the letters text:
    // "A,B(F)" with "L" gives "LF". "(+)" makes the column an auto number of type L. One column
    // left without a letter resets the whole definition, and empty brackets are simply part of the
    // name.
    const Case cases[] = {
        {"Name,Value", "TT", "Name,Value", "TT", -1},
        {"Name,Value", "T", "", "", -1},
        {"Code(+),Name", "", "", "", -1},
        {"Code(+),Name(T)", "", "Code,Name", "LT", 0},
        {"Name()", "T", "Name()", "T", -1},
        {" Code , Name ", "LT", "Code,Name", "LT", -1},
        {"A,B(F)", "L", "A,B", "LF", -1},
    };
    for (const Case& c : cases) {
        const clsTableDefinition d = Make(c.columns, c.letters);
        SCOPED_TRACE(c.columns);
        EXPECT_EQ(Fields(d), c.fields);
        EXPECT_EQ(Text(d.TypeLetters), c.typeLetters);
        EXPECT_EQ(d.AutoNumberField, c.autoField);
        if (*c.fields == '\0') {
            // A constructor cannot return a failure, so the empty table name is how a caller
            // recognises a refused definition.
            EXPECT_TRUE(d.TableName.IsEmpty());
            EXPECT_EQ(d.FieldCount(), 0);
        } else {
            EXPECT_EQ(Text(d.TableName), "T");
        }
    }
}

TEST(TableDefinition, InlineDescriptorsAndDescriptorText) {
    // Inside the brackets the letter comes first and the descriptor follows the "=", up to the
    // closing bracket.
    const clsTableDefinition kind = Make("Kind(L=|'0':'no'|'1':'yes')", "");
    EXPECT_EQ(Text(kind.TypeLetters), "L");
    EXPECT_EQ(Text(kind.Descriptors.Get("Kind")), "|'0':'no'|'1':'yes'");

    const clsTableDefinition styles =
        Make("Align,Bold", "LL", "Align=|'0':'predefined'|'1':'left'|'2':'center'|'3':'right',Bold=|'0':'normal'|'1':'bold'");
    ASSERT_EQ(styles.Descriptors.GetCount(), 2);
    EXPECT_EQ(Text(styles.Descriptors.Get("Align")), "|'0':'predefined'|'1':'left'|'2':'center'|'3':'right'");
    EXPECT_EQ(Text(styles.Descriptors.Get("Bold")), "|'0':'normal'|'1':'bold'");

    clsString out;
    const clsTableDefinition link = Make("idStyle,Name", "LT", "idStyle=ZSYST_STYLES.idStyle:Name");
    EXPECT_EQ(Text(link.GetDescriptorsText(out)), "idStyle=ZSYST_STYLES.idStyle:Name");
    EXPECT_EQ(Text(Make("A", "T").GetDescriptorsText(out)), "");
    // Items without a name or a descriptor are skipped.
    EXPECT_EQ(Make("A", "T", "=x,A=,B=y").Descriptors.GetCount(), 1);
}

TEST(TableDefinition, FindFieldWithAliases) {
    const clsTableDefinition plain = Make("Name,Valore,NuovoValore", "TTT");
    const clsTableDefinition onlyValue = Make("Name,Valore", "TT");
    struct Case {
        const clsTableDefinition* d;
        const char* name;
        int index;
    };
    // Case is ignored. A name starting with "@1" finds NuovoValore and "@2" finds Valore; without
    // NuovoValore, "@1" and a bare "@" fall back to Valore. With neither column the alias finds
    // nothing.
    const Case cases[] = {
        {&plain, "NAME", 0},
        {&plain, "@1x", 2},
        {&plain, "@2", 1},
        {&onlyValue, "@1", 1},
        {&onlyValue, "@", 1},
        {&plain, "Missing", -1},
        {&plain, "", -1},
        {&plain, "valore", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.d->FindField(c.name), c.index) << c.name;
    EXPECT_EQ(Make("Name", "T").FindField("@1"), -1);
}

TEST(TableDefinition, AddFieldPrefixAndTexts) {
    clsTableDefinition d("T", "Order,Name", "LT", "", "Order,Name", clsString(), 4, -1, -1, clsString(), "");
    // A name that differs only in letter case is a duplicate: -1 comes back and nothing is added.
    // Otherwise the result is the new column's index.
    EXPECT_EQ(d.AddField("name", 'T'), -1);
    EXPECT_EQ(d.AddField("Code", 'L'), 2);
    EXPECT_EQ(Text(d.TypeLetters), "LTL");
    EXPECT_EQ(d.FieldWidth(2), 80);
    // A position past the last column gets the default width of 80 instead of failing.
    EXPECT_EQ(d.FieldWidth(7), 80);

    // The prefix also goes into each name of the order text, which would otherwise no longer match
    // the columns. Empty key fields stay empty and do not turn into a lone "T.".
    d.AddPrefix("T.");
    EXPECT_EQ(Fields(d), "T.Order,T.Name,T.Code");
    EXPECT_EQ(Text(d.OrderText), "T.Order,T.Name");
    EXPECT_TRUE(d.KeyFields.IsEmpty());
    EXPECT_EQ(d.FindField("t.name"), 1);

    d.Formulas.Set("A", "1+1");
    d.Formulas.Set("B", "2");
    clsString out;
    EXPECT_EQ(Text(d.GetFormulasText(out)), "A=1+1\rB=2");
}

TEST(TableDefinition, CopyKeepsWidthPositions) {
    clsTableDefinition d = Make("A,B,C", "TTT");
    d.FieldWidths.SetAt(0, new int(10));
    d.FieldWidths.SetAt(2, new int(30));  // entry 1 stays missing
    // The gap must survive the copy. If the copy closed it up, the 30 would move to position 1 and
    // column C would fall back to 80.
    const clsTableDefinition copy = d;
    EXPECT_EQ(copy.FieldWidth(0), 10);
    EXPECT_EQ(copy.FieldWidth(1), 80);
    EXPECT_EQ(copy.FieldWidth(2), 30);
    EXPECT_EQ(Fields(copy), "A,B,C");
}
