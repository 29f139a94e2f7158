// The script interpreter (clsParser::RunScript) and FSCRIPT, which runs a
// text as script lines over the owner's tables.
//
// Built with the record archive; until then FSCRIPT reports "Archive is
// closed" and RunScript runs nothing and returns that code.
#include "orvalle/parser/function_call.h"

namespace orvalle {

int clsParser::RunScript(const clsStrings& script, clsStrings& output) {
    (void)script;
    (void)output;
    return ErrArchiveClosed;
}

namespace detail {

int ScriptFunction(FunctionCall& call) { return call.Fail(ErrArchiveClosed); }

}  // namespace detail

}  // namespace orvalle
