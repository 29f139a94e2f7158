// Tables of the archive bound to real databases through the ODBC layer:
// selects are answered by the database, statements reach it after commit,
// and a failed statement leaves it unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "archive_fixture.h"
#include "odbc_archive.h"
#include "orvalle/archive/odbc_binding.h"
#include "orvalle/archive/sql_values.h"
#include "qzodbc/odbc_database.h"

using namespace archive_test;
using odbc_archive_test::Database;
using odbc_archive_test::Open;

namespace {

// Checks an archive table against a real database from both sides: statements go in through the
// archive, and the rows are then read back through the archive or, by Outside, from the database
// itself. Each test runs once per database name, and SetUp gives it a new items table of three
// rows bound under the name "shop". Tests that need another table create it in the database,
// declare the same fields in the archive and set DatabaseName to "shop", which reuses the open
// connection. The translation test at the end needs no database: it compares the generated SQL and
// its parameters as text.
class OdbcTables : public ::testing::TestWithParam<std::string> {
protected:
    // The database table is dropped and filled before the archive is bound to it, so a test does
    // not depend on rows or columns an earlier one left behind. GTEST_SKIP returns from SetUp at
    // once and the test body does not run, so a database that cannot be used here is reported as
    // skipped, not failed.
    void SetUp() override {
        db = Open(GetParam());
        if (!db.skip.empty()) GTEST_SKIP() << db.skip;
        db.shell("drop table if exists items");
        db.shell("create table items(Code integer, Name varchar(20))");
        db.shell("insert into items values(1, 'ann')");
        db.shell("insert into items values(2, 'bob')");
        db.shell("insert into items values(3, 'cy')");
        // The archive keeps its own definition of the table. The names match the database's
        // columns, and each type letter belongs to the field at the same place: L for the integer
        // Code, T for the text Name.
        ASSERT_TRUE(MakeTable(archive, "items", "Code,Name", "LT"));
        auto connection = std::make_unique<qzodbc::clsOdbcDatabase>();
        ASSERT_TRUE(connection->Connect(clsString(db.connection.c_str()))) << Text(connection->LastErrorText);
        // Connect has to come first, because AddDatabase refuses a connection that is not open
        // (the "idle" case below). The move hands the connection over to the archive, and the last
        // argument names the table to bind.
        ASSERT_TRUE(archive.AddDatabase("shop", std::move(connection), "items"));
    }

    // The database's own rows, as the archive helpers print them.
    std::string Outside(const std::string& sql) {
        // The shell ends each row with a line break, while Rows puts ";" between rows, so the
        // breaks are turned into ";" and the last one is dropped: "1|ann\n2|bob\n" becomes
        // "1|ann;2|bob". Empty output stays empty. A line break inside a value would also turn
        // into ";", so the test values contain none.
        std::string out = db.shell(sql);
        for (char& c : out) c = c == '\n' ? ';' : c;
        if (!out.empty() && out.back() == ';') out.pop_back();
        return out;
    }

