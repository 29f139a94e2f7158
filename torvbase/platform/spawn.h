// Starting a child program (the step below ChildProcess::Start).
#pragma once

namespace torvbase::platform {

// What a child is started with: its program (an absolute path), its argument
// vector (the program first, ended by a null pointer), the folder to run in
// (unchanged when null or empty), and the descriptors that become its
// standard input and its standard output and error.
struct SpawnRequest {
    const char* program = nullptr;
    char* const* argv = nullptr;
    const char* workDir = nullptr;
    int input = -1;
    int output = -1;
};

// Starts the child in a process group of its own, with default handling of
// every signal this program catches (and of SIGPIPE, SIGTERM, SIGINT and
// SIGHUP), an empty signal mask and no descriptor but 0, 1 and 2. On Linux
// the child is killed when this program ends, so a program killed outright
// leaves no child behind. Any thread. The child's pid, or the negated error
// number of the step that failed (the exec included).
int SpawnChild(const SpawnRequest& request);

}  // namespace torvbase::platform
