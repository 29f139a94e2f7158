// Tables bound to ODBC databases: the archive's database list, selects
// rebuilt as SQL and loaded through the ODBC layer, and statements composed
// from the dialect with their values as parameters.
#include "orvalle/archive/odbc_binding.h"

#include <memory>

#include "orvalle/archive/clsrowset.h"

namespace orvalle {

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
    if (d.PassThrough) {
        text = m_statement;
    } else {
        clsString fields;
        d.GetFieldList(fields);
        text = "select " + fields + " from " + d.TableName;
        if (!where.IsEmpty()) text += " where " + where;
    }
    std::unique_ptr<qzodbc::clsOdbcSql> result(database->Query(text));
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

int clsRowSet::RunOnDatabase(const clsRowSet* target, const clsString& text,
                             const std::vector<clsString>& params) const {
    qzodbc::clsOdbcDatabase* database = m_archive->FindDatabase(target->m_definition.DatabaseName);
    if (!database) return -1;
    return database->ExecuteCommit(text, params) ? 1 : -1;
}

}  // namespace orvalle
