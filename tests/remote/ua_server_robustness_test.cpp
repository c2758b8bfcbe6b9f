// Our server with our client, and with raw connections that speak the protocol wrongly: every bad
// message gets ERR and closes its own connection only, while a good session goes on serving. The
// bounds of what a peer may make the server hold are tried on a server in a child process, under
// an address-space limit, so that exhausting it shows from outside.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/sockets.h"
#include "remote/ua/client.h"
#include "remote/ua/transport.h"
#include "ua_raw_connection.h"
#include "ua_test_server.h"

using namespace ua;
using uatest::chunk;
using uatest::RawConnection;
using uatest::secureChunk;
using uatest::u32;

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

// The asynchronous wait ends with the last completion, not at its time limit: for one client,
// and for several served by one wait on all their sockets.
TEST(OurClientOnOurServer, AsynchronousWaitEndsWithItsLastAnswer)
{
    uatest::TestServer s;
    ServerThread running(s);
    auto a = quietClient(), b = quietClient();
    ASSERT_EQ(a->connectUsername(s.url, "user1", "quimbelt"), status::Good) << a->lastError();
    ASSERT_EQ(b->connectUsername(s.url, "user1", "quimbelt"), status::Good) << b->lastError();
    const NodeId real = NodeId::string(2, "REAL");
    int completions = 0;
    WriteCallback counted = [&](Client&, void*, std::uint32_t, const WriteResponse& response) {
        EXPECT_EQ(response.responseHeader.serviceResult, status::Good);
        ++completions;
    };
    ASSERT_EQ(a->writeValueAttributeAsync(real, Variant::scalar<TypeId::Double>(2.5), counted, nullptr, nullptr), status::Good);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(a->runAsync(20000), status::Good);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(a->asyncPending());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

    for (Client* c : {a.get(), b.get(), b.get()})
        ASSERT_EQ(c->writeValueAttributeAsync(real, Variant::scalar<TypeId::Double>(3.5), counted, nullptr, nullptr),
                  status::Good);
    start = std::chrono::steady_clock::now();
    Client::runAsync({a.get(), nullptr, b.get()}, 20000);
    EXPECT_EQ(completions, 4);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    Variant v;
    ASSERT_EQ(a->readValueAttribute(real, v), status::Good);
    EXPECT_EQ(*v.scalarValue<TypeId::Double>(), 3.5);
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
        return secureChunk(chunkType, channel, token, sequence, 7, body);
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
    // Every round ends one of two ways, never in silence: an answer (a response, or a fault with
    // a bad status) after which the channel still serves, or ERR and the close. A truncated
    // request cannot be decoded.
    CreateSessionRequest create;
    create.sessionName = "fuzz";
    create.endpointUrl = s.url;
    std::string createBody = RawConnection::bodyOf(id::CreateSessionRequest_Encoding, create);
    std::string endpointsBody = RawConnection::bodyOf(id::GetEndpointsRequest_Encoding, GetEndpointsRequest());
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        RawConnection raw(s.url);
        openChannel(raw);
        std::string body = createBody;
        bool truncated = round % 2 == 0;
        if (truncated) {
            body.resize(random() % body.size());
        } else {
            for (int flips = 0; flips < 3; ++flips) body[random() % body.size()] ^= static_cast<char>(1 + random() % 255);
        }
        std::uint32_t channel = raw.transport->channelId(), token = raw.transport->tokenId();
        raw.sendBytes(message(channel, token, 2, body));
        ReceivedMessage m = raw.next(2000);
        if (truncated || m.type != "MSG") {
            ASSERT_EQ(m.type, "ERR");
            StatusCode code = status::Good;
            std::string reason;
            ASSERT_TRUE(Transport::decodeError(m.body, code, reason));
            if (truncated) {
                EXPECT_EQ(code, status::BadDecodingError);
            } else {
                EXPECT_TRUE(isBad(code)) << statusCodeName(code);
            }
            raw.errorThenClose();
        } else {
            Decoder d(m.body);
            NodeId type;
            ResponseHeader header;
            d(type);
            d(header);
            ASSERT_FALSE(d.failed());
            if (type == NodeId::numeric(0, id::ServiceFault_Encoding)) {
                EXPECT_TRUE(isBad(header.serviceResult));
            } else {
                EXPECT_EQ(header.serviceResult, status::Good);
            }
            raw.sendBytes(message(channel, token, 3, endpointsBody));
            ReceivedMessage again = raw.next(2000);
            ASSERT_EQ(again.type, "MSG");
            Decoder answer(again.body);
            answer(type);
            EXPECT_EQ(type, NodeId::numeric(0, id::GetEndpointsResponse_Encoding));
        }
    }

    // The good session served through all of it.
    Variant v;
    EXPECT_EQ(good->readValueAttribute(NodeId::string(2, "REAL"), v), status::Good);
    EXPECT_EQ(good->state(), ClientState::Session);
}

