// Our server with our client, and with raw connections that speak the protocol wrongly: every bad
// message gets ERR and closes its own connection only, while a good session goes on serving.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/sockets.h"
#include "remote/ua/client.h"
#include "remote/ua/transport.h"
#include "ua_test_server.h"

using namespace ua;

namespace {

// Runs a test server in its own thread for the life of the object.
class ServerThread {
public:
    explicit ServerThread(uatest::TestServer& s) : server_(s)
    {
        EXPECT_EQ(server_.start(), status::Good);
        thread_ = std::thread([this] {
            while (running_) server_.server->runIterate(5);
        });
    }
    ~ServerThread()
    {
        running_ = false;
        thread_.join();
    }

private:
    uatest::TestServer& server_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

std::unique_ptr<Client> quietClient(std::uint32_t timeoutMs = 3000)
{
    ClientConfig config = clientConfigDefault();
    config.logger = nullptr;
    config.timeoutMs = timeoutMs;
    return std::make_unique<Client>(config);
}

std::uint16_t portOf(const std::string& url) { return static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1))); }

// A connection driven by hand: the protocol's pieces one by one, or raw bytes.
class RawConnection {
public:
    explicit RawConnection(const std::string& url)
    {
        platform::SocketError err;
        int fd = platform::tcpConnect("127.0.0.1", portOf(url), 2000, err);
        EXPECT_GE(fd, 0) << err.text();
        transport = std::make_unique<Transport>(fd);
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
        Encoder e(body);
        e(std::uint32_t(0));
        e(receiveBuffer);
        e(sendBuffer);
        e(std::uint32_t(0));
        e(std::uint32_t(0));
        e(url);
        transport->sendPlain("HEL", body);
    }

    void open()
    {
        OpenSecureChannelRequest request;
        request.requestedLifetime = 60000;
        transport->sendSecure("OPN", 1, bodyOf(id::OpenSecureChannelRequest_Encoding, request), 0);
    }

    template <class T> static std::string bodyOf(std::uint32_t encoding, const T& request)
    {
        std::string body;
        Encoder e(body);
        e(NodeId::numeric(0, encoding));
        e(request);
        return body;
    }

    // The next message (ACK, ERR, OPN, MSG), or an empty type when the server closed the
    // connection or nothing came within timeoutMs.
    ReceivedMessage next(int timeoutMs = 3000)
    {
        ReceivedMessage m;
        auto start = std::chrono::steady_clock::now();
        for (;;) {
            if (transport->nextMessage(m)) {
                if (m.type == "ACK") acked(m);
                if (m.type == "OPN") opened(m);
                return m;
            }
            if (closed || transport->failed() ||
                std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs))
                return ReceivedMessage();
            std::vector<platform::PollEntry> entries(1);
            entries[0].socket = transport->socket();
            platform::SocketError err;
            platform::pollSockets(entries, 20, err);
            if (entries[0].readable || entries[0].failed) {
                if (!transport->receive()) closed = true;
            }
        }
    }

    // Reads until the server closes the connection; the ERR status seen on the way.
    StatusCode errorThenClose(int timeoutMs = 6000)
    {
        StatusCode code = status::Good;
        auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(timeoutMs)) {
            ReceivedMessage m = next(100);
            if (m.type == "ERR") {
                std::string reason;
                Transport::decodeError(m.body, code, reason);
            }
            if (m.type.empty() && (closed || transport->failed())) return code;
        }
        ADD_FAILURE() << "the server kept the connection open";
        return code;
    }

    // A service request on the channel and the response's status (a fault's or the header's).
    template <class T> StatusCode request(std::uint32_t encoding, T request, std::uint32_t& responseType, std::string* body = nullptr)
    {
        request.requestHeader.authenticationToken = token;
        request.requestHeader.requestHandle = ++handle;
        transport->sendSecure("MSG", ++requestId, bodyOf(encoding, request), transport->tokenId());
        ReceivedMessage m = next();
        if (m.type != "MSG") return status::BadConnectionClosed;
        Decoder d(m.body);
        NodeId type;
        d(type);
        ResponseHeader header;
        Decoder peek(d.position(), d.left());
        peek(header);
        responseType = type.number;
        if (body) body->assign(reinterpret_cast<const char*>(d.position()), d.left());
        return header.serviceResult;
    }

    void acked(const ReceivedMessage& m)
    {
        Decoder d(m.body);
        std::uint32_t v, r, s, mm, mc;
        d(v); d(r); d(s); d(mm); d(mc);
        transport->setLimits(r, r, defaultMessageSizeCap, 0, mm, mc);
    }

    void opened(const ReceivedMessage& m)
    {
        Decoder d(m.body);
        NodeId type;
        OpenSecureChannelResponse response;
        d(type);
        d(response);
        transport->setChannel(response.securityToken.channelId, response.securityToken.tokenId);
    }

    std::unique_ptr<Transport> transport;
    NodeId token;
    std::uint32_t handle = 0;
    std::uint32_t requestId = 1;
    bool closed = false;
};

