/*
 * Manages an archive's users, tables and query results, and runs statements against them.
 * Registered row sets, tables and results alike, sit in m_rowSets, and their index there is the
 * handle callers hold. Execute has RunStatement parse the text into a new row set, then
 * RegisterResult gives it a handle and notes it with the current user. The cursor and field
 * methods resolve that handle through GetRows, and CloseHandle frees the result but refuses stored
 * tables. Most work goes through m_currentUser, so one must exist first; table lookups fall back
 * on the system user.
 */
#include "orvalle/archive/clsarchivio.h"

#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "orvalle/archive/clsuser.h"
#include "orvalle/archive/odbc_binding.h"
#include "orvalle/archive/sqltext.h"
#include "orvalle/parser/parservalue.h"
#include "orvalle/parser/variabili.h"
#include "torvbase/clsstring_ascii.h"
#include "torvbase/random.h"

namespace orvalle {

clsArchivio::clsArchivio() {
    torvbase::SeedRandomState();
    const unsigned int r1 = static_cast<unsigned int>(std::rand());
    const unsigned int r2 = static_cast<unsigned int>(std::rand());
    // The first number fills the upper half and the second is mixed in: 1 and 5 give 0x00010005.
    // The hex text of the number begins the blob file names.
    m_archiveNumber = (r1 << 16) ^ r2;
    m_archiveNumberText.AssignHex8(m_archiveNumber);
    m_idCounter = 1;
    // Users come before tables: CreateTable looks names up through the current user and registers
    // the table with the system user.
    ResetUsers();
    CreateSystemTables();
}

clsArchivio::~clsArchivio() {
    // Users go while m_rowSets is still whole, because deleting a user closes results through
    // their handles.
    m_file.Close();
    DeleteUsers();
    m_log.Clear(false);
    // Results before tables: a result's rows refer to table rows.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < m_rowSets.Count; ++i) {
            clsRowSet* rows = m_rowSets.Items[i];
            if (rows && rows->IsResult() == (pass == 0)) {
                // The slot is emptied before the delete, so a lookup of this handle meanwhile
                // finds null and not a half-destroyed row set.
                m_rowSets.Items[i] = nullptr;
                delete rows;
            }
        }
    }
    m_rowSets.Clear(false);
}

// Users -------------------------------------------------------------------------------

void clsArchivio::DeleteUsers() {
    // Walk a copy of the list: each user, made current, closes its results.
    std::vector<clsUser*> users;
    for (int i = 0; i < m_users.Count; ++i) users.push_back(m_users.Items[i]);
    for (int i = 0; i < m_users.Count; ++i) m_users.Items[i] = nullptr;
    m_users.Clear(false);
    m_systemUser = nullptr;
    for (clsUser* user : users) {
        // CloseHandle strikes handles from the current user's list, so the user being deleted has
        // to be the current one.
        m_currentUser = user;
        delete user;
    }
    m_currentUser = nullptr;
}

// Leaves two users: the first is the system user, the second ends up current because AddUser makes
// the new user current.
bool clsArchivio::ResetUsers() {
    DeleteUsers();
    m_modified = 0;
    const int first = AddUser();
    m_systemUser = m_users.GetAt(first);
    AddUser();
    return true;
}

int clsArchivio::AddUser() {
    // The count before the add is the index the user gets when it is appended.
    auto* user = new clsUser(this, m_users.Count);
    // LoadVariables is given no user, so the new one has to be current before the call. If the
    // list then refuses it, the last listed user becomes current.
    m_currentUser = user;
    LoadVariables();
    const int index = m_users.Add(user);
    if (index < 0) {
        m_currentUser = m_users.GetAt(m_users.Count - 1);
        delete user;
    }
    return index;
}

// Tables ------------------------------------------------------------------------------

clsRowSet* clsArchivio::LookupTable(const clsString& name, clsCollection<clsRowSet>** collection) {
    // The current user's tables are searched first, so a table there hides a system table of the
    // same name. When collection is given, it ends as the list searched last, even if nothing was
    // found; an empty name leaves it untouched.
    clsString key(name);
    key.RemoveChar('\r');
    if (key.IsEmpty() || !m_currentUser) return nullptr;
    const auto search = [&](clsUser* user) -> clsRowSet* {
        clsCollection<clsRowSet>& tables = user->Tables();
        // Sorted on demand, just before the search by name.
        if (!tables.IsSorted()) tables.Sort();
        const int at = tables.IndexOfString(key);
        if (collection) *collection = &tables;
        return at < 0 ? nullptr : tables.GetItemAt(at);
    };
    clsRowSet* found = search(m_currentUser);
    if (found) return found;
    if (m_systemUser && m_systemUser != m_currentUser) return search(m_systemUser);
    return nullptr;
}

