// Tables bound to ODBC databases: the archive's database list, selects
// rebuilt as SQL and loaded through the ODBC layer, and statements composed
// from the dialect with their values as parameters.
#include "orvalle/archive/odbc_binding.h"

#include <memory>

#include "orvalle/archive/clsrowset.h"
#include "orvalle/archive/sql_values.h"
#include "orvalle/archive/sqltext.h"
#include "orvalle/archive/where_sql.h"
#include "orvalle/fields/clsfield.h"
#include "torvbase/clsstring_ascii.h"

namespace orvalle {

namespace ascii = torvbase::ascii;

namespace {

// The select list of a bound table: number fields read through the check of
// what the field holds, so a value it cannot hold fails the select; text
// fields read the text that where clauses compare.
clsString CheckedFieldList(const clsTableDefinition& d, SqlDialect dialect) {
    clsString list;
    for (int k = 0; k < d.FieldCount(); ++k) {
        const char letter = d.FieldType(k);
        clsString value = letter == 'T' ? TextValue(d.FieldName(k), dialect) : HeldValue(d.FieldName(k), letter, dialect);
        if (value.IsEmpty()) value = d.FieldName(k);
        if (k > 0) list += ",";
        list += value;
    }
    return list;
}

bool IsFractional(char letter) { return letter == 'F' || letter == 'S' || letter == 'C'; }

// A number text as a field of that type holds it: a fraction read exactly,
// exponents included (the shortest text of 1000000 is 1e+06, which a field's
// own text reading takes for 1), everything else by its text.
void SetNumber(clsField& field, char letter, const clsString& text) {
    double value = 0;
    if (IsFractional(letter) && ReadExactDouble(text, value))
        field.SetDouble(value, 0);
    else
        field.SetText(text, 0);
}

// Stores a fetched value: doubles and currency exactly, everything else by its text.
void StoreValue(clsRow* row, int field, char letter, const qzodbc::clsOdbcColumn& column) {
    const clsString text = column.AsExactString();
    double value = 0;
    if (IsFractional(letter) && ReadExactDouble(text, value))
        row->SetFieldDouble(field, value, 0);
    else
        row->SetFieldText(field, text, 0);
}

// Why a bound table could not be read: the first stored value of a number
// field that the field cannot hold, with the column's name, then the
// database's own reason; the reason alone when no such value is found.
clsString UnreadableValue(qzodbc::clsOdbcDatabase& database, const clsTableDefinition& d, clsString reason) {
    const SqlDialect dialect = DialectOf(database.DbmsName);
    // A failed statement may have ended the transaction's use (PostgreSQL);
    // a read loses nothing by its rollback.
    if (!database.PendingChanges) database.Rollback();
    for (int k = 0; k < d.FieldCount(); ++k) {
        const char letter = d.FieldType(k);
        if (!IsCheckedNumber(letter)) continue;
        const clsString x = d.FieldName(k);
        const std::unique_ptr<qzodbc::clsOdbcSql> found(
            database.Query("select cast(" + x + " as text) from " + d.TableName + " where " + x +
                           " is not null and not (" + HoldsValue(x, letter, dialect) + ") limit 1"));
        if (!found || !found->Fetch() || !found->Column(0)) continue;
        clsString type;
        type.AppendByte(letter);
        return "cannot read column " + x + ": it holds " + found->Column(0)->AsString() +
               ", which a field of type " + type + " cannot hold (" + reason + ")";
    }
    return reason;
}

// Whether every row a change returned holds the numbers it wrote, each read
// as the program reads it; else the reason goes to the database's error text.
bool KeptWrittenNumbers(qzodbc::clsOdbcSql& result, const clsTableDefinition& d,
                        const std::vector<WrittenNumber>& written, qzodbc::clsOdbcDatabase& database) {
    for (size_t j = 0; j < written.size(); ++j) {
        const char letter = d.FieldType(written[j].field);
        qzodbc::clsOdbcColumn* column = result.Column(static_cast<int>(j));
        if (column && !written[j].value.IsEmpty() && IsFractional(letter)) column->ReadAsDouble();
    }
    while (result.Fetch()) {
        for (size_t j = 0; j < written.size(); ++j) {
            const WrittenNumber& w = written[j];
            const qzodbc::clsOdbcColumn* column = result.Column(static_cast<int>(j));
            const clsString held = column ? column->AsExactString() : clsString();
            const clsString name = d.FieldName(w.field);
            if (w.value.IsEmpty()) {
                if (!(held == "real")) continue;
                database.LastErrorText = "the real column " + name + " would round the integers computed for it";
                return false;
            }
            const char letter = d.FieldType(w.field);
            const std::unique_ptr<clsField> sent(CreateField(letter)), kept(CreateField(letter));
            SetNumber(*sent, letter, w.value == "NULL" ? clsString() : w.value);
            SetNumber(*kept, letter, held);
            if (sent->Compare(kept.get()) == 0) continue;
            database.LastErrorText = "the column " + name + " would hold " + kept->AsText(0) + " instead of " +
                                     sent->AsText(0) + "; nothing was changed";
            return false;
        }
    }
    if (result.AtEnd()) return true;
    database.LastErrorText = result.ErrorText;
    return false;
}

}  // namespace

qzodbc::clsOdbcDatabase* clsArchivio::FindDatabase(const clsString& name) const {
    if (name.IsEmpty()) return nullptr;
    for (const Database& d : m_databases) {
        if (d.name == name) return d.database.get();  // case ignored
    }
    return nullptr;
}

bool clsArchivio::AddDatabase(const clsString& name, std::unique_ptr<qzodbc::clsOdbcDatabase> database,
                              const clsString& table) {
    if (name.IsEmpty() || !database || !database->IsConnected() || FindDatabase(name)) return false;
    if (!table.IsEmpty()) {
        clsRowSet* rows = LookupTable(table);
        if (!rows || rows->IsResult()) return false;
        rows->Definition().DatabaseName = name;
    }
    m_databases.push_back(Database{name, std::move(database)});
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
        text = "select " + CheckedFieldList(d, DialectOf(database->DbmsName)) + " from " + d.TableName;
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
    if (!loaded) database->LastErrorText = UnreadableValue(*database, d, database->LastErrorText);
    const int fieldCount = d.FieldCount();
    // Fractional fields read doubles from every row, whatever type the driver
    // guessed for the column from its first one.
    for (int i = 0; loaded && i < fieldCount; ++i) {
        const int k = d.FindField(m_definition.FieldName(i));
        qzodbc::clsOdbcColumn* column = k >= 0 ? result->Column(k) : nullptr;
        const char letter = m_definition.FieldType(i);
        if (column && IsFractional(letter)) column->ReadAsDouble();
    }
    while (loaded && result->Fetch()) {
        clsRow* row = AddDataRow();
        if (!row) {
            loaded = false;
            break;
        }
        for (int i = 0; i < fieldCount; ++i) {
            const int k = d.FindField(m_definition.FieldName(i));
            qzodbc::clsOdbcColumn* column = k >= 0 ? result->Column(k) : nullptr;
            if (column) StoreValue(row, i, m_definition.FieldType(i), *column);
        }
    }
    // A fetch that failed (a value that cannot be read whole) fails the select.
    if (loaded && !result->AtEnd()) {
        const clsString reason = result->ErrorText;
        result.reset();
        database->LastErrorText = UnreadableValue(*database, d, reason);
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
    qzodbc::clsOdbcDatabase* database = m_archive->FindDatabase(d.DatabaseName);
    if (!database) return -1;
    std::vector<clsString> params;
    std::vector<WrittenNumber> written;
    clsString text = "update " + d.TableName + " set ";
    for (size_t i = 0; i < assignments.size(); ++i) {
        const int field = d.FindField(assignments[i].name);
        clsString value;
        if (field < 0 || !ValueToSql(assignments[i].formula, d, field, DialectOf(database->DbmsName), value, params)) {
            database->LastErrorText = "the database would not compute this value as the program does: " +
                                      assignments[i].formula;
            return -1;
        }
        if (IsCheckedNumber(d.FieldType(field))) written.push_back({field, IsPlainNumber(value) ? value : clsString()});
        text += (i ? ", " : "") + d.FieldName(field) + " = " + value;
    }
    return RunOnDatabase(target, text, where, params, written);
}

int clsRowSet::DeleteOnDatabase(const clsRowSet* target, const clsString& where) const {
    return RunOnDatabase(target, "delete from " + target->m_definition.TableName, where, {}, {});
}

int clsRowSet::RunOnDatabase(const clsRowSet* target, clsString text, const clsString& whereText,
                             std::vector<clsString> params, const std::vector<WrittenNumber>& written) const {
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
    return RunOnDatabase(target, text, params, written);
}

int clsRowSet::RunOnDatabase(const clsRowSet* target, const clsString& text, const std::vector<clsString>& params,
                             const std::vector<WrittenNumber>& written) const {
    const clsTableDefinition& d = target->m_definition;
    qzodbc::clsOdbcDatabase* database = m_archive->FindDatabase(d.DatabaseName);
    if (!database) return -1;
    if (written.empty() || DialectOf(database->DbmsName) != SqlDialect::Postgres)
        return database->ExecuteCommit(text, params) ? 1 : -1;
    clsString returning;
    for (const WrittenNumber& w : written) {
        if (!returning.IsEmpty()) returning += ", ";
        // Integer arithmetic is exact in every number column but a real one.
        returning += w.value.IsEmpty() ? "cast(pg_typeof(" + d.FieldName(w.field) + ") as text)"
                                       : HeldValue(d.FieldName(w.field), d.FieldType(w.field), SqlDialect::Postgres);
    }
    const auto kept = [&](qzodbc::clsOdbcSql& result) { return KeptWrittenNumbers(result, d, written, *database); };
    return database->ExecuteChecked(text + " returning " + returning, params, kept) ? 1 : -1;
}

}  // namespace orvalle
