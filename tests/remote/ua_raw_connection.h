#pragma once
// A connection to an OPC UA server on 127.0.0.1 driven by hand: the protocol's pieces one by one
// (HEL, OPN and its renewal, service requests with or without a session, a user-name login), or
// raw bytes, so that a test can be a peer that speaks the protocol wrongly or holds what it may
// without ever logging in. Everything runs in the calling thread; nothing is shared.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/sockets.h"
#include "remote/ua/structures.h"
#include "remote/ua/transport.h"

namespace uatest {

inline std::uint16_t portOf(const std::string& url)
{
    return static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
}

class RawConnection {
public:
    // Connects to the url's port on 127.0.0.1, from `source` when given (another loopback
    // address, so that the server sees another peer).
    explicit RawConnection(const std::string& url, const std::string& source = std::string())
    {
        platform::SocketError err;
        int fd = -1;
        if (source.empty()) {
            fd = platform::tcpConnect("127.0.0.1", portOf(url), 2000, err);
        } else {
            fd = platform::tcpSocket(err);
            sockaddr_in from;
            std::memset(&from, 0, sizeof from);
            from.sin_family = AF_INET;
            unsigned address = 0, server = 0;
            EXPECT_TRUE(platform::resolveIpv4(source, address, err) && platform::resolveIpv4("127.0.0.1", server, err));
            from.sin_addr.s_addr = address;
            if (fd >= 0 && (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
                            !platform::tcpConnectSocket(fd, server, portOf(url), 2000, err))) {
                platform::socketClose(fd);
                fd = -1;
            }
        }
        EXPECT_GE(fd, 0) << err.text();
        transport = std::make_unique<ua::Transport>(fd);
    }