// Refused logins are counted per peer address in a table of maxLoginAddresses (2 here), which
// forgets an address after loginAddressQuietMs (1.5 s here) without a refusal, or, when full, the
// address refused longest ago. A forgotten address's next login waits nothing, then 100 ms.
TEST(ServerRobustness, RefusedLoginsPerAddressAreBoundedAndForgotten)
{
    uatest::TestServer s;
    s.config->maxLoginAddresses = 2;
    s.config->loginAddressQuietMs = 1500;
    ServerThread running(s);
    // Seconds until a wrong login from `source` on a new connection is answered.
    const auto refusedAfter = [&](const char* source) {
        const auto start = std::chrono::steady_clock::now();
        RawConnection raw(s.url, source);
        EXPECT_EQ(raw.loginAnew("user1", "wrong-pw"), status::BadUserAccessDenied);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (int i = 0; i < 5; ++i) refusedAfter("127.0.0.1");  // 0, 0.1, 0.2, 0.4, 0.8 s of waiting
    EXPECT_GT(refusedAfter("127.0.0.1"), 1.4);                  // 1.6 s, on another connection again
    refusedAfter("127.0.0.2");
    EXPECT_LT(refusedAfter("127.0.0.2"), 0.5);  // 100 ms: another address is not slowed by the first
    // A third address takes the place of the one refused longest ago: 127.0.0.1 is forgotten.
    refusedAfter("127.0.0.3");
    EXPECT_LT(refusedAfter("127.0.0.1"), 0.5);
    // After the quiet time 127.0.0.3 starts again from nothing: the second login after it waits
    // 100 ms, not the 1.6 s that its refusals had reached.
    for (int i = 0; i < 4; ++i) refusedAfter("127.0.0.3");
    std::this_thread::sleep_for(std::chrono::milliseconds(1700));
    EXPECT_LT(refusedAfter("127.0.0.3"), 0.1);
    EXPECT_LT(refusedAfter("127.0.0.3"), 0.3);
}

// When the places are full, a connection that holds no activated session gives way to a new one
// after its grace, the oldest first; only places that all hold activated sessions refuse one.
TEST(ServerRobustness, ConnectionLimitAndSilentPeers)
{
    uatest::TestServer s;
    s.config->maxConnections = 3;
    s.config->helloTimeoutMs = 1500;
    s.config->loginGraceMs = 400;
    ServerThread running(s);
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(quietClient());
        ASSERT_EQ(clients.back()->connectUsername(s.url, "user1", "quimbelt"), status::Good);
    }
    {
        RawConnection refused(s.url);
        EXPECT_EQ(refused.errorThenClose(), status::BadTcpServerTooBusy);
    }
    clients.clear();

    std::vector<std::unique_ptr<RawConnection>> open;
    for (int i = 0; i < 3; ++i) {
        open.push_back(std::make_unique<RawConnection>(s.url));
        open.back()->hello();
        ASSERT_EQ(open.back()->next().type, "ACK");
    }
    const auto newcomerAt = std::chrono::steady_clock::now();
    RawConnection newcomer(s.url);
    newcomer.hello();
    EXPECT_EQ(newcomer.next(3000).type, "ACK");
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - newcomerAt).count();
    EXPECT_GT(waited, 0.2);  // the oldest had not had its grace yet
    EXPECT_LT(waited, 1.5);
    EXPECT_EQ(open[0]->errorThenClose(2000), status::BadTcpServerTooBusy);
    StatusCode code = status::Good;
    for (int i = 1; i < 3; ++i) EXPECT_FALSE(open[i]->ended(code)) << i;
    open.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // A connection that never says hello is closed after the time limit.
    RawConnection silent(s.url);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(silent.errorThenClose(), status::BadTimeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// ---- bounds: a server in a child process ----

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

constexpr rlim_t addressSpaceLimit = rlim_t(3) << 30;

// The test server in a child process: it runs under an address-space limit (not in sanitized
// builds, whose shadow memory alone is larger), tells its port through a pipe and serves until
// that pipe closes. An exception that leaves the server ends the child as it would end a server
// program (std::terminate), so it shows as a child killed by a signal.
class ChildServer {
public:
    explicit ChildServer(const std::function<void(uatest::TestServer&)>& configure)
    {
        int down[2], up[2];
        if (::pipe(down) != 0) return;
        if (::pipe(up) != 0) {
            ::close(down[0]);
            ::close(down[1]);
            return;
        }
        std::fflush(stdout);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(down[1]);
            ::close(up[0]);
            if (!sanitized) {
                rlimit limit{addressSpaceLimit, addressSpaceLimit};
                ::setrlimit(RLIMIT_AS, &limit);
            }
            ::_exit(serve(configure, down[0], up[1]));
        }
        ::close(down[0]);
        ::close(up[1]);
        control_ = down[1];
        std::string port;
        pollfd p{up[0], POLLIN, 0};
        char c = 0;
        while (pid_ > 0 && ::poll(&p, 1, 10000) > 0 && ::read(up[0], &c, 1) == 1 && c != '\n') port.push_back(c);
        ::close(up[0]);
        if (!port.empty()) url = "opc.tcp://127.0.0.1:" + port;
    }
    ~ChildServer() { stop(); }

    // Ends the child: 0 when it served to the end, else its exit code or 128 + the signal that
    // ended it.
    int stop()
    {
        if (control_ >= 0) ::close(control_);
        control_ = -1;
        int st = 0;
        if (pid_ > 0 && status_ < 0 && ::waitpid(pid_, &st, 0) == pid_) status_ = statusOf(st);
        return status_;
    }

    bool alive()
    {
        int st = 0;
        if (pid_ <= 0 || status_ >= 0) return false;
        if (::waitpid(pid_, &st, WNOHANG) == 0) return true;
        status_ = statusOf(st);
        return false;
    }

    // A size from the child's status ("VmRSS", "VmHWM") in MiB; -1 when unknown.
    double mebibytes(const std::string& field) const
    {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.compare(0, field.size() + 1, field + ":") == 0) return std::stod(line.substr(field.size() + 1)) / 1024;
        return -1;
    }
    // Starts the peak resident size (VmHWM) again from the present one.
    void resetPeak() const { std::ofstream("/proc/" + std::to_string(pid_) + "/clear_refs") << "5"; }

    std::string url;