    // Declared before archive, so it is destroyed after it: the archive, which owns the
    // connection, goes first.
    Database db;
    clsArchivio archive;
};

TEST_P(OdbcTables, SelectIsAnsweredByTheDatabase) {
    EXPECT_EQ(Rows(archive, "select * from items where Code>1"), Outside("select Code, Name from items where Code>1"));
    // Spelled out as well, since the comparison above would also hold if both sides came back
    // empty.
    EXPECT_EQ(Rows(archive, "select * from items where Code>1"), "2|bob;3|cy");
    EXPECT_EQ(Rows(archive, "select * from items"), "1|ann;2|bob;3|cy");
    // The stored table itself holds no rows: the database does.
    EXPECT_EQ(archive.LookupTable("items")->RowCount(), 0);
}

TEST_P(OdbcTables, StatementsReachTheDatabaseAfterCommit) {
    ASSERT_TRUE(Exec(archive, "insert into items(Code,Name) values(4,'dan')"));
    ASSERT_TRUE(Exec(archive, "update items set Name='zed' where Code=1"));
    ASSERT_TRUE(Exec(archive, "delete from items where Code=2"));
    // One row shows each statement: 1 was renamed, 2 is gone and 4 is new, while 3 was not
    // touched.
    EXPECT_EQ(Outside("select Code, Name from items order by Code"), "1|zed;3|cy;4|dan");
}

TEST_P(OdbcTables, FailedStatementFailsAndChangesNothing) {
    // Execute returns a negative number for a failed statement and a row handle or other
    // non-negative number otherwise, so the sign is what is tested. Nope is a field neither the
    // archive nor the database knows.
    EXPECT_LT(archive.Execute("insert into items(Code,Nope) values(5,'x')", 0), 0);
    EXPECT_LT(archive.Execute("update items set Nope=1 where Code=1", 0), 0);
    EXPECT_EQ(Outside("select Code, Name from items order by Code"), "1|ann;2|bob;3|cy");
    // Two statements in one text are refused.
    EXPECT_LT(archive.Execute("delete from items where Code=1; delete from items", 0), 0);
    // The count tells the possible mistakes apart: 2 would mean the first delete ran, 0 that the
    // second one did.
    EXPECT_EQ(Outside("select count(*) from items"), "3");
}

// A failed entry takes the connection too and deletes it once: the caller
// holds nothing to free afterwards (the sanitizer build sees a second free).
TEST_P(OdbcTables, DatabaseNamesAreUniqueAndTablesMustExist) {
    // Each entry fails for a reason of its own: "SHOP" is "shop" in other letters, "other" names a
    // table the archive does not have, "idle" brings a connection that was never opened, and the
    // last has an empty name.
    const struct {
        const char* name;
        const char* table;
        bool connect;
    } failures[] = {{"SHOP", "", true}, {"other", "NoSuchTable", true}, {"idle", "", false}, {"", "items", true}};
    for (const auto& f : failures) {
        auto connection = std::make_unique<qzodbc::clsOdbcDatabase>();
        if (f.connect) {
            ASSERT_TRUE(connection->Connect(clsString(db.connection.c_str())));
        }
        EXPECT_FALSE(archive.AddDatabase(f.name, std::move(connection), f.table)) << f.name << " " << f.table;
        EXPECT_EQ(connection, nullptr);
    }
    // Names are found without regard to case. The failed attempts must leave no entry behind:
    // "SHOP" must not have replaced the first connection, and "other" has to stay free because it
    // is used with success further down.
    EXPECT_NE(archive.FindDatabase("Shop"), nullptr);
    EXPECT_EQ(archive.FindDatabase("other"), nullptr);
    EXPECT_EQ(archive.FindDatabase("idle"), nullptr);
    // The bound table still reads through the first connection, and a new
    // name binds a fresh one.
    EXPECT_EQ(Rows(archive, "select * from items where Code=2"), "2|bob");
    ASSERT_TRUE(MakeTable(archive, "more", "Code,Name", "LT"));
    auto fresh = std::make_unique<qzodbc::clsOdbcDatabase>();
    ASSERT_TRUE(fresh->Connect(clsString(db.connection.c_str())));
    ASSERT_TRUE(archive.AddDatabase("other", std::move(fresh), "more"));
    EXPECT_EQ(Text(archive.LookupTable("more")->Definition().DatabaseName), "other");
}

// Two upper-case hex digits per byte, so "Ü" (bytes C3 9C in UTF-8) gives "C39C". The loop
// variable must be unsigned: with a signed char, bytes from 0x80 up would be negative, and the
// shift would index before the start of digits.
std::string Hex(const std::string& s) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) out += {digits[c >> 4], digits[c & 15]};
    return out;
}

// Replaces just the first occurrence of mark, and returns the text unchanged when there is none.
std::string Replace(std::string text, const std::string& mark, const std::string& by) {
    const auto at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), by);
    return text;
}

TEST_P(OdbcTables, TextIsStoredAndFoundAsExactUtf8) {
    const std::string text = "日本語 ✓ Ü'ő";
    // The same text as an SQL literal: the single quote inside it is doubled, and the stored value
    // must have it once.
    const std::string literal = "'日本語 ✓ Ü''ő'";
    ASSERT_TRUE(Exec(archive, "insert into items(Code,Name) values(9," + literal + ")"));
    // Comparing the bytes as hex keeps the check independent of how the shell prints letters
    // outside ASCII.
    EXPECT_EQ(Outside("select " + db.hexOfName + " from items where Code=9"), Hex(text));
    EXPECT_EQ(Rows(archive, "select * from items where Name=" + literal), "9|" + text);
    // An empty result, not "ERR": the statement is valid and simply finds no row.
    EXPECT_EQ(Rows(archive, "select Code from items where Name='U'"), "");
}

