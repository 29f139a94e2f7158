// Executes arbitrary statement text against a small archive: each line of
// the input is one statement (at most 8, each handle closed after it). Each
// line is also translated as a where clause for a table bound to a database,
// and as the value of an update assignment and of an inserted number there,
// in both SQL dialects.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "orvalle/archive/clsarchivio.h"
#include "orvalle/archive/odbc_binding.h"
#include "orvalle/archive/sql_values.h"
#include "orvalle/archive/where_sql.h"

using orvalle::clsArchivio;
using torvbase::clsString;

namespace {

orvalle::clsTableDefinition TableT() {
    return orvalle::clsTableDefinition("T", "Code,Name,Price,Tags", "LTFt", "", "", clsString(), 1, -1, 0, clsString(),
                                       "");
}

void Fill(clsArchivio& a) {
    a.CreateTable(TableT());
    a.CreateTable(orvalle::clsTableDefinition("N", "id,k,Note", "LLT", "", "", clsString(), 1, 0, 0, clsString(), ""));
    a.ExecuteOnce("insert into T(Code,Name,Price)values(1,'ab',1.5)");
    a.ExecuteOnce("insert into T(Code,Name,Price)values(2,'cd',2)");
    a.ExecuteOnce("insert into T(Code,Name,Price)values(2,'x y',-3)");
    a.ExecuteOnce("insert into N(k,Note)values(2,'two')");
    a.ExecuteOnce("insert into N(k,Note)values(3,'three')");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    clsArchivio archive;
    Fill(archive);
    const orvalle::clsTableDefinition definition = TableT();
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    for (int statements = 0; statements < 8 && start < size; ++statements) {
        size_t end = start;
        while (end < size && text[end] != '\n') ++end;
        clsString statement;
        statement.Assign(static_cast<int>(end - start), text + start, 0);
        for (const orvalle::SqlDialect dialect : {orvalle::SqlDialect::Standard, orvalle::SqlDialect::Postgres}) {
            clsString sql;
            std::vector<clsString> params;
            orvalle::WhereToSql(statement, definition, dialect, sql, params);
            orvalle::ValueToSql(statement, definition, statements % 4, dialect, sql, params);
            for (const char letter : {'L', 'I', 'U', 'F', 'C'}) orvalle::FieldValue(statement, letter, dialect, sql);
        }
        const int mode = statements & 1;
        const int handle = archive.Execute(statement, mode);
        if (handle >= 0) {
            archive.MoveFirst(handle);
            while (!archive.IsEof(handle)) {
                archive.GetFieldText(handle, 0);
                archive.MoveNext(handle);
            }
            archive.CloseHandle(handle);
        }
        start = end + 1;
    }
    return 0;
}
