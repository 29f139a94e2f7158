// clsRowReference: a row of a result that shows a table row through the
// result's column map.
#include <cstddef>
#include <vector>

#include "orvalle/archive/clsarchivio.h"
#include "orvalle/archive/clsrow.h"
#include "orvalle/archive/clsrowset.h"

namespace orvalle {

namespace {

// Under AddressSanitizer no freed reference is kept, so that it sees each one freed.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t MostKept = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t MostKept = 0;
#else
// 1 << 16 is 65536 blocks a thread at most; operator delete hands further ones back to the heap.
constexpr std::size_t MostKept = std::size_t{1} << 16;
#endif
#else
constexpr std::size_t MostKept = std::size_t{1} << 16;
#endif

// Freed references of this thread, ready for the next ones. A result of a
// large table makes and frees thousands at once; from the heap, each is a
// call to the allocator, and the memory they free together goes back to the
// system and is faulted in again for the next result.
struct KeptReferences {
    // Raw memory whose objects are already destroyed. Each block is sizeof(clsRowReference) bytes,
    // which operator new and operator delete both check.
    std::vector<void*> blocks;
    ~KeptReferences();
};

// Set once the thread's list is gone: references freed later (by objects
// that outlive it) go straight back to the heap.
thread_local bool keptGone = false;
// One list per thread, so no lock is needed. A block freed on another thread than the one that
// made it joins the list of the thread that freed it.
thread_local KeptReferences kept;

KeptReferences::~KeptReferences() {
    // Set before the blocks go. The flag is a plain bool without a destructor, so operator delete
    // can still read it after the list is destroyed.
    keptGone = true;
    for (void* block : blocks) ::operator delete(block);
}

}  // namespace

void* clsRowReference::operator new(std::size_t size) {
    // keptGone is tested first because the list must not be touched once it is destroyed. The size
    // test keeps a derived class of another size from getting a block that does not fit it.
    if (!keptGone && size == sizeof(clsRowReference) && !kept.blocks.empty()) {
        void* block = kept.blocks.back();
        kept.blocks.pop_back();
        return block;
    }
    return ::operator new(size);
}

void clsRowReference::operator delete(void* memory, std::size_t size) noexcept {
    if (!memory) return;
    if (!keptGone && size == sizeof(clsRowReference) && kept.blocks.size() < MostKept) {
        // push_back may have to grow the list and can throw. This operator is noexcept, so an
        // exception that left it would end the program.
        try {
            kept.blocks.push_back(memory);
            return;
        } catch (...) {
            // no room to keep it: it goes back to the heap
        }
    }
    ::operator delete(memory);
}

// A null target throws a string literal, before an id is drawn or a reference counted. The id
// drawn from the archive is not used: the reference takes the row id of its target, so both answer
// to the same id. The count added by AddReference is given back in Clear.
clsRowReference::clsRowReference(clsRowSet* owner, clsRow* target) : clsRow(owner) {
    if (!target) throw "Error in clsRowReference";
    if (owner) owner->GetArchive()->NextId();
    m_target = target;
    m_id = target->GetRowId();
    target->AddReference();
}

clsRowReference::~clsRowReference() { Clear(); }

// Gives back the count taken in the constructor and deletes the target when DropReference says so.
// m_target is emptied first, so a second call, or the destructor after a call, finds nothing to
// drop and the count falls only once.
void clsRowReference::Clear() {
    clsRow* target = m_target;
    m_target = nullptr;
    if (target && target->DropReference()) delete target;
}

// Turns a column of the result into a field of the target. With a map of 2, 0, column 0 gives
// field 2 and column 1 gives field 0; a column without an entry gives -1. An empty map, or no
// owner, means that the numbers are the same.
int clsRowReference::MapIndex(int i) const {
    if (!m_owner) return i;
    const clsCInts& map = m_owner->ColumnMap();
    if (map.Count == 0) return i;
    const int* entry = map.clsPCollection<int>::GetAt(i);
    return entry ? *entry : -1;
}

clsField* clsRowReference::FieldAt(int i) const { return m_target ? m_target->FieldAt(MapIndex(i)) : nullptr; }

void clsRowReference::GetField() const {
    if (m_target) m_target->GetField();
    clsRow::GetField();
}

// The values land in the table row itself, so other references to that row show them too. start is
// passed on without the column map.
bool clsRowReference::CopyFrom(const clsRow* other, int start, bool copyId) {
    return m_target && m_target->CopyFrom(other, start, copyId);
}

int clsRowReference::EvaluateIntoField(clsArchivio* archive, clsRowSet* rowSet, const clsString& name, char letter,
                                       const clsString& formula, bool create, bool quote, int i) {
    return m_target ? m_target->EvaluateIntoField(archive, rowSet, name, letter, formula, create, quote, i) : -1;
}

clsRowSet* clsRowReference::GetDataRowSet() const { return m_target ? m_target->GetDataRowSet() : nullptr; }
uint32_t clsRowReference::GetIdentity() const { return m_target ? m_target->GetIdentity() : 0; }

bool clsRowReference::SetFromLine(const clsString& line, bool trim, const clsString& separator, bool useMap,
                                  const clsCInts* map, int skip) {
    return m_target && m_target->SetFromLine(line, trim, separator, useMap, map, skip);
}
bool clsRowReference::ReadRaw(int e, const void* buffer, const void* end) {
    return m_target && m_target->ReadRaw(e, buffer, end);
}
bool clsRowReference::ReadBinary(int key, clsFile& file, bool withState) {
    return m_target && m_target->ReadBinary(key, file, withState);
}
bool clsRowReference::AppendBinary(clsString& buffer, int key) const {
    return m_target && m_target->AppendBinary(buffer, key);
}
bool clsRowReference::GetAsLine(clsString& out, bool trim, int mode, const clsString& separator) const {
    if (!m_target) {
        // Emptied here so that a caller who ignores the return value does not go on with old text.
        out.Clear();
        return false;
    }
    return m_target->GetAsLine(out, trim, mode, separator);
}
bool clsRowReference::WriteBinary(int key, clsFile& file, bool writeDeleted) const {
    return m_target && m_target->WriteBinary(key, file, writeDeleted);
}

// This setter and the typed ones after it write through the map into the table row, so i counts
// the result's columns. Without a target they do nothing, and the caller is not told.
void clsRowReference::SetFieldText(int i, const clsString& v, int e) {
    if (m_target) m_target->SetFieldText(MapIndex(i), v, e);
}
void clsRowReference::SetFieldInt(int i, int v, int e) {
    if (m_target) m_target->SetFieldInt(MapIndex(i), v, e);
}
void clsRowReference::SetFieldChar(int i, char v, int e) {
    if (m_target) m_target->SetFieldChar(MapIndex(i), v, e);
}
void clsRowReference::SetFieldBool(int i, bool v, int e) {
    if (m_target) m_target->SetFieldBool(MapIndex(i), v, e);
}
void clsRowReference::SetFieldUInt64(int i, uint64_t v, int e) {
    if (m_target) m_target->SetFieldUInt64(MapIndex(i), v, e);
}
void clsRowReference::SetFieldDouble(int i, double v, int e) {
    if (m_target) m_target->SetFieldDouble(MapIndex(i), v, e);
}
void clsRowReference::SetFieldCurrency(int i, const clsCurrency& v, int e) {
    if (m_target) m_target->SetFieldCurrency(MapIndex(i), v, e);
}
void clsRowReference::SetFieldDateTime(int i, const clsDateTime& v, int e) {
    if (m_target) m_target->SetFieldDateTime(MapIndex(i), v, e);
}

// The caller gives up the field in either case: the target takes it over, or, with no target, it
// is deleted here so that it does not leak.
int clsRowReference::AddField(clsField* field) {
    if (m_target) return m_target->AddField(field);
    delete field;
    return -1;
}
bool clsRowReference::RemoveField(int i) { return m_target && m_target->RemoveField(i); }
void clsRowReference::SetTexts(const clsCStrings& texts, const clsCInts& skip) {
    if (m_target) m_target->SetTexts(texts, skip);
}
int clsRowReference::GetTexts(clsCStrings& out) const { return m_target ? m_target->GetTexts(out) : 0; }
int clsRowReference::GetFieldCount() const { return m_target ? m_target->GetFieldCount() : 0; }
int clsRowReference::RawFieldCount() const {
    // Counts by the definition of the row set that holds the target, not by that of the result; 0
    // if the target has no row set.
    const clsRowSet* set = m_target ? m_target->GetRowSet() : nullptr;
    return set ? set->Definition().FieldCount() : 0;
}
int clsRowReference::GetFieldWidth(int i) const { return m_target ? m_target->GetFieldWidth(MapIndex(i)) : 80; }
// Without a target the width asked for comes back as if it had been set, though nothing is stored.
int clsRowReference::SetFieldWidth(int i, int w) { return m_target ? m_target->SetFieldWidth(MapIndex(i), w) : w; }
const unsigned char* clsRowReference::PackedFieldAddress(const unsigned char* buffer, int i, int count) const {
    return m_target ? m_target->PackedFieldAddress(buffer, i, count) : buffer;
}
bool clsRowReference::ReadPacked(const unsigned char* buffer, const unsigned char* end) {
    return m_target && m_target->ReadPacked(buffer, end);
}
int clsRowReference::CreateFields(const clsTableDefinition& definition, int unused) {
    return m_target ? m_target->CreateFields(definition, unused) : 0;
}
bool clsRowReference::TrimTextFields() { return m_target && m_target->TrimTextFields(); }
bool clsRowReference::SwapFields(int i, int j) { return m_target && m_target->SwapFields(i, j); }
bool clsRowReference::MoveField(int i, int j) { return m_target && m_target->MoveField(i, j); }
uint32_t clsRowReference::TextSignature(int i) const { return m_target ? m_target->TextSignature(i) : 0; }

}  // namespace orvalle
