// clsOperTree: a small formula compiler of its own, independent of the
// parser's tokenizer. It turns formula text into a postfix list or a tree of
// clsOper nodes by operator precedence and lists the names the formula uses
// (FPARSE reports them as a formula's parameters).
#pragma once

#include "torvbase/clscollection.h"
#include "torvbase/clspcollection.h"
#include "torvbase/clsstring.h"

namespace torvbase {

// A node; its children (owned) are the clsPCollection part.
class clsOper : public clsPCollection<clsOper> {
public:
    static constexpr int KindGroup = 0;  // "(" group
    static constexpr int KindRoot = 1;   // root holding a built tree
    static constexpr int KindOperand = 2;
    static constexpr int KindOperator = 3;
    static constexpr int KindFunction = 4;  // function call, or a root holding a postfix list

    int Kind = KindFunction;
    int OperandCount = 0;  // 0 operands, 2 operators, 1 groups, the arguments of a function
    int Priority = 0;      // of arithmetic and comparison operators; 0 for the rest
    clsString Text;        // operand text (quotes included), operator characters or function name

    clsOper() = default;
    clsOper(int kind, int operandCount, int priority, const clsString& text)
        : Kind(kind), OperandCount(operandCount), Priority(priority), Text(text) {}
    clsOper(const clsOper&) = delete;
    clsOper& operator=(const clsOper&) = delete;
    ~clsOper() override = default;

    // The operand texts of the node and everything below it, each followed by ", ".
    clsString ToText() const;
};

class clsOperTree {
public:
    // Nodes deeper than this are left out of a built tree.
    static constexpr int MaxDepth = 1000;

    clsOperTree() = default;
    clsOperTree(const clsOperTree&) = delete;
    clsOperTree& operator=(const clsOperTree&) = delete;

    // Replaces the root's children by the compiled formula: a postfix list
    // (root kind 4), or with buildTree one tree (root kind 1).
    void Compile(const clsString& formula, bool buildTree);
    // Gives the node its operands, taken from the end of the root's list.
    void BuildTree(clsOper* node, int depth = 0);
    // Appends every name the compiled formula uses (key and item), once each.
    void CollectParameters(clsStrings& names) const;

    clsOper Root;
};

}  // namespace torvbase
