// The default field objects built before the program's entry runs, one each
// of int, char, bool, unsigned 64-bit, double and text, with their start
// values. Nothing reads them; they stand for the types' start values.
#pragma once

#include "orvalle/fields/clstfield.h"

namespace orvalle {

extern const clsTField<int> DefaultFieldInt;
extern const clsTField<char> DefaultFieldChar;
extern const clsTField<bool> DefaultFieldBool;
extern const clsTField<uint64_t> DefaultFieldUInt64;
extern const clsTField<double> DefaultFieldDouble;
extern const clsTField<clsString> DefaultFieldText;

}  // namespace orvalle
