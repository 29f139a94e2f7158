// The calculator console beside the sqlite3 shell: the program is started,
// goes into \console and is given two 10,000-row tables by insert
// statements; an sqlite3 shell in memory gets the same rows. Then both are
// given the same statements on their input: a where clause, an order by a
// number and by a text, an inner and a left join on number keys and a left
// join on text keys.
//
// The console shows the first column of the first row of a select (FGET),
// so the shell is given each statement twice: with "limit 1", the row the
// console shows, and as written, printing every row. Each pass runs the
// three in turn on the wall clock, so a busy machine weighs on all alike;
// "first" and "all" are the console's time over the shell's (below 1: the
// console is faster). Every statement is followed by a marker line whose
// answer ends the wait, in both programs.
//
// The program is the one built beside this benchmark, or the one named by
// VELMORA_PROGRAM (to set two builds side by side).
//   bench_console_sessions [--benchmark_filter=Join]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "torvbase/platform/filesystem.h"
#include "torvbase/platform/process.h"
#include "bench_mix.h"

namespace {

constexpr int Rows = 10000;
constexpr int LoadBatch = 500;
constexpr int WaitMs = 120000;

using bench::Mix;

// The rows of both tables: ZSYSMAILS (idMail, idUser, Subject, Text) and
// ZSYSFILES (idFile, Size, Name, Note), two of the archive's own tables. The
// keys idUser and Size (and their texts Subject and Name) meet in about half
// of the rows.
struct Row {
    int id;
    int mailKey;
    int fileKey;
};

std::vector<Row> TableRows() {
    std::vector<Row> rows;
    for (int i = 0; i < Rows; ++i) {
        const unsigned u = static_cast<unsigned>(i);
        rows.push_back(Row{i + 1, static_cast<int>(Mix(u ^ 0x1234u) % (2 * Rows)),
                           static_cast<int>(Mix(u ^ 0x9876u) % (2 * Rows))});
    }
    return rows;
}

std::string MailInsert(const Row& r) {
    return "insert into ZSYSMAILS(idMail,idUser,Subject,Text)values(" + std::to_string(r.id) + "," +
           std::to_string(r.mailKey) + ",'s" + std::to_string(r.mailKey) + "','a" + std::to_string(r.id) + "')";
}

std::string FileInsert(const Row& r) {
    return "insert into ZSYSFILES(idFile,Size,Name,Note)values(" + std::to_string(r.id) + "," +
           std::to_string(r.fileKey) + ",'s" + std::to_string(r.fileKey) + "','b" + std::to_string(r.id) + "')";
}

// The shell's tables have the columns of the archive's, texts compared
// without regard to case as the archive compares them.
constexpr const char* SqliteTables =
    "create table ZSYSMAILS(idMail integer,idUser integer,Type integer,Date text,[To] text,CC text,CCN text,"
    "Subject text collate nocase,Text text collate nocase,Extra text collate nocase);\n"
    "create table ZSYSFILES(idFile integer,Key text collate nocase,Name text collate nocase,Source text,Data text,"
    "Size integer,UserId integer,Note text collate nocase);\n";

// A program on pipes that answers lines; output is read up to a marker line.
class Session {
public:
    bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& workDir) {
        return child_.Start(program, args, workDir) == torvbase::platform::StartResult::Started;
    }
    ~Session() { child_.Stop(2000, 1000); }

    bool Send(const std::string& text) { return child_.WriteInput(text.data(), text.size(), WaitMs); }

    // Reads lines up to and with the one equal to marker; the count of the
    // lines before it and the first of them are kept.
    bool ReadThrough(std::string_view marker, int& lines, std::string& first) {
        lines = 0;
        first.clear();
        for (;;) {
            const std::size_t end = pending_.find('\n', scanned_);
            if (end == std::string::npos) {
                scanned_ = pending_.size();
                char buffer[65536];
                const long n = child_.ReadOutput(buffer, sizeof buffer, WaitMs);
                if (n <= 0) return false;
                pending_.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            const std::string_view line(pending_.data() + start_, end - start_);
            if (line == marker) {
                pending_.erase(0, end + 1);
                start_ = scanned_ = 0;
                return true;
            }
            if (lines++ == 0) first.assign(line);
            start_ = scanned_ = end + 1;
        }
    }

private:
    torvbase::platform::ChildProcess child_;
    std::string pending_;
    std::size_t start_ = 0;    // the line not yet read
    std::size_t scanned_ = 0;  // how far a line end was looked for
};

// How a program is given a statement and its marker.
struct Dialect {
    std::string (*line)(const std::string& statement);
    const char* markerLine;
    const char* markerAnswer;
};

std::string ConsoleLine(const std::string& statement) { return "FGET(\"" + statement + "\")\n"; }
std::string SqliteLine(const std::string& statement) { return statement + ";\n"; }

constexpr Dialect Console{ConsoleLine, "\"end of statement\"\n", "end of statement\t[Ok]"};
constexpr Dialect Sqlite{SqliteLine, "select 'end of statement';\n", "end of statement"};

class Peer {
public:
    explicit Peer(const Dialect& dialect) : dialect_(dialect) {}

    Session session;

    // Sends the statements in batches, each answered up to its marker, so
    // that neither side's pipe fills while the other waits.
    bool Load(const std::vector<std::string>& statements) {
        std::string batch;
        int lines = 0;
        std::string first;
        for (std::size_t i = 0; i < statements.size(); ++i) {
            batch += dialect_.line(statements[i]);
            if ((i + 1) % LoadBatch != 0 && i + 1 != statements.size()) continue;
            batch += dialect_.markerLine;
            if (!session.Send(batch) || !session.ReadThrough(dialect_.markerAnswer, lines, first)) return false;
            batch.clear();
        }
        return true;
    }

