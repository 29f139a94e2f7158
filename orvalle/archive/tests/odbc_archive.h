// The two real databases of the archive's ODBC tests: a SQLite file and the
// private PostgreSQL cluster, each with a shell for checks from outside.
// Included by one test file per program.
#pragma once

#include <functional>
#include <string>

#include "archive_fixture.h"
#include "orvalle/archive/sql_values.h"
#include "qzodbc/tests/odbc_databases.h"
#include "torvbase/text.h"

// The PostgreSQL driver keeps a few bytes per process that it never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:psqlodbcw.so\nleak:psqlodbca.so\n"; }

namespace odbc_archive_test {

struct Database {
    std::string skip;
    std::string connection;
    std::function<std::string(const std::string&)> shell;
    std::string hexOfName;   // SQL: the UTF-8 bytes of items.Name as upper-case hex
    std::string longText;    // SQL: a text of 100,000 characters, two of them repeated
    std::string alterTable;  // SQL: changes the table, failing at once while another session holds it
};

// kind "sqlite" (the file named file in the ODBC test folder) or "postgres".
inline Database Open(const std::string& kind, const std::string& file = "tables.db") {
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
        d.hexOfName = "hex(Name)";
        d.longText = "replace(hex(zeroblob(50000)), '00', ?)";
        d.alterTable = "insert into items values(7, 'other')";  // the shell does not wait for a lock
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
    d.hexOfName = "upper(encode(convert_to(Name, 'UTF8'), 'hex'))";
    d.longText = "repeat(?, 50000)";
    d.alterTable = "set lock_timeout = 1000; alter table items add column Extra integer";
    return d;
}

// The rows of a select, each number as the shortest text of the double its
// field holds (FieldText shows 10 decimals), or "ERR" and the reason.
inline std::string ExactRows(orvalle::clsArchivio& archive, const std::string& statement) {
    const int h = archive.Execute(statement.c_str(), 0);
    if (h < 0) return "ERR " + archive_test::Text(archive.StatementError());
    orvalle::clsRowSet* rows = archive.GetRows(h);
    std::string out;
    for (int r = 0; r < rows->RowCount(); ++r) {
        if (!out.empty()) out += ";";
        for (int f = 0; f < rows->GetFieldCount(); ++f) {
            if (f > 0) out += "|";
            const char letter = rows->Definition().FieldType(f);
            if (letter == 'T') {
                out += archive_test::Text(rows->FieldText(f, r));
                continue;
            }
            double value = orvalle::HeldDouble(*rows->RowAt(r)->FieldAt(f));
            if (value == 0) value = 0;  // SQLite keeps no sign on a zero
            out += archive_test::Text(torvbase::text::ShortestDouble(value));
        }
    }
    archive.CloseHandle(h);
    return out;
}

}  // namespace odbc_archive_test
