// Macro functions, conditional choice by computed conditions (FVALIDATE) and
// line-by-line computation (FEXECUTE).
#include "orvalle/parser/text_helpers.h"

namespace orvalle::detail {

namespace {

// Decodes a stored macro text: "^^" is a double quote, the degree sign
// (UTF-8 C2 B0) a single quote.
clsString DecodeMacro(const clsString& text) {
    // Work space that both replacements share. Each pass writes to a string of its own, so source
    // and target stay distinct: FT(^^A^^) becomes FT("A").
    std::vector<int> table;
    clsString out;
    ReplaceAll(text, clsString("^^"), clsString("\""), out, table);
    clsString quoted;
    ReplaceAll(out, clsString("\xC2\xB0"), clsString("'"), quoted, table);
    return quoted;
}

// FMACRO and FMACROGET.
int Macro(FunctionCall& call) {
    if (call.N < 1) return call.Fail(ErrMacro);
    clsString text = call.Parser.GetMacro(call.Text(1, 1));
    // An empty macro text ends the call before any replacement or computation.
    if (text.IsEmpty()) return call.Done();
    clsString placeholder;
    clsString next;
    // Parameter k + 1 replaces #k#: the macro #1#+#2# called with 5 and 7 becomes 5+7. The passes
    // follow one another over the same text, so a #2# brought in by the first parameter is
    // replaced in the second pass.
    for (int k = 1; k <= call.N - 1; ++k) {
        placeholder = "#";
        placeholder += clsString(k);
        placeholder += "#";
        if (!ReplaceAll(text, placeholder, call.Text(k + 1, 1), next, call.State.SearchTable)) return call.DoneError();
        text = next;
    }
    // FMACROGET stops here and returns the expanded text, while FMACRO goes on to compute it.
    if (call.Id() == clsParser::FnFMACROGET) return call.DoneText(text);
    clsString result;
    call.ComputeNested(text, result);
    if (call.NestingRefused()) return call.Fail(ErrMacro);
    return call.DoneText(result);
}

// Takes pairs of condition and value and returns the value of the first condition that computes to
// a nonzero number. If the first condition gives 0 and the second 1, the second value is the
// result; if none holds, the result is empty text.
int FVALIDATE(FunctionCall& call) {
    if (call.N < 2 || call.N % 2 != 0) return call.Fail(ErrParameters);
    if (!call.EnterNested()) return call.Fail(ErrMacro);
    clsString condition;
    clsString computed;
    clsString chosen;
    clsParserValue dollar;
    for (int k = 1; k + 1 <= call.N; k += 2) {
        // "$" must be set before the condition is computed, so that the condition can refer to the
        // value of its own pair.
        dollar.SetText(call.P(k + 1).AsText());
        call.Parser.SetVariable("$", dollar);
        condition = call.P(k).AsText();
        const int code = call.ComputeHere(condition, computed, false);
        // A condition that fails to compute counts as false, and the search goes on with the next
        // pair.
        if (code == 0 && ReadNumber(Chars(computed), 0.0) != 0.0) {
            chosen = dollar.GetText();
            break;
        }
    }
    // Balances EnterNested. The loop leaves by break and not by return so that this call is always
    // reached.
    call.LeaveNested();
    if (call.NestingRefused()) return call.Fail(ErrMacro);
    return call.DoneText(chosen);
}

// Applies the rows of the patch statement (columns Tipo and Testo) to the joined results.
clsString ApplyPatch(FunctionCall& call, const clsString& statement, const clsString& joined) {
    clsParserOwner* owner = call.Parser.GetOwner();
    const int handle = owner->Execute(statement, 0);
    // If the statement cannot be run, the joined results are returned unpatched.
    if (handle < 0) return joined;
    clsString patch = joined;
    if (owner->GetRowCount(handle) > 0) {
        const clsString tipo("Tipo");
        const clsString testo("Testo");
        // Rows act in order on the text built so far: kind 0 replaces it, 1 goes back to the
        // joined results, 2 appends the byte A6 and the row's text, and other kinds change
        // nothing. From X, the rows 0 with A and 2 with B give A, that byte and B.
        for (int row = owner->MoveFirst(handle); row >= 0; row = owner->MoveNext(handle)) {
            const int kind = owner->GetFieldTextByName(handle, tipo).ToInt();
            if (kind == 0) {
                patch = owner->GetFieldTextByName(handle, testo);
            } else if (kind == 1) {
                patch = joined;
            } else if (kind == 2) {
                patch += "\xA6";
                patch += owner->GetFieldTextByName(handle, testo);
            }
            // Leaves the loop, not the function, so the handle is still closed and the text so far
            // is returned.
            if (patch.Length() > MaxBuiltText) break;
        }
    }
    owner->CloseHandle(handle);
    return patch;
}

// Computes each line of parameter 1 in turn within a single nesting level and joins the results
// with line breaks.
int FEXECUTE(FunctionCall& call) {
    if (call.N < 1) return call.Fail(ErrMacro);
    const clsString lines = call.Text(1, 1);
    if (lines.IsEmpty()) return call.Done();
    if (!call.EnterNested()) return call.Fail(ErrMacro);
    clsString joined;
    clsString line;
    clsString result;
    int lastCode = 0;
    bool first = true;
    ListReader reader(lines, '\n');
    while (!reader.AtEnd()) {
        int len = 0;
        const int start = reader.Next(len);
        line.Assign(len, reader.Text + start, 0);
        lastCode = call.ComputeHere(line, result, call.Translate);
        // A line that fails adds neither text nor line break. The code of the last computed line
        // decides below whether the whole call fails.
        if (lastCode == 0) {
            if (!first) AppendGrow(joined, "\n", 1);
            first = false;
            AppendGrow(joined, result);
        }
        if (joined.Length() > MaxBuiltText) break;
    }
    // Must come before each of the returns below, to balance EnterNested.
    call.LeaveNested();
    if (call.NestingRefused() || lastCode != 0) return call.Fail(ErrMacro);
    // The patch is applied only with exactly three parameters, and only after all lines are
    // computed.
    if (call.N == 3 && call.Text(2, 1) == "PATCH") return call.DoneText(ApplyPatch(call, call.Text(3, 2), joined));
    return call.DoneText(joined);
}

int FMACROADD(FunctionCall& call) {
    if (call.N != 2) return call.Fail(ErrMacro);
    // The text is decoded before it is stored, so Macro can use it as it comes. An empty name
    // stores nothing and is no error.
    if (!call.Text(1, 1).IsEmpty()) call.Parser.AddMacro(call.Text(1, 1), DecodeMacro(call.Text(2, 2)));
    return call.Done();
}

int FMACRODEL(FunctionCall& call) {
    if (call.N != 1) return call.Fail(ErrMacro);
    if (!call.Text(1, 1).IsEmpty()) call.Parser.DeleteMacro(call.Text(1, 1));
    return call.Done();
}

int FMACROCLEAR(FunctionCall& call) {
    if (call.N != 0) return call.Fail(ErrMacro);
    call.Parser.ClearMacros();
    return call.Done();
}

using F = clsParser::Function;
constexpr FunctionGroup Variable = FunctionGroup::Variable;

// The rows admit any parameter count, so each function tests call.N itself before it reads a
// parameter and chooses its own error code.
constexpr FunctionEntry Rows[] = {
    {"FVALIDATE", F::FnFVALIDATE, Variable, 0, AnyCount, FVALIDATE},
    {"FMACRO", F::FnFMACRO, Variable, 0, AnyCount, Macro},
    {"FMACROGET", F::FnFMACROGET, Variable, 0, AnyCount, Macro},
    {"FMACROADD", F::FnFMACROADD, Variable, 0, AnyCount, FMACROADD},
    {"FMACRODEL", F::FnFMACRODEL, Variable, 0, AnyCount, FMACRODEL},
    {"FMACROCLEAR", F::FnFMACROCLEAR, Variable, 0, AnyCount, FMACROCLEAR},
    {"FEXECUTE", F::FnFEXECUTE, Variable, 0, AnyCount, FEXECUTE},
};

}  // namespace

const std::span<const FunctionEntry> MacroFunctions{Rows};

}  // namespace orvalle::detail
