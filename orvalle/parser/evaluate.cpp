// The evaluator: applies one operator entry to the value stack of the
// current expression state.
#include <cmath>

#include "orvalle/parser/function_call.h"
#include "orvalle/parser/text_helpers.h"
#include "torvbase/text_search.h"
#include "torvbase/clsstring_ascii.h"

namespace orvalle {

namespace {

using torvbase::text::CaseFind;
using torvbase::text::CaseMatchPattern;

// The five text tests, case-insensitive, in time linear in the texts.
bool TextTest(int code, const clsString& left, const clsString& right, std::vector<int>& table) {
    // A null text pointer is replaced by "", so the searches and comparisons below get a valid
    // pointer even when the length is 0.
    const char* l = left.GetText() ? left.GetText() : "";
    const char* r = right.GetText() ? right.GetText() : "";
    const int ll = left.Length();
    const int rl = right.Length();
    switch (code) {
        case '#':
            return CaseFind(l, ll, r, rl, table) >= 0;
        case 'N':
            return CaseFind(l, ll, r, rl, table) < 0;
        case 'S':
            // An empty right text never counts as a prefix or suffix. The length check comes
            // before the comparison, so a right text longer than the left is not compared at all.
            return rl > 0 && rl <= ll && torvbase::ascii::CaseCompareN(l, r, rl) == 0;
        case 'E':
            // The suffix starts at ll - rl: for "abc" and "BC" that is 3 - 2 = 1, and "bc" matches
            // without regard to case.
            return rl > 0 && rl <= ll && torvbase::ascii::CaseCompareN(l + ll - rl, r, rl) == 0;
        default:
            return CaseMatchPattern(l, ll, r, rl, table);
    }
}

// Decides which evaluator gets an id below 256: those listed go to ApplyBinary, the rest to
// ApplyArithmetic. A new two-value operator needs an entry here as well as its case there. The
// codes '8', '9' and ';' are what ReadOperatorCode returns for <>, <= and >=.
bool IsBinaryOperator(int id) {
    switch (id) {
        case '=':
        case '8':
        case '<':
        case '>':
        case '9':
        case ';':
        case '&':
        case '#':
        case 'S':
        case 'E':
        case 'L':
        case 'N':
        case 'A':
        case 'X':
        case 'O':
            return true;
        default:
            return false;
    }
}

// The binary operators that combine two values into one: text joining,
// bitwise and, or, exclusive or, the text tests and the comparisons.
int ApplyBinary(clsParser& parser, clsExpressionState& state, clsStack& stack, const OperatorEntry& entry, int top,
                int n) {
    const int id = entry.Id;
    // Exactly one value must have arrived since the operator was placed, and one must lie before
    // it. In "2<3" the entry has First 1 and top is 1, so n is 1.
    if (n != 1 || top < 1) return parser.SetError(ErrParameters, entry.Position);
    clsParserValue& left = stack[top - 1];
    // Pop only lowers the count. The right value stays readable in its slot until the next push,
    // so nothing may be pushed while this reference is in use.
    const clsParserValue& right = *stack.Pop();
    switch (id) {
        // The lengths are added as long long because their sum could overflow an int. A text that
        // would be too long becomes an error value and not an error code, so evaluation goes on;
        // Compute reports it if it is the final value.
        case '&':
            // Bounded like the texts the functions build.
            if (!left.IsError() && !right.IsError() &&
                static_cast<long long>(left.Length()) + right.Length() > detail::MaxBuiltText)
                left.SetError(entry.Position);
            else
                left.Concatenate(right);
            return 0;
        case 'A':
            left.SetUInt64(left.AsUInt64() & right.AsUInt64());
            return 0;
        case 'X':
            left.SetUInt64(left.AsUInt64() ^ right.AsUInt64());
            return 0;
        case 'O':
            left.SetUInt64(left.AsUInt64() | right.AsUInt64());
            return 0;
        case '#':
        case 'N':
        case 'S':
        case 'E':
        case 'L': {
            // Each side has its own scratch text, because both references must stay valid during
            // the test.
            const bool hit = TextTest(id, left.TextRef(state.Scratch[0]), right.TextRef(state.Scratch[1]),
                                      state.SearchTable);
            left.SetUInt64(hit ? 1 : 0);
            return 0;
        }
        // With an error value on either side every comparison yields 0, "<>" included. Otherwise
        // one Compare result serves all six operators.
        default: {
            bool flag = false;
            if (!left.IsError() && !right.IsError()) {
                const int c = left.Compare(right);
                switch (id) {
                    case '=': flag = c == 0; break;
                    case '8': flag = c != 0; break;
                    case '<': flag = c < 0; break;
                    case '>': flag = c > 0; break;
                    case '9': flag = c <= 0; break;
                    default: flag = c >= 0; break;
                }
            }
            left.SetUInt64(flag ? 1 : 0);
            return 0;
        }
    }
}

// The arithmetic operators, the unary minus and the bit inversion.
int ApplyArithmetic(clsParser& parser, clsStack& stack, const OperatorEntry& entry, int top, int n) {
    const int id = entry.Id;
    // '-' and '~' can work with a single value; the other operators need a left value below the
    // top one.
    if (stack.Count == 0 || (id != '-' && id != '~' && top < 1))
        return parser.SetError(ErrMissingParameter, entry.Position);
    if (id == '~') {
        stack[top].SetUInt64(~stack[top].AsUInt64());
        return 0;
    }
    if (id == '-') {
        if (top == 0) {
            // The difference is built in a local value first, because Push writes into the very
            // slot that Pop has just returned.
            const clsParserValue zero(0.0);
            clsParserValue* value = stack.Pop();
            const clsParserValue negated = zero - *value;
            stack.Push(negated);
            return 0;
        }
        if (n == 0) {
            clsParserValue& value = stack[top - 1];
            value.SetDouble(-value.AsDouble());
            return 0;
        }
        clsParserValue& left = stack[top - 1];
        left -= *stack.Pop();
        return 0;
    }
    clsParserValue& left = stack[top - 1];
    const clsParserValue& right = *stack.Pop();
    switch (id) {
        case '+':
            left += right;
            break;
        case '*':
            left *= right;
            break;
        case '/':
            left /= right;
            break;
        case '\\':
            left /= right;
            left.Floor();
            break;
        case '^':
            // Both sides are taken as double. Equal priorities are applied from left to right, so
            // 2^3^2 is 8^2 = 64.
            left.SetDouble(std::pow(left.AsDouble(), right.AsDouble()));
            break;
        default:
            left.SetText("?", 1);
            break;
    }
    return 0;
}

}  // namespace

// Called by the tokenizer for each entry it takes off the operator stack. Operands are the top
// values of the stack and the result replaces them; a nonzero return ends the computation. Except
// without an owner, m_state must be set, as it is dereferenced unchecked.
int clsParser::Evaluate(clsStack& stack, const OperatorEntry& entry, bool translate) {
    if (m_owner == nullptr) {
        if (m_state) m_state->ErrorCode = ErrArchiveClosed;
        return ErrArchiveClosed;
    }
    clsExpressionState& state = *m_state;
    try {
        state.Top = stack.Count - 1;
        state.First = entry.First;
        const int top = state.Top;
        // Counts the values pushed since the entry was placed: the right operand of an operator,
        // or all parameters of a function. For a function called with (1,2) at the start of a
        // formula, First is 0 and top is 1, so n is 2.
        const int n = top - entry.First + 1;
        const int id = entry.Id;

        // These entries only keep the order of evaluation. Their values stay on the stack, which
        // is how comma-separated parameters gather for the function entry beneath them.
        switch (id) {
            case ' ':
            case '(':
            case ')':
            case ',':
            case '[':
            case ']':
                return 0;
            default:
                break;
        }

        if (id < 256 && IsBinaryOperator(id)) return ApplyBinary(*this, state, stack, entry, top, n);
        if (id < 256) return ApplyArithmetic(*this, stack, entry, top, n);

        switch (id) {
            // Both sides are already computed when this runs, so there is no short circuit: an
            // error code raised in the right side stops the formula whatever the left side is.
            case KwAnd:
            case KwOr: {
                if (n != 1 || top < 1) return SetError(ErrParameters, entry.Position);
                clsParserValue& left = stack[top - 1];
                const clsParserValue& right = *stack.Pop();
                const bool flag = id == KwAnd ? left.And(right) : left.Or(right);
                left.SetUInt64(flag ? 1 : 0);
                return 0;
            }
            // NOT has a lower priority than the comparisons, so "NOT 1=2" first turns 1=2 into 0
            // and then yields 1.
            case KwNot: {
                if (n != 1 || top < 0) return SetError(ErrParameters, entry.Position);
                clsParserValue& value = stack[top];
                value.SetUInt64(value == clsParserValue(0.0) ? 1 : 0);
                return 0;
            }
            // NEG has the lowest priority of the operators that compute, so it negates all that
            // follows on its level: "NEG 2+3" is -5, while "-2+3" is 1.
            case KwNeg: {
                if (n != 1 || top < 0) return SetError(ErrParameters, entry.Position);
                clsParserValue& value = stack[top];
                value.SetDouble(-value.AsDouble());
                return 0;
            }
            // This binds tighter than '^', so -2^2 is 4. An error value is left alone, since
            // SetDouble would replace it with a number and the error would be lost.
            case FnUnaryMinus: {
                if (n != 1 || top < 0) return SetError(ErrParameters, entry.Position);
                clsParserValue& value = stack[top];
                if (!value.IsError()) value.SetDouble(-value.AsDouble());
                return 0;
            }
            default:
                break;
        }
        return EvaluateFunction(stack, entry, translate);
    } catch (...) {
        // An exception becomes an error code here, so the tokenizer stops as it does for any other
        // failure.
        return SetError(ErrGeneric, 0);
    }
}

int clsParser::EvaluateFunction(clsStack& stack, const OperatorEntry& entry, bool translate) {
    detail::FunctionCall call(*this, *m_state, stack, entry, translate);
    // Rows are indexed by distance from FnFT. An id outside the table ends up as a null row, just
    // like an id whose row is empty.
    const int at = entry.Id - FnFT;
    const detail::FunctionEntry* function =
        at >= 0 && at < static_cast<int>(m_functionRows.size()) ? m_functionRows[static_cast<size_t>(at)] : nullptr;
    // Ids without a function of their own compute nothing: p1 stays.
    if (function == nullptr) return call.Done();
    // The count is checked before the call, so a function can rely on its row's limits when it
    // reads P(k).
    if (call.N < function->MinCount || call.N > function->MaxCount) return call.Fail(ErrParameters);
    return function->Compute(call);
}

}  // namespace orvalle
