// Our OPC UA client against a node-opcua server (tests/remote/peer/server.js).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "peer_process.h"
#include "platform/sockets.h"
#include "remote/ua/client.h"

using namespace ua;

namespace {

// Runs the OPC UA client against a node-opcua server in a child process and checks values, calls,
// time-outs, channel renewal and refused logins. The fixture tests first start the peer, which
// prints its port on standard output, and then connect to the URL built from that port.
// Asynchronous writes report through callbacks that count completions, while the test keeps the
// client going with runAsync() until a deadline. The closing test needs no peer and checks that
// hopeless connection attempts fail quickly.
std::int64_t elapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// A test has to call startPeer() before it connects, because url stays empty until the peer's port
// is known. The client belongs to the test body and the peer to the fixture, so the client is
// destroyed while the server process is still held.
class ClientOnPeerServer : public ::testing::Test {
protected:
    // A skip inside a helper would return from the helper only.
    void SetUp() override
    {
        if (!uatest::peerAvailable()) GTEST_SKIP() << "node-opcua peer not installed";
    }

    // Blocks up to 30 s for the line starting with "PORT "; the rest of that line is the port
    // number. An empty answer means a time-out or a peer that ended, and the failure then shows
    // everything the peer printed.
    void startPeer(const std::vector<std::string>& args = {})
    {
        peer = std::make_unique<uatest::PeerProcess>("server.js", args);
        ASSERT_TRUE(peer->started());
        std::string port = peer->waitForLine("PORT ", 30000);
        ASSERT_FALSE(port.empty()) << peer->allOutput();
        url = "opc.tcp://127.0.0.1:" + port;
    }

    // The client as the remote-deck client sets it up: 3000 ms time-out, login user1.
    std::unique_ptr<Client> connected()
    {
        ClientConfig config = clientConfigDefault();
        config.timeoutMs = 3000;
        // The lambda keeps a pointer to the fixture, so a client from connected() must not outlive
        // the test object.
        config.logger = [this](LogLevel, LogCategory, const std::string& text) { log.push_back(text); };
        auto client = std::make_unique<Client>(config);
        StatusCode rc = client->connectUsername(url, "user1", "quimbelt");
        // EXPECT and not ASSERT: the fatal form returns without a value, which does not compile in
        // a function that returns a pointer.
        EXPECT_EQ(rc, status::Good) << statusCodeName(rc) << " " << client->lastError();
        return client;
    }

    // The index of "namespace_variable" on the peer: NamespacesValuesAndCall checks that the third
    // URI, uris[2], resolves to 4. The method nodes are addressed with index 5 for the same
    // reason.
    std::uint16_t nsVariable() const { return 4; }

