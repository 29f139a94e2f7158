// clsRowSet: a table of the archive, or the result of a statement. A stored
// table holds rows that own their values; a result (clsSqlRowSet) holds, as a
// rule, references to rows of the table it was selected from, its master, and
// maps its columns onto the master's fields. Every row set has a cursor (-1
// before the first row, -2 past the last) and an embedded table definition.
#pragma once

#include <cstdint>
#include <vector>

#include "orvalle/archive/clsrow.h"
#include "orvalle/archive/clstabledefinition.h"
#include "orvalle/archive/whereprogram.h"
#include "orvalle/parser/parser_owner.h"
#include "torvbase/clscollection.h"
#include "torvbase/clscstrings.h"
#include "torvbase/clspcollection.h"

namespace orvalle {

namespace sql {
struct Assignment;
}
struct WrittenNumber;
using torvbase::clsCollection;
}  // namespace orvalle

namespace orvalle {

class clsArchivio;
class clsSqlRowSet;

// A link of a detail table to a field of a master handle's current row.
struct clsMaster {
    int MasterHandle = -1;
    clsString MasterField;
    clsString LocalField;
};

// A lookup described by one descriptor item: a link to a key and a
// description field of another table, or a fixed list of values.
struct clsLinkedField {
    clsLinkedField(clsRowSet* owner, const clsString& item);
    clsRowSet* Owner = nullptr;
    unsigned char Flag = 0;
    clsString FieldName;
    clsString TableName;
    clsString KeyField;
    clsString KeyCondition;
    clsString DescriptionField;
    clsString ValueList;
    clsStrings Entries;
};

// The number of clsSqlRowSet objects alive.
extern int SqlRowSetCount;

class clsRowSet : public clsParserRows {
public:
    explicit clsRowSet(clsArchivio* archive);
    clsRowSet(const clsRowSet&) = delete;
    clsRowSet& operator=(const clsRowSet&) = delete;
    ~clsRowSet() override;

    // Deletes every row, forgets the master and the maps, empties the
    // definition; current row -1.
    void Clear();

    // Rows --------------------------------------------------------------------
    int RowCount() const { return m_rows.Count; }
    clsRow* RowAt(int row) const {
        const int at = row == CurrentRow ? m_current : row;
        PrefetchRowsAhead(m_rows.Items, m_rows.Count, at);
        return m_rows.GetAt(at);
    }
    int AddRow();
    clsRow* AddDataRow();
    clsRow* AddRootDataRow();
    int AddRowReference(clsRow* target);
    bool SetAutoNumber(clsRow* row, bool next);
    int MoveRow(int from, int to);
    bool DeleteRow(int row);

    // Cursor ----------------------------------------------------------------------
    bool IsEof() const override { return m_current == PastLastRow || m_rows.Count == 0; }
    int MoveNext() override;
    int MoveFirst() override;
    int GetCurrentRow() const override { return m_current; }
    void SetCurrentRow(int row) { m_current = row; }

    // Fields --------------------------------------------------------------------------
    int GetFieldIndex(const clsString& name) const { return m_definition.FindField(name); }
    char GetFieldType(int field) const { return m_definition.FieldType(field); }
    int ElementIndex(int field) const { return m_elements.GetAt(field); }
    clsString FieldText(int field, int row = CurrentRow) const;
    clsString GetFieldTextByName(const clsString& name) const;
    int GetFieldInt(int field, int row, int elementIndex) const;
    int SetFieldText(int field, const clsString& text);
    int FindRowByInt(int field, int value);
    bool SearchRows(const clsString& fieldName, const clsStrings& values, clsCInts& hits, int flags);

    // Order and definition ---------------------------------------------------------------
    bool OrderBy(const clsString& list);
    int CompareRows(const clsRow* a, const clsRow* b) const;
    bool ApplyDefinition(const clsTableDefinition& source);
    int AddColumn(const clsString& name, char type);
    void BuildLinkedFields();
    clsString GetRootDescriptors() const;

    // Statements (sql_select.cpp, sql_modify.cpp, sql_filter.cpp) -------------------------------
    int ParseSelect(const clsString& statement, bool deleteRows, bool firstOnly);
    // The row count that ParseSelect (all rows) leaves, found without making
    // the result's rows where the statement reads one table held in memory;
    // -1 when the statement fails.
    int CountSelect(const clsString& statement);
    int RunSelect(const clsString& selectList, const clsString& fromText, const clsString& whereText,
                  const clsString& orderText, bool deleteRows, bool firstOnly);
    int JoinTable(int type, const clsString& selectList, const std::vector<clsString>& left,
                  const std::vector<clsString>& right, const clsString& table);
    bool ExecuteOnDatabase(const clsString& statement, int wordIndex);
    int ParseInsert(const clsString& statement);
    int InsertValues(const clsString& table, const clsString& columns, const clsString& values);
    int ParseUpdate(const clsString& statement);
    int ParseDelete(const clsString& statement);
    bool FilterRows(const clsString& where, bool deleteRows, bool firstOnly, bool self);
    int SetRowVariables(const clsString& prefix, int row);
    int AnyRowMatchesFormula(const clsString& formula);

    // Parts ------------------------------------------------------------------------------
    clsArchivio* GetArchive() const { return m_archive; }
    clsRowSet* GetMaster() const { return m_master; }
    void SetMaster(clsRowSet* master) { m_master = master; }
    clsRowSet* GetRoot();
    // Writes the table record of the archive file; false, nothing written, for
    // a row set without a table name or when a write fails.
    bool WriteToFile(torvbase::clsFile* file, int key, bool withoutRows) const;

