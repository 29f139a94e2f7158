// clsArchivio: the record archive, an in-memory database of row sets whose
// users are expression parsers. Every row set it holds, stored tables and
// statement results alike, sits in one list whose index is its handle; the
// parser's table functions and scripts work through the handle operations.
// An archive has two users: the system user (index 0), with which every
// stored table is registered, and the current user (index 1), whose parser
// runs every statement and formula.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "orvalle/archive/archive_file.h"
#include "orvalle/archive/blob.h"
#include "orvalle/archive/clsrowset.h"
#include "orvalle/archive/clstabledefinition.h"
#include "orvalle/archive/paged_array.h"
#include "orvalle/parser/parser_owner.h"
#include "orvalle/parser/script_owner.h"
#include "torvbase/clscollection.h"
#include "torvbase/clscstrings.h"
#include "torvbase/clsfile.h"
#include "torvbase/clspcollection.h"
#include "torvbase/platform/heap_retention.h"

namespace qzodbc {
class clsOdbcDatabase;
}

namespace orvalle {

class clsUser;

using torvbase::clsCollection;
using torvbase::clsCStrings;

class clsArchivio : public clsParserOwner, public clsScriptOwner {
public:
    static constexpr int FormatVersion = 36;
    // Logging switches.
    static constexpr uint32_t LogStatements = 0x01;
    static constexpr uint32_t LogFormulas = 0x02;

    clsArchivio();
    clsArchivio(const clsArchivio&) = delete;
    clsArchivio& operator=(const clsArchivio&) = delete;
    ~clsArchivio() override;

    // Users -------------------------------------------------------------------
    bool ResetUsers();
    int AddUser();
    clsUser* SystemUser() const { return m_systemUser; }
    clsUser* CurrentUser() const { return m_currentUser; }
    int UserCount() const { return m_users.Count; }

    // Ids ------------------------------------------------------------------------
    // The largest id; once it is given, no new id is.
    static constexpr int MaxId = std::numeric_limits<int32_t>::max();
    // Raises the id counter and returns its new value; 0 once the range is used up.
    int NextId() { return m_idCounter < MaxId ? ++m_idCounter : 0; }
    int IdCounter() const { return m_idCounter; }
    bool IdsUsedUp() const { return m_idCounter >= MaxId; }
    // Raises the counter to id when id is greater (unsigned); an id beyond
    // the range uses it up.
    void RaiseIdCounter(uint32_t id) {
        if (id > static_cast<uint32_t>(m_idCounter))
            m_idCounter = id > static_cast<uint32_t>(MaxId) ? MaxId : static_cast<int>(id);
    }
    uint32_t ArchiveNumber() const { return m_archiveNumber; }
    const clsString& ArchiveNumberText() const { return m_archiveNumberText; }

    // Tables --------------------------------------------------------------------------
    // The table of that name (CR characters ignored): the current user's, then
    // the system user's. collection receives the collection searched last.
    clsRowSet* LookupTable(const clsString& name, clsCollection<clsRowSet>** collection = nullptr);
    clsRowSet* FindTable(const clsString& name) override { return LookupTable(name); }
    int RegisterTable(const clsString& name, clsRowSet* rows, int mode);
    bool CreateTable(const clsTableDefinition& definition);
    int ListTableNames(const clsUser* user, clsStrings& list) const;
    void ListTables(clsStrings& names) override;
    int SearchTables(const clsString& field, const clsStrings& values, clsStrings& names, clsCInts& hits,
                     int flags) override;
    clsString GetFolderPath(const clsString& table) override;
    // Databases (odbc_binding.cpp) ------------------------------------------------------------
    // The database entered under that name (case ignored), or null.
    qzodbc::clsOdbcDatabase* FindDatabase(const clsString& name) const;
    // Enters a connected database under a name. A non-empty table names a
    // stored table that is bound to it. The archive takes the database in
    // every case: when the entry fails (an empty or taken name, a database
    // that is not connected, a table that does not exist or is a result) it
    // is disconnected and deleted at once, and false comes back.
    bool AddDatabase(const clsString& name, std::unique_ptr<qzodbc::clsOdbcDatabase> database,
                     const clsString& table = clsString());

    // System tables (systemtables.cpp) ----------------------------------------------------
    void CreateSystemTables();
    bool BuildInsert(const clsString& table, const clsString& columns, const clsString& values);
    int InsertFolder(const clsString& name, int code, int parent);
    bool LoadVariables();
    void LoadVariables(clsParser& parser) override;

    // Statements and handles ----------------------------------------------------------------
    int Execute(const clsString& statement, int mode) override;
    int CountRows(const clsString& statement) override;
    bool ExecuteOnce(const clsString& statement);
    int QueryInt(const clsString& statement) override;
    bool CloseHandle(int handle) override;
    clsRowSet* GetRows(int handle) override;
    int GetRowCount(int handle) override;
    bool IsEof(int handle) override;
    int GetCurrentRow(int handle) override;
    int MoveFirst(int handle) override;
    int MoveNext(int handle) override;
    int MoveTo(int handle, int row) override;
    int AddRow(int handle) override;
    int InsertRow(int handle, int row) override;
    int GetFieldIndex(int handle, const clsString& name) override;
    clsString GetFieldText(int handle, int field) override;
    clsString GetFieldTextByName(int handle, const clsString& name) override;
    int GetFieldIntByName(int handle, const clsString& name);
    int SetRowVariables(int handle, const clsString& prefix) override;
    int FindRowInRange(int handle, const clsString& fieldA, const clsString& fieldB, const clsField* value);
    int FindRowInRange(int handle, const clsString& fieldA, const clsString& fieldB,
                       const clsString& value) override;
    int HandleCount() const { return m_rowSets.Count; }
    // Why the last statement failed: "no table X", "no column X", the
    // database's own message, ...; empty after a statement that worked.
    clsString StatementError() const override { return m_statementError; }
    // Records why the running statement fails (a later reason of the same
    // statement replaces it); returns -1.
    int RefuseStatement(const clsString& reason);