    // Runs one statement; seconds on the wall clock, -1 on failure.
    double Run(const std::string& statement, int& lines, std::string& first) {
        const std::string text = dialect_.line(statement) + dialect_.markerLine;
        const auto t0 = std::chrono::steady_clock::now();
        if (!session.Send(text) || !session.ReadThrough(dialect_.markerAnswer, lines, first)) return -1;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

private:
    const Dialect& dialect_;
};

std::string VelmoraProgram() {
    const char* named = std::getenv("VELMORA_PROGRAM");
    return named && *named ? torvbase::platform::AbsolutePath(named) : std::string(VELMORA_EXE);
}

// A fresh folder for the console's test.trv, removed at the end.
struct WorkFolder {
    std::filesystem::path path;
    WorkFolder() {
        const std::filesystem::path base(torvbase::platform::TempFolder());
        for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
            const std::filesystem::path p = base / ("velmora_bench_console_" + std::to_string(std::random_device{}()));
            if (std::filesystem::create_directory(p)) path = p;
        }
    }
    ~WorkFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

// Both programs, started and loaded once for all cases.
struct Peers {
    WorkFolder folder;
    Peer console{Console};
    Peer sqlite{Sqlite};
    std::string error;

    Peers() {
        const std::vector<Row> rows = TableRows();
        std::vector<std::string> mail, file;
        for (const Row& r : rows) {
            mail.push_back(MailInsert(r));
            file.push_back(FileInsert(r));
        }
        int lines = 0;
        std::string first;
        if (folder.path.empty() || !console.session.Start(VelmoraProgram(), {}, folder.path.string()) ||
            !console.session.Send("\\console\n" + std::string(Console.markerLine)) ||
            !console.session.ReadThrough(Console.markerAnswer, lines, first) || !console.Load(mail) ||
            !console.Load(file)) {
            error = "the console did not start or load";
            return;
        }
        const std::string shell = torvbase::platform::ResolveProgram("sqlite3");
        std::vector<std::string> load{"begin"};
        load.insert(load.end(), mail.begin(), mail.end());
        load.insert(load.end(), file.begin(), file.end());
        load.push_back("commit");
        if (shell.empty() || !sqlite.session.Start(shell, {}, "") || !sqlite.session.Send(SqliteTables) ||
            !sqlite.Load(load)) {
            error = "the sqlite3 shell did not start or load";
            return;
        }
    }
};

Peers& Shared() {
    static Peers peers;
    return peers;
}

struct Statement {
    const char* name;
    const char* text;
    // The first row is the same in both (false for a join: the shell gives
    // its rows in the order of the first table, the console in key order).
    bool sameFirst;
};

constexpr Statement Statements[] = {
    {"Where", "select * from ZSYSMAILS where idUser>5000 and idUser<6000", true},
    {"OrderByNumber", "select idUser,idMail,Subject from ZSYSMAILS order by idUser desc,idMail", true},
    {"OrderByText", "select Subject,idMail from ZSYSMAILS order by Subject,idMail", true},
    {"InnerJoin", "select * from ZSYSMAILS inner join ZSYSFILES on ZSYSMAILS.idUser=ZSYSFILES.Size", false},
    {"LeftJoin", "select * from ZSYSMAILS left join ZSYSFILES on ZSYSMAILS.idUser=ZSYSFILES.Size", false},
    {"LeftJoinText", "select * from ZSYSMAILS left join ZSYSFILES on ZSYSMAILS.Subject=ZSYSFILES.Name", false},
};

void RunStatement(benchmark::State& state, const Statement& s) {
    Peers& peers = Shared();
    if (!peers.error.empty()) {
        state.SkipWithError(peers.error.c_str());
        return;
    }
    const std::string text = s.text;
    const std::string first = text + " limit 1";
    double console = 0, sqliteFirst = 0, sqliteAll = 0;
    int rows = 0;
    for (auto _ : state) {
        int lines = 0;
        std::string answer, shellFirst, shellAll;
        const double c = peers.console.Run(text, lines, answer);
        const double f = peers.sqlite.Run(first, lines, shellFirst);
        const double a = peers.sqlite.Run(text, rows, shellAll);
        if (c < 0 || f < 0 || a < 0) {
            state.SkipWithError("a program did not answer");
            return;
        }
        // The console's answer: the first column, a TAB and the state.
        const std::size_t tab = answer.find('\t');
        if (tab == std::string::npos || answer.compare(tab, std::string::npos, "\t[Ok]") != 0) {
            state.SkipWithError(("the console failed: " + answer).c_str());
            return;
        }
        if (s.sameFirst && shellFirst.compare(0, tab + 1, answer.substr(0, tab) + "|") != 0) {
            state.SkipWithError(("the first rows differ: " + answer + " / " + shellFirst).c_str());
            return;
        }
        console += c;
        sqliteFirst += f;
        sqliteAll += a;
        state.SetIterationTime(c);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["console_ms"] = 1000 * console / n;
    state.counters["sqlite_first_ms"] = 1000 * sqliteFirst / n;
    state.counters["sqlite_all_ms"] = 1000 * sqliteAll / n;
    state.counters["first"] = sqliteFirst > 0 ? console / sqliteFirst : 0;
    state.counters["all"] = sqliteAll > 0 ? console / sqliteAll : 0;
    state.counters["rows"] = rows;
}

const bool Registered = [] {
    for (const Statement& s : Statements)
        benchmark::RegisterBenchmark((std::string("Console") + s.name).c_str(),
                                     [&s](benchmark::State& state) { RunStatement(state, s); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3);
    return true;
}();

}  // namespace
