// The statements that change tables: insert, update and delete. A statement
// on a table bound to a database is composed again with its values as
// parameters and sent there (odbc_binding.cpp); all others work in memory.
#include <vector>

#include "orvalle/archive/clsarchivio.h"
#include "orvalle/archive/clsrowset.h"
#include "orvalle/archive/sql_values.h"
#include "orvalle/archive/sqltext.h"
#include "qzodbc/odbc_database.h"
#include "torvbase/clsstring_ascii.h"
#include "torvbase/text.h"

namespace orvalle {

using torvbase::text::Trimmed;

namespace {

const torvbase::clsCStrings& InsertKeywords() {
    static const torvbase::clsCStrings keywords(clsString("insert into |(|)|values(|)"), '|');
    return keywords;
}

const std::vector<const char*>& UpdateKeywords() {
    static const std::vector<const char*> keywords = {"update", "set", "order by", "where"};
    return keywords;
}

}  // namespace

// Makes the statement's table (the word at wordIndex) the master; true when
// that table is bound to a database the archive holds.
bool clsRowSet::ExecuteOnDatabase(const clsString& statement, int wordIndex) {
    int pos = 0;
    const clsString word = statement.NthToken(' ', pos, wordIndex);
    const int paren = word.IndexOf('(');
    const clsString table = paren < 0 ? word : word.Left(paren);
    if (table.IsEmpty()) return false;
    m_master = m_archive->LookupTable(table);
    if (!m_master || m_master->Definition().DatabaseName.IsEmpty()) return false;
    for (int i = 0; i < m_rows.Count; ++i) {
        ReleaseRow(m_rows.Items[i]);
        m_rows.Items[i] = nullptr;
    }
    m_rows.Clear(false);
    // The statement is composed again from what the dialect reads, its
    // values as parameters; its own text never reaches the database.
    return m_archive->FindDatabase(m_master->Definition().DatabaseName) != nullptr;
}

int clsRowSet::ParseInsert(const clsString& statement) {
    ExecuteOnDatabase(statement, 2);
    if (!(statement.Left(12) == "insert into ")) return -1;
    clsStrings keywords;
    statement.ParseKeywords(InsertKeywords(), keywords);
    // The form is fixed: insert into T(columns)values(values), and nothing
    // may follow it.
    if (keywords.GetCount() < 5 || !keywords.GetAt(4).IsEmpty()) return -1;
    return InsertValues(Trimmed(keywords.Get("insert into ")), Trimmed(keywords.Get("(")),
                        Trimmed(keywords.Get("values(")));
}

int clsRowSet::InsertValues(const clsString& table, const clsString& columnText, const clsString& valueText) {
    const clsString columns = sql::NormaliseStatement(columnText);
    const clsString values = sql::NormaliseStatement(valueText);
    clsRowSet* target = m_archive->LookupTable(table);
    if (!target) return m_archive->RefuseStatement("no table " + table);
    clsString list = columns;
    if (list.IsEmpty()) target->m_definition.GetFieldList(list);
    if (!target->m_definition.DatabaseName.IsEmpty()) {
        // Column names are checked against the definition; a number field's
        // value is the number the field makes of it, as in memory; texts go
        // as parameters, NULL and the values left out as SQL NULL.
        std::vector<clsString> pieces;
        std::vector<bool> nulls;
        sql::ReadInsertValues(values, pieces, &nulls);
        const clsTableDefinition& d = target->m_definition;
        qzodbc::clsOdbcDatabase* database = m_archive->FindDatabase(d.DatabaseName);
        if (!database) return -1;
        std::vector<clsString> params;
        std::vector<WrittenNumber> written;
        clsString marks;
        int pos = 0;
        for (size_t k = 0; pos >= 0; ++k) {
            const clsString column = Trimmed(list.NextToken(',', pos, false, false));
            const int field = d.FindField(column);
            if (field < 0) return m_archive->RefuseStatement("no column " + column);
            if (k > 0) marks += ",";
            clsString number;
            if (k >= pieces.size() || nulls[k]) {
                marks += "NULL";
            } else if (!IsCheckedNumber(d.FieldType(field))) {
                marks += "?";
                params.push_back(pieces[k]);
            } else if (!ValueReadsBack(pieces[k], d.FieldType(field))) {
                database->LastErrorText = "the column " + d.FieldName(field) + " would hold " + pieces[k] +
                                          ", which its field could not read back; nothing was changed";
                return -1;
            } else if (FieldValue(pieces[k], d.FieldType(field), DialectOf(database->DbmsName), number)) {
                marks += number;
                clsString plain;
                written.push_back({field, IsPlainNumber(number, &plain) ? plain : number});
            } else {
                database->LastErrorText = "the database cannot store the value " + pieces[k];
                return -1;
            }
        }
        return RunOnDatabase(target, "insert into " + target->m_definition.TableName + "(" + list + ") values(" + marks + ")",
                             params, written);
    }

    std::vector<clsString> pieces;
    sql::ReadInsertValues(values, pieces);
    // Every column is checked before the row is made: a value for a column
    // the row lacks would be lost, and an id of its own must lie in the
    // archive's range.
    const clsTableDefinition& home = target->GetRoot()->m_definition;
    for (int pos = 0, k = 0; pos >= 0; ++k) {
        const clsString column = Trimmed(list.NextToken(',', pos, false, false));
        if (!(column == "DummyROWID")) {
            if (home.FindField(column) < 0) return m_archive->RefuseStatement("no column " + column);
        } else if (k < static_cast<int>(pieces.size()) && pieces[static_cast<size_t>(k)].ToInt() < 0) {
            return m_archive->RefuseStatement("DummyROWID may not be negative: " + pieces[static_cast<size_t>(k)]);
        }
    }
    clsRow* row = target->m_master ? target->AddRootDataRow() : target->AddDataRow();
    if (!row) return -1;

    int pos = 0;
    size_t k = 0;
    while (pos >= 0) {
        const clsString column = Trimmed(list.NextToken(',', pos, false, false));
        const clsString value = k < pieces.size() ? pieces[k] : clsString();
        ++k;
        if (column == "DummyROWID") {
            const int id = value.ToInt();
            if (id != 0) {
                row->SetRowId(static_cast<uint32_t>(id));
                m_archive->RaiseIdCounter(static_cast<uint32_t>(id));
            }
            continue;
        }
        row->SetFieldText(row->GetRowSet()->m_definition.FindField(column), value, 0);
    }
    return 1;
}

int clsRowSet::ParseUpdate(const clsString& statement) {
    ExecuteOnDatabase(statement, 1);
    std::vector<sql::Clause> clauses;
    bool ordered = false;
    if (sql::ReadClauses(statement, UpdateKeywords(), clauses, ordered) < 2) return -1;
    if (!ordered || clauses[0].at != 0 || !clauses[1].found) return -1;
    return RunUpdate(clauses[0].text, clauses[1].text, clauses[3].text);
}

int clsRowSet::RunUpdate(const clsString& table, const clsString& assignmentText, const clsString& where) {
    const clsRowSet* target = m_archive->LookupTable(table);
    if (!target) return m_archive->RefuseStatement("no table " + table);
    std::vector<sql::Assignment> assignments;
    if (!sql::ReadAssignments(assignmentText, assignments)) return m_archive->RefuseStatement("cannot read the assignments " + assignmentText);
    // A value for a column the table lacks would be lost: such an update
    // changes no row.
    for (const sql::Assignment& a : assignments)
        if (target->m_definition.FindField(a.name) < 0) return m_archive->RefuseStatement("no column " + a.name);
    if (!target->m_definition.DatabaseName.IsEmpty()) return UpdateOnDatabase(target, assignments, where);
    clsString select = "select * from " + table;
    if (!where.IsEmpty()) select += " where " + where;
    if (ParseSelect(select, false, false) < 0) return -1;

    // Every value is computed first, so that a failing formula changes nothing.
    struct Change {
        clsRow* row;
        int field;
        clsString text;
    };
    std::vector<Change> changes;
    clsString value;
    while (!IsEof()) {
        SetRowVariables(clsString(), CurrentRow);
        clsRow* row = RowAt(CurrentRow);
        for (const sql::Assignment& a : assignments) {
            if (m_archive->ComputeFormula(a.formula, value, true, true) != 0)
                return m_archive->RefuseStatement("cannot compute " + a.name + "=" + a.formula);
            m_archive->SetScopeVariable(a.name, value);
            const int field = m_definition.FindField(a.name);
            if (row && field >= 0) changes.push_back({row, field, value});
        }
        MoveNext();
    }
    for (const Change& c : changes) c.row->SetFieldText(c.field, c.text, ElementIndex(c.field));
    return m_rows.Count;
}

int clsRowSet::ParseDelete(const clsString& statement) {
    if (ExecuteOnDatabase(statement, 2)) {
        // The table, then at most a where clause.
        static const std::vector<const char*> keywords = {"delete from", "where"};
        std::vector<sql::Clause> clauses;
        bool ordered = false;
        sql::ReadClauses(statement, keywords, clauses, ordered);
        if (!ordered || clauses[0].at != 0 || !sql::IsName(clauses[0].text)) return -1;
        return DeleteOnDatabase(m_master, clauses[1].found ? clauses[1].text : clsString());
    }
    if (!(statement.Left(12) == "delete from ")) return -1;
    const clsString select = "select * from " + statement.MidToEnd(12);
    return ParseSelect(select, true, false) < 0 ? -1 : 0;
}

}  // namespace orvalle