private:
    static int statusOf(int st) { return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st); }

    static int serve(const std::function<void(uatest::TestServer&)>& configure, int control, int report) noexcept
    {
        uatest::TestServer s;
        configure(s);
        if (s.start() != status::Good) return 2;
        std::string port = std::to_string(s.server->boundPort()) + "\n";
        if (::write(report, port.data(), port.size()) != static_cast<ssize_t>(port.size())) return 3;
        ::close(report);
        for (;;) {
            s.server->runIterate(5);
            pollfd p{control, POLLIN, 0};
            if (::poll(&p, 1, 0) != 0) return 0;
        }
    }

    pid_t pid_ = -1;
    int control_ = -1;
    int status_ = -1;
};

// Sends everything, waiting while the socket is full; false when the connection went.
bool sendAll(RawConnection& raw, const std::string& bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        platform::SocketError err;
        long sent = platform::socketSend(raw.transport->socket(), bytes.data() + at, bytes.size() - at, err);
        if (sent < 0) return false;
        at += static_cast<std::size_t>(sent);
        if (sent == 0) {
            std::vector<platform::PollEntry> entries(1);
            entries[0].socket = raw.transport->socket();
            entries[0].wantWrite = true;
            platform::pollSockets(entries, 50, err);
        }
    }
    return true;
}

// A channel opened by hand, whose MSG chunks the test numbers itself.
struct HandChannel {
    explicit HandChannel(const std::string& url) : raw(url)
    {
        raw.hello();
        EXPECT_EQ(raw.next().type, "ACK");
        raw.open();
        EXPECT_EQ(raw.next().type, "OPN");
    }

