// The ODBC layer on real databases: SQLite through its ODBC driver and a
// private PostgreSQL server, each checked from outside with its own shell.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "odbc_databases.h"
#include "qzodbc/odbc_database.h"
#include "qzodbc/wide_text.h"
#include "torvbase/tests/test_text.h"

// The PostgreSQL driver keeps a few bytes per process that it never frees;
// the leak checker of sanitizer builds is told so (the hook is unused otherwise).
extern "C" const char* __lsan_default_suppressions() { return "leak:psqlodbcw.so\nleak:psqlodbca.so\n"; }

using namespace qzodbc;
using torvbase::clsString;

namespace {

using torvbase::testing::Str;

// What the shared tests need to know about one database: how to connect, its own SQL forms, and a
// shell that looks at the data without going through the ODBC layer. When skip is not empty, the
// connection and the shell are not filled in, and calling the empty shell would throw.
struct Backend {
    std::string name;
    std::string skip;  // why the backend cannot run here
    std::string connection;
    std::string createTypes;                               // the table of value types
    std::function<std::string(const std::string&)> shell;  // outside check
    std::string hexOf;                                     // SQL giving the UTF-8 bytes of a text column as upper-case hex
};

// Returns early with a reason when the driver or the shell is missing. OdbcFiles::Get comes first
// because it sets the environment variables through which the driver manager finds the driver.
Backend SqliteBackend() {
    Backend b{"sqlite", "", "", "", {}, ""};
    auto& files = odbctest::OdbcFiles::Get();
    if (!files.HasSqlite()) {
        b.skip = "SQLite ODBC driver (libsqliteodbc) not installed";
        return b;
    }
    if (odbctest::Run("command -v sqlite3").empty()) {
        b.skip = "sqlite3 shell not installed";
        return b;
    }
    // The tests of one process share this file, so tables made by one test are still there for the
    // next; the folder and the file go when the process ends.
    const std::string path = (files.Folder() / "test.db").string();
    b.connection = "Driver={SQLite3};Database=" + path + ";";
    b.createTypes =
        "create table types(id integer, name varchar(5), big bigint, flag bit, small smallint, "
        "amount decimal(10,2), note nvarchar(10))";
    // The path is captured by value because the lambda outlives this function. Error output is
    // merged in, so a failing shell command shows up in the comparison instead of as an empty
    // result.
    b.shell = [path](const std::string& sql) {
        return odbctest::Run("sqlite3 -batch " + odbctest::Quote(path) + " " + odbctest::Quote(sql) + " 2>&1");
    };
    b.hexOf = "hex(name)";
    return b;
}

// The cluster is asked for after the driver is found, so no server is started when the tests could
// not use it.
Backend PostgresBackend() {
    Backend b{"postgres", "", "", "", {}, ""};
    auto& files = odbctest::OdbcFiles::Get();
    if (!files.HasPostgres()) {
        b.skip = "PostgreSQL ODBC driver (odbc-postgresql) not installed";
        return b;
    }
    auto& cluster = odbctest::PostgresCluster::Get();
    if (!cluster.Error().empty()) {
        b.skip = cluster.Error();
        return b;
    }
    // Makes the driver report booleans as bits rather than as characters, so that a true flag
    // reads "1" as it does from SQLite.
    b.connection = cluster.ConnectionString() + "BoolsAsChar=0;";
    b.createTypes =
        "create table types(id integer, name varchar(5), big bigint, flag boolean, small smallint, "
        "amount decimal(10,2), note text)";
    // Capturing by reference is sound here: the cluster is a function-local static that lives
    // until the process ends.
    b.shell = [&cluster](const std::string& sql) { return cluster.Psql(sql); };
    b.hexOf = "upper(encode(convert_to(name, 'UTF8'), 'hex'))";
    return b;
}

// Runs each test once per backend name, on a new connection and with an empty items table.
class OdbcLayer : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        backend = GetParam() == "sqlite" ? SqliteBackend() : PostgresBackend();
        // A skip in SetUp also keeps the test body from running, so the tests may rely on an open
        // connection.
        if (!backend.skip.empty()) GTEST_SKIP() << backend.skip;
        ASSERT_TRUE(db.Connect(clsString(backend.connection.c_str()))) << Str(db.LastErrorText);
        // Clears what earlier tests left in the shared database; "if exists" makes this harmless
        // on the first run.
        db.ExecuteCommit("drop table if exists items");
        db.ExecuteCommit("drop table if exists types");
        db.ExecuteCommit("drop table if exists wide");
        ASSERT_TRUE(db.ExecuteCommit("create table items(id integer, name varchar(20))")) << Str(db.LastErrorText);
    }

    // Every row of a query, fields joined by "|", rows ended by "\n".
    std::string Rows(const char* sql, std::vector<clsString> params = {}) {
        // The query is deleted on return, which ends its read even when the rows were not read to
        // the end. A failed query comes back as text, so the comparison in the test prints the
        // reason.
        std::unique_ptr<clsOdbcSql> q(db.Query(sql, std::move(params)));
        if (!q) return "query failed: " + Str(db.LastErrorText);
        std::string out;
        while (q->Fetch()) {
            for (int i = 0; i < q->ColumnCount(); ++i) {
                if (i) out += "|";
                out += Str(q->Column(i)->AsString());
            }
            out += "\n";
        }
        return out;
    }

    Backend backend;
    // Queries held in a test's local variables are destroyed before this member, as they must be,
    // because their destructors still use the database.
    clsOdbcDatabase db;
};

