/*
 * Pins down how a clsRowSet keeps its rows: slots that can be marked or emptied, a cursor that
 * walks them, sorting, searching, self-numbering columns and links between columns. Each test
 * builds its own clsArchivio, so the ids and counters it checks start fresh. Tables are made with
 * MakeTable, filled by statements or AddDataRow, and reached through LookupTable; results from
 * Execute are reached by their handle and closed again with CloseHandle.
 */
#include "archive_fixture.h"

using namespace archive_test;

TEST(RowSets, CursorOnEmptyAndRemoveFlag) {
    clsArchivio a;
    ASSERT_TRUE(MakeTable(a, "E", "Code", "L"));
    clsRowSet* e = a.LookupTable("E");
    EXPECT_TRUE(e->IsEof());
    EXPECT_EQ(e->MoveNext(), -2);
    EXPECT_EQ(e->MoveNext(), -2);
    EXPECT_TRUE(e->OrderBy("Code"));
    EXPECT_EQ(e->GetCurrentRow(), 0);
    EXPECT_FALSE(e->DeleteRow(0));

    for (int i = 0; i < 4; ++i) e->AddDataRow()->SetFieldInt(0, i, 0);
    // With RemoveFlag set a delete empties the slot instead of marking the row. Deleting slot 1
    // leaves four slots so that later rows keep their index, while deleting slot 3 cuts the tail
    // and leaves three.
    e->Definition().RemoveFlag = 1;
    EXPECT_TRUE(e->DeleteRow(1));
    EXPECT_EQ(e->RowAt(1), nullptr);
    EXPECT_EQ(e->RowCount(), 4);
    EXPECT_EQ(e->RowAt(2)->GetFieldInt(0, 0), 2);
    e->SetCurrentRow(0);
    // The cursor steps over the empty slot: from 0 it lands on 2.
    EXPECT_EQ(e->MoveNext(), 2);
    EXPECT_TRUE(e->DeleteRow(3));
    EXPECT_EQ(e->RowCount(), 3);
    EXPECT_TRUE(e->DeleteRow(77));
}

TEST(RowSets, OrderByLists) {
    clsArchivio a;
    ASSERT_TRUE(MakeTable(a, "S", "Name,Code", "TL"));
    for (const char* v : {"'b',1", "'a',2", "'b',3", "'a',1"})
        ASSERT_TRUE(Exec(a, std::string("insert into S(Name,Code)values(") + v + ")"));
    struct Case {
        const char* order;
        const char* rows;
    };
    const Case cases[] = {
        {"Name desc,Code", "b|1;b|3;a|1;a|2"},
        {"Name DESC,Code desc", "b|3;b|1;a|2;a|1"},
        {"Name asc,Code", "a|1;a|2;b|1;b|3"},
        {"Code,Name", "a|1;b|1;a|2;b|3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rows(a, std::string("select * from S order by ") + c.order), c.rows) << c.order;
    clsRowSet* s = a.LookupTable("S");
    EXPECT_FALSE(s->OrderBy("Nope"));
}

TEST(RowSets, SearchRowsAndAutoNumbers) {
    clsArchivio a;
    ASSERT_TRUE(MakeTable(a, "N", "id,Name", "LT", 0));
    ASSERT_TRUE(Exec(a, "insert into N(Name)values('x')"));
    ASSERT_TRUE(Exec(a, "insert into N(Name)values('y')"));
    EXPECT_EQ(Rows(a, "select * from N"), "1|x;2|y");
    clsRowSet* n = a.LookupTable("N");

    torvbase::clsStrings values;
    values.AddText("y");
    values.AddText("missing");
    torvbase::clsCInts hits;
    // False means that at least one value was not found, yet the hits for the others are filled
    // in. A hit is a row id, not a slot index.
    EXPECT_FALSE(n->SearchRows("Name", values, hits, torvbase::CompareEqual));
    ASSERT_EQ(hits.Count, 1);
    EXPECT_EQ(static_cast<uint32_t>(hits.GetAt(0)), n->RowAt(1)->GetRowId());
    n->RowAt(1)->SetMarked();
    torvbase::clsStrings onlyY;
    onlyY.AddText("y");
    EXPECT_FALSE(n->SearchRows("", onlyY, hits, torvbase::CompareEqual));  // marked rows are skipped

    // A row added through a result is made in the table with its next number.
    const int h = a.Execute("select Name from N", 0);
    const int added = a.AddRow(h);
    EXPECT_EQ(added, a.GetRowCount(h) - 1);
    EXPECT_EQ(a.GetRows(h)->GetCurrentRow(), added);
    EXPECT_EQ(n->RowCount(), 3);
    EXPECT_EQ(n->RowAt(2)->GetFieldInt(0, 0), 3);
    a.CloseHandle(h);
}

TEST(RowSets, LinkedFieldsAndColumns) {
    clsArchivio a;
    const int h = a.Execute("select * from ZSYST_CELLS", 0);
    const auto& linked = a.GetRows(h)->LinkedFields();
    const int at = linked.IndexOfString("idSheet");
    ASSERT_GE(at, 0);
    const orvalle::clsLinkedField* f = linked.GetItemAt(at);
    EXPECT_EQ(Text(f->TableName), "ZSYST_SHEETS");
    EXPECT_EQ(Text(f->KeyField), "idSheet");
    EXPECT_EQ(Text(f->DescriptionField), "Name");
    const orvalle::clsLinkedField* type = linked.GetItemAt(linked.IndexOfString("Type"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(Text(type->ValueList), "'0':'text'|'1':'currency'|'2':'date'|'3':'decimal'|'4':'integer'");
    a.CloseHandle(h);

    // The text from "?" up to ":" is the condition on the key, and its own "=" does not end it.
    // What follows ":" names the described column.
    const orvalle::clsLinkedField keyed(nullptr, "Code=ZSYSFOLDERS.Code?Parent=1:Name");
    EXPECT_EQ(Text(keyed.KeyField), "Code");
    EXPECT_EQ(Text(keyed.KeyCondition), "Parent=1");
    EXPECT_EQ(Text(keyed.DescriptionField), "Name");

    ASSERT_TRUE(MakeTable(a, "C", "A", "L"));
    clsRowSet* c = a.LookupTable("C");
    c->AddDataRow();
    EXPECT_EQ(c->AddColumn("B", 'T'), 1);
    // Names clash whatever their letter case, so "b" is refused beside "B". The earlier call also
    // gave the existing row its second field.
    EXPECT_EQ(c->AddColumn("b", 'T'), -1);
    EXPECT_EQ(c->RowAt(0)->GetFieldCount(), 2);
    EXPECT_FALSE(c->ApplyDefinition(clsTableDefinition()  // letters that do not match
                                    = [] {
                                          clsTableDefinition d;
                                          d.FieldNames.AddText("x");
                                          return d;
                                      }()));
}
