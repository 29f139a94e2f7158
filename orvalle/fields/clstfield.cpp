/*
 * Converts one stored value of type T to and from the other field types, with the conversion rules
 * left to fieldvalue and the byte layouts to fieldbinary. A typical setter fills a local T and
 * hands it to the virtual SetValue; a typical getter turns the value into text and parses the
 * asked type out of that. Text and binary input write m_value directly, and binary output reads it
 * directly, so overriding SetValue or ValuePtr does not change those paths.
 */
#include "orvalle/fields/clstfield.h"

#include <cassert>
#include <type_traits>

#include "orvalle/fields/field_binary.h"
#include "orvalle/fields/field_variant.h"

namespace orvalle {

namespace fv = fieldvalue;
namespace fb = fieldbinary;

template <class T>
clsTField<T>::clsTField(bool fromEmptyString) {
    if (fromEmptyString) fv::FromText(torvbase::EmptyString, m_value);
}

template <class T>
clsField* clsTField<T>::Clone() const {
    // The copy is a plain clsTField<T> holding m_value, not what ValuePtr shows; a derived class
    // with its own state must override this. The caller owns the result.
    auto* copy = new clsTField<T>();
    copy->m_value = m_value;
    return copy;
}

template <class T>
void clsTField<T>::SetText(const clsString& text, int) {
    fv::FromText(text, m_value);
}

template <class T>
void clsTField<T>::SetInt(int value, int) {
    // Short and char fields keep the low bits: 70000 given to a short field is stored as 4464.
    T v{};
    fv::FromInt(value, v);
    SetValue(&v);
}

template <class T>
void clsTField<T>::SetChar(char value, int) {
    T v{};
    fv::FromChar(value, v);
    SetValue(&v);
}

template <class T>
void clsTField<T>::SetBool(bool value, int) {
    T v{};
    fv::FromBool(value, v);
    SetValue(&v);
}

template <class T>
void clsTField<T>::SetUInt64(uint64_t value, int) {
    T v{};
    fv::FromUInt64(value, v);
    SetValue(&v);
}

template <class T>
void clsTField<T>::SetDouble(double value, int) {
    T v{};
    fv::FromDouble(value, v);
    SetValue(&v);
}

template <class T>
void clsTField<T>::SetCurrency(const clsCurrency& value, int index) {
    // Going through text matters for a char field: it keeps the first character of the amount's
    // text, where SetDouble would store the number as a character code.
    clsString text;
    value.ToText(text, false, false);
    SetText(text, index);
}

template <class T>
void clsTField<T>::SetDateTime(const clsDateTime& value, int) {
    T v{};
    fv::FromDateTime(value, v);
    SetValue(&v);
}

template <class T>
void clsTField<T>::SetFromLine(const clsString& line, const clsString& separator) {
    if constexpr (std::is_same_v<T, clsString>) {
        clsString text(line);
        if (!text.IsEmpty()) text.Unquote('\0');
        // Undoes GetAsLine in reverse order: quotes come off first, then separators become CR LF
        // again. This needs a separator that does not occur in the text itself.
        if (!separator.IsEmpty()) text.Replace(separator, clsString("\r\n"));
        SetText(text, 0);
    } else {
        (void)separator;
        SetText(line, 0);
    }
}

template <class T>
clsString clsTField<T>::GetAsLine(const clsString& separator) const {
    if constexpr (std::is_same_v<T, clsString>) {
        clsString text(*ValuePtr());
        text.Replace(clsString("\r\n"), separator);
        return text.Quote('"');
    } else {
        (void)separator;
        return AsText(0);
    }
}

template <class T>
clsVariant* clsTField<T>::NewVariant(int index) const {
    return NewVariantFrom<T>(*this, index);
}

template <class T>
clsString clsTField<T>::AsText(int) const {
    return fv::Text(*ValuePtr());
}

template <class T>
int clsTField<T>::AsInt(int) const {
    return fv::TextToInt(fv::Text(*ValuePtr()));
}

template <class T>
char clsTField<T>::AsChar(int) const {
    char c = '\0';
    // Takes the first character of the text form, so an int field holding 65 gives '6', not 'A'.
    fv::FromText(fv::Text(*ValuePtr()), c);
    return c;
}

template <class T>
bool clsTField<T>::AsBool(int) const {
    return fv::TextIsTrue(fv::Text(*ValuePtr()));
}

template <class T>
uint64_t clsTField<T>::AsUInt64(int) const {
    // A negative value wraps: -1 reads as 18446744073709551615.
    return static_cast<uint64_t>(fv::TextToInt64(fv::Text(*ValuePtr())));
}

template <class T>
double clsTField<T>::AsDouble(int) const {
    return fv::Text(*ValuePtr()).ToDouble(0.0);
}

template <class T>
clsCurrency clsTField<T>::AsCurrency(int) const {
    clsCurrency c;
    c.FromDouble(fv::Text(*ValuePtr()).ToDouble(0.0));
    return c;
}

template <class T>
clsDateTime clsTField<T>::AsDateTime(int) const {
    // Uses the value itself, because a number is a day count here and its text would be parsed as
    // a written date.
    return fv::ToDateTime(*ValuePtr());
}

template <class T>
int64_t clsTField<T>::AsInt64(int) const {
    return fv::TextToInt64(fv::Text(*ValuePtr()));
}

template <class T>
int clsTField<T>::Compare(const clsField* other) const {
    // The cast also yields null for a null argument, so both that and a field of another type
    // return 1.
    if (dynamic_cast<const clsTField<T>*>(other) == nullptr) return 1;
    return CompareSame(other);
}

template <class T>
int clsTField<T>::CompareSame(const clsField* other) const {
    if (other == nullptr) return 1;
    assert(dynamic_cast<const clsTField<T>*>(other) != nullptr);
    return fv::FieldOrder(*ValuePtr(), *static_cast<const clsTField<T>*>(other)->ValuePtr());
}

template <class T>
int clsTField<T>::SortCompare(const clsField* other) const {
    if (other == nullptr) return 1;
    assert(dynamic_cast<const clsTField<T>*>(other) != nullptr);
    // Unlike FieldOrder, which gives -1 for a NaN on either side, SortOrder puts NaN first and
    // equal to NaN, so a sort gets a consistent order.
    return fv::SortOrder(*ValuePtr(), *static_cast<const clsTField<T>*>(other)->ValuePtr());
}

template <class T>
int clsTField<T>::SetRaw(int, const void* raw, const void* end) {
    return fb::ReadRawForm(static_cast<const unsigned char*>(raw), static_cast<const unsigned char*>(end), m_value);
}

template <class T>
void clsTField<T>::ReadBinary(int key, clsFile& file) {
    fb::ReadFileForm(file, key, m_value);
}

template <class T>
void clsTField<T>::AppendBinary(int key, clsString& buffer) const {
    fb::AppendValueBinary(key, buffer, &m_value);
}

template <class T>
void clsTField<T>::WriteBinary(int key, clsFile& file) const {
    fb::WriteFileForm(file, key, m_value);
}

// The member bodies are visible only in this source file, so a new value type needs its
// instantiation here, its extern line in the header and an entry in IsFieldType.
template class clsTField<clsString>;
template class clsTField<int>;
template class clsTField<bool>;
template class clsTField<double>;
template class clsTField<char>;
template class clsTField<uint64_t>;
template class clsTField<float>;
template class clsTField<clsCurrency>;
template class clsTField<short>;
template class clsTField<clsDateTime>;

}  // namespace orvalle