TEST_P(OdbcLayer, InsertsWithParametersReachTheDatabaseOnlyAfterCommit) {
    // The value holds both a quote and a semicolon. As a parameter it is no part of the SQL text,
    // so it needs no escaping and does not count as a second statement.
    std::unique_ptr<clsOdbcSql> q(db.Query("insert into items(id, name) values(?, ?)", {"1", "O'Brien; drop"}));
    ASSERT_TRUE(q) << Str(db.LastErrorText);
    // Closing the query must neither commit nor undo the insert: it opened no result, so EndRead
    // returns at once and the change stays pending.
    q.reset();
    if (backend.name == "postgres") {
        // Another session does not see an uncommitted row.
        EXPECT_EQ(backend.shell("select count(*) from items"), "0\n");
    }
    ASSERT_TRUE(db.Commit());
    EXPECT_EQ(backend.shell("select id, name from items"), "1|O'Brien; drop\n");

    ASSERT_TRUE(db.ExecuteCommit("insert into items(id, name) values(?, ?)", {"2", "b"}));
    ASSERT_TRUE(db.ExecuteCommit("update items set name = ? where id = ?", {"changed", "2"}));
    EXPECT_EQ(backend.shell("select id, name from items order by id"), "1|O'Brien; drop\n2|changed\n");
    EXPECT_EQ(Rows("select id, name from items where id >= ? order by id", {"2"}), "2|changed\n");
}

// A driver may answer SQL_NO_DATA here. Open turns that into success; otherwise ExecuteCommit
// would report a failure and roll back.
TEST_P(OdbcLayer, UpdateOrDeleteTouchingNoRowSucceeds) {
    EXPECT_TRUE(db.ExecuteCommit("update items set name = 'x' where id = 99"));
    EXPECT_TRUE(db.ExecuteCommit("delete from items where id = 99"));
}

TEST_P(OdbcLayer, FailedStatementIsRolledBackAndLeavesTheDatabaseUnchanged) {
    ASSERT_TRUE(db.ExecuteCommit("insert into items(id, name) values(1, 'kept')"));
    // Row 2 is left uncommitted on purpose: it shares the transaction with the failing insert, so
    // the rollback must take it away too and leave row 1 alone.
    std::unique_ptr<clsOdbcSql> q(db.Query("insert into items(id, name) values(2, 'pending')"));
    ASSERT_TRUE(q);
    q.reset();
    EXPECT_FALSE(db.ExecuteCommit("insert into items(id, nosuchcolumn) values(3, 'x')"));
    EXPECT_EQ(backend.shell("select id, name from items order by id"), "1|kept\n");
    // The connection still works after the failure.
    EXPECT_TRUE(db.ExecuteCommit("insert into items(id, name) values(4, 'after')"));
    // The two rows are 1 and 4. PostgreSQL refuses further statements in a failed transaction, so
    // row 4 also shows that the rollback was done.
    EXPECT_EQ(backend.shell("select count(*) from items"), "2\n");
}

