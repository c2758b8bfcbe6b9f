/*
 * Starts programs in sessions of their own and reaps them when they end, so that they do not stay
 * as zombies. startDetachedProgram makes sure SIGCHLD is handled, spawns the program with SIGCHLD
 * blocked, and records its process id in a fixed table. The signal handler goes through that
 * table, waits for those ids only, then calls the handler that was installed before. If the
 * process ignores SIGCHLD, the table is not used.
 */
#include "platform/processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace platform {

namespace {

// Upper limit of programs watched at one time; a start beyond it is refused.
constexpr int kWatchedPrograms = 1024;

// The process ids of the started programs not reaped yet (0: a free entry). Lock-free atomics,
// because the SIGCHLD handler reads and clears them.
std::atomic<int> g_watched[kWatchedPrograms];
static_assert(std::atomic<int>::is_always_lock_free, "the SIGCHLD handler needs lock-free entries");

// The handling found before ours was installed; onChildEnded passes the signal on to it.
struct sigaction g_previousHandler;
bool g_handlerInstalled = false;
bool g_childrenIgnored = false;

// Checks the whole table, because several children that end close together may raise a single
// SIGCHLD. It does not block, so both the handler and a new start can call it.
void reapWatched()
{
    for (std::atomic<int>& entry : g_watched) {
        const int pid = entry.load();
        // waitpid takes 0 and negative ids as groups of children, and would reap children that
        // other code waits for.
        if (pid <= 0) continue;
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        // Gone without this wait as well (another wait took it): nothing is left to reap.
        if (r == pid || (r < 0 && errno == ECHILD)) entry.store(0);
    }
}

void onChildEnded(int signal, siginfo_t* info, void* context)
{
    // The handler can interrupt code between a system call and its look at errno, so the value is
    // put back at the end.
    const int savedErrno = errno;
    reapWatched();
    if (g_previousHandler.sa_flags & SA_SIGINFO) {
        if (g_previousHandler.sa_sigaction != nullptr) g_previousHandler.sa_sigaction(signal, info, context);
    } else if (g_previousHandler.sa_handler != SIG_DFL && g_previousHandler.sa_handler != SIG_IGN) {
        g_previousHandler.sa_handler(signal);
    }
    errno = savedErrno;
}

// Installs the handler once; false when the system refuses it.
bool watchChildren(std::string& error)
{
    if (g_handlerInstalled || g_childrenIgnored) return true;
    struct sigaction current;
    if (::sigaction(SIGCHLD, nullptr, &current) != 0) {
        error = std::string("cannot read the handling of SIGCHLD: ") + std::strerror(errno);
        return false;
    }
    // The system reaps every child of a process that ignores SIGCHLD.
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) {
        g_childrenIgnored = true;
        return true;
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = &onChildEnded;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    const bool hadHandler = (current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL;
    // Stop notices are turned off unless an earlier handler was receiving them, in which case it
    // must go on getting them.
    if (!hadHandler || (current.sa_flags & SA_NOCLDSTOP)) action.sa_flags |= SA_NOCLDSTOP;
    sigemptyset(&action.sa_mask);
    // Stored before the handler is installed, since a signal may arrive at once and the handler
    // reads it.
    g_previousHandler = current;
    if (::sigaction(SIGCHLD, &action, nullptr) != 0) {
        error = std::string("cannot handle SIGCHLD: ") + std::strerror(errno);
        return false;
    }
    g_handlerInstalled = true;
    return true;
}

bool watch(int pid)
{
    for (std::atomic<int>& entry : g_watched) {
        // Reset for each entry: a failed exchange overwrites it with the id it found. The exchange
        // takes an entry only while it is 0, so two threads cannot claim the same one.
        int expected = 0;
        if (entry.compare_exchange_strong(expected, pid)) return true;
    }
    return false;
}

bool hasFreeEntry()
{
    for (const std::atomic<int>& entry : g_watched)
        if (entry.load() == 0) return true;
    return false;
}

// The spawn attributes and file actions, released however the start ends.
struct SpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    bool attributesMade = false;
    bool actionsMade = false;
    ~SpawnSetup()
    {
        if (actionsMade) posix_spawn_file_actions_destroy(&actions);
        if (attributesMade) posix_spawnattr_destroy(&attributes);
    }
};

// Returns 0 or an error number, as the posix_spawn functions do; they do not report through errno.
// Each `Made` flag is set only after its init succeeded, so the destructor releases just what
// exists.
int prepare(SpawnSetup& setup, const DetachedProgram& start)
{
    int rc = posix_spawnattr_init(&setup.attributes);
    if (rc != 0) return rc;
    setup.attributesMade = true;
    rc = posix_spawn_file_actions_init(&setup.actions);
    if (rc != 0) return rc;
    setup.actionsMade = true;

    // An empty mask is needed because the caller has SIGCHLD blocked at the spawn, and the program
    // would otherwise inherit that.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Ignored signals stay ignored across an exec, so these are set back to their default
    // handling.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD, SIGUSR1, SIGUSR2})
        sigaddset(&defaults, signal);
    const short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if ((rc = posix_spawnattr_setflags(&setup.attributes, flags)) != 0) return rc;
    if ((rc = posix_spawnattr_setsigmask(&setup.attributes, &none)) != 0) return rc;
    if ((rc = posix_spawnattr_setsigdefault(&setup.attributes, &defaults)) != 0) return rc;

    // In this order: the folder first, so that relative names are taken in it.
    posix_spawn_file_actions_t* actions = &setup.actions;
    if ((rc = posix_spawn_file_actions_addchdir_np(actions, start.folder.c_str())) != 0) return rc;
    if ((rc = posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0)) != 0) return rc;
    if ((rc = posix_spawn_file_actions_addopen(actions, STDOUT_FILENO, start.outputFile.c_str(),
                                               O_WRONLY | O_CREAT | O_TRUNC, 0644)) != 0)
        return rc;
    // Both outputs share one open file and its position, so neither overwrites what the other
    // wrote.
    if ((rc = posix_spawn_file_actions_adddup2(actions, STDOUT_FILENO, STDERR_FILENO)) != 0) return rc;
    // Closes descriptors from 3 upwards, so that the program keeps none of this process's open
    // files.
    return posix_spawn_file_actions_addclosefrom_np(actions, STDERR_FILENO + 1);
}

