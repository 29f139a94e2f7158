// Real databases for the ODBC tests: driver and data-source files in a private
// folder (ODBCSYSINI/ODBCINI), a SQLite file, and a private PostgreSQL cluster
// on a free local port, stopped when the test program ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace odbctest {

namespace fs = std::filesystem;

inline std::string Run(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int rc = pclose(pipe);
    if (status) *status = rc;
    return out;
}

inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string FindDriver(const char* name) {
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/odbc/", "/usr/lib/aarch64-linux-gnu/odbc/", "/usr/lib/odbc/"}) {
        const fs::path p = fs::path(dir) / name;
        if (fs::exists(p)) return p.string();
    }
    return {};
}

inline fs::path MakeTempFolder(const char* stem) {
    std::random_device rd;
    for (int i = 0; i < 100; ++i) {
        const fs::path p = fs::temp_directory_path() / (std::string(stem) + "-" + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(p, ec)) return p;
    }
    return {};
}

// The driver file of the process: written once, before the first ODBC call.
class OdbcFiles {
public:
    static OdbcFiles& Get() {
        static OdbcFiles files;
        return files;
    }
    const fs::path& Folder() const { return folder_; }
    bool HasSqlite() const { return !sqlite_.empty(); }
    bool HasPostgres() const { return !postgres_.empty(); }

private:
    OdbcFiles() {
        folder_ = MakeTempFolder("qzodbc");
        sqlite_ = FindDriver("libsqlite3odbc.so");
        postgres_ = FindDriver("psqlodbcw.so");
        std::ofstream inst(folder_ / "odbcinst.ini");
        if (!sqlite_.empty()) inst << "[SQLite3]\nDriver=" << sqlite_ << "\n\n";
        if (!postgres_.empty()) inst << "[PostgreSQL Unicode]\nDriver=" << postgres_ << "\n\n";
        std::ofstream(folder_ / "odbc.ini") << "";
        // The character set stays the program's ("C"): text must reach the
        // drivers exactly without help from the locale.
        setenv("ODBCSYSINI", folder_.c_str(), 1);
        setenv("ODBCINI", (folder_ / "odbc.ini").c_str(), 1);
    }
    ~OdbcFiles() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    fs::path folder_;
    std::string sqlite_, postgres_;
};

// A PostgreSQL cluster for the tests of one process; empty Error() when it
// runs. When VELMORA_TEST_POSTGRES names the file of a cluster that the test
// run started for the whole program (Share, before its tests; Unshare, after
// them), the process gets a database of its own in that cluster; otherwise,
// or when that cluster does not answer, it starts a private cluster.
class PostgresCluster {
public:
    static PostgresCluster& Get() {
        static PostgresCluster cluster(std::getenv("VELMORA_TEST_POSTGRES"));
        return cluster;
    }
    const std::string& Error() const { return error_; }
    int Port() const { return port_; }
    std::string ConnectionString() const {
        return "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=" + std::to_string(port_) + ";Database=" + database_ +
               ";Uid=tester;Pwd=;";
    }
    // The psql program and its arguments for the cluster's database, output
    // unaligned (fields split by "|").
    std::vector<std::string> PsqlCommand() const {
        return {bin_ + "psql", "-X", "-q", "-A", "-t", "-h", "127.0.0.1", "-p", std::to_string(port_), "-U", "tester",
                "-d", database_};
    }
    // Runs sql with psql and returns its unaligned output (fields split by "|").
    std::string Psql(const std::string& sql) const {
        return Run(bin_ + "psql -X -q -A -t -h 127.0.0.1 -p " + std::to_string(port_) + " -U tester -d " + database_ + " -c " +
                   Quote(sql) + " 2>&1");
    }

