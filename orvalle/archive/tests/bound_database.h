// A database for the tests of bound tables: a SQLite file in the ODBC test
// folder, or the private PostgreSQL cluster, with a shell that runs SQL on
// it from outside the program. Included by one test file per program.
#pragma once

#include <functional>
#include <string>

#include "qzodbc/tests/odbc_databases.h"

// The PostgreSQL driver keeps a few bytes per process that it never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:psqlodbcw.so\nleak:psqlodbca.so\n"; }

namespace bound_test {

struct Database {
    std::string skip;  // why the database is not there
    std::string connection;
    std::function<std::string(const std::string&)> shell;
};

// kind "sqlite" (the file named file) or "postgres".
inline Database Open(const std::string& kind, const std::string& file) {
    Database d;
    auto& files = odbctest::OdbcFiles::Get();
    if (kind == "sqlite") {
        if (!files.HasSqlite() || odbctest::Run("command -v sqlite3").empty()) {
            d.skip = "SQLite ODBC driver or sqlite3 shell not installed";
            return d;
        }
        const std::string path = (files.Folder() / file).string();
        d.connection = "Driver={SQLite3};Database=" + path + ";";
        d.shell = [path](const std::string& sql) {
            return odbctest::Run("sqlite3 -batch " + odbctest::Quote(path) + " " + odbctest::Quote(sql) + " 2>&1");
        };
        return d;
    }
    if (!files.HasPostgres()) {
        d.skip = "PostgreSQL ODBC driver not installed";
        return d;
    }
    auto& cluster = odbctest::PostgresCluster::Get();
    if (!cluster.Error().empty()) {
        d.skip = cluster.Error();
        return d;
    }
    d.connection = cluster.ConnectionString();
    d.shell = [&cluster](const std::string& sql) { return cluster.Psql(sql); };
    return d;
}

}  // namespace bound_test
