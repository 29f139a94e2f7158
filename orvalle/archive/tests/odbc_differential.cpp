// A generated differential of bound tables: a SQLite file and the private
// PostgreSQL cluster against the same statements on the same rows in memory.
// Cells change type from row to row (NULL, integers at their limits, doubles
// of 17 digits, text that is a number and text that is not, currency at its
// limits) and are written both by the shells and by the library. After each
// statement either the bound result equals memory's and the table read back
// by the shell equals memory, or the statement was refused with a reason and
// the table is unchanged. VELMORA_DIFFERENTIAL_SEED replays a run.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "odbc_archive.h"
#include "orvalle/archive/clsrow.h"
#include "qzodbc/odbc_database.h"
#include "torvbase/platform/process.h"

using namespace archive_test;

namespace {

constexpr const char* Fields = "Id,L,F,C,R,S,T";
constexpr const char* Letters = "LLFCFST";
constexpr size_t Columns = 6;
constexpr int StatementsPerDatabase = 1000;

// A cell another program writes: its SQL for each shell, and what the field
// reads of it (its exact text as ExactRows gives it), or nullptr when the
// field cannot hold it.
struct Cell {
    const char* sqlite;
    const char* postgres;
    const char* read;
    const char* postgresRead = "";  // when PostgreSQL's column makes another value of it
};

// The pools of each column (L, F, C, R, S, T). SQLite's L and F columns have no
// type and keep what they get; PostgreSQL's are text.
const std::vector<Cell> Pools[Columns] = {
    {{"NULL", "NULL", "0"},
     {"2147483647", "'2147483647'", "2147483647"},
     {"-2147483648", "'-2147483648'", "-2147483648"},
     {"'7'", "'7'", "7"},
     {"' -12 '", "' -12 '", "-12"},
     {"7.0", "'7.0'", "7"},
     {"2147483648", "'2147483648'", nullptr},
     {"'2.5'", "'2.5'", nullptr},
     {"'abc'", "'abc'", nullptr}},
    {{"NULL", "NULL", "0"},
     {"0.1+0.2", "'0.30000000000000004'", "0.30000000000000004"},
     {"1.0/3", "'0.3333333333333333'", "0.3333333333333333"},
     {"-9007199254740992", "'-9007199254740992'", "-9007199254740992"},
     {"'2.5'", "'2.5'", "2.5"},
     {"4.9406564584124654e-324", "'4.9406564584124654e-324'", "5e-324"},
     {"1.7976931348623157e308", "'1.7976931348623157e308'", "1.7976931348623157e+308"},
     {"9007199254740993", "'9007199254740993'", nullptr},
     {"'2.5x'", "'2.5x'", nullptr},
     {"'x'", "'x'", nullptr}},
    {{"NULL", "NULL", "0"},
     {"90000000000000", "90000000000000", "90000000000000"},
     {"-90000000000000", "-90000000000000", "-90000000000000"},
     {"2.55", "2.55", "2.55"},
     {"'12.34'", "12.34", "12.34"},
     {"0.01", "0.01", "0.01"},
     {"90000000000000.5", "90000000000000.5", nullptr},
     {"2.555", "2.555", nullptr, "2.56"}},  // numeric(16,2) rounds it
    {{"NULL", "NULL", "0"},
     {"2.718281828459045", "2.718281828459045", "2.718281828459045"},
     {"-1.0/3", "-1::float8/3", "-0.3333333333333333"},
     {"123456789.125", "123456789.125", "123456789.125"},
     {"1e300", "1e300", "1e+300"},
     {"9007199254740992", "9007199254740992", "9007199254740992"}},
    {{"NULL", "NULL", "0"},
     {"2.5", "2.5", "2.5"},
     {"16777217", "16777217", "16777216"},
     {"'0.1'", "'0.1'", "0.10000000149011612"},
     {"-3e38", "-3e38", "-3.0000000054977558e+38"},
     {"1e300", "'Infinity'", nullptr, "inf"}},  // a real column holds no more than a float
    {{"'abc'", "'abc'", "abc"}, {"'7'", "'7'", "7"}, {"'0.1'", "'0.1'", "0.1"}, {"''", "''", ""}, {"'x y'", "'x y'", "x y"}},
};

// Values the library writes, as the dialect's constants.
const std::vector<std::string> Values[Columns] = {
    {"0", "5", "-7", "2147483647", "-2147483648", "3000000000", "2.9", "NULL"},
    {"0.30000000000000004", "0.1", "-2.75", "123456789.125", "1e300", "7", "-0.5", "NULL"},
    {"2.55", "90000000000000", "-89999999999999.99", "0.01", "12345678.91", "95000000000000", "2.555", "NULL"},
    {"0.1", "2.718281828459045", "-1e-300", "4503599627370497.5", "3", "NULL"},
    {"0.1", "2.5", "16777217", "1e300", "-3e38", "NULL"},
    {"'abc'", "'7'", "'0.1'", "'z'", "''"},
};

// Constants of where clauses, per column.
const std::vector<std::string> Constants[Columns] = {
    {"0", "7", "-12", "2147483647", "5"},
    {"0.30000000000000004", "0.1", "2.5", "0", "-2.75"},
    {"2.55", "90000000000000", "12.34", "0", "0.01"},
    {"0.1", "2.718281828459045", "123456789.125", "3"},
    {},  // no where clause reads a float field
    {"'abc'", "'7'", "'0.1'", "''"},
};
const char* const Names[Columns] = {"L", "F", "C", "R", "S", "T"};

// One shell session for the whole run (sqlite3 or psql): a program start
// for each read back would cost more than the statements themselves. Each
// query is followed by one that prints a line of its own, so its answer is
// the output before that line.
class ShellSession {
public:
    // command: the shell and its arguments; end: the statement that prints End.
    bool Start(const std::vector<std::string>& command, std::string endStatement) {
        end = std::move(endStatement);
        std::vector<std::string> args = {"-oL"};  // the shell writes each line at once
        args.insert(args.end(), command.begin(), command.end());
        return child.Start(Program("stdbuf"), args, "") == torvbase::platform::StartResult::Started;
    }
    ~ShellSession() { child.Stop(1000, 1000); }

