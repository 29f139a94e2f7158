// Update values for tables bound to a database. In memory an assignment is a
// formula computed by the parser; a database computes with its own
// arithmetic (integer division, NULL for a division by zero, its own
// rounding), so only what both compute alike is sent: plain values, and
// integer arithmetic into integer fields, checked against the field's range.
#include <vector>

#include "orvalle/archive/clstabledefinition.h"
#include "orvalle/archive/odbc_binding.h"
#include "orvalle/archive/sql_values.h"
#include "torvbase/clsstring_ascii.h"

namespace orvalle {

namespace ascii = torvbase::ascii;

namespace {

struct Token {
    enum Kind { Text,
                Number,
                Null,
                Field,
                Symbol } kind;
    clsString text;  // the unquoted text, the number, the field's name or the symbol
    int field = -1;
};

// Reads a quoted text from t[i] (its quote char doubled inside); false when it is not closed.
bool ReadQuoted(const char* t, int n, int& i, clsString& text) {
    const char quote = t[i];
    int end = i + 1;
    while (end < n && !(t[end] == quote && (end + 1 >= n || t[end + 1] != quote))) end += t[end] == quote ? 2 : 1;
    if (end >= n) return false;
    text.Assign(end + 1 - i, t + i, 0);
    text.Unquote('\0');
    i = end + 1;
    return true;
}

// The tokens of a value: quoted texts, unsigned numbers, NULL, field names of
// the definition, + - * / and parentheses (balanced). False for anything else.
bool ReadTokens(const clsString& formula, const clsTableDefinition& definition, std::vector<Token>& tokens) {
    const char* t = formula.CharPtr(0);
    const int n = formula.Length();
    int depth = 0;
    for (int i = 0; i < n;) {
        const char c = t[i];
        Token token{Token::Symbol, clsString()};
        if (c == ' ') {
            ++i;
            continue;
        }
        if (c == '\'' || c == '"') {
            token.kind = Token::Text;
            if (!ReadQuoted(t, n, i, token.text)) return false;
        } else if (ascii::IsDigit(c)) {
            const int start = i;
            while (i < n && ascii::IsDigit(t[i])) ++i;
            if (i < n && t[i] == '.') {
                ++i;
                while (i < n && ascii::IsDigit(t[i])) ++i;
            }
            token.kind = Token::Number;
            token.text.Assign(i - start, t + start, 0);
        } else if (ascii::IsAlpha(c) || c == '_' || c == '@') {
            const int start = i;
            while (i < n && (ascii::IsAlnum(t[i]) || t[i] == '_' || t[i] == '@')) ++i;
            token.text.Assign(i - start, t + start, 0);
            if (token.text == "NULL") {
                token.kind = Token::Null;
            } else {
                token.kind = Token::Field;
                token.field = definition.FindField(token.text);
                if (token.field < 0) return false;
                token.text = definition.FieldName(token.field);
            }
        } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '(' || c == ')') {
            if (c == '(') ++depth;
            if (c == ')' && --depth < 0) return false;
            token.text.AppendByte(c);
            ++i;
        } else {
            return false;
        }
        tokens.push_back(token);
    }
    return depth == 0;
}

bool IsIntegerField(char letter) { return letter == 'L' || letter == 'I'; }

// A plain value: one text or number (a leading "-" allowed), NULL, or nothing.
bool PlainValue(const std::vector<Token>& tokens, char letter, SqlDialect dialect, clsString& sql,
                std::vector<clsString>& params) {
    const bool negative = tokens.size() == 2 && tokens[0].kind == Token::Symbol && tokens[0].text == "-" &&
                          tokens[1].kind == Token::Number;
    if (tokens.size() > 1 && !negative) return false;
    if (tokens.empty()) {
        if (IsCheckedNumber(letter)) return FieldValue(clsString(), letter, dialect, sql);
        params.push_back(clsString());
        sql = "?";
        return true;
    }
    const Token& value = tokens.back();
    if (value.kind == Token::Null) {
        sql = "NULL";
        return tokens.size() == 1;
    }
    if (value.kind != Token::Text && value.kind != Token::Number) return false;
    const clsString text = negative ? "-" + value.text : value.text;
    // A number field stores what it makes of the value, as in memory.
    if (IsCheckedNumber(letter)) return FieldValue(text, letter, dialect, sql);
    // A fraction reaches a text column in the database's own number text.
    if (value.kind == Token::Number && value.text.IndexOf('.') >= 0) return false;
    params.push_back(text);
    sql = "?";
    return true;
}

// Integer arithmetic over integer fields into an integer field; each field
// read as the program holds it and the result checked against the field.
bool IntegerExpression(const std::vector<Token>& tokens, const clsTableDefinition& definition, char letter,
                       SqlDialect dialect, clsString& sql) {
    if (!IsIntegerField(letter)) return false;
    clsString expression;
    for (size_t k = 0; k < tokens.size(); ++k) {
        const Token& token = tokens[k];
        clsString piece;
        switch (token.kind) {
            case Token::Number:
                if (token.text.IndexOf('.') >= 0 || token.text.Length() > 9) return false;
                piece = token.text;
                break;
            case Token::Field:
                if (!IsIntegerField(definition.FieldType(token.field))) return false;
                piece = HeldValue(token.text, definition.FieldType(token.field), dialect);
                break;
            case Token::Symbol:
                if (token.text == "/") return false;
                piece = token.text;
                break;
            default:
                return false;
        }
        // Tokens apart, so that no two characters join into a comment.
        if (k > 0) expression += " ";
        expression += piece;
    }
    sql = HeldValue("(" + expression + ")", letter, dialect);
    return true;
}

}  // namespace

bool ValueToSql(const clsString& formula, const clsTableDefinition& definition, int target, SqlDialect dialect,
                clsString& sql, std::vector<clsString>& params) {
    sql.Clear();
    std::vector<Token> tokens;
    if (target < 0 || target >= definition.FieldCount() || !ReadTokens(formula, definition, tokens)) return false;
    const char letter = definition.FieldType(target);
    std::vector<clsString> plainParams;
    if (PlainValue(tokens, letter, dialect, sql, plainParams)) {
        params.insert(params.end(), plainParams.begin(), plainParams.end());
        return true;
    }
    sql.Clear();
    return IntegerExpression(tokens, definition, letter, dialect, sql);
}

}  // namespace orvalle
