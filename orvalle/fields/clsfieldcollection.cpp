/*
 * Implements the array field: a growable list of separately allocated values that converts,
 * compares and stores its elements. The setters reach their element through GrowTo, which
 * lengthens the list on demand, and then convert into it. The As getters never grow the list; they
 * look the element up and convert from its text. Comparison runs through one loop that takes the
 * element order as a parameter. The byte forms start with the element count; SetRaw replaces the
 * whole list, while ReadBinary appends to it.
 */
#include "orvalle/fields/clsfieldcollection.h"

#include <cassert>
#include <memory>
#include <new>
#include <utility>

#include "orvalle/fields/field_binary.h"
#include "orvalle/fields/field_variant.h"

namespace orvalle {

namespace fv = fieldvalue;
namespace fb = fieldbinary;

namespace {

// The list comparison with the given element order; null slots (which the
// array never stores) read as the growth value.
template <class T, class Order>
int CompareLists(const clsPCollection<T>& mine, const clsPCollection<T>& other, Order order) {
    static const T growth{};
    // The first difference decides before the lengths matter: {1, 3} against {1, 2, 9} gives 1 at
    // the second pair.
    for (int k = 0; k < mine.Count; ++k) {
        if (k >= other.Count) return 1;
        const T* a = mine.GetAt(k);
        const T* b = other.GetAt(k);
        const int r = order(a ? *a : growth, b ? *b : growth);
        if (r != 0) return r < 0 ? -1 : 1;
    }
    // All of mine matched, so only the length is left: {1, 2} against {1, 2, 3} gives -1.
    return other.Count > mine.Count ? -1 : 0;
}

}  // namespace

template <class T>
int CompareElementLists(const clsPCollection<T>& mine, const clsPCollection<T>& other) {
    return CompareLists(mine, other, [](const T& a, const T& b) { return fv::ElementOrder(a, b); });
}

template <class T>
T* clsFieldCollection<T>::GrowTo(int index) {
    // The limit is tested before any allocation, so a stray huge index costs no memory.
    if (index < 0 || index >= MaxArrayElements) return nullptr;
    // An element that cannot be added is dropped and growth goes on.
    for (int n = index - m_elements.Count + 1; n > 0; --n) {
        // With 2 elements and index 4 this runs three times and adds elements 2, 3 and 4; an index
        // already in the list adds none.
        T* element = new (std::nothrow) T();
        if (element == nullptr) continue;
        if (m_elements.Add(element) < 0) delete element;
    }
    // Null when failed adds left the list too short; the setters then change nothing.
    return m_elements.GetAt(index);
}

template <class T>
clsField* clsFieldCollection<T>::Clone() const {
    auto copy = std::make_unique<clsFieldCollection<T>>();
    if (!copy->m_elements.Reserve(m_elements.Count)) throw "not enough memory";
    for (int k = 0; k < m_elements.Count; ++k) {
        const T* e = m_elements.GetAt(k);
        copy->m_elements.Add(new T(e ? *e : T{}));
    }
    return copy.release();
}

template <class T>
void clsFieldCollection<T>::SetText(const clsString& text, int index) {
    if (T* e = GrowTo(index)) fv::FromText(text, *e);
}

template <class T>
void clsFieldCollection<T>::SetInt(int value, int index) {
    if (T* e = GrowTo(index)) fv::FromInt(value, *e);
}

template <class T>
void clsFieldCollection<T>::SetChar(char value, int index) {
    if (T* e = GrowTo(index)) fv::FromChar(value, *e);
}

template <class T>
void clsFieldCollection<T>::SetBool(bool value, int index) {
    if (T* e = GrowTo(index)) fv::FromBool(value, *e);
}

template <class T>
void clsFieldCollection<T>::SetUInt64(uint64_t value, int index) {
    if (T* e = GrowTo(index)) fv::FromUInt64(value, *e);
}

template <class T>
void clsFieldCollection<T>::SetDouble(double value, int index) {
    if (T* e = GrowTo(index)) fv::FromDouble(value, *e);
}

template <class T>
void clsFieldCollection<T>::SetCurrency(const clsCurrency& value, int index) {
    // The amount goes in by way of its text, so an element of any type gets it through the same
    // parsing as SetText.
    clsString text;
    value.ToText(text, false, false);
    SetText(text, index);
}

template <class T>
void clsFieldCollection<T>::SetDateTime(const clsDateTime& value, int index) {
    if (T* e = GrowTo(index)) fv::FromDateTime(value, *e);
}

// Pieces end at the separator's first character (or a NUL byte); a piece
// that is empty at a separator still counts, a single separator at the very
// end adds no empty piece, and the empty line is one empty piece.
template <class T>
void clsFieldCollection<T>::SetFromLine(const clsString& line, const clsString& separator) {
    // An empty separator falls back to NUL, which ends a piece anyway, so a line without NUL bytes
    // stays whole.
    const char sep = separator.IsEmpty() ? '\0' : separator.GetText()[0];
    const int len = line.Length();
    const char* text = line.GetText();
    int p = 0;
    for (int k = 0;; ++k) {
        clsString piece;
        bool ended = false;
        if (p >= len) {
            ended = true;
        } else {
            // With "," the line "a,,b" gives "a" (p moves to 2), an empty piece (p to 3) and "b"
            // (p to 5, past the end).
            int q = p;
            while (q < len && text[q] != sep && text[q] != '\0') ++q;
            if (q == p) {
                p += 1;
            } else {
                piece.Assign(q - p, text + p, 0);
                p = q + 1;
            }
            ended = p >= len;
        }
        // Empty pieces are set too, so they overwrite an old element. Elements beyond the last
        // piece keep their values, and pieces beyond MaxArrayElements are dropped.
        SetText(piece, k);
        if (ended || k + 1 >= MaxArrayElements) return;
    }
}

template <class T>
clsString clsFieldCollection<T>::GetAsLine(const clsString& separator) const {
    clsString line;
    for (int k = 0; k < m_elements.Count; ++k) {
        if (k > 0) line += separator;
        line += AsText(k);
    }
    return line;
}

template <class T>
clsVariant* clsFieldCollection<T>::NewVariant(int index) const {
    if (ElementAt(index) == nullptr) return nullptr;
    return NewVariantFrom<T>(*this, index);
}

template <class T>
clsString clsFieldCollection<T>::AsText(int index) const {
    const T* e = ElementAt(index);
    return e ? clsString(fv::Text(*e)) : clsString();
}

template <class T>
int clsFieldCollection<T>::AsInt(int index) const {
    const T* e = ElementAt(index);
    return e ? fv::TextToInt(fv::Text(*e)) : 0;
}

template <class T>
char clsFieldCollection<T>::AsChar(int index) const {
    char c = '\0';
    if (const T* e = ElementAt(index)) fv::FromText(fv::Text(*e), c);
    return c;
}

template <class T>
bool clsFieldCollection<T>::AsBool(int index) const {
    const T* e = ElementAt(index);
    return e ? fv::TextIsTrue(fv::Text(*e)) : false;
}

template <class T>
uint64_t clsFieldCollection<T>::AsUInt64(int index) const {
    const T* e = ElementAt(index);
    // Parsed as signed 64-bit and then cast, so a parsed -1 becomes 18446744073709551615; AsInt64
    // casts it back to -1.
    return e ? static_cast<uint64_t>(fv::TextToInt64(fv::Text(*e))) : 0;
}

template <class T>
double clsFieldCollection<T>::AsDouble(int index) const {
    const T* e = ElementAt(index);
    return e ? fv::Text(*e).ToDouble(0.0) : 0.0;
}

template <class T>
clsCurrency clsFieldCollection<T>::AsCurrency(int index) const {
    clsCurrency c;
    if (const T* e = ElementAt(index)) c.FromDouble(fv::Text(*e).ToDouble(0.0));
    return c;
}

template <class T>
clsDateTime clsFieldCollection<T>::AsDateTime(int index) const {
    clsDateTime d;
    if (const T* e = ElementAt(index)) fv::Text(*e).ToDateTime(d);
    return d;
}

template <class T>
int64_t clsFieldCollection<T>::AsInt64(int index) const {
    return static_cast<int64_t>(AsUInt64(index));
}

template <class T>
int clsFieldCollection<T>::Compare(const clsField* other) const {
    // The cast also yields null for a null argument, so that gives 1 as well.
    if (dynamic_cast<const clsFieldCollection<T>*>(other) == nullptr) return 1;
    return CompareSame(other);
}

template <class T>
int clsFieldCollection<T>::CompareSame(const clsField* other) const {
    if (other == nullptr) return 1;
    // Builds with NDEBUG drop this check and the static_cast below relies on the caller, so a
    // field of unknown class must go through Compare.
    assert(dynamic_cast<const clsFieldCollection<T>*>(other) != nullptr);
    return CompareElementLists(m_elements, static_cast<const clsFieldCollection<T>*>(other)->m_elements);
}

template <class T>
int clsFieldCollection<T>::SortCompare(const clsField* other) const {
    if (other == nullptr) return 1;
    assert(dynamic_cast<const clsFieldCollection<T>*>(other) != nullptr);
    // SortOrder replaces ElementOrder because a NaN equal to every number would tie with both 1
    // and 2 although 1 < 2, which breaks the order a sort needs.
    return CompareLists(m_elements, static_cast<const clsFieldCollection<T>*>(other)->m_elements,
                        [](const T& a, const T& b) { return fv::SortOrder(a, b); });
}

// The whole raw form is checked before anything changes: every element
// takes at least one byte, so a count beyond the buffer fails at once.
template <class T>
int clsFieldCollection<T>::SetRaw(int, const void* raw, const void* end) {
    const auto* p = static_cast<const unsigned char*>(raw);
    const auto* e = static_cast<const unsigned char*>(end);
    if (p == nullptr || e == nullptr || e < p) return -1;
    uint32_t count = 0;
    int used = fb::ReadRawCount(p, e, count);
    // Ten bytes with a one-byte count of 12 leave 9 for the elements, so this fails before Reserve
    // is asked for room.
    if (used < 0 || count > static_cast<uint32_t>(e - p - used)) return -1;
    clsPCollection<T> elements;
    // The local list owns what it holds, so a return part way frees the elements read so far and
    // m_elements keeps its old ones.
    elements.OwnsItems = true;
    if (!elements.Reserve(static_cast<int>(count))) return -1;
    for (uint32_t k = 0; k < count; ++k) {
        auto element = std::make_unique<T>();
        const int n = fb::ReadRawForm(p + used, e, *element);
        if (n < 0) return -1;
        used += n;
        // The pointer is given up only once the list has taken it; otherwise the unique_ptr
        // deletes the element.
        if (elements.Add(element.get()) >= 0) element.release();
    }
    m_elements = std::move(elements);
    return used;
}

template <class T>
void clsFieldCollection<T>::ReadBinary(int key, clsFile& file) {
    if (!file.IsOpen()) return;
    uint32_t count = 0;
    for (int group = 0;; ++group) {
        unsigned char b = 0;
        // A sixth group cannot belong to a 32-bit count: the file is damaged.
        if (group == 5 || file.Read(&b, 1) != 1) return;
        // The low seven bits carry the value, lowest group first, and the high bit says more
        // follow: bytes AC 02 give 44 + 2 * 128 = 300.
        count |= static_cast<uint32_t>(b & 0x7F) << (7 * group);
        if ((b & 0x80) == 0) break;
    }
    // Taken as signed, so zero and counts of 2^31 or more add nothing.
    if (static_cast<int32_t>(count) < 1) return;
    // An element cut short by the end of the file is kept (with what could
    // be read of it); reading stops there, whatever the count said.
    for (uint32_t k = 0; k < count; ++k) {
        // No room is reserved from the count, so memory use follows the elements really read and
        // not a damaged count.
        auto element = std::make_unique<T>();
        const bool complete = fb::ReadFileForm(file, key, *element);
        if (m_elements.Add(element.get()) >= 0) element.release();
        if (!complete || fb::AtEnd(file)) return;
    }
}

template <class T>
void clsFieldCollection<T>::AppendBinary(int key, clsString& buffer) const {
    // Computed in 64 bits because the sum can pass the int range. 20 bytes held and 3 elements ask
    // for 47; an estimate beyond the limit skips the reserve and the appends still go ahead.
    const long long wanted = static_cast<long long>(buffer.Length()) + 9LL * m_elements.Count;
    if (wanted > buffer.Capacity() && wanted < 0x7FFFFFF0LL) buffer.Reserve(static_cast<int>(wanted), true);
    buffer.AppendVarUInt(static_cast<unsigned int>(m_elements.Count));
    static const T growth{};
    for (int k = 0; k < m_elements.Count; ++k) {
        const T* e = m_elements.GetAt(k);
        fb::AppendValueBinary(key, buffer, e ? e : &growth);
    }
}

template <class T>
void clsFieldCollection<T>::WriteBinary(int key, clsFile& file) const {
    if (!file.IsOpen()) return;
    file.WriteVarUInt(static_cast<unsigned int>(m_elements.Count));
    static const T growth{};
    for (int k = 0; k < m_elements.Count; ++k) {
        const T* e = m_elements.GetAt(k);
        // A null slot is written as an empty or zero value, not left out, so the count written
        // above stays true.
        fb::WriteFileForm(file, key, e ? *e : growth);
    }
}

// The member bodies are defined in this source, so each element type is instantiated here to match
// its extern line in the header; a new type needs both.
template class clsFieldCollection<clsString>;
template class clsFieldCollection<int>;
template class clsFieldCollection<bool>;
template class clsFieldCollection<double>;
template class clsFieldCollection<char>;
template class clsFieldCollection<uint64_t>;
template class clsFieldCollection<float>;
template class clsFieldCollection<clsCurrency>;
template class clsFieldCollection<short>;
template class clsFieldCollection<clsDateTime>;

// Instantiating the class does not export this free function, so it needs its own line for each
// type.
template int CompareElementLists(const clsPCollection<clsString>&, const clsPCollection<clsString>&);
template int CompareElementLists(const clsPCollection<int>&, const clsPCollection<int>&);
template int CompareElementLists(const clsPCollection<bool>&, const clsPCollection<bool>&);
template int CompareElementLists(const clsPCollection<double>&, const clsPCollection<double>&);
template int CompareElementLists(const clsPCollection<char>&, const clsPCollection<char>&);
template int CompareElementLists(const clsPCollection<uint64_t>&, const clsPCollection<uint64_t>&);
template int CompareElementLists(const clsPCollection<float>&, const clsPCollection<float>&);
template int CompareElementLists(const clsPCollection<clsCurrency>&, const clsPCollection<clsCurrency>&);
template int CompareElementLists(const clsPCollection<short>&, const clsPCollection<short>&);
template int CompareElementLists(const clsPCollection<clsDateTime>&, const clsPCollection<clsDateTime>&);

}  // namespace orvalle
