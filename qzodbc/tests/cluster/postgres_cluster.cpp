// One PostgreSQL cluster for all the tests of a program, which ctest starts
// before them and stops after them:
//   qzodbc_postgres_cluster start <file>   starts it and writes its port and folder to file
//   qzodbc_postgres_cluster stop <file>    stops it and removes its folder and file
// Where no cluster can start, start says why and writes no file: each test
// process then tries a private cluster, and skips with the same reason.
#include <cstring>
#include <iostream>

#include "qzodbc/tests/odbc_databases.h"

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "start") != 0 && std::strcmp(argv[1], "stop") != 0)) {
        std::cerr << "usage: " << argv[0] << " start|stop <file>\n";
        return 2;
    }
    if (std::strcmp(argv[1], "stop") == 0) {
        odbctest::PostgresCluster::Unshare(argv[2]);
        return 0;
    }
    const std::string error = odbctest::PostgresCluster::Share(argv[2]);
    std::cout << (error.empty() ? "cluster started for the program's tests" : "no shared cluster: " + error) << "\n";
    return 0;
}
