// The archive's statements side by side with SQLite over the same tables.
// Each case carries the dialect statement and its translation into SQL
// (comparisons joined strictly left to right, "in" for lists, "like" for
// text tests, nocase text); an intended difference of the dialect is a case
// with the dialect's own expected rows instead of a translation.
#include <sqlite3.h>

#include <random>
#include <string>
#include <vector>

#include "archive_fixture.h"

using namespace archive_test;

namespace {

// Owns one SQLite connection for its whole lifetime. Copying is deleted because two copies would
// close the same handle. Failures surface as test failures rather than exceptions, so a broken
// translation marks the test and the remaining cases still run.
class Sqlite {
public:
    // A ":memory:" database is private to its connection. GoogleTest builds a new fixture object
    // for each test, so the updates and deletes of one test never reach another.
    Sqlite() { sqlite3_open(":memory:", &m_db); }
    ~Sqlite() { sqlite3_close(m_db); }
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    void Exec(const std::string& sql) {
        // SQLite allocates the message and the caller has to release it with sqlite3_free. It can
        // stay null even on failure, hence the "?" fallback.
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (error ? error : "?");
            sqlite3_free(error);
        }
    }

    // Rows as the fixture's Rows() writes them: numbers in the archive's
    // text form, NULL as the empty text.
    std::string Rows(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
            // Deliberately not the "ERR" that the dialect cases expect for a refused statement, so
            // a translation that fails to compile cannot pass as agreement with a refusal.
            return "SQLERR";
        }
        std::string out;
        // A flag is needed because testing out for emptiness would go wrong when the first row is
        // a single NULL or empty text: out is still empty then, yet the second row needs its ";".
        // Rows (1, ab) and (2, AB) come out as "1|ab;2|AB".
        bool first = true;
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (!first) out += ";";
            first = false;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (c > 0) out += "|";
                // Decides by the type of the stored value, not by the declared type. A Price
                // inserted as 2 still arrives as SQLITE_FLOAT, because the real column converts it
                // on storage.
                switch (sqlite3_column_type(st, c)) {
                    case SQLITE_INTEGER: out += std::to_string(sqlite3_column_int64(st, c)); break;
                    // Formatting goes through the archive's own clsString so both sides spell a
                    // double alike; std::to_string would give 1.5 as "1.500000".
                    case SQLITE_FLOAT: out += Text(clsString(sqlite3_column_double(st, c), -1)); break;
                    case SQLITE_NULL: break;
                    // The text pointer belongs to the statement and is valid only until the next
                    // step or finalize, so it is appended at once.
                    default: out += reinterpret_cast<const char*>(sqlite3_column_text(st, c)); break;
                }
            }
        }
        // Has to happen before the destructor runs: sqlite3_close refuses to close a connection
        // that still has unfinalized statements.
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3* m_db = nullptr;
};

struct Row {
    int code;
    const char* name;
    // Kept as text so that both engines parse the same literal, with no float formatting in
    // between.
    const char* price;
    int qty;
};

// The rows are chosen for edge cases: names equal except for case (ab, AB), an empty name, a
// negative and two zero quantities, and a price tie at 7. Codes ascend in insertion order, so a
// select without "order by" is expected in Code order. Changing a row also means rechecking the
// literal expected rows in Selects.
constexpr Row TRows[] = {
    {1, "ab", "1.5", 3},
    {2, "AB", "2", 0},
    {3, "b", "0.5", 7},
    {4, "abc", "10", 3},
    {5, "", "2.25", -1},
    {6, "Zed", "7", 7},
    {7, "zed", "7", 2},
    {8, "mid", "1", 0},
    {9, "Mid", "3", 5},
    {10, "ab", "4", 4},
    {11, "x y", "0", 9},
    {12, "b", "5.5", 1},
};

struct Differential : ::testing::Test {
    clsArchivio archive;
    Sqlite db;