int clsArchivio::RegisterTable(const clsString& name, clsRowSet* rows, int mode) {
    // Mode 2 registers with the current user, other modes with the system user; CreateTable passes
    // 4.
    clsUser* user = mode == 2 ? m_currentUser : m_systemUser;
    if (!user || !rows) return -1;
    clsCollection<clsRowSet>& tables = user->Tables();
    if (tables.IndexOfString(name) < 0 && tables.Add(name, rows, true) < 0) return -1;
    const int handle = AppendRowSet(rows);
    if (handle >= 0) rows->SetHandle(handle);
    return handle;
}

bool clsArchivio::CreateTable(const clsTableDefinition& definition) {
    m_modified = 1;
    if (definition.TableName.IsEmpty() || !definition.IsConsistent()) return false;
    // This also looks through the current user's tables, so a new system table cannot start out
    // hidden behind one of them.
    if (LookupTable(definition.TableName)) return false;
    auto* rows = new clsRowSet(this);
    // Until registration succeeds the row set belongs to this method; afterwards m_rowSets holds
    // it and the destructor frees it.
    if (RegisterTable(definition.TableName, rows, 4) < 0) {
        delete rows;
        return false;
    }
    return rows->ApplyDefinition(definition);
}

// Adds to what the list already holds and returns the list's total, not the number of names added
// here. A null user adds nothing.
int clsArchivio::ListTableNames(const clsUser* user, clsStrings& list) const {
    if (user) {
        const clsCollection<clsRowSet>& tables = user->Tables();
        for (int i = 0; i < tables.GetCount(); ++i) {
            if (!tables.GetNodeAt(i)) continue;
            const clsString name = tables.GetKeyText(i);
            list.Add(name, new clsString(name));
        }
    }
    return list.GetCount();
}

void clsArchivio::ListTables(clsStrings& names) {
    ListTableNames(m_currentUser, names);
    if (m_systemUser && m_systemUser != m_currentUser) ListTableNames(m_systemUser, names);
}

int clsArchivio::SearchTables(const clsString& field, const clsStrings& values, clsStrings& names, clsCInts& hits,
                              int flags) {
    if (!m_systemUser) return names.GetCount();
    clsCollection<clsRowSet>& tables = m_systemUser->Tables();
    for (int i = 0; i < tables.GetCount(); ++i) {
        clsRowSet* rows = tables.GetItemAt(i);
        if (!rows) continue;
        // hits is one flat list in which each matching table puts its number of hits, then the
        // hits themselves. Two tables with hits 3, 7 and 0 give 2, 3, 7, 1, 0, so a reader must
        // step over whole groups.
        clsCInts found;
        if (rows->SearchRows(field, values, found, flags) && found.Count > 0) {
            const clsString name = tables.GetKeyText(i);
            names.Add(name, new clsString(name));
            hits.Add(found.Count);
            for (int k = 0; k < found.Count; ++k) hits.Add(found.GetAt(k));
        }
    }
    return names.GetCount();
}

// Statements ------------------------------------------------------------------------------

int clsArchivio::AppendRowSet(clsRowSet* rows) { return m_rowSets.Add(rows); }

// Takes ownership of rows: on failure they are already deleted and the caller must not touch them.
// A current user is required; Execute has one because RunStatement fails without it, and
// DuplicateHandle checks.
int clsArchivio::RegisterResult(clsRowSet* rows) {
    const int handle = AppendRowSet(rows);
    if (handle < 0) {
        delete rows;
        return -1;
    }
    rows->SetHandle(handle);
    if (m_currentUser->OpenHandles().Add(handle) < 0) {
        // Already registered by now, so CloseHandle does the freeing and empties the slot.
        CloseHandle(handle);
        return -1;
    }
    return handle;
}

