// The archive's list of ODBC databases, and the translation of the dialect's
// update values into SQL whose values are parameters (where clauses: where_sql.h).
#pragma once

#include <memory>
#include <vector>

#include "orvalle/archive/clsarchivio.h"
#include "orvalle/archive/where_sql.h"
#include "qzodbc/odbc_database.h"

namespace orvalle {

struct clsArchivio::Database {
    clsString name;
    std::unique_ptr<qzodbc::clsOdbcDatabase> database;
};

// The value of an update assignment as an SQL expression: field names of
// the definition, numbers, NULL, + - * / and parentheses; quoted texts become
// "?" parameters. False for anything else.
bool ValueToSql(const clsString& formula, const clsTableDefinition& definition, clsString& sql,
                std::vector<clsString>& params);

}  // namespace orvalle