    void SetUp() override {
        // One type letter per column, in column order: L, T, F and L stand opposite integer, text,
        // real and integer in the SQLite table below. An ASSERT failure here leaves SetUp, and
        // GoogleTest then skips the test body.
        ASSERT_TRUE(MakeTable(archive, "T", "Code,Name,Price,Qty", "LTFL"));
        // The nocase collation on the column makes =, <, in and "order by" ignore ASCII case,
        // whichever side of the comparison Name is on. SQLite's like ignores ASCII case by
        // default.
        db.Exec("create table T(Code integer, Name text collate nocase, Price real, Qty integer)");
        for (const Row& r : TRows) {
            // The same value list feeds both inserts, for the first row "1,'ab',1.5,3". Names are
            // quoted but not escaped, so a name in TRows must not contain a single quote.
            const std::string values = std::to_string(r.code) + ",'" + r.name + "'," + r.price + "," +
                                       std::to_string(r.qty);
            ASSERT_TRUE(Exec(archive, "insert into T(Code,Name,Price,Qty)values(" + values + ")"));
            db.Exec("insert into T values(" + values + ")");
        }
        ASSERT_TRUE(MakeTable(archive, "A", "k,a", "LT"));
        ASSERT_TRUE(MakeTable(archive, "B", "k,b", "LT"));
        db.Exec("create table A(k integer, a text collate nocase)");
        db.Exec("create table B(k integer, b text collate nocase)");
        // Together with the B rows below, k covers each join situation: 1 is only in A, 3 only in
        // B, 2 is doubled in A, 4 is doubled in B, and 6 matches once. The inner join therefore
        // has 2+2+1=5 rows, and the left and right joins have 6 each.
        for (const char* v : {"1,'a1'", "2,'a2'", "2,'a2b'", "4,'a4'", "6,'a6'"}) {
            ASSERT_TRUE(Exec(archive, std::string("insert into A(k,a)values(") + v + ")"));
            db.Exec(std::string("insert into A values(") + v + ")");
        }
        for (const char* v : {"2,'b2'", "3,'b3'", "4,'b4'", "4,'b4b'", "6,'b6'"}) {
            ASSERT_TRUE(Exec(archive, std::string("insert into B(k,b)values(") + v + ")"));
            db.Exec(std::string("insert into B values(") + v + ")");
        }
    }

    std::string TableT() { return Rows(archive, "select * from T"); }

    // A count gives the row count of the executed statement and moves the
    // id counter as far.
    void ExpectCountAgrees(const std::string& statement) {
        const int before = archive.IdCounter();
        const int h = archive.Execute(statement.c_str(), 0);
        // A negative handle means the statement was refused, and -1 is then also what CountRows
        // has to return.
        const int rows = h < 0 ? -1 : archive.GetRowCount(h);
        archive.CloseHandle(h);
        // Must be read before CountRows runs, since that call moves the same counter.
        const int executed = archive.IdCounter() - before;
        EXPECT_EQ(archive.CountRows(statement.c_str()), rows) << statement;
        // What remains after taking off the executed share is the count's own advance. If
        // execution moves the counter from 10 to 13, the count has to bring it to 16.
        EXPECT_EQ(archive.IdCounter() - before - executed, executed) << statement;
    }
    // Rowid order is insertion order here. Code is not a primary key, so an update of Code leaves
    // the row in its place, matching the unsorted select in TableT.
    std::string SqlTableT() { return db.Rows("select * from T order by rowid"); }
};

// In Selects one of sql and expected must be non-null, because a std::string is built from
// whichever is used. In UpdatesAndDeletes a null sql means the statement must be refused, and
// expected is not read.
struct Case {
    const char* dialect;
    const char* sql;       // null: an intended difference, see expected
    const char* expected;  // the dialect's rows where sql is null
};

}  // namespace

