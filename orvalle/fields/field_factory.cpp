/*
 * Maps a type letter to a new, empty field object behind the common clsField interface. Upper-case
 * letters select a single-value clsTField, and the same letter in lower case selects the
 * clsFieldCollection of that value type.
 */
#include "orvalle/fields/clsfield.h"
#include "orvalle/fields/clsfieldcollection.h"
#include "orvalle/fields/clstfield.h"

namespace orvalle {

// The caller owns the returned object. An unknown letter is not reported: it yields a text field,
// so a caller that must reject bad letters has to check them first.
clsField* CreateField(char letter) {
    switch (letter) {
        case 'L': return new clsTField<int>();
        case 'T': return new clsTField<clsString>();
        case 'D': return new clsTField<clsDateTime>();
        case 'F': return new clsTField<double>();
        case 'U': return new clsTField<uint64_t>();
        case 'B': return new clsTField<bool>();
        case 'C': return new clsTField<clsCurrency>();
        case 'H': return new clsTField<char>();
        case 'I': return new clsTField<short>();
        case 'S': return new clsTField<float>();
        // Case is significant from here on: 'L' holds one int, 'l' a collection of them. A new
        // type needs a letter in both halves.
        case 'l': return new clsFieldCollection<int>();
        case 't': return new clsFieldCollection<clsString>();
        case 'd': return new clsFieldCollection<clsDateTime>();
        case 'f': return new clsFieldCollection<double>();
        case 'u': return new clsFieldCollection<uint64_t>();
        case 'b': return new clsFieldCollection<bool>();
        case 'c': return new clsFieldCollection<clsCurrency>();
        case 'h': return new clsFieldCollection<char>();
        case 'i': return new clsFieldCollection<short>();
        case 's': return new clsFieldCollection<float>();
        // "=" is the formula field, which the row makes itself (it needs the
        // row); asked here it is a plain text field like any other letter.
        case '=':
        default: return new clsTField<clsString>();
    }
}

}  // namespace orvalle
