/*
 * Wraps the system's IPv4 socket calls so that failures come back as error numbers, stored before
 * a closing call could change errno. tcpListen and tcpConnect build their address with fillAddress
 * and their descriptor with newTcpSocket, and close that descriptor themselves when a later step
 * fails. tcpSocket and tcpConnectSocket split the same work, so that a caller holds the descriptor
 * before the connection starts. Both ways of connecting end in connectAddress, which waits for the
 * handshake.
 */
#include "platform/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system.h"

namespace platform {

namespace {

bool makeNonBlocking(int fd)
{
    // The flags are read first so that adding O_NONBLOCK keeps those already set.
    int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

int newTcpSocket(SocketError& err)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        err.error = errno;
        return -1;
    }
    if (!makeNonBlocking(fd)) {
        err.error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

// Turns off Nagle's algorithm, so a small message leaves at once instead of waiting for earlier
// data to be acknowledged. The result is ignored because the connection works without the option.
void setNoDelay(int fd)
{
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool fillAddress(const std::string& host, int port, sockaddr_in& addr, SocketError& err)
{
    // Tested before the narrowing cast below, which would turn 65536 into 0 and so into a
    // different request.
    if (port < 0 || port > 65535) {
        err.error = EINVAL;
        return false;
    }
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<unsigned short>(port));
    if (host.empty()) {
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
        return true;
    }
    unsigned address = 0;
    if (!resolveIpv4(host, address, err)) return false;
    addr.sin_addr.s_addr = address;
    return true;
}

// Connects a non-blocking socket, waiting at most timeoutMs for the handshake.
bool connectAddress(int fd, const sockaddr_in& addr, int timeoutMs, SocketError& err)
{
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // EINPROGRESS is the usual answer of a non-blocking connect: the handshake continues, and
        // the socket becomes writable once it has ended, in success or failure.
        if (errno != EINPROGRESS) {
            err.error = errno;
            return false;
        }
        pollfd watch{fd, POLLOUT, 0};
        int ready;
        do {
            // A negative time-out would make poll wait without limit, so it counts as 0.
            ready = ::poll(&watch, 1, timeoutMs < 0 ? 0 : timeoutMs);
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0) {
            err.error = ready == 0 ? ETIMEDOUT : errno;
            return false;
        }
        // Writability shows only that the attempt is over; SO_ERROR gives its outcome, such as
        // ECONNREFUSED.
        int failure = 0;
        socklen_t len = sizeof failure;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &len) != 0) failure = errno;
        if (failure != 0) {
            err.error = failure;
            return false;
        }
    }
    setNoDelay(fd);
    return true;
}

}  // namespace

std::string SocketError::text() const
{
    return error == 0 ? std::string() : errorCodeText(error);
}

bool resolveIpv4(const std::string& host, unsigned& address, SocketError& err)
{
    in_addr parsed;
    // A dotted address is taken as it is, without a name lookup; s_addr is in network byte order
    // on both paths.
    if (::inet_pton(AF_INET, host.c_str(), &parsed) == 1) {
        address = parsed.s_addr;
        return true;
    }
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        // getaddrinfo reports its own codes, not errno values, so a failed lookup gets one error
        // number that SocketError::text can put into words.
        err.error = EHOSTUNREACH;
        return false;
    }
    // Only the first result is used. The AF_INET hint makes the cast valid, and the address is
    // copied before the list is freed.
    address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return true;
}

int tcpListen(const std::string& host, int port, int& boundPort, SocketError& err)
{
    err.error = 0;
    sockaddr_in addr;
    if (!fillAddress(host == "0.0.0.0" ? std::string() : host, port, addr, err)) return -1;
    int fd = newTcpSocket(err);
    if (fd < 0) return -1;
    // Lets a restarted server bind its port while connections of the previous run are still in
    // TIME_WAIT.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
        err.error = errno;
        ::close(fd);
        return -1;
    }
    // After a bind to port 0, addr still holds 0; getsockname overwrites it with the port the
    // system chose.
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        err.error = errno;
        ::close(fd);
        return -1;
    }
    boundPort = ntohs(addr.sin_port);
    return fd;
}

int tcpAccept(int listener, SocketError& err)
{
    err.error = 0;
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so both flags
    // are requested here.
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        // These codes mean that there is nothing to take now: an empty queue, a signal, or a peer
        // that gave up while queued. err.error stays 0, so the caller can simply poll again.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
            err.error = errno;
        return -1;
    }
    setNoDelay(fd);
    return fd;
}

int tcpConnect(const std::string& host, int port, int timeoutMs, SocketError& err)
{
    err.error = 0;
    sockaddr_in addr;
    if (!fillAddress(host, port, addr, err)) return -1;
    int fd = newTcpSocket(err);
    if (fd < 0) return -1;
    if (!connectAddress(fd, addr, timeoutMs, err)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int tcpSocket(SocketError& err)
{
    err.error = 0;
    return newTcpSocket(err);
}

bool tcpConnectSocket(int socket, unsigned address, int port, int timeoutMs, SocketError& err)
{
    err.error = 0;
    if (port < 0 || port > 65535) {
        err.error = EINVAL;
        return false;
    }
    sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<unsigned short>(port));
    addr.sin_addr.s_addr = address;
    return connectAddress(socket, addr, timeoutMs, err);
}

long socketSend(int socket, const void* data, std::size_t size, SocketError& err)
{
    err.error = 0;
    for (;;) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // SIGPIPE, which would by default end the process.
        ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent >= 0) return static_cast<long>(sent);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        err.error = errno;
        return -1;
    }
}

long socketReceive(int socket, void* data, std::size_t size, SocketError& err)
{
    err.error = 0;
    for (;;) {
        ssize_t got = ::recv(socket, data, size, 0);
        if (got > 0) return static_cast<long>(got);
        // recv gives 0 both for a peer that closed and for a request of zero bytes; only the size
        // tells them apart.
        if (got == 0) return size == 0 ? 0 : -1;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        err.error = errno;
        return -1;
    }
}

int pollSockets(std::vector<PollEntry>& entries, int timeoutMs, SocketError& err)
{
    err.error = 0;
    std::vector<pollfd> watch(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // watch[i] and entries[i] stay paired by index. poll skips a negative descriptor, so an
        // entry with socket -1 reports nothing.
        watch[i].fd = entries[i].socket;
        watch[i].events = static_cast<short>((entries[i].wantRead ? POLLIN : 0) |
                                             (entries[i].wantWrite ? POLLOUT : 0));
        watch[i].revents = 0;
        entries[i].readable = entries[i].writable = entries[i].failed = false;
    }
    int ready = ::poll(watch.data(), watch.size(), timeoutMs < 0 ? 0 : timeoutMs);
    if (ready < 0) {
        if (errno == EINTR) return 0;
        err.error = errno;
        return -1;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].readable = (watch[i].revents & POLLIN) != 0;
        entries[i].writable = (watch[i].revents & POLLOUT) != 0;
        // poll reports these conditions even when not asked for, so an entry that wants neither
        // reading nor writing can still fail.
        entries[i].failed = (watch[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    }
    return ready;
}

std::string socketPeerAddress(int socket)
{
    sockaddr_in addr;
    socklen_t len = sizeof addr;
    if (socket < 0 || ::getpeername(socket, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        addr.sin_family != AF_INET)
        return std::string();
    char text[INET_ADDRSTRLEN];
    if (::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text) == nullptr) return std::string();
    return std::string(text) + ":" + std::to_string(ntohs(addr.sin_port));
}

void socketClose(int socket)
{
    if (socket >= 0) ::close(socket);
}

}  // namespace platform
