// One SQL text on a database: prepared on a pooled statement, executed, its
// result columns described. Rows are fetched with Fetch, which reads every
// column's value whole.
#pragma once

#include <string>
#include <vector>

#include "qzodbc/odbc.h"
#include "qzodbc/odbc_column.h"
#include "qzodbc/wide_text.h"
#include "torvbase/clscollection.h"

namespace qzodbc {

class clsOdbcDatabase;
class clsOdbcStatement;

class clsOdbcSql : public clsOdbc {
public:
    clsOdbcSql(clsOdbcDatabase* database, const clsString& text);
    ~clsOdbcSql() override;

    // Prepares the own text, binds the parameters, executes and describes the
    // result columns.
    bool Open() override;
    // Ends the read, unbinds, hands the statement back to the pool and
    // deletes the columns.
    void Close() override;
    clsString GetLastErrorText() override;

    bool Prepare(const clsString& text);

    // Values for the "?" markers of the text, bound as text when the statement opens.
    void SetParameters(std::vector<clsString> values) { Parameters = std::move(values); }

    // Fetches the next row and reads its values; false at the end or on
    // failure. After false, AtEnd tells the two apart and ErrorText gives the
    // reason (it also holds why the text or a value was refused).
    bool Fetch();
    bool AtEnd() const { return LastCode == SQL_NO_DATA; }
    // Closes the cursor of a result; once no result of the database is open
    // and nothing waits for a commit, the read transaction ends too, so the
    // read holds no lock on the database. Done by the last fetch and by Close.
    void EndRead();
    clsString ErrorText;

    SQLHSTMT Handle() const;
    int ColumnCount() const { return Columns.GetCount(); }
    clsOdbcColumn* Column(int index) const { return Columns.GetItemAt(index); }
    clsOdbcColumn* Column(const clsString& name) const { return Columns.GetItemAt(Columns.IndexOfString(name)); }

    clsOdbcDatabase* Database = nullptr;
    clsOdbcStatement* Statement = nullptr;
    clsString Text;
    bool ListTables = false;
    torvbase::clsCollection<clsOdbcColumn> Columns;

private:
    bool BindParameters();

    bool Reading = false;  // a result is open and counted by the database

    std::vector<clsString> Parameters;
    std::vector<WideText> ParameterText;
    std::vector<std::string> ParameterBytes;
    std::vector<SQLLEN> ParameterLengths;
};

}  // namespace qzodbc
