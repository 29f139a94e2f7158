// Helpers of the archive tests: an archive with a small table, statements
// run through handles, and results read back as text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvalle/archive/clsarchivio.h"
#include "orvalle/archive/clsrowset.h"
#include "orvalle/archive/clsuser.h"

namespace archive_test {

using orvalle::clsArchivio;
using orvalle::clsRowSet;
using orvalle::clsTableDefinition;
using torvbase::clsString;

inline std::string Text(const clsString& s) { return std::string(s.CharPtr(0), static_cast<size_t>(s.Length())); }

// Creates a table from its columns and type letters.
inline bool MakeTable(clsArchivio& a, const char* name, const char* columns, const char* letters,
                      int autoField = -1) {
    return a.CreateTable(clsTableDefinition(name, columns, letters, "", "", clsString(), 1, autoField, 0, clsString(), ""));
}

// Executes and closes; true when a handle came back.
inline bool Exec(clsArchivio& a, const std::string& statement) { return a.ExecuteOnce(statement.c_str()); }

// The rows of a statement's result, each field's text joined by "|", rows by
// ";"; "ERR" when the statement failed.
inline std::string Rows(clsArchivio& a, const std::string& statement, int mode = 0) {
    const int h = a.Execute(statement.c_str(), mode);
    if (h < 0) return "ERR";
    clsRowSet* rows = a.GetRows(h);
    std::string out;
    for (int r = 0; r < rows->RowCount(); ++r) {
        if (!rows->RowAt(r)) continue;
        if (!out.empty()) out += ";";
        for (int f = 0; f < rows->GetFieldCount(); ++f) {
            if (f > 0) out += "|";
            out += Text(rows->FieldText(f, r));
        }
    }
    a.CloseHandle(h);
    return out;
}

// The live rows of a stored table, as Rows gives them.
inline std::string Table(clsArchivio& a, const char* name) {
    clsRowSet* t = a.LookupTable(name);
    if (!t) return "NONE";
    std::string out;
    for (int r = 0; r < t->RowCount(); ++r) {
        const orvalle::clsRow* row = t->RowAt(r);
        if (!row || row->IsDeleted()) continue;
        if (!out.empty()) out += ";";
        for (int f = 0; f < t->GetFieldCount(); ++f) {
            if (f > 0) out += "|";
            out += Text(t->FieldText(f, r));
        }
    }
    return out;
}

// An archive with T(Code L, Name T, Price F) holding four rows.
struct ArchiveWithTable : ::testing::Test {
    clsArchivio archive;
    void SetUp() override {
        ASSERT_TRUE(MakeTable(archive, "T", "Code,Name,Price", "LTF"));
        for (const char* v : {"1,'ab',1.5", "3,'cd',2", "5,'abe',0.5", "7,'x y',10"})
            ASSERT_TRUE(Exec(archive, std::string("insert into T(Code,Name,Price)values(") + v + ")"));
    }
};

}  // namespace archive_test
