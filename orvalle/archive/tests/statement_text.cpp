/*
 * Checks the text layer under the statements by itself, with no archive and no rows. Statement
 * text is brought to one form of blanks, cut into clauses, and the clauses are read further as
 * select lists, joins, insert values or assignments. The last two tests compile where clauses
 * against a table definition built on the spot and inspect the resulting program instead of
 * running it. Most tests loop over a table of literal inputs, so a new rule usually needs just a
 * new entry.
 */
#include <gtest/gtest.h>

#include <string>

#include "orvalle/archive/clstabledefinition.h"
#include "orvalle/archive/sqltext.h"
#include "orvalle/archive/whereprogram.h"

using namespace orvalle;
using torvbase::clsString;

namespace {

// Copies by the string's own length instead of stopping at a terminator, so a stray zero byte
// would show up as a difference.
std::string Text(const clsString& s) { return std::string(s.CharPtr(0), static_cast<size_t>(s.Length())); }

}  // namespace

TEST(StatementText, Normalise) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Outside quotes a run of blanks, tabs or line ends shrinks to one blank, and to none beside
    // an operator, a comma or a bracket. The star of a select list is the exception: "select*from
    // T" gains blanks, while "count(*)" stays closed. Letter case is kept. A keyword may end up
    // touching a quote, as in "where'x'=Name", which the clause reader must therefore accept.
    const Case cases[] = {
        {"  select a = 1  ", "select a=1"},
        {"select*from T", "select * from T"},
        {"SELECT*FROM T", "SELECT * FROM T"},
        {"select count(*) as n from T", "select count(*)as n from T"},
        {"select x, y\r\nfrom T", "select x,y from T"},
        {"select a  from T order  by b", "select a from T order by b"},
        {"select a\tfrom T", "select a from T"},
        {"where Name = 'a  b'", "where Name='a  b'"},
        {"where Name = \"a  b\"", "where Name=\"a  b\""},
        {"where 'x' = Name", "where'x'=Name"},
        {"where Name_ from", "where Name_ from"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(sql::NormaliseStatement(c.in)), c.out) << c.in;
}

TEST(StatementText, ClausesAtWordBoundaries) {
    // The order here is both the order the clauses must follow and their index in the output: 1 is
    // "from", 2 is "where" and 3 is "order by".
    const std::vector<const char*> select = {"select", "from", "where", "order by", "having"};
    struct Case {
        const char* text;
        int found;
        bool ordered;
        const char* from;
        const char* where;
        const char* order;
    };
    // A keyword counts only as a whole word outside quotes, so "fromage" and 'from x' are plain
    // text. A keyword that comes too late or twice is not cut out: it stays in the text of the
    // clause before it and clears the ordered flag. So "from T order by Name where Code=1" gives
    // the from text "T order by Name" and an empty order text.
    const Case cases[] = {
        {"select * from T where Code>3 order by Name desc", 4, true, "T", "Code>3", "Name desc"},
        {"select * from T where'x'=Name", 3, true, "T", "'x'=Name", ""},
        {"select * from T where{FT(R,1)}=Code", 3, true, "T", "{FT(R,1)}=Code", ""},
        {"select * from T where-1<Code", 3, true, "T", "-1<Code", ""},
        {"select * from T where Name='from x'", 3, true, "T", "Name='from x'", ""},
        {"select fromage from T", 2, true, "T", "", ""},
        {"select * from T order by Name where Code=1", 3, false, "T order by Name", "Code=1", ""},
        {"select * from T where a=1 where b=2", 3, false, "T", "a=1 where b=2", ""},
    };
    for (const Case& c : cases) {
        std::vector<sql::Clause> out;
        bool ordered = false;
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sql::ReadClauses(c.text, select, out, ordered), c.found);
        EXPECT_EQ(ordered, c.ordered);
        // The output has an entry for an absent clause too: "select fromage from T" finds two
        // clauses, yet entries 2 and 3 can be read and are empty.
        EXPECT_EQ(Text(out[1].text), c.from);
        EXPECT_EQ(Text(out[2].text), c.where);
        EXPECT_EQ(Text(out[3].text), c.order);
    }
}