TEST_P(OdbcLayer, BadColumnGivesDiagnosticRecords) {
    EXPECT_EQ(db.Query("select nosuchcolumn from items"), nullptr);
    const std::string text = Str(db.LastErrorText);
    // "message (STATE,record,native)" per record, record 1 first.
    EXPECT_TRUE(std::regex_search(text, std::regex("^[\\s\\S]+ \\([0-9A-Z]{5},1,-?[0-9]+\\)"))) << text;
    // The first pattern ties record number 1 to the first record, the second ties a complete
    // record to the end of the text. With a single record both match the same tail. The class
    // [\s\S] is used above because a dot does not match a line break.
    EXPECT_TRUE(std::regex_search(text, std::regex(" \\([0-9A-Z]{5},[0-9]+,-?[0-9]+\\)$"))) << text;
}

TEST_P(OdbcLayer, ListTablesInAnyCaseListsTheTables) {
    for (const char* word : {"[ListTables]", "[listtables]"}) {
        std::unique_ptr<clsOdbcSql> q(db.Query(word));
        ASSERT_TRUE(q) << Str(db.LastErrorText);
        EXPECT_TRUE(q->ListTables);
        bool found = false;
        // TABLE_NAME is the column name the ODBC standard gives to SQLTables results. The pointer
        // stays good during the loop, since the columns live from Open to Close while each fetch
        // replaces their values.
        clsOdbcColumn* name = q->Column("TABLE_NAME");
        ASSERT_NE(name, nullptr);
        while (q->Fetch()) found = found || Str(name->AsString()) == "items";
        EXPECT_TRUE(found) << word;
    }
}

TEST_P(OdbcLayer, ValueTypesReadAsText) {
    ASSERT_TRUE(db.ExecuteCommit(clsString(backend.createTypes.c_str()))) << Str(db.LastErrorText);
    // PostgreSQL does not take the integer 1 for a boolean column in an insert, so each backend
    // gets its own literal.
    const std::string flagTrue = backend.name == "postgres" ? "true" : "1";
    // The values probe the limits of the declared types: five letters of two bytes each fill
    // varchar(5) although they take 10 bytes, and 9000000000 does not fit in 32 bits.
    ASSERT_TRUE(db.ExecuteCommit(clsString(
        ("insert into types values(1, 'ééééé', 9000000000, " + flagTrue + ", -2, 12.50, 'wide ✓ text')").c_str())))
        << Str(db.LastErrorText);
    ASSERT_TRUE(db.ExecuteCommit("insert into types values(2, null, null, null, null, null, null)"));
    std::unique_ptr<clsOdbcSql> q(db.Query("select id, name, big, flag, small, amount, note from types order by id"));
    ASSERT_TRUE(q) << Str(db.LastErrorText);
    ASSERT_EQ(q->ColumnCount(), 7);
    if (backend.name == "postgres") {
        // The Unicode driver reports text columns as wide ones.
        EXPECT_EQ(q->Column(1)->DataType, SQL_WVARCHAR);
        EXPECT_EQ(q->Column(6)->DataType, SQL_WLONGVARCHAR);
    }
    ASSERT_TRUE(q->Fetch());
    // The amount was written as 12.50 and is expected as 12.5 from both databases.
    const std::vector<std::string> expected = {"1", "ééééé", "9000000000", "1", "-2", "12.5", "wide ✓ text"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(Str(q->Column(i)->AsString()), expected[i])
            << "column " << Str(q->Column(i)->Name) << " type " << q->Column(i)->DataType;
    }
    ASSERT_TRUE(q->Fetch());
    // Starts at 1 because the id is the one column that is not NULL in this row. AsString gives an
    // empty text for NULL, so telling it from a real empty text takes the column's Indicator.
    for (int i = 1; i < 7; ++i) EXPECT_EQ(Str(q->Column(i)->AsString()), "") << "NULL in column " << i;
    EXPECT_FALSE(q->Fetch());
}

