// Rows of the archive. clsRow is the abstract row: flags (deleted, modified,
// marked), a row id unique within the archive, a tag, a blob identifier and
// one typed field per column reached by position. clsRowData owns its fields;
// clsRowReference shows another row's fields through its row set's column
// map. The operations shared by both work through FieldAt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <typeinfo>

#include "orvalle/archive/clstabledefinition.h"
#include "orvalle/fields/clsfield.h"
#include "orvalle/fields/clsformulafield.h"
#include "torvbase/clscstrings.h"
#include "torvbase/clsfile.h"
#include "torvbase/clspcollection.h"

namespace orvalle {

using torvbase::clsCStrings;
using torvbase::clsPCollection;

class clsArchivio;
class clsRowSet;

// A piece of a row that can be written to and read from a file.
class clsBlobWritable {
public:
    virtual ~clsBlobWritable() = default;
    virtual void Clear() = 0;
    virtual int GetSize() const = 0;
    virtual bool ReadBinary(clsFile& file) = 0;
    virtual bool WriteBinary(clsFile& file) const = 0;
};

// The identifier of a row's blob: 8 bytes, least significant first.
class clsBlobID : public clsBlobWritable {
public:
    uint64_t Id = 0;
    void Clear() override { Id = 0; }
    int GetSize() const override { return 8; }
    bool ReadBinary(clsFile& file) override;
    bool WriteBinary(clsFile& file) const override;
};

extern clsBlobID StaticBlobID;

// Row flags.
inline constexpr uint32_t RowDeleted = 0x01;
inline constexpr uint32_t RowModified = 0x02;
inline constexpr uint32_t RowMarked = 0x04;

// Row record bytes.
inline constexpr unsigned char RecordLive = 0x54;     // "T"
inline constexpr unsigned char RecordDeleted = 0x45;  // "E"
inline constexpr unsigned char RecordNoId = 0x55;     // "U"
inline constexpr unsigned char RecordTag = 0xB0;
inline constexpr unsigned char RecordEnd = 0xAA;

class clsRow : public clsFormulaOwner {
public:
    explicit clsRow(clsRowSet* owner) : m_owner(owner) {}
    clsRow(const clsRow&) = delete;
    clsRow& operator=(const clsRow&) = delete;
    ~clsRow() override = default;

    // Fields by position ---------------------------------------------------
    virtual clsField* FieldAt(int i) const = 0;
    // Never returns: raises "clsRowData: Error in GetField".
    [[noreturn]] virtual void GetField() const;
    virtual void Clear() = 0;
    virtual bool CopyFrom(const clsRow* other, int start, bool copyId) = 0;

    // Flags ------------------------------------------------------------------
    virtual bool IsModified() const { return (m_flags & RowModified) != 0; }
    virtual void SetModified() { m_flags |= RowModified; }
    virtual void ClearModified() { m_flags &= ~RowModified; }
    virtual bool IsDeleted() const { return (m_flags & RowDeleted) != 0; }
    virtual void SetDeleted() { m_flags |= RowDeleted | RowModified; }
    virtual void Undelete() { m_flags = (m_flags & ~RowDeleted) | RowModified; }
    virtual bool IsMarked() const { return (m_flags & RowMarked) != 0; }
    virtual void SetMarked() { m_flags |= RowMarked | RowModified; }
    virtual void ClearMarked() { m_flags = (m_flags & ~RowMarked) | RowModified; }

    // One step of a compiled where clause (options of whereprogram.h);
    // a negative operand names constant ~operand.
    bool TestCondition(int a, int b, uint32_t options, const clsPCollection<clsField>* constants) const;

    virtual int EvaluateIntoField(clsArchivio* archive, clsRowSet* rowSet, const clsString& name, char letter,
                                  const clsString& formula, bool create, bool quote, int i) = 0;

    clsRowSet* GetRowSet() const { return m_owner; }
    void SetOwner(clsRowSet* owner) { m_owner = owner; }
    virtual clsRowSet* GetDataRowSet() const = 0;
    virtual uint32_t GetIdentity() const = 0;
    uint32_t GetRowId() const { return m_id; }
    void SetRowId(uint32_t id) { m_id = id; }
    uint32_t GetFlags() const { return m_flags; }

    int CompareField(int i, const clsField* value) const;
    int CompareWithRow(int i, const clsRow* other, int j) const;
    bool MatchTexts(const clsCStrings& texts) const;

    // Lines, buffers and records ------------------------------------------------
    virtual bool SetFromLine(const clsString& line, bool trim, const clsString& separator, bool useMap,
                             const clsCInts* map, int skip) = 0;
    // Sets the fields from consecutive raw values in [buffer, end).
    virtual bool ReadRaw(int e, const void* buffer, const void* end) = 0;
    virtual bool ReadBinary(int key, clsFile& file, bool withState) = 0;
    virtual bool AppendBinary(clsString& buffer, int key) const = 0;
    virtual bool GetAsLine(clsString& out, bool trim, int mode, const clsString& separator) const = 0;
    virtual bool WriteBinary(int key, clsFile& file, bool writeDeleted) const = 0;