TEST(StatementText, SelectLists) {
    struct Case {
        const char* list;
        bool ok;
        const char* names;  // joined with "|", element indexes after ":"
    };
    // The prefix "T." is dropped only when it is the whole table name, so "xT.Name" keeps its
    // prefix. A name after "as" replaces the expression before it, and a column without brackets
    // has element 0. One trailing comma is accepted; an empty item at the start or in the middle
    // refuses the list.
    const Case cases[] = {
        {"Name,Code", true, "Name:0|Code:0|"},
        {"T.Name", true, "Name:0|"},
        {"xT.Name", true, "xT.Name:0|"},
        {"Values[2]", true, "Values:2|"},
        {"count(*)as Code", true, "Code:0|"},
        {"a,b,", true, "a:0|b:0|"},
        {"a,,b", false, ""},
        {",a", false, ""},
        {"[1]", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        std::vector<sql::SelectItem> items;
        const bool ok = sql::ReadSelectList(c.list, "T", items);
        EXPECT_EQ(ok, c.ok) << c.list;
        // Nothing is checked about the items of a refused list, so callers should not rely on
        // them.
        if (!ok) continue;
        std::string joined;
        for (const auto& item : items) joined += Text(item.name) + ":" + std::to_string(item.element) + "|";
        EXPECT_EQ(joined, c.names) << c.list;
    }
}

TEST(StatementText, Joins) {
    struct Case {
        const char* text;
        int result;
        int steps;
        int pairs;  // of the first step
    };
    // A missing "on" gives -3, and other text that is not a join gives -1, so the two failures can
    // be told apart. The word "join" may be left out, and so may the "and" between two pairs:
    // "A.x=B.y A.z=B.w" still counts as two.
    const Case cases[] = {
        {"left join B on A.k=B.k", 0, 1, 1},
        {"right B on A.k=B.k", 0, 1, 1},
        {"inner join B on A.x=B.y and A.z=B.w", 0, 1, 2},
        {"inner join B on A.x=B.y A.z=B.w left join C on B.c=C.c", 0, 2, 2},
        {"left join B", -3, 0, 0},
        {"left join B where", -3, 0, 0},
        {"order by Name", -1, 0, 0},
        {"left join B on A.k", -1, 0, 0},
        {"left join B on =B.k", -1, 0, 0},
        {"x left join B on A.k=B.k", -1, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<sql::JoinStep> steps;
        EXPECT_EQ(sql::ReadJoins(c.text, steps), c.result) << c.text;
        if (c.result != 0) continue;
        // Has to be an assertion: the next line reads the first step, which must exist.
        ASSERT_EQ(static_cast<int>(steps.size()), c.steps) << c.text;
        EXPECT_EQ(static_cast<int>(steps[0].left.size()), c.pairs) << c.text;
    }
}

TEST(StatementText, InsertValuesAndAssignments) {
    std::vector<clsString> values;
    std::vector<bool> nulls;
    // Only a bare NULL, in either letter case, sets the null flag, here for the third and sixth
    // values. The empty fourth item is an empty text and the quoted 'NULL' is a text of four
    // letters. Quotes are removed, a doubled quote becomes one, and the comma inside "a,b" does
    // not split.
    sql::ReadInsertValues("7,'O''Brien',NULL,,\"a,b\",null,'NULL'", values, &nulls);
    ASSERT_EQ(values.size(), 7u);
    EXPECT_EQ(nulls, (std::vector<bool>{false, false, true, false, false, true, false}));
    EXPECT_EQ(Text(values[6]), "NULL");
    EXPECT_EQ(Text(values[0]), "7");
    EXPECT_EQ(Text(values[1]), "O'Brien");
    EXPECT_EQ(Text(values[2]), "");
    EXPECT_EQ(Text(values[3]), "");
    EXPECT_EQ(Text(values[4]), "a,b");
    EXPECT_EQ(Text(values[5]), "");

    std::vector<sql::Assignment> set;
    // Commas inside quotes or brackets do not separate assignments, so these six commas yield four
    // assignments, not seven.
    ASSERT_TRUE(sql::ReadAssignments("a=1,b='x,y',c=MAX(1,2),d=\"p,q\"", set));
    ASSERT_EQ(set.size(), 4u);
    // Unlike an insert value, a formula keeps its quotes, because it is still an expression to be
    // computed.
    EXPECT_EQ(Text(set[1].formula), "'x,y'");
    EXPECT_EQ(Text(set[2].formula), "MAX(1,2)");
    EXPECT_EQ(Text(set[3].name), "d");
    EXPECT_FALSE(sql::ReadAssignments("a=1,,b=2", set));
    EXPECT_FALSE(sql::ReadAssignments("a=1, =2", set));

    // A name may hold dots, underscores and digits and may start with "@", but not with a digit; a
    // blank, a quote or an empty text rules it out.
    EXPECT_TRUE(sql::IsName("ZSYS_x.1"));
    EXPECT_TRUE(sql::IsName("@0"));
    EXPECT_FALSE(sql::IsName("a b"));
    EXPECT_FALSE(sql::IsName("1a"));
    EXPECT_FALSE(sql::IsName("a'"));
    EXPECT_FALSE(sql::IsName(""));
}

TEST(WhereCompile, ProgramsAndFailures) {
    const clsTableDefinition d("T", "Code,Name,Price,a,b,c", "LTFLLL", "", "", clsString(), 0, -1, -1, clsString(), "");
    struct Case {
        const char* where;
        bool ok;
        int comparisons;
        const char* connectives;  // digits
    };
    // In the connectives 2 stands for "and" and 4 for "or", in the order of the text and with no
    // regrouping: "a=1 or b=2 and c=3" gives "42". A list such as "Code=1;2;3" becomes three
    // comparisons joined by "or", and a range such as "Code=1:2" becomes two joined by "and".
    const Case cases[] = {
        {"Code>3 and Name#'ab'", true, 2, "2"},
        {"Code=1;2;3", true, 3, "44"},
        {"Code=1:2", true, 2, "2"},
        {"a=1 or b=2 and c=3", true, 3, "42"},
        {"Code!=1", true, 1, ""},
        {"Code<>1", true, 1, ""},
        {"Code==1", true, 1, ""},
        {"'x'=Name", true, 1, ""},
        {"-1<Code", true, 1, ""},
        {"Name={1+1}", true, 1, ""},
        {"Name=#'x'", false, 0, ""},
        {"Name#=x", false, 0, ""},
        {"Code 1", false, 0, ""},
        {"Code=", false, 0, ""},
        {"=1", false, 0, ""},
        {"Code=1 and", false, 0, ""},
        {"!Code=1", false, 0, ""},
        {"Missing=1", false, 0, ""},
        {"Code=1 2", false, 0, ""},
        {"Name={1+1", false, 0, ""},
        {"and Code=1", false, 0, ""},
    };
    for (const Case& c : cases) {
        WhereProgram p;
        SCOPED_TRACE(c.where);
        ASSERT_EQ(CompileWhere(c.where, d, p), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(p.ComparisonCount(), c.comparisons);
        std::string conn;
        for (int k : p.connectives) conn += std::to_string(k);
        EXPECT_EQ(conn, c.connectives);
    }
}

TEST(WhereCompile, OperatorsAndConstantTypes) {
    const clsTableDefinition d("T", "Code,Name,Price", "LTF", "", "", clsString(), 0, -1, -1, clsString(), "");
    struct Case {
        const char* where;
        uint32_t op;
        char constantLetter;
        const char* constantText;
    };
    // Operator codes are built from bits: "=" is 0x10, which "<=" (0x30) and ">=" (0x50) contain,
    // while "<>" is the two other bits together, 0x60. "!=" and "==" have codes of their own, so
    // they must not be merged with "<>" and "=". The constant takes the letter of the column it is
    // compared with, even for 'x' against a number, and its text is kept unconverted: {2*3} stays
    // "2*3".
    const Case cases[] = {
        {"Code<=3", 0x30, 'L', "3"},
        {"Code>=3", 0x50, 'L', "3"},
        {"Code<>3", 0x60, 'L', "3"},
        {"Code!=3", 0x11, 'L', "3"},
        {"Code==3", 0x410, 'L', "3"},
        {"Name#'ab'", 0x80, 'T', "ab"},
        {"Name#<'a'", 0xA0, 'T', "a"},
        {"Name#>'a'", 0xC0, 'T', "a"},
        {"Name#%'a%'", 0x180, 'T', "a%"},
        {"'x'=Code", 0x10, 'L', "x"},
        {"Name='O''B'", 0x10, 'T', "O'B"},
        {"Name=\"a b\"", 0x10, 'T', "a b"},
        {"Code={2*3}", 0x10, 'L', "2*3"},
    };
    for (const Case& c : cases) {
        WhereProgram p;
        SCOPED_TRACE(c.where);
        ASSERT_TRUE(CompileWhere(c.where, d, p));
        ASSERT_EQ(p.constants.size(), 1u);
        EXPECT_EQ(p.operators[0], c.op);
        EXPECT_EQ(p.constants[0].letter, c.constantLetter);
        EXPECT_EQ(Text(p.constants[0].text), c.constantText);
    }
    // One program serves both compilations, so the second must replace what the first left in it.
    // Comparing two columns of different kinds adds a flag to the operator, numeric for L with F
    // and text for L with T.
    WhereProgram p;
    ASSERT_TRUE(CompileWhere("Code=Price", d, p));
    EXPECT_EQ(p.operators[0], where::Equal | where::AcrossNumeric);
    ASSERT_TRUE(CompileWhere("Code=Name", d, p));
    EXPECT_EQ(p.operators[0], where::Equal | where::AcrossText);
    // For columns the operands are positions in the definition: Code is 0 and Name is 1.
    EXPECT_EQ(p.operands[0], 0);
    EXPECT_EQ(p.operands[1], 1);
}
