// The view of one function call that the function families work on: the
// parameters p1..pn on the stack, the result slot (p1's), and the error forms.
// Internal to the parser library.
#pragma once

#include <span>

#include "orvalle/parser/parser.h"

namespace orvalle::detail {

struct FunctionCall {
    clsParser& Parser;
    clsExpressionState& State;
    clsStack& Stack;
    const OperatorEntry& Entry;
    bool Translate;
    int First;  // index of p1
    int N;      // number of parameters

    clsParserValue Discard;  // the result slot of a call without parameters

    FunctionCall(clsParser& parser, clsExpressionState& state, clsStack& stack, const OperatorEntry& entry,
                 bool translate)
        : Parser(parser), State(state), Stack(stack), Entry(entry), Translate(translate), First(entry.First), N(stack.Count - entry.First) {}

    int Id() const { return Entry.Id; }
    // Parameter k, from 1.
    clsParserValue& P(int k) { return Stack[First + k - 1]; }
    // The slot the result goes to.
    clsParserValue& Result() { return N > 0 ? Stack[First] : Discard; }
    // Text of parameter k without copying a text kind.
    const clsString& Text(int k, int scratch = 0) { return P(k).TextRef(State.Scratch[scratch]); }
    // First character of parameter k's text (NUL for an empty text).
    char Char(int k) {
        const clsString& t = Text(k, 3);
        return t.IsEmpty() ? '\0' : t.GetText()[0];
    }
    clsString& Scratch(int i) { return State.Scratch[i]; }

    // Leaves exactly the result in place of the call.
    int Done() {
        if (N > 1) Stack.Count = First + 1;
        return 0;
    }
    int Done(const clsParserValue& value) {
        Result() = value;
        return Done();
    }
    int DoneText(const clsString& text) {
        Result().SetText(text);
        return Done();
    }
    int DoneText(const char* text, int len) {
        Result().SetText(text, len);
        return Done();
    }
    int DoneDouble(double value) {
        Result().SetDouble(value);
        return Done();
    }
    int DoneUInt64(uint64_t value) {
        Result().SetUInt64(value);
        return Done();
    }
    // The result becomes an error value at the call's position.
    int DoneError() {
        Result().SetError(Entry.Position);
        return Done();
    }
    // An error code stops the computation; the stack stays as it is.
    int Fail(int code) { return Parser.SetError(code, Entry.Position); }

    // Counts one nested computation against the budget of the outermost one.
    bool WithinBudget() { return Parser.CountNestedComputation(); }
    // Nested computation in a pushed state (error 18 when the nesting limit or
    // the budget refuses it).
    int ComputeNested(const clsString& formula, clsString& result) {
        if (!WithinBudget()) {
            result.Clear(false, false);
            return ErrMacro;
        }
        return Parser.ComputeNested(formula, result, Translate, true);
    }
    // True when a nested push was refused during this computation.
    bool NestingRefused() const { return Parser.m_nestingRefused; }
    bool EnterNested() { return Parser.EnterNested(); }
    void LeaveNested() { Parser.LeaveNested(); }
    // Computation in the state pushed by EnterNested.
    int ComputeHere(const clsString& formula, clsString& result, bool translate) {
        if (!WithinBudget()) {
            result.Clear(false, false);
            return ErrMacro;
        }
        return Parser.Compute(formula, result, translate);
    }
};

// A separated list read item by item the way clsString::NextToken reads it:
// an item that begins with a quote uses it as its quote character (else "'"),
// and with quoteAware a separator inside quotes does not end the item; quotes
// stay part of the item. A separator at the very end starts no further item;
// Pos is -1 once the text is used up, and reading on gives empty items.
struct ListReader {
    const char* Text;
    int Len;
    char Sep;
    bool QuoteAware;
    int Pos = 0;

    ListReader(const clsString& text, char sep, bool quoteAware = true)
        : Text(text.GetText() ? text.GetText() : ""), Len(text.Length()), Sep(sep), QuoteAware(quoteAware) {
        if (Len == 0) Pos = -1;
    }
    bool AtEnd() const { return Pos < 0; }
    // The next item as a start index into Text and a length.
    int Next(int& length) {
        length = 0;
        if (Pos < 0) return Len;
        const int start = Pos;
        if (start >= Len) {
            Pos = -1;
            return Len;
        }
        const char quote = Text[start] == '"' ? '"' : '\'';
        bool inQuotes = false;
        int i = start;
        for (; i < Len && Text[i] != '\0'; ++i) {
            const char c = Text[i];
            if (c == Sep && !(QuoteAware && inQuotes && i != Len - 1)) break;
            if (c == quote) inQuotes = !inQuotes;
        }
        if (i > start) {
            Pos = i + 1 < Len ? i + 1 : -1;
            length = i - start;
            return start;
        }
        Pos = start + 1;
        if (Pos >= Len) Pos = -1;
        return start;
    }
};

// The families of the formula functions.
enum class FunctionGroup { Table,
                           Text,
                           Math,
                           Variable };

// Parameter counts without an upper bound.
inline constexpr int AnyCount = clsStack::Size;

// One row of a function table: the name formulas call it by (null for an id
// only the evaluator knows), its id and family, the parameter counts it
// takes (any other count is error 8, checked before it runs; a function
// whose wrong counts give another error takes 0 to AnyCount and checks
// them itself) and the function, which returns 0 or an error code.
struct FunctionEntry {
    const char* Name;
    clsParser::Function Id;
    FunctionGroup Group;
    int MinCount;
    int MaxCount;
    int (*Compute)(FunctionCall& call);
};

// The function tables, one per family file, each in id order.
extern const std::span<const FunctionEntry> TableFunctions;
extern const std::span<const FunctionEntry> TextFunctions;
extern const std::span<const FunctionEntry> ListFunctions;
extern const std::span<const FunctionEntry> MathFunctions;
extern const std::span<const FunctionEntry> VariableFunctions;
extern const std::span<const FunctionEntry> MacroFunctions;
extern const std::span<const FunctionEntry> ScriptFunctions;

// Every table, in the order the constructor registers them.
inline constexpr const std::span<const FunctionEntry>* FunctionTables[] = {
    &TableFunctions,
    &TextFunctions,
    &ListFunctions,
    &MathFunctions,
    &VariableFunctions,
    &MacroFunctions,
    &ScriptFunctions,
};

// A function that computes nothing: p1 stays as the result.
inline int KeepFirst(FunctionCall& call) { return call.Done(); }

}  // namespace orvalle::detail