    // Starts a cluster that outlives this process and writes its port and
    // folder to file; empty when it runs, else why not (and no file). The
    // cluster of a run that ended before its stop is stopped first.
    static std::string Share(const fs::path& file) {
        Unshare(file);
        PostgresCluster cluster(nullptr);
        if (cluster.error_.empty()) {
            std::ofstream(file) << cluster.port_ << "\n"
                                << cluster.folder_.string() << "\n";
            cluster.owner_ = false;  // the cluster stays
        }
        return cluster.error_;
    }
    // Stops the cluster that Share wrote to file and removes its folder.
    static void Unshare(const fs::path& file) {
        PostgresCluster cluster;
        std::ifstream in(file);
        std::string folder;
        if (in >> cluster.port_ >> folder && cluster.FindServer()) {
            cluster.folder_ = folder;
            cluster.data_ = (cluster.folder_ / "data").string();
            cluster.running_ = cluster.owner_ = true;
        }
        std::error_code ec;
        fs::remove(file, ec);
    }

private:
    PostgresCluster() = default;
    // A private cluster, or (shared names a file) a database in the shared one.
    explicit PostgresCluster(const char* shared) {
        if (shared && Adopt(shared))
            return;
        if (!FindServer()) return;
        owner_ = true;
        folder_ = MakeTempFolder("qzodbc-pg");
        if (!as_.empty()) Run("chown postgres " + Quote(folder_.string()));
        data_ = (folder_ / "data").string();
        int status = 0;
        const std::string log = Run(as_ + bin_ + "initdb -A trust -U tester -E UTF8 --locale=C -D " + Quote(data_) +
                                        " 2>&1",
                                    &status);
        if (status != 0) {
            error_ = "initdb failed: " + log;
            return;
        }
        std::random_device rd;
        for (int attempt = 0; attempt < 20 && !running_; ++attempt) {
            port_ = 20000 + static_cast<int>(rd() % 30000);
            const std::string options = "-p " + std::to_string(port_) + " -k " + folder_.string() + " -c listen_addresses=127.0.0.1";
            Run(as_ + bin_ + "pg_ctl -D " + Quote(data_) + " -o " + Quote(options) + " -l " +
                    Quote((folder_ / "log").string()) + " -w -t 30 start >/dev/null 2>&1",
                &status);
            running_ = status == 0;
        }
        if (!running_) {
            error_ = "the PostgreSQL server did not start";
            return;
        }
        Run(bin_ + "createdb -h 127.0.0.1 -p " + std::to_string(port_) + " -U tester " + database_ + " 2>&1", &status);
        if (status != 0) error_ = "createdb failed";
    }

    // The server programs; false (and the reason in error_) without them.
    bool FindServer() {
        for (const char* b : {"/usr/lib/postgresql/15/bin/", "/usr/lib/postgresql/16/bin/"}) {
            if (fs::exists(fs::path(b) / "initdb")) bin_ = b;
        }
        if (bin_.empty()) {
            error_ = "PostgreSQL server binaries not found";
            return false;
        }
        as_ = Run("id -u") == "0\n" ? "runuser -u postgres -- " : "";
        return true;
    }

    // A database of this process in the shared cluster that file names;
    // false when that cluster does not answer.
    bool Adopt(const fs::path& file) {
        std::ifstream in(file);
        if (!(in >> port_) || !FindServer()) return false;
        int status = 0;
        Run(bin_ + "pg_isready -q -h 127.0.0.1 -p " + std::to_string(port_), &status);
        if (status != 0) return false;
        database_ = "p" + std::to_string(std::random_device{}());
        Run(bin_ + "createdb -h 127.0.0.1 -p " + std::to_string(port_) + " -U tester " + database_ + " 2>&1", &status);
        if (status != 0) error_ = "createdb failed in the shared cluster";
        guest_ = status == 0;
        return true;
    }

    ~PostgresCluster() {
        if (guest_)
            Run(bin_ + "dropdb --force -h 127.0.0.1 -p " + std::to_string(port_) + " -U tester " + database_ + " >/dev/null 2>&1");
        if (!owner_) return;
        if (running_) Run(as_ + bin_ + "pg_ctl -D " + Quote(data_) + " -m immediate -w stop >/dev/null 2>&1");
        std::error_code ec;
        if (!folder_.empty()) fs::remove_all(folder_, ec);
    }
    std::string bin_, as_, data_, error_, database_ = "velmora";
    fs::path folder_;
    int port_ = 0;
    bool running_ = false;
    bool owner_ = false;  // stops the server and removes the folder at the end
    bool guest_ = false;  // drops its database of the shared cluster at the end
};

}  // namespace odbctest
