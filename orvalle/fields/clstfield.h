// clsTField<T>: the single-value field, one instance for each of the ten
// value types (clsString, int, bool, double, char, uint64_t, float,
// clsCurrency, short, clsDateTime).
//
// Every getter reads the value through ValuePtr and every setter other than
// SetText (and those that go through it: SetCurrency, SetFromLine) stores
// through SetValue, so a derived field can show another value in its place.
// Conversions are those of field_values.h; byte forms those of
// field_binary.h. The element index of the interface is ignored.
#pragma once

#include <cstdint>

#include "orvalle/fields/clsfield.h"
#include "orvalle/fields/field_values.h"

namespace orvalle {

template <class T>
class clsTField : public clsField {
    static_assert(fieldvalue::IsFieldType<T>, "not a field value type");

public:
    clsTField() = default;
    // The start value taken from the empty-string constant's conversion
    // (what the default constructor gives too); kept for the callers that
    // make temporary fields with it.
    explicit clsTField(bool fromEmptyString);
    ~clsTField() override = default;

    clsField* Clone() const override;

    void SetText(const clsString& text, int index) override;
    void SetInt(int value, int index) override;
    void SetChar(char value, int index) override;
    void SetBool(bool value, int index) override;
    void SetUInt64(uint64_t value, int index) override;
    void SetDouble(double value, int index) override;
    void SetCurrency(const clsCurrency& value, int index) override;
    void SetDateTime(const clsDateTime& value, int index) override;

    // A text field's line is quoted, with its CR LF pairs turned into the
    // separator; other fields write their text form.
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

    int SetRaw(int context, const void* raw, const void* end) override;
    void ReadBinary(int key, clsFile& file) override;
    void AppendBinary(int key, clsString& buffer) const override;
    void WriteBinary(int key, clsFile& file) const override;

    // The value that getters and comparisons read.
    virtual const T* ValuePtr() const { return &m_value; }
    virtual void SetValue(const T* value) { m_value = *value; }
    // The signed 64-bit reading of the text form.
    virtual int64_t AsInt64(int index) const;

protected:
    T m_value{};
};

extern template class clsTField<clsString>;
extern template class clsTField<int>;
extern template class clsTField<bool>;
extern template class clsTField<double>;
extern template class clsTField<char>;
extern template class clsTField<uint64_t>;
extern template class clsTField<float>;
extern template class clsTField<clsCurrency>;
extern template class clsTField<short>;
extern template class clsTField<clsDateTime>;

}  // namespace orvalle