TEST_P(OdbcTables, SelectEndsItsReadSoOthersCanWriteAtOnce) {
    EXPECT_EQ(Rows(archive, "select * from items where Code>1"), "2|bob;3|cy");
    // Empty output means the shell met no error. A select that left its read open would still hold
    // a lock on the table, and this change to it would wait or fail.
    EXPECT_EQ(Outside(db.alterTable), "");
    // In sqlite the statement above also adds a row with code 7, so there the select must show it,
    // and the count below is 4 instead of 3. This also proves that the second select asks the
    // database again and does not repeat the rows of the first.
    EXPECT_EQ(Rows(archive, "select Code from items"), GetParam() == "sqlite" ? "1;2;3;7" : "1;2;3");
    EXPECT_EQ(Outside("select count(*) from items"), GetParam() == "sqlite" ? "4" : "3");
}

TEST_P(OdbcTables, LongValuesAreLoadedWhole) {
    db.shell("drop table if exists notes");
    db.shell("create table notes(Code integer, Body text)");
    ASSERT_TRUE(MakeTable(archive, "notes", "Code,Body", "LT"));
    clsRowSet* notes = archive.LookupTable("notes");
    // Naming the database is enough to bind a further table, because the connection "shop" is
    // already registered.
    notes->Definition().DatabaseName = "shop";
    const struct {
        const char* pair;  // two characters repeated 50,000 times
        int code;
    } cases[] = {{"ab", 1}, {"ő✓", 2}};
    // Both values have 100,000 characters, but the first takes 100,000 bytes in UTF-8 and the
    // second 250,000, as its pair needs 2 + 3 bytes. Loading that confuses bytes with characters,
    // or splits a character between two pieces, fails on the second.
    for (const auto& c : cases) {
        // The database builds the long text itself: the "?" in db.longText is replaced by the
        // quoted pair, so the statement given to the shell stays short.
        db.shell(Replace("insert into notes values(" + std::to_string(c.code) + ", " + db.longText + ")", "?",
                         std::string("'") + c.pair + "'"));
        std::string expected;
        for (int i = 0; i < 50000; ++i) expected += c.pair;
        // Confirms that the database really holds the full length before the archive's copy is
        // judged.
        EXPECT_EQ(Outside("select length(Body) from notes where Code=" + std::to_string(c.code)), "100000");
        EXPECT_EQ(Rows(archive, "select Body from notes where Code=" + std::to_string(c.code)), expected) << c.pair;
    }
}

TEST_P(OdbcTables, ValuesWithQuotesSemicolonsAndCommentsAreStoredAsTheyAre) {
    // Holds what a careless splitter would trip over: a quote, a semicolon and both comment
    // openers. Inside a literal they are plain characters.
    const std::string value = "a'b; drop -- c /* d";
    const std::string literal = "'a''b; drop -- c /* d'";
    ASSERT_TRUE(Exec(archive, "insert into items(Code,Name) values(5," + literal + ")"));
    ASSERT_TRUE(Exec(archive, "update items set Name=" + literal + " where Code=1"));
    EXPECT_EQ(Outside("select Code, Name from items where Code in (1, 5) order by Code"), "1|" + value + ";5|" + value);
    EXPECT_EQ(Rows(archive, "select Code from items where Name=" + literal + " order by Code"), "1;5");
    // Rows 1 and 5 both carry the value now. Code<5 picks row 1, which becomes 11, and the delete
    // then takes row 5, leaving 2, 3 and 11.
    ASSERT_TRUE(Exec(archive, "update items set Code=Code+10 where Name=" + literal + " and Code<5"));
    ASSERT_TRUE(Exec(archive, "delete from items where Name=" + literal + " and Code=5"));
    EXPECT_EQ(Outside("select Code from items order by Code"), "2;3;11");
    // What has no SQL form is refused, and nothing changes.
    for (const char* statement : {"update items set Name=Name;drop table items where Code=2",
                                  "update items set Name=FLEN(Name) where Code=2",
                                  "delete from items where Name#%'b%'",
                                  "select * from items where Code=2 /* x */"})
        EXPECT_LT(archive.Execute(statement, 0), 0) << statement;
    EXPECT_EQ(Outside("select Code, Name from items order by Code"), "2|bob;3|cy;11|" + value);
    // A comment mark after a number is read as the field reads it (2), as
    // in memory; it never reaches the database.
    ASSERT_TRUE(Exec(archive, "update items set Name='x' where Code=2--"));
    EXPECT_EQ(Outside("select Code, Name from items order by Code"), "2|x;3|cy;11|" + value);
}

