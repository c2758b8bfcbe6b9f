#include "remote/HTTP_exchange.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "platform/sockets.h"
#include "platform/system.h"
#include "remote/HTTP_replyReader.h"

namespace http {

namespace {

const char* const socketCreateFailed = "Could not create socket : ";
const char* const hostLookupFailed = "gethostbyname failed\n";
const char* const connectFailed = "connect failed with error code : ";
const char* const sendFailed = "Send failed with error code : ";
const char* const receiveFailed = "recv failed with error code : ";

// Closes the socket however the exchange ends.
class SocketScope {
public:
    explicit SocketScope(int socket) : socket_(socket) {}
    ~SocketScope() { platform::socketClose(socket_); }
    SocketScope(const SocketScope&) = delete;
    SocketScope& operator=(const SocketScope&) = delete;

private:
    int socket_;
};

// The times that bound one exchange: each wait at most idleMs, and all of it up to `end`.
struct Deadlines {
    int idleMs;
    std::int64_t end;  // steady clock, nanoseconds

    explicit Deadlines(const Timeouts& timeouts)
        : idleMs(timeouts.idleMs),
          end(platform::steadyClockNanoseconds() + std::int64_t(timeouts.totalMs) * 1000000)
    {
    }
    // What is left of the whole exchange, in milliseconds rounded up (0 once it is over).
    int leftMs() const
    {
        const std::int64_t left = end - platform::steadyClockNanoseconds();
        return left <= 0 ? 0 : static_cast<int>(std::min<std::int64_t>((left + 999999) / 1000000, INT32_MAX));
    }
};

// Waits until the socket can be read (or written), at most the idle time and never past the end
// of the exchange, however often a signal cuts the wait short. False with err set on failure,
// with ETIMEDOUT when the time ran out.
bool waitReady(int socket, bool forWrite, const Deadlines& deadlines, platform::SocketError& err)
{
    const std::int64_t deadline =
        std::min(deadlines.end, platform::steadyClockNanoseconds() + std::int64_t(deadlines.idleMs) * 1000000);
    std::vector<platform::PollEntry> entries(1);
    entries[0].socket = socket;
    entries[0].wantRead = !forWrite;
    entries[0].wantWrite = forWrite;
    for (;;) {
        const std::int64_t left = deadline - platform::steadyClockNanoseconds();
        if (left <= 0) {
            err.error = ETIMEDOUT;
            return false;
        }
        const int ready = platform::pollSockets(entries, static_cast<int>((left + 999999) / 1000000), err);
        if (ready < 0) return false;
        // A hang-up or error is ready too: the next send or receive reports it.
        if (ready > 0) return true;
    }
}

bool sendAll(int socket, const std::string& request, const Deadlines& deadlines)
{
    std::size_t sent = 0;
    platform::SocketError err;
    while (sent < request.size()) {
        const long n = platform::socketSend(socket, request.data() + sent, request.size() - sent, err);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 || !waitReady(socket, true, deadlines, err)) {
            std::cout << sendFailed << err.error;
            return false;
        }
    }
    return true;
}

// Reads until the reply has ended (HTTP_replyReader.h), the server closes the connection, or
// replyLimit bytes have come; the reply ends at its first NUL. A reply that breaks its own framing
// fails with EPROTO as its error code.
bool receiveAll(int socket, const Deadlines& deadlines, std::string& reply)
{
    std::vector<char> buffer(16384);
    std::size_t got = 0;
    ReplyReader reader;
    platform::SocketError err;
    while (reader.state() == ReplyState::incomplete && got < replyLimit) {
        const std::size_t room = std::min(buffer.size(), replyLimit - got);
        const long n = platform::socketReceive(socket, buffer.data(), room, err);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            reader.add(buffer.data(), static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && err.ok()) {  // closed by the server
            reader.close();
            break;
        }
        if (n < 0 || !waitReady(socket, false, deadlines, err)) {
            std::cout << receiveFailed << err.error;
            return false;
        }
    }
    if (reader.state() == ReplyState::malformed) {
        std::cout << receiveFailed << EPROTO;
        return false;
    }
    const std::string& text = reader.text();
    reply.assign(text.data(), ::strnlen(text.data(), text.size()));
    return true;
}

bool exchange(const std::string& host, unsigned short port, const std::string& request,
              const Timeouts& timeouts, std::string& reply)
{
    const Deadlines deadlines(timeouts);
    platform::SocketError err;
    const int socket = platform::tcpSocket(err);
    // Without a socket the connection step below fails and reports it.
    if (socket < 0) std::cout << socketCreateFailed << err.error;
    SocketScope scope(socket);

    unsigned address = 0;
    if (!platform::resolveIpv4(host, address, err)) {
        std::cout << hostLookupFailed;
        return false;
    }
    const int connectMs = std::min(timeouts.connectMs, deadlines.leftMs());
    if (connectMs <= 0) err.error = ETIMEDOUT;
    if (connectMs <= 0 || !platform::tcpConnectSocket(socket, address, port, connectMs, err)) {
        std::cout << connectFailed << err.error;
        return false;
    }
    return sendAll(socket, request, deadlines) && receiveAll(socket, deadlines, reply);
}

}  // namespace

unsigned short portNumber(const std::string& text)
{
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value < 1) return 80;
    return static_cast<unsigned short>(static_cast<unsigned long long>(value) & 0xFFFFu);
}

bool hostIsSafe(const std::string& host)
{
    for (unsigned char c : host)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

std::string requestText(const std::string& host, const std::string& body)
{
    const std::size_t length = ::strnlen(body.c_str(), body.size());
    std::string request = "POST / HTTP/1.0\r\nHost: ";
    request += host;
    request += "\r\nContent-Type: application/json\r\nContent-Length: ";
    request += std::to_string(length);
    request += "\r\n\r\n";
    request.append(body, 0, length);
    return request;
}

bool splitReply(const std::string& reply, std::string& head, std::string& json)
{
    const std::size_t open = reply.find('{');
    if (open == std::string::npos) return false;
    const std::size_t close = reply.rfind('}');
    std::string object = close == std::string::npos || close < open
                             ? reply.substr(open)
                             : reply.substr(open, close - open + 1);
    head = reply.substr(0, open);
    json = std::move(object);
    return true;
}

bool sendRequest(std::string host, const std::string& port, const std::string& third,
                 const std::string& body, std::string* head, std::string* json,
                 const Timeouts& timeouts)
{
    if (host.empty() || port.empty() || third.empty() || !head || !json) return false;
    try {
        if (host[0] == '\0') host = "localhost";
        if (!hostIsSafe(host)) {
            std::cout << hostLookupFailed;
            return false;
        }
        const std::string request = requestText(host, body);
        std::string reply;
        if (!exchange(host, portNumber(port), request, timeouts, reply)) return false;
        return splitReply(reply, *head, *json);
    } catch (...) {
        return false;
    }
}

}  // namespace http
