// Tables bound to ODBC databases: the archive's database list, selects
// rebuilt as SQL and loaded through the ODBC layer, and statements composed
// from the dialect with their values as parameters.
#include "orvalle/archive/odbc_binding.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "orvalle/archive/clsrowset.h"
#include "orvalle/archive/sql_values.h"
#include "orvalle/archive/sqltext.h"
#include "orvalle/archive/where_sql.h"
#include "orvalle/fields/clsfield.h"
#include "torvbase/clsstring_ascii.h"
#include "torvbase/text.h"

namespace orvalle {

namespace ascii = torvbase::ascii;

namespace {

// The select list of a bound table: number fields read the exact text of
// each cell, which ReadCell reads or refuses; text fields read the text that
// where clauses compare.
clsString CellList(const clsTableDefinition& d, SqlDialect dialect) {
    clsString list;
    for (int k = 0; k < d.FieldCount(); ++k) {
        const char letter = d.FieldType(k);
        clsString value = letter == 'T'             ? TextValue(d.FieldName(k), dialect)
                          : IsCheckedNumber(letter) ? CellValue(d.FieldName(k), dialect)
                                                    : d.FieldName(k);
        if (k > 0) list += ",";
        list += value;
    }
    return list;
}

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

// Why a number field cannot read a cell.
clsString CannotHold(const clsString& name, const clsString& shown, char letter) {
    clsString type;
    type.AppendByte(letter);
    return "cannot read column " + name + ": it holds " + shown + ", which a field of type " + type + " cannot hold";
}

// Stores the cell CellValue selected into a number field; false with the
// reason when the field cannot hold it. NULL leaves the field's 0.
bool StoreCell(clsRow* row, int field, char letter, const clsString& name, const qzodbc::clsOdbcColumn& column,
               SqlDialect dialect, clsString& reason) {
    if (column.Indicator == SQL_NULL_DATA) return true;
    CellNumber number;
    clsString shown;
    if (!ReadCell(column.AsString(), letter, dialect, number, shown)) {
        reason = CannotHold(name, shown, letter);
        return false;
    }
    if (number.isDouble)
        row->SetFieldDouble(field, number.number, 0);
    else
        row->SetFieldText(field, number.text, 0);
    return true;
}

// The value of a field as a text that names it exactly.
clsString ExactText(const clsField& field, char letter) {
    return letter == 'F' || letter == 'S' ? torvbase::text::ShortestDouble(HeldDouble(field)) : field.AsText(0);
}

// Stores a fetched value of a statement of the database's own: doubles and
// currency exactly, everything else by its text.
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

// Whether a column would hold the number written into it, read as a field
// of that type reads it; else the reason goes to the database's error text.
bool KeepsNumber(const clsString& name, char letter, const clsString& sent, const clsString& cell, SqlDialect dialect,
                 qzodbc::clsOdbcDatabase& database) {
    CellNumber number;
    clsString shown;
    if (!ReadCell(cell, letter, dialect, number, shown)) {
        database.LastErrorText = CannotHold(name, shown, letter) + "; nothing was changed";
        return false;
    }
    const std::unique_ptr<clsField> wrote(CreateField(letter)), kept(CreateField(letter));
    SetNumber(*wrote, letter, sent);
    if (number.isDouble)
        kept->SetDouble(number.number, 0);
    else
        kept->SetText(number.text, 0);
    if (wrote->Compare(kept.get()) == 0) return true;
    database.LastErrorText = "the column " + name + " would hold " + ExactText(*kept, letter) + " instead of " +
                             ExactText(*wrote, letter) + "; nothing was changed";
    return false;
}

// Whether every row a change returned holds the numbers it wrote; a change
// that matched no row returns none.
bool KeptWrittenNumbers(qzodbc::clsOdbcSql& result, const clsTableDefinition& d,
                        const std::vector<WrittenNumber>& written, qzodbc::clsOdbcDatabase& database) {
    if (result.ColumnCount() == 0) return true;
    for (int j = 0; j < result.ColumnCount(); ++j) result.Column(j)->ReadAsText();
    while (result.Fetch()) {
        for (size_t j = 0; j < written.size(); ++j) {
            const WrittenNumber& w = written[j];
            const qzodbc::clsOdbcColumn* column = result.Column(static_cast<int>(j));
            const clsString held = column ? column->AsString() : clsString();
            const clsString name = d.FieldName(w.field);
            if (w.value.IsEmpty()) {
                if (!(held == "real")) continue;
                database.LastErrorText = "the real column " + name + " would round the integers computed for it";
                return false;
            }
            if (w.value == "NULL" || !column || column->Indicator == SQL_NULL_DATA) continue;
            if (!KeepsNumber(name, d.FieldType(w.field), w.value, held, SqlDialect::Postgres, database)) return false;
        }
    }
    if (result.AtEnd()) return true;
    database.LastErrorText = result.ErrorText;
    return false;
}

// SQLite's affinity of a declared column type.
enum class Affinity { Integer,
                      Text,
                      Blob,
                      Real,
                      Numeric };

Affinity AffinityOf(const clsString& declared) {
    const std::string type = torvbase::text::ToLower(torvbase::text::View(declared));
    const auto has = [&type](const char* part) { return type.find(part) != std::string::npos; };
    if (has("int")) return Affinity::Integer;
    if (has("char") || has("clob") || has("text")) return Affinity::Text;
    if (type.empty() || has("blob")) return Affinity::Blob;
    if (has("real") || has("floa") || has("doub")) return Affinity::Real;
    return Affinity::Numeric;
}

// The cell SQLite makes of a number written into a column of that affinity,
// as CellValue reads it: a text column keeps a double as its text of 15
// digits, a real column an integer as a double.
clsString StoredCell(const clsString& number, Affinity affinity) {
    int64_t whole = 0;
    const std::string_view t = torvbase::text::View(number);
    const bool integer = std::from_chars(t.data(), t.data() + t.size(), whole).ptr == t.data() + t.size();
    double value = 0;
    if (integer || !ReadExactDouble(number, value)) {
        if (affinity != Affinity::Real || !integer || (whole >= -(int64_t{1} << 53) && whole <= int64_t{1} << 53)) return number;
        return torvbase::text::ShortestDouble(static_cast<double>(whole));
    }
    if (affinity != Affinity::Text) return number;
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", value);
    double back = 0;
    return ReadExactDouble(clsString(text), back) ? torvbase::text::ShortestDouble(back) : clsString(text);
}

// Whether SQLite's columns keep each number written as it was written, told
// from their declared types before anything is written.
bool SqliteKeepsNumbers(qzodbc::clsOdbcDatabase& database, const clsTableDefinition& d,
                        const std::vector<WrittenNumber>& written) {
    std::unique_ptr<qzodbc::clsOdbcSql> types(database.Query("select name, type from pragma_table_info(?)", {d.TableName}));
    if (!types) return false;
    std::vector<std::pair<clsString, clsString>> declared;
    while (types->Fetch()) declared.emplace_back(types->Column(0)->AsString(), types->Column(1)->AsString());
    types.reset();
    for (const WrittenNumber& w : written) {
        if (w.value.IsEmpty() || w.value == "NULL") continue;
        const clsString name = d.FieldName(w.field);
        clsString type;
        for (const auto& [column, columnType] : declared) {
            if (column == name) type = columnType;  // case ignored
        }
        const clsString cell = StoredCell(w.value, AffinityOf(type));
        if (!KeepsNumber(name, d.FieldType(w.field), w.value, cell, SqlDialect::Standard, database)) return false;
    }
    return true;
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
        text = "select " + CellList(d, DialectOf(database->DbmsName)) + " from " + d.TableName;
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
    const SqlDialect dialect = DialectOf(database->DbmsName);
    // The database's own statement: fractional fields read doubles from every
    // row, whatever type the driver guessed for the column from its first one.
    // Else number fields read the text of each cell, whatever type the
    // driver gives the column (SQLite's takes a number text for a double).
    for (int i = 0; loaded && i < fieldCount; ++i) {
        const int k = d.FindField(m_definition.FieldName(i));
        qzodbc::clsOdbcColumn* column = k >= 0 ? result->Column(k) : nullptr;
        const char letter = m_definition.FieldType(i);
        if (!column) continue;
        if (d.PassThrough && IsFractional(letter)) column->ReadAsDouble();
        if (!d.PassThrough && IsCheckedNumber(letter)) column->ReadAsText();
    }
    clsString reason;
    while (loaded && result->Fetch()) {
        clsRow* row = AddDataRow();
        if (!row) {
            loaded = false;
            break;
        }
        for (int i = 0; loaded && i < fieldCount; ++i) {
            const int k = d.FindField(m_definition.FieldName(i));
            qzodbc::clsOdbcColumn* column = k >= 0 ? result->Column(k) : nullptr;
            const char letter = m_definition.FieldType(i);
            if (!column) continue;
            if (d.PassThrough || !IsCheckedNumber(letter))
                StoreValue(row, i, letter, *column);
            else
                loaded = StoreCell(row, i, letter, m_definition.FieldName(i), *column, dialect, reason);
        }
    }
    if (!reason.IsEmpty()) {
        database->LastErrorText = reason;
    } else if (loaded && !result->AtEnd()) {
        // A fetch that failed (a value that cannot be read whole) fails the select.
        const clsString failure = result->ErrorText;
        result.reset();
        database->LastErrorText = UnreadableValue(*database, d, failure);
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
        // A number is stored as memory stores it: the text its formula
        // computes (ten decimals), which the field then reads.
        clsString formula = assignments[i].formula, computed;
        double number = 0;
        if (field >= 0 && IsCheckedNumber(d.FieldType(field)) && ReadExactDouble(torvbase::text::Trimmed(formula), number) &&
            m_archive->ComputeFormula(formula, computed, true, true) == 0)
            formula = computed;
        if (field >= 0 && !ValueReadsBack(formula, d.FieldType(field))) {
            database->LastErrorText = "the column " + d.FieldName(field) + " would hold " + assignments[i].formula +
                                      ", which its field could not read back; nothing was changed";
            return -1;
        }
        if (field < 0 || !ValueToSql(formula, d, field, DialectOf(database->DbmsName), value, params)) {
            database->LastErrorText = "the database would not compute this value as the program does: " +
                                      assignments[i].formula;
            return -1;
        }
        clsString plain;
        if (IsCheckedNumber(d.FieldType(field))) written.push_back({field, IsPlainNumber(value, &plain) ? plain : clsString()});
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
    if (written.empty()) return database->ExecuteCommit(text, params) ? 1 : -1;
    if (DialectOf(database->DbmsName) != SqlDialect::Postgres) {
        if (!SqliteKeepsNumbers(*database, d, written)) {
            database->Rollback();
            return -1;
        }
        return database->ExecuteCommit(text, params) ? 1 : -1;
    }
    clsString returning;
    for (const WrittenNumber& w : written) {
        if (!returning.IsEmpty()) returning += ", ";
        // Integer arithmetic is exact in every number column but a real one.
        returning += w.value.IsEmpty() ? "cast(pg_typeof(" + d.FieldName(w.field) + ") as text)"
                                       : CellValue(d.FieldName(w.field), SqlDialect::Postgres);
    }
    const auto kept = [&](qzodbc::clsOdbcSql& result) { return KeptWrittenNumbers(result, d, written, *database); };
    return database->ExecuteChecked(text + " returning " + returning, params, kept) ? 1 : -1;
}

}  // namespace orvalle
