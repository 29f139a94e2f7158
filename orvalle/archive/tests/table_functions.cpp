// The parser's table functions and scripts over an archive.
#include "archive_fixture.h"

using namespace archive_test;

namespace {

// Adds a table of rates to the fixture's T. Formulas are computed as the archive's current user,
// whose options and variables carry over from one computation to the next within a test.
struct TableFunctions : ArchiveWithTable {
    orvalle::clsUser* user() { return archive.CurrentUser(); }

    void SetUp() override {
        ArchiveWithTable::SetUp();
        ASSERT_TRUE(MakeTable(archive, "Rates", "X,Y,Rate,Note", "LLFT"));
        // FT returns this column, and the leading columns serve as its keys.
        user()->SetOption("FT_FIELD", "Rate");
    }
    // The rate is passed as text and pasted in as written. A failed assertion here leaves only
    // this helper, so the test goes on.
    void Rate(int x, int y, const char* rate) {
        ASSERT_TRUE(Exec(archive, "insert into Rates(X,Y,Rate)values(" + std::to_string(x) + "," +
                                      std::to_string(y) + "," + rate + ")"));
    }
    // The result text, or "#<code>" when the computation failed.
    std::string Calc(const char* formula) {
        clsString result;
        const int code = user()->Compute(formula, result, false);
        return code == 0 ? Text(result) : "#" + std::to_string(code);
    }
};

}  // namespace