TEST_P(OdbcTables, ValueTooLongToHoldFailsTheSelectWithAMessage) {
    db.shell("drop table if exists notes");
    db.shell("create table notes(Code integer, Body text)");
    // 68,000,000 bytes, above what one value may hold.
    db.shell(GetParam() == "sqlite" ? "insert into notes values(1, replace(hex(zeroblob(34000000)), '00', 'ab'))"
                                    : "insert into notes values(1, repeat('ab', 34000000))");
    // A short row beside the long one, to show below that the table can still be read when the
    // long row is not among those chosen.
    db.shell("insert into notes values(2, 'short')");
    ASSERT_TRUE(MakeTable(archive, "notes", "Code,Body", "LT"));
    archive.LookupTable("notes")->Definition().DatabaseName = "shop";
    // The select asks for Code alone and still fails, so a row is loaded with its other fields
    // too, and one value that is too long fails the whole statement instead of being cut.
    EXPECT_EQ(Rows(archive, "select Code from notes"), "ERR");
    EXPECT_NE(Text(archive.FindDatabase("shop")->LastErrorText).find("is longer than"), std::string::npos)
        << Text(archive.FindDatabase("shop")->LastErrorText);
    // The database applies the where clause, so the long row is never sent. The select also shows
    // that the connection still works after the failure.
    EXPECT_EQ(Rows(archive, "select Code,Body from notes where Code=2"), "2|short");
}

// Rows that exercise every rule of the text tests: case, trailing and only
// blanks, the empty text and NULL, LIKE's own characters, quotes and
// letters outside ASCII.
const char* const WordRows[] = {
    "1, 'ann', 'x', 1.5",
    "2, 'Bob', 'bob', 0.25",
    "3, 'cy  ', 'CY', -2",
    "4, '', '', 0",
    "5, NULL, NULL, NULL",
    "6, '50%_off', '6', 3",
    "7, 'O''Brien', 'o''b', 7",
    "8, 'Ünïcode', 'ü', 8",
    "9, 'a_b', 'A%B', 9",
    "10, '   ', ' ', 10",
    "11, 'ANN', 'ann', -0.5",
    "NULL, 'zero', 'z', 1",
    "12, '12', '2', 12",
    "13, 'bob', 'Bob', 13.5",
    "14, 'b!c', '!', 14",
};

// Clauses of every operator and operand form. The ones marked refused have
// no exact SQL form: the bound table refuses them and nothing changes.
const struct {
    const char* where;
    bool refused;
} WordClauses[] = {
    {"Code=1", false},
    {"Code<>1", false},
    {"Code!=1", false},
    {"Code<3", false},
    {"Code<=3", false},
    {"Code>10", false},
    {"Code>=10", false},
    {"Code=0", false},
    {"Code=1;3;5", false},
    {"Code=1:2", false},
    {"Code=1^3", false},
    {"Code==1", false},
    {"Code!<5", false},
    {"Code=2.9", true},
    {"Code='3x'", false},
    {"Code=-1", false},
    {"Price>1", false},
    {"Price<=0", false},
    {"Price=-0.5", false},
    {"Price=Code", false},
    {"Name='ann'", false},
    {"Name='ANN'", false},
    {"Name=''", false},
    {"Name<>''", false},
    {"Name<'b'", false},
    {"Name>='b'", false},
    {"Name='cy'", false},
    {"Name='cy  '", false},
    {"Name='O''Brien'", false},
    {"Name=\"o'brien\"", false},
    {"Name='ünïcode'", false},
    {"Name='Ünïcode'", false},
    {"Name>'z'", false},
    {"Name#'b'", false},
    {"Name#''", false},
    {"Name#' '", false},
    {"Name#'%'", false},
    {"Name#'_'", false},
    {"Name#'!'", false},
    {"Name!#'n'", false},
    {"Name#<'a'", false},
    {"Name#<''", false},
    {"Name#>''", false},
    {"Name#>'n'", false},
    {"Name#>' '", false},
    {"Name#<' '", false},
    {"Name#>'Y'", false},
    {"Name!#<'a'", false},
    {"Name#%/'a%'", false},
    {"Name#%/'%b'", false},
    {"Name#%/'%n%'", false},
    {"Name#%/'b'", false},
    {"Name#%/''", false},
    {"Name#%/'%'", false},
    {"Name#%/'a%b%c'", false},
    {"Name#%/'%o%i%e'", false},
    {"Name#%/'_%'", false},
    {"Name=Other", false},
    {"Name#Other", false},
    {"Name#<Other", false},
    {"Name#>Other", false},
    {"Other#Name", false},
    {"Name<Other", false},
    {"Code=Other", false},
    {"Code#'1'", false},
    {"Code#<'1'", false},
    {"'BOB'=Name", false},
    {"'ann'='ANN'", false},
    {"'1'<'2'", false},
    {"'b'#/Name", false},
    {"Name%'a'", false},
    {"Code<5 and Name#'n'", false},
    {"Code=1 or Name='bob'", false},
    {"Code<5 xor Name#'b'", false},
    {"Code=1 or Code=2 and Name='bob'", false},
    {"Name='ann';'bob'", false},
    {"Name#'a';'o'", false},
    {"Name#<'a':'b'", false},
    {"Code>0 and Name#>''", false},
    {"Name#%'a%'", true},
    {"Price#'1'", true},
    {"Code={1}", true},
};

