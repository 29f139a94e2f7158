// A writer for the tests of the cleanup of temporary files: it makes a
// temporary file beside the path it is given and holds it as every writer of
// the program does, says the file's name on a line, and keeps writing it
// until its input ends; then it removes the file.
#include <cstdio>
#include <string>

#include "torvbase/platform/filesystem.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hold_temporary <path>\n");
        return 2;
    }
    namespace platform = torvbase::platform;
    const std::string name = platform::NameBeside(argv[1]);
    std::FILE* file = platform::OpenFile(name, "wbx");
    if (!file || !platform::HoldTemporary(file, name)) {
        std::fprintf(stderr, "cannot make %s\n", name.c_str());
        return 1;
    }
    std::printf("%s\n", name.c_str());
    std::fflush(stdout);
    for (int c = std::getchar(); c != EOF; c = std::getchar()) std::fputc(c, file);
    std::fclose(file);
    platform::RemoveFile(name);
    return 0;
}
