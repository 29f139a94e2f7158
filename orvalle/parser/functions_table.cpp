// Table and archive functions: keyed lookups, interpolation, general reads,
// lists, table searches, row counts and sums over sheet cells. They read the
// owner's tables through its handle operations.
//
// Built with the record archive; until then every one of them reports
// "Archive is closed".
#include "orvalle/parser/function_call.h"

namespace orvalle::detail {

int TableFunction(FunctionCall& call) { return call.Fail(ErrArchiveClosed); }

}  // namespace orvalle::detail
