// Bound tables whose database holds values their fields cannot: such a
// value is read as an error, a clause or an update whose result could differ
// from the program's is refused, and a refused statement touches no row.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "odbc_archive.h"
#include "orvalle/archive/sql_values.h"
#include "orvalle/fields/clsfield.h"
#include "qzodbc/odbc_database.h"
#include "torvbase/text.h"

using namespace archive_test;

namespace {

class OdbcValues : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        db = odbc_archive_test::Open(GetParam());
        if (!db.skip.empty()) GTEST_SKIP() << db.skip;
        auto connection = std::make_unique<qzodbc::clsOdbcDatabase>();
        ASSERT_TRUE(connection->Connect(clsString(db.connection.c_str()))) << Text(connection->LastErrorText);
        ASSERT_TRUE(archive.AddDatabase("shop", std::move(connection)));
    }

    bool Sqlite() const { return GetParam() == "sqlite"; }

    // Creates the table in the database with its rows and binds a table of
    // the archive with those fields and type letters to it.
    void Bind(const std::string& table, const std::string& columns, const std::vector<std::string>& rows,
              const char* fields, const char* letters) {
        db.shell("drop table if exists " + table);
        ASSERT_EQ(db.shell("create table " + table + "(" + columns + ")"), "");
        for (const std::string& row : rows) ASSERT_EQ(db.shell("insert into " + table + " values(" + row + ")"), "");
        ASSERT_TRUE(MakeTable(archive, table.c_str(), fields, letters));
        archive.LookupTable(table.c_str())->Definition().DatabaseName = "shop";
    }

    // The database's own rows, fields joined by "|", rows by ";".
    std::string Outside(const std::string& sql) {
        std::string out = db.shell(sql);
        for (char& c : out) c = c == '\n' ? ';' : c;
        if (!out.empty() && out.back() == ';') out.pop_back();
        return out;
    }

    odbc_archive_test::Database db;
    clsArchivio archive;
};

TEST_P(OdbcValues, StampsBeyondAThirtyTwoBitFieldAreRefusedAndTheTableStaysWhole) {
    const std::string stamps = "1|1600000000000;2|1700000000000;3|1800000000000";
    Bind("ev", "Code integer, Stamp bigint", {"1, 1600000000000", "2, 1700000000000", "3, 1800000000000"},
         "Code,Stamp", "LL");
    // Read as an error, not cut to 2147483647.
    EXPECT_EQ(Rows(archive, "select * from ev"), "ERR");
    EXPECT_EQ(Rows(archive, "select Code from ev where Stamp>5"), "ERR");
    for (const char* statement :
         {"delete from ev where Stamp>1750000000000",  // a constant the field cannot hold
          "delete from ev where Stamp>5",              // stored values the field cannot hold
          "delete from ev where Code>0 and Stamp<>0", "update ev set Code=9 where Stamp>5",
          "update ev set Stamp=Stamp+1 where Code=1"})
        EXPECT_FALSE(Exec(archive, statement)) << statement;
    EXPECT_EQ(Outside("select Code, Stamp from ev order by Code"), stamps);

    // In memory the constant is cut to the field's range, and the same delete removes nothing.
    ASSERT_TRUE(MakeTable(archive, "memory", "Code,Stamp", "LL"));
    for (const char* row : {"1,1600000000000", "2,1700000000000", "3,1800000000000"})
        ASSERT_TRUE(Exec(archive, std::string("insert into memory(Code,Stamp)values(") + row + ")"));
    ASSERT_TRUE(Exec(archive, "delete from memory where Stamp>1750000000000"));
    EXPECT_EQ(Table(archive, "memory"), "1|2147483647;2|2147483647;3|2147483647");

    // A field that holds the stamps reads them exactly, and the clause is exact.
    Bind("ev2", "Code integer, Stamp bigint", {"1, 1600000000000", "2, 1700000000000", "3, 1800000000000"},
         "Code,Stamp", "LF");
    EXPECT_EQ(Rows(archive, "select * from ev2"), stamps);
    ASSERT_TRUE(Exec(archive, "delete from ev2 where Stamp>1750000000000"));
    EXPECT_EQ(Outside("select Code from ev2 order by Code"), "1;2");
}