    void sendBytes(const std::string& bytes)
    {
        platform::SocketError err;
        std::size_t at = 0;
        auto start = std::chrono::steady_clock::now();
        while (at < bytes.size() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
            long sent = platform::socketSend(transport->socket(), bytes.data() + at, bytes.size() - at, err);
            if (sent < 0) return;
            at += static_cast<std::size_t>(sent);
            if (sent == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void hello(std::uint32_t receiveBuffer = 65535, std::uint32_t sendBuffer = 65535, const std::string& url = "opc.tcp://x")
    {
        std::string body;
        ua::Encoder e(body);
        e(std::uint32_t(0));
        e(receiveBuffer);
        e(sendBuffer);
        e(std::uint32_t(0));
        e(std::uint32_t(0));
        e(url);
        transport->sendPlain("HEL", body);
    }

    // Opens the secure channel (renew false) or renews its token; the answer comes with next().
    void open(std::uint32_t lifetimeMs = 60000, bool renew = false)
    {
        ua::OpenSecureChannelRequest request;
        request.requestType = renew ? 1 : 0;
        request.requestedLifetime = lifetimeMs;
        transport->sendSecure("OPN", renew ? ++requestId : 1, bodyOf(ua::id::OpenSecureChannelRequest_Encoding, request),
                              renew ? transport->tokenId() : 0);
    }

    // HEL and OPN with their answers: true when the channel is open.
    bool openChannel(std::uint32_t lifetimeMs = 60000)
    {
        hello();
        if (next().type != "ACK") return false;
        open(lifetimeMs);
        return next().type == "OPN";
    }

    template <class T> static std::string bodyOf(std::uint32_t encoding, const T& request)
    {
        std::string body;
        ua::Encoder e(body);
        e(ua::NodeId::numeric(0, encoding));
        e(request);
        return body;
    }

    // The next message (ACK, ERR, OPN, MSG), or an empty type when the server closed the
    // connection or nothing came within timeoutMs.
    ua::ReceivedMessage next(int timeoutMs = 3000)
    {
        ua::ReceivedMessage m;
        auto start = std::chrono::steady_clock::now();
        for (;;) {
            if (transport->nextMessage(m)) {
                if (m.type == "ACK") acked(m);
                if (m.type == "OPN") opened(m);
                return m;
            }
            if (closed || transport->failed() ||
                std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs))
                return ua::ReceivedMessage();
            std::vector<platform::PollEntry> entries(1);
            entries[0].socket = transport->socket();
            platform::SocketError err;
            platform::pollSockets(entries, 20, err);
            if (entries[0].readable || entries[0].failed) {
                if (!transport->receive()) closed = true;
            }
        }
    }

    // The next message that has arrived, without waiting (ACK and OPN are taken in as by next());
    // false when none is there.
    bool take(ua::ReceivedMessage& m)
    {
        if (!closed && !transport->failed()) {
            std::vector<platform::PollEntry> entries(1);
            entries[0].socket = transport->socket();
            platform::SocketError err;
            platform::pollSockets(entries, 0, err);
            if ((entries[0].readable || entries[0].failed) && !transport->receive()) closed = true;
        }
        if (!transport->nextMessage(m)) return false;
        if (m.type == "ACK") acked(m);
        if (m.type == "OPN") opened(m);
        if (m.type == "ERR") {
            std::string reason;
            ua::Transport::decodeError(m.body, errorCode, reason);
            errorSeen = true;
        }
        return true;
    }

    // Takes what has arrived without waiting: true once the server sent ERR (its status in code)
    // or closed the connection.
    bool ended(ua::StatusCode& code)
    {
        std::vector<platform::PollEntry> entries(1);
        entries[0].socket = transport->socket();
        platform::SocketError err;
        platform::pollSockets(entries, 0, err);
        if ((entries[0].readable || entries[0].failed) && !transport->receive()) closed = true;
        ua::ReceivedMessage m;
        while (transport->nextMessage(m)) {
            if (m.type == "OPN") opened(m);
            if (m.type != "ERR") continue;
            std::string reason;
            ua::Transport::decodeError(m.body, code, reason);
            errorCode = code;
            errorSeen = true;
        }
        return errorSeen || closed || transport->failed();
    }

    // Reads until the server closes the connection; the ERR status seen on the way.
    ua::StatusCode errorThenClose(int timeoutMs = 6000)
    {
        ua::StatusCode code = ua::status::Good;
        auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(timeoutMs)) {
            ua::ReceivedMessage m = next(100);
            if (m.type == "ERR") {
                std::string reason;
                ua::Transport::decodeError(m.body, code, reason);
            }
            if (m.type.empty() && (closed || transport->failed())) return code;
        }
        ADD_FAILURE() << "the server kept the connection open";
        return code;
    }

    // A service request on the channel, with the session's token when there is one.
    template <class T> void send(std::uint32_t encoding, T request)
    {
        request.requestHeader.authenticationToken = token;
        request.requestHeader.requestHandle = ++handle;
        transport->sendSecure("MSG", ++requestId, bodyOf(encoding, request), transport->tokenId());
    }

    // The status of the next response (a fault's or the header's), its type and its body after
    // the type; BadConnectionClosed when none came within timeoutMs.
    ua::StatusCode answer(std::uint32_t& responseType, std::string* body = nullptr, int timeoutMs = 3000)
    {
        ua::ReceivedMessage m = next(timeoutMs);
        if (m.type != "MSG") return ua::status::BadConnectionClosed;
        ua::Decoder d(m.body);
        ua::NodeId type;
        d(type);
        ua::ResponseHeader header;
        ua::Decoder peek(d.position(), d.left());
        peek(header);
        responseType = type.number;
        if (body) body->assign(reinterpret_cast<const char*>(d.position()), d.left());
        return header.serviceResult;
    }

    template <class T>
    ua::StatusCode request(std::uint32_t encoding, T request, std::uint32_t& responseType, std::string* body = nullptr)
    {
        send(encoding, std::move(request));
        return answer(responseType, body);
    }

    // A session on the channel, not activated; its token becomes the one requests carry.
    ua::StatusCode createSession(double timeoutMs = 600000)
    {
        ua::CreateSessionRequest create;
        create.requestedSessionTimeout = timeoutMs;
        std::uint32_t type = 0;
        std::string body;
        ua::StatusCode rc = request(ua::id::CreateSessionRequest_Encoding, create, type, &body);
        if (rc != ua::status::Good) return rc;
        ua::CreateSessionResponse created;
        ua::Decoder d(body);
        d(created);
        token = created.authenticationToken;
        return rc;
    }

    // Sends an ActivateSession of the session with a plain user-name login (answer()), with the
    // endpoint's user-name policy unless another is given.
    void sendLogin(const std::string& user, const std::string& password, const std::string& policyId = "username")
    {
        ua::UserNameIdentityToken login;
        login.policyId = policyId;
        login.userName = user;
        login.password = password;
        ua::ActivateSessionRequest activate;
        activate.userIdentityToken = ua::makeExtensionObject(ua::id::UserNameIdentityToken_Encoding, login);
        send(ua::id::ActivateSessionRequest_Encoding, activate);
    }

    // A channel, a session and its login as a new client makes them: the login's status
    // (BadConnectionClosed when the channel or the session did not come up).
    ua::StatusCode loginAnew(const std::string& user, const std::string& password,
                             const std::string& policyId = "username", int timeoutMs = 5000)
    {
        if (!openChannel() || createSession() != ua::status::Good) return ua::status::BadConnectionClosed;
        std::uint32_t type = 0;
        sendLogin(user, password, policyId);
        return answer(type, nullptr, timeoutMs);
    }

    void acked(const ua::ReceivedMessage& m)
    {
        ua::Decoder d(m.body);
        std::uint32_t v, r, s, mm, mc;
        d(v); d(r); d(s); d(mm); d(mc);
        transport->setLimits(r, r, ua::defaultMessageSizeCap, 0, mm, mc);
    }

    void opened(const ua::ReceivedMessage& m)
    {
        ua::Decoder d(m.body);
        ua::NodeId type;
        ua::OpenSecureChannelResponse response;
        d(type);
        d(response);
        const std::uint32_t previous = transport->tokenId();
        transport->setChannel(response.securityToken.channelId, response.securityToken.tokenId);
        if (previous != 0 && previous != response.securityToken.tokenId) transport->setPreviousToken(previous);
    }

    std::unique_ptr<ua::Transport> transport;
    ua::NodeId token;
    std::uint32_t handle = 0;
    std::uint32_t requestId = 1;
    bool closed = false;
    bool errorSeen = false;
    ua::StatusCode errorCode = ua::status::Good;  // of the ERR seen, when errorSeen
};

inline std::string chunk(const char* type, char chunkType, const std::string& payload)
{
    std::string out(type, 3);
    out.push_back(chunkType);
    std::uint32_t size = static_cast<std::uint32_t>(8 + payload.size());
    out.append(reinterpret_cast<const char*>(&size), 4);
    return out + payload;
}

inline std::string u32(std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// A MSG chunk on a channel, numbered by hand.
inline std::string secureChunk(char chunkType, std::uint32_t channel, std::uint32_t token, std::uint32_t sequence,
                               std::uint32_t requestId, const std::string& body)
{
    return chunk("MSG", chunkType, u32(channel) + u32(token) + u32(sequence) + u32(requestId) + body);
}

}  // namespace uatest