// A driver may describe integer columns narrower than their values (SQLite's
// says 32 bits for "integer" and 16 for "smallint"): every one reads whole.
TEST_P(OdbcLayer, IntegerColumnsReadAsSixtyFourBitValues) {
    const bool sqlite = backend.name == "sqlite";
    ASSERT_TRUE(db.ExecuteCommit(sqlite ? "create table wide(v integer, s smallint)"
                                        : "create table wide(v bigint, s smallint)"));
    // The first column goes past 32 bits and up to both ends of the 64-bit range; 100000 and
    // -40000 lie outside the 16-bit range of -32768 to 32767.
    const char* rows[] = {"(3000000000, 100000)", "(9223372036854775807, -40000)", "(-9223372036854775808, 7)",
                          "(-1, -2)"};
    for (const char* row : rows) {
        // PostgreSQL enforces the range of smallint, so there everything from the comma on is
        // replaced: "(3000000000, 100000)" becomes "(3000000000, 1)".
        const std::string values = sqlite ? row : std::string(row).replace(std::string(row).find(','), std::string::npos, ", 1)");
        ASSERT_TRUE(db.ExecuteCommit(("insert into wide values" + values).c_str())) << Str(db.LastErrorText);
    }
    EXPECT_EQ(Rows("select v, s from wide"),
              sqlite ? "3000000000|100000\n9223372036854775807|-40000\n-9223372036854775808|7\n-1|-2\n"
                     : "3000000000|1\n9223372036854775807|1\n-9223372036854775808|1\n-1|1\n");
}

// The UTF-8 bytes of a text, as upper-case hex.
std::string Hex(const std::string& s) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // The loop variable must be unsigned: as a negative char, a byte above 127 would give a
    // negative index. The byte 0xC3 gives digits 12 and 3, so "C3".
    for (unsigned char c : s) out += {digits[c >> 4], digits[c & 15]};
    return out;
}

TEST_P(OdbcLayer, TextReachesTheDatabaseAsExactUtf8) {
    const std::string text = "日本語 ✓ Ü'ő";
    // The same text as an SQL literal, with its apostrophe doubled. Row 1 is written through this
    // literal and row 2 through a parameter, which covers both ways text reaches the driver.
    const std::string literal = "'日本語 ✓ Ü''ő'";
    ASSERT_TRUE(db.ExecuteCommit(clsString(("insert into items(id, name) values(1, " + literal + ")").c_str())))
        << Str(db.LastErrorText);
    ASSERT_TRUE(db.ExecuteCommit("insert into items(id, name) values(?, ?)", {"2", clsString(text.c_str())}));
    ASSERT_TRUE(db.ExecuteCommit("insert into items(id, name) values(3, 'U')"));
    // Seen from outside, both rows hold the text's own bytes.
    const std::string hex = Hex(text);
    // Looking at the bytes from outside matters because a wrong conversion on writing could be
    // undone by the same mistake on reading, and a round trip alone would then pass.
    EXPECT_EQ(backend.shell("select " + backend.hexOf + " from items where id < 3 order by id"),
              hex + "\n" + hex + "\n");
    // Read back byte for byte, and found by a literal and by a parameter.
    EXPECT_EQ(Rows("select name from items where id = 1"), text + "\n");
    EXPECT_EQ(Rows(("select id from items where name = " + literal + " order by id").c_str()),
              "1\n2\n");
    // Row 3 must not turn up here or in the search above.
    EXPECT_EQ(Rows("select id from items where name = ? order by id", {clsString(text.c_str())}), "1\n2\n");
    // Bytes that are not UTF-8 are never changed on the way: the 8-bit path
    // stores them as they are, the wide path refuses them.
    const std::string broken = "a\xC3(\xFF";
    // In this value 0xC3 announces a second byte, but "(" is not a continuation byte, and 0xFF
    // occurs nowhere in UTF-8.
    const bool stored = db.ExecuteCommit("insert into items(id, name) values(?, ?)", {"4", clsString(broken.c_str())});
    if (db.WideFunctions) {
        EXPECT_FALSE(stored);
        EXPECT_NE(Str(db.LastErrorText).find("not UTF-8"), std::string::npos) << Str(db.LastErrorText);
        // The value is refused while binding, before the statement is executed, so no row may
        // exist.
        EXPECT_EQ(backend.shell("select count(*) from items where id = 4"), "0\n");
    } else {
        EXPECT_TRUE(stored);
        // The expected bytes are 61C328FF, the same four that went in.
        EXPECT_EQ(backend.shell("select " + backend.hexOf + " from items where id = 4"), Hex(broken) + "\n");
    }
}

