// The archive's list of ODBC databases.
#pragma once

#include <memory>

#include "orvalle/archive/clsarchivio.h"
#include "qzodbc/odbc_database.h"

namespace orvalle {

struct clsArchivio::Database {
    clsString name;
    std::unique_ptr<qzodbc::clsOdbcDatabase> database;
};

}  // namespace orvalle