// Sorted numbers of a list split at sep, joined by ",".
std::string SortedList(const std::string& text, char sep) {
    // Sorted as numbers, not as text: "10;2;1" gives "1,2,10". Selects without order by promise no
    // row order, so both sides of a comparison pass through here. Empty text gives an empty list,
    // and a piece that is not a number makes stoi throw.
    std::vector<int> codes;
    for (size_t at = 0; at < text.size();) {
        // For the last piece find returns npos, which min turns into the end of the text; at then
        // moves past the end and the loop stops.
        const size_t end = std::min(text.find(sep, at), text.size());
        codes.push_back(std::stoi(text.substr(at, end - at)));
        at = end + 1;
    }
    std::sort(codes.begin(), codes.end());
    std::string out;
    for (int c : codes) out += (out.empty() ? "" : ",") + std::to_string(c);
    return out;
}

// The codes of a select's rows, sorted; "ERR" for a failed statement.
std::string Codes(clsArchivio& archive, const std::string& statement) {
    const std::string rows = Rows(archive, statement);
    // "ERR" has to be passed on before the sort, since it is no number and stoi would throw on it.
    return rows == "ERR" ? rows : SortedList(rows, ';');
}

// The codes of all that are not in some (both sorted lists).
std::string Without(const std::string& all, const std::string& some) {
    std::string out;
    size_t at = 0;
    // The commas around the list and around each code make whole codes match: "1" is not found in
    // "12", because ",1," does not occur in ",12,". Without("1,2,12", "2") gives "1,12", and an
    // empty second list takes nothing away.
    const std::string taken = "," + some + ",";
    while (at < all.size()) {
        const size_t end = std::min(all.find(',', at), all.size());
        const std::string code = all.substr(at, end - at);
        if (taken.find("," + code + ",") == std::string::npos) out += (out.empty() ? "" : ",") + code;
        at = end + 1;
    }
    return out;
}

TEST_P(OdbcTables, WhereClausesChooseTheRowsTheyChooseInMemory) {
    // One text that empties the table and inserts the rows again. It fills the table the first
    // time and restores it after each delete in the loop below.
    std::string fill = "delete from words;";
    for (const char* row : WordRows) fill += std::string(" insert into words values(") + row + ");";
    db.shell("drop table if exists words");
    db.shell("create table words(Code integer, Name varchar(30), Other varchar(30), Price double precision)");
    ASSERT_EQ(Outside(fill), "");
    ASSERT_TRUE(MakeTable(archive, "words", "Code,Name,Other,Price", "LTTF"));
    archive.LookupTable("words")->Definition().DatabaseName = "shop";
    // The same rows in memory, as the bound table loads them.
    ASSERT_TRUE(MakeTable(archive, "memory", "Code,Name,Other,Price", "LTTF"));
    clsRowSet* memory = archive.LookupTable("memory");
    // The copy in memory is filled from what the bound table loads, not from WordRows, so both
    // sides start from the same field values, including what NULL turns into. The rows are read
    // before the handle is closed.
    const int h = archive.Execute("select * from words", 0);
    ASSERT_GE(h, 0);
    clsRowSet* loaded = archive.GetRows(h);
    ASSERT_EQ(loaded->RowCount(), static_cast<int>(std::size(WordRows)));
    for (int r = 0; r < loaded->RowCount(); ++r) {
        orvalle::clsRow* row = memory->AddDataRow();
        for (int f = 0; f < 4; ++f) row->SetFieldText(f, loaded->FieldText(f, r), 0);
    }
    archive.CloseHandle(h);
    const std::string all = Codes(archive, "select Code from memory");
    // Fifteen rows, with the NULL code read as 0. The bound table must follow that reading: Code<3
    // chooses 0, 1 and 2 in memory, while SQL's own rule would pass over the row with NULL.
    ASSERT_EQ(all, "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14");

    for (const auto& c : WordClauses) {
        const std::string inMemory = Codes(archive, std::string("select Code from memory where ") + c.where);
        // Memory must accept each clause, the refused ones too. Otherwise two "ERR" results would
        // agree and hide a mistake in the table of clauses.
        ASSERT_NE(inMemory, "ERR") << c.where;
        EXPECT_EQ(Codes(archive, std::string("select Code from words where ") + c.where), c.refused ? "ERR" : inMemory)
            << c.where;
        // A delete takes exactly those rows, or none.
        EXPECT_EQ(Exec(archive, std::string("delete from words where ") + c.where), !c.refused) << c.where;
        // The shell prints NULL as an empty text, which SortedList cannot read as a number, so
        // coalesce gives that row the code 0 it has in memory. After "delete ... where Code<3" the
        // rows 3 to 14 must be left.
        EXPECT_EQ(SortedList(Outside("select coalesce(Code, 0) from words"), ';'),
                  c.refused ? all : Without(all, inMemory))
            << c.where;
        // The next clause needs the full table again. This is an ASSERT because a failed refill
        // would make the later comparisons meaningless.
        ASSERT_EQ(Outside(fill), "");
    }
}

