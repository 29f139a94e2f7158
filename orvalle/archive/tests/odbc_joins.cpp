// Joins with tables bound to real databases: the bound table, first or
// joined, gives the rows its database holds, and the join of them equals the
// same statement over the same rows in memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "archive_fixture.h"
#include "odbc_archive.h"
#include "qzodbc/odbc_database.h"

using namespace archive_test;
using odbc_archive_test::Database;
using odbc_archive_test::Open;

namespace {

// The column names, then the rows, as Rows gives them; "ERR" when the
// statement failed.
std::string Result(clsArchivio& a, const std::string& statement) {
    const int h = a.Execute(statement.c_str(), 0);
    if (h < 0) return "ERR";
    clsRowSet* rows = a.GetRows(h);
    std::string out;
    for (int f = 0; f < rows->GetFieldCount(); ++f) out += (f > 0 ? "|" : "") + Text(rows->Definition().FieldName(f));
    a.CloseHandle(h);
    return out + ":" + Rows(a, statement);
}

// X and Y live in the database, Z in memory; the archive memory holds all
// three in memory, X and Y with the rows the database gives.
class OdbcJoins : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        db = Open(GetParam(), "joins.db");
        if (!db.skip.empty()) GTEST_SKIP() << db.skip;
        db.shell("drop table if exists X");
        db.shell("drop table if exists Y");
        db.shell("create table X(Id integer, Name varchar(20))");
        db.shell("create table Y(Id integer, Qty integer)");
        db.shell(
            "insert into X values(1, 'ann'); insert into X values(2, 'bob'); insert into X values(2, 'bea');"
            "insert into X values(4, 'dan'); insert into X values(5, NULL); insert into X values(7, 'bo');"
            "insert into X values(NULL, 'nul')");
        db.shell(
            "insert into Y values(2, 20); insert into Y values(4, 40); insert into Y values(4, 41);"
            "insert into Y values(6, 60)");
        for (clsArchivio* a : {&bound, &memory}) {
            ASSERT_TRUE(MakeTable(*a, "X", "Id,Name", "LT"));
            ASSERT_TRUE(MakeTable(*a, "Y", "Id,Qty", "LL"));
            ASSERT_TRUE(MakeTable(*a, "Z", "Id,Qty", "LL"));
            for (const char* row : {"1,10", "2,21", "3,30", "4,42", "7,70"})
                ASSERT_TRUE(Exec(*a, std::string("insert into Z(Id,Qty)values(") + row + ")"));
        }
        auto connection = std::make_unique<qzodbc::clsOdbcDatabase>();
        ASSERT_TRUE(connection->Connect(clsString(db.connection.c_str()))) << Text(connection->LastErrorText);
        ASSERT_TRUE(bound.AddDatabase("shop", std::move(connection), "X"));
        bound.LookupTable("Y")->Definition().DatabaseName = "shop";
        for (const char* table : {"X", "Y"}) {
            const int h = bound.Execute((std::string("select * from ") + table).c_str(), 0);
            ASSERT_GE(h, 0) << Text(bound.StatementError());
            const clsRowSet* loaded = bound.GetRows(h);
            clsRowSet* copy = memory.LookupTable(table);
            for (int r = 0; r < loaded->RowCount(); ++r) {
                orvalle::clsRow* row = copy->AddDataRow();
                for (int f = 0; f < 2; ++f) row->SetFieldText(f, loaded->FieldText(f, r), 0);
            }
            bound.CloseHandle(h);
        }
        ASSERT_EQ(Rows(memory, "select * from Y"), "2|20;4|40;4|41;6|60");
    }

    Database db;
    clsArchivio bound;
    clsArchivio memory;
};

TEST_P(OdbcJoins, BoundFirstTableJoinsItsRows) {
    EXPECT_EQ(Result(bound, "select * from X inner join Z on X.Id=Z.Id"),
              "X.Id|X.Name|Z.Id|Z.Qty:1|ann|1|10;2|bob|2|21;2|bea|2|21;4|dan|4|42;7|bo|7|70");
    EXPECT_EQ(Result(bound, "select * from X left join Z on X.Id=Z.Id where Z.Qty>20 order by X.Name desc"),
              "X.Id|X.Name|Z.Id|Z.Qty:4|dan|4|42;2|bob|2|21;7|bo|7|70;2|bea|2|21");
}

TEST_P(OdbcJoins, JoinsEqualTheSameJoinsInMemory) {
    const char* statements[] = {
        // The bound table first, second, and on both sides.
        "select * from X inner join Z on X.Id=Z.Id",
        "select * from X left join Z on X.Id=Z.Id",
        "select * from X right join Z on X.Id=Z.Id",
        "select * from Z inner join X on Z.Id=X.Id",
        "select * from Z left join X on Z.Id=X.Id",
        "select * from Z right join X on Z.Id=X.Id",
        "select * from X inner join Y on X.Id=Y.Id",
        "select * from X left join Y on X.Id=Y.Id",
        "select * from Y right X on Y.Id=X.Id",
        "select * from X left join Y on X.Id=Y.Id inner join Z on X.Id=Z.Id",
        "select Id from X inner join Z on X.Id=Z.Id",
        // where and order by apply to the joined rows, having to the first table.
        "select * from X left join Z on X.Id=Z.Id where Z.Qty>15 order by X.Name desc",
        "select * from X inner join Z on X.Id=Z.Id order by Z.Qty desc",
        "select * from X right join Z on X.Id=Z.Id where X.Name='' order by Z.Id",
        "select * from X left join Z on X.Id=Z.Id order by X.Name having Name#<'b'",
        "select * from X inner join Y on X.Id=Y.Id where Y.Qty!=40 having Id>1",
        "select * from Z left join X on Z.Id=X.Id where X.Name='BOB'",
        "select * from Z inner join X on Z.Id=X.Id order by X.Name having Qty<40",
        // Refused alike: a missing column, a join without on.
        "select * from X inner join Z on X.Id=Z.Id where Nope=1",
        "select * from X inner join Z where X.Id=1",
        "select Name from X inner join Z on X.Id=Z.Id",
    };
    for (const char* statement : statements) {
        const std::string expected = Result(memory, statement);
        EXPECT_EQ(Result(bound, statement), expected) << statement;
    }
    // The statements read the database only.
    EXPECT_EQ(db.shell("select count(*) from X"), "7\n");
    EXPECT_EQ(Rows(bound, "select * from X where Id=2"), "2|bob;2|bea");
}

INSTANTIATE_TEST_SUITE_P(Databases, OdbcJoins, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