TEST_P(OdbcLayer, LongValuesAreReadWhole) {
    ASSERT_TRUE(db.ExecuteCommit("create table notes(id integer, body text)")) << Str(db.LastErrorText);
    std::string body;
    // The letters repeat every 26 bytes, so a part that is lost or read twice shifts the pattern
    // and shows in the comparison, unless its size is a multiple of 26.
    for (int i = 0; body.size() < 100000; ++i) body += static_cast<char>('a' + i % 26);
    std::string wide;  // 100,000 characters of two and three bytes
    while (wide.size() < 250000) wide += "ő✓";
    ASSERT_TRUE(db.ExecuteCommit("insert into notes(id, body) values(?, ?)", {"1", clsString(body.c_str())}));
    ASSERT_TRUE(db.ExecuteCommit("insert into notes(id, body) values(?, ?)", {"2", clsString(wide.c_str())}));
    // Both shells count characters, not bytes: the second body has 50,000 pairs of 5 bytes, so
    // 250,000 bytes but 100,000 characters.
    EXPECT_EQ(backend.shell("select length(body) from notes order by id"), "100000\n100000\n");
    std::unique_ptr<clsOdbcSql> q(db.Query("select id, body from notes order by id"));
    ASSERT_TRUE(q) << Str(db.LastErrorText);
    ASSERT_TRUE(q->Fetch()) << Str(q->ErrorText);
    EXPECT_EQ(Str(q->Column(1)->AsString()), body);
    ASSERT_TRUE(q->Fetch()) << Str(q->ErrorText);
    EXPECT_EQ(Str(q->Column(1)->AsString()), wide);
    EXPECT_FALSE(q->Fetch());
    EXPECT_TRUE(q->AtEnd());
    // A value longer than its declared size (SQLite does not enforce it) is read whole too.
    if (backend.name == "sqlite") {
        // The name column is declared as varchar(20) and gets 100,000 bytes, so a reader that
        // trusted the declared size would cut the value.
        ASSERT_TRUE(db.ExecuteCommit("insert into items(id, name) values(?, ?)", {"1", clsString(body.c_str())}));
        EXPECT_EQ(Rows("select name from items"), body + "\n");
    }
}

TEST_P(OdbcLayer, ClosedStatementReturnsToThePoolWithANewHandle) {
    std::unique_ptr<clsOdbcSql> q(db.Query("select id from items"));
    ASSERT_TRUE(q);
    // Kept as a plain pointer: the pool holds the object, so it can still be looked at after the
    // query has let go of it.
    clsOdbcStatement* first = q->Statement;
    q->Close();
    EXPECT_TRUE(first->Free);
    EXPECT_EQ(first->Handle, nullptr);
    clsOdbcStatement* again = db.AcquireStatement();
    // The object is reused, but Close freed its old handle, so it has to come back with a newly
    // allocated one and marked as taken.
    EXPECT_EQ(again, first);
    EXPECT_NE(again->Handle, nullptr);
    EXPECT_FALSE(again->Free);
    again->Close();
    // The statements of SetUp and of this test ran one after another, so a single pooled object
    // served them all.
    EXPECT_EQ(db.Pool.GetCount(), 1);
}