// Blocks SIGCHLD for one scope, so that a program that ends at once is watched before its
// signal is handled.
class ChildSignalBlock {
public:
    ChildSignalBlock()
    {
        sigset_t child;
        sigemptyset(&child);
        sigaddset(&child, SIGCHLD);
        blocked_ = ::pthread_sigmask(SIG_BLOCK, &child, &previous_) == 0;
    }
    ~ChildSignalBlock()
    {
        if (blocked_) ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    ChildSignalBlock(const ChildSignalBlock&) = delete;
    ChildSignalBlock& operator=(const ChildSignalBlock&) = delete;

private:
    sigset_t previous_;
    bool blocked_ = false;
};

}  // namespace

int startDetachedProgram(const DetachedProgram& start, std::string& error)
{
    error.clear();
    if (start.folder.empty() || start.program.empty() || start.arguments.empty() || start.outputFile.empty()) {
        error = std::strerror(EINVAL);
        return -1;
    }
    if (!watchChildren(error)) return -1;

    // Declared before the spawn and released on return, after watch has recorded the id: a signal
    // that came in between is then handled with the id in the table.
    ChildSignalBlock block;
    if (!g_childrenIgnored) {
        // Frees entries of programs that have ended before looking for room. The check comes
        // before the spawn, so a full table starts nothing.
        reapWatched();
        if (!hasFreeEntry()) {
            error = "too many started programs are still running";
            return -1;
        }
    }
    SpawnSetup setup;
    int rc = prepare(setup, start);
    if (rc != 0) {
        error = std::strerror(rc);
        return -1;
    }
    std::vector<char*> argv;
    // One more than the arguments, for the null that ends argv. The pointers refer to the strings
    // in `start`, which outlive the call.
    argv.reserve(start.arguments.size() + 1);
    for (const std::string& argument : start.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    rc = ::posix_spawn(&pid, start.program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    if (rc != 0) {
        error = std::strerror(rc);
        return -1;
    }
    if (!g_childrenIgnored) watch(pid);
    return pid;
}

}  // namespace platform
