/*
 * Joins the diagnostic records of an ODBC handle into one text, asking for record 1, 2, 3 and so
 * on until a call returns neither success nor success with information.
 */
#include "qzodbc/odbc.h"

#include "qzodbc/wide_text.h"

namespace qzodbc {

clsString clsOdbc::DiagnosticText(SQLSMALLINT handleType, SQLHANDLE handle, bool wide) {
    clsString text;
    // No handle gives an empty text, which callers can replace with their own.
    if (!handle) return text;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        clsString message;
        clsString state;
        SQLRETURN code;
        if (wide) {
            SQLWCHAR wideState[6] = {};
            SQLWCHAR wideMessage[512] = {};
            code = SQLGetDiagRecW(handleType, handle, record, wideState, &native, wideMessage, 512, &length);
            // The driver reports the full message length even when it had to cut the text, so 600
            // is lowered to the 511 characters the buffer holds.
            message = FromWide(wideMessage, length < 0 ? 0 : (length > 511 ? 511 : length));
            // An SQLSTATE has five characters; the sixth place is its terminator.
            state = FromWide(wideState, 5);
        } else {
            SQLCHAR byteState[6] = {};
            SQLCHAR byteMessage[1024] = {};
            code = SQLGetDiagRec(handleType, handle, record, byteState, &native, byteMessage, 1024, &length);
            message.Append(reinterpret_cast<const char*>(byteMessage), length < 0 ? 0 : (length > 1023 ? 1023 : length));
            state.Append(reinterpret_cast<const char*>(byteState), 5);
        }
        if (code != SQL_SUCCESS && code != SQL_SUCCESS_WITH_INFO) break;
        text += message;
        text += " (";
        text += state;
        text += ",";
        text += clsString(static_cast<int>(record));
        text += ",";
        text += clsString(static_cast<int>(native));
        text += ")";
    }
    return text;
}

}  // namespace qzodbc
