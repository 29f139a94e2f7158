/*
 * Runs SQL statements against small tables and compares the outcome with text: fields parted by
 * "|", rows by ";", and "ERR" where the statement failed. Rows and Table read back, Exec reports
 * whether a statement ran, and Execute gives a handle that leads to the result's rows until
 * CloseHandle. Selects from one table give references to its rows, so edits and deletions show on
 * both sides; joins give new rows of their own. Many tests change their tables as they go, so the
 * order of statements within a test matters.
 */
#include "archive_fixture.h"

using namespace archive_test;

using SqlSelect = ArchiveWithTable;

TEST_F(SqlSelect, WhereOrderAndColumns) {
    struct Case {
        const char* statement;
        const char* rows;
    };
    // T holds the four rows of the first case. "#" asks whether the field contains the text, "#<"
    // whether it begins with it and "#>" whether it ends with it. A list such as 1;5;7 matches
    // each of its values. For xor, row 1 meets both sides and drops out, while row 5 meets just
    // the second and stays. An order list names result columns, so Price fails where Code alone is
    // selected.
    const Case cases[] = {
        {"select * from T", "1|ab|1.5;3|cd|2;5|abe|0.5;7|x y|10"},
        {"select*from T where Code>3", "5|abe|0.5;7|x y|10"},
        {"select Name,Code from T where Code>3 order by Name desc", "x y|7;abe|5"},
        {"select T.Name from T where Code=1", "ab"},
        {"select count(*) as Code from T where Code<3", "1"},
        {"select Code from T where Code=1;5;7", "1;5;7"},
        {"select Code from T where Code=1:5", ""},
        {"select Code from T where Code!=1 and Code<>7", "3;5"},
        {"select Code from T where Code==1", "1;3;5;7"},
        {"select Code from T where Name#'ab'", "1;5"},
        {"select Code from T where Name#<'a'", "1;5"},
        {"select Code from T where Name#>'e'", "5"},
        {"select Code from T where Code=1 or Code=3 and Price>1", "1;3"},
        {"select Code from T where Code=1 xor Name#'ab'", "5"},
        {"select Code from T where 'x y'=Name", "7"},
        {"select Code from T where -1<Code and Code<=3", "1;3"},
        {"select Code from T where Name=\"x y\"", "7"},
        {"select Code,Price from T where Price>=2 order by Price", "3|2;7|10"},
        {"select Code from T order by Price", "ERR"},  // the order names result columns
        {"select Code,Name from T order by Name", "1|ab;5|abe;3|cd;7|x y"},
        {"select a,,b from T", "ERR"},
        {"select ,a from T", "ERR"},
        {"select Code,Name, from T where Code=3", "3|cd"},
        {"select * from Missing", "ERR"},
        {"select Missing from T", "ERR"},
        {"select * from T where Missing=1", "ERR"},
        {"select * from T where Code=", "ERR"},
        {"select * from T where Code 1", "ERR"},
        {"select * from T order by Missing", "ERR"},
        // A clause swallowed by another, or a join text without a join, fails.
        {"select * from T order by Name where Code=1", "ERR"},
        {"select * from T where Code=1 where Code=3", "ERR"},
        {"xselect * from T", "ERR"},
    };
    for (const Case& c : cases) EXPECT_EQ(Rows(archive, c.statement), c.rows) << c.statement;
}

TEST_F(SqlSelect, FirstOnlyMode) {
    // Mode 1 stops at the first match, but just for a where clause without an order: sorting needs
    // each match first, and a select without a condition returns the whole table.
    EXPECT_EQ(Rows(archive, "select Code from T where Code>1", 1), "3");
    EXPECT_EQ(Rows(archive, "select Code from T where Code>1 order by Code desc", 1), "7;5;3");
    EXPECT_EQ(Rows(archive, "select Code from T", 1), "1;3;5;7");
}

TEST_F(SqlSelect, ResultRowsAreLiveReferences) {
    const int h = archive.Execute("select Name,Code from T where Code=3", 0);
    ASSERT_GE(h, 0);
    clsRowSet* rows = archive.GetRows(h);
    EXPECT_EQ(rows->GetCurrentRow(), 0);
    rows->RowAt(0)->SetFieldInt(1, 30, 0);  // result column 1 is table field 0
    // The edit went to the table's row, so closing the result does not undo it.
    EXPECT_TRUE(archive.CloseHandle(h));
    EXPECT_EQ(Rows(archive, "select Code from T where Name='cd'"), "30");
}

