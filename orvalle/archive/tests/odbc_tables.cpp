// Tables of the archive bound to real databases through the ODBC layer:
// selects are answered by the database, statements reach it after commit,
// and a failed statement leaves it unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "archive_fixture.h"
#include "orvalle/archive/odbc_binding.h"
#include "qzodbc/odbc_database.h"
#include "qzodbc/tests/odbc_databases.h"

// The PostgreSQL driver keeps a few bytes per process that it never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:psqlodbcw.so\nleak:psqlodbca.so\n"; }

using namespace archive_test;

namespace {

struct Database {
    std::string skip;
    std::string connection;
    std::function<std::string(const std::string&)> shell;
    std::string hexOfName;  // SQL: the UTF-8 bytes of items.Name as upper-case hex
    std::string longText;   // SQL: a text of 100,000 characters, two of them repeated
    std::string alterTable;  // SQL: changes the table, failing at once while another session holds it
};

Database Open(const std::string& kind) {
    Database d;
    auto& files = odbctest::OdbcFiles::Get();
    if (kind == "sqlite") {
        if (!files.HasSqlite() || odbctest::Run("command -v sqlite3").empty()) {
            d.skip = "SQLite ODBC driver or sqlite3 shell not installed";
            return d;
        }
        const std::string path = (files.Folder() / "tables.db").string();
        d.connection = "Driver={SQLite3};Database=" + path + ";";
        d.shell = [path](const std::string& sql) {
            return odbctest::Run("sqlite3 -batch " + odbctest::Quote(path) + " " + odbctest::Quote(sql) + " 2>&1");
        };
        d.hexOfName = "hex(Name)";
        d.longText = "replace(hex(zeroblob(50000)), '00', ?)";
        d.alterTable = "insert into items values(7, 'other')";  // the shell does not wait for a lock
        return d;
    }
    if (!files.HasPostgres()) {
        d.skip = "PostgreSQL ODBC driver not installed";
        return d;
    }
    auto& cluster = odbctest::PostgresCluster::Get();
    if (!cluster.Error().empty()) {
        d.skip = cluster.Error();
        return d;
    }
    d.connection = cluster.ConnectionString();
    d.shell = [&cluster](const std::string& sql) { return cluster.Psql(sql); };
    d.hexOfName = "upper(encode(convert_to(Name, 'UTF8'), 'hex'))";
    d.longText = "repeat(?, 50000)";
    d.alterTable = "set lock_timeout = 1000; alter table items add column Extra integer";
    return d;
}

class OdbcTables : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        db = Open(GetParam());
        if (!db.skip.empty()) GTEST_SKIP() << db.skip;
        db.shell("drop table if exists items");
        db.shell("create table items(Code integer, Name varchar(20))");
        db.shell("insert into items values(1, 'ann')");
        db.shell("insert into items values(2, 'bob')");
        db.shell("insert into items values(3, 'cy')");
        ASSERT_TRUE(MakeTable(archive, "items", "Code,Name", "LT"));
        auto* connection = new qzodbc::clsOdbcDatabase;
        ASSERT_TRUE(connection->Connect(clsString(db.connection.c_str()))) << Text(connection->LastErrorText);
        ASSERT_TRUE(archive.AddDatabase("shop", connection, "items"));
    }

    // The database's own rows, as the archive helpers print them.
    std::string Outside(const std::string& sql) {
        std::string out = db.shell(sql);
        for (char& c : out) c = c == '\n' ? ';' : c;
        if (!out.empty() && out.back() == ';') out.pop_back();
        return out;
    }

    Database db;
    clsArchivio archive;
};

TEST_P(OdbcTables, SelectIsAnsweredByTheDatabase) {
    EXPECT_EQ(Rows(archive, "select * from items where Code>1"), Outside("select Code, Name from items where Code>1"));
    EXPECT_EQ(Rows(archive, "select * from items where Code>1"), "2|bob;3|cy");
    EXPECT_EQ(Rows(archive, "select * from items"), "1|ann;2|bob;3|cy");
    // The stored table itself holds no rows: the database does.
    EXPECT_EQ(archive.LookupTable("items")->RowCount(), 0);
}

TEST_P(OdbcTables, StatementsReachTheDatabaseAfterCommit) {
    ASSERT_TRUE(Exec(archive, "insert into items(Code,Name) values(4,'dan')"));
    ASSERT_TRUE(Exec(archive, "update items set Name='zed' where Code=1"));
    ASSERT_TRUE(Exec(archive, "delete from items where Code=2"));
    EXPECT_EQ(Outside("select Code, Name from items order by Code"), "1|zed;3|cy;4|dan");
}