    // clsScriptOwner: a second handle on the rows of a result.
    int DuplicateHandle(int handle) override;

    // Formulas in the current user's parser ------------------------------------------------------
    // Computes the formula (in a pushed expression state when nested); the
    // parser's code, or -1 without a current user.
    int ComputeFormula(const clsString& formula, clsString& result, bool translate, bool nested);
    bool PushScope();
    void PopScope();
    // Binds the current scope of the current user to a row of a row set.
    void BindScope(clsRowSet* rows, int row);
    // Stores a text variable in the current scope of the current user.
    void SetScopeVariable(const clsString& name, const clsString& text);

    // Archive file (archive_file.cpp) ---------------------------------------------------------
    // Writes the archive whole under a new name beside the path, keeps an
    // existing file of the path under its backup name and puts the new one in
    // its place (a link there is replaced, never followed). False, with the
    // old file kept, when a write or the close failed, when the old file could
    // not be kept, or when something other than a file stands at the path.
    bool SaveAs(const clsString& path);
    // Writes the archive at its file path, leaving the file open.
    bool Save();
    const clsString& ArchiveFilePath() const { return m_filePath; }
    // The scrambler key of the file's texts and rows.
    int ArchiveKeySetting = DefaultArchiveKey;

    // Blob files (blob_files.cpp) ------------------------------------------------------------
    clsString BlobFileName(uint32_t id) const;
    void SetBlobFolder(const clsString& folder) { m_blobFolder = folder; }
    // rows: the blob's ZSYSBLOBS row set, its current row the blob's row.
    virtual bool SaveBlob(clsRowSet& rows, const clsBlob& blob);
    virtual bool LoadBlob(clsRowSet& rows, clsBlob& blob);
    virtual bool DeleteBlob(clsRowSet& rows);
    // The key of blobs whose CryptCode is not 0.
    clsString BlobKeySetting = DefaultBlobKey;

    // Log and flags ---------------------------------------------------------------------------
    bool LogsFormulas() const override { return (m_logging & LogFormulas) != 0; }
    void Log(const clsString& text) override;
    void SetModified() override { m_modified = 1; }
    bool IsModified() const { return m_modified != 0; }
    uint32_t& LoggingSwitches() { return m_logging; }
    const clsCStrings& LogLines() const { return m_log; }

private:
    friend class clsUser;
    int AppendRowSet(clsRowSet* rows);
    // Takes a new result row set as one of the current user's handles: the
    // handle, or -1 (the row set is then freed).
    int RegisterResult(clsRowSet* rows);
    // Runs a statement into a new result (null when it fails); result gets
    // the statement's value, with count the row count of its result, which a
    // select of one table held in memory counts without making its rows.
    clsRowSet* RunStatement(const clsString& statement, int mode, bool count, int& result);
    clsString BlobKeyText(int cryptCode) const;
    // Deletes every user; each closes its statement results on the way.
    void DeleteUsers();
    void DropTrailingEmptySlots();
    // The archive file's bytes into the open file.
    bool WriteArchive();
    // Keeps the file at the path under its backup name and renames written there.
    bool PutInPlace(const clsString& written);
    bool IsStoredTable(const clsRowSet* rows) const;
    // Gives a failed statement of that depth a reason when it named none.
    void ExplainFailure(int depth);

    // First, so that it outlives every row: the memory one statement frees
    // stays with the process for the next one (a result of 100,000 rows
    // would otherwise be handed back to the system and faulted in again
    // page by page), and is handed back when the last archive ends.
    const torvbase::platform::HeapRetention m_keepHeap;
    clsPCollection<clsRowSet> m_rowSets;
    clsCStrings m_log;
    int m_formatVersion = FormatVersion;
    int m_headerWord = 0;
    int m_saveCounter = 0;
    uint32_t m_archiveNumber = 0;
    clsString m_archiveNumberText;
    int m_idCounter = 0;
    clsString m_blobFolder;
    clsUser* m_systemUser = nullptr;
    clsPCollection<clsUser> m_users;
    clsFile m_file;
    unsigned char m_modified = 0;
    clsUser* m_currentUser = nullptr;
    clsString m_filePath;
    int m_saveWord = 0;
    int m_archiveKey = 0;
    uint32_t m_logging = 0;
    int m_scriptDepth = 0;
    clsTArray<unsigned int> m_pageArray{ArchivePageLength};
    struct Database;
    std::vector<Database> m_databases;
    int m_statementDepth = 0;  // statements running, nested ones counted
    int m_errorDepth = 0;      // the depth whose statement m_statementError explains
    clsString m_statementError;
};

}  // namespace orvalle
