/*
 * Checks the archive through its integer handles: how they are given out and reused, how cursors
 * move, and what a bad handle returns. Stored tables and query results share one numbering, with
 * the nineteen system tables at 0 to 18 and results after them. A result stays open until
 * CloseHandle, so several tests depend on what was opened before. The later tests start from the
 * fixture's table T with its four rows and also follow row values into the formula parser.
 */
#include "archive_fixture.h"
#include "orvalle/parser/variabili.h"

using namespace archive_test;

TEST(Archive, UsersAndSystemTables) {
    clsArchivio a;
    EXPECT_EQ(a.UserCount(), 2);
    ASSERT_NE(a.SystemUser(), nullptr);
    EXPECT_EQ(a.SystemUser()->Index(), 0);
    EXPECT_EQ(a.CurrentUser()->Index(), 1);
    EXPECT_EQ(Text(a.ArchiveNumberText()).size(), 8u);

    torvbase::clsStrings names;
    a.ListTables(names);
    EXPECT_EQ(names.GetCount(), 19);
    for (const char* name : {"ZSYSOPTIONS", "ZSYSVARS", "ZSYST_CELLS", "ZSYSFILES"})
        EXPECT_GE(names.IndexOfString(name), 0) << name;

    EXPECT_EQ(Rows(a, "select Code,Name,Parent from ZSYSFOLDERS"),
              "1|Tables|0;2|User|1;3|Application|1;4|System|1;5|ZSYSCOPY|4;6|ZSYSTRASH|4");
    EXPECT_EQ(Rows(a, "select * from ZSYSOPTIONS"), "BACKUP_ON_SAVING|true");
    EXPECT_EQ(Rows(a, "select * from ZSYSVARS"), "");
    // The tables are already there from the constructor, so this second call must not add the
    // default rows again.
    a.CreateSystemTables();
    EXPECT_EQ(a.GetRowCount(a.Execute("select * from ZSYSFOLDERS", 0)), 6);

    EXPECT_EQ(Text(a.GetFolderPath("ZSYSVARS")), "Tables.System");
    EXPECT_EQ(Text(a.GetFolderPath("ZSYSMODULI")), "Tables.Application");
    EXPECT_EQ(Text(a.GetFolderPath("Missing")), "");
    EXPECT_FALSE(a.CreateTable(clsTableDefinition("ZSYSVARS", "A", "T", "", "", clsString(), 1, -1, -1, clsString(), "")));
    // The lookup ignores case and drops the carriage return, so this finds ZSYSVARS.
    EXPECT_NE(a.LookupTable("zsys\rvars"), nullptr);
    EXPECT_EQ(a.LookupTable("ZSYS_NONE"), nullptr);
}

TEST(Archive, FolderCycleEnds) {
    clsArchivio a;
    // Tables now has System as its parent, which gives the loop 4, 1, 4. The walk stops when 4
    // comes up again, and the path is the same as without the loop.
    ASSERT_TRUE(Exec(a, "update ZSYSFOLDERS set Parent=4 where Code=1"));
    EXPECT_EQ(Text(a.GetFolderPath("ZSYSVARS")), "Tables.System");
    a.InsertFolder("O'Neil", 7, 1);
    EXPECT_EQ(Rows(a, "select Name from ZSYSFOLDERS where Code=7"), "O'Neil");
}

TEST(Archive, LoadVariables) {
    clsArchivio a;
    // Inserted straight into the table, so X reaches the parser only through the LoadVariables
    // call below.
    ASSERT_TRUE(Exec(a, "insert into ZSYSVARS(Name,Value)values('X','5')"));
    EXPECT_TRUE(a.LoadVariables());
    orvalle::clsVariabili* scope = a.CurrentUser()->GetScope(0);
    ASSERT_NE(scope, nullptr);
    for (const char* name : {"X", "CR", "LF", "CRLF", "TAB", "NULL"}) EXPECT_GE(scope->Find(name), 0) << name;
    clsString result;
    EXPECT_EQ(a.ComputeFormula("X", result, false, false), 0);
    EXPECT_EQ(Text(result), "5");
}

TEST(Archive, HandleNumbering) {
    clsArchivio a;
    const int first = a.Execute("select * from ZSYSVARS", 0);
    EXPECT_EQ(first, 19);
    EXPECT_TRUE(a.CloseHandle(first));
    EXPECT_EQ(a.Execute("select * from ZSYSVARS", 0), 19);
    EXPECT_EQ(a.Execute("select * from ZSYSVARS", 0), 20);
    // Leaves a gap below the open handle 20. The next result gets 21, so a gap is not filled while
    // a higher handle is open.
    EXPECT_TRUE(a.CloseHandle(19));
    EXPECT_EQ(a.Execute("select * from ZSYSVARS", 0), 21);
    EXPECT_TRUE(a.CloseHandle(21));
    // Closing the last open result drops the free places at the end together, including the gap at
    // 19, and the count returns to the stored tables alone.
    EXPECT_TRUE(a.CloseHandle(20));
    EXPECT_EQ(a.HandleCount(), 19);   // every result closed
    EXPECT_EQ(a.Execute("", 0), 19);  // an empty text is an empty result

    // A statement that can't be parsed must leave no row set behind, so the counter is compared
    // before and after.
    const int sqlCount = orvalle::SqlRowSetCount;
    EXPECT_EQ(a.Execute("xselect", 0), -1);
    EXPECT_EQ(orvalle::SqlRowSetCount, sqlCount);
    // Stored tables keep their handles.
    EXPECT_FALSE(a.CloseHandle(0));
    EXPECT_FALSE(a.CloseHandle(18));
    // Handle 1 is ZSYSFOLDERS, still there with its six default rows.
    EXPECT_EQ(a.GetRowCount(1), 6);
}

