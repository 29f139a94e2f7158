// clsField: the typed value cell of a row of the record archive.
//
// Rows, row sets, where clauses and the archive file read, set, compare and
// store a value through this interface without knowing its type. Two
// families implement it: the single-value fields clsTField<T> (clstfield.h)
// and the array fields clsFieldCollection<T> (clsfieldcollection.h), each
// for ten value types. Every setter and getter carries an element index: a
// single field ignores it, an array field picks its element with it.
//
// Type letters (one per column of a table; case matters):
//   "L" int            "T" text           "D" date-time   "F" double
//   "U" unsigned 64    "B" bool           "C" currency    "H" char
//   "I" short          "S" float
//   lower case of these: the array field of that type;
//   "=" the formula field (made by the row that owns it; see CreateField);
//   any other character, NUL included: a text field.
#pragma once

#include <cstdint>

#include "torvbase/clscurrency.h"
#include "torvbase/clsdatetime.h"
#include "torvbase/clsfile.h"
#include "torvbase/clsstring.h"
#include "torvbase/clsvariant.h"

namespace orvalle {

using torvbase::clsCurrency;
using torvbase::clsDateTime;
using torvbase::clsFile;
using torvbase::clsString;
using torvbase::clsVariant;

class clsField {
public:
    clsField() = default;
    clsField(const clsField&) = default;
    clsField& operator=(const clsField&) = default;
    virtual ~clsField() = default;

    // A field of the same class holding the same value, owned by the caller.
    virtual clsField* Clone() const = 0;

    // Setters: the value converted to the field's type.
    virtual void SetText(const clsString& text, int index) = 0;
    virtual void SetInt(int value, int index) = 0;
    virtual void SetChar(char value, int index) = 0;
    virtual void SetBool(bool value, int index) = 0;
    virtual void SetUInt64(uint64_t value, int index) = 0;
    virtual void SetDouble(double value, int index) = 0;
    virtual void SetCurrency(const clsCurrency& value, int index) = 0;
    virtual void SetDateTime(const clsDateTime& value, int index) = 0;

    // The one-line form of a separated-values line of a row, and back.
    virtual void SetFromLine(const clsString& line, const clsString& separator) = 0;
    virtual clsString GetAsLine(const clsString& separator) const = 0;

    // The value as a variant of the matching class, owned by the caller;
    // null where the type has none (char, short, float).
    virtual clsVariant* NewVariant(int index) const = 0;

    // Getters: the value converted from the field's type.
    virtual clsString AsText(int index) const = 0;
    virtual int AsInt(int index) const = 0;
    virtual char AsChar(int index) const = 0;
    virtual bool AsBool(int index) const = 0;
    virtual uint64_t AsUInt64(int index) const = 0;
    virtual double AsDouble(int index) const = 0;
    virtual clsCurrency AsCurrency(int index) const = 0;
    virtual clsDateTime AsDateTime(int index) const = 0;

    // -1, 0 or 1. Compare gives 1 when other is not of this field's class (or
    // one derived from it). CompareSame gives 1 for null and must only be
    // given a field of the same class (checked in debug builds).
    virtual int Compare(const clsField* other) const = 0;
    virtual int CompareSame(const clsField* other) const = 0;
    // CompareSame as a strict weak order, for sorting: it differs only where
    // CompareSame is not one (a NaN sorts before every number and equals
    // another NaN). Same class rules as CompareSame.
    virtual int SortCompare(const clsField* other) const { return CompareSame(other); }

    // Sets the value from its raw form in [raw, end); returns the bytes that
    // form takes, or -1 (value unchanged) when the buffer ends inside it.
    // context is not used by fields.
    virtual int SetRaw(int context, const void* raw, const void* end) = 0;
    // File form read and write, and the raw form appended to a byte string.
    // key 0 is plain; another key passes the value's bytes through the keyed
    // byte scrambler (lengths and counts stay plain).
    virtual void ReadBinary(int key, clsFile& file) = 0;
    virtual void AppendBinary(int key, clsString& buffer) const = 0;
    virtual void WriteBinary(int key, clsFile& file) const = 0;

    // Values held: 1 for a single field, the element count for an array.
    virtual int Count() const { return 1; }
};

// The field for one type letter with its start value, owned by the caller:
// int, short and unsigned 0, char NUL, bool false, double and float 0.0,
// date-time null, currency 0 units with 2 decimals, text empty, arrays empty.
// The formula field "=" needs its row, so the row makes it before asking
// here; given "=" this makes a text field.
clsField* CreateField(char letter);

// The largest element count an array field grows to by index (a setter
// with a higher index changes nothing).
inline constexpr int MaxArrayElements = 1 << 20;

}  // namespace orvalle
