// Variable and option functions, and FPARSE.
#include "orvalle/parser/opertree.h"
#include "orvalle/parser/text_helpers.h"

namespace orvalle::detail {

namespace {

// The variable value of the name in text, or null.
bool LookUp(FunctionCall& call, const clsString& name, clsParserValue& out) {
    // Leaves out untouched when no scope holds the name, so the caller decides what a missing
    // variable means: FE raises an error and FSWAP puts in 0.
    return call.Parser.GetVariable(name, out);
}

// Looks up the variable whose name is "FE_" followed by the argument text, so an argument of X
// reads FE_X. The table row lets any argument count from 0 through, hence the check here, which
// gives FE its own error code. Unlike FV, a missing variable is an error.
int FE(FunctionCall& call) {
    if (call.N != 1) return call.Fail(ErrFEParameters);
    clsString& name = call.Scratch(2);
    name = "FE_";
    name += call.Text(1, 1);
    clsParserValue value;
    if (!LookUp(call, name, value)) return call.Fail(ErrFE);
    return call.Done(value);
}

// Gives 1 as soon as one listed item has a variable named "NOTA_" plus the item, else 0. Every
// argument is itself a comma list: "A,B" tries NOTA_A, then NOTA_B. Only existence counts; the
// value is not read.
int FNOTA(FunctionCall& call) {
    clsString name;
    int index = -1;
    for (int k = 1; k <= call.N; ++k) {
        const clsString& list = call.Text(k, 1);
        ListReader reader(list, ',');
        while (!reader.AtEnd()) {
            int len = 0;
            const int start = reader.Next(len);
            name = "NOTA_";
            // The item is a slice of the list text with no terminator of its own, so its length
            // has to be passed.
            name.Append(reader.Text + start, len);
            if (call.Parser.FindVariable(name, index) != nullptr) return call.DoneDouble(1.0);
        }
    }
    return call.DoneDouble(0.0);
}

// FV, FVAR, FVARN, FVAROK and FVARKO.
int FV(FunctionCall& call) {
    int index = -1;
    clsVariabili* scope = call.Parser.FindVariable(call.Text(1, 1), index);
    switch (call.Id()) {
        // The two existence tests are answered from the scope pointer alone and return before a
        // value is fetched.
        case clsParser::FnFVAROK:
            return call.DoneDouble(scope ? 1.0 : 0.0);
        case clsParser::FnFVARKO:
            return call.DoneDouble(scope ? 0.0 : 1.0);
        default:
            break;
    }
    clsParserValue& result = call.Result();
    if (scope == nullptr) {
        if (call.Id() == clsParser::FnFVAR)
            result.SetText("0", 1);
        else if (call.Id() == clsParser::FnFVARN)
            result.SetDouble(0.0);
        else
            result.SetText("", 0);
        return call.Done();
    }
    scope->GetValue(index, result);
    if (call.Id() == clsParser::FnFVARN) result.SetDouble(result.AsDouble());
    return call.Done();
}

int FVARNAMES(FunctionCall& call) {
    const clsString filter = call.Text(1, 1);
    const clsString given = call.N == 2 ? call.Text(2, 2) : clsString();
    // An empty second argument acts like an omitted one: names only, joined by commas. A separator
    // that is given also switches the values on.
    const bool withValues = !given.IsEmpty();
    const clsString separator = withValues ? given : clsString(",");
    clsString out;
    // Goes from the outermost scope to the current one, and nothing here merges them, so a name
    // held by two scopes can be listed twice.
    for (int i = 0; i <= call.Parser.GetScopeIndex(); ++i) {
        const clsVariabili* scope = call.Parser.GetScope(i);
        if (scope == nullptr) continue;
        if (i > 0 && !out.IsEmpty()) AppendGrow(out, separator);
        AppendGrow(out, scope->ListText(separator, filter, withValues, false, MaxBuiltText));
        // ListText gets the limit for one scope's text; the sum over several scopes can still pass
        // it, so it is checked again after each.
        if (out.Length() > MaxBuiltText) return call.DoneError();
    }
    return call.DoneText(out);
}

int FSET(FunctionCall& call) {
    // Names and values must come in pairs: FSET("A", 1, "B", 2) sets A to 1 and B to 2 and returns
    // 2. The table row admits odd counts and none at all, so they are refused here.
    if (call.N < 2 || call.N % 2 != 0) return call.Fail(ErrParameters);
    for (int k = 1; k + 1 <= call.N; k += 2) {
        const clsString& name = call.Text(k, 1);
        // An empty name skips the store only; the last value is still the result.
        if (!name.IsEmpty()) call.Parser.SetVariable(name, call.P(k + 1));
    }
    return call.Done(call.P(call.N));
}

int FSETVARS(FunctionCall& call) {
    // Must come before the pairs are stored, since a reset afterwards could wipe them.
    if (call.P(3).AsDouble() == 0.0) call.Parser.ResetVariables();
    const char sep = call.Char(2);
    const clsString pairs = call.Text(1, 1);
    ListReader reader(pairs, '=');
    clsString name;
    clsParserValue value;
    int count = 0;
    do {
        int len = 0;
        // The reader's separator alternates: "=" ends a name, sep ends a value. With ";" as sep,
        // "A=1;B=2" yields A, 1, B, 2 and the result 2. A value may therefore contain "=" itself.
        reader.Sep = '=';
        int start = reader.Next(len);
        name.Assign(len, reader.Text + start, 0);
        reader.Sep = sep;
        start = reader.Next(len);
        value.SetText(reader.Text + start, len);
        // Counts the pairs read, including those whose empty name keeps them from being stored.
        ++count;
        if (!name.IsEmpty()) call.Parser.SetVariable(name, value);
    } while (!reader.AtEnd());
    return call.DoneDouble(count);
}

int FSWAP(FunctionCall& call) {
    const clsString name = call.Text(1, 1);
    clsParserValue old;
    // The old value has to be fetched before the store below. It may come from an outer scope,
    // which keeps it, because SetVariable writes to the current scope only.
    if (!LookUp(call, name, old)) old.SetDouble(0.0);
    if (!name.IsEmpty()) call.Parser.SetVariable(name, clsParserValue(call.Text(2, 2)));
    return call.Done(old);
}

int FSETOPT(FunctionCall& call) {
    const clsString value = call.Text(2, 2);
    call.Parser.SetOption(call.Text(1, 1), value);
    return call.DoneText(value);
}

int FGETOPT(FunctionCall& call) {
    return call.DoneText(call.Parser.GetOption(call.Text(1, 1)));
}

// Only the modes "P" and "PARAMETERS" exist; others fail. The formula is compiled but not
// computed, so its variables need not exist: "A+B*C" gives "A,B,C".
int FPARSE(FunctionCall& call) {
    const clsString& mode = call.Text(1, 1);
    if (!(mode == "P" || mode == "PARAMETERS")) return call.Fail(ErrParameters);
    torvbase::clsOperTree tree;
    tree.Compile(call.Text(2, 2), true);
    clsStrings names;
    tree.CollectParameters(names);
    clsString out;
    for (int i = 0; i < names.GetCount(); ++i) {
        if (i > 0) AppendGrow(out, ",", 1);
        AppendGrow(out, names.GetKeyText(i));
    }
    return call.DoneText(out);
}

using F = clsParser::Function;
constexpr FunctionGroup Variable = FunctionGroup::Variable;

// Each row ties a name and id to its argument limits and handler. Five names share FV, which tells
// them apart by id. The parser's constructor files rows by id, so a second row with the same id
// would displace the first.
constexpr FunctionEntry Rows[] = {
    {"FE", F::FnFE, Variable, 0, AnyCount, FE},
    {"FNOTA", F::FnFNOTA, Variable, 1, AnyCount, FNOTA},
    {"FV", F::FnFV, Variable, 1, 1, FV},
    {"FVAR", F::FnFVAR, Variable, 1, 1, FV},
    {"FVARN", F::FnFVARN, Variable, 1, 1, FV},
    {"FVARNAMES", F::FnFVARNAMES, Variable, 1, 2, FVARNAMES},
    {"FVAROK", F::FnFVAROK, Variable, 1, 1, FV},
    {"FVARKO", F::FnFVARKO, Variable, 1, 1, FV},
    {"FSET", F::FnFSET, Variable, 0, AnyCount, FSET},
    {"FSETVARS", F::FnFSETVARS, Variable, 3, 3, FSETVARS},
    {"FSWAP", F::FnFSWAP, Variable, 2, 2, FSWAP},
    {"FSETOPT", F::FnFSETOPT, Variable, 2, 2, FSETOPT},
    {"FGETOPT", F::FnFGETOPT, Variable, 1, 1, FGETOPT},
    {"FPARSE", F::FnFPARSE, Variable, 2, 2, FPARSE},
};

}  // namespace

// The span refers to Rows, which has static storage, and copies nothing.
const std::span<const FunctionEntry> VariableFunctions{Rows};

}  // namespace orvalle::detail
