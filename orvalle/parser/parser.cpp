/*
 * Keeps what formulas share while they are computed: the function names, a stack of expression
 * states, a stack of variable scopes, the options and the macros. Variables are read from the
 * innermost scope outward but written to the current one. Errors are recorded in the current
 * state, while a detail and a reason kept on the parser add to the message when they match that
 * error. The constructor leaves two scopes and one state in place, which the other methods build
 * on.
 */
#include "orvalle/parser/parser.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "orvalle/parser/function_call.h"
#include "torvbase/text.h"

namespace orvalle {

namespace {

// The error code is the index, so the order must follow the codes. A text too few would still
// compile and leave a null pointer at the end.
constexpr const char* ErrorMessages[ParserErrorCount] = {
    "Ok",
    "Generic error",
    "clsParser error",
    "Unknown function",
    "Unknown variable",
    "Bad (((...)))",
    "Missing operator or too many parameters",
    "Archive is closed",
    "Too many or missing parameters",
    "Error in FE",
    "Bad parameters for FE",
    "Bad parameter 1 for Function",
    "Bad parameter 2 for Function",
    "Bad parameter 3 for Function",
    "Error in Function",
    "Error in FINTER",
    "Missing some parameter or bad )(",
    "Missing last \"",
    "Error in macro",
    "Value<0 in sqrt",
    "Division by zero",
    "Bad key option",
    "File not found",
    "DefaultIndex>Index in FTOKEN",
    "Empty list/item",
    "Bad use of = and #",
};

// Case-blind order of a stored name against a name of len bytes.
int CompareName(const clsString& a, const char* b, int lb) {
    // The length is passed along, so b may be a slice of a longer text without a terminator.
    return torvbase::text::CompareNoCase(torvbase::text::View(a), std::string_view(b, static_cast<size_t>(lb)));
}

}  // namespace

clsParser::clsParser(clsParserOwner* owner) : m_owner(owner) {
    // The collections own their entries, so the destructor has nothing to free by hand.
    m_states.OwnsItems = true;
    m_scopes.OwnsItems = true;
    PushScope();
    // Runs between the two pushes, while scope 0 is the only one. Scope 1 then lies above it, so
    // later assignments do not overwrite what was loaded.
    if (m_owner) m_owner->LoadVariables(*this);
    PushScope();

    for (const std::span<const detail::FunctionEntry>* table : detail::FunctionTables) {
        for (const detail::FunctionEntry& row : *table) {
            // Rows are found by their id's distance from FnFT, so no id may lie below it. A row
            // without a name can be reached by id but not from FindFunction.
            m_functionRows[static_cast<size_t>(row.Id - FnFT)] = &row;
            if (row.Name != nullptr) AddFunction(row.Name, row.Id);
        }
    }
    // FindFunction's binary search needs this order and uses the same comparison. A name added
    // after this point would have to be sorted in.
    std::stable_sort(m_functions.begin(), m_functions.end(), [](const FunctionName& a, const FunctionName& b) {
        return CompareName(a.Name, b.Name.GetText(), b.Name.Length()) < 0;
    });

    PushState();
    SetOption("FT_FIELD", "@0");
}

clsParser::~clsParser() = default;

// Function names ----------------------------------------------------------------

void clsParser::AddFunction(const char* name, Function id) { m_functions.push_back({clsString(name), id}); }

const clsParser::Function* clsParser::FindFunction(const char* name) const {
    return FindFunction(name, name ? static_cast<int>(std::strlen(name)) : 0);
}

const clsParser::Function* clsParser::FindFunction(const char* name, int len) const {
    if (name == nullptr || len <= 0) return nullptr;
    int lo = 0;
    int hi = static_cast<int>(m_functions.size()) - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int r = CompareName(m_functions[static_cast<size_t>(mid)].Name, name, len);
        // Points into m_functions, so the result holds only while that list is unchanged.
        if (r == 0) return &m_functions[static_cast<size_t>(mid)].Id;
        if (r < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

// Expression states ----------------------------------------------------------------

int clsParser::PushState() {
    ++m_stateIndex;
    // PopState leaves the object in the collection, so a level used before gets its earlier state
    // back. Nothing is cleared here, and old contents are still in it.
    clsExpressionState* state = m_states.GetAt(m_stateIndex);
    if (state == nullptr) {
        state = new clsExpressionState();
        if (m_states.SetAt(m_stateIndex, state) == false) {
            delete state;
            --m_stateIndex;
            throw std::bad_alloc();
        }
    }
    m_state = state;
    return m_stateIndex;
}

void clsParser::PopState() {
    // State 0 is never left, so a surplus call stays there.
    if (m_stateIndex != 0) --m_stateIndex;
    m_state = m_states.GetAt(m_stateIndex);
}

bool clsParser::EnterNested() {
    // State 0 is the outermost formula, which is why the message speaks of one level less than
    // MaxNesting. On false no state was pushed, so the caller must not pop one.
    if (m_stateIndex + 1 >= MaxNesting) {
        RefuseNested("formulas nested more than ", MaxNesting - 1, " deep");
        return false;
    }
    PushState();
    return true;
}

bool clsParser::CountNestedComputation() {
    // The counter moves only at a compute depth of 2 or more, because the first test
    // short-circuits; the outermost computation is never counted.
    if (m_computeDepth <= 1 || ++m_nestedComputations <= MaxNestedComputations) return true;
    RefuseNested("more than ", MaxNestedComputations, " computations started by nested ones");
    return false;
}

void clsParser::RefuseNested(const char* before, int value, const char* after) {
    // Only the first refusal writes the detail; later ones would replace the limit that was
    // actually hit first.
    if (!m_nestingRefused) {
        clsString detail("limit reached: ");
        detail += before;
        detail += clsString(value);
        detail += after;
        SetErrorDetail(ErrMacro, detail);
    }
    m_nestingRefused = true;
}

void clsParser::SetErrorDetail(int code, const clsString& detail) {
    // The detail is tied to one code, and GetErrorText leaves it out for others.
    m_detailCode = code;
    m_errorDetail = detail;
}

void clsParser::SetErrorReason(int position, const clsString& reason) {
    // The state and position are stored with the reason, so that it is shown only for the error it
    // belongs to.
    m_reasonState = m_stateIndex;
    m_reasonPosition = position;
    m_reason = reason;
}

int clsParser::SetError(int code, int position) {
    if (m_state) {
        m_state->ErrorCode = code;
        m_state->ErrorPosition = position;
    }
    // Handing the code back lets a caller record an error and return it in one statement.
    return code;
}

const char* clsParser::GetErrorMessage(int code) {
    if (code < 0 || code >= ParserErrorCount) return "Unknown error";
    return ErrorMessages[code];
}

int clsParser::GetErrorText(clsString& out) const {
    if (m_state == nullptr) {
        out = "Ok";
        return 0;
    }
    const int code = m_state->ErrorCode;
    out = GetErrorMessage(code);
    if (code != 0) {
        out += ": ";
        // Position 0 shows the whole formula, a position inside it the rest from there, and others
        // nothing. For "1/0" with position 2, a division error reads "Division by zero: 0".
        const int position = m_state->ErrorPosition;
        const clsString& formula = m_state->FormulaText;
        if (position == 0)
            out += formula;
        else if (position > 0 && position < formula.Length())
            out.Append(formula.GetText() + position, formula.Length() - position);
        // Without the match on state and position, a reason left from an earlier error would be
        // attached to this one.
        if (code == ErrFunction && m_reasonState == m_stateIndex && m_reasonPosition == position &&
            !m_reason.IsEmpty()) {
            out += ": ";
            out += m_reason;
        }
        if (code == m_detailCode && !m_errorDetail.IsEmpty()) {
            out += " (";
            out += m_errorDetail;
            out += ")";
        }
    }
    return code;
}

// Options ----------------------------------------------------------------------------

void clsParser::SetOption(const clsString& name, const clsString& value) {
    // m_ftField mirrors this option, so the option has to be changed through here to keep the two
    // equal.
    if (!name.IsEmpty() && name == "FT_FIELD") m_ftField = value;
    m_options.Set(name, value, true);
    m_options.Sort();
}

clsString clsParser::GetOption(const clsString& name) const { return m_options.Get(name); }

// Scopes ---------------------------------------------------------------------------------

bool clsParser::PushScope() {
    if (m_scopes.Add(new clsVariabili()) < 0) throw std::bad_alloc();
    ++m_scopeIndex;
    return true;
}

bool clsParser::PopScope() {
    // Scope 0 cannot be popped.
    if (m_scopeIndex <= 0) return false;
    m_scopes.RemoveAt(m_scopeIndex);
    --m_scopeIndex;
    return true;
}

// Scopes 0 and 1 are made afresh; the scopes from keepAbove + 1 on stay.
void clsParser::RebuildScopes(int keepAbove) {
    // keepAbove is the highest index that survives; -1 removes all scopes.
    while (m_scopeIndex > keepAbove) {
        m_scopes.RemoveAt(m_scopeIndex);
        --m_scopeIndex;
    }
    if (m_scopeIndex < 1) {
        m_scopes.Clear(false);
        // PushScope raises the index by one, so it has to restart at -1 for the new scopes to be 0
        // and 1.
        m_scopeIndex = -1;
        PushScope();
        if (m_owner) m_owner->LoadVariables(*this);
        PushScope();
        return;
    }
    // Scopes 0 and 1 are emptied in place, so those above them keep their indexes and contents.
    for (int i = 0; i <= 1; ++i) {
        clsVariabili* scope = m_scopes.GetAt(i);
        scope->Clear();
        scope->BindRowSet(nullptr, -1);
    }
    if (m_owner) m_owner->LoadVariables(*this);
}

// During a computation the current index is passed, so no scope is removed and only 0 and 1 are
// emptied. Otherwise -1 rebuilds everything.
void clsParser::ResetVariables() { RebuildScopes(m_computeDepth > 0 ? m_scopeIndex : -1); }

int clsParser::SetGlobalVariable(const clsString& name, const clsString& text) {
    // Writes to the outermost scope whatever the current one is, so a variable of the same name
    // further in still hides it.
    clsVariabili* scope = m_scopes.GetAt(0);
    if (scope == nullptr) return -1;
    return scope->SetVariable(name, clsParserValue(text));
}

bool clsParser::SetVariable(const clsString& name, const clsParserValue& value) {
    clsVariabili* scope = GetCurrentScope();
    if (scope == nullptr) return false;
    scope->SetVariable(name, value);
    return true;
}

clsVariabili* clsParser::FindVariable(const clsString& name, int& index) {
    return FindVariable(name.GetText(), name.Length(), index);
}

clsVariabili* clsParser::FindVariable(const char* name, int len, int& index) {
    index = -1;
    if (name == nullptr) len = 0;
    // A "$" name with a point in it is looked up with its first "$" only: "$A.$B" is searched as
    // "$A.B". The point must come after at least one character.
    if (len >= 3 && name[0] == '$' && std::memchr(name + 2, '.', static_cast<size_t>(len - 2)) != nullptr) {
        m_nameScratch.Clear(false, false);
        m_nameScratch.Reserve(len);
        m_nameScratch.Append("$", 1);
        for (int i = 0; i < len; ++i)
            if (name[i] != '$') m_nameScratch.Append(name + i, 1);
        // From here name points into the member scratch text, which the next such lookup
        // overwrites.
        name = m_nameScratch.GetText();
        len = m_nameScratch.Length();
    }
    // The innermost scope wins, so a local variable hides an outer one of the same name.
    for (int i = m_scopeIndex; i >= 0; --i) {
        clsVariabili* scope = m_scopes.GetAt(i);
        if (scope == nullptr) continue;
        const int at = scope->Find(name, len);
        if (at >= 0) {
            index = at;
            return scope;
        }
    }
    return nullptr;
}

bool clsParser::GetVariable(const clsString& name, clsParserValue& out) {
    int index = -1;
    clsVariabili* scope = FindVariable(name, index);
    if (scope == nullptr) return false;
    scope->GetValue(index, out);
    return true;
}

// Macros ---------------------------------------------------------------------------------

void clsParser::AddMacro(const clsString& name, const clsString& text) { m_macros.Set(name, text, true); }

int clsParser::DeleteMacro(const clsString& name) {
    const int at = m_macros.IndexOfString(name);
    // An unknown macro changes nothing and gives -1.
    if (at < 0) return -1;
    return m_macros.RemoveAt(at);
}

void clsParser::ClearMacros() { m_macros.Clear(true); }

}  // namespace orvalle
