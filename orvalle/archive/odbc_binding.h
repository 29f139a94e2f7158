// The archive's list of ODBC databases, and the translation of the dialect's
// where clauses and update values into SQL whose values are parameters.
#pragma once

#include <memory>
#include <vector>

#include "orvalle/archive/clsarchivio.h"
#include "qzodbc/odbc_database.h"

namespace orvalle {

struct clsArchivio::Database {
    clsString name;
    std::unique_ptr<qzodbc::clsOdbcDatabase> database;
};

// A where text of the dialect as an SQL condition: field names checked
// against the definition, every constant a "?" appended to params, the
// comparisons joined strictly left to right. "#" (contains, "<" starts with,
// ">" ends with) becomes LIKE. False for what has no SQL form here ("%"
// patterns, "/", formulas) and for what the dialect itself refuses.
bool WhereToSql(const clsString& where, const clsTableDefinition& definition, clsString& sql,
                std::vector<clsString>& params);

// The value of an update assignment as an SQL expression: field names of
// the definition, numbers, NULL, + - * / and parentheses; quoted texts become
// "?" parameters. False for anything else.
bool ValueToSql(const clsString& formula, const clsTableDefinition& definition, clsString& sql,
                std::vector<clsString>& params);

}  // namespace orvalle