    std::unique_ptr<uatest::PeerProcess> peer;
    std::string url;
    std::vector<std::string> log;
};

TEST_F(ClientOnPeerServer, NamespacesValuesAndCall)
{
    startPeer();
    auto client = connected();
    ASSERT_EQ(client->state(), ClientState::Session);

    // Indices by URI, against the peer's own namespace array.
    std::string printed = peer->waitForLine("NAMESPACES ", 5000);
    const char* uris[] = {"namespace_object", "namespace_information", "namespace_variable", "namespace_method"};
    // Indices 0 and 1 belong to the OPC UA namespace and the server's own, so the peer's four URIs
    // take 2 to 5; expected 2 looks up uris[0] and expected 5 looks up uris[3].
    for (std::uint16_t expected = 2; expected < 6; ++expected) {
        std::uint16_t index = 0;
        EXPECT_EQ(client->namespaceGetIndex(uris[expected - 2], index), status::Good);
        EXPECT_EQ(index, expected);
        EXPECT_NE(printed.find(uris[expected - 2]), std::string::npos);
    }
    // 77 is a marker: a lookup that fails must leave the caller's variable as it was.
    std::uint16_t missing = 77;
    EXPECT_EQ(client->namespaceGetIndex("namespace_absent", missing), status::BadNotFound);
    EXPECT_EQ(missing, 77);

    const std::uint16_t ns = nsVariable();
    Variant v;
    ASSERT_EQ(client->readValueAttribute(NodeId::string(ns, "d"), v), status::Good);
    // Checked for null before the next line dereferences it.
    ASSERT_NE(v.scalarValue<TypeId::Double>(), nullptr);
    EXPECT_EQ(*v.scalarValue<TypeId::Double>(), 1.5);
    ASSERT_EQ(client->readValueAttribute(NodeId::string(ns, "i32"), v), status::Good);
    EXPECT_EQ(*v.scalarValue<TypeId::Int32>(), -7);
    ASSERT_EQ(client->readValueAttribute(NodeId::string(ns, "u32"), v), status::Good);
    // Above 2147483647, the largest Int32, so reading the four bytes as signed would show here. In
    // the same way 65535 and 200 below lie outside the signed 16-bit and 8-bit ranges.
    EXPECT_EQ(*v.scalarValue<TypeId::UInt32>(), 4000000000u);
    ASSERT_EQ(client->readValueAttribute(NodeId::string(ns, "u16"), v), status::Good);
    EXPECT_EQ(*v.scalarValue<TypeId::UInt16>(), 65535);
    ASSERT_EQ(client->readValueAttribute(NodeId::string(ns, "b"), v), status::Good);
    EXPECT_EQ(*v.scalarValue<TypeId::Byte>(), 200);
    ASSERT_EQ(client->readValueAttribute(NodeId::string(ns, "s"), v), status::Good);
    EXPECT_EQ(*v.scalarValue<TypeId::String>(), "hello");
    ASSERT_EQ(client->readValueAttribute(NodeId::string(ns, "da"), v), status::Good);
    ASSERT_TRUE(v.isArray());
    EXPECT_EQ(*v.values<TypeId::Double>(), (std::vector<double>{1, 2, 3}));

    // Writes of every type, read back through the peer.
    struct Case { const char* node; Variant value; };
    // Each value differs from the one read above, so a write that had no effect is noticed at the
    // read back. The string holds a two-byte UTF-8 character, and the array shrinks from three
    // elements to two.
    std::vector<Case> writes = {
        {"d", Variant::scalar<TypeId::Double>(-2.25)},
        {"i32", Variant::scalar<TypeId::Int32>(123456)},
        {"u32", Variant::scalar<TypeId::UInt32>(3000000000u)},
        {"u16", Variant::scalar<TypeId::UInt16>(4464)},
        {"b", Variant::scalar<TypeId::Byte>(7)},
        {"s", Variant::scalar<TypeId::String>("written \xC3\xA9")},
        {"da", Variant::array<TypeId::Double>({4.5, 5.5})},
    };
    for (const Case& c : writes) {
        SCOPED_TRACE(c.node);
        ASSERT_EQ(client->writeValueAttribute(NodeId::string(ns, c.node), c.value), status::Good);
        Variant back;
        ASSERT_EQ(client->readValueAttribute(NodeId::string(ns, c.node), back), status::Good);
        // Type and array flag are compared apart from the value, so a failure tells which of them
        // changed on the way.
        EXPECT_EQ(back.type(), c.value.type());
        EXPECT_EQ(back.isArray(), c.value.isArray());
        EXPECT_TRUE(back == c.value);
    }
    // The peer refuses a value of another type than its node's.
    EXPECT_EQ(client->writeValueAttribute(NodeId::string(ns, "i32"), Variant::scalar<TypeId::String>("x")),
              status::BadTypeMismatch);

    std::vector<Variant> out;
    ASSERT_EQ(client->call(NodeId::string(ns, "methods"), NodeId::string(5, "echo"),
                           {Variant::scalar<TypeId::String>("abc")}, out),
              status::Good);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(*out[0].scalarValue<TypeId::String>(), "echo:abc");

    EXPECT_EQ(client->disconnect(), status::Good);
    EXPECT_EQ(client->state(), ClientState::Disconnected);
}

TEST_F(ClientOnPeerServer, AsynchronousWritesCompleteOnceAndLateAnswersTimeOut)
{
    startPeer();
    auto client = connected();
    const NodeId command = NodeId::string(nsVariable(), "command");
    int completions = 0;
    std::vector<StatusCode> results;
    // Captures the counters by reference, so one callback serves several phases of the test, and
    // each phase resets completions and results before it counts again.
    WriteCallback counted = [&](Client& c, void*, std::uint32_t, const WriteResponse& response) {
        EXPECT_EQ(&c, client.get());
        ++completions;
        results.push_back(response.responseHeader.serviceResult);
    };
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(client->writeValueAttributeAsync(command, Variant::scalar<TypeId::Int32>(1), counted, nullptr,
                                                   nullptr),
                  status::Good);
    // Drives the client until the three writes have completed, and gives up after 5 s so that a
    // lost completion fails the test and does not hang it.
    auto start = std::chrono::steady_clock::now();
    while (completions < 3 && elapsedMs(start) < 5000) client->runAsync(1);
    EXPECT_EQ(completions, 3);
    for (StatusCode rc : results) EXPECT_EQ(rc, status::Good);
    Variant writes;
    ASSERT_EQ(client->readValueAttribute(command, writes), status::Good);
    // Each write carried the value 1, so reading 3 shows that the peer counts writes on this node
    // and that it received each one exactly once.
    EXPECT_EQ(*writes.scalarValue<TypeId::Int32>(), 3);

    // The peer answers "slow" after 4 s: the synchronous call gives up after the 3000 ms time-out
    // and the late answer is dropped.
    std::vector<Variant> out;
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(client->call(NodeId::string(nsVariable(), "methods"), NodeId::string(5, "slow"),
                           {Variant::scalar<TypeId::String>("x")}, out),
              status::BadTimeout);
    std::int64_t waited = elapsedMs(start);
    // The lower bound leaves 100 ms of timer slack below the 3000 ms time-out. The upper bound
    // stays under the peer's 4 s, which proves that the call returned before the answer came.
    EXPECT_GE(waited, 2900);
    EXPECT_LT(waited, 3800);

    // An asynchronous write that is answered late completes once, with BadTimeout.
    results.clear();
    completions = 0;
    ASSERT_EQ(client->writeValueAttributeAsync(NodeId::string(nsVariable(), "slow"), Variant::scalar<TypeId::Int32>(2),
                                               counted, nullptr, nullptr),
              status::Good);
    // Runs the full 5.5 s and does not stop at the first completion: the time-out falls at about 3
    // s and the late answer after it, so a second completion caused by that answer would be
    // counted.
    start = std::chrono::steady_clock::now();
    while (elapsedMs(start) < 5500) client->runAsync(20);
    ASSERT_EQ(completions, 1);
    EXPECT_EQ(results[0], status::BadTimeout);

    // The connection still serves after the late answers arrived.
    Variant d;
    EXPECT_EQ(client->readValueAttribute(NodeId::string(nsVariable(), "d"), d), status::Good);

    // Writes pending when the connection closes complete with the closing.
    completions = 0;
    results.clear();
    ASSERT_EQ(client->writeValueAttributeAsync(NodeId::string(nsVariable(), "slow"), Variant::scalar<TypeId::Int32>(3),
                                               [&](Client& c, void*, std::uint32_t, const WriteResponse& r) {
                                                   // The client must already report Disconnected while
                                                   // the callback runs, so a callback never sees a
                                                   // session that is being closed.
                                                   EXPECT_EQ(c.state(), ClientState::Disconnected);
                                                   ++completions;
                                                   results.push_back(r.responseHeader.serviceResult);
                                               },
                                               nullptr, nullptr),
              status::Good);
    // No runAsync() follows, so the pending write has to complete inside disconnect() itself.
    client->disconnect();
    ASSERT_EQ(completions, 1);
    EXPECT_EQ(results[0], status::BadConnectionClosed);
    // A write on a disconnected client cannot be sent: it completes at once.
    completions = 0;
    // The failure is reported twice over: by the return value, and by the callback, which has run
    // by the time the call returns.
    EXPECT_EQ(client->writeValueAttributeAsync(command, Variant::scalar<TypeId::Int32>(1), counted, nullptr, nullptr),
              status::BadNotConnected);
    EXPECT_EQ(completions, 1);
}

TEST_F(ClientOnPeerServer, LargeStringThroughCall)
{
    startPeer();
    auto client = connected();
    std::string big(300 * 1024, 'x');
    // Puts a changing letter at every 997th byte: 'a' at 0, 'j' at 997 (997 % 26 = 9), 's' at
    // 1994. With a uniform filling, pieces joined in the wrong order would go unnoticed.
    for (std::size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>('a' + i % 26);
    std::vector<Variant> out;
    ASSERT_EQ(client->call(NodeId::string(nsVariable(), "methods"), NodeId::string(5, "echo"),
                           {Variant::scalar<TypeId::String>(big)}, out),
              status::Good);
    ASSERT_EQ(out.size(), 1u);
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of 300 KB.
    EXPECT_TRUE(*out[0].scalarValue<TypeId::String>() == "echo:" + big);
}

TEST_F(ClientOnPeerServer, ChannelRenewedEveryTwoSecondsServesTenSeconds)
{
    startPeer();
    ClientConfig config = clientConfigDefault();
    config.timeoutMs = 3000;
    config.secureChannelLifetimeMs = 2667;  // renewed at 75 %, every 2 s
    // Declared before the client because the logger refers to it and may still be called while the
    // client is being destroyed.
    int renewals = 0;
    config.logger = [&](LogLevel, LogCategory category, const std::string& text) {
        // Renewals are recognised by the word "renewed" in the client's SecureChannel log texts;
        // rewording that message makes this count drop to zero.
        if (category == LogCategory::SecureChannel && text.find("renewed") != std::string::npos) ++renewals;
    };
    Client client(config);
    ASSERT_EQ(client.connectUsername(url, "user1", "quimbelt"), status::Good) << client.lastError();
    auto start = std::chrono::steady_clock::now();
    int reads = 0;
    // Each round reads once and then gives the client up to 100 ms of its own work, so reads fall
    // before, between and after the renewals. The count of successful reads is printed when one
    // fails.
    while (elapsedMs(start) < 10000) {
        Variant v;
        ASSERT_EQ(client.readValueAttribute(NodeId::string(nsVariable(), "d"), v), status::Good) << reads;
        ++reads;
        client.runAsync(100);
    }
    // 75 % of 2667 ms is about 2000 ms, which makes about five renewals in 10 s; one more or less
    // is allowed for timing.
    EXPECT_GE(renewals, 4);
    EXPECT_LE(renewals, 6);
    EXPECT_EQ(client.state(), ClientState::Session);
}

TEST_F(ClientOnPeerServer, EncryptedOnlyUserNamesGiveAClearError)
{
    startPeer({"--encrypted-only"});
    ClientConfig config = clientConfigDefault();
    config.logger = nullptr;
    Client client(config);
    StatusCode rc = client.connectUsername(url, "user1", "quimbelt");
    EXPECT_EQ(rc, status::BadSecurityPolicyRejected);
    EXPECT_NE(client.lastError().find("http://opcfoundation.org/UA/SecurityPolicy#"), std::string::npos)
        << client.lastError();
    // The error text may name the security policy but must not contain the password.
    EXPECT_EQ(client.lastError().find("quimbelt"), std::string::npos);
    EXPECT_EQ(client.state(), ClientState::Disconnected);
}

// A plain TEST without the fixture, so it also runs where the node packages are not installed.
TEST(ClientConnect, ClosedPortAndBadUrlsFailAtOnce)
{
    // A port that was free a moment ago: nothing listens there.
    platform::SocketError err;
    int port = 0;
    // Port 0 lets the system choose a free port, which comes back in port; closing the listener
    // leaves that number with nobody behind it.
    int fd = platform::tcpListen("127.0.0.1", 0, port, err);
    ASSERT_GE(fd, 0);
    platform::socketClose(fd);

    ClientConfig config = clientConfigDefault();
    config.logger = nullptr;
    // One client goes through all the cases, so each failed attempt must also leave it ready for
    // the next.
    Client client(config);
    struct Case { std::string url; StatusCode expected; };
    // In order: a port nobody listens on, a wrong scheme, a port above 65535 and an empty host.
    // The first fails at the connection, the others because of the URL.
    const Case cases[] = {
        {"opc.tcp://127.0.0.1:" + std::to_string(port), status::BadConnectionRejected},
        {"http://127.0.0.1:4840", status::BadTcpEndpointUrlInvalid},
        {"opc.tcp://127.0.0.1:99999", status::BadTcpEndpointUrlInvalid},
        {"opc.tcp://:4840", status::BadTcpEndpointUrlInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(client.connectUsername(c.url, "user1", "quimbelt"), c.expected);
        EXPECT_LT(elapsedMs(start), 1000);
        EXPECT_EQ(client.state(), ClientState::Disconnected);
        EXPECT_FALSE(client.lastError().empty());
    }
}

}  // namespace
