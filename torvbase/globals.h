// The start-up globals of the base library, in their order of construction
// (defined in globals.cpp).
#pragma once

#include "torvbase/clscollection.h"
#include "torvbase/clsstdinthread.h"
#include "torvbase/clsstring.h"
#include "torvbase/clsthread.h"
#include "torvbase/clstsafeoutput.h"
#include "torvbase/random.h"

namespace torvbase {

// 1 ThreadLibraryInit (clsthread.h), 2 EmptyString (clsstring.h),
// 3 ConsoleOutput (clstsafeoutput.h), 4 EmptyStrings, 5 RandomState
// (random.h), 6 StdInThread (clsstdinthread.h).

// An empty keyed string list that owns its items; nothing fills it.
extern clsStrings EmptyStrings;

}  // namespace torvbase
