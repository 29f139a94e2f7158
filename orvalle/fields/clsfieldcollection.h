// clsFieldCollection<T>: the array field, a list of values of one of the ten
// field types, each element its own allocation owned by the list.
//
// Element i converts to and from the other types exactly as a single field
// of the element type does, except AsDateTime, which parses the element's
// text form. An index outside the elements reads as the empty or zero
// value; a setter past the end grows the array up to the index (at most
// MaxArrayElements elements) with empty or zero elements; a negative index
// changes nothing.
//
// Byte forms: the element count in 7-bit groups (never scrambled), then the
// elements, each in its own form under the key (field_binary.h): the file
// form for files, the raw form for byte strings and SetRaw.
#pragma once

#include <cstdint>

#include "orvalle/fields/clsfield.h"
#include "orvalle/fields/field_values.h"
#include "torvbase/clspcollection.h"

namespace orvalle {

using torvbase::clsPCollection;

// -1, 0 or 1: the first unequal element decides (in the element order of
// the type: texts case-blind, a NaN element equal to any); of two lists
// equal as far as the shorter goes, the shorter sorts first.
template <class T>
int CompareElementLists(const clsPCollection<T>& mine, const clsPCollection<T>& other);

template <class T>
class clsFieldCollection : public clsField {
    static_assert(fieldvalue::IsFieldType<T>, "not a field value type");

public:
    clsFieldCollection() { m_elements.OwnsItems = true; }
    clsFieldCollection(const clsFieldCollection&) = delete;
    clsFieldCollection& operator=(const clsFieldCollection&) = delete;
    ~clsFieldCollection() override = default;

    // Throws "not enough memory" when the copy's list cannot be reserved.
    clsField* Clone() const override;

    void SetText(const clsString& text, int index) override;
    void SetInt(int value, int index) override;
    void SetChar(char value, int index) override;
    void SetBool(bool value, int index) override;
    void SetUInt64(uint64_t value, int index) override;
    void SetDouble(double value, int index) override;
    void SetCurrency(const clsCurrency& value, int index) override;
    void SetDateTime(const clsDateTime& value, int index) override;

    // The elements' texts joined by the separator, nothing quoted; reading
    // splits at the separator's first character and sets element k from
    // piece k (the array never shrinks).
    void SetFromLine(const clsString& line, const clsString& separator) override;
    clsString GetAsLine(const clsString& separator) const override;
    clsVariant* NewVariant(int index) const override;

    clsString AsText(int index) const override;
    int AsInt(int index) const override;
    char AsChar(int index) const override;
    bool AsBool(int index) const override;
    uint64_t AsUInt64(int index) const override;
    double AsDouble(int index) const override;
    clsCurrency AsCurrency(int index) const override;
    clsDateTime AsDateTime(int index) const override;

    int Compare(const clsField* other) const override;
    int CompareSame(const clsField* other) const override;
    int SortCompare(const clsField* other) const override;

    // Replaces the elements by the count and elements of the raw form.
    int SetRaw(int context, const void* raw, const void* end) override;
    // Appends the elements read from the file to those already held.
    void ReadBinary(int key, clsFile& file) override;
    void AppendBinary(int key, clsString& buffer) const override;
    void WriteBinary(int key, clsFile& file) const override;

    int Count() const override { return m_elements.Count; }

    // AsUInt64 taken as a signed value.
    virtual int64_t AsInt64(int index) const;

    const clsPCollection<T>& Elements() const { return m_elements; }

protected:
    // Element i, or null for an index outside the elements.
    const T* ElementAt(int index) const { return m_elements.GetAt(index); }
    // Element i after growing the array up to it; null for a negative index,
    // one at or past MaxArrayElements, or when memory runs out.
    T* GrowTo(int index);

    clsPCollection<T> m_elements;
};

extern template class clsFieldCollection<clsString>;
extern template class clsFieldCollection<int>;
extern template class clsFieldCollection<bool>;
extern template class clsFieldCollection<double>;
extern template class clsFieldCollection<char>;
extern template class clsFieldCollection<uint64_t>;
extern template class clsFieldCollection<float>;
extern template class clsFieldCollection<clsCurrency>;
extern template class clsFieldCollection<short>;
extern template class clsFieldCollection<clsDateTime>;

extern template int CompareElementLists(const clsPCollection<clsString>&, const clsPCollection<clsString>&);
extern template int CompareElementLists(const clsPCollection<int>&, const clsPCollection<int>&);
extern template int CompareElementLists(const clsPCollection<bool>&, const clsPCollection<bool>&);
extern template int CompareElementLists(const clsPCollection<double>&, const clsPCollection<double>&);
extern template int CompareElementLists(const clsPCollection<char>&, const clsPCollection<char>&);
extern template int CompareElementLists(const clsPCollection<uint64_t>&, const clsPCollection<uint64_t>&);
extern template int CompareElementLists(const clsPCollection<float>&, const clsPCollection<float>&);
extern template int CompareElementLists(const clsPCollection<clsCurrency>&, const clsPCollection<clsCurrency>&);
extern template int CompareElementLists(const clsPCollection<short>&, const clsPCollection<short>&);
extern template int CompareElementLists(const clsPCollection<clsDateTime>&, const clsPCollection<clsDateTime>&);

}  // namespace orvalle