TEST_F(SqlSelect, FormulaConstantIsComputedPerRow) {
    EXPECT_EQ(Rows(archive, "select Code from T where Code={2+1}"), "3");
    // {T.Price*2} gives 3, 4, 1 and 20 for the four rows; 1, 3 and 7 are below their own limit and
    // 5 is not.
    EXPECT_EQ(Rows(archive, "select Code from T where Code<{T.Price*2}"), "1;3;7");
}

using SqlModify = ArchiveWithTable;

TEST_F(SqlModify, Insert) {
    // Two quotes inside a text stand for one. Price is not named, so the row keeps the 0 of a new
    // field.
    EXPECT_TRUE(Exec(archive, "insert into T(Code,Name)values(8,'O''Brien')"));
    EXPECT_EQ(Rows(archive, "select Name,Price from T where Code=8"), "O'Brien|0");
    // A value too few leaves the last named field as new, and a value too many is ignored. NULL
    // gives an empty text.
    EXPECT_TRUE(Exec(archive, "insert into T(Code,Name)values(9)"));
    EXPECT_TRUE(Exec(archive, "insert into T(Code)values(10,11)"));
    EXPECT_TRUE(Exec(archive, "insert into T(Name,Code)values(NULL,12)"));
    EXPECT_EQ(Rows(archive, "select Code,Name from T where Code>8"), "9|;10|;12|");
    EXPECT_FALSE(Exec(archive, "insert into T values(1,2)"));
    EXPECT_FALSE(Exec(archive, "insert into Missing(a)values(1)"));

    const int before = archive.IdCounter();
    // DummyROWID is no column of T: its value becomes the row's id, and the counter must not stay
    // below it, or a later row could get the same id. The insert also makes the new row the
    // current one.
    EXPECT_TRUE(Exec(archive, "insert into T(DummyROWID,Code)values(500000,13)"));
    EXPECT_GE(archive.IdCounter(), 500000);
    EXPECT_GT(500000, before);
    clsRowSet* t = archive.LookupTable("T");
    EXPECT_EQ(t->RowAt(t->GetCurrentRow())->GetRowId(), 500000u);
}

TEST_F(SqlModify, IdCounterStopsAtTheLargestId) {
    const struct {
        const char* first;  // the id the first insert asks for
        bool firstTaken;
        bool laterTaken;  // plain inserts after it still get ids
    } cases[] = {
        {"2147483000", true, true},
        {"2147483647", true, false},
        {"99999999999", true, false},  // read as the largest id
        {"-5", false, false},          // outside the range: refused, the counter not raised
    };
    for (const auto& c : cases) {
        clsArchivio a;
        ASSERT_TRUE(MakeTable(a, "T", "Code,Name", "LT"));
        const int before = a.IdCounter();
        EXPECT_EQ(Exec(a, std::string("insert into T(DummyROWID,Code)values(") + c.first + ",1)"), c.firstTaken)
            << c.first;
        if (!c.firstTaken) {
            // The statement itself may take a few ids although its row is refused, so the counter
            // gets a small margin instead of an exact value.
            EXPECT_LT(a.IdCounter(), before + 10) << c.first;
            EXPECT_EQ(Table(a, "T"), "") << c.first;
            continue;
        }
        // Statement results take ids too, so fewer rows than ids are left.
        int later = 0;
        while (later < 1000 && Exec(a, "insert into T(Code)values(2)")) ++later;
        // From 2147483000 there are 647 ids up to the largest one. Fewer than 1000 inserts can
        // succeed, so the loop has to end by a refusal and not by its own limit.
        EXPECT_LT(later, 1000) << c.first;
        EXPECT_EQ(later > 0, c.laterTaken) << c.first;
        EXPECT_EQ(a.IdCounter(), clsArchivio::MaxId) << c.first;
        // The range is used up: every further row is refused and nothing wraps.
        EXPECT_FALSE(Exec(a, "insert into T(Code)values(3)")) << c.first;
        EXPECT_LT(a.AddRow(a.Execute("select * from T", 0)), 0) << c.first;
        EXPECT_EQ(a.IdCounter(), clsArchivio::MaxId) << c.first;
        clsRowSet* t = a.LookupTable("T");
        for (int r = 0; r < t->RowCount(); ++r) EXPECT_GT(t->RowAt(r)->GetRowId(), 0u) << c.first;
        EXPECT_EQ(t->RowCount(), 1 + later) << c.first;
        // Reading goes on.
        EXPECT_EQ(Rows(a, "select Code from T where Code=1"), "1") << c.first;
    }
}

