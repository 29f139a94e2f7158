// The where filter of the statements, and the bridge from rows to parser
// variables.
#include <vector>

#include "orvalle/archive/clsarchivio.h"
#include "orvalle/archive/clsrowset.h"
#include "orvalle/archive/where_steps.h"
#include "orvalle/archive/whereprogram.h"
#include "orvalle/parser/parser.h"

namespace orvalle {

// Puts the table's own filter in front of the caller's where text. FilterFormula is computed
// first, and its result is the condition: with result "a = 1" and where "b = 2" the answer is "a =
// 1 and b = 2". A nonzero return from ComputeFormula or an empty result leaves where as it came.
clsString clsRowSet::WithTableFilter(const clsString& where, const clsTableDefinition& d) const {
    if (!d.FilterOn || d.FilterFormula.IsEmpty()) return where;
    clsString filter;
    if (m_archive->ComputeFormula(d.FilterFormula, filter, true, true) != 0 || filter.IsEmpty()) return where;
    return where.IsEmpty() ? filter : filter + " and " + where;
}

// With self the rows of this set are narrowed in place; otherwise matching rows of m_master are
// taken into this set or deleted there. False means there was no source or the where text did not
// compile.
bool clsRowSet::FilterRows(const clsString& whereText, bool deleteRows, bool firstOnly, bool self) {
    clsRowSet* source = self ? this : m_master;
    if (!source) return false;
    const clsTableDefinition& d = source->m_definition;
    const clsString where = WithTableFilter(whereText, d);
    if (!d.DatabaseName.IsEmpty()) return SelectThroughDatabase(where, source);

    const int n = source->m_rows.Count;
    if (where.IsEmpty()) {
        if (self) return true;
        // n is fixed before the loop, so rows appended meanwhile are not visited, while Count is
        // read again in case the table has shrunk.
        for (int i = 0; i < n && i < source->m_rows.Count; ++i) {
            if (deleteRows) {
                source->DeleteRow(i);
                continue;
            }
            const clsRow* row = source->m_rows.Items[i];
            if (row && !PassedOver(row)) TakeRow(source->m_rows.Items[i]);
        }
        return true;
    }

    WhereProgram program;
    clsString missing;
    if (!CompileWhere(where, d, program, &missing)) {
        m_archive->RefuseStatement(missing.IsEmpty() ? "cannot read the where clause " + where : "no column " + missing);
        return false;
    }
    return RunWhere(program, deleteRows, firstOnly, self, source);
}

bool clsRowSet::RunWhere(const WhereProgram& program, bool deleteRows, bool firstOnly, bool self,
                         clsRowSet* source) {
    m_archive->NextId();  // the constants' row takes an id, as every row does
    clsPCollection<clsField> constants;
    // Field k of constants belongs to program.constants[k], so a formula constant gets its field
    // here too, without text, and is filled anew for each row.
    for (const WhereConstant& c : program.constants) {
        clsField* field = CreateField(c.letter);
        if (!c.formula) field->SetText(c.text, 0);
        constants.Add(field);
    }
    const WhereSteps steps(program, constants);
    // The scope opened here is closed after the loop, so the loop must be left by break and not by
    // return.
    if (program.hasFormula) m_archive->PushScope();
    const int n = source->m_rows.Count;
    clsString computed;
    for (int i = 0; i < n && i < source->m_rows.Count; ++i) {
        steps.Prefetch(source->m_rows.Items, i, n);
        const clsRow* candidate = source->m_rows.Items[i];
        if (!candidate || PassedOver(candidate)) continue;
        if (program.hasFormula) {
            m_archive->BindScope(source, i);
            // Each formula constant is computed for the row and typed like
            // the other operand of its comparison.
            for (size_t k = 0; k < program.constants.size(); ++k) {
                const WhereConstant& c = program.constants[k];
                if (!c.formula) continue;
                // A formula that fails counts as empty text; the row is still tested.
                if (m_archive->ComputeFormula(c.text, computed, false, true) != 0) computed.Clear();
                constants.Items[k]->SetText(computed, 0);
            }
        }
        clsRow* row = source->m_rows.Items[i];
        if (program.hasFormula) {
            // A formula may have changed the table: the row is read again.
            if (i >= source->m_rows.Count) break;
            row = source->m_rows.Items[i];
            if (!row || PassedOver(row)) continue;
        }
        const bool match = steps.Matches(row);
        if (!self) {
            if (!match) continue;
            if (deleteRows)
                source->DeleteRow(i);
            else
                TakeRow(row);
            if (firstOnly) break;
        } else if (!match) {
            // The slot is emptied before the row is released, so the array never holds a released
            // row.
            m_rows.Items[i] = nullptr;
            ReleaseRow(row);
        }
    }
    if (program.hasFormula) {
        m_archive->BindScope(nullptr, -1);
        m_archive->PopScope();
    }
    // Closes the gaps left by dropped rows, keeping the order: A, null, C, null becomes A, C with
    // Count 2, and the slots behind are cleared.
    if (self) {
        int out = 0;
        for (int i = 0; i < m_rows.Count; ++i)
            if (m_rows.Items[i]) m_rows.Items[out++] = m_rows.Items[i];
        for (int i = out; i < m_rows.Count; ++i) m_rows.Items[i] = nullptr;
        m_rows.Count = out;
    }
    return true;
}

int clsRowSet::CountSelect(const clsString& statement) {
    m_countOnly = true;
    const int count = ParseSelect(statement, false, false);
    m_countOnly = false;
    return count;
}

// Counts matches without keeping rows: count can change only through m_counted while FilterRows
// runs. The pointer is reset before any return because it refers to a local. -1 reports failure, 0
// no match.
int clsRowSet::CountWhere(const clsString& whereText, const clsString& orderText, bool firstOnly) {
    int count = 0;
    m_counted = &count;
    const bool filtered = FilterRows(whereText, false, firstOnly, false);
    m_counted = nullptr;
    if (!filtered) return -1;
    // The order list is read as the select reads it (from two rows on).
    std::vector<int> keys;
    if (count >= 2 && !ReadOrderList(orderText, keys)) return -1;
    // The ids the references would have taken.
    for (int i = 0; i < count; ++i) m_archive->NextId();
    return count;
}

// Prefix "T" or "T." gives "T.$ROW_INDEX", an empty one "$ROW_INDEX". The result is the
// definition's full field count, including the '=' fields that get no variable.
int clsRowSet::SetRowVariables(const clsString& prefix, int row) {
    clsString names(prefix);
    if (!names.IsEmpty() && *names.CharPtr(names.Length() - 1) != '.') names += ".";
    const int at = row == CurrentRow ? m_current : row;
    clsString number;
    // The number is passed as magnitude and sign, -1 as 1 and true; widening before negating keeps
    // the lowest int from overflowing.
    number.FromUInt64(static_cast<uint64_t>(at < 0 ? -static_cast<int64_t>(at) : at), at < 0);
    m_archive->SetScopeVariable(names + "$ROW_INDEX", number);
    const int count = m_definition.FieldCount();
    for (int i = 0; i < count; ++i) {
        if (m_definition.FieldType(i) == '=') continue;
        m_archive->SetScopeVariable(names + m_definition.FieldName(i), FieldText(i, at));
    }
    return count;
}

// Stops at the first row whose result is a nonzero integer, leaving that row's variables set in
// the current scope. A failed formula counts as no match.
int clsRowSet::AnyRowMatchesFormula(const clsString& formula) {
    // Row variables go to the current scope of the archive's current user,
    // whose parser computes the formula.
    clsString result;
    for (int i = 0; i < m_rows.Count; ++i) {
        if (!m_rows.Items[i]) continue;
        SetRowVariables(m_definition.TableName, i);
        if (m_archive->ComputeFormula(formula, result, false, true) != 0) result.Clear();
        if (result.ToInt() != 0) return 1;
    }
    return 0;
}

bool clsRowSet::AnyRowMatches(clsParser& parser, const clsString& formula) {
    // The row variables live in a scope of their own, so that one table's
    // variables never answer for another table's rows.
    m_archive->PushScope();
    const bool any = AnyRowMatchesFormula(formula) != 0;
    m_archive->PopScope();
    (void)parser;
    return any;
}

}  // namespace orvalle