    // Setters (a missing field changes nothing) -----------------------------------
    virtual void SetFieldText(int i, const clsString& v, int e) = 0;
    virtual void SetFieldInt(int i, int v, int e) = 0;
    virtual void SetFieldChar(int i, char v, int e) = 0;
    virtual void SetFieldBool(int i, bool v, int e) = 0;
    virtual void SetFieldUInt64(int i, uint64_t v, int e) = 0;
    virtual void SetFieldDouble(int i, double v, int e) = 0;
    virtual void SetFieldCurrency(int i, const clsCurrency& v, int e) = 0;
    virtual void SetFieldDateTime(int i, const clsDateTime& v, int e) = 0;

    // Getters (a missing field gives the empty or zero value) ---------------------
    clsVariant* NewFieldVariant(int i, int e) const;
    clsString GetFieldText(int i, int e) const;
    int GetFieldInt(int i, int e) const;
    char GetFieldChar(int i, int e) const;
    bool GetFieldBool(int i, int e) const;
    uint64_t GetFieldUInt64(int i, int e) const;
    double GetFieldDouble(int i, int e) const;
    clsCurrency GetFieldCurrency(int i, int e) const;
    clsDateTime GetFieldDateTime(int i, int e) const;

    // The field list ---------------------------------------------------------------
    virtual int AddField(clsField* field) = 0;
    virtual bool RemoveField(int i) = 0;
    virtual void SetTexts(const clsCStrings& texts, const clsCInts& skip) = 0;
    virtual int GetTexts(clsCStrings& out) const = 0;
    virtual int GetFieldCount() const = 0;
    virtual int RawFieldCount() const = 0;
    virtual int GetFieldWidth(int i) const = 0;
    virtual int SetFieldWidth(int i, int w) = 0;
    virtual uint32_t GetTag() const { return m_tag; }
    virtual void SetTag(uint32_t tag) { m_tag = tag; }
    // The start of field i in a packed buffer of count fields.
    virtual const unsigned char* PackedFieldAddress(const unsigned char* buffer, int i, int count) const = 0;
    virtual bool ReadPacked(const unsigned char* buffer, const unsigned char* end) = 0;
    virtual int CreateFields(const clsTableDefinition& definition, int unused) = 0;
    virtual bool TrimTextFields() = 0;
    virtual bool SwapFields(int i, int j) = 0;
    virtual bool MoveField(int i, int j) = 0;
    virtual uint32_t TextSignature(int i) const = 0;

    // Live references to this row, so that a removed row outlives them.
    int ReferenceCount() const { return m_references; }
    void AddReference() { ++m_references; }
    // Drops one reference; true when the row was removed from its table and
    // no reference holds it any more, so the caller deletes it.
    bool DropReference() { return --m_references == 0 && m_detached; }
    void Detach() { m_detached = true; }
    bool IsDetached() const { return m_detached; }

    // clsFormulaOwner: the row's formula fields publish its row set's current row.
    void PublishRowVariables() const override;

protected:
    clsRowSet* m_owner = nullptr;
    uint32_t m_flags = 0;
    uint32_t m_id = 0;
    clsBlobID m_blob;
    uint32_t m_tag = 0;

private:
    int m_references = 0;
    bool m_detached = false;
};

// Asks for a row's own members ahead of their use, where rows are walked
// in an order that is not their order in memory.
inline void PrefetchRow(const clsRow* row) {
    __builtin_prefetch(row);
    __builtin_prefetch(reinterpret_cast<const char*>(row) + 63);
}

// Compares two fields: by their own order when they are of one class,
// numerically when both hold numbers, otherwise as texts (letter case
// ignored). A null field sorts first; two nulls are equal.
int CompareFieldsAcross(const clsField* a, const clsField* b);
// clsString::CompareText of a with b; an empty text compares as empty
// whether or not it has a buffer.
int CompareTextOf(const clsString& a, const clsString& b, int flags);
// The text of a field for a text test: a text field's own value, read in
// place, or any other field's text form, made in scratch.
const clsString& TextInPlace(const clsField* f, clsString& scratch);
// The text test of a where-clause step (options of whereprogram.h, the
// operands' texts already exchanged), before its negation.
bool TextTestHolds(const clsString& x, const clsString& y, uint32_t options);
// The value of an int, short or double field read straight from the field;
// false for other fields and for a NaN (which sorts by the field's rule).
bool PlainNumber(const clsField* f, double& out);
// What a double field's AsDouble gives for a finite value: the value read
// back from its text form.
double DoubleThroughText(double v);
// The same through the text itself, the longer way for any value.
double DoubleThroughTextForm(double v);

class clsRowData : public clsRow {
public:
    // The row id comes from the owner's archive; the fields from its
    // definition, unless withFields is false (the caller adds them).
    explicit clsRowData(clsRowSet* owner, bool withFields = true);
    ~clsRowData() override;