TEST_F(SqlModify, Update) {
    const int h = archive.Execute("update T set Code=Code+1 where Code>3", 0);
    ASSERT_GE(h, 0);
    // The result of an update holds the rows it changed: 5 and 7 have become 6 and 8.
    EXPECT_EQ(archive.GetRowCount(h), 2);
    archive.CloseHandle(h);
    EXPECT_EQ(Table(archive, "T"), "1|ab|1.5;3|cd|2;6|abe|0.5;8|x y|10");

    // The assignments run from left to right on the same row. Code goes from 1 to 2 first, and
    // Name then reads the new 2.
    EXPECT_TRUE(Exec(archive, "update T set Code=Code+1,Name=Code where Code=1"));
    EXPECT_EQ(Rows(archive, "select Code,Name from T where Code=2"), "2|2");

    EXPECT_TRUE(Exec(archive, "update T set Price=1 order by Name"));
    EXPECT_EQ(Rows(archive, "select Price from T"), "1;1;1;1");

    // Only the rows the where clause names change.
    EXPECT_TRUE(Exec(archive, "update T set Code=0 where 'cd'=Name"));
    EXPECT_EQ(Rows(archive, "select Code from T"), "2;0;6;8");
}

TEST_F(SqlModify, UpdateThatCannotBeReadChangesNothing) {
    // The whole table is compared afterwards, since a statement with a valid Code=1 in front of
    // the faulty part must not leave that assignment done.
    const std::string before = Table(archive, "T");
    for (const char* statement : {
             "update T set Code=1 where Code=3 order by Name",  // where before order by
             "update T set Code=1 where Missing=1",
             "update T set Code=1 where Code=",
             "update T set Code=1,,Name=2",
             "update Missing set Code=1",
             "update T set Code=(1+ where Code=3",  // formula error
         })
        EXPECT_FALSE(Exec(archive, statement)) << statement;
    EXPECT_EQ(Table(archive, "T"), before);
}

TEST_F(SqlModify, TextAfterTheStatementIsRefusedAndNothingRuns) {
    const std::string before = Table(archive, "T");
    // Even a lone ";" at the end is refused. If the first part ran before the rest was read, the
    // table would differ although the call failed.
    for (const char* statement : {
             "insert into T(Code,Name)values(9,'x'); delete from T",
             "insert into T(Code,Name)values(9,'x') x",
             "insert into T(Code,Name)values(9,'x');",
             "insert into T(Code,Name)values(9,F(1),2)",
             "select * from T; delete from T",
             "update T set Code=1; delete from T",
             "update T set Code=1 where Code=3; delete from T",
             "delete from T where Code=1; delete from T",
             "delete from T; delete from T",
         })
        EXPECT_FALSE(Exec(archive, statement)) << statement;
    EXPECT_EQ(Table(archive, "T"), before);
    // An update with "order by" before "where" changes only the rows chosen.
    ASSERT_TRUE(Exec(archive, "update T set Code=4 order by Name where Code=3"));
    EXPECT_EQ(Table(archive, "T"), "1|ab|1.5;4|cd|2;5|abe|0.5;7|x y|10");
}

