// Variable scopes, bound row sets and macros of the parser.
#include <algorithm>
#include <string>
#include <vector>

#include "orvalle/parser/tests/compute_fixture.h"

using namespace orvalle;
using namespace orvalle::testing;

namespace {

// A row set of three rows with the fields Amount and Name.
class Rows : public clsParserRows {
public:
    clsString GetRowsName() const override { return "T"; }
    int GetFieldCount() const override { return 2; }
    clsString GetFieldName(int field) const override { return field == 0 ? "Amount" : field == 1 ? "Name"
                                                                                                 : ""; }
    // "@0" addresses the first field by position; a bound scope passes such names through, as in
    // T.@0.
    int FindField(const clsString& name) const override {
        if (name == "Amount" || name == "@0") return 0;
        if (name == "Name") return 1;
        return -1;
    }
    // CurrentRow is replaced by the cursor before the range check. Amount is (row + 1) * 10, so
    // rows 0 to 2 hold 10, 20 and 30; Name is the row number itself.
    clsString GetFieldText(int row, int field) const override {
        if (row == CurrentRow) row = current;
        if (row < 0 || row > 2 || field < 0 || field > 1) return clsString();
        return clsString(field == 0 ? (row + 1) * 10 : row);
    }
    int GetFieldInt(int, int) const override { return 0; }
    bool SetFieldText(int, int, const clsString&) override { return false; }
    int GetCurrentRow() const override { return current; }
    int MoveFirst() override { return current = 0; }
    // After row 2 the cursor becomes PastLastRow, the value IsEof tests for.
    int MoveNext() override { return current = current < 2 ? current + 1 : PastLastRow; }
    bool IsEof() const override { return current == PastLastRow; }
    clsString GetFieldList() const override { return "Amount,Name"; }
    clsString GetLookupFieldList() const override { return clsString(); }
    bool AnyRowMatches(clsParser&, const clsString&) override { return false; }

    // Public so that a test can place the cursor directly.
    int current = 0;
};

std::string Text(const clsParserValue& v) { return Str(v.AsText()); }

}  // namespace

TEST(VariableScope, NamesIgnoreCaseAndKeepNameOrder) {
    clsVariabili scope;
    // SetVariable returns the index of the name. The second call finds the same name, replaces the
    // value and keeps the first spelling.
    EXPECT_EQ(scope.SetVariable("Total", clsParserValue(1.0)), 0);
    EXPECT_EQ(scope.SetVariable("total", clsParserValue(2.0)), 0);
    EXPECT_EQ(scope.GetOwnCount(), 1);
    EXPECT_EQ(scope.Find("TOTAL"), 0);
    EXPECT_EQ(Text(scope.GetValue(0)), "2");
    EXPECT_EQ(Str(scope.GetName(0)), "Total");
    // New names are inserted in order, so "b" and then "A" push "Total" from index 0 to 2. An
    // index is therefore valid only until the next new name is stored.
    EXPECT_EQ(scope.SetVariable("b", clsParserValue("x")), 0);
    EXPECT_EQ(scope.SetVariable("A", clsParserValue(1.0)), 0);
    EXPECT_EQ(scope.Find("total"), 2);
    EXPECT_EQ(scope.Find("missing"), -1);
    // Indexes out of range on either side give empty results.
    EXPECT_EQ(Text(scope.GetValue(7)), "");
    EXPECT_EQ(Str(scope.GetName(-1)), "");
    // Blanks belong to the name and are not trimmed; the leading blank sorts before the letters,
    // hence index 0.
    EXPECT_EQ(scope.SetVariable(" padded ", clsParserValue(1.0)), 0);
    EXPECT_EQ(scope.Find(" padded "), 0);
    EXPECT_EQ(scope.Find("padded"), -1);
}

