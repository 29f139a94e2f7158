#include "orvalle/fields/field_defaults.h"

namespace orvalle {

// In this order. Each holds its type's start value (what the empty text
// converts to); they do not read the empty-string constant, whose
// construction in another file may come later.
const clsTField<int> DefaultFieldInt;
const clsTField<char> DefaultFieldChar;
const clsTField<bool> DefaultFieldBool;
const clsTField<uint64_t> DefaultFieldUInt64;
const clsTField<double> DefaultFieldDouble;
const clsTField<clsString> DefaultFieldText;

}  // namespace orvalle
