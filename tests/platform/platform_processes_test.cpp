/*
 * Starts real programs detached from the test and judges them by the files they write, since a
 * detached program has no other way to report. A script prints what it sees of its arguments,
 * folder, session and descriptors, and the test waits for its closing "end" line before checking.
 * Other tests cover names relative to the folder and starts that must be refused. The last pair
 * checks that the runtime's handling of ended children leaves other children and an earlier
 * SIGCHLD handler working; it runs in a fresh process, because signal handlers are shared by a
 * whole process.
 */
#include "platform/processes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <string>
#include <thread>

#include "platform/files.h"
#include "test_support.h"

// POSIX leaves the declaration of this variable to the program; the posix_spawn calls below pass
// it on.
extern char** environ;

using testsupport::readFile;
using testsupport::TempDir;

namespace {

// Polls every 10 ms until the text holds "end\n", which the scripts write last, so half-written
// output is not taken for the result. On timeout it returns whatever is there, or nothing, so that
// the failing check can show it.
std::string waitForFile(const std::string& path, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string text =
            platform::entryKind(path) == platform::EntryKind::other ? readFile(path) : std::string();
        if (text.find("end\n") != std::string::npos) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return platform::entryKind(path) == platform::EntryKind::other ? readFile(path) : std::string();
}

platform::DetachedProgram shell(const std::string& folder, const std::string& script)
{
    platform::DetachedProgram start;
    start.folder = folder;
    start.program = "/bin/sh";
    // After -c and the script, sh takes the next word as $0, so $1 is "arg with blanks" and $2 is
    // "$HOME;*". These would be split or expanded if the arguments passed through another shell on
    // the way.
    start.arguments = {"sh", "-c", script, "sh", "arg with blanks", "$HOME;*"};
    start.outputFile = "out.log";
    return start;
}

}  // namespace

