// Base of the ODBC wrappers: the success rule for return codes, the last code
// each object received, and the diagnostics formatter.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include "torvbase/clsstring.h"

namespace qzodbc {

using torvbase::clsString;

// Text given when no handle can be asked for diagnostics.
inline constexpr const char* UnknownErrorText = "uncknow error";

// Success, success with information and need data count as success.
constexpr bool IsSuccess(SQLRETURN code) {
    return code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO || code == SQL_NEED_DATA;
}

class clsOdbc {
public:
    clsOdbc() = default;
    clsOdbc(const clsOdbc&) = delete;
    clsOdbc& operator=(const clsOdbc&) = delete;
    virtual ~clsOdbc() = default;

    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual clsString GetLastErrorText() = 0;

    // Every diagnostic record of a handle: "message (state,record,native)" per
    // record; wide: asked with the wide function, else with the 8-bit one.
    static clsString DiagnosticText(SQLSMALLINT handleType, SQLHANDLE handle, bool wide = true);

    bool Success = false;
    SQLRETURN LastCode = SQL_SUCCESS;
};

}  // namespace qzodbc