// Many names stored out of order (blocks of the name order split many
// times): every index gives the names in name order, each name finds its
// index, and storing a name again replaces its value.
TEST(VariableScope, ManyNamesKeepTheirIndexesInNameOrder) {
    constexpr int count = 20000;
    clsVariabili scope;
    std::vector<std::string> names;
    // 7919 shares no factor with 20000, so the products modulo count give each number exactly
    // once, in scattered order: 0, 7919, 15838, 3757 and so on.
    for (int i = 0; i < count; ++i) names.push_back("n" + std::to_string((i * 7919L) % count));
    for (const std::string& name : names) scope.SetVariable(name.c_str(), clsParserValue(name.c_str()));
    ASSERT_EQ(scope.GetOwnCount(), count);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());  // lower case and digits: plain order is name order
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(Str(scope.GetName(i)), sorted[static_cast<size_t>(i)]) << i;
        ASSERT_EQ(scope.Find(sorted[static_cast<size_t>(i)].c_str()), i);
        ASSERT_EQ(Text(scope.GetValue(i)), sorted[static_cast<size_t>(i)]);
    }
    // The expected index comes from the sorted copy. The upper-case spelling must hit the stored
    // n19999, so the count stays the same.
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), "n19999") - sorted.begin();
    EXPECT_EQ(scope.SetVariable("N19999", clsParserValue(5.0)), at);
    EXPECT_EQ(Text(scope.GetValue(scope.Find("n19999"))), "5");
    EXPECT_EQ(scope.GetOwnCount(), count);
    EXPECT_EQ(scope.Find("n20000"), -1);
    scope.Clear();
    EXPECT_EQ(scope.GetOwnCount(), 0);
    EXPECT_EQ(scope.Find("n1"), -1);
    EXPECT_EQ(scope.SetVariable("z", clsParserValue(1.0)), 0);
}

// FSETVARS over 200,000 distinct names: all stored, each readable.
TEST_F(ParserTest, SetVarsStoresManyDistinctNames) {
    std::string pairs;
    // The name is scattered while the value is the running number: k0=0, k7919=1, k15838=2.
    // Joining these three at the end therefore gives "012".
    for (int i = 0; i < 200000; ++i) pairs += (i > 0 ? ";k" : "k") + std::to_string((i * 7919L) % 200000) + "=" + std::to_string(i);
    Set("p", pairs.c_str());
    EXPECT_EQ(Run("FSETVARS(p, ';', 1)").result, "200000");
    EXPECT_EQ(parser->GetCurrentScope()->GetOwnCount(), 200001);  // and p
    EXPECT_EQ(Run("k0 & k7919 & k15838").result, "012");
}

TEST(VariableScope, ListText) {
    clsVariabili scope;
    scope.SetVariable("A", clsParserValue(1.0));
    scope.SetVariable("B", clsParserValue("x"));
    // The third argument adds "=value" to each name. The second filters by name, ignoring case,
    // but has no effect when the fourth is true: "b" then still lists A and B.
    EXPECT_EQ(Str(scope.ListText(";", "", true, false)), "A=1;B=x");
    EXPECT_EQ(Str(scope.ListText(";", "b", true, false)), "B=x");
    EXPECT_EQ(Str(scope.ListText(";", "b", false, true)), "A;B");
    EXPECT_EQ(Str(scope.ListText(",", "z", false, false)), "");
}

TEST(VariableScope, BoundRowShowsFieldsAndHidesOwnVariables) {
    Rows rows;
    clsVariabili scope;
    // Own variables get the prefixed names a bound field would have, one that matches a field and
    // one that does not.
    scope.SetVariable("T.Amount", clsParserValue("own"));
    scope.SetVariable("T.Missing", clsParserValue("own missing"));
    scope.BindRowSet(&rows, 2);
    rows.current = 0;
    const int amount = scope.Find("t.amount");
    // Own variables take indexes 0 and 1, so the two fields follow at 2 and 3.
    EXPECT_EQ(amount, 2);
    // The scope is bound to the fixed row 2, which gives 30 although the cursor stands on row 0.
    EXPECT_EQ(Text(scope.GetValue(amount)), "30");
    // Fields arrive as text, even those holding digits; arithmetic converts them later.
    EXPECT_EQ(scope.GetValue(amount).GetType(), clsParserValue::KindText);
    EXPECT_EQ(Text(scope.GetValue(scope.Find("T.@0"))), "30");
    // No field is called Missing, so the lookup falls back to the own variable.
    EXPECT_EQ(Text(scope.GetValue(scope.Find("T.Missing"))), "own missing");
    // By index a field has its bare name, without the "T." that Find needs.
    EXPECT_EQ(Str(scope.GetName(3)), "Name");
    EXPECT_EQ(Str(scope.ListText(",", "", false, true)), "T.Amount,T.Missing,Amount,Name");
    // Bound to CurrentRow, the scope follows the cursor: moving to row 1 after binding gives 20.
    scope.BindRowSet(&rows, CurrentRow);
    rows.current = 1;
    EXPECT_EQ(Text(scope.GetValue(scope.Find("T.Amount"))), "20");
    // Unbinding uncovers the own T.Amount, which was hidden and not overwritten; the prefix stays
    // as it was.
    scope.BindRowSet(nullptr, -1);
    EXPECT_EQ(Text(scope.GetValue(scope.Find("T.Amount"))), "own");
    EXPECT_EQ(Str(scope.GetPrefix()), "T.");
}

