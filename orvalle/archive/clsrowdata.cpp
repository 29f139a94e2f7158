// clsRowData: the row that owns its fields.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <typeinfo>
#include <vector>

#include "orvalle/archive/clsarchivio.h"
#include "orvalle/archive/clsrow.h"
#include "orvalle/archive/clsrowset.h"
#include "orvalle/fields/clsformulafield.h"
#include "orvalle/fields/clstfield.h"
#include "torvbase/clsstring_ascii.h"

namespace orvalle {

namespace {

// Bit numbers of the text signature, indexed by a 5-bit hash.
constexpr int SignatureBits[32] = {0, 4, 8, 12, 28, 24, 20, 16, 1, 5, 9, 13, 29, 25, 21, 17,
                                   2, 6, 10, 14, 30, 26, 22, 18, 3, 7, 11, 15, 31, 27, 23, 19};

}  // namespace

// The owner must not be null, because the row id comes from its archive at once. The collection is
// told not to own its items, since a field may lie inside the row's own block and DropField has to
// decide how to release it.
clsRowData::clsRowData(clsRowSet* owner, bool withFields) : clsRow(owner) {
    m_fields.OwnsItems = false;
    m_id = static_cast<uint32_t>(owner->GetArchive()->NextId());
    if (withFields) CreateFields(owner->Definition(), 0);
    SetModified();
}

clsRowData::~clsRowData() {
    // The fields go here, while the block bounds and m_blockList are still valid; the collection's
    // own destructor then finds no list that points into the block.
    SetModified();
    DropFields();
}

void clsRowData::DropField(clsField* field) {
    if (!field) return;
    const char* at = reinterpret_cast<const char*>(field);
    // A field between the bounds is part of the row's allocation, so it is destroyed without
    // freeing. In a row that Make did not build both bounds are null, the test fails and the field
    // is deleted from the heap.
    if (at >= m_blockBegin && at < m_blockEnd)
        field->~clsField();
    else
        delete field;
}

void clsRowData::DropFields() {
    for (int i = 0; i < m_fields.Count; ++i) {
        DropField(m_fields.Items[i]);
        m_fields.Items[i] = nullptr;
    }
    // The list is taken away from the collection before Clear, which would otherwise treat an
    // address in the middle of the block as an array of its own. With capacity 0 the next field
    // added gets a new array.
    if (m_blockList && m_fields.Items == m_blockList) {
        // The block's list goes with the block.
        m_fields.Items = nullptr;
        m_fields.Count = 0;
        m_fields.Capacity = 0;
    }
    m_blockList = nullptr;
    m_fields.Clear(false);
}

// Must run before the list grows beyond its capacity. It moves the pointers and not the fields, so
// fields made in the block stay there and DropField still recognises them. On failure the row is
// unchanged.
bool clsRowData::OwnFieldList() {
    // True at once for a list that is already an array of its own, so callers need not know how
    // the row was made.
    if (!m_blockList || m_fields.Items != m_blockList) return true;
    const size_t slots = static_cast<size_t>(m_fields.Capacity < 1 ? 1 : m_fields.Capacity);
    auto* own = static_cast<clsField**>(std::malloc(slots * sizeof(clsField*)));
    if (!own) return false;
    std::memcpy(static_cast<void*>(own), static_cast<const void*>(m_blockList), slots * sizeof(clsField*));
    m_fields.Items = own;
    m_blockList = nullptr;
    return true;
}

namespace {

// The single-value field classes that a copied row keeps in place.
struct Placer {
    // There are two keys to an entry: the exact class when a field is copied, the letter when a
    // new one is made.
    const std::type_info* type;
    char letter;
    size_t size;
    // Both functions construct at an address that must be 16-byte aligned and have size bytes
    // free; they allocate no slot themselves.
    clsField* (*copy)(void* at, const clsField* source);
    clsField* (*make)(void* at);
};

// Rounds up to a multiple of 16, so that what follows stays aligned: 40 gives 48, 48 stays 48 and
// 0 stays 0.
constexpr size_t SlotSize(size_t bytes) { return (bytes + 15) & ~size_t{15}; }

template <class T>
Placer PlacerOf(char letter) {
    // The row, the list and the slots all have sizes that are multiples of 16, so a class with a
    // stricter alignment could not be placed by this scheme.
    static_assert(alignof(clsTField<T>) <= 16, "field slots are 16-byte aligned");
    return Placer{&typeid(clsTField<T>), letter, SlotSize(sizeof(clsTField<T>)),
                  [](void* at, const clsField* source) -> clsField* {
                      // The cast is unchecked. It holds because PlacerFor picks this entry for a
                      // source only when the source's dynamic type is exactly this class.
                      return new (at) clsTField<T>(*static_cast<const clsTField<T>*>(source));
                  },
                  [](void* at) -> clsField* { return new (at) clsTField<T>(); }};
}

// The text entry must stay at index 1, where PlacerFor takes it as the default for unknown
// letters.
const Placer Placers[] = {
    PlacerOf<int>('L'),
    PlacerOf<clsString>('T'),
    PlacerOf<double>('F'),
    PlacerOf<clsDateTime>('D'),
    PlacerOf<uint64_t>('U'),
    PlacerOf<bool>('B'),
    PlacerOf<clsCurrency>('C'),
    PlacerOf<char>('H'),
    PlacerOf<short>('I'),
    PlacerOf<float>('S'),
};

// With a source, its class decides and the letter is ignored. Null means that the field cannot be
// placed in the block, and Make then clones it or calls CreateField. The match is on the exact
// class, so an object of a derived class is cloned whole and not cut down to its base.
const Placer* PlacerFor(const clsField* source, char letter) {
    if (source) {
        // The same class has the same type_info object within the program;
        // comparing names is the slower second test.
        const std::type_info& type = typeid(*source);
        for (const Placer& p : Placers)
            if (p.type == &type) return &p;
        for (const Placer& p : Placers)
            if (*p.type == type) return &p;
        return nullptr;
    }
    for (const Placer& p : Placers)
        if (p.letter == letter) return &p;
    // CreateField makes a text field for any letter it does not know.
    if (letter == '=' || (letter >= 'a' && letter <= 'z')) return nullptr;
    // A letter such as 'X' that is not in the table thus gets a text field in the block, in line
    // with CreateField.
    return &Placers[1];
}

}  // namespace

// No definition is passed on, so a '=' letter without a source gives a formula field with an empty
// formula.
clsRowData* clsRowData::NewCopy(clsRowSet* owner, const clsField* const* sources, const char* letters, int count) {
    return Make(owner, sources, letters, count, nullptr);
}

clsRowData* clsRowData::NewRow(clsRowSet* owner) {
    const clsTableDefinition& d = owner->Definition();
    return Make(owner, nullptr, d.TypeLetters.CharPtr(0), d.TypeLetters.Length(), &d);
}

// Works in two passes: the first picks the placers and adds up their sizes, the second fills the
// slots using the same choices, so the last slot ends exactly at m_blockEnd. Fields without a
// placer live on the heap and take just a list entry. Throws when memory runs out, after undoing
// what was built.
clsRowData* clsRowData::Make(clsRowSet* owner, const clsField* const* sources, const char* letters, int count,
                             const clsTableDefinition* formulas) {
    constexpr size_t head = SlotSize(sizeof(clsRowData));
    // Each field's placer, looked up once for the size and the placing.
    constexpr int Inline = 32;
    const Placer* inlinePlacers[Inline];
    std::vector<const Placer*> morePlacers(count > Inline ? static_cast<size_t>(count) : 0);
    const Placer** placers = count > Inline ? morePlacers.data() : inlinePlacers;
    size_t bytes = 0;
    for (int k = 0; k < count; ++k) {
        placers[k] = PlacerFor(sources ? sources[k] : nullptr, letters[k]);
        if (placers[k]) bytes += placers[k]->size;
    }
    // The block: the row, its field list, then the fields.
    const size_t listBytes = SlotSize(static_cast<size_t>(count > 0 ? count : 1) * sizeof(clsField*));
    // Plain operator new matches the class's operator delete, which passes on the address without
    // a size; the block is larger than sizeof(clsRowData).
    void* memory = ::operator new(head + listBytes + bytes);
    clsRowData* row;
    try {
        // Fields are held back because the list in the block is not attached yet. If the
        // constructor throws there is no row to delete, so the raw memory is released by hand.
        row = new (memory) clsRowData(owner, false);
    } catch (...) {
        ::operator delete(memory);
        throw;
    }
    auto* list = reinterpret_cast<clsField**>(static_cast<char*>(memory) + head);
    std::memset(static_cast<void*>(list), 0, listBytes);
    row->m_blockList = list;
    row->m_fields.Items = list;
    // Count is still 0 and the loop adds at most one field per step, so the list has room for all
    // of them without leaving the block.
    row->m_fields.Capacity = count > 0 ? count : 1;
    char* slot = static_cast<char*>(memory) + head + listBytes;
    // The bounds are set before the first field is made, so that cleanup after a failure can tell
    // placed fields from heap fields.
    row->m_blockBegin = slot;
    row->m_blockEnd = slot + bytes;
    try {
        for (int k = 0; k < count; ++k) {
            const clsField* source = sources ? sources[k] : nullptr;
            const Placer* p = placers[k];
            clsField* field;
            if (p) {
                field = source ? p->copy(slot, source) : p->make(slot);
                // Moves on only for placed fields; a cloned or formula field leaves the slot for
                // the next one.
                slot += p->size;
            } else if (source) {
                field = source->Clone();
            } else {
                clsString formula;
                if (formulas && letters[k] == '=') formula = formulas->Formulas.Get(formulas->FieldName(k));
                row->CreateField(letters[k], formula);
                // CreateField has already appended the field, so adding it below would put it in
                // the list twice.
                continue;
            }
            if (row->m_fields.Add(field) < 0) {
                // The field is not in the list yet, so deleting the row would miss it.
                row->DropField(field);
                throw "not enough memory";
            }
        }
    } catch (...) {
        // Destroys the fields added so far and then frees the whole block through the class's
        // operator delete.
        delete row;
        throw;
    }
    return row;
}

// The formula counts only for '='. A formula field keeps this row as its owner, so it belongs to
// this row object. Returns null, with the field deleted, when the list cannot take it.
clsField* clsRowData::CreateField(char letter, const clsString& formula) {
    SetModified();
    clsField* field = letter == '=' ? new clsTFormulaField<clsString>(this, formula) : orvalle::CreateField(letter);
    // The order matters: a full list in the block must become an array of its own before Add tries
    // to enlarge it.
    if ((m_fields.Count >= m_fields.Capacity && !OwnFieldList()) || m_fields.Add(field) < 0) {
        delete field;
        return nullptr;
    }
    return field;
}

// Leaves a row with no fields at all, not one with empty values. The id and the tag stay.
void clsRowData::Clear() {
    SetModified();
    DropFields();
}

// Field k of the other row replaces field start + k here: with start 2, its field 0 lands at
// position 2. Positions this row lacks are skipped, so the row does not grow. Each replaced field
// takes the class of its source, and the tag is not copied.
bool clsRowData::CopyFrom(const clsRow* other, int start, bool copyId) {
    if (!other) return false;
    SetModified();
    // A deleted source passes on its deletion alone; the fields and the id here stay as they were,
    // even with copyId.
    if (other->IsDeleted()) {
        m_flags |= RowDeleted | RowModified;
        return true;
    }
    const int n = other->RawFieldCount();
    for (int k = 0; k < n; ++k) {
        const int at = start + k;
        clsField* mine = m_fields.GetAt(at);
        if (!mine) continue;
        const clsField* theirs = other->FieldAt(k);
        if (theirs) {
            // The clone is made before the old field is dropped, so an exception leaves the old
            // field in place, and a row copied onto itself still reads a live field.
            clsField* copy = theirs->Clone();
            DropField(mine);
            m_fields.Items[at] = copy;
        } else
            mine->SetText(clsString(), 0);
    }
    if (copyId) m_id = other->GetRowId();
    return true;
}

int clsRowData::EvaluateIntoField(clsArchivio* archive, clsRowSet*, const clsString&, char letter,
                                  const clsString& formula, bool create, bool quote, int i) {
    // With create the field is appended at the end, while the result is still i as passed.
    clsField* field = create ? CreateField(letter, clsString()) : m_fields.GetAt(i);
    if (!field) return -1;
    clsString value;
    // Quoting comes first and ignores the formula: the field's own text is put in quotes. With
    // neither quoting nor a usable formula, value stays empty and the field is emptied.
    if (quote) {
        value = field->AsText(0).Quote('"');
    } else if (!formula.IsEmpty() && archive) {
        archive->ComputeFormula(formula, value, false, false);
    }
    SetModified();
    field->SetText(value, 0);
    return i;
}

uint32_t clsRowData::GetIdentity() const {
    // The low 32 bits of the object's address: 0x7f0012345678 gives 0x12345678. It names the
    // object in memory, unlike the row id, and differs from run to run.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
}

// Splits the line at tabs. Piece k goes to field k, or to field map[k]: with the map {2, 0} the
// line "a", tab, "b" sets field 2 to a and field 0 to b. Pieces beyond the count are ignored.
bool clsRowData::SetFromLine(const clsString& line, bool trim, const clsString& separator, bool useMap,
                             const clsCInts* map, int skip) {
    SetModified();
    m_tag = 0;
    const int pieces = (useMap && map) ? map->Count : m_fields.Count;
    const char* t = line.CharPtr(0);
    const int n = line.Length();
    int pos = 0;
    for (int k = 0; k < pieces; ++k) {
        int end = pos;
        while (end < n && t[end] != '\t') ++end;
        // Once the line is used up, the remaining fields are set from empty pieces, so a short
        // line does not leave old values behind.
        clsString piece = pos < n ? line.Mid(pos, end - pos) : clsString();
        pos = end < n ? end + 1 : n;
        const int target = (useMap && map) ? map->GetAt(k) : k;
        clsField* field = m_fields.GetAt(target);
        if (!field) continue;
        if (trim) piece.TrimChar(' ', true, false);
        // The field at skip takes only a number above zero; an empty piece or "0" leaves its
        // present value.
        if (target == skip) {
            if (!piece.IsEmpty() && piece.ToInt() > 0) field->SetFromLine(piece, separator);
        } else {
            field->SetFromLine(piece, separator);
        }
    }
    return true;
}

bool clsRowData::ReadRaw(int e, const void* buffer, const void* end) {
    SetModified();
    m_tag = 0;
    const unsigned char* pos = static_cast<const unsigned char*>(buffer);
    for (int i = 0; i < m_fields.Count; ++i) {
        clsField* field = m_fields.GetAt(i);
        if (!field) continue;
        // Each field reports how many bytes it used, which is where the next one starts. A
        // negative result stops the reading, and the fields before it keep their new values.
        const int used = field->SetRaw(e, pos, end);
        if (used < 0) return false;
        pos += used;
    }
    return true;
}

// The record holds no field count or types, so the row must already have the writer's fields in
// the writer's order. A false result can come after some fields have been changed.
bool clsRowData::ReadBinary(int key, clsFile& file, bool withState) {
    SetModified();
    if (!file.IsOpen()) return false;
    unsigned char tag = 0;
    if (file.Read(&tag, 1) != 1) return false;
    if (tag == RecordLive || tag == RecordDeleted) {
        m_id = file.ReadVarUInt();
        // Raises the archive's counter for the id just read, since ids must stay unique when later
        // rows ask for NextId.
        if (m_owner) m_owner->GetArchive()->RaiseIdCounter(m_id);
        // A deleted record ends after its id, as WriteBinary writes it; reading fields or an end
        // byte here would run into the next record.
        if (tag == RecordDeleted) {
            m_flags |= RowDeleted | RowModified;
            return true;
        }
    } else if (tag != RecordNoId) {
        return false;
    }
    // The state byte exists only in files that carry it, so withState must match the file or all
    // later bytes shift. A state above 1 marks the row deleted, but its fields still follow and
    // are read.
    if (withState) {
        unsigned char state = 0;
        if (file.Read(&state, 1) == 1 && state > 1) m_flags |= RowDeleted | RowModified;
    }
    for (int i = 0; i < m_fields.Count; ++i) {
        clsField* field = m_fields.GetAt(i);
        if (field) field->ReadBinary(key, file);
    }
    unsigned char byte = 0;
    if (file.Read(&byte, 1) != 1) return false;
    // The byte after the fields is either the marker of an optional tag or already the end byte.
    if (byte == RecordTag) {
        m_tag = file.ReadVarUInt();
        if (file.Read(&byte, 1) != 1) return false;
    } else {
        m_tag = 0;
    }
    // A wrong end byte shows that the fields did not use the bytes the writer gave them.
    return byte == RecordEnd;
}

// Writes the live form whatever the row's flags say, in the layout that ReadBinary reads without a
// state byte.
bool clsRowData::AppendBinary(clsString& buffer, int key) const {
    buffer.AppendByte(static_cast<char>(RecordLive));
    buffer.AppendVarUInt(m_id);
    for (int i = 0; i < m_fields.Count; ++i) {
        const clsField* field = m_fields.GetAt(i);
        if (field) field->AppendBinary(key, buffer);
    }
    // Tag 0 is left out, and ReadBinary sets 0 when it finds no marker.
    if (static_cast<int32_t>(m_tag) > 0) {
        buffer.AppendByte(static_cast<char>(RecordTag));
        buffer.AppendVarUInt(m_tag);
    }
    buffer.AppendByte(static_cast<char>(RecordEnd));
    return true;
}

bool clsRowData::GetAsLine(clsString& out, bool trim, int mode, const clsString& separator) const {
    out.Clear();
    // Other modes give an empty line and still count as success.
    if (mode != 0 && mode != 1) return true;
    const char* join = mode == 0 ? "\t" : ";";
    for (int i = 0; i < m_fields.Count; ++i) {
        const clsField* field = m_fields.GetAt(i);
        // A missing field still takes its place as an empty text, so the later columns keep their
        // positions.
        clsString text = field ? field->GetAsLine(separator) : clsString();
        if (trim) text.TrimChar(' ', true, false);
        if (i > 0) out += join;
        out += text;
    }
    return true;
}

bool clsRowData::WriteBinary(int key, clsFile& file, bool writeDeleted) const {
    try {
        if (IsDeleted()) {
            // When deleted rows are not wanted, writing nothing is the successful outcome.
            if (!writeDeleted) return true;
            const unsigned char tag = RecordDeleted;
            if (file.Write(&tag, 1) != 1) return false;
            return file.WriteVarUInt(m_id) > 0;
        }
        if (!file.IsOpen()) return false;
        const unsigned char tag = RecordLive;
        file.Write(&tag, 1);
        file.WriteVarUInt(m_id);
        for (int i = 0; i < m_fields.Count; ++i) {
            const clsField* field = m_fields.GetAt(i);
            if (field) field->WriteBinary(key, file);
        }
        if (static_cast<int32_t>(m_tag) > 0) {
            const unsigned char marker = RecordTag;
            file.Write(&marker, 1);
            file.WriteVarUInt(m_tag);
        }
        const unsigned char end = RecordEnd;
        return file.Write(&end, 1) == 1;
    } catch (...) {
        return false;
    }
}

// Setters ---------------------------------------------------------------------------

void clsRowData::SetFieldText(int i, const clsString& v, int e) {
    // The field is looked up first, so a position without a field does not mark the row modified.
    // All the setters follow this pattern, and none compares the new value with the old one.
    if (clsField* f = m_fields.GetAt(i)) {
        SetModified();
        f->SetText(v, e);
    }
}
void clsRowData::SetFieldInt(int i, int v, int e) {
    if (clsField* f = m_fields.GetAt(i)) {
        SetModified();
        f->SetInt(v, e);
    }
}
void clsRowData::SetFieldChar(int i, char v, int e) {
    if (clsField* f = m_fields.GetAt(i)) {
        SetModified();
        f->SetChar(v, e);
    }
}
void clsRowData::SetFieldBool(int i, bool v, int e) {
    if (clsField* f = m_fields.GetAt(i)) {
        SetModified();
        f->SetBool(v, e);
    }
}
void clsRowData::SetFieldUInt64(int i, uint64_t v, int e) {
    if (clsField* f = m_fields.GetAt(i)) {
        SetModified();
        f->SetUInt64(v, e);
    }
}
void clsRowData::SetFieldDouble(int i, double v, int e) {
    if (clsField* f = m_fields.GetAt(i)) {
        SetModified();
        f->SetDouble(v, e);
    }
}
void clsRowData::SetFieldCurrency(int i, const clsCurrency& v, int e) {
    if (clsField* f = m_fields.GetAt(i)) {
        SetModified();
        f->SetCurrency(v, e);
    }
}
void clsRowData::SetFieldDateTime(int i, const clsDateTime& v, int e) {
    if (clsField* f = m_fields.GetAt(i)) {
        SetModified();
        f->SetDateTime(v, e);
    }
}

// The field list ------------------------------------------------------------------------

int clsRowData::AddField(clsField* field) {
    SetModified();
    // On -1 the row has not taken the field and the caller still has to free it. After success the
    // row releases it with delete, so it must come from new.
    if (m_fields.Count >= m_fields.Capacity && !OwnFieldList()) return -1;
    return m_fields.Add(field);
}

bool clsRowData::RemoveField(int i) {
    SetModified();
    // The pointer is fetched before RemoveAt, which takes it off the list without freeing it. A
    // field in the block is just destroyed; its space comes back with the row.
    clsField* field = m_fields.GetAt(i);
    if (!m_fields.RemoveAt(i)) return false;
    DropField(field);
    return true;
}

void clsRowData::SetTexts(const clsCStrings& texts, const clsCInts& skip) {
    for (int k = 0; k < m_fields.Count; ++k) {
        clsField* field = m_fields.GetAt(k);
        if (!field) continue;
        bool skipped = false;
        for (int s = 0; s < skip.Count && !skipped; ++s) skipped = skip.GetAt(s) == k;
        // Texts are matched by field position and skipped fields still use theirs: with skip {1},
        // the texts a, b, c put a in field 0 and c in field 2.
        if (!skipped) field->SetText(texts.GetAt(k), 0);
    }
}

// Appends to what out already holds. The result is the number of fields, with missing ones counted
// although they add no text.
int clsRowData::GetTexts(clsCStrings& out) const {
    for (int k = 0; k < m_fields.Count; ++k) {
        const clsField* field = m_fields.GetAt(k);
        if (field) out.Add(field->AsText(0));
    }
    return m_fields.Count;
}

int clsRowData::GetFieldWidth(int i) const { return m_owner ? m_owner->Definition().FieldWidth(i) : 80; }

// The width belongs to the owner's definition, so the change shows in every row of that row set.
// The result is w whether or not it was stored.
int clsRowData::SetFieldWidth(int i, int w) {
    if (!m_owner) return w;
    clsTableDefinition& d = m_owner->Definition();
    if (i >= 0 && i < d.FieldCount()) {
        // The qualified call reaches the base collection's GetAt, which gives the address of the
        // entry so that it can be changed in place.
        if (int* entry = d.FieldWidths.clsPCollection<int>::GetAt(i)) *entry = w;
    }
    return w;
}

// The buffer starts with count 2-byte offsets, and the data follows. Entry i - 1 holds the start
// of field i, which is also the end of field i - 1. With count 2 and offsets 7 and 10, field 0 is
// bytes 4 to 6 and field 1 bytes 7 to 9.
const unsigned char* clsRowData::PackedFieldAddress(const unsigned char* buffer, int i, int count) const {
    if (i <= 0) return buffer + 2 * count;
    int16_t offset;
    // Copied byte by byte because the buffer need not be aligned for a 16-bit read.
    std::memcpy(&offset, buffer + 2 * (i - 1), 2);
    return buffer + offset;
}

bool clsRowData::ReadPacked(const unsigned char* buffer, const unsigned char* end) {
    try {
        const int count = m_fields.Count;
        // The offset table must fit before any offset is read from it.
        if (end - buffer < 2 * count) return false;
        for (int i = 0; i < count; ++i) {
            const unsigned char* start = PackedFieldAddress(buffer, i, count);
            const unsigned char* stop = PackedFieldAddress(buffer, i + 1, count);
            // Offsets come from the data, so each field's range must lie inside the buffer and
            // must not run backwards; a negative offset fails here too.
            if (start < buffer || stop < start || stop > end) return false;
            clsField* field = m_fields.GetAt(i);
            // An empty range leaves the field's value as it was.
            if (field && stop != start && field->SetRaw(0, start, stop) < 0) return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

int clsRowData::CreateFields(const clsTableDefinition& definition, int) {
    SetModified();
    // Must come before Reserve: it detaches a list that lies in the row's block, which could not
    // be enlarged there.
    DropFields();
    const int n = definition.TypeLetters.Length();
    m_fields.Reserve(n);
    for (int i = 0; i < n; ++i) {
        const char letter = *definition.TypeLetters.CharPtr(i);
        clsString formula;
        if (letter == '=') formula = definition.Formulas.Get(definition.FieldName(i));
        CreateField(letter, formula);
    }
    return m_fields.Count;
}

bool clsRowData::TrimTextFields() {
    SetModified();
    for (int i = 0; i < m_fields.Count; ++i) {
        clsField* field = m_fields.GetAt(i);
        // Only text fields are rewritten, and only blanks at the end go: "ab  " becomes "ab".
        if (field && dynamic_cast<clsTField<clsString>*>(field)) {
            clsString text = field->AsText(0);
            text.TrimRightChar(' ');
            field->SetText(text, 0);
        }
    }
    return true;
}

bool clsRowData::SwapFields(int i, int j) {
    SetModified();
    if (i < 0 || j < 0 || i >= m_fields.Count || j >= m_fields.Count) return false;
    // Exchanges pointers in this row alone; the owner's definition and the other rows keep their
    // order.
    std::swap(m_fields.Items[i], m_fields.Items[j]);
    return true;
}

// Takes the field out and closes the gap by shifting those between by one. From A B C D, moving 0
// to 2 gives B C A D, and moving 3 to 1 gives A D B C. Equal positions return false.
bool clsRowData::MoveField(int i, int j) {
    SetModified();
    if (i < 0 || j < 0 || i >= m_fields.Count || j >= m_fields.Count || i == j) return false;
    clsField* moving = m_fields.Items[i];
    if (i < j)
        for (int k = i; k < j; ++k) m_fields.Items[k] = m_fields.Items[k + 1];
    else
        for (int k = i; k > j; --k) m_fields.Items[k] = m_fields.Items[k - 1];
    m_fields.Items[j] = moving;
    return true;
}

// Computes a set of up to 32 bits from the field's text form. Different texts can share a
// signature, so equal values do not prove equal texts. A missing field and an empty text both give
// 0.
uint32_t clsRowData::TextSignature(int i) const {
    const clsField* field = m_fields.GetAt(i);
    if (!field) return 0;
    clsString text = field->AsText(0);
    text.TrimChar(' ', true, false);
    int c = 0;
    int x = 0;
    uint32_t s = 0;
    for (int k = 0; k < text.Length(); ++k) {
        const char ch = *text.CharPtr(k);
        if (torvbase::ascii::IsAlnum(ch)) {
            ++c;
            x ^= static_cast<int>(static_cast<int8_t>(ch)) * c;
            // The mask keeps the index between 0 and 31 even when x is negative.
            if (c == 4) s |= 1u << SignatureBits[x & 31];
        } else {
            x = 0;
            c = 0;
        }
        ++c;
    }
    return s;
}

}  // namespace orvalle