// Handles are indexes, so an empty slot in the middle must stay or later handles would shift. With
// slots A, empty, C, closing C brings the count down to 1.
void clsArchivio::DropTrailingEmptySlots() {
    while (m_rowSets.Count > 0 && !m_rowSets.Items[m_rowSets.Count - 1]) --m_rowSets.Count;
}

bool clsArchivio::IsStoredTable(const clsRowSet* rows) const { return rows && !rows->IsResult(); }

// A successful insert, update or delete also yields a handle that has to be closed, and so does an
// empty statement.
int clsArchivio::Execute(const clsString& statement, int mode) {
    int result = 0;
    clsRowSet* rows = RunStatement(statement, mode, false, result);
    return rows ? RegisterResult(rows) : -1;
}

int clsArchivio::CountRows(const clsString& statement) {
    int result = 0;
    // The row set gets no handle and is freed on return. A statement other than a select is still
    // carried out, and its rows are counted.
    std::unique_ptr<clsRowSet> rows(RunStatement(statement, 0, true, result));
    return rows ? result : -1;
}

// The depth is stored with the reason so that ExplainFailure can tell a reason given at its own
// level from one left by a nested statement.
int clsArchivio::RefuseStatement(const clsString& reason) {
    m_statementError = reason;
    m_errorDepth = m_statementDepth;
    return -1;
}

// The reason of a statement that failed without naming one: what a database
// said, else that the text is not a statement of the dialect.
void clsArchivio::ExplainFailure(int depth) {
    // A reason set at depth 2 does not stand for a failure at depth 1: the outer statement then
    // gets the database's text or the general one.
    if (m_errorDepth == depth && !m_statementError.IsEmpty()) return;
    m_statementError = "cannot read the statement";
    for (const Database& d : m_databases) {
        if (!d.database->LastErrorText.IsEmpty()) {
            // One line, as the error texts that show it are.
            m_statementError = d.database->LastErrorText.Replaced("\r\n", " ").Replaced("\n", " ").Replaced("\r", " ");
            break;
        }
    }
    m_errorDepth = depth;
}

clsRowSet* clsArchivio::RunStatement(const clsString& statement, int mode, bool count, int& result) {
    if (m_logging & LogStatements) Log(statement);
    m_statementError.Clear();
    if (!m_currentUser) {
        m_statementError = "no current user";
        return nullptr;
    }
    // Only the outermost statement clears the database errors; a nested one would wipe what the
    // outer may still have to report.
    if (m_statementDepth == 0) {
        for (const Database& d : m_databases) d.database->LastErrorText.Clear();
    }
    const int depth = ++m_statementDepth;
    auto* rows = new clsSqlRowSet(this);
    clsUser* user = m_currentUser;
    // Variables set while the statement runs live in a scope of their own, dropped again below.
    user->PushScope();
    result = 0;
    try {
        if (!statement.IsEmpty()) {
            const clsString text = sql::NormaliseStatement(statement);
            // Only the first letter, in either case, picks the parser; the parser itself must
            // reject a wrong word.
            const char kind = torvbase::ascii::ToLower(*text.CharPtr(0));
            switch (kind) {
                case 'd': result = rows->ParseDelete(text); break;
                case 'i': result = rows->ParseInsert(text); break;
                case 'u': result = rows->ParseUpdate(text); break;
                case 's': result = count ? rows->CountSelect(text) : rows->ParseSelect(text, false, mode == 1); break;
                default: result = RefuseStatement("not a select, insert, update or delete"); break;
            }
            // A counted select gives its count; any other statement its rows.
            if (count && kind != 's' && result >= 0) result = rows->RowCount();
        }
    } catch (...) {
        // Called before the depth is lowered, so the stored depth equals the one ExplainFailure
        // compares with.
        result = RefuseStatement("stopped by an error while it ran");
    }
    --m_statementDepth;
    // If the statement changed the current user, the old one may be deleted, so its pointer is
    // left alone.
    if (m_currentUser == user) user->PopScope();
    if (result < 0) {
        ExplainFailure(depth);
        delete rows;
        return nullptr;
    }
    // Drops the reason of a nested statement that failed while this one succeeded.
    m_statementError.Clear();
    return rows;
}

bool clsArchivio::ExecuteOnce(const clsString& statement) {
    // Marked before the run, so a failed statement counts as a modification too.
    m_modified = 1;
    try {
        const int handle = Execute(statement, 0);
        CloseHandle(handle);
        return handle >= 0;
    } catch (...) {
        return false;
    }
}