TEST_P(OdbcTables, FailedStatementFailsAndChangesNothing) {
    EXPECT_LT(archive.Execute("insert into items(Code,Nope) values(5,'x')", 0), 0);
    EXPECT_LT(archive.Execute("update items set Nope=1 where Code=1", 0), 0);
    EXPECT_EQ(Outside("select Code, Name from items order by Code"), "1|ann;2|bob;3|cy");
    // Two statements in one text are refused.
    EXPECT_LT(archive.Execute("delete from items where Code=1; delete from items", 0), 0);
    EXPECT_EQ(Outside("select count(*) from items"), "3");
}

TEST_P(OdbcTables, DatabaseNamesAreUniqueAndTablesMustExist) {
    auto* second = new qzodbc::clsOdbcDatabase;
    ASSERT_TRUE(second->Connect(clsString(db.connection.c_str())));
    EXPECT_FALSE(archive.AddDatabase("SHOP", second));
    auto* third = new qzodbc::clsOdbcDatabase;
    ASSERT_TRUE(third->Connect(clsString(db.connection.c_str())));
    EXPECT_FALSE(archive.AddDatabase("other", third, "NoSuchTable"));
    EXPECT_FALSE(archive.AddDatabase("idle", new qzodbc::clsOdbcDatabase));
    EXPECT_NE(archive.FindDatabase("Shop"), nullptr);
    EXPECT_EQ(archive.FindDatabase("other"), nullptr);
}

std::string Hex(const std::string& s) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) out += {digits[c >> 4], digits[c & 15]};
    return out;
}

std::string Replace(std::string text, const std::string& mark, const std::string& by) {
    const auto at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), by);
    return text;
}

TEST_P(OdbcTables, TextIsStoredAndFoundAsExactUtf8) {
    const std::string text = "日本語 ✓ Ü'ő";
    const std::string literal = "'日本語 ✓ Ü''ő'";
    ASSERT_TRUE(Exec(archive, "insert into items(Code,Name) values(9," + literal + ")"));
    EXPECT_EQ(Outside("select " + db.hexOfName + " from items where Code=9"), Hex(text));
    EXPECT_EQ(Rows(archive, "select * from items where Name=" + literal), "9|" + text);
    EXPECT_EQ(Rows(archive, "select Code from items where Name='U'"), "");
}

TEST_P(OdbcTables, SelectEndsItsReadSoOthersCanWriteAtOnce) {
    EXPECT_EQ(Rows(archive, "select * from items where Code>1"), "2|bob;3|cy");
    EXPECT_EQ(Outside(db.alterTable), "");
    EXPECT_EQ(Rows(archive, "select Code from items"), GetParam() == "sqlite" ? "1;2;3;7" : "1;2;3");
    EXPECT_EQ(Outside("select count(*) from items"), GetParam() == "sqlite" ? "4" : "3");
}

TEST_P(OdbcTables, LongValuesAreLoadedWhole) {
    db.shell("drop table if exists notes");
    db.shell("create table notes(Code integer, Body text)");
    ASSERT_TRUE(MakeTable(archive, "notes", "Code,Body", "LT"));
    clsRowSet* notes = archive.LookupTable("notes");
    notes->Definition().DatabaseName = "shop";
    const struct {
        const char* pair;  // two characters repeated 50,000 times
        int code;
    } cases[] = {{"ab", 1}, {"ő✓", 2}};
    for (const auto& c : cases) {
        db.shell(Replace("insert into notes values(" + std::to_string(c.code) + ", " + db.longText + ")", "?",
                         std::string("'") + c.pair + "'"));
        std::string expected;
        for (int i = 0; i < 50000; ++i) expected += c.pair;
        EXPECT_EQ(Outside("select length(Body) from notes where Code=" + std::to_string(c.code)), "100000");
        EXPECT_EQ(Rows(archive, "select Body from notes where Code=" + std::to_string(c.code)), expected) << c.pair;
    }
}

TEST_P(OdbcTables, ValuesWithQuotesSemicolonsAndCommentsAreStoredAsTheyAre) {
    const std::string value = "a'b; drop -- c /* d";
    const std::string literal = "'a''b; drop -- c /* d'";
    ASSERT_TRUE(Exec(archive, "insert into items(Code,Name) values(5," + literal + ")"));
    ASSERT_TRUE(Exec(archive, "update items set Name=" + literal + " where Code=1"));
    EXPECT_EQ(Outside("select Code, Name from items where Code in (1, 5) order by Code"), "1|" + value + ";5|" + value);
    EXPECT_EQ(Rows(archive, "select Code from items where Name=" + literal + " order by Code"), "1;5");
    ASSERT_TRUE(Exec(archive, "update items set Code=Code+10 where Name=" + literal + " and Code<5"));
    ASSERT_TRUE(Exec(archive, "delete from items where Name=" + literal + " and Code=5"));
    EXPECT_EQ(Outside("select Code from items order by Code"), "2;3;11");
    // What has no SQL form is refused, and nothing changes.
    for (const char* statement : {"update items set Name=Name;drop table items where Code=2",
                                  "update items set Name=FLEN(Name) where Code=2",
                                  "delete from items where Name%'b*'",
                                  "select * from items where Code=2 /* x */"})
        EXPECT_LT(archive.Execute(statement, 0), 0) << statement;
    // A comment mark after a constant stays in the constant.
    archive.ExecuteOnce("update items set Name='x' where Code=2--");
    EXPECT_EQ(Outside("select Code, Name from items order by Code"), "2|bob;3|cy;11|" + value);
}

