// The archive's select beside SQLite in memory on the same data: a where
// clause and a "starts with" test over 100,000 rows, an order by a number
// and by a text over them, left, right and inner joins of two 10,000-row
// tables, and left and inner joins of two 10,000-row tables whose keys
// repeat, which give about 100,000 rows. Each pair parses the same
// statement and reads every field of every result row; the ratio of the two
// times is the figure to watch. The counts compute FRCOUNT formulas beside
// SQLite's count(*).
// While the archive lives, memory one statement frees stays with the process
// for the next, so neither is timed faulting its heap in again from the
// system. The bench also holds a HeapRetention of its own, as the calculator
// console does; with --heap=system it holds none and runs as a program that
// links the library and sets nothing.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstring>
#include <optional>
#include <string>

#include "orvalle/archive/clsarchivio.h"
#include "torvbase/platform/heap_retention.h"
#include "bench_mix.h"

using orvalle::clsArchivio;
using torvbase::clsString;

namespace {

constexpr int BigRows = 100000;
constexpr int JoinRows = 10000;

using bench::Mix;

bool keepHeap = true;

struct Data {
    std::optional<torvbase::platform::HeapRetention> retention;
    clsArchivio archive;
    sqlite3* db = nullptr;

    Data() {
        if (keepHeap) retention.emplace();
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db,
                     "create table Big(Code integer, Name text collate nocase, Price real, Qty integer);"
                     "create table A(k integer, a text); create table B(k integer, b text);"
                     "create table C(k integer, c text); create table D(k integer, d text);",
                     nullptr, nullptr, nullptr);
        archive.CreateTable(orvalle::clsTableDefinition("Big", "Code,Name,Price,Qty", "LTFL", "", "", clsString(), 1,
                                                        -1, 0, clsString(), ""));
        archive.CreateTable(orvalle::clsTableDefinition("A", "k,a", "LT", "", "", clsString(), 1, -1, 0, clsString(), ""));
        archive.CreateTable(orvalle::clsTableDefinition("B", "k,b", "LT", "", "", clsString(), 1, -1, 0, clsString(), ""));
        archive.CreateTable(orvalle::clsTableDefinition("C", "k,c", "LT", "", "", clsString(), 1, -1, 0, clsString(), ""));
        archive.CreateTable(orvalle::clsTableDefinition("D", "k,d", "LT", "", "", clsString(), 1, -1, 0, clsString(), ""));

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

        const auto fill = [&](const char* name, const char* insert, unsigned salt, int keys) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, insert, -1, &st, nullptr);
            orvalle::clsRowSet* t = archive.LookupTable(name);
            for (int i = 0; i < JoinRows; ++i) {
                const int key = static_cast<int>(Mix(static_cast<unsigned>(i) ^ salt) % keys);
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
        fill("A", "insert into A values(?,?)", 0x1234u, JoinRows * 2);
        fill("B", "insert into B values(?,?)", 0x9876u, JoinRows * 2);
        // About ten rows a key on each side: a hundred joined rows a key.
        fill("C", "insert into C values(?,?)", 0x4321u, JoinRows / 10);
        fill("D", "insert into D values(?,?)", 0x6789u, JoinRows / 10);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    }
    ~Data() { sqlite3_close(db); }
};

Data& Shared() {
    static Data data;
    return data;
}

// Reads every field of every row in its own type, as a caller of the
// result would; the sum keeps the reads from being optimised away.
double ReadAll(const orvalle::clsRowSet& rows) {
    double sum = 0;
    const int fields = rows.GetFieldCount();
    for (int r = 0; r < rows.RowCount(); ++r) {
        const orvalle::clsRow* row = rows.RowAt(r);
        if (!row) continue;
        for (int f = 0; f < fields; ++f) {
            switch (rows.GetFieldType(f)) {
                case 'L': sum += row->GetFieldInt(f, 0); break;
                case 'F': sum += row->GetFieldDouble(f, 0); break;
                default: sum += row->GetFieldText(f, 0).Length(); break;
            }
        }
    }
    return sum;
}

void RunArchive(benchmark::State& state, const char* statement) {
    Data& d = Shared();
    int rows = 0;
    double sum = 0;
    for (auto _ : state) {
        const int h = d.archive.Execute(statement, 0);
        const orvalle::clsRowSet* result = d.archive.GetRows(h);
        if (!result) {
            state.SkipWithError("the statement failed");
            break;
        }
        rows = d.archive.GetRowCount(h);
        sum = ReadAll(*result);
        benchmark::DoNotOptimize(sum);
        d.archive.CloseHandle(h);
    }
    state.counters["rows"] = rows;
}

