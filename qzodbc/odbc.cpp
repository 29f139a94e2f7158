#include "qzodbc/odbc.h"

#include "qzodbc/wide_text.h"

namespace qzodbc {

clsString clsOdbc::DiagnosticText(SQLSMALLINT handleType, SQLHANDLE handle) {
    clsString text;
    if (!handle) return text;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[512] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN code =
            SQLGetDiagRecW(handleType, handle, record, state, &native, message, 512, &length);
        if (code != SQL_SUCCESS && code != SQL_SUCCESS_WITH_INFO) break;
        const long shown = length < 0 ? 0 : (length > 511 ? 511 : length);
        text += FromWide(message, shown);
        text += " (";
        text += FromWide(state, 5);
        text += ",";
        text += clsString(static_cast<int>(record));
        text += ",";
        text += clsString(static_cast<int>(native));
        text += ")";
    }
    return text;
}

}  // namespace qzodbc
