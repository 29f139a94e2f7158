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

// The value of an update assignment to field target as SQL that the
// database computes exactly as the program does: a plain value (for a
// number field the number the field makes of it, a text as a "?"
// parameter, NULL), or for an
// integer field + - * and parentheses over integer fields and integers,
// its result checked against the field's range. False for anything else
// (a division, fractions, a formula).
bool ValueToSql(const clsString& formula, const clsTableDefinition& definition, int target, SqlDialect dialect,
                clsString& sql, std::vector<clsString>& params);

}  // namespace orvalle
