/*
 * Runs a peer script as a child process joined to the test by two pipes, and finds free loopback
 * ports. The constructor forks and execs the script; poll() drains its output into partial_ and
 * moves whole lines to lines_, which lineAfter() and waitForLine() search by prefix. finished()
 * reaps the child and sets exited_, after which its pid is not used again. stop(), also called by
 * the destructor, closes the child's input first, then waits, and kills only as a last step.
 */
#include "peer_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "test_support.h"

namespace uatest {

namespace {

std::string peerFolder() { return std::string(TEST_SOURCE_ROOT) + "/tests/remote/peer"; }

std::string peerHome()
{
    std::string name = peerHomeName();
    // Names of parameterized tests contain slashes, which would otherwise become extra folder
    // levels.
    for (char& c : name)
        if (c == '/') c = '_';
    std::string home = std::filesystem::current_path().string() + "/ua-peer-home/" + name;
    std::filesystem::create_directories(home);
    return home;
}

// With the count below, the ports tried are 16700 to 17000.
const int kPortLow = 16700;
const int kPortCount = 301;

// Tries a real bind on loopback and closes the socket at once, so the port is left for the server
// that will use it.
bool portFree(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    // SO_REUSEADDR lets the bind succeed on a port that only has old connections in TIME_WAIT.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<unsigned short>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return free;
}

std::string nodeProgram()
{
    for (const char* candidate : {"/usr/bin/node", "/usr/local/bin/node", "/usr/bin/nodejs"})
        if (::access(candidate, X_OK) == 0) return candidate;
    // A bare name leaves the search to execvp, which goes through PATH.
    return "node";
}

}  // namespace

bool peerAvailable()
{
    return std::filesystem::exists(peerFolder() + "/node_modules/node-opcua/package.json") &&
           std::system("command -v node >/dev/null 2>&1") == 0;
}

// The start depends on the pid and the call count, so parallel test processes and repeated calls
// tend to begin at different ports. With pid 1000 the first call starts at 37000 % 301 = 278, port
// 16978, and the second at 16991. Returns 0 when no port is free.
int freeServerPort()
{
    static int calls = 0;
    const int start = static_cast<int>((static_cast<long>(::getpid()) * 37 + calls++ * 13) % kPortCount);
    for (int i = 0; i < kPortCount; ++i) {
        const int port = kPortLow + (start + i) % kPortCount;
        if (portFree(port)) return port;
    }
    return 0;
}

bool nodeAvailable() { return std::system("command -v node >/dev/null 2>&1") == 0; }

PeerProcess::PeerProcess(const std::string& script, const std::vector<std::string>& args)
{
    int outPipe[2], inPipe[2];
    if (::pipe(outPipe) != 0) return;
    if (::pipe(inPipe) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return;
    }
    // Home, program and path are worked out before the fork, so creating the folder, and any
    // exception from it, stays in the parent.
    std::string home = peerHome();
    // The peers in Python run under Debian's interpreter, the others under node.
    const bool python = script.size() > 3 && script.compare(script.size() - 3, 3, ".py") == 0;
    std::string node = python ? std::string(testsupport::debianPython()) : nodeProgram();
    std::string path = peerFolder() + "/" + script;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(inPipe[0], 0);
        ::dup2(outPipe[1], 1);
        // The peer's error output is dropped; only its standard output reaches poll().
        int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) ::dup2(devnull, 2);
        ::close(outPipe[0]);
        ::close(inPipe[1]);
        ::setenv("HOME", home.c_str(), 1);
        ::chdir(peerFolder().c_str());
        // The array only borrows its pointers; the strings live in node, path and args until exec
        // replaces the process. If exec fails, the child leaves with code 127 through _exit,
        // without running the exit handlers copied from the test.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(node.c_str()));
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(inPipe[0]);
    // No child was started, so the two ends the parent would have kept are closed as well.
    if (pid < 0) {
        ::close(outPipe[0]);
        ::close(inPipe[1]);
        return;
    }
    pid_ = pid;
    out_ = outPipe[0];
    in_ = inPipe[1];
    ::fcntl(out_, F_SETFL, ::fcntl(out_, F_GETFL) | O_NONBLOCK);
}

PeerProcess::~PeerProcess() { stop(); }

// A second call does nothing, since closed descriptors are set to -1 and exited_ stays true.
void PeerProcess::stop()
{
    if (in_ >= 0) {
        ::close(in_);
        in_ = -1;
    }
    if (pid_ > 0 && !exited_) {
        // The peers end on the close of their input; a peer that does not is ended by its pid.
        for (int i = 0; i < 40 && !finished(); ++i) ::usleep(25000);
        // Reached after up to 40 checks 25 ms apart, about one second. The waitpid after the kill
        // blocks until the child is reaped, so no zombie is left.
        if (!exited_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            exited_ = true;
        }
    }
    if (out_ >= 0) {
        ::close(out_);
        out_ = -1;
    }
}

bool PeerProcess::finished()
{
    // A child that never started counts as finished. One already reaped is not waited for again,
    // as the system may reuse its pid.
    if (exited_ || pid_ <= 0) return true;
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        exited_ = true;
        // A peer ended by a signal has no exit code and gets -1.
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Text written just before the exit may still be in the pipe, so it is collected here.
        poll(0);
    }
    return exited_;
}

// Returns true if bytes arrived or the peer is not yet known to have exited, so true does not
// promise a new line.
bool PeerProcess::poll(int waitMs)
{
    if (out_ < 0) return false;
    pollfd p{out_, POLLIN, 0};
    ::poll(&p, 1, waitMs);
    char buffer[65536];
    bool any = false;
    for (;;) {
        ssize_t n = ::read(out_, buffer, sizeof buffer);
        // The descriptor is non-blocking, so this ends the loop both when the pipe is empty for
        // now and at end of file.
        if (n <= 0) break;
        any = true;
        partial_.append(buffer, static_cast<std::size_t>(n));
    }
    std::size_t at;
    // Text after the last newline waits for the rest of its line: "READY\nPO" yields the line
    // "READY" and keeps "PO".
    while ((at = partial_.find('\n')) != std::string::npos) {
        lines_.push_back(partial_.substr(0, at));
        partial_.erase(0, at + 1);
    }
    return any || !exited_;
}

// The first matching line wins. An empty result means either no match or a line equal to the
// prefix.
std::string PeerProcess::lineAfter(const std::string& prefix) const
{
    for (const std::string& line : lines_)
        if (line.compare(0, prefix.size(), prefix) == 0) return line.substr(prefix.size());
    return std::string();
}

// Lines already collected are searched first, so one that arrived before the call is still found.
// Each round waits at most 50 ms, and the deadline is checked between rounds.
std::string PeerProcess::waitForLine(const std::string& prefix, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (const std::string& line : lines_)
            if (line.compare(0, prefix.size(), prefix) == 0) return line.substr(prefix.size());
        if (std::chrono::steady_clock::now() > deadline || finished()) {
            // One last read and search catch a line that came in just as the time ran out or the
            // peer ended.
            poll(0);
            return lineAfter(prefix);
        }
        poll(50);
    }
}

std::string PeerProcess::allOutput() const
{
    std::string out;
    for (const std::string& line : lines_) out += line + "\n";
    // Includes an unfinished last line, so a message cut off by a crash still shows.
    return out + partial_;
}

}  // namespace uatest
