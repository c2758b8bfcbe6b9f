#pragma once
// The machine, the user and the clocks.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace platform {

// The release of the running kernel (uname); "" when it cannot be read.
std::string kernelRelease();

// The login name of the effective user in the password database; "" when there is none.
std::string passwordDatabaseUserName();

// The steady (monotonic) clock in nanoseconds; only differences are meaningful.
std::int64_t steadyClockNanoseconds();

// Sleeps for at least the given time (nothing for zero or less).
void sleepNanoseconds(std::int64_t nanoseconds);

// The machine's physical memory in bytes; 0 when the system does not tell.
std::uint64_t physicalMemoryBytes();

// The processor time this process has used, in milliseconds; only differences are meaningful.
std::int64_t processorClockMilliseconds();

// Everything the process writes to its standard output from now on is discarded (the C
// library's buffer is flushed first); false when the null device cannot be opened.
bool discardStandardOutput();

// A stream of its own on what the standard output is now, which stays when the standard output
// is discarded later; null when the system refuses. The caller closes it with std::fclose.
std::FILE* duplicateStandardOutput();

// The wall clock in whole seconds since the epoch.
std::int64_t wallClockSeconds();

// Breaks a wall-clock time down into local time; false when the system cannot.
bool toLocalTime(std::int64_t secondsSinceEpoch, std::tm& local);

// The system's text of an error code (errno), such as "No space left on device".
std::string errorCodeText(int code);

}  // namespace platform
