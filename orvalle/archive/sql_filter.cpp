// The where filter of the statements, and the bridge from rows to parser
// variables.
#include <vector>

#include "orvalle/archive/clsarchivio.h"
#include "orvalle/archive/clsrowset.h"
#include "orvalle/archive/whereprogram.h"
#include "orvalle/parser/parser.h"

namespace orvalle {

namespace {

// Evaluates the comparisons of a program on a row, strictly left to right.
bool RowMatches(const clsRow* row, const WhereProgram& program, const clsPCollection<clsField>& constants) {
    const int n = program.ComparisonCount();
    bool result = row->TestCondition(program.operands[0], program.operands[1], program.operators[0], &constants);
    for (int k = 1; k < n; ++k) {
        const int connective = program.connectives[static_cast<size_t>(k - 1)];
        const auto test = [&] {
            return row->TestCondition(program.operands[static_cast<size_t>(2 * k)],
                                      program.operands[static_cast<size_t>(2 * k + 1)],
                                      program.operators[static_cast<size_t>(k)], &constants);
        };
        if (connective == where::And) {
            if (result) result = test();
        } else if (connective == where::Or) {
            if (!result) result = test();
        } else {
            result = result != test();
        }
    }
    return result;
}

}  // namespace

clsString clsRowSet::WithTableFilter(const clsString& where, const clsTableDefinition& d) const {
    if (!d.FilterOn || d.FilterFormula.IsEmpty()) return where;
    clsString filter;
    if (m_archive->ComputeFormula(d.FilterFormula, filter, true, true) != 0 || filter.IsEmpty()) return where;
    return where.IsEmpty() ? filter : filter + " and " + where;
}

bool clsRowSet::FilterRows(const clsString& whereText, bool deleteRows, bool firstOnly, bool self) {
    clsRowSet* source = self ? this : m_master;
    if (!source) return false;
    const clsTableDefinition& d = source->m_definition;
    const clsString where = WithTableFilter(whereText, d);
    if (!d.DatabaseName.IsEmpty()) return SelectThroughDatabase(where, source);

    const int n = source->m_rows.Count;
    if (where.IsEmpty()) {
        if (self) return true;
        for (int i = 0; i < n && i < source->m_rows.Count; ++i) {
            if (deleteRows) {
                source->DeleteRow(i);
                continue;
            }
            const clsRow* row = source->m_rows.Items[i];
            if (row && !row->IsDeleted() && !row->IsMarked()) TakeRow(source->m_rows.Items[i]);
        }
        return true;
    }

    WhereProgram program;
    if (!CompileWhere(where, d, program)) return false;
    return RunWhere(program, deleteRows, firstOnly, self, source);
}

bool clsRowSet::RunWhere(const WhereProgram& program, bool deleteRows, bool firstOnly, bool self,
                         clsRowSet* source) {
    m_archive->NextId();  // the constants' row takes an id, as every row does
    clsPCollection<clsField> constants;
    for (const WhereConstant& c : program.constants) {
        clsField* field = CreateField(c.letter);
        if (!c.formula) field->SetText(c.text, 0);
        constants.Add(field);
    }
    if (program.hasFormula) m_archive->PushScope();
    const int n = source->m_rows.Count;
    clsString computed;
    for (int i = 0; i < n && i < source->m_rows.Count; ++i) {
        const clsRow* candidate = source->m_rows.Items[i];
        if (!candidate || candidate->IsDeleted() || candidate->IsMarked()) continue;
        if (program.hasFormula) {
            m_archive->BindScope(source, i);
            // Each formula constant is computed for the row and typed like
            // the other operand of its comparison.
            for (size_t k = 0; k < program.constants.size(); ++k) {
                const WhereConstant& c = program.constants[k];
                if (!c.formula) continue;
                if (m_archive->ComputeFormula(c.text, computed, false, true) != 0) computed.Clear();
                constants.Items[k]->SetText(computed, 0);
            }
        }
        // A formula may have changed the table: the row is read again.
        if (i >= source->m_rows.Count) break;
        clsRow* row = source->m_rows.Items[i];
        if (!row || row->IsDeleted() || row->IsMarked()) continue;
        const bool match = RowMatches(row, program, constants);
        if (!self) {
            if (!match) continue;
            if (deleteRows)
                source->DeleteRow(i);
            else
                TakeRow(row);
            if (firstOnly) break;
        } else if (!match) {
            m_rows.Items[i] = nullptr;
            ReleaseRow(row);
        }
    }
    if (program.hasFormula) {
        m_archive->BindScope(nullptr, -1);
        m_archive->PopScope();
    }
    if (self) {
        int out = 0;
        for (int i = 0; i < m_rows.Count; ++i)
            if (m_rows.Items[i]) m_rows.Items[out++] = m_rows.Items[i];
        for (int i = out; i < m_rows.Count; ++i) m_rows.Items[i] = nullptr;
        m_rows.Count = out;
    }
    return true;
}

int clsRowSet::SetRowVariables(const clsString& prefix, int row) {
    clsString names(prefix);
    if (!names.IsEmpty() && *names.CharPtr(names.Length() - 1) != '.') names += ".";
    const int at = row == CurrentRow ? m_current : row;
    clsString number;
    number.FromUInt64(static_cast<uint64_t>(at < 0 ? -static_cast<int64_t>(at) : at), at < 0);
    m_archive->SetScopeVariable(names + "$ROW_INDEX", number);
    const int count = m_definition.FieldCount();
    for (int i = 0; i < count; ++i) {
        if (m_definition.FieldType(i) == '=') continue;
        m_archive->SetScopeVariable(names + m_definition.FieldName(i), FieldText(i, at));
    }
    return count;
}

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