// A read ends its transaction once it is read to the end or closed, so it
// holds no lock; a change that waits for its commit is kept.
TEST_P(OdbcLayer, ReadsReleaseTheDatabaseForOtherWriters) {
    ASSERT_TRUE(db.ExecuteCommit("insert into items(id, name) values(1, 'a')"));
    // A writer that waits at most 5 s for a lock: it succeeds only when none is held.
    clsOdbcDatabase other;
    ASSERT_TRUE(other.Connect(clsString((backend.connection + "Timeout=5000;").c_str()))) << Str(other.LastErrorText);
    // Returns true when another session could write. In the PostgreSQL case psql prints nothing on
    // success, so any output means an error or a lock timeout. The id is also part of the new
    // column's name, which keeps the calls with 2 and 3 from clashing.
    const auto othersWrite = [&](int id) {
        if (backend.name == "postgres")  // an insert would not wait for a reader here; a change of the table does
            return backend.shell("set lock_timeout = 5000; alter table items add column c" + std::to_string(id) +
                                 " integer") == "";
        return other.ExecuteCommit("insert into items(id, name) values(?, 'b')", {clsString(id)});
    };

    std::unique_ptr<clsOdbcSql> read(db.Query("select id from items"));
    ASSERT_TRUE(read) << Str(db.LastErrorText);
    // The fetch that finds no more rows calls EndRead, which closes the cursor and, with nothing
    // pending, ends the transaction.
    while (read->Fetch()) {
    }
    EXPECT_TRUE(read->AtEnd());
    EXPECT_TRUE(othersWrite(2)) << "read to its end, its object kept";
    // Fetching again after the end must stay a plain "no more rows" and not become a cursor error.
    EXPECT_FALSE(read->Fetch());
    EXPECT_TRUE(read->AtEnd());
    // The new query is opened before reset deletes the old one. The old read has already ended, so
    // its Close leaves the count of the new one alone.
    read.reset(db.Query("select id from items"));
    // One row is fetched and the rest left unread, so here it is Close that has to end the read.
    ASSERT_TRUE(read && read->Fetch());
    read.reset();
    EXPECT_TRUE(othersWrite(3)) << "closed before its end";

    // A read after an uncommitted insert leaves the insert to its commit.
    ASSERT_TRUE(std::unique_ptr<clsOdbcSql>(db.Query("insert into items(id, name) values(9, 'z')")));
    // The same connection sees its own uncommitted row. When this read ends, OpenReads is back at
    // 0, but PendingChanges is set, so EndRead does not roll back and row 9 survives.
    EXPECT_EQ(Rows("select name from items where id = 9"), "z\n");
    EXPECT_EQ(backend.shell("select count(*) from items where id = 9"), "0\n");
    ASSERT_TRUE(db.Commit());
    EXPECT_EQ(backend.shell("select count(*) from items where id = 9"), "1\n");
}

TEST_P(OdbcLayer, TwoStatementsInOneTextAreRefused) {
    EXPECT_FALSE(db.ExecuteCommit("insert into items(id, name) values(1, 'a'); delete from items"));
    // The text is refused as a whole: had its first half run and been committed, the count would
    // be 1.
    EXPECT_EQ(backend.shell("select count(*) from items"), "0\n");
}