TEST_P(OdbcTables, ValueTooLongToHoldFailsTheSelectWithAMessage) {
    db.shell("drop table if exists notes");
    db.shell("create table notes(Code integer, Body text)");
    // 68,000,000 bytes, above what one value may hold.
    db.shell(GetParam() == "sqlite" ? "insert into notes values(1, replace(hex(zeroblob(34000000)), '00', 'ab'))"
                                    : "insert into notes values(1, repeat('ab', 34000000))");
    db.shell("insert into notes values(2, 'short')");
    ASSERT_TRUE(MakeTable(archive, "notes", "Code,Body", "LT"));
    archive.LookupTable("notes")->Definition().DatabaseName = "shop";
    EXPECT_EQ(Rows(archive, "select Code from notes"), "ERR");
    EXPECT_NE(Text(archive.FindDatabase("shop")->LastErrorText).find("is longer than"), std::string::npos)
        << Text(archive.FindDatabase("shop")->LastErrorText);
    EXPECT_EQ(Rows(archive, "select Code,Body from notes where Code=2"), "2|short");
}

// The where clauses and update values of the dialect in their SQL form.
TEST(OdbcTranslation, WhereAndValues) {
    const clsTableDefinition d("items", "Code,Name", "LT", "", "", clsString(), 1, -1, 0, clsString(), "");
    const struct {
        const char* where;
        const char* sql;  // "ERR": refused
        const char* params;
    } wheres[] = {
        {"Code=1", "(Code = ?)", "1"},
        {"Code>3 and Name#'a''b'", "((Code > ?) and (Name like ? escape '!'))", "3|%a'b%"},
        {"code=1;2", "((Code = ?) or (Code = ?))", "1|2"},
        {"Code!=1 or Code<>2 xor Code<=3", "((((not (Code = ?)) or (Code <> ?))) <> (Code <= ?))", "1|2|3"},
        {"Name#<'5%_!'", "(Name like ? escape '!')", "5!%!_!!%"},
        {"Name#>'x'", "(Name like ? escape '!')", "%x"},
        {"Code==1", "(1=1)", ""},
        {"'x'=Name", "(? = Name)", "x"},
        {"Name%'a*'", "ERR", ""},
        {"Code={1+1}", "ERR", ""},
        {"Missing=1", "ERR", ""},
        {"Code=1 and", "ERR", ""},
        {"Code=1;drop table items", "ERR", ""},
    };
    const auto joined = [](const std::vector<clsString>& params) {
        std::string out;
        for (size_t i = 0; i < params.size(); ++i) out += (i ? "|" : "") + Text(params[i]);
        return out;
    };
    for (const auto& c : wheres) {
        clsString sql;
        std::vector<clsString> params;
        const bool ok = orvalle::WhereToSql(c.where, d, sql, params);
        EXPECT_EQ(ok ? Text(sql) : "ERR", c.sql) << c.where;
        if (ok) {
            EXPECT_EQ(joined(params), c.params) << c.where;
        }
    }
    const struct {
        const char* formula;
        const char* sql;
        const char* params;
    } values[] = {
        {"'it''s; --'", "?", "it's; --"},
        {"code+1", "Code + 1", ""},
        {"Code--1", "Code - - 1", ""},
        {"(Code*2)/ 3.5", "( Code * 2 ) / 3.5", ""},
        {"NULL", "NULL", ""},
        {"", "?", ""},
        {"Name||'x'", "ERR", ""},
        {"FLEN(Name)", "ERR", ""},
        {"Code+1;drop", "ERR", ""},
        {"(Code", "ERR", ""},
        {"'open", "ERR", ""},
    };
    for (const auto& c : values) {
        clsString sql;
        std::vector<clsString> params;
        const bool ok = orvalle::ValueToSql(c.formula, d, sql, params);
        EXPECT_EQ(ok ? Text(sql) : "ERR", c.sql) << c.formula;
        if (ok) {
            EXPECT_EQ(joined(params), c.params) << c.formula;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, OdbcTables, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
