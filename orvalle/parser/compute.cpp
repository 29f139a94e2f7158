// The tokenizer: one pass over the formula, operands straight onto the value
// stack, operators onto the fixed operator stack of the state, ordered by
// priority (an operator first applies every pending entry of equal or higher
// stored priority). Parentheses shift the priorities of what they enclose by
// a nesting base of 2048 per level.
#include <cstring>
#include <stdexcept>

#include "orvalle/parser/number_text.h"
#include "orvalle/parser/parser.h"
#include "torvbase/clsstring_ascii.h"
#include "torvbase/text.h"

namespace orvalle {

namespace {

constexpr int NestingStep = 2048;
constexpr int MaxOperands = 511;  // an operand is placed only while fewer are on the stack
// The unary minus binds tighter than every binary operator of its level.
constexpr int UnaryMinusPriority = 20;

bool IsOperatorChar(char c) {
    switch (c) {
        case '\0':
        case ' ':
        case '"':
        case '\'':
        case '#':
        case '&':
        case '(':
        case ')':
        case '*':
        case '/':
        case '\\':
        case '+':
        case '-':
        case ',':
        case '<':
        case '>':
        case '=':
        case '^':
        case '~':
            return true;
        default:
            return false;
    }
}

// Priority of an operator code relative to the nesting base.
int OperatorPriority(int code) {
    switch (code) {
        case ',':
            return 3;
        case '=':
            return 8;
        case '#':
        case 'N':
        case 'L':
        case 'A':
        case 'S':
        case 'E':
        case 'X':
        case 'O':
            return 9;
        case '<':
        case '>':
        case '9':
        case ';':
        case '8':
        case ':':
            return 10;
        case '&':
            return 12;
        case '+':
        case '-':
            return 14;
        case '*':
        case '/':
        case '\\':
            return 16;
        case '^':
        case '~':
            return 18;
        case ' ':
            return 22;
        case clsParser::KwNeg:
            return 1;
        case clsParser::KwOr:
            return 4;
        case clsParser::KwAnd:
            return 5;
        case clsParser::KwNot:
            return 6;
        default:
            return 0;
    }
}

// The keyword operator a whole token names, or 0.
int KeywordOperator(const char* token, int len) {
    if (len == 3 && torvbase::ascii::CaseCompareN(token, "NOT", 3) == 0) return clsParser::KwNot;
    if (len == 3 && torvbase::ascii::CaseCompareN(token, "NEG", 3) == 0) return clsParser::KwNeg;
    if (len == 3 && torvbase::ascii::CaseCompareN(token, "AND", 3) == 0) return clsParser::KwAnd;
    if (len == 2 && torvbase::ascii::CaseCompareN(token, "OR", 2) == 0) return clsParser::KwOr;
    return 0;
}

// Code of the operator at w[i] and the number of characters it takes.
int ReadOperatorCode(const char* w, int i, int len, int& width) {
    const char c = w[i];
    const char next = i + 1 < len ? w[i + 1] : '\0';
    width = 1;
    if (c == '#') {
        static constexpr char pairs[] = "!%&<>^|";
        static constexpr char codes[] = "NLASEXO";
        const char* at = next != '\0' ? std::strchr(pairs, next) : nullptr;
        if (at != nullptr) {
            width = 2;
            return codes[at - pairs];
        }
        return '#';
    }
    if (c == '<' || c == '>') {
        if (next == '=') {
            width = 2;
            return c - 3;
        }
        if (next == '>') {
            width = 2;
            return c - 4;
        }
    }
    return static_cast<unsigned char>(c);
}

}  // namespace

int clsParser::Compute(const clsString& formula, clsString& result, bool translate) {
    // The outermost computation starts with a fresh nesting record.
    struct DepthCount {
        clsParser& parser;
        explicit DepthCount(clsParser& p) : parser(p) {
            if (parser.m_computeDepth++ == 0) {
                parser.m_nestingRefused = false;
                parser.m_nestedComputations = 0;
                parser.m_errorDetail.Clear(false, false);
                parser.m_reasonState = -1;
                parser.m_reason.Clear(false, false);
            }
        }
        ~DepthCount() { --parser.m_computeDepth; }
    } depthCount(*this);

    clsExpressionState* state = m_state;
    try {
        if (state == nullptr) throw std::logic_error("clsParser::Compute: no expression state");
        state->ErrorCode = 0;
        state->ErrorPosition = 0;
        if (&formula != &result) state->FormulaText = formula;
        if (m_owner != nullptr && m_owner->LogsFormulas()) m_owner->Log(formula);
        if (&formula == &result) throw std::invalid_argument("clsParser::Compute: Return value overwrites formula!");
        result.Clear(false, false);
        if (formula.IsEmpty()) {
            state->Stack.Count = 0;
            state->FormulaText.Clear(false, false);
            return 0;
        }
        state->WorkingText = formula;
        state->Stack.Count = 0;
        const int code = Tokenize(*state, translate);
        if (code != 0) {
            state->Stack.Count = 0;
            state->ReleaseLargeBuffers();
            return code;
        }
        clsParserValue& value = state->Stack[0];
        if (value.IsError()) {
            state->Stack.Count = 0;
            state->ReleaseLargeBuffers();
            return SetError(ErrFunction, value.GetPosition());
        }
        value.AppendText(result);
        state->Stack.Count = 0;
        state->ReleaseLargeBuffers();
        if (translate && m_translations.GetCount() > 0) {
            const int at = m_translations.IndexOfString(result);
            if (at >= 0) result = m_translations.GetAt(at);
        }
        return 0;
    } catch (...) {
        result.Clear(false, false);
        if (state != nullptr) {
            state->ErrorCode = ErrGeneric;
            state->ErrorPosition = 0;
            state->Stack.Count = 0;
            state->ReleaseLargeBuffers();
        }
        return -1;
    }
}

namespace {

bool IsQuote(char c) { return c == '"' || c == '\''; }

// Quoted text from w[i] on, folded in place: a doubled quote stands for one,
// and a quoted text directly after another replaces it. i is left at the
// operator after the last text (what stands between its closing quote and
// that operator is ignored), token and tokenLen name the last text. The
// position of a quote left open, or -1.
int FoldQuotedTexts(char* w, int len, int& i, const char*& token, int& tokenLen) {
    while (i < len && IsQuote(w[i])) {
        const char q = w[i];
        const int open = i;
        int out = i + 1;
        int j = i + 1;
        bool closed = false;
        while (j < len) {
            if (w[j] == q) {
                if (j + 1 < len && w[j + 1] == q) {
                    w[out++] = q;
                    j += 2;
                    continue;
                }
                closed = true;
                break;
            }
            w[out++] = w[j++];
        }
        if (!closed) return open;
        token = w + open + 1;
        tokenLen = out - (open + 1);
        i = j + 1;
        while (i < len && !IsOperatorChar(w[i])) ++i;
    }
    return -1;
}

}  // namespace

// Reads tokens and operators until the end of the text; leaves exactly one
// value on the stack, or returns an error code.
int clsParser::Tokenize(clsExpressionState& state, bool translate) {
    clsString& working = state.WorkingText;
    // Trailing line ends and blanks go; the first character always stays.
    int len = working.Length();
    while (len > 1 && (working.GetText()[len - 1] == '\n' || working.GetText()[len - 1] == '\r' ||
                       working.GetText()[len - 1] == ' '))
        --len;
    working.SetLength(len);
    char* w = working.GetText();
    clsStack& stack = state.Stack;
    OperatorEntry* ops = state.Operators;
    int opCount = 0;
    int base = 0;
    int pos = 0;
    bool expectOperand = true;  // at the start, after an operator, "(" or ","

    // Applies every pending entry whose stored priority reaches the incoming one.
    auto apply = [&](int incoming) -> int {
        while (opCount > 0 && ops[opCount - 1].Priority >= incoming) {
            const OperatorEntry entry = ops[--opCount];
            const int code = Evaluate(stack, entry, translate);
            if (code != 0) return code;
        }
        return 0;
    };
    auto place = [&](int id, int priority, int position) -> int {
        // A formula whose pending operators overflow the stack is too complex.
        if (opCount >= clsExpressionState::MaxOperators) return SetError(ErrParser, position);
        ops[opCount++] = OperatorEntry{id, priority, stack.Count, position};
        return 0;
    };

    for (;;) {
        while (pos < len && torvbase::text::IsBlankOrLineEnd(w[pos])) ++pos;
        const int tokenStart = pos;
        int i = pos;
        for (;;) {
            while (i < len && !IsOperatorChar(w[i])) ++i;
            const bool sign = i < len && (w[i] == '+' || w[i] == '-');
            if (!sign || !EndsWithExponentMark(w + tokenStart, i - tokenStart)) break;
            // A sign after "2.5e" with a digit next is the exponent's; with
            // nothing after it the exponent is incomplete; before anything
            // else it stays an operator ("1e-x" is 1 - x).
            if (i + 1 < len && torvbase::ascii::IsDigit(w[i + 1])) {
                i += 2;
                continue;
            }
            if (i + 1 >= len || w[i + 1] == ')' || w[i + 1] == ',') {
                SetErrorDetail(ErrMissingParameter, "no digits after the exponent's sign");
                return SetError(ErrMissingParameter, tokenStart);
            }
            break;
        }
        const char* token = w + tokenStart;
        int tokenLen = i - tokenStart;
        const bool quoted = i < len && IsQuote(w[i]);
        if (quoted) {
            const int open = FoldQuotedTexts(w, len, i, token, tokenLen);
            if (open >= 0) return SetError(ErrMissingQuote, open);
        }

        int width = 0;
        const int code = i < len ? ReadOperatorCode(w, i, len, width) : 0;
        const char ender = i < len ? w[i] : '\0';
        if (!quoted) {
            w[i < len ? i : len] = '\0';
            while (tokenLen > 0 && torvbase::text::IsBlankOrLineEnd(*token)) {
                ++token;
                --tokenLen;
            }
        }
        pos = i + width;

        bool placedOperand = false;
        if (code == '(' && !quoted && tokenLen > 0) {
            const Function* id = FindFunction(token, tokenLen);
            if (id == nullptr) return SetError(ErrUnknownFunction, tokenStart);
            if (int r = place(*id, base + NestingStep + 1, tokenStart)) return r;
        } else if (quoted || tokenLen > 0) {
            const char first = *token;
            const bool word = !quoted && (torvbase::ascii::IsAlpha(first) || first == '$' || first == '_');
            const int keyword = word ? KeywordOperator(token, tokenLen) : 0;
            if (keyword != 0) {
                // The word is the operator; a blank that ended it is dropped,
                // any other operator character is read again after it.
                if (int r = apply(base + OperatorPriority(keyword))) return r;
                if (int r = place(keyword, base + OperatorPriority(keyword), tokenStart)) return r;
                expectOperand = true;
                if (code == 0) continue;  // the end of text follows: handled next round
                if (ender != ' ') {
                    w[i] = ender;
                    pos = i;
                }
                continue;
            }
            if (stack.Count >= MaxOperands) return SetError(ErrParameters, tokenStart);
            clsParserValue* slot = stack.PushSlot();
            if (quoted) {
                slot->SetText(token, tokenLen);
            } else if (word && std::memchr(token, ':', static_cast<size_t>(tokenLen)) != nullptr) {
                slot->SetColonText(token, tokenLen);
            } else if (word) {
                int index = -1;
                clsVariabili* scope = FindVariable(token, tokenLen, index);
                if (scope == nullptr) {
                    --stack.Count;
                    return SetError(ErrUnknownVariable, tokenStart);
                }
                scope->GetValue(index, *slot);
            } else if ((tokenLen > 1 && (token[1] == 'x' || token[1] == 'b')) ||
                       (tokenLen > 2 && (token[2] == 'x' || token[2] == 'b'))) {
                const char* p = token;
                if (*p == '-') ++p;
                while (*p == ' ') ++p;
                slot->SetUInt64(clsString::ParseUnsigned(p, nullptr, '\0'));
            } else {
                slot->SetDouble(ReadNumber(token, 0.0));
            }
            placedOperand = true;
            expectOperand = false;
        }

        // The operator after the token.
        if (code == 0) {
            if (int r = apply(1)) return r;
            break;
        }
        if (code == '-' && expectOperand && !placedOperand) {
            if (int r = place(FnUnaryMinus, base + UnaryMinusPriority, i)) return r;
            continue;
        }
        if (code == ')') {
            if (base == 0) return SetError(ErrParentheses, i);
            if (int r = apply(base + 2)) return r;
            if (int r = place(')', base + 2, tokenStart)) return r;
            base -= NestingStep;
            expectOperand = false;
            continue;
        }
        if (code == '(') {
            if (int r = apply(base + NestingStep + 130)) return r;
            base += NestingStep;
            if (int r = place('(', base + 2, tokenStart)) return r;
            expectOperand = true;
            continue;
        }
        const int priority = base + OperatorPriority(code);
        if (int r = apply(priority)) return r;
        if (code == ' ') continue;
        if (int r = place(code, priority, tokenStart)) return r;
        expectOperand = true;
    }

    state.ErrorCode = 0;
    if (base != 0) return SetError(ErrParentheses, 0);
    if (stack.Count != 1) return SetError(ErrMissingOperator, 0);
    return 0;
}

clsString clsParser::ComputeText(const clsString& formula, bool nested) {
    clsString result;
    ComputeNested(formula, result, false, nested);
    return result;
}

int clsParser::ComputeNested(const clsString& formula, clsString& result, bool translate, bool nested) {
    if (nested && !EnterNested()) {
        result.Clear(false, false);
        return SetError(ErrMacro, 0);
    }
    const int code = Compute(formula, result, translate);
    if (nested) LeaveNested();
    if (code != 0) result.Clear(false, false);
    return code;
}

}  // namespace orvalle
