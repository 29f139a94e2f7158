// Why a statement failed: the archive keeps the reason until the next
// statement, and the table functions say it after their error text, so a
// change that failed reads differently from one that worked.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "archive_fixture.h"
#include "odbc_archive.h"
#include "qzodbc/odbc_database.h"

using namespace archive_test;

namespace {

// The error text of a formula computed by the archive's current user.
std::string ErrorText(clsArchivio& archive, const std::string& formula) {
    clsString result;
    archive.CurrentUser()->ComputeText(formula.c_str(), false);
    archive.CurrentUser()->GetErrorText(result);
    return Text(result);
}

using StatementErrors = ArchiveWithTable;

TEST_F(StatementErrors, EachFailureNamesItsReasonAndSuccessClearsIt) {
    const struct {
        const char* statement;
        const char* reason;
    } cases[] = {
        {"select Code from Missing", "no table Missing"},
        {"select Nope from T", "no column Nope"},
        {"select Code from T where Nope=1", "no column Nope"},
        {"select Code from T where Code>0 order by Nope", "no column Nope"},
        {"select Code from T where Code=", "cannot read the where clause Code="},
        {"insert into Missing(a)values(1)", "no table Missing"},
        // A value for a column the table lacks would be lost: refused, even
        // when the other columns exist or no row is chosen.
        {"insert into T(Code,Nmae)values(9,'x')", "no column Nmae"},
        {"insert into T(DummyROWID,Code,Nmae)values(900000,9,'x')", "no column Nmae"},
        {"update T set Nmae='x' where Code=3", "no column Nmae"},
        {"update T set Name='x',Nmae=Name where Code=3", "no column Nmae"},
        {"update T set Nmae='x' where Code=2", "no column Nmae"},
        {"update T set Twice=Code*2,Code=Twice", "no column Twice"},
        {"update T set Code=(1+ where Code=3", "cannot compute Code=(1+"},
        {"update T set Code=1,,Name=2", "cannot read the assignments Code=1,,Name=2"},
        {"update T set Code=1, =2", "cannot read the assignments Code=1,=2"},
        {"delete from T where Code=1; delete from T", "cannot read the statement"},
        {"truncate T", "not a select, insert, update or delete"},
    };
    const std::string before = Table(archive, "T");
    for (const auto& c : cases) {
        EXPECT_LT(archive.Execute(c.statement, 0), 0) << c.statement;
        EXPECT_EQ(Text(archive.StatementError()), c.reason) << c.statement;
        ASSERT_TRUE(Exec(archive, "select Code from T"));
        EXPECT_EQ(Text(archive.StatementError()), "") << "after " << c.statement;
    }
    EXPECT_EQ(Table(archive, "T"), before);
    EXPECT_EQ(archive.LookupTable("T")->RowCount(), 4);
    EXPECT_LT(archive.IdCounter(), 900000);
}

TEST_F(StatementErrors, TheReasonIsTheFailingStatementsOwn) {
    // Each tested row computes a select that fails; the outer statement then
    // fails for a reason of its own.
    EXPECT_EQ(Rows(archive, "select Code from T where Code>{FGET(\"select x from Nope\")} order by Nmae"), "ERR");
    EXPECT_EQ(Text(archive.StatementError()), "no column Nmae");
    // The formula's failure does not fail the statement, nor is it kept.
    EXPECT_EQ(Rows(archive, "select Code from T where Code>{FGET(\"select x from Nope\")}"), "1;3;5;7");
    EXPECT_EQ(Text(archive.StatementError()), "");
}

TEST_F(StatementErrors, TableFunctionsSayTheReasonOfTheirStatement) {
    EXPECT_EQ(ErrorText(archive, "FGET(\"insert into Tx(Code)values(1)\")"),
              "Error in Function: FGET(\"insert into Tx(Code)values(1)\"): no table Tx");
    EXPECT_EQ(ErrorText(archive, "FGET(\"insert into T(Code)values(1)\")"),
              "Error in Function: FGET(\"insert into T(Code)values(1)\")");
    EXPECT_EQ(ErrorText(archive, "FLIST('T', 'Code', 'Nope=1', ';')"),
              "Error in Function: FLIST('T', 'Code', 'Nope=1', ';'): no column Nope");
    EXPECT_EQ(ErrorText(archive, "FT('Tx', 1)"), "Error in Function: FT('Tx', 1): no table Tx");
    // The error of another operand ends the line: no reason is said.
    EXPECT_EQ(ErrorText(archive, "1/0 & FGET(\"delete from Tx\")"), "Error in Function: 1/0 & FGET(\"delete from Tx\")");
}

class BoundStatementErrors : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        db = odbc_archive_test::Open(GetParam(), "errors.db");
        if (!db.skip.empty()) GTEST_SKIP() << db.skip;
        db.shell("drop table if exists strict");
        db.shell("create table strict(Code integer not null, Name varchar(20))");
        ASSERT_TRUE(MakeTable(archive, "strict", "Code,Name", "LT"));
        auto connection = std::make_unique<qzodbc::clsOdbcDatabase>();
        ASSERT_TRUE(connection->Connect(clsString(db.connection.c_str()))) << Text(connection->LastErrorText);
        ASSERT_TRUE(archive.AddDatabase("shop", std::move(connection), "strict"));
    }

    odbc_archive_test::Database db;
    clsArchivio archive;
};

TEST_P(BoundStatementErrors, TheDatabaseSaysWhyItRefusedAChange) {
    const std::string refused = GetParam() == "sqlite" ? "NOT NULL constraint failed" : "violates not-null constraint";
    const std::string insert = "FGET(\"insert into strict(Code,Name)values(NULL,'a')\")";
    const std::string text = ErrorText(archive, insert);
    EXPECT_EQ(text.rfind("Error in Function: " + insert + ": ", 0), 0u) << text;
    EXPECT_NE(text.find(refused), std::string::npos) << text;
    EXPECT_NE(Text(archive.StatementError()).find(refused), std::string::npos);

    // The archive's own reasons, before anything reaches the database.
    const struct {
        const char* statement;
        const char* reason;
    } cases[] = {
        {"insert into strict(Code,Nope)values(1,'a')", "no column Nope"},
        {"update strict set Nope=1", "no column Nope"},
        {"delete from strict where Code={1}", "the where clause has no exact SQL form: Code={1}"},
        {"insert into Missing(a)values(1)", "no table Missing"},
    };
    for (const auto& c : cases) {
        EXPECT_LT(archive.Execute(c.statement, 0), 0) << c.statement;
        EXPECT_EQ(Text(archive.StatementError()), c.reason) << c.statement;
    }
    EXPECT_EQ(db.shell("select count(*) from strict"), "0\n");

    // A change that worked says nothing more than that it gave no row.
    EXPECT_EQ(ErrorText(archive, "FGET(\"insert into strict(Code,Name)values(1,'a')\")"),
              "Error in Function: FGET(\"insert into strict(Code,Name)values(1,'a')\")");
    EXPECT_EQ(db.shell("select Code, Name from strict"), "1|a\n");
}

INSTANTIATE_TEST_SUITE_P(Databases, BoundStatementErrors, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
