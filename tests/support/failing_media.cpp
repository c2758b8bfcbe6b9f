/*
 * Makes writes to files fail on demand and reports what became of the files. The mounts and the
 * size limit change the calling process as a whole, so they suit a body run by runInChild(), while
 * FileSizeLimitScope undoes its limit at the end of a scope. mountPrivateTmpfs() comes first, then
 * fillFileSystem() or remountReadOnly() on that mount. A child hands its findings back as
 * "key=value" lines, which keptFindings() writes and childValue() reads.
 */
#include "failing_media.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <cstdlib>
#include <string>

#include "test_support.h"

namespace testsupport {

const char* mediumName(Medium medium)
{
    switch (medium) {
    case Medium::deviceFull: return "DeviceFull";
    case Medium::fullTmpfs: return "FullTmpfs";
    case Medium::sizeLimit: return "SizeLimit";
    }
    return "";
}

namespace {

// Opens existing files only and writes in a single call, since the kernel takes an id map in one
// write. A short write counts as failure.
bool writeText(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// A mount namespace of this process's own: as root directly, otherwise inside a user namespace
// that maps this user to root.
bool ownMountNamespace()
{
    if (::unshare(CLONE_NEWNS) == 0) return true;
    // The ids are read before unshare(): in a new user namespace without a map they would read as
    // the overflow id.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    // An unprivileged process may write gid_map only after setgroups is denied, hence the order.
    // For uid 1000 the map is "0 1000 1": one id, 0 inside and 1000 outside.
    return writeText("/proc/self/setgroups", "deny") &&
           writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

}  // namespace

ChildOutcome runInChild(const std::function<std::string()>& body)
{
    ChildOutcome outcome;
    int channel[2];
    if (::pipe(channel) != 0) return outcome;
    // Flushes stdio first; otherwise text still buffered at the fork would be printed by both
    // processes.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return outcome;
    }
    if (child == 0) {
        ::close(channel[0]);
        int status = 0;
        std::string text;
        try {
            text = body();
        } catch (...) {
            // The text stays empty when the body throws, and status 3 tells the parent why.
            status = 3;
        }
        const char* data = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            const ssize_t written = ::write(channel[1], data, left);
            if (written <= 0) break;
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        ::close(channel[1]);
        // The child must end here, or it would go on running the parent's tests.
        std::exit(status);
    }
    ::close(channel[1]);
    // The parent has closed its own write end by now; otherwise read() would never see the end of
    // the data.
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        outcome.text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    // Waiting comes after reading: a child with more text than the pipe holds blocks until someone
    // reads it.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal gives status -1 and the signal's number; one that exited gives
    // its exit code and signal 0.
    outcome.exited = WIFEXITED(status);
    outcome.status = outcome.exited ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return outcome;
}

bool mountPrivateTmpfs(const std::string& folder, std::size_t bytes)
{
    if (!ownMountNamespace()) return false;
    // Mounts made here stay in this namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

bool remountReadOnly(const std::string& folder)
{
    return ::mount("none", folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void fillFileSystem(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string block(4096, 'f');
    // Whole blocks while they fit, then single bytes up to the last one.
    for (std::size_t size = block.size(); size > 0; size /= 2) {
        // A short write ends the current size as well; halving then goes 4096, 2048 and so on down
        // to 1.
        while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
        }
    }
    ::close(fd);
}

// With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the process.
// The soft limit is capped by the hard one: 4096 bytes under a hard limit of 1000 become 1000.
void limitFileSize(std::size_t bytes)
{
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
    // The hard limit stays, so that the limit can be raised again.
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || bytes < limit.rlim_max ? bytes : limit.rlim_max;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

struct FileSizeLimitScope::Saved {
    struct rlimit limit;
    struct sigaction action;
};

// Both settings are saved before limitFileSize() changes them.
FileSizeLimitScope::FileSizeLimitScope(std::size_t bytes) : m_saved(new Saved{})
{
    ::getrlimit(RLIMIT_FSIZE, &m_saved->limit);
    ::sigaction(SIGXFSZ, nullptr, &m_saved->action);
    limitFileSize(bytes);
}

// Raising the soft limit again needs no privilege, because the hard limit was never lowered.
FileSizeLimitScope::~FileSizeLimitScope()
{
    ::setrlimit(RLIMIT_FSIZE, &m_saved->limit);
    ::sigaction(SIGXFSZ, &m_saved->action, nullptr);
    delete m_saved;
}

std::string entriesText(const std::string& folder)
{
    std::string names;
    for (const std::string& name : entryNames(folder)) names += (names.empty() ? "" : ",") + name;
    return names;
}

// For the full device, the target must still be a link to /dev/full and that still a character
// device; replacing the link by a regular file gives kept=0. Otherwise the old content must be
// unchanged.
std::string keptFindings(Medium medium, const std::string& target, const std::string& old,
                         const std::string& folder)
{
    bool kept = false;
    if (medium == Medium::deviceFull) {
        char buffer[256];
        // readlink() adds no terminating null, so the length bounds the string; it is -1 when the
        // target is not a link.
        const ssize_t length = ::readlink(target.c_str(), buffer, sizeof buffer);
        struct stat device {};
        kept = length > 0 && std::string(buffer, static_cast<std::size_t>(length)) == "/dev/full" &&
               ::stat("/dev/full", &device) == 0 && S_ISCHR(device.st_mode);
    } else {
        kept = readFile(target) == old;
    }
    return "kept=" + std::to_string(kept ? 1 : 0) + "\nentries=" + entriesText(folder) + "\n";
}

// Returns the first match: "entries" in "kept=1" and "entries=a,b" gives "a,b". A missing key
// yields a visible marker, so a comparison fails with a readable text.
std::string childValue(const std::string& lines, const std::string& key)
{
    std::istringstream in(lines);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return "<missing " + key + ">";
}

}  // namespace testsupport