// Gives the first field of the first row. A failed statement and an empty result both give 0,
// which callers cannot tell from a stored 0.
int clsArchivio::QueryInt(const clsString& statement) {
    const int handle = Execute(statement, 1);
    clsRowSet* rows = GetRows(handle);
    int value = 0;
    if (rows) {
        const clsRow* row = rows->RowAt(0);
        if (row) value = row->GetFieldInt(0, rows->ElementIndex(0));
    }
    CloseHandle(handle);
    return value;
}

clsRowSet* clsArchivio::GetRows(int handle) { return m_rowSets.GetAt(handle); }

bool clsArchivio::CloseHandle(int handle) {
    clsRowSet* rows = GetRows(handle);
    if (!rows || IsStoredTable(rows)) return false;
    if (m_currentUser) {
        clsCInts& open = m_currentUser->OpenHandles();
        for (int i = 0; i < open.Count; ++i) {
            // The qualified call picks the base class version, which returns a pointer and so can
            // show an empty entry as null.
            const int* h = open.clsPCollection<int>::GetAt(i);
            if (h && *h == handle) {
                open.RemoveAt(i);
                break;
            }
        }
    }
    // Emptied, then deleted, then trimmed: the trim only drops slots that are already null.
    m_rowSets.Items[handle] = nullptr;
    delete rows;
    DropTrailingEmptySlots();
    return true;
}

int clsArchivio::GetRowCount(int handle) {
    clsRowSet* rows = GetRows(handle);
    return rows ? rows->RowCount() : -1;
}

bool clsArchivio::IsEof(int handle) {
    clsRowSet* rows = GetRows(handle);
    // An unknown handle counts as at the end, so a loop that reads until the end stops at once.
    return rows ? rows->IsEof() : true;
}

int clsArchivio::GetCurrentRow(int handle) {
    clsRowSet* rows = GetRows(handle);
    return rows ? rows->GetCurrentRow() : -1;
}

int clsArchivio::MoveFirst(int handle) {
    clsRowSet* rows = GetRows(handle);
    if (!rows) return -1;
    rows->SetCurrentRow(0);
    // Row 0 can be missing even when the result has rows; MoveNext then looks for the next one
    // from there.
    if (rows->RowCount() == 0 || !rows->RowAt(0)) return rows->MoveNext();
    return 0;
}

int clsArchivio::MoveNext(int handle) {
    clsRowSet* rows = GetRows(handle);
    return rows ? rows->MoveNext() : -1;
}

int clsArchivio::MoveTo(int handle, int row) {
    clsRowSet* rows = GetRows(handle);
    if (!rows) return -1;
    if (row == BeforeFirstRow || row == PastLastRow) {
        rows->SetCurrentRow(row);
        return row;
    }
    // CurrentRow stands for the cursor's own position, so it is resolved before the row is
    // checked.
    const int at = row == CurrentRow ? rows->GetCurrentRow() : row;
    if (at >= 0 && rows->RowAt(at)) {
        rows->SetCurrentRow(at);
        return at;
    }
    // A row that is not there parks the cursor outside the result. Asking for row 12 of 10 gives
    // PastLastRow, as does a gap between rows.
    const int outside = row < 0 ? BeforeFirstRow : PastLastRow;
    rows->SetCurrentRow(outside);
    return outside;
}

int clsArchivio::AddRow(int handle) {
    clsRowSet* rows = GetRows(handle);
    return rows ? rows->AddRow() : -1;
}

int clsArchivio::InsertRow(int handle, int row) {
    clsRowSet* rows = GetRows(handle);
    if (!rows) return -1;
    // Resolved before AddRow, so a cursor moved by the add cannot change which row is meant.
    const int from = row == CurrentRow ? rows->GetCurrentRow() : row;
    const int added = rows->AddRow();
    if (added < 0) return added;
    rows->MoveRow(from, added);
    return added;
}

int clsArchivio::GetFieldIndex(int handle, const clsString& name) {
    clsRowSet* rows = GetRows(handle);
    return rows ? rows->GetFieldIndex(name) : -1;
}

clsString clsArchivio::GetFieldText(int handle, int field) {
    clsRowSet* rows = GetRows(handle);
    return rows ? rows->FieldText(field, CurrentRow) : clsString();
}

