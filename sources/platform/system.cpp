/*
 * Thin wrappers over system calls for the machine, the user, the clocks and the standard output.
 * They share no state of their own, but the two output functions act on the process-wide stdout:
 * duplicateStandardOutput must run before discardStandardOutput to keep the original target.
 */
#include "platform/system.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace platform {

std::string kernelRelease()
{
    struct utsname names;
    if (::uname(&names) != 0) return std::string();
    return std::string(names.release);
}

std::string passwordDatabaseUserName()
{
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 1024);
    for (;;) {
        struct passwd entry;
        struct passwd* found = nullptr;
        int rc = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
        if (rc == 0) return found != nullptr && found->pw_name ? std::string(found->pw_name) : std::string();
        // ERANGE means the record did not fit, so the buffer doubles, for example from 1024 to
        // 2048 bytes, and the search ends once it has reached 1 MiB.
        if (rc != ERANGE || buffer.size() >= (std::size_t(1) << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

std::uint64_t physicalMemoryBytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf answers -1 for an unknown value, which would become a huge number once cast to
    // unsigned.
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::int64_t processorClockMilliseconds()
{
    struct timespec used;
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) != 0) return 0;
    // Fractions of a millisecond are cut off: 2 s and 345678901 ns give 2345.
    return static_cast<std::int64_t>(used.tv_sec) * 1000 + used.tv_nsec / 1000000;
}

bool discardStandardOutput()
{
    // Text still buffered belongs to the old target; flushed after the switch, it would be lost.
    std::fflush(stdout);
    const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (sink < 0) return false;
    // Replacing the descriptor itself also redirects code that writes to it without going through
    // stdout.
    const bool ok = ::dup2(sink, STDOUT_FILENO) >= 0;
    ::close(sink);
    return ok;
}

std::FILE* duplicateStandardOutput()
{
    std::fflush(stdout);
    const int copy = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return nullptr;
    std::FILE* stream = ::fdopen(copy, "w");
    // Once fdopen succeeds the stream owns the descriptor; until then it must be closed here.
    if (stream == nullptr) ::close(copy);
    return stream;
}

std::int64_t steadyClockNanoseconds()
{
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void sleepNanoseconds(std::int64_t nanoseconds)
{
    if (nanoseconds <= 0) return;
    struct timespec left;
    left.tv_sec = static_cast<std::time_t>(nanoseconds / 1000000000);
    left.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    // An interrupted nanosleep stores the unslept time in left, so the next round sleeps only the
    // remainder.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

std::int64_t wallClockSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

bool toLocalTime(std::int64_t secondsSinceEpoch, std::tm& local)
{
    std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
    return ::localtime_r(&t, &local) != nullptr;
}

std::string errorCodeText(int code)
{
    char buffer[256];
    // The GNU strerror_r returns its text, which need not be in the buffer.
    const char* message = ::strerror_r(code, buffer, sizeof buffer);
    return message != nullptr ? std::string(message) : std::string();
}

}  // namespace platform
