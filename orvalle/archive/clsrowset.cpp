/*
 * Keeps the rows of tables and results, and steps through, searches, sorts and copies them. AddRow
 * stores new values in the root table, found through m_master, and gives a result only a reference
 * to them. Rows are held by reference counts: a row dropped by its table while a result shows it
 * is detached, and the last reference deletes it. Adding, finding, sorting and stepping move the
 * cursor m_current, which methods called with CurrentRow then read. Removal can leave null slots
 * in m_rows, so code that walks the rows must allow for them.
 */
#include "orvalle/archive/clsrowset.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

#include "orvalle/archive/clsarchivio.h"
#include "orvalle/archive/row_sort.h"
#include "orvalle/fields/clstfield.h"

namespace orvalle {

int SqlRowSetCount = 0;

// Cuts one item into its parts from left to right, leaving those it lacks empty.
// "city=towns.id?active:name" gives field city, table towns, key id, condition active and
// description name. "size=|S;M" gives the value list "S;M" and no table.
clsLinkedField::clsLinkedField(clsRowSet* owner, const clsString& item) : Owner(owner) {
    const int eq = item.IndexOf('=');
    if (eq < 0) {
        FieldName = item;
        return;
    }
    FieldName = item.Left(eq);
    const clsString rest = item.MidToEnd(eq + 1);
    if (*rest.CharPtr(0) == '|') {
        ValueList = rest.MidToEnd(1);
        return;
    }
    const int dot = rest.IndexOf('.');
    TableName = dot < 0 ? rest : rest.Left(dot);
    if (dot < 0) return;
    const clsString afterTable = rest.MidToEnd(dot + 1);
    // The colon is looked for before the question mark, so a question mark in the description part
    // is not taken for the start of a condition.
    const int colon = afterTable.IndexOf(':');
    const clsString keyPart = colon < 0 ? afterTable : afterTable.Left(colon);
    const int question = keyPart.IndexOf('?');
    KeyField = question < 0 ? keyPart : keyPart.Left(question);
    if (question >= 0) KeyCondition = keyPart.MidToEnd(question + 1);
    if (colon >= 0) {
        const clsString description = afterTable.MidToEnd(colon + 1);
        const int comma = description.IndexOf(',');
        DescriptionField = comma < 0 ? description : description.Left(comma);
    }
}

clsRowSet::clsRowSet(clsArchivio* archive) : m_archive(archive) {
    // The detail row sets are only listed here, so this row set must not delete them.
    m_details.OwnsItems = false;
    m_id = archive ? archive->NextId() : 0;
}

clsRowSet::~clsRowSet() { Clear(); }

// Call it after, or just before, the slot in m_rows is emptied: the row may be gone on return.
void clsRowSet::ReleaseRow(clsRow* row) {
    if (!row) return;
    if (row->ReferenceCount() > 0) {
        // Results still show it: it goes when the last of them lets go.
        row->SetDeleted();
        // Cuts the tie to this row set, which may be destroyed while results still hold the row.
        row->Detach();
        return;
    }
    delete row;
}

void clsRowSet::Clear() {
    const int n = m_rows.Count;
    for (int i = 0; i < n; ++i) {
        // A reference lets go of its row: the rows a sorted result shows lie
        // anywhere in memory.
        if (i + 16 < n && m_rows.Items[i + 16]) PrefetchRow(m_rows.Items[i + 16]);
        // Two stages: a row is fetched 16 places ahead, so that 8 places later its type and target
        // can be read cheaply and the target fetched in turn. This only saves time; the release
        // below does not depend on it.
        if (i + 8 < n && m_rows.Items[i + 8] && typeid(*m_rows.Items[i + 8]) == typeid(clsRowReference)) {
            const clsRow* target = static_cast<const clsRowReference*>(m_rows.Items[i + 8])->GetTarget();
            if (target) PrefetchRow(target);
        }
        ReleaseRow(m_rows.Items[i]);
        m_rows.Items[i] = nullptr;
    }
    // The rows are released and their slots null by now, so only the list itself is left to empty.
    m_rows.Clear(false);
    m_master = nullptr;
    m_columnMap.Clear(false);
    m_sortKeys.Clear(false);
    m_elements.Clear(false);
    m_definition = clsTableDefinition();
    m_linkedFields.Clear(true);
    m_current = BeforeFirstRow;
}

clsRowSet* clsRowSet::GetRoot() {
    clsRowSet* root = this;
    // The limit of 64 steps ends the walk even if the masters form a ring.
    for (int guard = 0; root->m_master && guard < 64; ++guard) root = root->m_master;
    return root;
}

// Rows --------------------------------------------------------------------------------

clsRow* clsRowSet::NewDataRow(bool autoNumber) {
    // A stored row needs an id of its own: none is left once the range is used up.
    if (m_archive && m_archive->IdsUsedUp()) return nullptr;
    clsRow* row = clsRowData::NewRow(this);
    if (autoNumber) {
        if (m_master)
            m_master->SetAutoNumber(row, true);
        else
            SetAutoNumber(row, true);
    }
    // When the list refuses the row, the row is deleted, but an auto number it drew stays used,
    // which leaves a gap.
    if (m_rows.Add(row) < 0) {
        delete row;
        return nullptr;
    }
    m_current = m_rows.Count - 1;
    return row;
}

clsRow* clsRowSet::AddDataRow() { return NewDataRow(true); }

clsRow* clsRowSet::AddRootDataRow() { return GetRoot()->AddDataRow(); }

// Counting comes first and touches no row. A row put in m_taken carries one count, which must be
// dropped later as clsRowReference::Clear does, or the row is never deleted.
void clsRowSet::TakeRow(clsRow* row) {
    if (m_counted) {
        ++*m_counted;
        return;
    }
    if (!m_taken) {
        AddRowReference(row);
        return;
    }
    m_taken->push_back(row);
    row->AddReference();
}

int clsRowSet::AddRowReference(clsRow* target) {
    clsRow* reference = new clsRowReference(this, target);
    if (m_rows.Add(reference) < 0) {
        delete reference;
        return -1;
    }
    return m_rows.Count - 1;
}

// The data row goes to the root table whether the master is that table or itself a result. Returns
// the new row's index here, or -1, which also leaves the cursor before the first row.
int clsRowSet::AddRow() {
    clsRow* data = nullptr;
    int index = -1;
    if (!m_master) {
        data = AddDataRow();
        if (data) index = m_rows.Count - 1;
    } else {
        data = m_master->m_master ? m_master->m_master->AddRootDataRow() : m_master->AddDataRow();
        if (data) index = AddRowReference(data);
    }
    if (data) data->ClearMarked();
    m_current = index;
    if (data) {
        for (int k = 0; k < m_masterLinks.Count; ++k) {
            const clsMaster* link = m_masterLinks.GetAt(k);
            if (!link) continue;
            // data is the table's row, not the reference, so the field is looked up in the table's
            // definition and not in the result's.
            const int local = data->GetRowSet()->Definition().FindField(link->LocalField);
            data->SetFieldInt(local, m_archive->GetFieldIntByName(link->MasterHandle, link->MasterField), 0);
        }
    }
    return index;
}

// The counter lives in the root's definition, so results and their table draw from one series.
// With the counter at 7, next writes 8 and keeps it; without next, 7 is written and the counter
// stays. A field not of type 'L' is refused.
bool clsRowSet::SetAutoNumber(clsRow* row, bool next) {
    clsRowSet* root = GetRoot();
    clsTableDefinition& d = root->m_definition;
    const int field = d.AutoNumberField;
    if (!row || field < 0 || field >= d.FieldCount() || d.FieldType(field) != 'L') return false;
    if (next) ++d.AutoNumberCounter;
    row->SetFieldInt(field, d.AutoNumberCounter, 0);
    return true;
}

// Copies the values of one row over another; both rows stay where they are, and the target keeps
// its own row id.
int clsRowSet::MoveRow(int from, int to) {
    clsRow* source = RowAt(from);
    clsRow* target = RowAt(to);
    if (!source || !target) return -1;
    target->CopyFrom(source, 0, false);
    SetAutoNumber(target, false);
    return 0;
}

bool clsRowSet::DeleteRow(int row) {
    // With RemoveFlag the slot is emptied and only null slots at the end are cut off, so the other
    // rows keep their indexes. Of three rows, deleting 1 leaves a count of 3; deleting 2 as well
    // leaves 1. True comes back even if there was no such row.
    if (m_definition.RemoveFlag) {
        const int at = row == CurrentRow ? m_current : row;
        if (at >= 0 && at < m_rows.Count && m_rows.Items[at]) {
            clsRow* gone = m_rows.Items[at];
            m_rows.Items[at] = nullptr;
            ReleaseRow(gone);
            while (m_rows.Count > 0 && !m_rows.Items[m_rows.Count - 1]) --m_rows.Count;
        }
        return true;
    }
    clsRow* target = RowAt(row);
    if (!target) return false;
    target->SetDeleted();
    return true;
}

// Cursor --------------------------------------------------------------------------------

int clsRowSet::MoveNext() {
    // Past the end the cursor stays there until MoveFirst or another method sets it anew.
    if (m_current == PastLastRow) return PastLastRow;
    int i = m_current < 0 ? 0 : m_current + 1;
    while (i < m_rows.Count && !m_rows.Items[i]) ++i;
    m_current = i < m_rows.Count ? i : PastLastRow;
    PrefetchRowsAhead(m_rows.Items, m_rows.Count, m_current);
    return m_current;
}

int clsRowSet::MoveFirst() {
    // Starting from before the first row lets MoveNext skip null slots at the front and report an
    // empty set as PastLastRow.
    m_current = BeforeFirstRow;
    return MoveNext();
}

// Fields ---------------------------------------------------------------------------------

clsString clsRowSet::FieldText(int field, int row) const {
    if (field < 0) return clsString();
    const clsRow* r = RowAt(row);
    return r ? r->GetFieldText(field, ElementIndex(field)) : clsString();
}

clsString clsRowSet::GetFieldTextByName(const clsString& name) const {
    const int field = m_definition.FindField(name);
    return field < 0 ? clsString() : FieldText(field, CurrentRow);
}

int clsRowSet::GetFieldInt(int field, int row, int elementIndex) const {
    const clsRow* r = RowAt(row);
    if (!r) return 0;
    // A negative elementIndex asks for the element recorded for the field in m_elements.
    return r->GetFieldInt(field, elementIndex < 0 ? ElementIndex(field) : elementIndex);
}

int clsRowSet::SetFieldText(int field, const clsString& text) {
    clsRow* r = RowAt(CurrentRow);
    if (!r) return -1;
    r->SetFieldText(field, text, ElementIndex(field));
    return 0;
}

bool clsRowSet::SetFieldText(int row, int field, const clsString& text) {
    clsRow* r = RowAt(row);
    // Unlike the overload for the current row, this one checks that the field exists and reports
    // false if it does not.
    if (!r || !r->FieldAt(field)) return false;
    r->SetFieldText(field, text, ElementIndex(field));
    return true;
}

// Moves the cursor to the first match, or past the last row if there is none, so a caller who
// needs the old position must save it.
int clsRowSet::FindRowByInt(int field, int value) {
    clsTField<int> probe;
    probe.SetInt(value, 0);
    for (int i = 0; i < m_rows.Count; ++i) {
        const clsRow* r = m_rows.Items[i];
        if (r && r->FieldAt(field) && r->CompareField(field, &probe) == 0) {
            m_current = i;
            return i;
        }
    }
    m_current = PastLastRow;
    return PastLastRow;
}

// True only if each value is found in some row that is neither deleted nor marked. hits gets the
// row id of the first match for each value, so an id can appear twice. If the first value matches
// row id 5 and the second nothing, the result is false and hits still holds 5.
bool clsRowSet::SearchRows(const clsString& fieldName, const clsStrings& values, clsCInts& hits, int flags) {
    hits.Clear(false);
    int field = -1;
    if (!fieldName.IsEmpty()) {
        field = m_definition.FindField(fieldName);
        if (field < 0) return false;
    }
    if (m_rows.Count == 0) return false;
    for (int v = 0; v < values.GetCount(); ++v) {
        const clsString value = values.GetAt(v);
        bool found = false;
        for (int i = 0; i < m_rows.Count && !found; ++i) {
            const clsRow* r = m_rows.Items[i];
            if (!r || r->IsDeleted() || r->IsMarked()) continue;
            if (field >= 0) {
                const clsString text = r->GetFieldText(field, ElementIndex(field));
                found = CompareTextOf(value, text, flags) != 0;
            } else {
                for (int k = 0; k < m_definition.FieldCount() && !found; ++k) {
                    const clsString text = r->GetFieldText(k, ElementIndex(k));
                    found = CompareTextOf(text, value, flags) != 0;
                }
            }
            if (found) hits.Add(static_cast<int>(r->GetRowId()));
        }
        if (!found) return false;
    }
    return true;
}

// Order --------------------------------------------------------------------------------------

int clsRowSet::CompareRows(const clsRow* a, const clsRow* b) const {
    if (a == b) return 0;
    int c = 0;
    for (int k = 0; k < m_sortKeys.Count && c == 0; ++k) {
        const int key = m_sortKeys.GetAt(k);
        // Keys are field numbers plus one, since field 0 could not carry a minus sign: 3 and -3
        // both mean field 2, the latter descending. A null b sorts before a, or after it when
        // descending.
        const int f = key > 0 ? key - 1 : -key - 1;
        c = b ? a->CompareWithRow(f, b, f) : 1;
        if (key < 0) c = -c;
    }
    return c;
}

bool clsRowSet::ReadOrderList(const clsString& list, std::vector<int>& keys) const {
    keys.clear();
    int pos = list.IsEmpty() ? -1 : 0;
    while (pos >= 0) {
        clsString item = list.NextToken(',', pos, true, false);
        item.TrimChar(' ', true, false);
        const int blank = item.IndexOf(' ');
        const clsString name = blank < 0 ? item : item.Left(blank);
        const clsString direction = blank < 0 ? clsString() : item.MidToEnd(blank + 1);
        // NextToken has already moved pos on, so skipping an empty item cannot loop forever.
        if (name.IsEmpty()) continue;
        const int field = m_definition.FindField(name);
        if (field < 0) {
            m_archive->RefuseStatement("no column " + name);
            return false;
        }
        // With name as field 0 and date as field 3, "name, date desc" gives 1, -4. Any direction
        // other than desc counts as ascending.
        keys.push_back(direction == "desc" ? -(field + 1) : field + 1);
    }
    return true;
}

bool clsRowSet::OrderBy(const clsString& list) {
    // Fewer than two rows are not sorted: the list is not even read, so a
    // missing field fails only where there is something to sort.
    std::vector<int> keys;
    // A refused list returns before the rows, the sort keys or the cursor are changed.
    if (m_rows.Count >= 2 && !ReadOrderList(list, keys)) return false;
    if (!keys.empty()) {
        m_sortKeys.Clear(false);
        std::vector<SortKey> order;
        for (int key : keys) {
            m_sortKeys.Add(key);
            order.push_back(SortKey{key > 0 ? key - 1 : -key - 1, key < 0});
        }
        SortRowArray(m_rows.Items, m_rows.Count, order);
    }
    // The cursor stands on the first row, not before it: a MoveNext right after this goes to the
    // second.
    m_current = 0;
    return true;
}

int clsRowSet::MapField(int f) const {
    if (m_columnMap.Count == 0) return f;
    const int* entry = m_columnMap.clsPCollection<int>::GetAt(f);
    return entry ? *entry : -1;
}

// Definition ------------------------------------------------------------------------------------

bool clsRowSet::ApplyDefinition(const clsTableDefinition& source) {
    // Checked before the assignment, so a refused definition leaves the present one whole.
    if (!source.IsConsistent()) return false;
    m_definition = source;
    return true;
}

int clsRowSet::AddColumn(const clsString& name, char type) {
    const int index = m_definition.AddField(name, type);
    if (index < 0) return -1;
    for (int i = 0; i < m_rows.Count; ++i) {
        clsRow* r = m_rows.Items[i];
        // References are passed over, since their values belong to the rows of another set.
        if (!r || !dynamic_cast<clsRowData*>(r)) continue;
        SetRowVariables(m_definition.TableName, i);
        const int at = r->EvaluateIntoField(m_archive, this, name, type, clsString(), true, false, index);
        // The map needs one entry for each column, not for each row, so only the first row adds
        // it.
        if (i == 0 && m_master) m_columnMap.Add(at);
    }
    return index;
}

clsString clsRowSet::GetRootDescriptors() const {
    const clsRowSet* root = this;
    for (int guard = 0; root->m_master && guard < 64; ++guard) root = root->m_master;
    clsString out;
    return root->m_definition.GetDescriptorsText(out);
}

void clsRowSet::BuildLinkedFields() {
    m_linkedFields.Clear(true);
    clsString text = GetRootDescriptors();
    // The comma keeps the last descriptor and the first link apart; if either text is empty, the
    // empty item it makes is skipped below.
    text += ",";
    text += m_linkText;
    int pos = 0;
    while (pos >= 0) {
        const clsString item = text.NextToken(',', pos, false, false);
        if (item.IsEmpty()) continue;
        auto* linked = new clsLinkedField(this, item);
        m_linkedFields.Set(linked->FieldName, linked);
    }
}

clsString clsRowSet::GetFieldList() const {
    clsString out;
    return m_definition.GetFieldList(out);
}

void clsRowSet::CopyResultFrom(const clsRowSet& other) {
    // Runs first and empties this set, so other must be a different row set.
    Clear();
    m_master = other.m_master;
    m_definition = other.m_definition;
    m_columnMap = other.m_columnMap;
    m_elements = other.m_elements;
    m_statement = other.m_statement;
    for (int i = 0; i < other.m_rows.Count; ++i) {
        clsRow* r = other.m_rows.Items[i];
        if (auto* reference = dynamic_cast<clsRowReference*>(r)) {
            if (reference->GetTarget()) AddRowReference(reference->GetTarget());
        } else if (r) {
            // No auto number is drawn, because CopyFrom brings the values and the row id of the
            // original.
            clsRow* copy = NewDataRow(false);
            if (copy) copy->CopyFrom(r, 0, true);
        }
    }
    // Set last, because NewDataRow moves the cursor with each row it adds.
    m_current = other.m_current;
}

}  // namespace orvalle
