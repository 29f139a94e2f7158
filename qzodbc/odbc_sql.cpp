#include "qzodbc/odbc_sql.h"

#include "qzodbc/odbc_database.h"
#include "qzodbc/odbc_statement.h"

namespace qzodbc {

clsOdbcSql::clsOdbcSql(clsOdbcDatabase* database, const clsString& text) : Database(database), Text(text) {
    Columns.SetOwnsItems(true);
}

clsOdbcSql::~clsOdbcSql() { Close(); }

SQLHSTMT clsOdbcSql::Handle() const { return Statement ? Statement->Handle : SQL_NULL_HSTMT; }

void clsOdbcSql::Close() {
    if (Statement) {
        if (Statement->Handle != SQL_NULL_HSTMT) SQLFreeStmt(Statement->Handle, SQL_UNBIND);
        Statement->Close();
        Statement = nullptr;
    }
    Columns.Clear(true);
    Success = false;
}

clsString clsOdbcSql::GetLastErrorText() {
    if (Statement) return Statement->GetLastErrorText();
    if (Database) return Database->LastErrorText;
    return clsString(UnknownErrorText);
}

bool clsOdbcSql::Prepare(const clsString& text) {
    Close();
    Text = text;
    ListTables = Text == "[ListTables]";  // clsString compares without case
    if (!Database) return false;
    Statement = Database->AcquireStatement();
    if (!Statement || Statement->Handle == SQL_NULL_HSTMT) return false;
    Statement->LastCode = SQLSetStmtAttrW(Statement->Handle, SQL_ATTR_CURSOR_TYPE,
                                          reinterpret_cast<SQLPOINTER>(SQL_CURSOR_DYNAMIC), 0);
    if (ListTables) return true;
    WideText wide = ToWide(Text);
    LastCode = SQLPrepareW(Statement->Handle, wide.data(), static_cast<SQLINTEGER>(wide.size()));
    Statement->LastCode = LastCode;
    return IsSuccess(LastCode);
}

bool clsOdbcSql::BindParameters() {
    ParameterText.clear();
    ParameterLengths.assign(Parameters.size(), 0);
    ParameterText.reserve(Parameters.size());
    for (std::size_t i = 0; i < Parameters.size(); ++i) {
        ParameterText.push_back(ToWide(Parameters[i]));
        WideText& value = ParameterText.back();
        const SQLULEN units = value.size();
        value.push_back(0);
        ParameterLengths[i] = static_cast<SQLLEN>(units * sizeof(SQLWCHAR));
        LastCode = SQLBindParameter(Statement->Handle, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT,
                                    SQL_C_WCHAR, SQL_WVARCHAR, units == 0 ? 1 : units, 0, value.data(),
                                    static_cast<SQLLEN>(value.size() * sizeof(SQLWCHAR)), &ParameterLengths[i]);
        if (!IsSuccess(LastCode)) return false;
    }
    return true;
}

bool clsOdbcSql::Open() {
    Success = false;
    if (!Prepare(Text)) return false;
    const SQLHSTMT handle = Statement->Handle;
    if (ListTables) {
        LastCode = SQLTablesW(handle, nullptr, 0, nullptr, SQL_NTS, nullptr, SQL_NTS, nullptr, 0);
    } else {
        if (!BindParameters()) return false;
        LastCode = SQLExecute(handle);
        // A searched update or delete that touches no row is not a failure.
        if (LastCode == SQL_NO_DATA) LastCode = SQL_SUCCESS;
    }
    Statement->LastCode = LastCode;
    if (!IsSuccess(LastCode)) return false;

    SQLSMALLINT count = 0;
    if (IsSuccess(SQLNumResultCols(handle, &count)) && count > 0) {
        for (SQLSMALLINT n = 1; n <= count; ++n) {
            auto* column = new clsOdbcColumn(Statement, static_cast<SQLUSMALLINT>(n));
            column->Describe();
            Columns.Add(column->Name, column);
        }
    }
    const SQLRETURN unbind = SQLFreeStmt(handle, SQL_UNBIND);
    Success = IsSuccess(unbind);
    if (!Success || Columns.GetCount() == 0) return Success;
    for (int i = 0; i < Columns.GetCount(); ++i) Columns.GetItemAt(i)->Bind();
    return Success;
}

bool clsOdbcSql::Fetch() {
    const SQLHSTMT handle = Handle();
    if (handle == SQL_NULL_HSTMT) return false;
    LastCode = SQLFetch(handle);
    return IsSuccess(LastCode);
}

}  // namespace qzodbc