std::string chunk(const char* type, char chunkType, const std::string& payload)
{
    std::string out(type, 3);
    out.push_back(chunkType);
    std::uint32_t size = static_cast<std::uint32_t>(8 + payload.size());
    out.append(reinterpret_cast<const char*>(&size), 4);
    return out + payload;
}

std::string u32(std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

TEST(OurClientOnOurServer, LoginStatusesAndSessionRules)
{
    uatest::TestServer s;
    ServerThread running(s);
    auto client = quietClient();

    struct Case { const char* user; const char* password; bool anonymous; StatusCode expected; };
    const Case cases[] = {
        {"user1", "quimbelt", false, status::Good},
        {"user1", "wrong", false, status::BadUserAccessDenied},
        {"user1", "", false, status::BadUserAccessDenied},
        {"nobody", "quimbelt", false, status::BadUserAccessDenied},
        {"", "", true, status::BadIdentityTokenRejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        if (c.anonymous) client->setAnonymousIdentity();
        else client->setUserNameIdentity(c.user, c.password);
        EXPECT_EQ(client->connect(s.url), c.expected);
        EXPECT_EQ(client->state(), c.expected == status::Good ? ClientState::Session : ClientState::Disconnected);
        if (!c.anonymous && std::string(c.password) != "") {
            EXPECT_EQ(client->lastError().find(c.password), std::string::npos);
        }
        client->disconnect();
    }

    // A session not yet activated serves nothing; an unknown token is refused.
    RawConnection raw(s.url);
    raw.hello();
    ASSERT_EQ(raw.next().type, "ACK");
    raw.open();
    ASSERT_EQ(raw.next().type, "OPN");
    std::uint32_t type = 0;
    ReadRequest read;
    read.nodesToRead.resize(1);
    read.nodesToRead[0].nodeId = NodeId::numeric(0, id::Server_NamespaceArray);
    EXPECT_EQ(raw.request(id::ReadRequest_Encoding, read, type), status::BadSessionIdInvalid);
    EXPECT_EQ(type, id::ServiceFault_Encoding);
    std::string body;
    CreateSessionRequest create;
    create.requestedSessionTimeout = 60000;
    ASSERT_EQ(raw.request(id::CreateSessionRequest_Encoding, create, type, &body), status::Good);
    CreateSessionResponse created;
    Decoder decoder(body);
    decoder(created);
    raw.token = created.authenticationToken;
    EXPECT_EQ(created.serverEndpoints.size(), 1u);
    EXPECT_EQ(raw.request(id::ReadRequest_Encoding, read, type), status::BadSessionNotActivated);
}

TEST(OurClientOnOurServer, ValuesMethodsLimitsAndLargeStrings)
{
    uatest::TestServer s;
    s.config->maxOperationsPerRequest = 100;
    ServerThread running(s);
    auto client = quietClient();
    ASSERT_EQ(client->connectUsername(s.url, "user1", "quimbelt"), status::Good) << client->lastError();

    std::uint16_t ns = 0;
    ASSERT_EQ(client->namespaceGetIndex("namespace_test", ns), status::Good);
    EXPECT_EQ(ns, 2);
    struct Write { const char* node; Variant value; StatusCode expected; };
    const Write writes[] = {
        {"REAL", Variant::scalar<TypeId::Double>(4.5), status::Good},
        {"REAL", Variant::scalar<TypeId::UInt16>(9), status::Good},
        {"REAL", Variant::scalar<TypeId::String>("x"), status::BadTypeMismatch},
        {"REAL", Variant::scalar<TypeId::Float>(1.0f), status::BadTypeMismatch},
        {"INTEGER", Variant::scalar<TypeId::Int32>(12), status::Good},
        {"INTEGER", Variant::scalar<TypeId::Double>(1.5), status::BadTypeMismatch},
        {"STRING", Variant::scalar<TypeId::String>(""), status::Good},
        {"READONLY", Variant::scalar<TypeId::Double>(1), status::BadNotWritable},
        {"NOPE", Variant::scalar<TypeId::Double>(1), status::BadNodeIdUnknown},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.node);
        EXPECT_EQ(client->writeValueAttribute(NodeId::string(ns, w.node), w.value), w.expected);
    }
    Variant v;
    ASSERT_EQ(client->readValueAttribute(NodeId::string(ns, "REAL"), v), status::Good);
    EXPECT_EQ(*v.scalarValue<TypeId::Double>(), 9.0);
    ASSERT_EQ(client->readValueAttribute(NodeId::string(ns, "STRING"), v), status::Good);
    EXPECT_EQ(*v.scalarValue<TypeId::String>(), "");

    // Requests above the per-request cap are refused whole.
    ReadRequest many;
    many.nodesToRead.resize(101);
    for (auto& item : many.nodesToRead) item.nodeId = NodeId::string(ns, "REAL");
    ReadResponse response;
    EXPECT_EQ(client->service(many, response), status::BadTooManyOperations);
    many.nodesToRead.resize(100);
    EXPECT_EQ(client->service(many, response), status::Good);
    EXPECT_EQ(response.results.size(), 100u);

    // 300 KB both ways through the method, and the argument checks before the callback.
    std::string big(300 * 1024, 'q');
    big[12345] = 'Z';
    std::vector<Variant> out;
    const NodeId object = NodeId::string(ns, "server_methods");
    const NodeId method = NodeId::string(3, "method_echo");
    ASSERT_EQ(client->call(object, method, {Variant::scalar<TypeId::String>(big)}, out), status::Good);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(*out[0].scalarValue<TypeId::String>() == "echo:" + big);
    struct CallCase { const char* name; NodeId object; std::vector<Variant> input; StatusCode expected; };
    const CallCase calls[] = {
        {"no input", object, {}, status::BadArgumentsMissing},
        {"two inputs", object, {Variant::scalar<TypeId::String>("a"), Variant::scalar<TypeId::String>("b")}, status::BadTooManyArguments},
        {"wrong type", object, {Variant::scalar<TypeId::Int32>(1)}, status::BadInvalidArgument},
        {"array", object, {Variant::array<TypeId::String>({"a"})}, status::BadInvalidArgument},
        {"not its object", NodeId::numeric(0, id::ObjectsFolder), {Variant::scalar<TypeId::String>("a")}, status::BadMethodInvalid},
        {"unknown object", NodeId::string(ns, "nothing"), {Variant::scalar<TypeId::String>("a")}, status::BadNodeIdUnknown},
    };
    int before = s.methodCalls;
    for (const CallCase& c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(client->call(c.object, method, c.input, out), c.expected);
    }
    EXPECT_EQ(client->call(object, NodeId::string(3, "nothing"), {}, out), status::BadMethodInvalid);
    EXPECT_EQ(s.methodCalls, before);
}

TEST(ServerRobustness, BadMessagesCloseOnlyTheirConnection)
{
    uatest::TestServer s;
    s.config->maxMessageSize = 1u << 20;
    ServerThread running(s);
    auto good = quietClient();
    ASSERT_EQ(good->connectUsername(s.url, "user1", "quimbelt"), status::Good) << good->lastError();

    std::string helloBody;
    {
        Encoder e(helloBody);
        e(std::uint32_t(0)); e(std::uint32_t(65535)); e(std::uint32_t(65535)); e(std::uint32_t(0)); e(std::uint32_t(0));
        e(std::string("opc.tcp://x"));
    }
    std::string shortBuffers;
    {
        Encoder e(shortBuffers);
        e(std::uint32_t(0)); e(std::uint32_t(1000)); e(std::uint32_t(1000)); e(std::uint32_t(0)); e(std::uint32_t(0));
        e(std::string("opc.tcp://x"));
    }
    std::string longUrl = helloBody.substr(0, 20) + u32(100000) + std::string(100, 'u');
    std::string secureOpen;
    {
        Encoder e(secureOpen);
        e(std::uint32_t(0));
        e(std::string("http://opcfoundation.org/UA/SecurityPolicy#Basic256Sha256"));
        e(std::int32_t(-1));
        e(std::int32_t(-1));
        e(std::uint32_t(1));
        e(std::uint32_t(1));
    }

    struct Case { const char* name; std::string bytes; StatusCode expected; };
    const Case beforeChannel[] = {
        {"not the protocol", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", status::BadTcpMessageTypeInvalid},
        {"chunk larger than the buffer", std::string("HELF") + u32(70000) + std::string(100, '\0'), status::BadTcpMessageTooLarge},
        {"chunk smaller than its header", std::string("HELF") + u32(4), status::BadTcpMessageTooLarge},
        {"truncated hello", chunk("HEL", 'F', helloBody.substr(0, 10)), status::BadDecodingError},
        {"buffers below 8192", chunk("HEL", 'F', shortBuffers), status::BadTcpInternalError},
        {"endpoint URL too long", chunk("HEL", 'F', longUrl), status::BadTcpEndpointUrlInvalid},
        {"message before hello", chunk("MSG", 'F', u32(1) + u32(1) + u32(1) + u32(1)), status::BadSecureChannelIdInvalid},
        {"intermediate hello chunk", chunk("HEL", 'C', helloBody), status::BadTcpMessageTypeInvalid},
        {"two hellos", chunk("HEL", 'F', helloBody) + chunk("HEL", 'F', helloBody), status::BadTcpMessageTypeInvalid},
        {"encrypting policy", chunk("HEL", 'F', helloBody) + chunk("OPN", 'F', secureOpen), status::BadSecurityPolicyRejected},
    };
    for (const Case& c : beforeChannel) {
        SCOPED_TRACE(c.name);
        RawConnection raw(s.url);
        raw.sendBytes(c.bytes);
        EXPECT_EQ(raw.errorThenClose(), c.expected);
    }

    // On an open channel.
    auto openChannel = [&](RawConnection& raw) {
        raw.hello();
        ASSERT_EQ(raw.next().type, "ACK");
        raw.open();
        ASSERT_EQ(raw.next().type, "OPN");
    };
    auto message = [&](std::uint32_t channel, std::uint32_t token, std::uint32_t sequence,
                       const std::string& body, char chunkType = 'F') {
        return chunk("MSG", chunkType, u32(channel) + u32(token) + u32(sequence) + u32(7) + body);
    };
    ReadRequest read;
    read.nodesToRead.resize(1);
    std::string readBody = RawConnection::bodyOf(id::ReadRequest_Encoding, read);
    std::string hugeCount;
    {
        // nodesToRead count replaced by 2^30.
        std::string header = RawConnection::bodyOf(id::ReadRequest_Encoding, ReadRequest());
        hugeCount = header.substr(0, header.size() - 4) + u32(1u << 30);
    }
    std::string deepWrite;
    {
        WriteRequest w;
        std::string body = RawConnection::bodyOf(id::WriteRequest_Encoding, w);
        body = body.substr(0, body.size() - 4) + u32(1);
        Encoder e(body);
        e(NodeId::numeric(0, 1));
        e(std::uint32_t(13));
        e(std::int32_t(-1));
        body.push_back(0x01);  // DataValue with a value
        for (int i = 0; i < 64; ++i) body += std::string("\x98", 1) + u32(1);
        body.push_back(0);
        deepWrite = body;
    }

    struct OnChannel { const char* name; int kind; StatusCode expected; };
    const OnChannel onChannel[] = {
        {"wrong channel id", 0, status::BadSecureChannelIdInvalid},
        {"unknown token", 1, status::BadSecureChannelTokenUnknown},
        {"sequence out of order", 2, status::BadSequenceNumberInvalid},
        {"garbled body", 3, status::BadDecodingError},
        {"huge operation count", 4, status::BadDecodingError},
        {"nesting past the limit", 5, status::BadEncodingLimitsExceeded},
        {"message past the size cap", 6, status::BadTcpMessageTooLarge},
        {"unknown message type", 7, status::BadTcpMessageTypeInvalid},
    };
    std::mt19937 random(7);
    for (const OnChannel& c : onChannel) {
        SCOPED_TRACE(c.name);
        RawConnection raw(s.url);
        openChannel(raw);
        std::uint32_t channel = raw.transport->channelId();
        std::uint32_t token = raw.transport->tokenId();
        switch (c.kind) {
        case 0: raw.sendBytes(message(channel + 100, token, 2, readBody)); break;
        case 1: raw.sendBytes(message(channel, token + 100, 2, readBody)); break;
        case 2: raw.sendBytes(message(channel, token, 50, readBody)); break;
        case 3: {
            std::string garbage(200, '\0');
            for (char& ch : garbage) ch = static_cast<char>(random());
            garbage[0] = 0x01;  // a four-byte node id: ns 0, id 631 (Read)
            garbage[1] = 0x00;
            garbage[2] = static_cast<char>(631 & 0xFF);
            garbage[3] = static_cast<char>(631 >> 8);
            raw.sendBytes(message(channel, token, 2, garbage));
            break;
        }
        case 4: raw.sendBytes(message(channel, token, 2, hugeCount)); break;
        case 5: raw.sendBytes(message(channel, token, 2, deepWrite)); break;
        case 6: {
            std::string part(60000, 'x');
            std::string all;
            for (std::uint32_t i = 0; i < 20; ++i) all += message(channel, token, 2 + i, part, 'C');
            raw.sendBytes(all);
            break;
        }
        case 7: raw.sendBytes(chunk("XYZ", 'F', u32(channel))); break;
        }
        EXPECT_EQ(raw.errorThenClose(), c.expected);
    }

    // Truncations and byte flips of a good CreateSession exchange, many connections in a row.
    CreateSessionRequest create;
    create.sessionName = "fuzz";
    create.endpointUrl = s.url;
    std::string createBody = RawConnection::bodyOf(id::CreateSessionRequest_Encoding, create);
    int closedCount = 0, answered = 0;
    for (int round = 0; round < 60; ++round) {
        RawConnection raw(s.url);
        openChannel(raw);
        std::string body = createBody;
        if (round % 2 == 0) {
            body.resize(random() % body.size());
        } else {
            for (int flips = 0; flips < 3; ++flips) body[random() % body.size()] ^= static_cast<char>(1 + random() % 255);
        }
        raw.sendBytes(message(raw.transport->channelId(), raw.transport->tokenId(), 2, body));
        ReceivedMessage m = raw.next(2000);
        if (m.type == "MSG") ++answered;
        else ++closedCount;
    }
    EXPECT_EQ(closedCount + answered, 60);
    EXPECT_GT(closedCount, 20);

    // The good session served through all of it.
    Variant v;
    EXPECT_EQ(good->readValueAttribute(NodeId::string(2, "REAL"), v), status::Good);
    EXPECT_EQ(good->state(), ClientState::Session);
}

TEST(ServerRobustness, ConnectionLimitAndSilentPeers)
{
    uatest::TestServer s;
    s.config->maxConnections = 3;
    s.config->helloTimeoutMs = 300;
    ServerThread running(s);
    std::vector<std::unique_ptr<RawConnection>> open;
    for (int i = 0; i < 3; ++i) {
        open.push_back(std::make_unique<RawConnection>(s.url));
        open.back()->hello();
        ASSERT_EQ(open.back()->next().type, "ACK");
    }
    RawConnection refused(s.url);
    EXPECT_EQ(refused.errorThenClose(), status::BadTcpServerTooBusy);
    open.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // A connection that never says hello is closed after the time limit.
    RawConnection silent(s.url);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(silent.errorThenClose(), status::BadTimeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
