// Formula trees: compiling, tree building and the names a formula uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvalle/parser/opertree.h"
#include "torvbase/tests/test_text.h"

using namespace torvbase;

namespace {

using torvbase::testing::Str;

// Checks how clsOperTree turns a formula into postfix order, into a tree and into a list of names.
// Names compiles with the tree flag set and joins what CollectParameters gathers; Postfix compiles
// without it, which leaves the root's items as the flat postfix list. The tests compare these
// texts, look into the nodes directly, and then compile very long formulas to see that depth and
// number of names are coped with.
std::string Names(const char* formula) {
    clsOperTree tree;
    tree.Compile(formula, true);
    clsStrings names;
    tree.CollectParameters(names);
    std::string out;
    for (int i = 0; i < names.GetCount(); ++i) {
        if (i > 0) out += ",";
        out += Str(names.GetKeyText(i));
    }
    return out;
}

// The postfix list as texts joined with blanks.
std::string Postfix(const char* formula) {
    clsOperTree tree;
    tree.Compile(formula, false);
    std::string out;
    for (int i = 0; i < tree.Root.Count; ++i) {
        if (i > 0) out += " ";
        out += Str(tree.Root.Items[i]->Text);
    }
    return out;
}

}  // namespace

// Number literals are listed like names, quoted texts are not. Names differing only in case are
// one entry, shown as last written. FE and FNOTA put a prefix before their quoted name, FVAR and
// FVAROK list it bare. Unbalanced parentheses still give the names.
TEST(FormulaTrees, NamesOfAFormula) {
    struct Case {
        const char* formula;
        const char* names;
    } cases[] = {
        {"", ""},
        {"a+b+a", "a,b"},
        {"A+a", "a"},
        {"x & 'abc'", "x"},
        {"ORDER + ANDATA", "ORDER,ANDATA"},
        {"FE('total', a+b*2)", "FE_total,a,b,2"},
        {"FNOTA('n') + FVAR(\"v\") + FVAROK('w')", "NOTA_n,v,w"},
        {"FSUM(x, y) OR z", "x,y,z"},
        {"1 <= x", "1,x"},
        {"((a)", "a"},
        {"a + + ) b", "a,b"},
        {"$v.f[1] + _u:2", "$v.f[1],_u:2"},
        {"'unclosed + a", ""},
        {"x & 'two words' & \"b c\"", "x"},
    };
    for (const Case& c : cases) EXPECT_EQ(Names(c.formula), c.names) << c.formula;
}

TEST(FormulaTrees, PostfixOrderFollowsPriorities) {
    EXPECT_EQ(Postfix("a+b*c"), "a b c * +");
    EXPECT_EQ(Postfix("a*b+c"), "a b * c +");
    // A parenthesis stays in the list as an item of its own, after what it encloses.
    EXPECT_EQ(Postfix("(a+b)*c"), "a b + ( c *");
    EXPECT_EQ(Postfix("1 <= x"), "1 x <=");
    EXPECT_EQ(Postfix("a AND b"), "a b AND");
    EXPECT_EQ(Postfix("F(a, b)"), "a b F");
}

TEST(FormulaTrees, FunctionNodeHoldsItsArgumentsInOrder) {
    clsOperTree tree;
    tree.Compile("FE('x', a+b)", true);
    EXPECT_EQ(tree.Root.Kind, clsOper::KindRoot);
    ASSERT_EQ(tree.Root.Count, 1);
    const clsOper* fe = tree.Root.Items[0];
    EXPECT_EQ(fe->Kind, clsOper::KindFunction);
    EXPECT_EQ(fe->OperandCount, 2);
    ASSERT_EQ(fe->Count, 2);
    EXPECT_EQ(Str(fe->Items[0]->Text), "'x'");
    EXPECT_EQ(fe->Items[1]->Kind, clsOper::KindOperator);
    EXPECT_EQ(fe->Items[1]->Priority, 5);
    ASSERT_EQ(fe->Items[1]->Count, 2);
    EXPECT_EQ(Str(fe->Items[1]->Items[0]->Text), "a");

    // The same tree is compiled again, so nothing of the former formula may remain. A call without
    // arguments still makes a node, with no operands.
    tree.Compile("F()", true);
    ASSERT_EQ(tree.Root.Count, 1);
    EXPECT_EQ(tree.Root.Items[0]->OperandCount, 0);
    tree.Compile("", true);
    EXPECT_EQ(tree.Root.Count, 0);
    // With an empty formula the root keeps the function kind; a formula with content made it
    // KindRoot above.
    EXPECT_EQ(tree.Root.Kind, clsOper::KindFunction);
}

// A chain of 5000 operators can nest as deep as it is long, so a walk with one call per level
// would need thousands of stack frames.
TEST(FormulaTrees, DeepFormulasStayBounded) {
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "a+";
    deep += "b";
    EXPECT_EQ(Names(deep.c_str()), "a,b");
}

// Many names, as arguments of one call and as a chain of operators: each
// listed once, in the order of first use, in the letter case of its last use.
TEST(FormulaTrees, ManyDistinctNamesListedOnceInOrder) {
    // Comparing each new name with all earlier ones would take about 7.2 billion comparisons here,
    // so a slow lookup shows as a test that hardly ends.
    constexpr int count = 120000;
    std::string call = "FS(";
    std::string chain;
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back("v" + std::to_string(i));
        call += names.back() + ",";
        chain += names.back() + "+";
    }
    // The closing V1, like V7 in the chain, repeats a listed name in another case: the entry must
    // keep its early place and take the new spelling.
    call += "V1)";
    chain += "V7";
    const auto listed = [&](const char* recased) {
        std::string out;
        for (const std::string& name : names) out += (out.empty() ? "" : ",") + (name == recased ? "V" + name.substr(1) : name);
        return out;
    };
    // Compared whole, reported short: the texts are about 800 KB.
    const std::string fromCall = Names(call.c_str());
    EXPECT_TRUE(fromCall == listed("v1")) << fromCall.substr(0, 40) << " ... " << fromCall.size() << " bytes";
    const std::string fromChain = Names(chain.c_str());
    EXPECT_TRUE(fromChain == listed("v7")) << fromChain.substr(0, 40) << " ... " << fromChain.size() << " bytes";
}
