/*
 * Compiles formula text into a postfix list with an operator stack, folds that list into a tree
 * and gathers the names in it. Compile sends operands straight to Root, while operators, functions
 * and open brackets wait on the stack until what follows releases them. BuildTree then works
 * backwards from the end of the list, where each node's operands lie just before it.
 * CollectParameters flattens the nodes to text through ToText and cuts that text up again, so
 * Compile has to run first.
 */
#include "orvalle/parser/opertree.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "orvalle/parser/number_text.h"
#include "orvalle/parser/text_helpers.h"
#include "torvbase/clsstring_ascii.h"

namespace torvbase {

namespace {

// Points, colons and square brackets count as part of a name, so "$a.b" and "T[1]" are single
// tokens, as is "2.5".
bool IsTokenChar(char c) { return ascii::IsAlnum(c) || std::strchr("$.:[]_", c) != nullptr; }
bool IsPairChar(char c) { return c == '#' || c == '<' || c == '=' || c == '>'; }

// A higher number binds tighter. Compile takes 0 to mean that the character is no operator, so a
// new operator needs a priority of at least 1.
int OperatorPriority(char c) {
    switch (c) {
        case '#':
        case '<':
        case '=':
        case '>':
            return 3;
        case '&':
            return 4;
        case '+':
        case '-':
            return 5;
        case '*':
        case '/':
        case '\\':
            return 6;
        case '^':
            return 7;
        default:
            return 0;
    }
}

// The formula compiler's blank: every byte below '!' read as a signed char,
// so the control characters and the bytes above 127 as well. Wider than the
// base library's IsBlank (space, tab) and IsBlankOrLineEnd (also CR, LF),
// so it stays a rule of its own.
bool IsBlankByte(char c) { return static_cast<signed char>(c) < '!'; }

void AppendGrowing(clsString& out, const clsString& text) { orvalle::detail::AppendGrow(out, text); }
void AppendGrowing(clsString& out, const char* text) {
    orvalle::detail::AppendGrow(out, text, static_cast<int>(std::strlen(text)));
}

// A name folded to lower case, the key that finds it whatever its letter case.
std::string FoldedName(const char* p, int len) {
    std::string key(p, static_cast<size_t>(len));
    for (char& c : key) c = ascii::ToLower(c);
    return key;
}

clsOper* TakeLast(clsPCollection<clsOper>& list) {
    if (list.Count == 0) return nullptr;
    clsOper* node = list.Items[list.Count - 1];
    // The slot is emptied and the count lowered by hand, so the list no longer holds the node and
    // the caller must place or delete it.
    list.Items[--list.Count] = nullptr;
    return node;
}

// The node's text form for a parent: "," turned into blanks, blanks trimmed.
void AppendChildText(const clsOper& child, clsString& out) {
    // Works on the child's own copy of the text. A child text of "B, C, " is passed on as "B  C,
    // ", so at each level a comma ends one direct child.
    clsString text = child.ToText();
    char* p = text.GetText();
    for (int i = 0; i < text.Length(); ++i)
        if (p[i] == ',') p[i] = ' ';
    text.TrimChar(' ', true, false);
    AppendGrowing(out, text);
    AppendGrowing(out, ", ");
}

}  // namespace

clsString clsOper::ToText() const {
    clsString out;
    if (Kind == KindOperand) {
        AppendGrowing(out, Text);
        AppendGrowing(out, ", ");
    }
    // A function called with a quoted name uses a variable that appears nowhere as an operand, so
    // the name is worked out here. The test needs children, which a function node has only once
    // the tree is built.
    if (Kind == KindFunction && Count > 0 && Items[0] != nullptr && Items[0]->Kind == KindOperand) {
        const clsString& first = Items[0]->Text;
        const int len = first.Length();
        const char q = len > 0 ? first.GetText()[0] : '\0';
        // The length test keeps a lone quote character from counting as both the opening and the
        // closing one.
        if (len >= 2 && (q == '\'' || q == '"') && first.GetText()[len - 1] == q) {
            const char* prefix = nullptr;
            if (Text == "FE")
                prefix = "FE_";
            else if (Text == "FNOTA")
                prefix = "NOTA_";
            else if (Text == "FVAR" || Text == "FVAROK")
                prefix = "";
            // The prefixes match what the functions look up: FE with 'X' adds FE_X, FVAR with 'X'
            // adds plain X. The quoted argument is still written by the loop below, but
            // CollectParameters drops pieces that start with a quote.
            if (prefix != nullptr) {
                clsString name = first;
                name.Unquote(q);
                AppendGrowing(out, prefix);
                AppendGrowing(out, name);
                AppendGrowing(out, ", ");
            }
        }
    }
    for (int i = 0; i < Count; ++i)
        if (Items[i] != nullptr) AppendChildText(*Items[i], out);
    return out;
}

void clsOperTree::Compile(const clsString& formula, bool buildTree) {
    Root.Clear(false);
    // The root counts as a postfix list until a tree has been built, and an empty formula leaves
    // it so, without children.
    Root.Kind = clsOper::KindFunction;
    const int len = formula.Length();
    if (len == 0) return;
    const char* t = formula.GetText();
    std::vector<clsOper*> stack;  // owns nothing: every entry ends in the output

    auto toOutput = [&](clsOper* node) {
        if (Root.Add(node) < 0) {
            delete node;
            throw std::bad_alloc();
        }
    };
    // Sends out waiting operators down to the nearest entry of priority 0, such as the function or
    // bracket that opened the current level, which stays on the stack.
    auto flushOperators = [&]() {
        while (!stack.empty() && stack.back()->Priority >= 1) {
            toOutput(stack.back());
            stack.pop_back();
        }
    };

    try {
        int pos = 0;
        // Each round reads at most one token and then at most one operator, bracket or comma after
        // it.
        while (pos < len) {
            while (pos < len && IsBlankByte(t[pos])) ++pos;
            const int start = pos;
            if (pos < len && (t[pos] == '"' || t[pos] == '\'')) {
                // Both quotes stay in the token, which later tells a literal from a name. An
                // unclosed text runs to the end of the formula.
                const char q = t[pos++];
                while (pos < len && t[pos] != q) ++pos;
                if (pos < len) ++pos;
            } else {
                for (;;) {
                    while (pos < len && IsTokenChar(t[pos])) ++pos;
                    // A signed exponent stays part of its number ("2.5e-3").
                    if (pos + 1 < len && (t[pos] == '+' || t[pos] == '-') && ascii::IsDigit(t[pos + 1]) &&
                        orvalle::EndsWithExponentMark(t + start, pos - start)) {
                        // Steps over the sign and the digit already seen, then reads on: "2.5e-3"
                        // stops at "-" with "2.5e" read and goes on after the 3.
                        pos += 2;
                        continue;
                    }
                    break;
                }
            }
            const bool readToken = pos > start;
            clsOper* operand = nullptr;
            if (readToken) {
                clsString token;
                token.Assign(pos - start, t + start, 0);
                if (token == "AND" || token == "OR") {
                    stack.push_back(new clsOper(clsOper::KindOperator, 2, 0, token));
                } else {
                    // The pointer is kept after the node has gone out, because a "(" that follows
                    // turns this operand into a function.
                    operand = new clsOper(clsOper::KindOperand, 0, 0, token);
                    toOutput(operand);
                }
            }
            while (pos < len && IsBlankByte(t[pos])) ++pos;
            if (pos >= len) break;
            const char c = t[pos];
            const int priority = OperatorPriority(c);
            if (priority > 0) {
                // The priority comes from the first character alone; the second only widens the
                // text, so "<=" ranks as "<".
                const int width = (pos + 1 < len && IsPairChar(t[pos + 1])) ? 2 : 1;
                clsString text;
                text.Assign(width, t + pos, 0);
                // Releasing equal priorities as well makes operators group from the left: "8-3-2"
                // becomes 8 3 - 2 -, which is (8-3)-2.
                while (!stack.empty() && stack.back()->Priority >= priority) {
                    toOutput(stack.back());
                    stack.pop_back();
                }
                stack.push_back(new clsOper(clsOper::KindOperator, 2, priority, text));
                pos += width;
            } else if (c == '(') {
                if (operand != nullptr) {
                    // The name was the last node sent out. It is taken back to wait on the stack,
                    // so that its arguments go out before it.
                    TakeLast(Root);
                    operand->Kind = clsOper::KindFunction;
                    // Starts at one argument unless ")" follows directly; each comma adds one, so
                    // F(A,B) ends with 2.
                    operand->OperandCount = (pos + 1 < len && t[pos + 1] == ')') ? 0 : 1;
                    stack.push_back(operand);
                } else {
                    stack.push_back(new clsOper(clsOper::KindGroup, 1, 0, clsString("(")));
                }
                ++pos;
            } else if (c == ')') {
                // The operators inside go out first, then the bracket or function itself: "(A+B)"
                // gives A B + (. With an empty stack the ")" is skipped.
                flushOperators();
                if (!stack.empty()) {
                    toOutput(stack.back());
                    stack.pop_back();
                }
                ++pos;
            } else if (c == ',') {
                // Operators of the finished argument must leave first, so that the function
                // waiting below them is the entry whose count goes up.
                flushOperators();
                if (!stack.empty()) ++stack.back()->OperandCount;
                ++pos;
            } else if (!readToken) {
                // Skips a character that fits nothing; without this step the loop would never end.
                // After a token the position has already moved, and the next round deals with the
                // character.
                ++pos;
            }
        }
        // What still waits goes out from the top: for "A+B*C" the stack holds + and *, which gives
        // A B C * +.
        while (!stack.empty()) {
            toOutput(stack.back());
            stack.pop_back();
        }
    } catch (...) {
        // The nodes made so far stay; the stack's go to the output, or are freed.
        while (!stack.empty()) {
            clsOper* node = stack.back();
            stack.pop_back();
            if (Root.Add(node) < 0) delete node;
        }
    }

    if (buildTree && Root.Count > 0) {
        // The last postfix node is the top of the tree. It leaves the list first, so that the list
        // then ends with its operands. Nodes it does not use, such as A in "A,B", stay beside it
        // under the root.
        clsOper* last = TakeLast(Root);
        BuildTree(last);
        if (Root.Add(last) < 0) delete last;
        Root.Kind = clsOper::KindRoot;
    }
}

void clsOperTree::BuildTree(clsOper* node, int depth) {
    if (node == nullptr || depth >= MaxDepth) return;
    // The operands come off the list last first; they are added in their
    // own order afterwards (inserting each in front would be quadratic).
    std::vector<clsOper*> operands;
    // Each operand collects its own operands before the next is taken. For A B C * + the "+" takes
    // "*", which takes C and B, and only then A. The count check covers operators short of an
    // operand: in "-A" the "-" wants two and finds one.
    for (int k = 0; k < node->OperandCount && Root.Count > 0; ++k) {
        clsOper* operand = TakeLast(Root);
        BuildTree(operand, depth + 1);
        operands.push_back(operand);
    }
    // Both branches leave the operands in formula order: adding in reverse suits an empty node,
    // while inserting in front puts them before children already there.
    if (node->Count == 0) {
        for (auto it = operands.rbegin(); it != operands.rend(); ++it)
            if (node->Add(*it) < 0) delete *it;
    } else {
        for (clsOper* operand : operands)
            if (node->InsertAt(operand, 0) < 0) delete operand;
    }
}

void clsOperTree::CollectParameters(clsStrings& names) const {
    clsString text;
    for (int i = 0; i < Root.Count; ++i)
        if (Root.Items[i] != nullptr) AppendGrowing(text, Root.Items[i]->ToText());
    // Where each name already listed sits, by its folded form.
    std::unordered_map<std::string, int> listed;
    // Names the caller already had in the list are indexed too, so the formula does not add them a
    // second time.
    for (int i = 0; i < names.GetCount(); ++i) {
        const clsString key = names.GetKeyText(i);
        listed.emplace(FoldedName(key.GetText() ? key.GetText() : "", key.Length()), i);
    }
    char* p = text.GetText();
    for (int i = 0; i < text.Length(); ++i)
        if (p[i] == ',') p[i] = ' ';
    int pos = 0;
    const int len = text.Length();
    while (pos < len) {
        while (pos < len && p[pos] == ' ') ++pos;
        const int start = pos;
        // A quoted text is one piece, blanks inside included.
        if (pos < len && (p[pos] == '\'' || p[pos] == '"')) {
            // Stops on the closing quote, which the next loop steps over on its way to the
            // following blank.
            const char q = p[pos++];
            while (pos < len && p[pos] != q) ++pos;
        }
        while (pos < len && p[pos] != ' ') ++pos;
        if (pos == start) continue;
        // Drops quoted literals, as a quote is no token character.
        if (!IsTokenChar(p[start])) continue;
        clsString name;
        name.Assign(pos - start, p + start, 0);
        const auto found = listed.find(FoldedName(p + start, pos - start));
        if (found != listed.end()) {
            // The same name in another letter case keeps its place but takes the latest spelling:
            // after "abc" and "ABC" the list holds just "ABC".
            clsStrings::Node* node = names.GetNodeAt(found->second);
            node->SetKey(clsVariantString(name));
            if (node->Item) *node->Item = name;
        } else {
            const int at = names.AddValue(name.GetText(), name, false);
            if (at >= 0) listed.emplace(FoldedName(p + start, pos - start), at);
        }
    }
}

}  // namespace torvbase