clsString clsArchivio::GetFieldTextByName(int handle, const clsString& name) {
    clsRowSet* rows = GetRows(handle);
    return rows ? rows->GetFieldTextByName(name) : clsString();
}

int clsArchivio::GetFieldIntByName(int handle, const clsString& name) {
    clsRowSet* rows = GetRows(handle);
    if (!rows) return 0;
    const int field = rows->GetFieldIndex(name);
    const clsRow* row = rows->RowAt(CurrentRow);
    // No current row gives 0, the same as an unknown handle.
    return row ? row->GetFieldInt(field, rows->ElementIndex(field)) : 0;
}

int clsArchivio::SetRowVariables(int handle, const clsString& prefix) {
    clsRowSet* rows = GetRows(handle);
    return rows ? rows->SetRowVariables(prefix, CurrentRow) : -1;
}

int clsArchivio::FindRowInRange(int handle, const clsString& fieldA, const clsString& fieldB, const clsField* value) {
    clsRowSet* rows = GetRows(handle);
    if (!rows) return -1;
    const int a = rows->GetFieldIndex(fieldA);
    const int b = rows->GetFieldIndex(fieldB);
    for (int i = 0; i < rows->RowCount(); ++i) {
        const clsRow* row = rows->RowAt(i);
        // Finds the first row with fieldA <= value <= fieldB, both ends included: a row from 10 to
        // 20 matches 10, 15 and 20. The cursor moves to the match, or past the last row without
        // one.
        if (row && row->CompareField(a, value) < 1 && row->CompareField(b, value) >= 0) {
            rows->SetCurrentRow(i);
            return i;
        }
    }
    rows->SetCurrentRow(PastLastRow);
    return PastLastRow;
}

int clsArchivio::FindRowInRange(int handle, const clsString& fieldA, const clsString& fieldB,
                                const clsString& value) {
    clsRowSet* rows = GetRows(handle);
    if (!rows) return -1;
    // The value is read as each field's own type.
    const int a = rows->GetFieldIndex(fieldA);
    const int b = rows->GetFieldIndex(fieldB);
    // One probe per field, since the two may differ in type. The type decides the order: as
    // numbers 9 comes before 10, as text "9" comes after "10".
    clsField* probeA = orvalle::CreateField(rows->GetFieldType(a));
    clsField* probeB = orvalle::CreateField(rows->GetFieldType(b));
    probeA->SetText(value, 0);
    probeB->SetText(value, 0);
    int found = PastLastRow;
    for (int i = 0; i < rows->RowCount() && found == PastLastRow; ++i) {
        const clsRow* row = rows->RowAt(i);
        if (row && row->CompareField(a, probeA) < 1 && row->CompareField(b, probeB) >= 0) found = i;
    }
    delete probeA;
    delete probeB;
    rows->SetCurrentRow(found);
    return found;
}

int clsArchivio::DuplicateHandle(int handle) {
    clsRowSet* rows = GetRows(handle);
    // Only results can be duplicated, not stored tables. The copy has its own handle and must be
    // closed separately.
    if (!rows || !rows->IsResult() || !m_currentUser) return -1;
    auto* copy = new clsSqlRowSet(this);
    copy->CopyResultFrom(*rows);
    return RegisterResult(copy);
}

// Formulas ------------------------------------------------------------------------------------

int clsArchivio::ComputeFormula(const clsString& formula, clsString& result, bool translate, bool nested) {
    if (!m_currentUser) {
        result.Clear();
        return -1;
    }
    return m_currentUser->ComputeNested(formula, result, translate, nested);
}

// False without a current user. Each successful push needs its own PopScope, or later names land
// in the wrong scope.
bool clsArchivio::PushScope() { return m_currentUser && m_currentUser->PushScope(); }

void clsArchivio::PopScope() {
    if (m_currentUser) m_currentUser->PopScope();
}

void clsArchivio::BindScope(clsRowSet* rows, int row) {
    if (!m_currentUser) return;
    // Binds to the scope that is current at the call, so a caller wanting a separate one pushes it
    // first.
    if (clsVariabili* scope = m_currentUser->GetCurrentScope()) scope->BindRowSet(rows, row);
}

void clsArchivio::SetScopeVariable(const clsString& name, const clsString& text) {
    if (m_currentUser) m_currentUser->SetVariable(name, clsParserValue(text));
}

}  // namespace orvalle