    bool send(char chunkType, std::uint32_t requestId, const std::string& body)
    {
        return sendAll(raw, secureChunk(chunkType, raw.transport->channelId(), raw.transport->tokenId(), ++sequence,
                                        requestId, body));
    }

    // Messages of `bytes` each, in intermediate chunks only (never finished), with request ids
    // from firstRequest on, until all went out or the server sent ERR or closed. The ERR status;
    // Good when none came.
    StatusCode sendUnfinished(int messages, std::size_t bytes, std::uint32_t firstRequest)
    {
        const std::string payload(65535 - 24, 'u');
        StatusCode code = status::Good;
        for (int m = 0; m < messages; ++m)
            for (std::size_t sent = 0; sent < bytes; sent += payload.size()) {
                std::size_t n = std::min(payload.size(), bytes - sent);
                if (!send('C', firstRequest + static_cast<std::uint32_t>(m), payload.substr(0, n)) || raw.ended(code)) {
                    if (!raw.errorSeen) code = raw.errorThenClose(3000);  // the ERR may be behind what was sent
                    return code;
                }
            }
        return code;
    }

    // One unfinished message of `bytes`, then a GetEndpoints in one chunk, answered only after
    // every chunk before it was taken: Good when the server holds the message and still serves,
    // else the ERR status (BadConnectionClosed when it closed without one).
    StatusCode holdUnfinished(std::size_t bytes)
    {
        StatusCode code = sendUnfinished(1, bytes, 100);
        if (code != status::Good) return code;
        send('F', 9999, RawConnection::bodyOf(id::GetEndpointsRequest_Encoding, GetEndpointsRequest()));
        ReceivedMessage m = raw.next(10000);
        if (m.type == "MSG") return status::Good;
        std::string reason;
        if (m.type != "ERR" || !Transport::decodeError(m.body, code, reason)) return status::BadConnectionClosed;
        return code;
    }

    RawConnection raw;
    std::uint32_t sequence = 1;  // OPN took the first
};

std::unique_ptr<Client> loggedIn(const std::string& url, std::uint32_t timeoutMs = 5000)
{
    auto client = quietClient(timeoutMs);
    EXPECT_EQ(client->connectUsername(url, "user1", "quimbelt"), status::Good) << client->lastError();
    return client;
}

// A variable whose read fails to allocate, as a data source of a deck might.
void addHungryVariable(uatest::TestServer& s)
{
    VariableAttributes a;
    a.dataType = NodeId::numeric(0, id::Double);
    DataSource source;
    source.read = [](Server&, const NodeId&, void*, DataValue&) -> StatusCode { throw std::bad_alloc(); };
    s.server->addDataSourceVariableNode(NodeId::string(s.nsObject, "HUNGRY"), NodeId::string(s.nsObject, "server_variables"),
                                        NodeId::numeric(0, id::Organizes), {s.nsObject, "HUNGRY"},
                                        NodeId::numeric(0, id::BaseDataVariableType), a, source, nullptr, nullptr);
}

const std::size_t mebibyte = 1u << 20;

// Reads of the Value attribute in one request: their results.
std::vector<DataValue> readValues(Client& client, const std::vector<std::pair<NodeId, std::string>>& items,
                                  StatusCode& rc)
{
    ReadRequest request;
    for (const auto& item : items) {
        ReadValueId id;
        id.nodeId = item.first;
        id.attributeId = attr::Value;
        id.indexRange = item.second;
        request.nodesToRead.push_back(id);
    }
    ReadResponse response;
    rc = client.service(request, response);
    return response.results;
}