    // Makes the field for one type letter ("=" a formula field over this
    // row) and appends it.
    clsField* CreateField(char letter, const clsString& formula);
    // Makes room for n fields.
    void ReserveFields(int n) {
        if (n > m_fields.Capacity) OwnFieldList();
        m_fields.Reserve(n);
    }

    // A new row of owner whose field k is a copy of sources[k], or, where
    // that is null, a new field of letters[k] with its start value. Fields of
    // the single-value classes live in the row's own allocation.
    static clsRowData* NewCopy(clsRowSet* owner, const clsField* const* sources, const char* letters, int count);
    // A new row of owner with the fields of its definition, made as the
    // constructor makes them, in one allocation where their classes allow.
    static clsRowData* NewRow(clsRowSet* owner);
    // Rows made by NewCopy free their one allocation.
    static void operator delete(void* p) { ::operator delete(p); }

    clsField* FieldAt(int i) const override { return m_fields.GetAt(i); }
    // Asks for the list of the row's fields ahead of its use.
    void PrefetchFields() const { __builtin_prefetch(m_fields.Items); }
    void Clear() override;
    bool CopyFrom(const clsRow* other, int start, bool copyId) override;
    int EvaluateIntoField(clsArchivio* archive, clsRowSet* rowSet, const clsString& name, char letter,
                          const clsString& formula, bool create, bool quote, int i) override;
    clsRowSet* GetDataRowSet() const override { return m_owner; }
    uint32_t GetIdentity() const override;

    bool SetFromLine(const clsString& line, bool trim, const clsString& separator, bool useMap,
                     const clsCInts* map, int skip) override;
    bool ReadRaw(int e, const void* buffer, const void* end) override;
    bool ReadBinary(int key, clsFile& file, bool withState) override;
    bool AppendBinary(clsString& buffer, int key) const override;
    bool GetAsLine(clsString& out, bool trim, int mode, const clsString& separator) const override;
    bool WriteBinary(int key, clsFile& file, bool writeDeleted) const override;

    void SetFieldText(int i, const clsString& v, int e) override;
    void SetFieldInt(int i, int v, int e) override;
    void SetFieldChar(int i, char v, int e) override;
    void SetFieldBool(int i, bool v, int e) override;
    void SetFieldUInt64(int i, uint64_t v, int e) override;
    void SetFieldDouble(int i, double v, int e) override;
    void SetFieldCurrency(int i, const clsCurrency& v, int e) override;
    void SetFieldDateTime(int i, const clsDateTime& v, int e) override;

    int AddField(clsField* field) override;
    bool RemoveField(int i) override;
    void SetTexts(const clsCStrings& texts, const clsCInts& skip) override;
    int GetTexts(clsCStrings& out) const override;
    int GetFieldCount() const override { return m_fields.Count; }
    int RawFieldCount() const override { return m_fields.Count; }
    int GetFieldWidth(int i) const override;
    int SetFieldWidth(int i, int w) override;
    const unsigned char* PackedFieldAddress(const unsigned char* buffer, int i, int count) const override;
    bool ReadPacked(const unsigned char* buffer, const unsigned char* end) override;
    int CreateFields(const clsTableDefinition& definition, int unused) override;
    bool TrimTextFields() override;
    bool SwapFields(int i, int j) override;
    bool MoveField(int i, int j) override;
    uint32_t TextSignature(int i) const override;

private:
    // Deletes a field of this row, or only destroys it when it lives in the
    // row's allocation.
    void DropField(clsField* field);
    void DropFields();
    // Moves a field list made in the row's block to an array of its own,
    // which the list can grow and free; false when memory runs out.
    bool OwnFieldList();
    static clsRowData* Make(clsRowSet* owner, const clsField* const* sources, const char* letters, int count,
                            const clsTableDefinition* formulas);

    clsPCollection<clsField> m_fields;   // not owning: DropField frees them
    const char* m_blockBegin = nullptr;  // fields made in place by NewCopy
    const char* m_blockEnd = nullptr;
    clsField** m_blockList = nullptr;  // the field list NewCopy made in the block
};

class clsRowReference : public clsRow {
public:
    // Throws "Error in clsRowReference" for a null target.
    clsRowReference(clsRowSet* owner, clsRow* target);
    ~clsRowReference() override;

    // A result makes and frees one reference a row: freed ones are kept,
    // per thread and up to a bound, for the next result.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size) noexcept;