TEST_P(OdbcTables, NullIsSentAsNullAndAStatementRunsWholeOrNotAtAll) {
    db.shell("drop table if exists strict");
    // The not null column makes a NULL visible: if it were sent as 0 or as empty text, the inserts
    // below would succeed.
    db.shell("create table strict(Code integer not null, Name varchar(20))");
    ASSERT_TRUE(MakeTable(archive, "strict", "Code,Name", "LT"));
    archive.LookupTable("strict")->Definition().DatabaseName = "shop";
    EXPECT_FALSE(Exec(archive, "insert into strict(Code,Name)values(NULL,'a')"));
    EXPECT_FALSE(Exec(archive, "insert into strict(Name,Code)values('a',null)"));
    EXPECT_FALSE(Exec(archive, "insert into strict(Name)values('a')")) << "a value left out is NULL";
    EXPECT_EQ(Outside("select count(*) from strict"), "0");
    ASSERT_TRUE(Exec(archive, "insert into strict(Code,Name)values(1,NULL)"));
    // One value for two fields: Name gets none and is stored as NULL, so code 2 appears beside 1
    // in the check below.
    ASSERT_TRUE(Exec(archive, "insert into strict(Code,Name)values(2)"));
    ASSERT_TRUE(Exec(archive, "insert into strict(Code,Name)values(3,'')"));
    // In quotes it is a text of four letters, not a NULL, just as '' in the row before is an empty
    // text.
    ASSERT_TRUE(Exec(archive, "insert into strict(Code,Name)values(4,'NULL')"));
    EXPECT_EQ(Outside("select Code from strict where Name is null order by Code"), "1;2");
    EXPECT_EQ(Outside("select Code, Name from strict where Name is not null order by Code"), "3|;4|NULL");

    // Text after the end of a statement: refused, nothing of it runs.
    for (const char* statement : {"insert into items(Code,Name)values(9,'x'); delete from items",
                                  "insert into items(Code,Name)values(9,'x') x", "insert into items(Code,Name)values(9,'x');",
                                  "delete from items where Code=1; delete from items",
                                  "update items set Name='y' where Code=1; delete from items"})
        EXPECT_FALSE(Exec(archive, statement)) << statement;
    EXPECT_EQ(Outside("select Code, Name from items order by Code"), "1|ann;2|bob;3|cy");
    // A clause that holds for no row leaves the table whole.
    ASSERT_TRUE(Exec(archive, "delete from items where Name#>''"));
    ASSERT_TRUE(Exec(archive, "delete from items where Name#<' '"));
    EXPECT_EQ(Outside("select Code, Name from items order by Code"), "1|ann;2|bob;3|cy");
}

TEST_P(OdbcTables, IntegersBeyond32BitsReadWhole) {
    db.shell("drop table if exists wide");
    // An integer column holds 64 bits in sqlite but 32 in Postgres, where bigint is needed for
    // these values.
    db.shell(GetParam() == "sqlite" ? "create table wide(Code integer, Value integer)"
                                    : "create table wide(Code integer, Value bigint)");
    // The values lie just outside or far outside the 32-bit range of -2147483648 to 2147483647.
    // The second and third are the largest and the smallest 64-bit integers, where a detour
    // through a double would lose digits.
    db.shell("insert into wide values(1, 3000000000)");
    db.shell("insert into wide values(2, 9223372036854775807)");
    db.shell("insert into wide values(3, -9223372036854775808)");
    db.shell("insert into wide values(4, -2147483649)");
    // Value is a text field in the archive, because an L field stops at 2147483647 (see the update
    // values below). As text the digits arrive whole.
    ASSERT_TRUE(MakeTable(archive, "wide", "Code,Value", "LT"));
    archive.LookupTable("wide")->Definition().DatabaseName = "shop";
    EXPECT_EQ(Rows(archive, "select * from wide"),
              "1|3000000000;2|9223372036854775807;3|-9223372036854775808;4|-2147483649");
    EXPECT_EQ(Rows(archive, "select Code from wide where Value='3000000000'"), "1");
}

