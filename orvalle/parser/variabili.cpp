#include "orvalle/parser/variabili.h"

#include "orvalle/parser/parser_owner.h"
#include "torvbase/clsstring_ascii.h"

namespace orvalle {

namespace {

// Name order: case-blind over the common length, then the shorter first.
int CompareNames(const clsString& a, const char* b, int lb) {
    const int la = a.Length();
    const int n = la < lb ? la : lb;
    const int r = n > 0 ? torvbase::ascii::CaseCompareN(a.GetText(), b, n) : 0;
    return r != 0 ? r : la - lb;
}

bool StartsWithCaseBlind(const char* text, int len, const clsString& prefix) {
    const int lp = prefix.Length();
    return lp > 0 && len >= lp && torvbase::ascii::CaseCompareN(text, prefix.GetText(), lp) == 0;
}

}  // namespace

std::pair<int, bool> clsVariabili::Locate(const char* name, int len) const {
    int lo = 0;
    int hi = static_cast<int>(m_variables.size());
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (CompareNames(m_variables[static_cast<size_t>(mid)].first, name, len) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    const bool found = lo < static_cast<int>(m_variables.size()) &&
                       CompareNames(m_variables[static_cast<size_t>(lo)].first, name, len) == 0;
    return {lo, found};
}

int clsVariabili::SetVariable(const clsString& name, const clsParserValue& value) {
    return SetVariable(name.GetText(), name.Length(), value);
}

int clsVariabili::SetVariable(const char* name, int len, const clsParserValue& value) {
    const auto [at, found] = Locate(name, len);
    if (found) {
        m_variables[static_cast<size_t>(at)].second = value;
        return at;
    }
    clsString key;
    key.Assign(len, name, 0);
    m_variables.insert(m_variables.begin() + at, {key, value});
    return at;
}

int clsVariabili::Find(const char* name, int len) const {
    if (m_rows != nullptr && StartsWithCaseBlind(name, len, m_prefix)) {
        const int lp = m_prefix.Length();
        clsString field;
        field.Assign(len - lp, name + lp, 0);
        const int k = m_rows->FindField(field);
        if (k >= 0) return GetOwnCount() + k;
    }
    const auto [at, found] = Locate(name, len);
    return found ? at : -1;
}

int clsVariabili::GetCount() const { return GetOwnCount() + (m_rows ? m_rows->GetFieldCount() : 0); }

clsParserValue clsVariabili::GetValue(int index) const {
    clsParserValue out;
    GetValue(index, out);
    return out;
}

void clsVariabili::GetValue(int index, clsParserValue& out) const {
    if (index >= 0 && index < GetOwnCount()) {
        out = m_variables[static_cast<size_t>(index)].second;
        return;
    }
    if (m_rows != nullptr && index >= GetOwnCount() && index < GetCount()) {
        out.SetText(m_rows->GetFieldText(m_row, index - GetOwnCount()));
        return;
    }
    out.SetText("", 0);
}

clsString clsVariabili::GetName(int index) const {
    if (index >= 0 && index < GetOwnCount()) return m_variables[static_cast<size_t>(index)].first;
    if (m_rows != nullptr && index >= GetOwnCount() && index < GetCount())
        return m_rows->GetFieldName(index - GetOwnCount());
    return clsString();
}

clsString clsVariabili::ListText(const clsString& separator, const clsString& filter, bool withValues,
                                 bool all) const {
    clsString out;
    bool first = true;
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        const clsString name = GetName(i);
        if (name.IsEmpty()) continue;
        if (!all && !filter.IsEmpty() &&
            torvbase::ascii::CaseSearch(name.GetText(), name.Length(), filter.GetText(), filter.Length()) < 0)
            continue;
        if (!first) out += separator;
        first = false;
        out += name;
        if (withValues) {
            out += "=";
            GetValue(i).AppendText(out);
        }
    }
    return out;
}

void clsVariabili::BindRowSet(clsParserRows* rows, int row) {
    m_rows = rows;
    m_row = row;
    if (rows != nullptr) {
        m_prefix = rows->GetRowsName();
        m_prefix += ".";
    }
}

}  // namespace orvalle
