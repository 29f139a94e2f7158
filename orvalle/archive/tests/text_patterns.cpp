// The "%" pattern rule in its three places: the formula operator "#%", a
// where clause on a table in memory, and the same clause on a table bound
// to SQLite and to PostgreSQL, which is translated into SQL. One table of
// cases runs through all of them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "archive_fixture.h"
#include "odbc_archive.h"
#include "qzodbc/odbc_database.h"

using namespace archive_test;

namespace {

// A text (null: SQL NULL, the empty text in memory) and a pattern. The where
// clause ignores the trailing blanks of both; the operator compares the
// texts as they are.
struct PatternCase {
    const char* text;
    const char* pattern;
    bool inWhere;
    bool byOperator;
};

const PatternCase Cases[] = {
    // Without "%": the pattern equals the text, letter case ignored.
    {"ab", "ab", true, true},
    {"AB", "ab", true, true},
    {"ab", "aB", true, true},
    {"abab", "ab", false, false},
    {"aba", "a", false, false},
    {"ab", "abab", false, false},
    {"xab", "ab", false, false},
    // Trailing blanks: ignored by the where clause only.
    {"ab ", "ab", true, false},
    {"ab ", "%b", true, false},
    {"ab  ", "a%", true, true},
    {"ab", "ab ", true, false},
    {"a ", "a %", false, true},
    {"a ", "% %", false, true},
    // The empty text, the blank text and NULL.
    {"", "", true, true},
    {"", "%", true, true},
    {"", "%%", true, true},
    {"", "a%", false, false},
    {"", "%a", false, false},
    {"   ", "%", true, true},
    {"   ", "", true, false},
    {"   ", "%a%", false, false},
    {nullptr, "%", true, true},
    {nullptr, "", true, true},
    {nullptr, "a", false, false},
    {"abc", "", false, false},
    // Parts: each tested on its own, so the head and the tail may overlap.
    {"abcxyz", "ab%yz", true, true},
    {"ABxYZ", "ab%yz", true, true},
    {"abcxy", "ab%yz", false, false},
    {"aba", "ab%ba", true, true},
    {"xabcx", "%abc%", true, true},
    {"xabx", "%abc%", false, false},
    {"a1b2c", "a%1%c", true, true},
    {"a1b2c", "a%z%c", false, false},
    {"a1b2c", "a%b%z%c", true, true},  // the part after the second "%" is not tested
    {"abc", "%%", true, true},
    {"abc", "%", true, true},
    // Characters that LIKE reads, and letters outside ASCII (not folded).
    {"a_b", "a_b", true, true},
    {"axb", "a_b", false, false},
    {"50%off", "50%", true, true},
    {"b!c", "b!%", true, true},
    {"bxc", "b!%", false, false},
    {"ünïcode", "ü%", true, true},
    {"Ünïcode", "ü%", false, false},
};

std::string Literal(const char* text) { return text ? "'" + std::string(text) + "'" : std::string("NULL"); }

std::string Where(int code, const PatternCase& c) {
    return "select Code from words where Code=" + std::to_string(code) + " and Name/#%'" + c.pattern + "'";
}

std::string Expected(int code, bool holds) { return holds ? std::to_string(code) : std::string(); }

void FillInMemory(clsArchivio& archive) {
    ASSERT_TRUE(MakeTable(archive, "words", "Code,Name", "LT"));
    int code = 0;
    for (const PatternCase& c : Cases)
        ASSERT_TRUE(Exec(archive, "insert into words(Code,Name)values(" + std::to_string(++code) + "," + Literal(c.text) + ")"));
}

TEST(TextPatterns, OperatorFollowsTheRuleOnTheTextsAsTheyAre) {
    clsArchivio archive;
    for (const PatternCase& c : Cases) {
        const std::string formula = std::string("'") + (c.text ? c.text : "") + "' #% '" + c.pattern + "'";
        clsString result;
        ASSERT_EQ(archive.ComputeFormula(formula.c_str(), result, false, false), 0) << formula;
        EXPECT_EQ(Text(result), c.byOperator ? "1" : "0") << formula;
    }
}

TEST(TextPatterns, WhereClauseInMemoryIgnoresTrailingBlanks) {
    clsArchivio archive;
    FillInMemory(archive);
    int code = 0;
    for (const PatternCase& c : Cases) {
        ++code;
        EXPECT_EQ(Rows(archive, Where(code, c)), Expected(code, c.inWhere)) << Literal(c.text) << " #% " << c.pattern;
    }
    // The rule of the formulas, without the blanks: the operator on the
    // texts cut at their last non-blank agrees with the where clause.
    code = 0;
    for (const PatternCase& c : Cases) {
        ++code;
        const std::string formula = std::string("FTRIMR('") + (c.text ? c.text : "") + "', ' ') #% FTRIMR('" + c.pattern + "', ' ')";
        clsString result;
        ASSERT_EQ(archive.ComputeFormula(formula.c_str(), result, false, false), 0) << formula;
        EXPECT_EQ(Text(result), c.inWhere ? "1" : "0") << formula;
    }
}

class BoundTextPatterns : public ::testing::TestWithParam<std::string> {};

TEST_P(BoundTextPatterns, ChooseTheRowsMemoryChooses) {
    const odbc_archive_test::Database db = odbc_archive_test::Open(GetParam(), "patterns.db");
    if (!db.skip.empty()) GTEST_SKIP() << db.skip;
    db.shell("drop table if exists words");
    db.shell("create table words(Code integer, Name varchar(30))");
    std::string fill;
    int code = 0;
    for (const PatternCase& c : Cases) fill += "insert into words values(" + std::to_string(++code) + ", " + Literal(c.text) + ");";
    ASSERT_EQ(db.shell(fill), "");

    clsArchivio archive;
    ASSERT_TRUE(MakeTable(archive, "words", "Code,Name", "LT"));
    auto connection = std::make_unique<qzodbc::clsOdbcDatabase>();
    ASSERT_TRUE(connection->Connect(clsString(db.connection.c_str()))) << Text(connection->LastErrorText);
    ASSERT_TRUE(archive.AddDatabase("shop", std::move(connection), "words"));
    clsArchivio memory;
    FillInMemory(memory);
    code = 0;
    for (const PatternCase& c : Cases) {
        ++code;
        const std::string statement = Where(code, c);
        EXPECT_EQ(Rows(archive, statement), Expected(code, c.inWhere)) << Literal(c.text) << " #% " << c.pattern;
        EXPECT_EQ(Rows(archive, statement), Rows(memory, statement)) << Literal(c.text) << " #% " << c.pattern;
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, BoundTextPatterns, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