TEST(PlatformProcesses, AProgramRunsInItsFolderAndSessionWithOnlyItsOwnDescriptors)
{
    TempDir dir;
    // A descriptor of this process that a child could inherit.
    const int leaked = ::open(dir.path().c_str(), O_RDONLY);
    ASSERT_GE(leaked, 0);
    // A fixed number lets the script test for the descriptor by name. dup2 leaves close-on-exec
    // off on the copy, so the child would inherit 100 unless the start closes it.
    ASSERT_EQ(::dup2(leaked, 100), 100);
    // The sixth field of /proc/PID/stat is the session, which equals the process id in a session's
    // leader. The script reads /proc/$$ because /proc/self inside $(readlink ...) would be
    // readlink, whose output is a pipe.
    const std::string script =
        "echo \"args [$1] [$2]\"; echo \"cwd $(pwd)\"; "
        "read pid comm state ppid pgrp sid rest < /proc/$$/stat; [ \"$sid\" = \"$$\" ] && echo own-session; "
        "echo \"in $(readlink /proc/$$/fd/0)\"; echo \"out $(readlink /proc/$$/fd/1)\"; "
        "echo \"err $(readlink /proc/$$/fd/2)\"; [ -e /proc/$$/fd/100 ] && echo leaked; "
        "echo to-stderr >&2; echo end";
    std::string error;
    const int pid = platform::startDetachedProgram(shell(dir.path(), script), error);
    ::close(leaked);
    ::close(100);
    ASSERT_GT(pid, 0) << error;
    const std::string out = waitForFile(dir.file("out.log"), 10000);
    EXPECT_NE(out.find("args [arg with blanks] [$HOME;*]\n"), std::string::npos) << out;
    EXPECT_NE(out.find("cwd " + dir.path() + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("own-session\n"), std::string::npos) << out;
    EXPECT_NE(out.find("in /dev/null\n"), std::string::npos) << out;
    EXPECT_NE(out.find("out " + dir.file("out.log") + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("err " + dir.file("out.log") + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("to-stderr\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("leaked"), std::string::npos) << out;
    // The test makes no waitpid call for this child; reaping it is left to the runtime.
    EXPECT_TRUE(testsupport::processGoneWithin(pid, 10000));
}

TEST(PlatformProcesses, RelativeNamesAreTakenInTheFolder)
{
    TempDir dir;
    // The script writes result.txt by a relative name, so finding it in the temporary folder
    // proves the working folder.
    testsupport::writeFile(dir.file("tool"), "#!/bin/sh\necho \"ran $0\" > result.txt\necho end >> result.txt\n");
    ASSERT_EQ(::chmod(dir.file("tool").c_str(), 0755), 0);
    platform::DetachedProgram start;
    start.folder = dir.path();
    start.program = "./tool";
    start.arguments = {"shown name"};
    start.outputFile = "tool.log";
    std::string error;
    const int pid = platform::startDetachedProgram(start, error);
    ASSERT_GT(pid, 0) << error;
    // For a #! script the kernel hands the interpreter the path that was executed and drops the
    // first argument, so $0 is "./tool" and not "shown name".
    EXPECT_EQ(waitForFile(dir.file("result.txt"), 10000), "ran ./tool\nend\n");
    // The tool prints nothing, yet its output file must exist.
    EXPECT_EQ(platform::entryKind(dir.file("tool.log")), platform::EntryKind::other);
    EXPECT_TRUE(testsupport::processGoneWithin(pid, 10000));
}

TEST(PlatformProcesses, RefusalsSayWhy)
{
    TempDir dir;
    testsupport::writeFile(dir.file("plain"), "not a program\n");
    struct Case {
        const char* label;
        platform::DetachedProgram start;
    };
    // The fields are folder, program, arguments and output file. A program that cannot be executed
    // must be reported by the call itself, not by a child that ends later.
    const Case cases[] = {
        {"missing program", {dir.path(), "./absent", {"absent"}, "log"}},
        {"not executable", {dir.path(), "./plain", {"plain"}, "log"}},
        {"missing folder", {dir.file("none"), "/bin/true", {"true"}, "log"}},
        {"no arguments", {dir.path(), "/bin/true", {}, "log"}},
        {"no output file", {dir.path(), "/bin/true", {"true"}, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string error;
        EXPECT_EQ(platform::startDetachedProgram(c.start, error), -1);
        EXPECT_FALSE(error.empty());
    }
    // Nothing was left behind to reap.
    int status = 0;
    // With WNOHANG this gives 0 while a child still runs and a process id for an ended one. Only a
    // process without children gets -1 and ECHILD.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// Run alone in a fresh copy of this program (below), so that the runtime's handler is installed
// after the one of its own.
TEST(PlatformProcessesFresh, DISABLED_OtherChildrenAndTheReplacedHandlerKeepTheirs)
{
    // A signal handler may write to this type. Being static, it needs no capture, so the lambda
    // can convert to a plain function pointer.
    static volatile sig_atomic_t seen = 0;
    struct sigaction previous;
    std::memset(&previous, 0, sizeof previous);
    previous.sa_handler = [](int) { seen = seen + 1; };
    sigemptyset(&previous.sa_mask);
    // Must come before the first start: the runtime then replaces this handler and has to pass the
    // signal on for seen to grow.
    ASSERT_EQ(::sigaction(SIGCHLD, &previous, nullptr), 0);
    // A child started without the runtime, waited for by its own waitpid.
    pid_t own = -1;
    // The pause lets this child outlive the start below, so that it normally ends while the
    // runtime's handler is in place.
    char* ownArgs[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>("sleep 0.5; exit 7"), nullptr};
    ASSERT_EQ(::posix_spawn(&own, "/bin/sh", nullptr, nullptr, ownArgs, environ), 0);
    TempDir dir;
    std::string error;
    const int started = platform::startDetachedProgram({dir.path(), "/bin/true", {"true"}, "log"}, error);
    ASSERT_GT(started, 0) << error;
    EXPECT_TRUE(testsupport::processGoneWithin(started, 10000));
    int status = 0;
    // If the runtime reaped any child it found, this wait would fail with ECHILD and the exit code
    // 7 would be lost.
    ASSERT_EQ(::waitpid(own, &status, 0), own);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_GT(seen, 0);
}

TEST(PlatformProcesses, OtherChildrenAndTheReplacedHandlerKeepTheirs)
{
    char* args[] = {const_cast<char*>("platform_tests"),
                    const_cast<char*>("--gtest_filter=PlatformProcessesFresh.DISABLED_OtherChildrenAndTheReplacedHandlerKeepTheirs"),
                    const_cast<char*>("--gtest_also_run_disabled_tests"), nullptr};
    // Its output is kept: a filter that matches no test would pass too.
    TempDir dir;
    const std::string log = dir.file("fresh.log");
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t fresh = -1;
    // Until it executes the new program, the child still runs this one, so /proc/self/exe names
    // the test program whatever its path. posix_spawn returns the error number itself, 0 on
    // success.
    ASSERT_EQ(::posix_spawn(&fresh, "/proc/self/exe", &quiet, nullptr, args, environ), 0);
    posix_spawn_file_actions_destroy(&quiet);
    int status = 0;
    ASSERT_EQ(::waitpid(fresh, &status, 0), fresh);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the fresh run failed";
    EXPECT_NE(readFile(log).find("[  PASSED  ] 1 test."), std::string::npos) << readFile(log);
}
