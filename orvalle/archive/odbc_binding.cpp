// Tables bound to ODBC databases: the archive's database list, selects
// rebuilt as SQL and loaded through the ODBC layer, and statements composed
// from the dialect with their values as parameters.
#include "orvalle/archive/odbc_binding.h"

#include <memory>

#include "orvalle/archive/clsrowset.h"
#include "orvalle/archive/sqltext.h"
#include "orvalle/archive/where_sql.h"
#include "torvbase/clsstring_ascii.h"

namespace orvalle {

namespace ascii = torvbase::ascii;

bool ValueToSql(const clsString& formula, const clsTableDefinition& definition, clsString& sql,
                std::vector<clsString>& params) {
    sql.Clear();
    const char* t = formula.CharPtr(0);
    const int n = formula.Length();
    int depth = 0;
    bool any = false;
    for (int i = 0; i < n;) {
        const char c = t[i];
        clsString token;
        if (c == ' ') {
            ++i;
            continue;
        }
        if (c == '\'' || c == '"') {
            int end = i + 1;
            while (end < n && !(t[end] == c && (end + 1 >= n || t[end + 1] != c))) end += t[end] == c ? 2 : 1;
            if (end >= n) return false;  // no closing quote
            clsString text;
            text.Assign(end + 1 - i, t + i, 0);
            text.Unquote('\0');
            params.push_back(text);
            token = "?";
            i = end + 1;
        } else if (ascii::IsDigit(c)) {
            const int start = i;
            while (i < n && ascii::IsDigit(t[i])) ++i;
            if (i < n && t[i] == '.') {
                ++i;
                while (i < n && ascii::IsDigit(t[i])) ++i;
            }
            token.Assign(i - start, t + start, 0);
        } else if (ascii::IsAlpha(c) || c == '_' || c == '@') {
            const int start = i;
            while (i < n && (ascii::IsAlnum(t[i]) || t[i] == '_' || t[i] == '@')) ++i;
            clsString name;
            name.Assign(i - start, t + start, 0);
            if (name == "NULL") {
                token = "NULL";
            } else {
                const int field = definition.FindField(name);
                if (field < 0) return false;
                token = definition.FieldName(field);
            }
        } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '(' || c == ')') {
            if (c == '(') ++depth;
            if (c == ')' && --depth < 0) return false;
            token.AppendByte(c);
            ++i;
        } else {
            return false;
        }
        // Tokens apart, so that no two characters join into a comment.
        if (any) sql += " ";
        sql += token;
        any = true;
    }
    if (depth != 0) return false;
    if (!any) {
        params.push_back(clsString());
        sql = "?";
    }
    return true;
}

qzodbc::clsOdbcDatabase* clsArchivio::FindDatabase(const clsString& name) const {
    if (name.IsEmpty()) return nullptr;
    for (const Database& d : m_databases) {
        if (d.name == name) return d.database.get();  // case ignored
    }
    return nullptr;
}

bool clsArchivio::AddDatabase(const clsString& name, qzodbc::clsOdbcDatabase* database, const clsString& table) {
    std::unique_ptr<qzodbc::clsOdbcDatabase> owned(database);
    if (name.IsEmpty() || !owned || !owned->IsConnected() || FindDatabase(name)) return false;
    if (!table.IsEmpty()) {
        clsRowSet* rows = LookupTable(table);
        if (!rows || rows->IsResult()) return false;
        rows->Definition().DatabaseName = name;
    }
    m_databases.push_back(Database{name, std::move(owned)});
    return true;
}

bool clsRowSet::SelectThroughDatabase(const clsString& where, const clsRowSet* source) {
    for (int i = 0; i < m_rows.Count; ++i) {
        ReleaseRow(m_rows.Items[i]);
        m_rows.Items[i] = nullptr;
    }
    m_rows.Clear(false);
    if (!source) return false;
    const clsTableDefinition& d = source->m_definition;
    qzodbc::clsOdbcDatabase* database = m_archive->FindDatabase(d.DatabaseName);
    if (!database) return false;

    clsString text;
    std::vector<clsString> params;
    if (d.PassThrough) {
        text = m_statement;
    } else {
        clsString fields;
        d.GetFieldList(fields);
        text = "select " + fields + " from " + d.TableName;
        clsString condition;
        if (!where.IsEmpty()) {
            if (!WhereToSql(where, d, DialectOf(database->DbmsName), condition, params)) {
                database->LastErrorText = "the where clause has no exact SQL form: " + where;
                return false;
            }
            text += " where " + condition;
        }
    }
    std::unique_ptr<qzodbc::clsOdbcSql> result(database->Query(text, params));
    bool loaded = result != nullptr;
    const int fieldCount = d.FieldCount();
    while (loaded && result->Fetch()) {
        clsRow* row = AddDataRow();
        if (!row) {
            loaded = false;
            break;
        }
        for (int i = 0; i < fieldCount; ++i) {
            const int k = d.FindField(m_definition.FieldName(i));
            qzodbc::clsOdbcColumn* column = k >= 0 ? result->Column(k) : nullptr;
            if (column) row->SetFieldText(i, column->AsString(), 0);
        }
    }
    // A fetch that failed (a value that cannot be read whole) fails the select.
    if (loaded && !result->AtEnd()) {
        database->LastErrorText = result->ErrorText;
        loaded = false;
    }
    // The read ends here: nothing holds the database for other programs.
    result.reset();
    database->Rollback();
    return loaded;
}

int clsRowSet::UpdateOnDatabase(const clsRowSet* target, const std::vector<sql::Assignment>& assignments,
                                const clsString& where) const {
    const clsTableDefinition& d = target->m_definition;
    std::vector<clsString> params;
    clsString text = "update " + d.TableName + " set ";
    for (size_t i = 0; i < assignments.size(); ++i) {
        const int field = d.FindField(assignments[i].name);
        clsString value;
        if (field < 0 || !ValueToSql(assignments[i].formula, d, value, params)) return -1;
        text += (i ? ", " : "") + d.FieldName(field) + " = " + value;
    }
    return RunOnDatabase(target, text, where, params);
}

int clsRowSet::DeleteOnDatabase(const clsRowSet* target, const clsString& where) const {
    return RunOnDatabase(target, "delete from " + target->m_definition.TableName, where, {});
}

int clsRowSet::RunOnDatabase(const clsRowSet* target, clsString text, const clsString& whereText,
                             std::vector<clsString> params) const {
    qzodbc::clsOdbcDatabase* database = m_archive->FindDatabase(target->m_definition.DatabaseName);
    if (!database) return -1;
    // The rows a select would load: the table's filter first, as in memory.
    const clsString where = WithTableFilter(whereText, target->m_definition);
    if (!where.IsEmpty()) {
        clsString condition;
        std::vector<clsString> whereParams;
        if (!WhereToSql(where, target->m_definition, DialectOf(database->DbmsName), condition, whereParams)) {
            database->LastErrorText = "the where clause has no exact SQL form: " + where;
            return -1;
        }
        text += " where " + condition;
        params.insert(params.end(), whereParams.begin(), whereParams.end());
    }
    return RunOnDatabase(target, text, params);
}

int clsRowSet::RunOnDatabase(const clsRowSet* target, const clsString& text,
                             const std::vector<clsString>& params) const {
    qzodbc::clsOdbcDatabase* database = m_archive->FindDatabase(target->m_definition.DatabaseName);
    if (!database) return -1;
    return database->ExecuteCommit(text, params) ? 1 : -1;
}

}  // namespace orvalle