    std::string Query(const std::string& sql) {
        const std::string input = sql + ";\n" + end + "\n";
        if (!child.WriteInput(input.data(), input.size())) return "the shell is gone";
        const std::string mark = std::string(End) + "\n";
        for (size_t at; (at = pending.find(mark)) == std::string::npos;) {
            char buffer[65536];
            const long n = child.ReadOutput(buffer, sizeof buffer, 30000);
            if (n <= 0) return "the shell gave no answer";
            pending.append(buffer, static_cast<size_t>(n));
        }
        const size_t at = pending.find(mark);
        std::string answer = pending.substr(0, at);
        pending.erase(0, at + mark.size());
        return answer;
    }

    static constexpr const char* End = "-- end of answer --";

    // The path of a program found on PATH.
    static std::string Program(const char* name) {
        std::string path = odbctest::Run(std::string("command -v ") + name);
        while (!path.empty() && path.back() == '\n') path.pop_back();
        return path;
    }

private:
    torvbase::platform::ChildProcess child;
    std::string end;
    std::string pending;
};

class OdbcDifferential : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        db = odbc_archive_test::Open(GetParam(), "differential.db");
        if (!db.skip.empty()) GTEST_SKIP() << db.skip;
        sqlite = GetParam() == "sqlite";
        if (sqlite) {
            const std::string path = (odbctest::OdbcFiles::Get().Folder() / "differential.db").string();
            ASSERT_TRUE(shell.Start({ShellSession::Program("sqlite3"), "-batch", path}, "select '" + std::string(ShellSession::End) + "';"));
        } else {
            ASSERT_TRUE(shell.Start(odbctest::PostgresCluster::Get().PsqlCommand(),
                                    "\\echo " + std::string(ShellSession::End)));
        }
        db.shell = [this](const std::string& sql) { return shell.Query(sql); };
        auto connection = std::make_unique<qzodbc::clsOdbcDatabase>();
        ASSERT_TRUE(connection->Connect(clsString(db.connection.c_str()))) << Text(connection->LastErrorText);
        ASSERT_TRUE(archive.AddDatabase("shop", std::move(connection)));
        db.shell("drop table if exists dx");
        ASSERT_EQ(db.shell(sqlite ? "create table dx(Id integer, L, F, C numeric, R real, S float, T text)"
                                  : "create table dx(Id integer, L text, F text, C numeric(16,2), R double precision, "
                                    "S real, T text)"),
                  "");
        ASSERT_TRUE(MakeTable(archive, "dx", Fields, Letters));
        archive.LookupTable("dx")->Definition().DatabaseName = "shop";
        ASSERT_TRUE(MakeTable(archive, "mx", Fields, Letters));
    }

    // The table as the shell reads it, in ExactRows' form: each cell read
    // as its field reads it (SQLite's doubles through twenty digits).
    std::string Outside() {
        const std::string exact = sqlite ? "case typeof(#) when 'real' then printf('%!.20e', #) else # end" : "#";
        std::string list = "Id";
        for (const char* name : Names) {
            std::string item = exact;
            for (size_t at; (at = item.find('#')) != std::string::npos;) item.replace(at, 1, name);
            list += ", " + item;
        }
        const std::string out = db.shell("select " + list + " from dx order by Id");
        std::string rows;
        size_t start = 0;
        while (start < out.size()) {
            size_t end = out.find('\n', start);
            if (end == std::string::npos) end = out.size();
            if (!rows.empty()) rows += ";";
            rows += OutsideRow(out.substr(start, end - start));
            start = end + 1;
        }
        return rows;
    }

    // One shell row read as the fields read it: numbers by their value,
    // NULL as 0, text as it is.
    static std::string OutsideRow(const std::string& line) {
        std::vector<std::string> cells;
        size_t start = 0;
        for (size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
            cells.push_back(line.substr(start, bar - start));
        cells.push_back(line.substr(start));
        std::string row;
        for (size_t k = 0; k < cells.size(); ++k) {
            if (k > 0) row += "|";
            if (k < cells.size() && Letters[k] == 'T') {
                row += cells[k];
                continue;
            }
            std::string_view t = torvbase::text::Trim(cells[k], " ");
            double value = 0;
            if (!t.empty() && t[0] == '+') t.remove_prefix(1);
            const auto result = std::from_chars(t.data(), t.data() + t.size(), value);
            if (!t.empty() && (result.ec != std::errc() || result.ptr != t.data() + t.size())) return "UNREADABLE " + line;
            if (Letters[k] == 'C') value = std::round(value * 100) / 100;
            if (Letters[k] == 'S') value = static_cast<double>(static_cast<float>(value));
            row += Text(torvbase::text::ShortestDouble(value));
        }
        return row;
    }

    // The same statement on the memory table.
    static std::string InMemory(std::string statement) {
        const size_t at = statement.find(" dx");
        return statement.replace(at, 3, " mx");
    }

    // What the field reads of a cell of this database, nullptr for nothing.
    const char* Read(const Cell& cell) const { return !sqlite && *cell.postgresRead ? cell.postgresRead : cell.read; }

    // Adds the row another program wrote to memory, each cell as its field reads it.
    void AddToMemory(int id, const std::vector<const Cell*>& cells) {
        orvalle::clsRow* row = archive.LookupTable("mx")->AddDataRow();
        row->SetFieldText(0, clsString(std::to_string(id).c_str()), 0);
        for (int k = 0; k < static_cast<int>(Columns); ++k) {
            const char letter = Letters[k + 1];
            const std::string read = Read(*cells[static_cast<size_t>(k)]);
            if (letter == 'T') {
                row->SetFieldText(k + 1, clsString(read.c_str()), 0);
            } else {
                double value = 0;
                std::from_chars(read.data(), read.data() + read.size(), value);
                row->SetFieldDouble(k + 1, value, 0);
            }
        }
    }

    ShellSession shell;
    odbc_archive_test::Database db;
    bool sqlite = true;
    clsArchivio archive;
};