TEST_F(TableFunctions, KeyedLookups) {
    Rate(5, 1, "100");
    Rate(10, 1, "200");
    Rate(10, 2, "250");
    struct Case {
        const char* formula;
        const char* result;
    };
    // FMIN and FMAX take the row with the nearest key below or above 7, and FINTER the line
    // between them: 100 + (7-5)*(200-100)/(10-5) = 140. FGETV matches its values against the
    // columns in order and returns the next column, so one value gives Name and two give Price. A
    // "?" after the table name returns the statement instead of its result. Bad arguments yield 14
    // from some functions and 8 from others, and both codes are pinned here.
    const Case cases[] = {
        {"FT(\"Rates\",5)", "100"},
        {"FT(\"Rates\",10,2)", "250"},
        {"FT(\"Rates\",6)", "#14"},  // no row: an error value
        {"FT(\"Rates\")", "#14"},    // wrong count
        {"FT(\"\",5)", "#14"},
        {"FT(\"Rates where 1\",5)", "#14"},  // not a table name
        {"FMIN(\"Rates\",7)", "100"},
        {"FMAX(\"Rates\",7)", "200"},
        {"FINTER(\"Rates\",7)", "140"},
        {"FINTER(\"Rates\")", "#8"},
        {"FGET(\"T\",\"Name\",\"Code=3\")", "cd"},
        {"FGET(\"T\",\"Name\")", "#14"},
        {"FGET(\"select Name from T where Code>3\")", "abe"},
        {"FGET(\"T\",\"Name;x\",\"Code=3\")", "#14"},
        {"FGETX(\"T\",\"Name\",\"Code=\",7)", "x y"},
        {"FGETX(\"T\",\"Name\",\"Code>\",1,\"Price<\",1)", "abe"},
        {"FGETX(\"T\",\"Name\",\"\",\"Code=5\")", "abe"},  // a value without a name is a condition
        {"FGETV(\"T\",3)", "cd"},
        {"FGETV(\"T\",3,\"cd\")", "2"},
        {"FGETV(\"T?\",3,\"cd\")", "select Price from T where Code='3' and Name='cd'"},
        {"FLIST(\"T\",\"Name,Code\",\"Code>3\",\";\")", "abe;5;x y;7"},
        {"FLIST(\"T\",\"Name\",\"Code>3\",\";\",\"x\")", "#14"},
        {"FRCOUNT(\"T\",\"Code>1\")", "3"},
        {"FRCOUNT(\"T\",\"\")", "4"},
        {"FRCOUNT(\"T\")", "#8"},
        {"FRCOUNT(\"Missing\",\"\")", "#8"},
        {"FSEARCH(\"folder\")", "#folder#"},
        {"FSEARCH(\"bogus\")", "#8"},
        {"FSEARCH(\"table\",\"ZSYSVARS\")", "Tables.System"},
        {"FSEARCH(\"value\",\"Name\",\"cd\")", "T"},
        {"FSEARCH(\"tables formula\",\"T.Code=7\")", "T"},
        {"FTSEARCH(\"200\")", "Rates"},
        {"FSCRIPT(1,2)", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Calc(c.formula), c.result) << c.formula;
    // The list holds other tables as well, so only the presence of these two is checked.
    const std::string tables = Calc("FSEARCH(\"tables\")");
    EXPECT_NE(tables.find("ZSYSVARS"), std::string::npos);
    EXPECT_NE(tables.find("Rates"), std::string::npos);
}

TEST_F(TableFunctions, ValuesNeverBecomeStatementSyntax) {
    Rate(5, 1, "100");
    // The quote inside the value is doubled, so it cannot end the literal early.
    EXPECT_EQ(Calc("FT(\"Rates?\",\"a'b\")"), "select Rate,X from Rates where X='a''b'");
    EXPECT_EQ(Calc("FT(\"Rates\",\"5' or 'a'='a\")"), "100");  // read as the number 5, nothing more
    // Read as the number 9, which no row has. Had the quote closed the literal, X>'0' would have
    // matched the row and returned 100.
    EXPECT_EQ(Calc("FT(\"Rates\",\"9' or X>'0\")"), "#14");
    EXPECT_EQ(Calc("FGETX(\"T?\",\"Name\",\"Code=\",\"1 or Code>0\")"),
              "select Name from T where Code='1 or Code>0'");
    EXPECT_EQ(Calc("FGETX(\"T\",\"Name\",\"Code=1 or Code\",\">0\")"), "#14");  // not a condition name
}

TEST_F(TableFunctions, Interpolation) {
    Rate(5, 1, "100");
    Rate(10, 1, "101");
    EXPECT_EQ(Calc("FINTER(\"Rates\",7)"), "100");  // 100.4 truncated
    // Both ends now have the same rate, so the line between them is flat.
    ASSERT_TRUE(Exec(archive, "update Rates set Rate=100 where X=10"));
    EXPECT_EQ(Calc("FINTER(\"Rates\",7)"), "100");
    // Only the point (10,100) is left, so 5 lies halfway between it and the origin.
    ASSERT_TRUE(Exec(archive, "delete from Rates where X=5"));
    EXPECT_EQ(Calc("FINTER(\"Rates\",5)"), "50");  // from the point (0,0)
}

TEST_F(TableFunctions, SumOfCells) {
    // The cells below refer to this sheet by id 1, which it gets as the first row of its table.
    ASSERT_TRUE(Exec(archive, "insert into ZSYST_SHEETS(Code)values('Sheet1')"));
    for (const char* cell : {"1,1,'1'", "1,2,'2'", "2,1,'3'", "2,2,'4'", "3,3,'50'"})
        ASSERT_TRUE(Exec(archive, std::string("insert into ZSYST_CELLS(idSheet,Row,Column,Value)values(1,") + cell + ")"));
    clsRowSet* cells = archive.LookupTable("ZSYST_CELLS");
    // Puts the cursor on a known row, so that a SUM which moved it while reading the cells would
    // be noticed.
    cells->SetCurrentRow(3);
    // The two plain numbers add 3 and the four cells of the block add 10; the 50 at row 3, column
    // 3 lies outside. Below, reversed corners and an unknown sheet both give 0, not an error.
    EXPECT_EQ(Calc("SUM(1,2,Sheet1.A1:B2)"), "13");
    EXPECT_EQ(cells->GetCurrentRow(), 3);  // the table's cursor stays
    EXPECT_EQ(Calc("SUM(Sheet1.B2:A1)"), "0");
    EXPECT_EQ(Calc("SUM(Missing.A1:B2)"), "0");
}

TEST_F(TableFunctions, Scripts) {
    // Joins the output lines with "|", so a trailing bar in an expected text means a last line
    // that is empty.
    const auto run = [&](const char* text, std::string& out) {
        torvbase::clsStrings lines(clsString(text), '\n');
        torvbase::clsStrings output;
        const int code = user()->RunScript(lines, output);
        out = Text(output.Join("|"));
        return code;
    };
    std::string out;
    // printl extends the current line and print starts a new one, so the empty print after each
    // name is what separates the rows.
    run("query q as 'select * from T'\nloop on q\nprintl q.Name\nprint ''\nnext q", out);
    EXPECT_EQ(out, "ab|cd|abe|x y|");

    // The body of a loop runs once even when the query chose no row.
    run("query q as 'select * from T where Code>100'\nloop on q\nprint 'once'\nnext q\nprint 'after'", out);
    EXPECT_EQ(out, "once|after");

    // A set line also writes its value to the output, which is where the first "3" comes from.
    run("set x = 1+2\nset y\nprintl x\nPRINT\tx*2", out);
    EXPECT_EQ(out, "3|3|6");  // "set y" adds an empty line, which printl extends
    // Script variables belong to the user and outlive the run, so a later formula can read them.
    EXPECT_EQ(Calc("x"), "3");

    run("query  q as 'select * from T'\nloop on q\nprint q.Code\nnext q", out);
    EXPECT_EQ(out, "");  // two blanks: no query name

    // A seek that always finds its row loops until the run's bound.
    run("query q as 'select * from T'\nloop on q\nseek q 0\nprint 'end'", out);
    EXPECT_EQ(out, "end");

    // The statement of a query runs once.
    run("query q as 'insert into T(Code)values(50)'\nclose q\nclose q", out);
    EXPECT_EQ(Rows(archive, "select Code from T where Code=50"), "50");

    // Rows are added and changed through the writing handle.
    run("query q as 'select * from T where Code<4'\nloop on q\nupdate q\nnew q\nset q.Code = q$.Code+100\nnext q", out);
    // The loop visits rows 1 and 3. q$ reads the row of the query while q is the new row being
    // filled, which gives 1+100 and 3+100.
    EXPECT_EQ(Rows(archive, "select Code from T where Code>100"), "101;103");
    run("query q as 'select * from T where Code=5'\nloop on q\ncopy q\nset q.Name = 'copied'\nnext q", out);
    // Code was never set in the script, so the 5 shows that copy carried over the other columns.
    EXPECT_EQ(Rows(archive, "select Code,Name from T where Name='copied'"), "5|copied");
    run("query q as 'select * from T where Code=7'\nloop on q\nupdate q\nset q.Price = 99\nnext q", out);
    EXPECT_EQ(Rows(archive, "select Price from T where Code=7"), "99");

    // The function returns 0 and not the script's output; what the script set is read back
    // afterwards.
    EXPECT_EQ(Calc("FSCRIPT(\"set z = 4\")"), "0");
    EXPECT_EQ(Calc("z"), "4");
    // Making another table in the fixture changes this number.
    EXPECT_EQ(archive.HandleCount(), 21);  // the tables only: every script handle is closed
}