// The statement is prepared (parsed and planned) on every pass, as the
// archive parses its text on every pass.
void RunSqlite(benchmark::State& state, const char* statement) {
    Data& d = Shared();
    int rows = 0;
    double sum = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(d.db, statement, -1, &st, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(d.db));
            break;
        }
        rows = 0;
        sum = 0;
        const int columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(st, c)) {
                    case SQLITE_INTEGER: sum += static_cast<double>(sqlite3_column_int64(st, c)); break;
                    case SQLITE_FLOAT: sum += sqlite3_column_double(st, c); break;
                    case SQLITE_NULL: break;
                    default:
                        sqlite3_column_text(st, c);
                        sum += sqlite3_column_bytes(st, c);
                        break;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
        sqlite3_finalize(st);
    }
    state.counters["rows"] = rows;
}

// A parser formula computed by the archive's current user, beside the SQLite
// statement that gives the same number.
void RunFormula(benchmark::State& state, const char* formula) {
    Data& d = Shared();
    clsString result;
    for (auto _ : state) {
        if (d.archive.ComputeFormula(formula, result, false, false) != 0) {
            state.SkipWithError("the formula failed");
            break;
        }
        benchmark::DoNotOptimize(result.GetText());
    }
    state.counters["rows"] = result.ToDouble();
}

constexpr const char* Where = "select * from Big where Qty>500 and Price<50";
constexpr const char* StartsWith = "select * from Big where Name#<'n12'";
constexpr const char* SqlStartsWith = "select * from Big where Name like 'n12%'";
constexpr const char* Count = "FRCOUNT(\"Big\",\"Qty>500 and Price<50\")";
constexpr const char* SqlCount = "select count(*) from Big where Qty>500 and Price<50";
constexpr const char* CountStartsWith = "FRCOUNT(\"Big\",\"Name#<'n12'\")";
constexpr const char* SqlCountStartsWith = "select count(*) from Big where Name like 'n12%'";
constexpr const char* Order = "select * from Big order by Price desc,Code";
constexpr const char* OrderText = "select * from Big order by Name";
constexpr const char* LeftJoin = "select * from A left join B on A.k=B.k";
constexpr const char* RightJoin = "select * from A right join B on A.k=B.k";
constexpr const char* InnerJoin = "select * from A inner join B on A.k=B.k";
constexpr const char* LeftJoinWide = "select * from C left join D on C.k=D.k";
constexpr const char* InnerJoinWide = "select * from C inner join D on C.k=D.k";

void ArchiveWhere(benchmark::State& s) { RunArchive(s, Where); }
void SqliteWhere(benchmark::State& s) { RunSqlite(s, Where); }
void ArchiveStartsWith(benchmark::State& s) { RunArchive(s, StartsWith); }
void SqliteStartsWith(benchmark::State& s) { RunSqlite(s, SqlStartsWith); }
void ArchiveCount(benchmark::State& s) { RunFormula(s, Count); }
void SqliteCount(benchmark::State& s) { RunSqlite(s, SqlCount); }
void ArchiveCountStartsWith(benchmark::State& s) { RunFormula(s, CountStartsWith); }
void SqliteCountStartsWith(benchmark::State& s) { RunSqlite(s, SqlCountStartsWith); }
void ArchiveOrderBy(benchmark::State& s) { RunArchive(s, Order); }
void SqliteOrderBy(benchmark::State& s) { RunSqlite(s, Order); }
void ArchiveOrderByText(benchmark::State& s) { RunArchive(s, OrderText); }
void SqliteOrderByText(benchmark::State& s) { RunSqlite(s, OrderText); }
void ArchiveLeftJoin(benchmark::State& s) { RunArchive(s, LeftJoin); }
void SqliteLeftJoin(benchmark::State& s) { RunSqlite(s, LeftJoin); }
void ArchiveRightJoin(benchmark::State& s) { RunArchive(s, RightJoin); }
void SqliteRightJoin(benchmark::State& s) { RunSqlite(s, RightJoin); }
void ArchiveInnerJoin(benchmark::State& s) { RunArchive(s, InnerJoin); }
void SqliteInnerJoin(benchmark::State& s) { RunSqlite(s, InnerJoin); }
void ArchiveLeftJoinWide(benchmark::State& s) { RunArchive(s, LeftJoinWide); }
void SqliteLeftJoinWide(benchmark::State& s) { RunSqlite(s, LeftJoinWide); }
void ArchiveInnerJoinWide(benchmark::State& s) { RunArchive(s, InnerJoinWide); }
void SqliteInnerJoinWide(benchmark::State& s) { RunSqlite(s, InnerJoinWide); }

}  // namespace

BENCHMARK(ArchiveWhere)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteWhere)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveStartsWith)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteStartsWith)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveCount)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteCount)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveCountStartsWith)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteCountStartsWith)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveOrderBy)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteOrderBy)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveOrderByText)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteOrderByText)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveLeftJoin)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteLeftJoin)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveRightJoin)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteRightJoin)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveInnerJoin)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteInnerJoin)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveLeftJoinWide)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteLeftJoinWide)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveInnerJoinWide)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteInnerJoinWide)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--heap=system") == 0)
            keepHeap = false;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