// A where clause of one to three comparisons over the columns.
std::string Condition(std::mt19937_64& random, int nextId) {
    const auto pick = [&random](size_t n) { return static_cast<size_t>(random() % n); };
    std::string where;
    const int terms = 1 + static_cast<int>(pick(3));
    for (int t = 0; t < terms; ++t) {
        if (t > 0) where += pick(2) ? " and " : " or ";
        size_t column = pick(Columns + 1);
        while (column < Columns && Constants[column].empty()) column = pick(Columns + 1);
        const char* ops[] = {"=", "<>", "<", ">", "<=", ">="};
        const std::string op = ops[pick(6)];
        if (column == Columns) {
            where += "Id" + op + std::to_string(1 + static_cast<int>(pick(static_cast<size_t>(nextId + 2))));
        } else {
            const std::vector<std::string>& constants = Constants[column];
            where += std::string(Names[column]) + (Letters[column + 1] == 'T' ? std::string("=") : op) +
                     constants[pick(constants.size())];
        }
    }
    return where;
}

TEST_P(OdbcDifferential, StatementsAgreeWithMemoryAndTheShell) {
    std::random_device device;
    const char* fixed = std::getenv("VELMORA_DIFFERENTIAL_SEED");
    const uint64_t seed = fixed ? std::strtoull(fixed, nullptr, 10) : (uint64_t{device()} << 32 | device());
    SCOPED_TRACE("VELMORA_DIFFERENTIAL_SEED=" + std::to_string(seed));
    std::mt19937_64 random(seed);
    const auto pick = [&random](size_t n) { return static_cast<size_t>(random() % n); };

    int nextId = 0;
    int done[5] = {}, refused[5] = {};  // select, update, insert, delete, outside write
    std::string expected = Outside();
    ASSERT_EQ(expected, "");
    // Statements of the library; the shell's writes come between them.
    for (int statements = 0; statements < StatementsPerDatabase;) {
        const size_t kind = pick(100);
        std::string statement;
        if (kind < 12) {
            // Another program writes a row, its cells from the pools.
            const int id = ++nextId;
            std::vector<const Cell*> cells;
            std::string values = std::to_string(id);
            std::string unreadable;  // the first column whose field cannot hold its cell
            for (size_t k = 0; k < Columns; ++k) {
                const std::vector<Cell>& pool = Pools[k];
                // Cells the fields cannot hold come rarely: each makes the table unreadable until it goes.
                const Cell* cell = &pool[pick(pool.size())];
                if (!Read(*cell) && pick(4) != 0) cell = &pool[0];
                cells.push_back(cell);
                values += std::string(", ") + (sqlite ? cell->sqlite : cell->postgres);
                if (!Read(*cell) && unreadable.empty()) unreadable = Names[k];
            }
            ASSERT_EQ(db.shell("insert into dx values(" + values + ")"), "") << values;
            ++done[4];
            if (unreadable.empty()) {
                AddToMemory(id, cells);
            } else {
                // Every read of the table is refused, naming a column, until the row goes.
                const std::string read = odbc_archive_test::ExactRows(archive, "select * from dx");
                EXPECT_EQ(read.substr(0, 34 + unreadable.size()), "ERR cannot read column " + unreadable + ": it holds ")
                    << values;
                statement = "delete from dx where Id=" + std::to_string(id);
                EXPECT_TRUE(Exec(archive, statement)) << statement << ": " << Text(archive.StatementError());
                ++done[3];
                ++statements;
            }
        } else {
            ++statements;
            size_t type = 0;
            if (kind < 40) {
                statement = "select * from dx" + (pick(4) ? " where " + Condition(random, nextId) : std::string());
                type = 0;
            } else if (kind < 70) {
                const size_t column = pick(Columns);
                const std::vector<std::string>& values = Values[column];
                std::string value = values[pick(values.size())];
                if (column == 0 && pick(4) == 0) value = "L+1";
                statement = "update dx set " + std::string(Names[column]) + "=" + value;
                const size_t where = pick(5);
                if (where == 0) statement += " where Id=" + std::to_string(nextId + 100);  // matches no row
                if (where > 1) statement += " where " + Condition(random, nextId);
                type = 1;
            } else if (kind < 88) {
                const int id = ++nextId;
                statement = "insert into dx(" + std::string(Fields) + ")values(" + std::to_string(id);
                for (const std::vector<std::string>& values : Values) statement += "," + values[pick(values.size())];
                statement += ")";
                type = 2;
            } else {
                statement = "delete from dx where " + Condition(random, nextId);
                type = 3;
            }
            if (type == 0) {
                const std::string bound = odbc_archive_test::ExactRows(archive, statement + " order by Id");
                const std::string memory = odbc_archive_test::ExactRows(archive, InMemory(statement) + " order by Id");
                if (bound.substr(0, 3) == "ERR") {
                    EXPECT_GT(bound.size(), 4u) << statement;
                    ++refused[0];
                } else {
                    EXPECT_EQ(bound, memory) << statement;
                    ++done[0];
                }
                continue;
            }
            const bool changed = Exec(archive, statement);
            const std::string reason = Text(archive.StatementError());
            if (changed) {
                ++done[type];
                EXPECT_TRUE(Exec(archive, InMemory(statement))) << "memory refused " << statement;
            } else {
                ++refused[type];
                EXPECT_FALSE(reason.empty()) << statement;
            }
        }
        // The bound table reads what memory holds, and so does the shell.
        const std::string memory = odbc_archive_test::ExactRows(archive, "select * from mx order by Id");
        EXPECT_EQ(odbc_archive_test::ExactRows(archive, "select * from dx order by Id"), memory) << statement;
        expected = Outside();
        ASSERT_EQ(expected, memory) << statement;
    }
    const char* kinds[] = {"select", "update", "insert", "delete", "shell write"};
    for (int k = 0; k < 5; ++k) {
        std::cout << kinds[k] << ": " << done[k] << " done, " << refused[k] << " refused\n";
        EXPECT_GT(done[k], 0) << kinds[k];
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, OdbcDifferential, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