// The backend name becomes the end of the test name, so one database can be picked with a test
// filter.
INSTANTIATE_TEST_SUITE_P(Databases, OdbcLayer, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

TEST(OdbcConnection, BadConnectionStringFailsWithTextAndWithoutTheString) {
    // The driver files must be in place before the first ODBC call, and this test may be the first
    // or the only one to run.
    odbctest::OdbcFiles::Get();
    clsOdbcDatabase db;
    EXPECT_FALSE(db.Connect("Driver={No Such Driver};Pwd=secret-password;"));
    EXPECT_FALSE(db.IsConnected());
    const std::string text = Str(db.LastErrorText);
    EXPECT_FALSE(text.empty());
    // The error text may end up in logs, so it must not repeat any part of the connection string
    // that holds the password.
    EXPECT_EQ(text.find("secret-password"), std::string::npos);
    // Without a connection, calls must fail in the ordinary way, by null or false.
    EXPECT_EQ(db.Query("select 1"), nullptr);
    EXPECT_FALSE(db.Commit());
}

TEST(OdbcText, SingleStatementRule) {
    // The cases with a quote inside a comment check that it does not open a string and hide the
    // semicolon after it. The two with a backslash are refused whichever way a database reads it:
    // taken as an escape or as a plain character, the text either holds two statements or ends
    // inside a string. The nested comment is refused because databases differ on whether comments
    // nest.
    const struct {
        const char* text;
        bool single;
    } cases[] = {
        {"select 1", true},
        {"select 1;", true},
        {"select 1;  \n", true},
        {"select ';' from t", true},
        {"select 'it''s; ok'", true},
        {"select \"a;b\" from t", true},
        {"select 1; select 2", false},
        {"update t set a=1;delete from t", false},
        {"select 'open", false},
        {"select 1 -- it's\n; delete from t", false},
        {"select 1 -- a; b\n", true},
        {"select 1 /* it's */; delete from t", false},
        {"select 1 /* a; b */ from t", true},
        {"select 1 /* /* */ ; delete from t */", false},
        {"select 1 /* open", false},
        {"select '--' ; delete from t", false},
        {"select E'\\''; delete from t", false},
        {"select 'a\\'; delete from t", false},
        {"select 1 - -1", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSingleStatement(c.text), c.single) << c.text;
}

// A value assembled from the parts a driver returns, without a driver.
TEST(OdbcColumnValue, PartsMakeTheWholeValue) {
    // Stands for one SQLGetData call: its return code, what it put in the buffer, and its length
    // indicator.
    struct Part {
        SQLRETURN code;
        std::string bytes;  // the part's buffer, terminator included
        // The bytes that were left before this call, not the size of the part: in "two parts" it
        // is 7 for a buffer that took 4 of them, then 3. It can also be SQL_NO_TOTAL or
        // SQL_NULL_DATA.
        SQLLEN indicator;
    };
    const SQLRETURN more = SQL_SUCCESS_WITH_INFO;
    // In the odd-length case a buffer of 5 bytes loses 2 to the terminator, which leaves 3, one
    // whole unit and a stray byte. That byte has to be dropped, because the next part starts with
    // the full unit 13 27 again. Wide parts are in little-endian order, so 51 01 is U+0151.
    const struct {
        const char* name;
        SQLSMALLINT type;
        bool wide;
        std::vector<Part> parts;
        std::string text;
        bool null;
    } cases[] = {
        {"one part", SQL_VARCHAR, false, {{SQL_SUCCESS, std::string("abc\0", 4), 3}}, "abc", false},
        {"two parts", SQL_VARCHAR, false, {{more, std::string("abcd\0", 5), 7}, {SQL_SUCCESS, std::string("efg\0\0", 5), 3}}, "abcdefg", false},
        {"total unknown", SQL_LONGVARCHAR, false, {{more, std::string("ab\0", 3), SQL_NO_TOTAL}, {SQL_SUCCESS, std::string("c\0\0", 3), 1}}, "abc", false},
        {"no more data", SQL_VARCHAR, false, {{more, std::string("ab\0", 3), 4}, {SQL_NO_DATA, "", 0}}, "ab", false},
        {"text ends at a NUL", SQL_VARCHAR, false, {{SQL_SUCCESS, std::string("a\0b\0", 4), 3}}, "a", false},
        {"NULL", SQL_VARCHAR, false, {{SQL_SUCCESS, std::string("\0", 1), SQL_NULL_DATA}}, "", true},
        {"wide, two parts", SQL_WVARCHAR, true, {{more, std::string("\x51\x01\x13\x27\0\0", 6), 6}, {SQL_SUCCESS, std::string("x\0\0\0", 4), 2}}, "ő✓x", false},
        {"wide, odd part length", SQL_WVARCHAR, true, {{more, std::string("\x51\x01\x13\0\0", 5), 6}, {SQL_SUCCESS, std::string("\x13\x27\0\0", 4), 2}}, "ő✓", false},
    };
    for (const auto& c : cases) {
        // No statement is needed, because the parts are handed in directly. Shape fixes the type
        // and width, and BeginText must come before the first part.
        clsOdbcColumn column(nullptr, 1);
        column.Shape(c.type, 10, c.wide);
        column.BeginText();
        bool complete = false;
        for (const Part& p : c.parts) {
            // The value may be reported complete after its last part and not earlier, or the
            // remaining parts would be lost.
            ASSERT_FALSE(complete) << c.name;
            ASSERT_TRUE(column.AppendPart(p.code, reinterpret_cast<const unsigned char*>(p.bytes.data()),
                                          static_cast<SQLLEN>(p.bytes.size()), p.indicator, complete))
                << c.name;
        }
        EXPECT_TRUE(complete) << c.name;
        EXPECT_EQ(Str(column.AsString()), c.text) << c.name;
        // A NULL and an empty text both read as "", so the indicator is what tells them apart.
        EXPECT_EQ(column.Indicator == SQL_NULL_DATA, c.null) << c.name;
    }
}

// Feeds full parts of unknown total length, as a driver would for an endless value, until the
// column refuses one.
TEST(OdbcColumnValue, ValueBeyondTheLimitIsRefused) {
    clsOdbcColumn column(nullptr, 1);
    column.Shape(SQL_LONGVARCHAR, 0, false);
    column.BeginText();
    const std::string part(static_cast<std::size_t>(TextPartBytes), 'x');
    bool complete = false;
    int64_t held = 0;
    bool ok = true;
    // The second condition ends the loop even if no part is ever refused; ok is then still true
    // and the check below fails.
    while (ok && held <= MaxValueBytes) {
        ok = column.AppendPart(SQL_SUCCESS_WITH_INFO, reinterpret_cast<const unsigned char*>(part.data()),
                               TextPartBytes, SQL_NO_TOTAL, complete);
        // One byte of each part is the place of the terminator, so a full part adds TextPartBytes
        // - 1 bytes.
        if (ok) held += TextPartBytes - 1;
        EXPECT_FALSE(complete);
    }
    EXPECT_FALSE(ok);
    // The refusal has to come before the limit is passed, not after the part has been stored.
    EXPECT_LE(held, MaxValueBytes);
}

TEST(OdbcText, WideRoundTrip) {
    for (const char* text : {"", "plain", "ééé", "✓ mark", "\xF0\x9F\x98\x80 outside the plane"}) {
        const WideText wide = ToWide(clsString(text));
        EXPECT_EQ(Str(FromWide(wide.data(), static_cast<long>(wide.size()))), text);
    }
    // U+1F600 lies above U+FFFF and takes the two units D83D and DE00.
    EXPECT_EQ(ToWide(clsString("\xF0\x9F\x98\x80")).size(), 2u);  // a surrogate pair
    // EF BF BD is a genuine U+FFFD and has to pass, so the check cannot simply look for that
    // character in the converted text.
    for (const char* text : {"", "plain", "ééé", "✓", "\xEF\xBF\xBD", "\xF0\x9F\x98\x80"})
        EXPECT_TRUE(IsUtf8(clsString(text))) << text;
    // In order: a sequence cut short, a byte that UTF-8 does not use, an overlong form of NUL, the
    // lone surrogate U+D800, and U+110000, one past the last code point.
    for (const char* text : {"a\xC3", "\xFF", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80"})
        EXPECT_FALSE(IsUtf8(clsString(text))) << text;
    // The conversion itself does not fail but gives "a" and a replacement character, which is why
    // the wide path checks IsUtf8 before it converts.
    const WideText broken = ToWide(clsString("a\xC3"));  // cut sequence
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_EQ(broken[1], 0xFFFD);
}

}  // namespace
