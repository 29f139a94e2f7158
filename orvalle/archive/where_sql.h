// Where clauses of the dialect as SQL conditions for tables bound to a
// database: the SQL holds for exactly the rows for which the clause holds
// once the database's rows are loaded into the table's fields.
#pragma once

#include <vector>

#include "torvbase/clsstring.h"

namespace orvalle {

class clsTableDefinition;

// The SQL forms that differ between databases: folding letters to lower case
// (ASCII letters only, as the archive compares them) and ordering texts by
// their bytes.
enum class SqlDialect { Standard,
                        Postgres };
SqlDialect DialectOf(const torvbase::clsString& dbmsName);

// The condition for a where text: field names checked against the
// definition, text constants as "?" appended to params, the constants of
// number fields written as the numbers the fields make of them, NULL read
// as the empty text or 0, texts compared without regard to ASCII case, the
// comparisons joined strictly left to right. False for what has no exact
// SQL form (formulas, a "%" pattern read from a field, text tests on
// fractional numbers, fields of other types) and for what the dialect
// itself refuses.
bool WhereToSql(const torvbase::clsString& where, const clsTableDefinition& definition, SqlDialect dialect,
                torvbase::clsString& sql, std::vector<torvbase::clsString>& params);

}  // namespace orvalle