TEST_F(Differential, Selects) {
    // The parentheses in the translations undo SQL's precedence. "Code<3 or Qty=7 and Price>5"
    // gives row 6 when read left to right, while SQL's own reading would give 1, 2 and 6. The
    // outer joins need coalesce because the dialect fills unmatched columns with 0 or empty text
    // where SQLite has NULL; with "where B.k>3" the unmatched rows drop out, so it is not needed
    // there. Sorts on T that can tie on Name or Price add Code to fix the row order.
    const Case cases[] = {
        {"select * from T", "select * from T order by rowid", nullptr},
        {"select Code from T where Code=3", "select Code from T where Code=3", nullptr},
        {"select Code from T where Code<3", "select Code from T where Code<3", nullptr},
        {"select Code from T where Code>10", "select Code from T where Code>10", nullptr},
        {"select Code from T where Code<=3", "select Code from T where Code<=3", nullptr},
        {"select Code from T where Code>=10", "select Code from T where Code>=10", nullptr},
        {"select Code from T where Code<>3", "select Code from T where Code<>3", nullptr},
        {"select Code from T where Code!=3", "select Code from T where Code<>3", nullptr},
        {"select Code from T where Code!<3", "select Code from T where not (Code<3)", nullptr},
        {"select Code from T where Price>2", "select Code from T where Price>2", nullptr},
        {"select Code from T where Price=2.25", "select Code from T where Price=2.25", nullptr},
        {"select Code from T where Qty>-1", "select Code from T where Qty>-1", nullptr},
        {"select Code from T where -1<Qty", "select Code from T where -1<Qty", nullptr},
        {"select Code from T where Name='ab'", "select Code from T where Name='ab'", nullptr},
        {"select Code from T where Name='AB'", "select Code from T where Name='AB'", nullptr},
        {"select Code from T where Name<'b'", "select Code from T where Name<'b'", nullptr},
        {"select Code from T where Name>='mid'", "select Code from T where Name>='mid'", nullptr},
        {"select Code from T where Name=''", "select Code from T where Name=''", nullptr},
        {"select Code from T where 'ab'=Name", "select Code from T where 'ab'=Name", nullptr},
        {"select Code from T where Name=\"x y\"", "select Code from T where Name='x y'", nullptr},
        {"select Code from T where Name#'b'", "select Code from T where Name like '%b%'", nullptr},
        {"select Code from T where Name#<'a'", "select Code from T where Name like 'a%'", nullptr},
        {"select Code from T where Name#>'d'", "select Code from T where Name like '%d'", nullptr},
        {"select Code from T where Name!#'b'", "select Code from T where not (Name like '%b%')", nullptr},
        {"select Code from T where Name#''", "select Code from T where Name like '%'", nullptr},
        {"select Code from T where Name!#<'a'", "select Code from T where not (Name like 'a%')", nullptr},
        {"select Code from T where 'ab'#Name", "select Code from T where 'ab' like '%' || Name || '%'", nullptr},
        {"select Code from T where Name#/'abc'", "select Code from T where 'abc' like '%' || Name || '%'", nullptr},
        {"select Code from T where 'abc'#/Name", "select Code from T where Name like '%abc%'", nullptr},
        {"select Code from T where Code#<'1'", "select Code from T where cast(Code as text) like '1%'", nullptr},
        {"select Code from T where 3>Code", "select Code from T where 3>Code", nullptr},
        {"select Code from T where 2<=Price", "select Code from T where 2<=Price", nullptr},
        {"select Code from T where Code=1;3;5", "select Code from T where Code in (1,3,5)", nullptr},
        {"select Code from T where Code=1:3", "select Code from T where Code=1 and Code=3", nullptr},
        {"select Code from T where Qty=3^7", "select Code from T where (Qty=3) <> (Qty=7)", nullptr},
        {"select Code from T where Name='ab';'b'", "select Code from T where Name in ('ab','b')", nullptr},
        {"select Code from T where Code>3 and Qty<5", "select Code from T where Code>3 and Qty<5", nullptr},
        {"select Code from T where Code<3 or Qty=7 and Price>5",
         "select Code from T where ((Code<3) or (Qty=7)) and (Price>5)", nullptr},
        {"select Code from T where Code<3 and Qty=0 or Code=12",
         "select Code from T where ((Code<3) and (Qty=0)) or (Code=12)", nullptr},
        {"select Code from T where Qty=3 xor Code<5", "select Code from T where (Qty=3) <> (Code<5)", nullptr},
        {"select Code from T where Code=Qty", "select Code from T where Code=Qty", nullptr},
        {"select Code from T where Code<Price", "select Code from T where Code<Price", nullptr},
        {"select Code from T where Name=Code", "select Code from T where Name=cast(Code as text)", nullptr},
        {"select Name,Code from T order by Name desc,Code", "select Name,Code from T order by Name desc,Code",
         nullptr},
        {"select Code,Price from T where Qty>0 order by Price desc,Code",
         "select Code,Price from T where Qty>0 order by Price desc,Code", nullptr},
        {"select Code,Name from T order by Name,Code desc", "select Code,Name from T order by Name,Code desc", nullptr},
        {"select * from A inner join B on A.k=B.k order by A.a,B.b",
         "select * from A inner join B on A.k=B.k order by A.a,B.b", nullptr},
        {"select * from A left join B on A.k=B.k order by A.a,B.b",
         "select A.k,A.a,coalesce(B.k,0),coalesce(B.b,'') from A left join B on A.k=B.k order by A.a,B.b",
         nullptr},
        {"select * from A right join B on A.k=B.k order by B.b,A.a",
         "select coalesce(A.k,0),coalesce(A.a,''),B.k,B.b from A right join B on A.k=B.k order by B.b,A.a",
         nullptr},
        {"select * from A left join B on A.k=B.k where B.k>3 order by A.a,B.b",
         "select * from A left join B on A.k=B.k where B.k>3 order by A.a,B.b", nullptr},
        // Intended differences of the dialect.
        {"select Code from T where Code=2.9", nullptr, "2"},                          // the constant is read as Code's type
        {"select Code from T where Code=1 or Code=3 and Qty=7", nullptr, "3"},        // strictly left to right
        {"select Code from T where Code==5", nullptr, "1;2;3;4;5;6;7;8;9;10;11;12"},  // "==" always holds
        {"select Code from T where Name#<''", nullptr, ""},                           // nothing starts with the empty text
        {"select Code from T order by Price", nullptr, "ERR"},                        // the order names result columns
        {"select Code from T where Code=1 order by Missing", nullptr, "1"},           // one row is not sorted
        {"select Code from T where Code<3 order by Missing", nullptr, "ERR"},
    };
    for (const Case& c : cases) {
        const std::string mine = Rows(archive, c.dialect);
        const std::string theirs = c.sql ? db.Rows(c.sql) : c.expected;
        EXPECT_EQ(mine, theirs) << c.dialect;
        // Runs for refused statements too, so the count has to fail where the execution fails.
        ExpectCountAgrees(c.dialect);
    }
}