TEST_F(ParserTest, InnerScopesHideOuterOnes) {
    Set("v", "one");
    // The parser starts in scope 1, above the global scope 0. That is why two pops succeed after
    // one push and the third is refused.
    EXPECT_TRUE(parser->PushScope());
    Set("V", "two");
    EXPECT_EQ(Run("v").result, "two");
    EXPECT_TRUE(parser->PopScope());
    EXPECT_EQ(Run("v").result, "one");
    EXPECT_TRUE(parser->PopScope());
    EXPECT_FALSE(parser->PopScope());
    EXPECT_EQ(parser->GetScopeIndex(), 0);
    EXPECT_EQ(Run("v").code, ErrUnknownVariable);
    // With only scope 0 left, new variables are stored there.
    EXPECT_TRUE(parser->SetVariable("w", clsParserValue("zero")));
    EXPECT_EQ(parser->GetScope(0)->Find("w"), 0);
}

TEST_F(ParserTest, DollarNamesAreRewritten) {
    // The dot keeps "$a.b" apart from "$ab". Further dollar signs make no difference: "$a.$b",
    // "$$a.b" and "$a$.b" all reach the value stored as "$a.b".
    Set("$a.b", "dotted");
    Set("$ab", "plain");
    Set("$.x", "short");
    EXPECT_EQ(Run("$a.$b").result, "dotted");
    EXPECT_EQ(Run("$$a.b").result, "dotted");
    EXPECT_EQ(Run("$ab").result, "plain");
    EXPECT_EQ(Run("$.x").result, "short");
    clsParserValue v;
    EXPECT_TRUE(parser->GetVariable("$a$.b", v));
    EXPECT_EQ(Text(v), "dotted");
}

TEST_F(ParserTest, BoundScopeReadsRowFieldsInFormulas) {
    Rows rows;
    parser->PushScope();
    // Row 1 holds Amount 20 and Name 1, so the formulas give 20 * 2 = 40 and "1!".
    parser->GetCurrentScope()->BindRowSet(&rows, 1);
    EXPECT_EQ(Run("T.Amount * 2").result, "40");
    EXPECT_EQ(Run("T.Name & '!'").result, "1!");
    parser->PopScope();
}

TEST_F(ParserTest, ResetVariablesRebuildsTheConstructedScopes) {
    // The owner was already asked for globals when the parser was built, so g appears only because
    // ResetVariables loads them again. This makes LoadCount 2.
    owner.Globals = {{"g", "1"}};
    parser->PushScope();
    // Stored in the pushed scope, which the reset discards: the index returns to 1 and the name is
    // unknown.
    Set("inner", "x");
    parser->ResetVariables();
    EXPECT_EQ(parser->GetScopeIndex(), 1);
    EXPECT_EQ(owner.LoadCount, 2);
    EXPECT_EQ(Run("g").result, "1");
    EXPECT_EQ(Run("inner").code, ErrUnknownVariable);
    EXPECT_EQ(parser->SetGlobalVariable("h", "2"), 1);
}

TEST_F(ParserTest, MacroListOperations) {
    parser->AddMacro("m", "1");
    // Macro names ignore case, so this replaces the text of "m" and adds no second entry.
    parser->AddMacro("M", "2");
    EXPECT_EQ(parser->GetMacroCount(), 1);
    EXPECT_EQ(Str(parser->GetMacro("m")), "2");
    // Deleting an absent macro gives -1; a successful delete gives a value of 0 or more.
    EXPECT_EQ(parser->DeleteMacro("absent"), -1);
    EXPECT_GE(parser->DeleteMacro("m"), 0);
    EXPECT_TRUE(parser->GetMacro("m").IsEmpty());
    parser->AddMacro("a", "1");
    parser->AddMacro("b", "1");
    parser->ClearMacros();
    EXPECT_EQ(parser->GetMacroCount(), 0);
}
