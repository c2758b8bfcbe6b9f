#pragma once
// IPv4 TCP sockets for the protocol layers (OPC UA, HTTP). A socket is a plain int handle, -1
// when there is none; every socket is non-blocking, so send and receive never wait: they move
// what the system takes or has and say so, and pollSockets is the one place that waits. No
// function throws, and none raises SIGPIPE.
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// Outcome of an operation that can fail; `error` holds the system's error number (0 = none).
struct SocketError {
    int error = 0;
    bool ok() const { return error == 0; }
    std::string text() const;  // the system's text for `error`
};

// Resolves a host name or dotted address to one IPv4 address in network byte order.
bool resolveIpv4(const std::string& host, unsigned& address, SocketError& err);

// A listening socket on host:port ("" or "0.0.0.0" for every interface); port 0 asks the system
// for a free port, and boundPort receives the port actually taken. -1 on failure.
int tcpListen(const std::string& host, int port, int& boundPort, SocketError& err);

// Takes one waiting connection from a listening socket; -1 when none waits (err.error is 0
// then) or on failure.
int tcpAccept(int listener, SocketError& err);

// Connects to host:port, waiting at most timeoutMs; -1 on failure (a refused connection fails at
// once, a silent host after the time-out with ETIMEDOUT).
int tcpConnect(const std::string& host, int port, int timeoutMs, SocketError& err);

// A new non-blocking IPv4 stream socket not yet connected; -1 on failure.
int tcpSocket(SocketError& err);

// Connects such a socket to address (network byte order, as resolveIpv4 gives it) and port,
// waiting at most timeoutMs; false on failure, as tcpConnect. The socket stays the caller's to
// close either way.
bool tcpConnectSocket(int socket, unsigned address, int port, int timeoutMs, SocketError& err);

// Sends what the system accepts now: the number of bytes taken (0 when its buffer is full), -1 on
// failure (the peer has gone).
long socketSend(int socket, const void* data, std::size_t size, SocketError& err);

// Receives what has arrived, up to `size` bytes: the count, 0 when nothing is there, -1 when the
// peer closed the connection (err.error 0) or on failure.
long socketReceive(int socket, void* data, std::size_t size, SocketError& err);

// One socket to watch: ask for readability and/or writability; the answer comes in `readable`,
// `writable` and `failed` (error or hang-up).
struct PollEntry {
    int socket = -1;
    bool wantRead = true;
    bool wantWrite = false;
    bool readable = false;
    bool writable = false;
    bool failed = false;
};

// Waits until one of the sockets is ready or timeoutMs passed (0 returns at once); the number of
// ready entries, 0 on time-out, -1 on failure. An interrupting signal counts as a time-out.
int pollSockets(std::vector<PollEntry>& entries, int timeoutMs, SocketError& err);

// The address of a connected socket's peer as "a.b.c.d:port"; "" when it has none (not connected,
// not IPv4, or not a socket).
std::string socketPeerAddress(int socket);

// Closes a socket; -1 is ignored.
void socketClose(int socket);

}  // namespace platform