TEST_F(Differential, UpdatesAndDeletes) {
    // The cases build on each other and their order matters: each works on the tables the previous
    // one left. "Qty<1" matches five rows only because 'b' was set to 0 before, and those five,
    // moved to codes 102 to 112, are what "Code>100" later deletes. The dialect's assignments see
    // earlier ones in the same statement, so row 2 becomes Code 102 and Qty 102; SQLite reads the
    // old Code, hence Code+100 in the translation.
    const Case cases[] = {
        {"update T set Qty=Qty+1 where Code>9", "update T set Qty=Qty+1 where Code>9", nullptr},
        {"update T set Price=Price*2 where Name='ab'", "update T set Price=Price*2 where Name='ab'", nullptr},
        {"update T set Qty=0 where 'b'=Name", "update T set Qty=0 where 'b'=Name", nullptr},
        {"update T set Code=Code+100,Qty=Code where Qty<1", "update T set Code=Code+100,Qty=Code+100 where Qty<1",
         nullptr},
        {"update T set Qty=7", "update T set Qty=7", nullptr},
        {"delete from T where Code>100", "delete from T where Code>100", nullptr},
        {"delete from T where Name#'e'", "delete from T where Name like '%e%'", nullptr},
        {"delete from T where 'x y'=Name", "delete from T where 'x y'=Name", nullptr},
        {"update T set Qty=1 where Code=3 order by Name", nullptr, nullptr},  // refused, nothing changes
        {"delete from T where Code=4 or Code=1", "delete from T where Code=4 or Code=1", nullptr},
        {"delete from T", "delete from T", nullptr},
    };
    for (const Case& c : cases) {
        const bool done = Exec(archive, c.dialect);
        if (c.sql) {
            EXPECT_TRUE(done) << c.dialect;
            db.Exec(c.sql);
        } else {
            EXPECT_FALSE(done) << c.dialect;
        }
        // Compares the whole table after each case, including a refused one, so a change to a
        // wrong row or column shows up at the statement that made it.
        EXPECT_EQ(TableT(), SqlTableT()) << "after " << c.dialect;
    }
}

