// Start-up globals of the base library, in their order of construction.
//
// They are built before every other global of the program (the priorities
// below put them ahead of the other libraries' globals, whatever the link
// order) and destroyed after them, in the reverse order: StdInThread first
// (it stops its reader thread), ThreadLibraryInit last.
#include "torvbase/globals.h"

namespace torvbase {

__attribute__((init_priority(1001))) clsInitThreads ThreadLibraryInit;

constinit const clsString EmptyString;

__attribute__((init_priority(1002))) clsTSafeOutput ConsoleOutput;

__attribute__((init_priority(1003))) clsStrings EmptyStrings;

__attribute__((init_priority(1004))) clsRandomState RandomState;

__attribute__((init_priority(1005))) clsStdInThread StdInThread("stdin");

}  // namespace torvbase