    clsRow* GetTarget() const { return m_target; }
    // The target's field index for field i of this reference, -1 when the
    // column map does not cover it.
    int MapIndex(int i) const;

    clsField* FieldAt(int i) const override;
    [[noreturn]] void GetField() const override;
    void Clear() override;
    bool CopyFrom(const clsRow* other, int start, bool copyId) override;
    bool IsModified() const override { return m_target && m_target->IsModified(); }
    void SetModified() override {
        if (m_target) m_target->SetModified();
    }
    void ClearModified() override {
        if (m_target) m_target->ClearModified();
    }
    bool IsDeleted() const override { return m_target && m_target->IsDeleted(); }
    void SetDeleted() override {
        if (m_target) m_target->SetDeleted();
    }
    void Undelete() override {
        if (m_target) m_target->Undelete();
    }
    bool IsMarked() const override { return m_target && m_target->IsMarked(); }
    void SetMarked() override {
        if (m_target) m_target->SetMarked();
    }
    void ClearMarked() override {
        if (m_target) m_target->ClearMarked();
    }
    int EvaluateIntoField(clsArchivio* archive, clsRowSet* rowSet, const clsString& name, char letter,
                          const clsString& formula, bool create, bool quote, int i) override;
    clsRowSet* GetDataRowSet() const override;
    uint32_t GetIdentity() const override;

    bool SetFromLine(const clsString& line, bool trim, const clsString& separator, bool useMap,
                     const clsCInts* map, int skip) override;
    bool ReadRaw(int e, const void* buffer, const void* end) override;
    bool ReadBinary(int key, clsFile& file, bool withState) override;
    bool AppendBinary(clsString& buffer, int key) const override;
    bool GetAsLine(clsString& out, bool trim, int mode, const clsString& separator) const override;
    bool WriteBinary(int key, clsFile& file, bool writeDeleted) const override;

    void SetFieldText(int i, const clsString& v, int e) override;
    void SetFieldInt(int i, int v, int e) override;
    void SetFieldChar(int i, char v, int e) override;
    void SetFieldBool(int i, bool v, int e) override;
    void SetFieldUInt64(int i, uint64_t v, int e) override;
    void SetFieldDouble(int i, double v, int e) override;
    void SetFieldCurrency(int i, const clsCurrency& v, int e) override;
    void SetFieldDateTime(int i, const clsDateTime& v, int e) override;

    int AddField(clsField* field) override;
    bool RemoveField(int i) override;
    void SetTexts(const clsCStrings& texts, const clsCInts& skip) override;
    int GetTexts(clsCStrings& out) const override;
    int GetFieldCount() const override;
    int RawFieldCount() const override;
    int GetFieldWidth(int i) const override;
    int SetFieldWidth(int i, int w) override;
    uint32_t GetTag() const override { return m_target ? m_target->GetTag() : 0; }
    void SetTag(uint32_t tag) override {
        if (m_target) m_target->SetTag(tag);
    }
    const unsigned char* PackedFieldAddress(const unsigned char* buffer, int i, int count) const override;
    bool ReadPacked(const unsigned char* buffer, const unsigned char* end) override;
    int CreateFields(const clsTableDefinition& definition, int unused) override;
    bool TrimTextFields() override;
    bool SwapFields(int i, int j) override;
    bool MoveField(int i, int j) override;
    uint32_t TextSignature(int i) const override;

private:
    clsRow* m_target = nullptr;
};

// The table row that a row of a result shows: the row itself, or the target
// of a reference; null for another kind of row.
inline const clsRowData* ShownDataRow(const clsRow* row) {
    if (!row) return nullptr;
    const std::type_info& type = typeid(*row);
    if (type == typeid(clsRowData)) return static_cast<const clsRowData*>(row);
    if (type != typeid(clsRowReference)) return nullptr;
    const clsRow* target = static_cast<const clsRowReference*>(row)->GetTarget();
    return target && typeid(*target) == typeid(clsRowData) ? static_cast<const clsRowData*>(target) : nullptr;
}

// Asks, for a reader that walks rows in order, for what it will read of the
// rows ahead: the table row (with the fields made in its allocation) of the
// row far ahead, the list of fields of the row nearer. Always inlined: a
// call of a function that only asks for memory may be dropped as one
// without effect.
[[gnu::always_inline]] inline void PrefetchRowsAhead(clsRow* const* rows, int count, int at) {
    if (at < 0 || at + 16 >= count) return;
    if (const clsRowData* far = ShownDataRow(rows[at + 16])) {
        const char* p = reinterpret_cast<const char*>(far);
        for (int line = 0; line < 4; ++line) __builtin_prefetch(p + 64 * line);
    }
    if (const clsRowData* near = ShownDataRow(rows[at + 8])) near->PrefetchFields();
}

}  // namespace orvalle