// A seeded sweep of generated where clauses: fields of three classes,
// every comparison operator, lists and the three connectives.
TEST_F(Differential, GeneratedWhereClauses) {
    // The standard fixes the output of mt19937 for a given seed, and pick uses a plain remainder
    // because the mapping of uniform_int_distribution varies between libraries. The sweep is thus
    // the same everywhere. Adding, removing or reordering a pick call changes the statements
    // generated after it.
    std::mt19937 rng(20261219);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    struct Field {
        const char* name;
        std::vector<const char*> constants;
    };
    // Fractions appear only under Price. The dialect reads a constant in the field's type, so
    // "Code=2.9" finds row 2 there but nothing in SQLite, and such a constant would report a false
    // difference.
    const std::vector<Field> fields = {
        {"Code", {"0", "1", "3", "6", "12", "-4"}},
        {"Qty", {"-1", "0", "3", "7", "9"}},
        {"Price", {"0", "0.5", "2", "2.25", "7", "11"}},
        {"Name", {"'ab'", "'b'", "'mid'", "'zed'", "''", "'x y'"}},
    };
    // Dialect spelling first, SQL spelling second. The text operators and "!<" need a rewritten
    // comparison rather than a swapped operator and are covered in Selects.
    const std::vector<std::pair<const char*, const char*>> ops = {
        {"=", "="}, {"<", "<"}, {">", ">"}, {"<=", "<="}, {">=", ">="}, {"<>", "<>"}, {"!=", "<>"}};
    // Takes 0 to 2 and returns the dialect and SQL forms. "<>" works as xor because each SQL
    // comparison yields 0 or 1, which holds as long as T contains no NULL.
    const auto connective = [&](int c, bool list) {
        static const char* const words[] = {" and ", " or ", " xor "};
        static const char* const marks[] = {":", ";", "^"};
        static const char* const sqls[] = {" and ", " or ", " <> "};
        return std::make_pair(std::string(list ? marks[c] : words[c]), std::string(sqls[c]));
    };
    for (int n = 0; n < 300; ++n) {
        // Comparisons in a chain, strictly left to right: a list f=a;b is
        // two comparisons of the chain.
        const int parts = 1 + pick(3);
        std::string dialect, sql;
        for (int k = 0; k < parts; ++k) {
            const Field& f = fields[static_cast<size_t>(pick(static_cast<int>(fields.size())))];
            const auto& op = ops[static_cast<size_t>(pick(static_cast<int>(ops.size())))];
            const auto value = [&] { return f.constants[static_cast<size_t>(pick(static_cast<int>(f.constants.size())))]; };
            const char* a = value();
            std::string d = std::string(f.name) + op.first + a;
            std::vector<std::pair<std::string, std::string>> chain;  // (sql connective, sql comparison)
            chain.push_back({"", std::string("(") + f.name + " " + op.second + " " + a + ")"});
            // About one comparison in four becomes a list. In SQL the field and operator are
            // repeated for the second constant, so "Code<3;6" turns into (Code < 3) or (Code < 6).
            if (pick(4) == 0) {
                const char* b = value();
                const auto c = connective(pick(3), true);
                d += c.first + b;
                chain.push_back({c.second, std::string("(") + f.name + " " + op.second + " " + b + ")"});
            }
            if (k > 0) {
                const auto c = connective(pick(3), false);
                dialect += c.first;
                // The word connective belongs to the first link only; a list's second link keeps
                // its own mark. For k of 0 the empty connective is never used, because sql is
                // still empty then.
                chain[0].first = c.second;
            }
            dialect += d;
            // Wraps what has been built so far before adding the next link, which forces the left
            // to right reading. "Qty>0 and Code=1;3" becomes (((Qty > 0) and (Code = 1)) or (Code
            // = 3)): the list is not grouped on its own.
            for (const auto& link : chain) sql = sql.empty() ? link.second : "(" + sql + link.first + link.second + ")";
        }
        // Code is unique in T, so sorting by it fixes the row order completely and a mismatch can
        // only come from the where clause or the sort itself.
        const std::string statement = "select Code from T where " + dialect + " order by Code";
        EXPECT_EQ(Rows(archive, statement), db.Rows("select Code from T where " + sql + " order by Code"))
            << statement;
        ExpectCountAgrees(statement);
    }
}
