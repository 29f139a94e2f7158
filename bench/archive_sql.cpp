// The archive's select beside SQLite in memory on the same data: a where
// clause over 100,000 rows, an order by over them, and a left join of two
// 10,000-row tables. Each pair runs the same statement to its last row; the
// ratio of the two times is the figure to watch.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "orvalle/archive/clsarchivio.h"

using orvalle::clsArchivio;
using torvbase::clsString;

namespace {

constexpr int BigRows = 100000;
constexpr int JoinRows = 10000;

// Values that repeat in a fixed pseudo-random order.
unsigned Mix(unsigned i) {
    i ^= i >> 16;
    i *= 0x45d9f3bu;
    i ^= i >> 16;
    return i;
}

struct Data {
    clsArchivio archive;
    sqlite3* db = nullptr;

    Data() {
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db,
                     "create table Big(Code integer, Name text collate nocase, Price real, Qty integer);"
                     "create table A(k integer, a text); create table B(k integer, b text);",
                     nullptr, nullptr, nullptr);
        archive.CreateTable(orvalle::clsTableDefinition("Big", "Code,Name,Price,Qty", "LTFL", "", "", clsString(), 1,
                                                        -1, 0, clsString(), ""));
        archive.CreateTable(orvalle::clsTableDefinition("A", "k,a", "LT", "", "", clsString(), 1, -1, 0, clsString(), ""));
        archive.CreateTable(orvalle::clsTableDefinition("B", "k,b", "LT", "", "", clsString(), 1, -1, 0, clsString(), ""));

        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt* big = nullptr;
        sqlite3_prepare_v2(db, "insert into Big values(?,?,?,?)", -1, &big, nullptr);
        orvalle::clsRowSet* table = archive.LookupTable("Big");
        for (int i = 0; i < BigRows; ++i) {
            const unsigned m = Mix(static_cast<unsigned>(i));
            const std::string name = "n" + std::to_string(m % 5000);
            const double price = static_cast<double>(m % 10000) / 100.0;
            const int qty = static_cast<int>(m % 1000);
            orvalle::clsRow* row = table->AddDataRow();
            row->SetFieldInt(0, i, 0);
            row->SetFieldText(1, name.c_str(), 0);
            row->SetFieldDouble(2, price, 0);
            row->SetFieldInt(3, qty, 0);
            sqlite3_bind_int(big, 1, i);
            sqlite3_bind_text(big, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(big, 3, price);
            sqlite3_bind_int(big, 4, qty);
            sqlite3_step(big);
            sqlite3_reset(big);
        }
        sqlite3_finalize(big);

        const auto fill = [&](const char* name, const char* insert, unsigned salt) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, insert, -1, &st, nullptr);
            orvalle::clsRowSet* t = archive.LookupTable(name);
            for (int i = 0; i < JoinRows; ++i) {
                const int key = static_cast<int>(Mix(static_cast<unsigned>(i) ^ salt) % (JoinRows * 2));
                const std::string text = std::string(name) + std::to_string(i);
                orvalle::clsRow* row = t->AddDataRow();
                row->SetFieldInt(0, key, 0);
                row->SetFieldText(1, text.c_str(), 0);
                sqlite3_bind_int(st, 1, key);
                sqlite3_bind_text(st, 2, text.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
        };
        fill("A", "insert into A values(?,?)", 0x1234u);
        fill("B", "insert into B values(?,?)", 0x9876u);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    }
    ~Data() { sqlite3_close(db); }
};

Data& Shared() {
    static Data data;
    return data;
}

void RunArchive(benchmark::State& state, const char* statement) {
    Data& d = Shared();
    int rows = 0;
    for (auto _ : state) {
        const int h = d.archive.Execute(statement, 0);
        rows = d.archive.GetRowCount(h);
        d.archive.CloseHandle(h);
    }
    state.counters["rows"] = rows;
}

void RunSqlite(benchmark::State& state, const char* statement) {
    Data& d = Shared();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(d.db, statement, -1, &st, nullptr);
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) ++rows;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    state.counters["rows"] = rows;
}

constexpr const char* Where = "select * from Big where Qty>500 and Price<50";
constexpr const char* Order = "select * from Big order by Price desc,Code";
constexpr const char* Join = "select * from A left join B on A.k=B.k";

void ArchiveWhere(benchmark::State& s) { RunArchive(s, Where); }
void SqliteWhere(benchmark::State& s) { RunSqlite(s, Where); }
void ArchiveOrderBy(benchmark::State& s) { RunArchive(s, Order); }
void SqliteOrderBy(benchmark::State& s) { RunSqlite(s, Order); }
void ArchiveLeftJoin(benchmark::State& s) { RunArchive(s, Join); }
void SqliteLeftJoin(benchmark::State& s) { RunSqlite(s, Join); }

}  // namespace

BENCHMARK(ArchiveWhere)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteWhere)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveOrderBy)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteOrderBy)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveLeftJoin)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteLeftJoin)->Unit(benchmark::kMillisecond);