    const clsTableDefinition& Definition() const { return m_definition; }
    clsTableDefinition& Definition() { return m_definition; }
    const clsCInts& ColumnMap() const { return m_columnMap; }
    const clsString& Statement() const { return m_statement; }
    int GetId() const { return m_id; }
    int GetHandle() const { return m_handle; }
    void SetHandle(int handle) { m_handle = handle; }
    clsPCollection<clsMaster>& MasterLinks() { return m_masterLinks; }
    const clsCollection<clsLinkedField>& LinkedFields() const { return m_linkedFields; }
    virtual bool IsResult() const { return false; }
    // A copy of a result: the same master and columns, references to the
    // same rows (own rows copied).
    void CopyResultFrom(const clsRowSet& other);

    // clsParserRows ----------------------------------------------------------------------------
    clsString GetRowsName() const override { return m_definition.TableName; }
    int GetFieldCount() const override { return m_definition.FieldCount(); }
    clsString GetFieldName(int field) const override { return m_definition.FieldName(field); }
    int FindField(const clsString& name) const override { return m_definition.FindField(name); }
    clsString GetFieldText(int row, int field) const override { return FieldText(field, row); }
    int GetFieldInt(int row, int field) const override { return GetFieldInt(field, row, -1); }
    bool SetFieldText(int row, int field, const clsString& text) override;
    clsString GetFieldList() const override;
    clsString GetLookupFieldList() const override { return m_definition.LookupFields; }
    bool AnyRowMatches(clsParser& parser, const clsString& formula) override;

private:
    friend class clsArchivio;
    clsRow* NewDataRow(bool autoNumber);
    // The keys of an order list (k+1 ascending, -(k+1) descending); false
    // for a name the definition lacks.
    bool ReadOrderList(const clsString& list, std::vector<int>& keys) const;
    // The rows of the table a join adds, sorted by its right key fields
    // (statement: their select): with direct, the table's own rows (held in
    // taken), else references of the joined select. False when the select fails.
    bool SelectJoinedRows(const clsString& statement, bool direct, clsSqlRowSet& joined,
                          std::vector<clsRow*>& taken, std::vector<int>& rightOrder, std::vector<clsRow*>& rightRows);
    // The master's field that result field f shows (the reference rule).
    int MapField(int f) const;
    // A row that a select takes: a reference to it, or, while a select
    // collects rows, the row itself, held as a reference holds it; while a
    // select counts, only one more row.
    void TakeRow(clsRow* row);
    // Deletes a row of this set, or leaves it to the references that still
    // hold it (it is then marked deleted).
    static void ReleaseRow(clsRow* row);
    bool RunWhere(const WhereProgram& program, bool deleteRows, bool firstOnly, bool self, clsRowSet* source);
    // The where text with the table's filter formula put before it, when its filter is on.
    clsString WithTableFilter(const clsString& where, const clsTableDefinition& definition) const;
    // The counting select of a stored table: the rows the where text takes.
    int CountWhere(const clsString& whereText, const clsString& orderText, bool firstOnly);
    // Loads the rows of a table bound to a database into this result.
    bool SelectThroughDatabase(const clsString& where, const clsRowSet* source);
    // Runs a statement composed from the dialect on the target's database,
    // its values bound as parameters, the numbers it writes checked where the
    // database may round them: 1 on success, else -1.
    int RunOnDatabase(const clsRowSet* target, const clsString& text, const std::vector<clsString>& params,
                      const std::vector<WrittenNumber>& written) const;
    // The same with a where clause of the dialect, translated (odbc_binding.cpp).
    int RunOnDatabase(const clsRowSet* target, clsString text, const clsString& where, std::vector<clsString> params,
                      const std::vector<WrittenNumber>& written) const;
    int UpdateOnDatabase(const clsRowSet* target, const std::vector<sql::Assignment>& assignments,
                         const clsString& where) const;
    int DeleteOnDatabase(const clsRowSet* target, const clsString& where) const;
    int RunUpdate(const clsString& table, const clsString& assignments, const clsString& where);

    clsPCollection<clsRow> m_rows;
    clsCInts m_sortKeys;
    clsCInts m_columnMap;
    clsCInts m_elements;
    int m_current = BeforeFirstRow;
    clsArchivio* m_archive = nullptr;
    clsRowSet* m_master = nullptr;
    clsString m_statement;
    clsString m_spare;
    clsPCollection<clsMaster> m_masterLinks;
    clsPCollection<clsRowSet> m_details;
    clsString m_linkText;
    clsCollection<clsLinkedField> m_linkedFields;
    int m_id = 0;
    unsigned char m_bound = 0;
    clsTableDefinition m_definition;
    int m_handle = -1;
    std::vector<clsRow*>* m_taken = nullptr;  // where a select collects its rows
    bool m_countOnly = false;                 // a select of one stored table only counts
    int* m_counted = nullptr;                 // where such a select counts its rows
};

class clsSqlRowSet : public clsRowSet {
public:
    explicit clsSqlRowSet(clsArchivio* archive) : clsRowSet(archive) { ++SqlRowSetCount; }
    ~clsSqlRowSet() override { --SqlRowSetCount; }
    bool IsResult() const override { return true; }
};

}  // namespace orvalle
