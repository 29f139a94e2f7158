/*
 * Compiles the text of a where clause into a WhereProgram. CompileWhere pulls tokens with
 * NextToken and drives a small state machine over them, keeping constants raw at first because
 * their type depends on the operand on the other side. A second pass gives each comparison its own
 * typed constants and marks comparisons between different field classes. Comparison k uses
 * operands 2k and 2k + 1 and operator k, and connective k - 1 joins it to the result so far.
 */
#include "orvalle/archive/whereprogram.h"

#include <cstring>

#include "orvalle/archive/clstabledefinition.h"
#include "torvbase/clsstring_ascii.h"

namespace orvalle {

namespace ascii = torvbase::ascii;
using torvbase::clsString;

namespace {

constexpr const char* Separators = " =#%<>!/:;^{}|";

// strchr also finds the terminating zero of Separators, so '\0' is excluded first.
bool IsSeparator(char c) { return c != '\0' && std::strchr(Separators, c) != nullptr; }

// Reads one token at pos: a separator character, a quoted part with its
// quotes (a doubled quote stays inside), or the text up to the next
// separator or quote, trimmed. Returns false at the end of the text.
bool NextToken(const char* t, int n, int& pos, clsString& token) {
    while (pos < n && t[pos] == ' ') ++pos;
    // Past this point the token takes at least one character that is not a blank, so the caller's
    // loop always advances and may read the token's first character.
    if (pos >= n) return false;
    const int start = pos;
    const char c = t[pos];
    if (c == '\'' || c == '"') {
        ++pos;
        while (pos < n) {
            if (t[pos] == c) {
                // A doubled quote does not close the part: 'it''s' is one token.
                if (pos + 1 < n && t[pos + 1] == c) {
                    pos += 2;
                    continue;
                }
                ++pos;
                break;
            }
            ++pos;
        }
    } else if (IsSeparator(c)) {
        ++pos;
    } else {
        while (pos < n && !IsSeparator(t[pos]) && t[pos] != '\'' && t[pos] != '"') ++pos;
    }
    int end = pos;
    while (end > start && t[end - 1] == ' ') --end;
    token.Assign(end - start, t + start, 0);
    return true;
}

// The raw text of a formula from pos up to the next "}" outside quotes; pos
// moves past the "}". False when there is none.
bool ReadFormula(const char* t, int n, int& pos, clsString& formula) {
    const int start = pos;
    // Holds the quote char while inside a quoted part, so {a+'}'} gives the formula a+'}'. A
    // doubled quote closes and reopens at once, which leaves the state right.
    char open = '\0';
    for (; pos < n; ++pos) {
        const char c = t[pos];
        if (open) {
            if (c == open) open = '\0';
            continue;
        }
        if (c == '\'' || c == '"')
            open = c;
        else if (c == '}') {
            formula.Assign(pos - start, t + start, 0);
            ++pos;
            return true;
        }
    }
    return false;
}

// 0 means that the character is no operator; CompileWhere relies on this to tell operators from
// other one-character tokens.
uint32_t OperatorBit(char c) {
    switch (c) {
        case '!': return where::Negate;
        case '=': return where::Equal;
        case '<': return where::Less;
        case '>': return where::Greater;
        case '#': return where::TextMode;
        case '%': return where::Pattern;
        case '/': return where::Swap;
        default: return 0;
    }
}

}  // namespace

// The case of a letter is kept, so 'l' and 'L' count as different classes when CompileWhere
// compares them.
char FieldClassLetter(char letter) {
    switch (letter) {
        case 'L':
        case 'T':
        case 'D':
        case 'F':
        case 'U':
        case 'B':
        case 'C':
        case 'H':
        case 'I':
        case 'S':
        case 'l':
        case 't':
        case 'd':
        case 'f':
        case 'u':
        case 'b':
        case 'c':
        case 'h':
        case 'i':
        case 's':
            return letter;
        case '=':
            return 'T';  // a formula field is a text field to every reader
        default:
            return 'T';
    }
}

bool IsNumericLetter(char letter) {
    switch (letter) {
        case 'L':
        case 'F':
        case 'U':
        case 'C':
        case 'I':
        case 'S':
            return true;
        default:
            return false;
    }
}

// Returns false on the first token that does not fit, and out may then be partly filled. The
// missing name is set only when an operand names a field the definition lacks.
bool CompileWhere(const clsString& where, const clsTableDefinition& definition, WhereProgram& out, clsString* missing) {
    out = WhereProgram();
    // A comparison is read as: left operand, operator characters, right
    // operand. A list separator (":" and, ";" or, "^" xor) repeats the last
    // left operand and operator for the next right operand.
    enum State { ExpectLeft,
                 ExpectOperator,
                 ExpectRight,
                 Complete,
                 ExpectListValue };
    State state = ExpectLeft;
    uint32_t pending = 0;
    struct RawConstant {
        clsString text;
        bool formula;
    };
    std::vector<RawConstant> raw;

    const char* t = where.CharPtr(0);
    const int n = where.Length();
    int pos = 0;
    clsString token;
    while (NextToken(t, n, pos, token)) {
        const char first = *token.CharPtr(0);
        if (token.Length() == 1 && OperatorBit(first) != 0) {
            if (state != ExpectOperator && state != ExpectRight) return false;
            const uint32_t bit = OperatorBit(first);
            // Tested before the bit is merged, so only a second "=" sets Always. Other operators
            // simply add up: "<" and "=" in either order give less or equal.
            if (bit == where::Equal && (pending & where::Equal)) pending |= where::Always;
            pending |= bit;
            state = ExpectRight;
            continue;
        }
        if (token.Length() == 1 && (first == ':' || first == ';' || first == '^')) {
            if (state != Complete) continue;
            out.connectives.push_back(first == ':' ? where::And : first == ';' ? where::Or
                                                                               : where::Xor);
            // In state Complete the operand count is even, so the second from the end is the last
            // left operand. "a = 1 ; 2" becomes a = 1 or a = 2, with operands a, ~0, a, ~1.
            out.operands.push_back(out.operands[out.operands.size() - 2]);
            out.operators.push_back(out.operators.back());
            state = ExpectListValue;
            continue;
        }
        // A quoted token still has its quotes here, so the text 'and' is not taken for a
        // connective.
        if (token == "and" || token == "or" || token == "xor") {
            if (state != Complete) return false;
            out.connectives.push_back(token == "and" ? where::And : token == "or" ? where::Or
                                                                                  : where::Xor);
            state = ExpectLeft;
            continue;
        }
        // An operand.
        if (state == ExpectOperator || state == Complete) return false;
        if (state == ExpectRight) {
            // Equality cannot be combined with the text or pattern operators. List values need no
            // such check, as they copy an operator that passed it.
            if ((pending & where::Equal) && (pending & (where::TextMode | where::Pattern))) return false;
            out.operators.push_back(pending);
            pending = 0;
        }
        int operand;
        if (ascii::IsAlpha(first) || first == '@' || first == '_') {
            operand = definition.FindField(token);
            if (operand < 0) {
                if (missing) *missing = token;
                return false;
            }
        } else {
            // Constants are stored as the complement of their index, so the first is -1 and every
            // negative operand is a constant, while fields are 0 and up.
            RawConstant c{token, false};
            if (first == '\'' || first == '"') {
                c.text.Unquote('\0');
            } else if (first == '{' && token.Length() == 1) {
                // The "{" came as a token of its own, so pos already stands at the formula's first
                // character.
                if (!ReadFormula(t, n, pos, c.text)) return false;
                c.formula = true;
                out.hasFormula = true;
            }
            raw.push_back(c);
            operand = ~static_cast<int>(raw.size() - 1);
        }
        out.operands.push_back(operand);
        // A right operand and a list value both complete a comparison; the list value's operator
        // was pushed at its separator.
        state = state == ExpectLeft ? ExpectOperator : Complete;
    }
    // Refuses an empty clause and one that stops early, as after "a =", a trailing "and" or a
    // trailing ":".
    if (state != Complete || out.operators.empty() ||
        out.connectives.size() + 1 != out.operators.size() || out.operands.size() != 2 * out.operators.size())
        return false;

    // Every comparison gets constants of its own, typed like the other
    // operand, and is told how its two operands compare.
    for (std::size_t k = 0; k < out.operators.size(); ++k) {
        int& a = out.operands[2 * k];
        int& b = out.operands[2 * k + 1];
        char letterA = a >= 0 ? FieldClassLetter(definition.FieldType(a)) : '\0';
        char letterB = b >= 0 ? FieldClassLetter(definition.FieldType(b)) : '\0';
        const auto place = [&](int& operand, char otherLetter, char& letter) {
            if (operand >= 0) return;
            // Operands still index raw here and are redirected to out.constants. In "5 = a : b"
            // both comparisons share raw constant 0, yet each gets its own copy, typed like a and
            // like b.
            const RawConstant& c = raw[static_cast<std::size_t>(~operand)];
            WhereConstant constant;
            // With no field on the other side, as in "1 = 2", both constants become texts.
            constant.letter = otherLetter != '\0' ? otherLetter : 'T';
            constant.text = c.text;
            constant.formula = c.formula;
            out.constants.push_back(constant);
            operand = ~static_cast<int>(out.constants.size() - 1);
            letter = constant.letter;
        };
        const char fieldA = letterA;
        place(a, letterB, letterA);
        place(b, fieldA, letterB);
        uint32_t& op = out.operators[k];
        // A constant takes the letter of its field, so the letters differ only between two fields:
        // 'L' against 'F' compares across numbers, 'L' against 'T' across texts.
        if (letterA != letterB) op |= (IsNumericLetter(letterA) && IsNumericLetter(letterB)) ? where::AcrossNumeric : where::AcrossText;
    }
    return true;
}

}  // namespace orvalle