TEST_P(OdbcValues, DoublesAreReadExactlyOrRefused) {
    Bind("m", "Code integer, P double precision", {"1, 0.5", "2, 0.1", "3, 2.75", "4, 1.0/3"}, "Code,P", "LF");
    EXPECT_EQ(Rows(archive, "select * from m where Code<4"), "1|0.5;2|0.1;3|2.75");
    ASSERT_TRUE(Exec(archive, "delete from m where Code<4 and P=0.1"));
    EXPECT_EQ(Outside("select Code from m order by Code"), "1;3;4");
    // The field holds the stored double (and shows 10 decimals of it); the
    // database compares that same double, as memory does.
    EXPECT_EQ(Rows(archive, "select * from m where Code=4"), "4|0.3333333333");
    const std::unique_ptr<orvalle::clsField> third(orvalle::CreateField('F'));
    third->SetDouble(1.0 / 3, 0);
    const std::unique_ptr<orvalle::clsField> shown(orvalle::CreateField('F'));
    shown->SetText("0.3333333333", 0);
    const int h = archive.Execute("select * from m where Code=4", 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(archive.GetRows(h)->RowAt(0)->CompareField(1, third.get()), 0);
    EXPECT_NE(archive.GetRows(h)->RowAt(0)->CompareField(1, shown.get()), 0);
    archive.CloseHandle(h);
    ASSERT_TRUE(Exec(archive, "delete from m where P<>0.3333333333"));
    EXPECT_EQ(Outside("select Code from m order by Code"), "");
}

TEST_P(OdbcValues, CurrencyBeyondTwoDecimalsIsRefused) {
    Bind("c", "Code integer, Amount numeric(12,3)", {"1, 2.55", "2, 2.555"}, "Code,Amount", "LC");
    EXPECT_EQ(Rows(archive, "select * from c where Code=1"), "1|2.55");
    EXPECT_EQ(Rows(archive, "select * from c"), "ERR");  // not 2.56
    for (const char* statement : {"delete from c where Amount=2.56", "delete from c where Amount=2.555",
                                  "delete from c where Amount>0"})
        EXPECT_FALSE(Exec(archive, statement)) << statement;
    EXPECT_EQ(Outside("select count(*) from c"), "2");
    db.shell("delete from c where Code=2");
    ASSERT_TRUE(Exec(archive, "delete from c where Amount=2.55"));
    EXPECT_EQ(Outside("select count(*) from c"), "0");
}

// PostgreSQL hands a real (float4) over as its shortest text, so the
// program holds 0.1 where the column holds 0.100000001490116; the clause
// compares what the program holds.
TEST_P(OdbcValues, RealColumnsCompareWhatTheProgramHolds) {
    Bind("r", "Code integer, P real", {"1, 0.1", "2, 0.5"}, "Code,P", "LF");
    EXPECT_EQ(Rows(archive, "select * from r"), "1|0.1;2|0.5");
    ASSERT_TRUE(Exec(archive, "delete from r where P=0.1"));
    EXPECT_EQ(Outside("select Code from r"), "2");
}

TEST_P(OdbcValues, UpdatesTheDatabaseWouldComputeDifferentlyAreRefused) {
    Bind("d", "Code integer, P double precision", {"7, 1.5"}, "Code,P", "LF");
    // In memory P=Code/2 stores 3.5 and Code=Code/0 is refused; a database
    // divides integers to 3 and SQLite writes NULL for a division by zero.
    for (const char* statement : {"update d set P=Code/2", "update d set Code=Code/0", "update d set P=P+0.1",
                                  "update d set Code=Code*1.5", "update d set Code=Code*1000000000",
                                  "update d set Code=Code+1,P=Code/2"})
        EXPECT_FALSE(Exec(archive, statement)) << statement;
    EXPECT_EQ(Outside("select Code, P from d"), "7|1.5");
    // What both compute alike goes through.
    ASSERT_TRUE(Exec(archive, "update d set Code=(Code-1)*2+1, P=3.5"));
    EXPECT_EQ(Outside("select Code, P from d"), "13|3.5");
    ASSERT_TRUE(Exec(archive, "update d set Code=2.9"));  // the field makes 2 of it, as in memory
    EXPECT_EQ(Outside("select Code from d"), "2");
}

TEST_P(OdbcValues, IntegerColumnsHoldingOtherValuesAreReadAsAnError) {
    // SQLite keeps a real in an integer column; PostgreSQL's numeric does the same.
    Bind("n", Sqlite() ? "Code integer, Big integer, Small integer" : "Code integer, Big numeric, Small numeric",
         {"1, 5, 5"}, "Code,Big,Small", "LUL");
    // An insert stores the number the field makes of a value, as in memory.
    ASSERT_TRUE(Exec(archive, "insert into n(Code,Big,Small)values(2,7,2.9)"));
    EXPECT_EQ(Rows(archive, "select * from n"), "1|5|5;2|7|2");
    // SQLite's integers end at 2^63 - 1: the value would be kept as a real.
    EXPECT_EQ(Exec(archive, "insert into n(Code,Big,Small)values(3,18446744073709551615,3)"), !Sqlite());
    if (!Sqlite()) {
        EXPECT_EQ(Rows(archive, "select Big from n where Code=3"), "18446744073709551615");
        db.shell("delete from n where Code=3");
    }
    EXPECT_EQ(Outside("select count(*) from n"), "2");

    // Written from outside: read as an error, not as 1 or 2.
    const std::vector<std::string> outside = Sqlite() ? std::vector<std::string>{"4, 1e20, 1", "4, 2.9, 1", "4, -1, 1", "4, 5, 2.9"}
                                                      : std::vector<std::string>{"4, 2.9, 1", "4, -1, 1", "4, 5, 2.9"};
    for (const std::string& row : outside) {
        db.shell("delete from n where Code=4");
        ASSERT_EQ(db.shell("insert into n values(" + row + ")"), "") << row;
        EXPECT_EQ(Rows(archive, "select * from n"), "ERR") << row;
    }
    EXPECT_FALSE(Exec(archive, "delete from n where Small=2"));
    EXPECT_EQ(Outside("select count(*) from n"), "3");
}

// The codes of a select's rows in their order, or "ERR".
std::string Codes(clsArchivio& archive, const std::string& statement) {
    return Rows(archive, "select Code from " + statement + " order by Code");
}

// Text fields over char, numeric and real columns hold the text the driver
// hands over (PostgreSQL: a char with its padding, a numeric with its
// scale); where clauses compare that same text, so they choose the rows
// they choose in memory.
TEST_P(OdbcValues, TextFieldsOverOtherColumnsCompareTheTextTheProgramHolds) {
    const std::vector<std::string> rows = {"1, 'ab', 2.50, 0.1", "2, 'b', 10, 0.5", "3, 'ab c', 0.125, 2.25"};
    Bind("tx", "Code integer, Name char(5), Amount numeric(8,3), Ratio real", rows, "Code,Name,Amount,Ratio", "LTTT");
    if (!Sqlite()) {
        EXPECT_EQ(Rows(archive, "select Name,Amount,Ratio from tx where Code=1"), "ab   |2.500|0.1");
    }
    ASSERT_TRUE(MakeTable(archive, "memory", "Code,Name,Amount,Ratio", "LTTT"));
    const int h = archive.Execute("select * from tx", 0);
    ASSERT_GE(h, 0);
    clsRowSet* loaded = archive.GetRows(h);
    ASSERT_EQ(loaded->RowCount(), 3);
    for (int r = 0; r < loaded->RowCount(); ++r) {
        orvalle::clsRow* row = archive.LookupTable("memory")->AddDataRow();
        for (int f = 0; f < 4; ++f) row->SetFieldText(f, loaded->FieldText(f, r), 0);
    }
    archive.CloseHandle(h);
    for (const char* where : {"Name='ab'", "Name='ab   '", "Name#>'b'", "Name#>' '", "Name<'ab '", "Name#'b '",
                              "Amount='2.50'", "Amount='2.500'", "Amount#'.5'", "Amount='10'", "Ratio='0.1'",
                              "Ratio#<'0.1'", "Ratio>'0.2'"}) {
        const std::string inMemory = Codes(archive, std::string("memory where ") + where);
        ASSERT_NE(inMemory, "ERR") << where;
        EXPECT_EQ(Codes(archive, std::string("tx where ") + where), inMemory) << where;
    }
}

// A memory table with the same fields and rows as a bound one, for the
// same statements.
void MakeMemoryTable(clsArchivio& archive, const std::string& name, const char* fields, const char* letters,
                     const std::vector<std::string>& rows) {
    ASSERT_TRUE(MakeTable(archive, name.c_str(), fields, letters));
    for (const std::string& row : rows)
        ASSERT_TRUE(Exec(archive, "insert into " + name + "(" + fields + ")values(" + row + ")")) << row;
}

// The driver may type a computed column by its first row: whatever that row
// holds, every later double and currency value reads as stored, as the same
// rows read in memory.
TEST_P(OdbcValues, FirstRowsDoNotChangeHowLaterValuesRead) {
    const std::vector<std::string> later = {"2,123456789.125,2.55", "3,2.5,-1.5", "4,1000000000000000,0.1", "5,-0.001953125,-7",
                                            "6,1000000,90000000000000"};
    // SQLite's real is a double; PostgreSQL's double precision is.
    const std::string columns = Sqlite() ? "Id integer, P real, Cu real" : "Id integer, P double precision, Cu numeric";
    const struct {
        const char* name;
        const char* row;
    } firsts[] = {{"NULL", "1,NULL,NULL"}, {"integer", "1,7,3"}, {"real", "1,0.5,0.25"}, {"text", "1,'7.25','1.5'"}};
    for (const auto& first : firsts) {
        std::vector<std::string> rows = {first.row};
        rows.insert(rows.end(), later.begin(), later.end());
        const std::string bound = std::string("w_") + first.name, memory = std::string("memory_") + first.name;
        Bind(bound, columns, rows, "Id,P,Cu", "LFC");
        MakeMemoryTable(archive, memory, "Id,P,Cu", "LFC", rows);
        for (const char* where : {"", " where Id>1", " where Id<3", " order by Id"}) {
            const std::string inMemory = Rows(archive, "select * from " + memory + where);
            EXPECT_EQ(Rows(archive, "select * from " + bound + where), inMemory) << first.name << where;
        }
        EXPECT_EQ(Rows(archive, "select P,Cu from " + bound + " where Id=2"), "123456789.125|2.55") << first.name;
    }
}

// Currency constants reach a numeric column as the exact decimal of their
// units, so = and <> choose there the rows they choose in memory, and a
// delete removes only those.
TEST_P(OdbcValues, CurrencyConstantsCompareAsTheirUnits) {
    std::vector<std::string> rows;
    const char* amounts[] = {"12345678.91", "0.1", "2.55", "-1.5", "99999999.99", "0", "12345678.9", "1000000"};
    for (int i = 0; i < 40; ++i) rows.push_back(std::to_string(i) + "," + amounts[i % 8]);
    Bind("k", "Code integer, Cu numeric(14,2)", rows, "Code,Cu", "LC");
    MakeMemoryTable(archive, "memory", "Code,Cu", "LC", rows);
    for (const char* where : {"Cu=12345678.91", "Cu<>12345678.91", "Cu!=12345678.91", "Cu=0.1", "Cu>2.55",
                              "Cu<=-1.5", "Cu=12345678.91;1000000", "Cu=1000000", "Cu>=12345678.9 and Cu<12345678.91"}) {
        const std::string inMemory = Codes(archive, std::string("memory where ") + where);
        ASSERT_NE(inMemory, "ERR") << where;
        EXPECT_EQ(Codes(archive, std::string("k where ") + where), inMemory) << where;
    }
    EXPECT_EQ(Codes(archive, "k where Cu=12345678.91"), "0;8;16;24;32");
    for (const char* statement : {"delete from k where Cu<>12345678.91", "update k set Cu=2.55 where Cu=12345678.91"}) {
        ASSERT_TRUE(Exec(archive, statement)) << statement;
        ASSERT_TRUE(Exec(archive, std::string(statement).replace(statement[0] == 'd' ? 12 : 7, 1, "memory"))) << statement;
        EXPECT_EQ(Rows(archive, "select * from k order by Code"), Rows(archive, "select * from memory order by Code"))
            << statement;
    }
    EXPECT_EQ(Outside("select Code, Cu from k order by Code"), "0|2.55;8|2.55;16|2.55;24|2.55;32|2.55");
}

// A number the column would round is refused with the change undone:
// PostgreSQL's real keeps 24 bits and a numeric column its scale (SQLite
// keeps every double). What the column keeps goes through and reads back
// as the same statement leaves it in memory.
TEST_P(OdbcValues, ChangesTheColumnWouldRoundAreRefused) {
    const std::vector<std::string> rows = {"1, 0.5, 2.5, 1", "2, 0.25, 1.5, 100"};
    Bind("rr", Sqlite() ? "Code integer, R real, Cu numeric(12,1), Big integer" : "Code integer, R real, Cu numeric(12,1), Big real",
         rows, "Code,R,Cu,Big", "LFCL");
    MakeMemoryTable(archive, "memory", "Code,R,Cu,Big", "LFCL", rows);
    const std::string before = Outside("select * from rr order by Code");
    const char* rounded[] = {"update rr set R=123456789.125 where Code=1", "update rr set Cu=2.55",
                             "update rr set Big=Big+1 where Code=2", "insert into rr(Code,R,Cu,Big)values(3,0.1,2.55,3)",
                             "insert into rr(Code,R,Cu,Big)values(3,123456789.125,1,3)"};
    for (const char* statement : rounded) {
        EXPECT_EQ(Exec(archive, statement), Sqlite()) << statement;
        if (Sqlite()) {
            // Kept exactly: the same as in memory.
            std::string inMemory = statement;
            inMemory.replace(inMemory.find("rr"), 2, "memory");
            ASSERT_TRUE(Exec(archive, inMemory));
            EXPECT_EQ(Rows(archive, "select * from rr order by Code"), Rows(archive, "select * from memory order by Code"))
                << statement;
        } else {
            EXPECT_EQ(Outside("select * from rr order by Code"), before) << statement;
            EXPECT_NE(Text(archive.StatementError()).find("column"), std::string::npos) << statement;
        }
    }
    if (Sqlite()) return;
    EXPECT_EQ(Text(archive.StatementError()), "the column R would hold 123456790 instead of 123456789.125; nothing was changed");
    // Values the columns keep.
    for (const char* statement : {"update rr set R=0.1, Cu=-2.5 where Code=1", "update rr set Big=7 where Code=1",
                                  "update rr set Cu=1000000, R=1000000 where Code=2",
                                  "insert into rr(Code,R,Cu,Big)values(3,1.75,0.5,7)"}) {
        ASSERT_TRUE(Exec(archive, statement)) << statement << " " << Text(archive.StatementError());
        std::string inMemory = statement;
        inMemory.replace(inMemory.find("rr"), 2, "memory");
        ASSERT_TRUE(Exec(archive, inMemory));
    }
    EXPECT_EQ(Rows(archive, "select * from rr order by Code"), Rows(archive, "select * from memory order by Code"));
}

TEST_P(OdbcValues, AFailedReadNamesTheColumnAndTheValue) {
    Bind("bad", Sqlite() ? "Code integer, Small integer, P real" : "Code integer, Small numeric, P text",
         {"1, 5, '0.5'", "2, 2.5, '1'"}, "Code,Small,P", "LLF");
    EXPECT_EQ(Rows(archive, "select * from bad"), "ERR");
    EXPECT_NE(Text(archive.StatementError()).find("cannot read column Small: it holds 2.5"), std::string::npos)
        << Text(archive.StatementError());
    db.shell("update bad set Small = 2 where Code = 2");
    db.shell("update bad set P = 'abc' where Code = 2");
    EXPECT_EQ(Rows(archive, "select * from bad"), "ERR");
    EXPECT_NE(Text(archive.StatementError()).find("cannot read column P: it holds abc"), std::string::npos)
        << Text(archive.StatementError());
}

// Doubles another program stored read as the very double stored, whatever
// their digits, and where clauses compare that double.
TEST_P(OdbcValues, DoublesOfSeventeenDigitsReadExactly) {
    const std::string sum = Sqlite() ? "0.1+0.2" : "0.1::float8+0.2::float8";
    const std::string third = Sqlite() ? "1.0/3" : "1::float8/3";
    Bind("pe", Sqlite() ? "Code integer, P real" : "Code integer, P double precision",
         {"1, " + sum, "2, " + third, "3, 2.718281828459045", "4, 4.9406564584124654e-324", "5, -1.7976931348623157e308",
          "6, 123456789012345680000"},
         "Code,P", "LF");
    const std::string exact =
        "1|0.30000000000000004;2|0.3333333333333333;3|2.718281828459045;4|5e-324;"
        "5|-1.7976931348623157e+308;6|123456789012345683968";
    EXPECT_EQ(odbc_archive_test::ExactRows(archive, "select * from pe order by Code"), exact);
    EXPECT_EQ(odbc_archive_test::ExactRows(archive, "select Code from pe where P=0.30000000000000004"), "1");
    EXPECT_EQ(odbc_archive_test::ExactRows(archive, "select Code from pe where P<0.33 and P>0.3"), "1");
    EXPECT_EQ(odbc_archive_test::ExactRows(archive, "select Code from pe where P=0.3"), "");
    // An insert keeps the double its field makes of the text; an update the
    // ten decimals its formula computes, as in memory.
    ASSERT_TRUE(Exec(archive, "insert into pe(Code,P)values(7,0.30000000000000004)"));
    ASSERT_TRUE(Exec(archive, "insert into pe(Code,P)values(8,2.2250738585072014e-308)"));
    ASSERT_TRUE(Exec(archive, "update pe set P=2.718281828459045 where Code=3"));
    EXPECT_EQ(Outside("select count(*) from pe where P = " + sum), "2");
    EXPECT_EQ(odbc_archive_test::ExactRows(archive, "select Code,P from pe where Code>6 or Code=3 order by Code"),
              "3|2.7182818285;7|0.30000000000000004;8|2.2250738585072014e-308");
}

// A change is done only when the table reads back what it wrote: one that
// would leave a value no select can read is refused and writes nothing.
TEST_P(OdbcValues, ChangesTheTableCouldNotReadBackAreRefused) {
    // SQLite takes any number into numeric(14,2); PostgreSQL's needs room for 14 digits.
    Bind("items", std::string("Code integer, Cu numeric(") + (Sqlite() ? "14" : "16") + ",2), Label text",
         {"1, 1.5, '0.5'", "2, 2.5, '1'"}, "Code,Cu,Label", "LCF");
    const struct {
        const char* statement;
        const char* after;                  // the table read back, or "" when the change is refused
        const char* afterSqlite = nullptr;  // when SQLite differs
    } cases[] = {
        {"update items set Cu=12345678901234.56 where Code=2", "1|1.5|0.5;2|12345678901234.56|1"},
        {"update items set Cu=89999999999999.99 where Code=1", "1|89999999999999.98|0.5;2|12345678901234.56|1"},
        {"update items set Cu=95000000000000 where Code=1", ""},
        {"insert into items(Code,Cu)values(3,-95000000000000)", ""},
        {"update items set Label=7 where Code=1", "1|89999999999999.98|7;2|12345678901234.56|1"},
        // SQLite keeps a number in a text column as its text of 15 digits.
        {"insert into items(Code,Cu,Label)values(3,1,0.30000000000000004)",
         "1|89999999999999.98|7;2|12345678901234.56|1;3|1|0.30000000000000004", ""},
    };
    for (const auto& c : cases) {
        const char* expected = Sqlite() && c.afterSqlite ? c.afterSqlite : c.after;
        const std::string before = odbc_archive_test::ExactRows(archive, "select * from items order by Code");
        ASSERT_EQ(before.find("ERR"), std::string::npos) << c.statement << ": " << before;
        const bool done = Exec(archive, c.statement);
        const std::string reason = Text(archive.StatementError());
        const std::string after = odbc_archive_test::ExactRows(archive, "select * from items order by Code");
        if (*expected) {
            EXPECT_TRUE(done) << c.statement << ": " << reason;
        } else {
            EXPECT_FALSE(done) << c.statement;
            EXPECT_NE(reason.find("column"), std::string::npos) << reason;
        }
        EXPECT_EQ(after, *expected ? std::string(expected) : before) << c.statement;
    }
}

// A change whose where clause matches no row is done and changes nothing.
TEST_P(OdbcValues, ChangesMatchingNoRowSucceed) {
    Bind("nr", "Code integer, Qty integer, P double precision, Cu numeric(12,2)", {"1, 5, 0.5, 2.5"}, "Code,Qty,P,Cu",
         "LLFC");
    for (const char* statement : {"update nr set Qty=1 where Code=999", "update nr set P=2.5 where Code=999",
                                  "update nr set Cu=1.25 where Code=999", "update nr set Qty=Qty+1 where Code=999",
                                  "update nr set Qty=1, P=0.25, Cu=3 where Code>1", "delete from nr where Code=999"})
        EXPECT_TRUE(Exec(archive, statement)) << statement << ": " << Text(archive.StatementError());
    EXPECT_EQ(Outside("select Code, Qty, P, Cu from nr"), Sqlite() ? "1|5|0.5|2.5" : "1|5|0.5|2.50");
}

// A number field reads a text cell that is a number it can hold, and
// refuses any other cell, naming the column and the cell as stored.
TEST_P(OdbcValues, NumberFieldsReadTextCellsThatAreNumbers) {
    const struct {
        const char* cell;
        char letter;
        const char* read;  // the value read, or "ERR" and what the reason says
    } cases[] = {
        {"'7'", 'L', "7"},
        {"'7'", 'I', "7"},
        {"'7'", 'U', "7"},
        {"'7'", 'F', "7"},
        {"'7'", 'C', "7"},
        {"'-12'", 'L', "-12"},
        {"'2.5'", 'F', "2.5"},
        {"'2.5'", 'C', "2.5"},
        {"'0.30000000000000004'", 'F', "0.30000000000000004"},
        {"'2.5'", 'L', "ERR cannot read column V: it holds 2.5, which a field of type L cannot hold"},
        {"'-1'", 'U', "ERR cannot read column V: it holds -1, which a field of type U cannot hold"},
        {"'40000'", 'I', "ERR cannot read column V: it holds 40000, which a field of type I cannot hold"},
        {"'2.555'", 'C', "ERR cannot read column V: it holds 2.555, which a field of type C cannot hold"},
        {"'abc'", 'L', "ERR cannot read column V: it holds abc, which a field of type L cannot hold"},
        {"'2.5x'", 'F', "ERR cannot read column V: it holds 2.5x, which a field of type F cannot hold"},
        {"''", 'F', "ERR cannot read column V: it holds , which a field of type F cannot hold"},
    };
    int table = 0;
    for (const char* column : {"text", Sqlite() ? "" : "varchar(30)"}) {
        for (const auto& c : cases) {
            const std::string name = "tn" + std::to_string(++table);
            Bind(name, std::string("Code integer, V ") + column, {"1, " + std::string(c.cell)}, "Code,V",
                 std::string("L").append(1, c.letter).c_str());
            const std::string read = odbc_archive_test::ExactRows(archive, "select V from " + name);
            EXPECT_EQ(read.substr(0, std::string(c.read).size()), c.read) << column << " " << c.cell << " " << c.letter;
            // A where clause reads the cell as the select does (there are none on U fields).
            const bool readable = std::string(c.read).substr(0, 3) != "ERR";
            if (c.letter == 'U') continue;
            const std::string where =
                odbc_archive_test::ExactRows(archive, "select Code from " + name + " where V=" + (readable ? c.read : "1"));
            EXPECT_EQ(where.substr(0, readable ? where.size() : read.size()), readable ? "1" : read)
                << column << " " << c.cell << " " << c.letter;
        }
    }
}

// A float field holds a number as a float does (rounded to its precision);
// a cell that is no number or beyond a float's range is refused.
TEST_P(OdbcValues, FloatFieldsRefuseWhatAFloatCannotHold) {
    const struct {
        const char* cell;
        const char* read;
    } cases[] = {
        {"2.5", "2.5"},
        {"'2.5'", "2.5"},
        {"16777217", "16777216"},
        {"0.1", "0.10000000149011612"},
        {"-3e38", "-3.0000000054977558e+38"},
        {"'abc'", "ERR cannot read column V: it holds abc, which a field of type S cannot hold"},
        {"'1e300'", "ERR cannot read column V: it holds 1e"},
        {"'-4e38'", "ERR cannot read column V: it holds -4e"},
        {"'2.5x'", "ERR cannot read column V: it holds 2.5x, which a field of type S cannot hold"},
    };
    Bind("fl", Sqlite() ? "Code integer, V" : "Code integer, V text", {"1, NULL"}, "Code,V", "LS");
    for (const auto& c : cases) {
        db.shell("update fl set V = " + std::string(c.cell));
        const std::string read = odbc_archive_test::ExactRows(archive, "select V from fl");
        EXPECT_EQ(read.substr(0, std::string(c.read).size()), c.read) << c.cell;
    }
    // The library writes the float its field holds, and nothing a float cannot read back.
    db.shell("update fl set V = 2.5");
    EXPECT_FALSE(Exec(archive, "insert into fl(Code,V)values(2,400000000000000000000000000000000000000)"));
    EXPECT_FALSE(Exec(archive, "update fl set V=1e300"));
    ASSERT_TRUE(Exec(archive, "insert into fl(Code,V)values(3,0.1)"));
    EXPECT_EQ(odbc_archive_test::ExactRows(archive, "select Code,V from fl order by Code"), "1|2.5;3|0.10000000149011612");
}

// The numbers the program writes into SQL: a where constant only when the
// field holds it, an insert or update value as the field makes it.
TEST(OdbcNumbers, ConstantsAndValues) {
    using orvalle::SqlDialect;
    const struct {
        const char* text;
        char letter;
        const char* constant;  // "ERR": the clause is refused
        const char* value;     // "ERR": the statement is refused (SQLite)
    } cases[] = {
        {"1750000000000", 'L', "ERR", "2147483647"},
        {"2147483647", 'L', "2147483647", "2147483647"},
        {"-2147483648", 'L', "-2147483648", "-2147483648"},
        {"2.9", 'L', "ERR", "2"},
        {"3x", 'L', "3", "3"},  // the field reads the number in front, as in memory
        {"x", 'L', "ERR", "0"},
        {"", 'L', "ERR", "0"},
        {"40000", 'I', "ERR", "-25536"},  // a short field keeps the low bits, as in memory
        {"1e20", 'F', "1e+20", "1e+20"},  // an exponent reads as in memory
        {"0.3333333333", 'F', "0.3333333333", "0.3333333333"},
        {"-0.5", 'F', "-0.5", "-0.5"},
        {"2.555", 'C', "ERR", "2.56"},
        {"2.55", 'C', "2.55", "2.55"},
        {"18446744073709551615", 'U', "18446744073709551615", "ERR"},
        {"5", 'T', "ERR", "ERR"},
    };
    for (const auto& c : cases) {
        clsString sql;
        EXPECT_EQ(orvalle::ExactConstant(c.text, c.letter, SqlDialect::Postgres, sql) ? Text(sql) : "ERR", c.constant) << c.text;
        EXPECT_EQ(orvalle::FieldValue(c.text, c.letter, c.letter == 'U' ? SqlDialect::Standard : SqlDialect::Postgres, sql)
                      ? Text(sql)
                      : "ERR",
                  c.value)
            << c.text;
    }
    // SQLite's parser may round a long decimal to a neighbouring double: a
    // fraction goes as an integer scaled by powers of two.
    clsString exact;
    ASSERT_TRUE(orvalle::ExactConstant("0.1", 'F', SqlDialect::Standard, exact));
    EXPECT_EQ(Text(exact), "(3602879701896397.0 / 36028797018963968.0)");
    ASSERT_TRUE(orvalle::FieldValue("-2.75", 'F', SqlDialect::Standard, exact));
    EXPECT_EQ(Text(exact), "-2.75");  // its own value: read exactly
    ASSERT_TRUE(orvalle::FieldValue("-2.5e-320", 'F', SqlDialect::Postgres, exact));
    ASSERT_TRUE(orvalle::FieldValue("1e300", 'F', SqlDialect::Standard, exact));
    ASSERT_TRUE(orvalle::FieldValue("7", 'F', SqlDialect::Standard, exact));
    EXPECT_EQ(Text(exact), "7");
    clsString sql;
    ASSERT_TRUE(orvalle::FieldValue("18446744073709551615", 'U', SqlDialect::Postgres, sql));
    EXPECT_EQ(Text(sql), "18446744073709551615");
}

INSTANTIATE_TEST_SUITE_P(Databases, OdbcValues, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