// What a peer can make the server hold: each row attacks a fresh server in a child process,
// under a 3 GiB address-space limit, while a logged-in client is served before and after. The
// server's resident size before and after each row and its peak are printed.
TEST(ServerRobustness, BoundedResourcesUnderAnAddressSpaceLimit)
{
    struct Row {
        const char* name;
        std::function<void(const std::string& url)> attack;
    };
    const Row rows[] = {
        {"unfinished messages of one connection",
         [](const std::string& url) {
             // 16 messages of 63 MiB each would be a GiB per connection, three GiB for the three
             // kept open: the messages of one connection hold no more than the 64 MiB message cap
             // together.
             std::vector<std::unique_ptr<HandChannel>> channels;
             for (int connection = 0; connection < 3; ++connection) {
                 SCOPED_TRACE("connection " + std::to_string(connection));
                 channels.push_back(std::make_unique<HandChannel>(url));
                 EXPECT_EQ(channels.back()->sendUnfinished(16, 63 * mebibyte, 100), status::BadTcpNotEnoughResources);
             }
         }},
        {"unfinished messages of all connections",
         [](const std::string& url) {
             // The server's budget is four times the cap: four connections with 60 MiB each fit,
             // the fifth is refused, and what closed connections held is free again.
             std::vector<std::unique_ptr<HandChannel>> channels;
             for (int connection = 0; connection < 5; ++connection) {
                 SCOPED_TRACE("connection " + std::to_string(connection));
                 channels.push_back(std::make_unique<HandChannel>(url));
                 EXPECT_EQ(channels.back()->holdUnfinished(60 * mebibyte),
                           connection < 4 ? status::Good : status::BadTcpNotEnoughResources);
             }
             channels.clear();
             // The server frees them once it has seen the connections close.
             StatusCode code = status::BadTcpNotEnoughResources;
             auto start = std::chrono::steady_clock::now();
             while (code != status::Good && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
                 HandChannel again(url);
                 code = again.holdUnfinished(60 * mebibyte);
             }
             EXPECT_EQ(code, status::Good);
         }},
        {"response larger than the peer takes",
         [](const std::string& url) {
             // 2,000 reads of a 1 MiB string would be 2 GiB of results and as much encoded.
             auto attacker = loggedIn(url, 20000);
             const NodeId text = NodeId::string(2, "STRING");
             ASSERT_EQ(attacker->writeValueAttribute(text, Variant::scalar<TypeId::String>(std::string(mebibyte, 's'))),
                       status::Good);
             StatusCode rc = status::Good;
             readValues(*attacker, std::vector<std::pair<NodeId, std::string>>(2000, {text, ""}), rc);
             EXPECT_EQ(rc, status::BadResponseTooLarge);
             EXPECT_EQ(attacker->state(), ClientState::Session);
             std::vector<DataValue> few = readValues(*attacker, std::vector<std::pair<NodeId, std::string>>(3, {text, ""}), rc);
             EXPECT_EQ(rc, status::Good);
             EXPECT_EQ(few.size(), 3u);
         }},
        {"allocation failure in a read",
         [](const std::string& url) {
             auto attacker = loggedIn(url);
             Variant v;
             EXPECT_NE(attacker->readValueAttribute(NodeId::string(2, "HUNGRY"), v), status::Good);
             EXPECT_NE(attacker->lastError().find("BadOutOfMemory"), std::string::npos) << attacker->lastError();
             EXPECT_EQ(attacker->state(), ClientState::Disconnected);
         }},
        {"no secure channel after the hello",
         [](const std::string& url) {
             // 14 connections send an OPN a byte at a time, one says hello and nothing more: with
             // the logged-in client they take all 16 connections until their deadlines close them.
             std::string open;
             {
                 Encoder e(open);
                 e(std::uint32_t(0));
                 e(std::string(securityPolicyNone));
                 e(std::int32_t(-1));
                 e(std::int32_t(-1));
                 e(std::uint32_t(1));
                 e(std::uint32_t(1));
                 OpenSecureChannelRequest request;
                 e(NodeId::numeric(0, id::OpenSecureChannelRequest_Encoding));
                 e(request);
             }
             open = chunk("OPN", 'F', open);
             std::vector<std::unique_ptr<RawConnection>> peers;
             for (int i = 0; i < 15; ++i) {
                 peers.push_back(std::make_unique<RawConnection>(url));
                 peers.back()->hello();
                 ASSERT_EQ(peers.back()->next().type, "ACK");
             }
             std::vector<StatusCode> codes(peers.size(), status::Good);
             std::vector<bool> ended(peers.size(), false);
             auto start = std::chrono::steady_clock::now();
             for (std::size_t sent = 0; sent < 40 && std::chrono::steady_clock::now() - start < std::chrono::seconds(4); ++sent) {
                 for (std::size_t i = 0; i < peers.size(); ++i) {
                     if (ended[i]) continue;
                     if (i + 1 < peers.size()) sendAll(*peers[i], open.substr(sent, 1));
                     ended[i] = peers[i]->ended(codes[i]);
                 }
                 std::this_thread::sleep_for(std::chrono::milliseconds(100));
             }
             for (std::size_t i = 0; i < peers.size(); ++i) {
                 SCOPED_TRACE(i + 1 < peers.size() ? "an OPN a byte at a time" : "silent after the hello");
                 EXPECT_EQ(codes[i], status::BadTimeout);
             }
             auto late = loggedIn(url);
             EXPECT_EQ(late->state(), ClientState::Session);
         }},
        {"chunk left incomplete",
         [](const std::string& url) {
             HandChannel channel(url);
             std::string read = secureChunk('F', channel.raw.transport->channelId(), channel.raw.transport->tokenId(), 2, 5,
                                            RawConnection::bodyOf(id::ReadRequest_Encoding, ReadRequest()));
             sendAll(channel.raw, read.substr(0, 20));
             EXPECT_EQ(channel.raw.errorThenClose(), status::BadTimeout);
         }},
        {"sessions never activated",
         [](const std::string& url) {
             // A channel holds four sessions not yet activated; beside the logged-in client the
             // table of 16 takes 15 of them, and while none has had its grace a new session is
             // refused. Then the oldest gives way to a client that logs in: channels that never
             // log in keep no login out, and go at the activation deadline.
             std::vector<std::unique_ptr<RawConnection>> channels;
             std::vector<std::vector<StatusCode>> created;
             ua::NodeId oldest;
             for (int c = 0; c < 4; ++c) {
                 channels.push_back(std::make_unique<RawConnection>(url));
                 RawConnection& raw = *channels.back();
                 ASSERT_TRUE(raw.openChannel());
                 created.emplace_back();
                 for (int n = 0; n < (c == 0 ? 5 : 4); ++n) {
                     created.back().push_back(raw.createSession());
                     if (c == 0 && n == 0) oldest = raw.token;
                     if (created.back().back() != status::Good) break;
                 }
             }
             const StatusCode G = status::Good, refused = status::BadTooManySessions;
             EXPECT_EQ(created, (std::vector<std::vector<StatusCode>>{
                                    {G, G, G, G, refused}, {G, G, G, G}, {G, G, G, G}, {G, G, G, refused}}));
             auto late = quietClient();
             const auto start = std::chrono::steady_clock::now();
             StatusCode rc = late->connectUsername(url, "user1", "quimbelt");
             while (rc != G && std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
                 std::this_thread::sleep_for(std::chrono::milliseconds(100));
                 rc = late->connectUsername(url, "user1", "quimbelt");
             }
             EXPECT_EQ(rc, G) << late->lastError();
             // The first channel's first session gave way: activating it fails.
             std::uint32_t type = 0;
             channels[0]->token = oldest;
             channels[0]->sendLogin("user1", "quimbelt");
             EXPECT_EQ(channels[0]->answer(type), status::BadSessionIdInvalid);
             for (auto& raw : channels) EXPECT_EQ(raw->errorThenClose(6000), status::BadTimeout);
         }},
        {"channels without an activated session",
         [](const std::string& url) {
             // Fourteen channels that never create a session and one whose session was closed,
             // their tokens renewed every 300 ms, take the connection places beside the logged-in
             // client until the activation deadline (3 s here) closes them; the renewals do not
             // extend it. A client that comes meanwhile takes the place of the oldest of them.
             std::vector<std::unique_ptr<RawConnection>> channels;
             for (int c = 0; c < 15; ++c) {
                 channels.push_back(std::make_unique<RawConnection>(url));
                 ASSERT_TRUE(channels.back()->openChannel(1000));
             }
             RawConnection& former = *channels.back();
             std::uint32_t type = 0;
             ASSERT_EQ(former.createSession(), status::Good);
             former.sendLogin("user1", "quimbelt");
             ASSERT_EQ(former.answer(type), status::Good);
             ASSERT_EQ(former.request(id::CloseSessionRequest_Encoding, CloseSessionRequest(), type), status::Good);
             auto late = quietClient();
             EXPECT_EQ(late->connectUsername(url, "user1", "quimbelt"), status::Good) << late->lastError();
             late->disconnect();
             std::vector<StatusCode> codes(channels.size(), status::Good);
             std::vector<bool> ended(channels.size(), false);
             auto start = std::chrono::steady_clock::now();
             while (std::count(ended.begin(), ended.end(), false) > 0 &&
                    std::chrono::steady_clock::now() - start < std::chrono::seconds(6)) {
                 for (std::size_t i = 0; i < channels.size(); ++i) {
                     if (!ended[i]) ended[i] = channels[i]->ended(codes[i]);
                     if (!ended[i]) channels[i]->open(1000, true);
                 }
                 std::this_thread::sleep_for(std::chrono::milliseconds(300));
             }
             std::vector<StatusCode> expected(channels.size(), status::BadTimeout);
             expected[0] = status::BadTcpServerTooBusy;
             EXPECT_EQ(codes, expected);
             EXPECT_EQ(late->connectUsername(url, "user1", "quimbelt"), status::Good) << late->lastError();
         }},
        {"index ranges on read and write",
         [](const std::string& url) {
             auto client = loggedIn(url);
             const NodeId namespaces = NodeId::numeric(0, id::Server_NamespaceArray);
             struct Read { const char* range; NodeId node; StatusCode expected; Variant value; };
             const Read reads[] = {
                 {"1", namespaces, status::Good, Variant::array<TypeId::String>({"urn:zelint:ua:server"})},
                 {"2:9", namespaces, status::Good, Variant::array<TypeId::String>({"namespace_test", "namespace_test_methods"})},
                 {"4", namespaces, status::BadIndexRangeNoData, Variant()},
                 {"1:3", NodeId::string(2, "STRING"), status::Good, Variant::scalar<TypeId::String>("tar")},
                 {"0", NodeId::string(2, "REAL"), status::BadIndexRangeInvalid, Variant()},
                 {"0:1,0", namespaces, status::BadIndexRangeInvalid, Variant()},
             };
             for (const Read& r : reads) {
                 SCOPED_TRACE(r.range);
                 StatusCode rc = status::Good;
                 std::vector<DataValue> results = readValues(*client, {{r.node, r.range}}, rc);
                 ASSERT_EQ(rc, status::Good);
                 ASSERT_EQ(results.size(), 1u);
                 EXPECT_EQ(results[0].hasStatus ? results[0].status : status::Good, r.expected);
                 EXPECT_TRUE(results[0].value == r.value);
             }
             for (const char* node : {"REAL", "STRING"}) {
                 SCOPED_TRACE(node);
                 Variant before, after;
                 ASSERT_EQ(client->readValueAttribute(NodeId::string(2, node), before), status::Good);
                 WriteRequest request;
                 WriteValue item;
                 item.nodeId = NodeId::string(2, node);
                 item.attributeId = attr::Value;
                 item.indexRange = "2:3";
                 item.value.hasValue = true;
                 item.value.value = before.type() == TypeId::Double ? Variant::scalar<TypeId::Double>(-1)
                                                                    : Variant::scalar<TypeId::String>("zz");
                 request.nodesToWrite.push_back(item);
                 WriteResponse response;
                 ASSERT_EQ(client->service(request, response), status::Good);
                 EXPECT_EQ(response.results, std::vector<StatusCode>{status::BadIndexRangeInvalid});
                 ASSERT_EQ(client->readValueAttribute(NodeId::string(2, node), after), status::Good);
                 EXPECT_TRUE(after == before);
             }
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChildServer child([](uatest::TestServer& s) {
            s.config->openTimeoutMs = 500;
            s.config->chunkTimeoutMs = 500;
            s.config->activationTimeoutMs = 3000;
            addHungryVariable(s);
        });
        ASSERT_FALSE(child.url.empty());
        auto good = loggedIn(child.url);
        const NodeId real = NodeId::string(2, "REAL");
        Variant v;
        ASSERT_EQ(good->readValueAttribute(real, v), status::Good);
        child.resetPeak();
        double before = child.mebibytes("VmRSS");
        row.attack(child.url);
        double after = child.mebibytes("VmRSS"), peak = child.mebibytes("VmHWM");
        std::printf("[ resident ] %s: %.0f MiB before, %.0f MiB after, %.0f MiB at the peak\n", row.name, before, after, peak);
        EXPECT_TRUE(child.alive()) << "the server ended";
        if (!sanitized && peak > 0) {
            EXPECT_LT(peak, 1024.0);
        }
        EXPECT_EQ(good->readValueAttribute(real, v), status::Good) << good->lastError();
        EXPECT_EQ(good->state(), ClientState::Session);
        EXPECT_EQ(child.stop(), 0);
    }
}

}  // namespace