TEST_F(SqlModify, Delete) {
    const int h = archive.Execute("delete from T where Code=1", 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(archive.GetRowCount(h), 0);
    archive.CloseHandle(h);
    EXPECT_EQ(Rows(archive, "select Code from T"), "3;5;7");
    clsRowSet* t = archive.LookupTable("T");
    EXPECT_EQ(t->RowCount(), 4);  // marked deleted, not removed
    EXPECT_TRUE(t->RowAt(0)->IsDeleted());

    EXPECT_TRUE(Exec(archive, "delete from T where 'x y'=Name"));
    EXPECT_EQ(Rows(archive, "select Code from T"), "3;5");

    // A delete takes neither an order nor a word after the table name. An ignored piece of text
    // here could delete more rows than meant, so each of these must fail.
    for (const char* statement : {"delete from T where Missing=1", "delete from T order by Name where Code=3",
                                  "delete from T x where Code=3", "delete from T where Code="})
        EXPECT_FALSE(Exec(archive, statement)) << statement;
    EXPECT_EQ(Rows(archive, "select Code from T"), "3;5");

    EXPECT_TRUE(Exec(archive, "delete from T"));
    EXPECT_EQ(Rows(archive, "select Code from T"), "");
}

TEST_F(SqlModify, RemovedRowsOutliveTheirReferences) {
    clsRowSet* t = archive.LookupTable("T");
    // RemoveFlag makes the delete empty the slot instead of marking the row. The open result still
    // refers to the row, which keeps it alive at least as long as the handle is open.
    t->Definition().RemoveFlag = 1;
    const int h = archive.Execute("select Name from T where Code=3", 0);
    ASSERT_GE(h, 0);
    EXPECT_TRUE(Exec(archive, "delete from T where Code=3"));
    EXPECT_EQ(t->RowAt(1), nullptr);  // the slot is empty
    // The count stays 4, because dropping a middle slot would shift the rows behind it.
    EXPECT_EQ(t->RowCount(), 4);
    clsRowSet* rows = archive.GetRows(h);
    EXPECT_EQ(Text(rows->FieldText(0, 0)), "cd");  // still readable through the result
    EXPECT_TRUE(rows->RowAt(0)->IsDeleted());
    EXPECT_TRUE(archive.CloseHandle(h));
    EXPECT_TRUE(Exec(archive, "delete from T where Code=7"));
    EXPECT_EQ(t->RowCount(), 3);  // trailing empty slot dropped
    EXPECT_EQ(Rows(archive, "select Code from T"), "1;5");
}

// Key 1 is in A alone and 3 in B alone, 2 is twice in A and 4 twice in B. So a missing partner and
// a repeated key occur on either side.
struct SqlJoin : ::testing::Test {
    clsArchivio archive;
    void SetUp() override {
        ASSERT_TRUE(MakeTable(archive, "A", "k,a", "LT"));
        ASSERT_TRUE(MakeTable(archive, "B", "k,b", "LT"));
        for (const char* v : {"1,'a1'", "2,'a2'", "2,'a2b'", "4,'a4'"})
            ASSERT_TRUE(Exec(archive, std::string("insert into A(k,a)values(") + v + ")"));
        for (const char* v : {"2,'b2'", "3,'b3'", "4,'b4'", "4,'b4b'"})
            ASSERT_TRUE(Exec(archive, std::string("insert into B(k,b)values(") + v + ")"));
    }
};

TEST_F(SqlJoin, Kinds) {
    struct Case {
        const char* statement;
        const char* rows;
    };
    // A missing side shows the values of new fields, 0 for a number and nothing for a text, as in
    // "1|a1|0|". In the select list a column without a table name has to be in both tables: "k"
    // gives one column from each, while "a" fails because B lacks it.
    const Case cases[] = {
        {"select * from A inner join B on A.k=B.k order by A.a,B.b", "2|a2|2|b2;2|a2b|2|b2;4|a4|4|b4;4|a4|4|b4b"},
        {"select * from A left join B on A.k=B.k order by A.a,B.b",
         "1|a1|0|;2|a2|2|b2;2|a2b|2|b2;4|a4|4|b4;4|a4|4|b4b"},
        {"select * from A right B on A.k=B.k order by B.b,A.a", "2|a2|2|b2;2|a2b|2|b2;0||3|b3;4|a4|4|b4;4|a4|4|b4b"},
        {"select * from A inner join B on A.k=B.k where B.b='b4b'", "4|a4|4|b4b"},
        {"select * from A inner join B on A.k=B.k and A.k=B.k where A.a='a2'", "2|a2|2|b2"},
        {"select * from A left join B where Code=1", "ERR"},
        {"select * from A left join B on A.k=B.k where k=1", "ERR"},
        {"select * from A left join B on A.k=B.missing", "ERR"},
        {"select * from Missing left join B on Missing.k=B.k", "ERR"},
        {"select a from A left join B on A.k=B.k", "ERR"},
        {"select * from A inner join B on A.k=B.k having a='a2'", "2|a2|2|b2"},  // having filters the first table
        {"select k from A inner join B on A.k=B.k where B.k=4", "4|4;4|4"},      // a column both tables have
    };
    for (const Case& c : cases) EXPECT_EQ(Rows(archive, c.statement), c.rows) << c.statement;
    // The first row of a join is one of its joined rows: the first table is
    // not cut to its first row before the joins.
    EXPECT_EQ(Rows(archive, "select * from A inner join B on A.k=B.k where B.b='b4b'", 1), "4|a4|4|b4b");
}

TEST_F(SqlJoin, PrefixesAndEmptyFirstTable) {
    const int h = archive.Execute("select * from A left join B on A.k=B.k", 0);
    ASSERT_GE(h, 0);
    clsRowSet* rows = archive.GetRows(h);
    EXPECT_EQ(Text(rows->GetFieldList()), "A.k,A.a,B.k,B.b");
    archive.CloseHandle(h);

    ASSERT_TRUE(MakeTable(archive, "E", "k,e", "LT"));
    // A right join keeps each row of B even with an empty first table; a left join has no left row
    // to keep.
    EXPECT_EQ(Rows(archive, "select * from E right join B on E.k=B.k order by B.b"),
              "0||2|b2;0||3|b3;0||4|b4;0||4|b4b");
    EXPECT_EQ(Rows(archive, "select * from E left join B on E.k=B.k"), "");
}

// A joined row is a data row: its fields change, and its field list grows,
// shrinks and moves as any row's, before and after the result is closed.
TEST_F(SqlJoin, JoinedRowsAreEditableDataRows) {
    const int h = archive.Execute("select * from A inner join B on A.k=B.k order by A.a,B.b", 0);
    ASSERT_GE(h, 0);
    clsRowSet* rows = archive.GetRows(h);
    ASSERT_EQ(rows->RowCount(), 4);
    orvalle::clsRow* first = rows->RowAt(0);
    first->SetFieldText(1, "a longer text than the copy held", 0);
    first->SetFieldInt(2, 7, 0);
    EXPECT_EQ(Text(first->GetFieldText(1, 0)), "a longer text than the copy held");
    EXPECT_EQ(first->GetFieldInt(2, 0), 7);
    for (int k = 0; k < 3; ++k) ASSERT_GE(first->AddField(orvalle::CreateField('L')), 0);
    first->SetFieldInt(6, 42, 0);
    EXPECT_EQ(first->GetFieldCount(), 7);
    // The row is now 2, text, 7, b2, 0, 0, 42. The move gives 42, 2, text, 7, b2, 0, 0; the swap
    // exchanges the 2 and the text; the removal takes out the 7. So field 2 is 2 and b2 stands at
    // 3.
    EXPECT_TRUE(first->MoveField(6, 0));
    EXPECT_TRUE(first->SwapFields(1, 2));
    EXPECT_TRUE(first->RemoveField(3));
    EXPECT_EQ(first->GetFieldCount(), 6);
    EXPECT_EQ(first->GetFieldInt(0, 0), 42);
    EXPECT_EQ(Text(first->GetFieldText(1, 0)), "a longer text than the copy held");
    EXPECT_EQ(first->GetFieldInt(2, 0), 2);
    EXPECT_EQ(Text(first->GetFieldText(3, 0)), "b2");
    orvalle::clsRow* second = rows->RowAt(1);
    second->Clear();
    EXPECT_EQ(second->GetFieldCount(), 0);
    ASSERT_GE(second->AddField(orvalle::CreateField('T')), 0);
    second->SetFieldText(0, "again", 0);
    EXPECT_EQ(Text(second->GetFieldText(0, 0)), "again");
    EXPECT_EQ(Text(rows->FieldText(3, 2)), "b4");  // the rows not touched keep their values
    EXPECT_TRUE(archive.CloseHandle(h));
}

TEST_F(SqlJoin, ReadOnlySelectTakesNoAutoNumber) {
    ASSERT_TRUE(MakeTable(archive, "N", "id,k", "LL", 0));
    ASSERT_TRUE(Exec(archive, "insert into N(k)values(2)"));
    ASSERT_TRUE(Exec(archive, "insert into N(k)values(4)"));
    const int counter = archive.LookupTable("N")->Definition().AutoNumberCounter;
    EXPECT_EQ(counter, 2);
    // Joined rows are made anew with N's columns, and a new row in N would take the next number.
    // The three made here must not, or a mere select would leave gaps in the numbering.
    EXPECT_EQ(Rows(archive, "select * from N inner join B on N.k=B.k order by B.b"), "1|2|2|b2;2|4|4|b4;2|4|4|b4b");
    EXPECT_EQ(archive.LookupTable("N")->Definition().AutoNumberCounter, counter);
}

TEST_F(SqlModify, FormulaThatRemovesTheRowUnderTest) {
    // With RemoveFlag set the slot itself becomes empty, so a row pointer taken before the formula
    // ran could not be relied on after it.
    archive.LookupTable("T")->Definition().RemoveFlag = 1;
    // The formula removes the row being tested; the filter reads the slot again.
    EXPECT_EQ(Rows(archive, "select Code from T where Code>{FGET(\"delete from T where Code=1\")}"), "3;5;7");
    EXPECT_EQ(Rows(archive, "select Code from T"), "3;5;7");
}

TEST_F(SqlSelect, PatternTestsMatchTheConstantAgainstTheField) {
    // In "#%" the field holds the pattern and the constant is matched against it.
    ASSERT_TRUE(Exec(archive, "insert into T(Code,Name)values(9,'a%')"));
    ASSERT_TRUE(Exec(archive, "insert into T(Code,Name)values(10,'%y')"));
    // The name "a%" takes texts that begin with a, "%y" those that end with y.
    EXPECT_EQ(Rows(archive, "select Code from T where Name#%'abc'"), "9");
    EXPECT_EQ(Rows(archive, "select Code from T where Name#%'xy'"), "10");
    EXPECT_EQ(Rows(archive, "select Code from T where Name#%'x y'"), "7;10");   // no "%": equal, case ignored
    EXPECT_EQ(Rows(archive, "select Code from T where Name#/'xABex'"), "1;5");  // "/": the constant contains the field
}

// A where constant reads as the field it is compared with reads a text, so
// each number form the formulas read is the same number here.
struct SqlNumberForms : ::testing::Test {
    clsArchivio archive;
    void SetUp() override {
        // Size, Count and Price have different field letters, so a number form can be tried on
        // each. The sizes 1 and 0 in rows 6 and 7 catch texts read in part or not at all: "1e"
        // reads as 1 and finds 6, "abc" reads as 0 and finds 7.
        ASSERT_TRUE(MakeTable(archive, "N", "Id,Size,Count,Price", "LFLC"));
        for (const char* v : {"1,0.01,1,0.01", "2,100,100,100", "3,25,25,25", "4,-0.0015,4,4", "5,5,5,5",
                              "6,1,6,6", "7,0,7,7"})
            ASSERT_TRUE(Exec(archive, std::string("insert into N(Id,Size,Count,Price)values(") + v + ")"));
    }
};

TEST_F(SqlNumberForms, WhereConstants) {
    struct Case {
        const char* where;
        const char* ids;
    };
    // 0x19 is 16 + 9 = 25, the size of row 3, and 0b101 is 4 + 1 = 5, that of row 5. Quoted, 'e2'
    // is a text that reads as 0; bare, it is taken for a column.
    const Case cases[] = {
        {"Size=1e2", "2"},
        {"Size=1E+2", "2"},
        {"Size=1e-2", "1"},
        {"Size=2.5E+1", "3"},
        {"Size=-1.5e-3", "4"},
        {"Size=.5e1", "5"},
        {"Size=0.01", "1"},
        {"Size=.01", "1"},
        {"Size=100", "2"},
        {"Size=25.0", "3"},
        {"Size=-0.0015", "4"},
        {"Size=0x19", "3"},
        {"Size=0b101", "5"},
        {"Size='1e2'", "2"},
        {"1e-2=Size", "1"},
        {"Size>1e1", "2;3"},
        {"Size<1e-2", "4;7"},
        {"Size=1e-2;1e2", "1;2"},
        {"Count=1e2", "2"},
        {"Count=2.5E+1", "3"},
        {"Price=1e-2", "1"},
        {"Price=1E+2", "2"},
        // Texts that are no number with an exponent read up to where the number ends.
        {"Size=1e", "6"},
        {"Size=1e+", "6"},
        {"Size=1e-x", "6"},
        {"Size='e2'", "7"},
        {"Size='abc'", "7"},
        {"Size=e2", "ERR"},  // a column name
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rows(archive, std::string("select Id from N where ") + c.where), c.ids) << c.where;
}

TEST_F(SqlNumberForms, InsertAndUpdateValues) {
    ASSERT_TRUE(Exec(archive, "insert into N(Id,Size,Count,Price)values(8,1.5E+2,1e3,2.5e-1)"));
    EXPECT_EQ(Rows(archive, "select Size,Count,Price from N where Id=8"), "150|1000|0.25");
    ASSERT_TRUE(Exec(archive, "update N set Size=1e-2,Count=2.5E+1 where Id=2"));
    EXPECT_EQ(Rows(archive, "select Size,Count from N where Id=2"), "0.01|25");
    EXPECT_EQ(Rows(archive, "select Id from N where Size=1e-2"), "1;2");
    // The minus inside the exponent belongs to the number and is not a subtraction: -0.0015 * 2 is
    // -0.003.
    ASSERT_TRUE(Exec(archive, "update N set Size=-1.5e-3*2 where Id=3"));
    EXPECT_EQ(Rows(archive, "select Size from N where Id=3"), "-0.003");
}