// The where clauses and update values of the dialect in their SQL form.
TEST(OdbcTranslation, WhereAndValues) {
    // The type letters follow the field order: Code is L, Name T, Price F and Day D. They decide
    // what each case below may become.
    const clsTableDefinition d("items", "Code,Name,Price,Day", "LTFD", "", "", clsString(), 1, -1, 0, clsString(), "");
    using orvalle::SqlDialect;
    const struct {
        const char* where;
        SqlDialect dialect;
        const char* sql;  // "ERR": refused
        // The expected parameters in the order of the "?" marks, joined by "|".
        const char* params;
    } wheres[] = {
        {"Code=1", SqlDialect::Standard, "(held(Code) = 1)", ""},
        {"Code=2.9", SqlDialect::Standard, "ERR", ""},  // an integer field cannot hold 2.9
        {"Price>=-0.5", SqlDialect::Standard, "(held(Price) >= -0.5)", ""},
        {"Code>3 and Name#'a''b'", SqlDialect::Standard,
         "((held(Code) > 3) and (lower(coalesce(cast(Name as text), '')) like ? escape '!'))", "%a'b%"},
        {"code=1;2", SqlDialect::Standard, "((held(Code) = 1) or (held(Code) = 2))", ""},
        {"Code!=1 or Code<>2 xor Code<=3", SqlDialect::Standard,
         "((((not (held(Code) = 1)) or (held(Code) <> 2))) <> (held(Code) <= 3))", ""},
        {"Name#<'5%_!'", SqlDialect::Standard, "(lower(coalesce(cast(Name as text), '')) like ? escape '!')", "5!%!_!!%"},
        {"Name#>'X '", SqlDialect::Standard, "(rtrim(lower(coalesce(cast(Name as text), ''))) like ? escape '!')", "%x"},
        {"Name#>''", SqlDialect::Standard, "(1=0)", ""},
        {"Name#<' '", SqlDialect::Standard, "(1=0)", ""},
        {"Name#''", SqlDialect::Standard, "(1=1)", ""},
        {"Name#%/'a%b'", SqlDialect::Standard,
         "((rtrim(lower(coalesce(cast(Name as text), ''))) like ? escape '!' and "
         "rtrim(lower(coalesce(cast(Name as text), ''))) like ? escape '!'))",
         "a%|%b"},
        {"Name#%/''", SqlDialect::Standard, "(rtrim(lower(coalesce(cast(Name as text), ''))) = '')", ""},
        {"Name#<Name", SqlDialect::Standard,
         "((rtrim(lower(coalesce(cast(Name as text), ''))) <> '' and lower(coalesce(cast(Name as text), '')) like replace(replace(replace("
         "rtrim(lower(coalesce(cast(Name as text), ''))), '!', '!!'), '%', '!%'), '_', '!_') || '%' escape '!'))",
         ""},
        {"Code#'1'", SqlDialect::Standard, "(lower(cast(held(Code) as text)) like ? escape '!')", "%1%"},
        {"Code==1", SqlDialect::Standard, "(1=1)", ""},
        {"'x'=Name", SqlDialect::Standard, "(lower(?) = lower(coalesce(cast(Name as text), '')))", "x"},
        {"Name<'b'", SqlDialect::Postgres,
         "(translate(format('%s', Name), 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz') collate \"C\" < "
         "translate(?, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz') collate \"C\")",
         "b"},
        {"Name%'a*'", SqlDialect::Standard, "(1=0)", ""},  // no comparison bit: never holds
        {"Name#%'a%'", SqlDialect::Standard, "ERR", ""},   // the pattern is the field
        {"Price#'1'", SqlDialect::Standard, "ERR", ""},
        {"Day='2020-01-01'", SqlDialect::Standard, "ERR", ""},
        {"Code={1+1}", SqlDialect::Standard, "ERR", ""},
        {"Missing=1", SqlDialect::Standard, "ERR", ""},
        {"Code=1 and", SqlDialect::Standard, "ERR", ""},
        {"Code=1;drop table items", SqlDialect::Standard, "ERR", ""},
    };
    // No parameters and one empty parameter both give "" here. The "?" in the expected SQL tells
    // the two apart, as in the case that sets Name to nothing.
    const auto joined = [](const std::vector<clsString>& params) {
        std::string out;
        for (size_t i = 0; i < params.size(); ++i) out += (i ? "|" : "") + Text(params[i]);
        return out;
    };
    // A number field's checked value (tested on the databases) is written held(name).
    const auto shortened = [&](const clsString& sql, SqlDialect dialect) {
        // Replaces the long checked form of Code and Price with held(Code) and held(Price), so the
        // expected SQL stays readable. The search starts over after each replacement, and it ends
        // because the short form does not contain the long one.
        std::string text = Text(sql);
        for (const char* name : {"Code", "Price"}) {
            const std::string held = Text(orvalle::HeldValue(name, d.FieldType(d.FindField(name)), dialect));
            for (size_t at; (at = text.find(held)) != std::string::npos;)
                text.replace(at, held.size(), std::string("held(") + name + ")");
        }
        return text;
    };
    for (const auto& c : wheres) {
        clsString sql;
        std::vector<clsString> params;
        const bool ok = orvalle::WhereToSql(c.where, d, c.dialect, sql, params);
        // In Name#<'5%_!' the characters %, _ and ! are meant literally, so each gets a "!" before
        // it, and a last % allows any ending: 5!%!_!!%. Parameters are compared only after
        // success, as a refused clause promises nothing about them.
        EXPECT_EQ(ok ? shortened(sql, c.dialect) : "ERR", c.sql) << c.where;
        if (ok) {
            EXPECT_EQ(joined(params), c.params) << c.where;
        }
    }
    // Update values: plain values, and integer arithmetic into an integer
    // field with its result checked ("check:" and the expression).
    const struct {
        // The target's type decides the result: the formula 12 is sent as a text parameter for
        // Name, while an empty formula becomes an empty text for Name but 0 for Code.
        const char* target;
        const char* formula;
        const char* sql;
        const char* params;
    } values[] = {
        {"Name", "'it''s; --'", "?", "it's; --"},
        {"Name", "12", "?", "12"},
        {"Name", "2.50", "ERR", ""},
        {"Code", "code+1", "check:(held(Code) + 1)", ""},
        {"Code", "Code--1", "check:(held(Code) - - 1)", ""},
        {"Code", "(Code*2)-3", "check:(( held(Code) * 2 ) - 3)", ""},
        {"Code", "-7", "-7", ""},
        {"Code", "'7'", "7", ""},
        {"Price", "-0.5", "-0.5", ""},
        {"Code", "NULL", "NULL", ""},
        {"Name", "", "?", ""},
        {"Code", "", "0", ""},
        {"Code", "2.9", "2", ""},  // what the field makes of it, as in memory
        {"Code", "3000000000", "2147483647", ""},
        {"Code", "Code/2", "ERR", ""},
        {"Code", "Code*1.5", "ERR", ""},
        {"Code", "Code+Price", "ERR", ""},
        {"Price", "Code+1", "ERR", ""},
        {"Name", "Name||'x'", "ERR", ""},
        {"Name", "FLEN(Name)", "ERR", ""},
        {"Code", "Code+1;drop", "ERR", ""},
        {"Code", "(Code", "ERR", ""},
        {"Name", "'open", "ERR", ""},
    };
    for (const auto& c : values) {
        clsString sql;
        std::vector<clsString> params;
        const bool ok = orvalle::ValueToSql(c.formula, d, d.FindField(c.target), SqlDialect::Standard, sql, params);
        std::string expected = c.sql;
        // rfind with position 0 can match only at the start, so this tests for the prefix, whose
        // six characters are cut off below.
        if (expected.rfind("check:", 0) == 0) {
            // The expression's result goes through the target's check.
            std::string inner = expected.substr(6);
            // The expected text is built from the inside out: first each held(Code), ten
            // characters long, becomes its real SQL, then the whole expression is wrapped in the
            // check of the target. That check uses L because the cases marked this way all write
            // to Code.
            const std::string held = Text(orvalle::HeldValue("Code", 'L', SqlDialect::Standard));
            for (size_t at; (at = inner.find("held(Code)")) != std::string::npos;) inner.replace(at, 10, held);
            expected = Text(orvalle::HeldValue(inner.c_str(), 'L', SqlDialect::Standard));
        }
        EXPECT_EQ(ok ? Text(sql) : "ERR", expected) << c.formula;
        if (ok) {
            EXPECT_EQ(joined(params), c.params) << c.formula;
        }
    }
}

// Runs each TEST_P above once per name, and the name ends the test's title, so a failure shows its
// database. The same string goes to Open and chooses the sqlite or Postgres branches in the tests.
// The translation test is a plain TEST and runs once.
INSTANTIATE_TEST_SUITE_P(Databases, OdbcTables, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