TEST(Archive, InvalidHandlesGiveNeutralValues) {
    clsArchivio a;
    // Below the range, just past the last stored table, and far outside.
    for (int h : {-1, 19, 500}) {
        EXPECT_FALSE(a.CloseHandle(h));
        EXPECT_EQ(a.GetRowCount(h), -1);
        EXPECT_TRUE(a.IsEof(h));
        EXPECT_EQ(a.MoveFirst(h), -1);
        EXPECT_EQ(a.MoveNext(h), -1);
        EXPECT_EQ(a.MoveTo(h, 0), -1);
        EXPECT_EQ(a.AddRow(h), -1);
        EXPECT_EQ(a.InsertRow(h, 0), -1);
        EXPECT_EQ(a.GetFieldIndex(h, "Name"), -1);
        EXPECT_EQ(Text(a.GetFieldText(h, 0)), "");
        EXPECT_EQ(Text(a.GetFieldTextByName(h, "Name")), "");
        EXPECT_EQ(a.GetFieldIntByName(h, "Code"), 0);
        EXPECT_EQ(a.SetRowVariables(h, "p"), -1);
        EXPECT_EQ(a.FindRowInRange(h, "A", "B", clsString("1")), -1);
        EXPECT_EQ(a.DuplicateHandle(h), -1);
    }
    EXPECT_EQ(a.QueryInt("select Code from Missing"), 0);
}

using Handles = ArchiveWithTable;

TEST_F(Handles, CursorMoves) {
    const int h = archive.Execute("select * from T where Code<6", 0);
    ASSERT_EQ(archive.GetRowCount(h), 3);
    // The results tell the two ends apart: -2 past the last row, -1 for a bad negative position.
    // The -3 below is accepted and keeps the current row, 1, as the MoveNext to 2 after it shows.
    EXPECT_EQ(archive.MoveTo(h, 5), -2);
    EXPECT_EQ(archive.MoveTo(h, -7), -1);
    EXPECT_EQ(archive.MoveTo(h, 1), 1);
    EXPECT_EQ(archive.MoveTo(h, -3), 1);
    EXPECT_EQ(archive.MoveNext(h), 2);
    EXPECT_EQ(archive.MoveNext(h), -2);
    EXPECT_TRUE(archive.IsEof(h));
    EXPECT_EQ(archive.MoveFirst(h), 0);
    EXPECT_EQ(Text(archive.GetFieldTextByName(h, "Name")), "ab");
    EXPECT_EQ(archive.GetFieldIntByName(h, "Code"), 1);
    EXPECT_EQ(archive.QueryInt("select Code from T where Code>4"), 5);

    // Inserts row 0 of the result once more: the copy becomes row 3 of the result and is also
    // added at the end of the stored table T.
    const int added = archive.InsertRow(h, 0);
    EXPECT_EQ(added, 3);
    EXPECT_EQ(Table(archive, "T"), "1|ab|1.5;3|cd|2;5|abe|0.5;7|x y|10;1|ab|1.5");

    const int copy = archive.DuplicateHandle(h);
    ASSERT_GE(copy, 0);
    EXPECT_EQ(archive.GetRowCount(copy), 4);
    EXPECT_TRUE(archive.CloseHandle(copy));
    EXPECT_TRUE(archive.CloseHandle(h));
}

TEST_F(Handles, FindRowInRangeReadsTheValueAsTheFieldsType) {
    ASSERT_TRUE(MakeTable(archive, "Ranges", "X,Y,Name", "LLT"));
    ASSERT_TRUE(Exec(archive, "insert into Ranges(X,Y,Name)values(1,9,'low')"));
    ASSERT_TRUE(Exec(archive, "insert into Ranges(X,Y,Name)values(10,20,'high')"));
    const int h = archive.Execute("select * from Ranges", 0);
    // As text, "12" would lie between "1" and "9" and match row 0; only a comparison as numbers
    // gives row 1, from 10 to 20. The 9 below shows that the upper bound belongs to the range.
    EXPECT_EQ(archive.FindRowInRange(h, "X", "Y", clsString("12")), 1);
    EXPECT_EQ(archive.FindRowInRange(h, "X", "Y", clsString("9")), 0);
    EXPECT_EQ(archive.FindRowInRange(h, "X", "Y", clsString("30")), -2);
    archive.CloseHandle(h);
}

TEST_F(Handles, RowVariables) {
    const int h = archive.Execute("select * from T", 0);
    archive.MoveTo(h, 2);
    // Uses the cursor's row, 2, which holds 'abe'. The result 3 matches the table's three fields,
    // so $ROW_INDEX is not counted.
    EXPECT_EQ(archive.SetRowVariables(h, "T"), 3);
    clsString result;
    EXPECT_EQ(archive.ComputeFormula("T.Name", result, false, false), 0);
    EXPECT_EQ(Text(result), "abe");
    EXPECT_EQ(archive.ComputeFormula("T.$ROW_INDEX", result, false, false), 0);
    EXPECT_EQ(Text(result), "2");
    // An empty prefix gives plain names without a dot, and the explicit row 1 is used although the
    // cursor is on row 2, so Code is 3.
    archive.GetRows(h)->SetRowVariables("", 1);
    EXPECT_EQ(archive.ComputeFormula("Code", result, false, false), 0);
    EXPECT_EQ(Text(result), "3");
    EXPECT_EQ(archive.GetRows(h)->AnyRowMatchesFormula("0"), 0);
    EXPECT_EQ(archive.GetRows(h)->AnyRowMatchesFormula("1"), 1);
    archive.CloseHandle(h);
}
