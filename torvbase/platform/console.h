// Descriptor input and output for the console and for pipes.
#pragma once

#include <cstddef>

namespace torvbase::platform {

constexpr int StdInFd = 0;

enum class WaitResult { Ready,
                        Timeout,
                        Failed };

// Waits up to timeoutMs for fd to have bytes to read or to reach its end.
WaitResult WaitReadable(int fd, int timeoutMs);

// Reads what is there, up to size bytes: the byte count, 0 at the end of the
// input, -1 on an error.
long ReadSome(int fd, char* buffer, std::size_t size);

// Writes every byte (retrying short writes); false when the peer is gone or
// the write fails.
bool WriteAll(int fd, const char* data, std::size_t size);

// A pipe whose two ends are closed on exec; ends[0] reads, ends[1] writes.
bool CreatePipe(int ends[2]);

// Closes fd when it is not negative and sets it to -1.
void CloseFd(int& fd);

// Makes a write to a reader that is gone return an error instead of ending
// the process. Safe to call more than once.
void IgnoreBrokenPipe();

}  // namespace torvbase::platform
