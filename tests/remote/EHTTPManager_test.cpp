// The HTTP client against a recording server (tests/remote/peer/http_server.js, node's own net
// module) on 127.0.0.1: the request bytes as they arrive, replies split, cut, refused and timed
// out; and against a hostile server (tests/remote/peer/hostile_http_server.py) whose replies end
// without the connection ending, never end, or end short of their length.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "peer_process.h"
#include "platform/sockets.h"
#include "remote/EHTTPManager.h"
#include "remote/HTTP_exchange.h"
#include "test_support.h"

namespace {

std::string fromHex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// A test HTTP server of tests/remote/peer on an ephemeral port, which logs each connection it
// accepts as "ACCEPT" (and the hostile one each end as "CLOSED").
class PeerServer {
public:
    PeerServer(const std::string& script, const std::vector<std::string>& args) : peer_(script, args)
    {
        port_ = peer_.waitForLine("PORT ", 20000);
    }
    bool running() const { return !port_.empty(); }
    const std::string& port() const { return port_; }
    // How often the line was logged so far, after a short wait for late ones.
    std::size_t logged(const std::string& line)
    {
        peer_.poll(200);
        return static_cast<std::size_t>(std::count(peer_.lines().begin(), peer_.lines().end(), line));
    }

protected:
    uatest::PeerProcess peer_;
    std::string port_;
};

// One recording server, answering every connection with the reply kind given.
class RecordingServer : public PeerServer {
public:
    explicit RecordingServer(const std::string& reply) : PeerServer("http_server.js", {"--reply=" + reply}) {}
    // The bytes of the n-th request (0-based), waiting for it; "" when none came.
    std::string request(std::size_t n = 0) { return nth("REQUEST ", n); }
    std::string sent(std::size_t n = 0) { return nth("SENT ", n); }
    // Connections accepted so far.
    std::size_t accepted() { return logged("ACCEPT"); }

private:
    std::string nth(const std::string& prefix, std::size_t n)
    {
        for (int tries = 0; tries < 200; ++tries) {
            std::size_t seen = 0;
            for (const std::string& line : peer_.lines())
                if (line.compare(0, prefix.size(), prefix) == 0 && seen++ == n)
                    return fromHex(line.substr(prefix.size()));
            peer_.poll(50);
        }
        return std::string();
    }
};

class HttpClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!uatest::nodeAvailable()) GTEST_SKIP() << "node is not installed";
    }
    std::unique_ptr<RecordingServer> start(const std::string& reply)
    {
        auto server = std::make_unique<RecordingServer>(reply);
        EXPECT_TRUE(server->running()) << "the recording server did not start";
        return server;
    }

    // The outputs start with texts of their own, so that an untouched output shows.
    std::string head = "old head";
    std::string json = "old json";
};

const std::string sampleHead = "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n";

TEST_F(HttpClient, RequestIsWrittenByteForByteAndTheSampleReplySplits)
{
    auto server = start("sample");
    if (!server->running()) return;
    EHTTPManager manager(nullptr);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(manager.sendRequestToDeck("127.0.0.1", server->port(), "deck", "{\"a\":\"b\"}", &head, &json));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(server->request(),
              "POST / HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: 9\r\n\r\n"
              "{\"a\":\"b\"}");
    EXPECT_EQ(head, sampleHead);
    EXPECT_EQ(json, "{\"status\":\"true\"}");
}

TEST_F(HttpClient, BodyEndsAtItsFirstNulAndAnEmptyBodyIsSent)
{
    struct Case {
        std::string body, sentBody;
    };
    const std::vector<Case> cases = {
        {std::string("{\"a\":1}\0tail", 12), "{\"a\":1}"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentBody);
        auto server = start("sample");
        if (!server->running()) return;
        EHTTPManager manager(nullptr);
        EXPECT_TRUE(manager.sendRequestToDeck("127.0.0.1", server->port(), "x", c.body, &head, &json));
        EXPECT_EQ(server->request(), "POST / HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                     "Content-Length: " + std::to_string(c.sentBody.size()) + "\r\n\r\n" + c.sentBody);
    }
}

TEST_F(HttpClient, HostStartingWithNulBecomesLocalhost)
{
    auto server = start("sample");
    if (!server->running()) return;
    EHTTPManager manager(nullptr);
    EXPECT_TRUE(manager.sendRequestToDeck(std::string("\0ignored", 8), server->port(), "x", "{}", &head, &json));
    EXPECT_EQ(server->request().substr(0, 34), "POST / HTTP/1.0\r\nHost: localhost\r\n");
}

TEST_F(HttpClient, ReplyInTenPiecesArrivesWhole)
{
    auto server = start("pieces");
    if (!server->running()) return;
    EHTTPManager manager(nullptr);
    ASSERT_TRUE(manager.sendRequestToDeck("127.0.0.1", server->port(), "x", "{}", &head, &json));
    const std::string sent = server->sent();
    ASSERT_EQ(sent.size(), 50000u);
    EXPECT_EQ(head, sampleHead);
    EXPECT_EQ(head + json, sent);
    EXPECT_EQ(json.back(), '}');
}

TEST_F(HttpClient, LongReplyIsCutAtTheLimit)
{
    auto server = start("large");
    if (!server->running()) return;
    EHTTPManager manager(nullptr);
    ASSERT_TRUE(manager.sendRequestToDeck("127.0.0.1", server->port(), "x", "{}", &head, &json));
    const std::string sent = server->sent();
    ASSERT_EQ(sent.size(), 150000u);
    EXPECT_EQ(head + json, sent.substr(0, 99999));
    EXPECT_EQ(head, sampleHead);
}

TEST_F(HttpClient, ReplyWithoutBraceLeavesBothOutputs)
{
    auto server = start("nobrace");
    if (!server->running()) return;
    EHTTPManager manager(nullptr);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(manager.sendRequestToDeck("127.0.0.1", server->port(), "x", "{}", &head, &json));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(server->accepted(), 1u);
    EXPECT_EQ(head, "old head");
    EXPECT_EQ(json, "old json");
}

TEST_F(HttpClient, LargeBodyIsSentWhole)
{
    auto server = start("sample");
    if (!server->running()) return;
    const std::string body = "{\"data\":\"" + std::string(8 << 20, 'x') + "\"}";
    EHTTPManager manager(nullptr);
    EXPECT_TRUE(manager.sendRequestToDeck("127.0.0.1", server->port(), "x", body, &head, &json));
    const std::string request = server->request();
    const std::string start = "POST / HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                              "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    ASSERT_EQ(request.size(), start.size() + body.size());
    EXPECT_TRUE(request == start + body);
}

TEST(HttpClientOffline, ClosedPortIsReportedWithTheSystemError)
{
    // A port that was just free: nothing listens there any more.
    platform::SocketError err;
    int bound = 0;
    const int listener = platform::tcpListen("127.0.0.1", 0, bound, err);
    ASSERT_GE(listener, 0) << err.text();
    platform::socketClose(listener);

    EHTTPManager manager(nullptr);
    std::string head = "old head", json = "old json";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(manager.sendRequestToDeck("127.0.0.1", std::to_string(bound), "x", "{}", &head, &json));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "connect failed with error code : 111");
    EXPECT_EQ(head, "old head");
    EXPECT_EQ(json, "old json");
}

TEST_F(HttpClient, RefusedCallsSendNothingAndLeaveTheOutputs)
{
    auto server = start("sample");
    if (!server->running()) return;
    const std::string port = server->port();
    struct Case {
        const char* name;
        std::string host, port, third;
        bool nullHead, nullJson;
        std::string output;
    };
    const std::vector<Case> cases = {
        {"empty host", "", port, "x", false, false, ""},
        {"empty port", "127.0.0.1", "", "x", false, false, ""},
        {"empty third text", "127.0.0.1", port, "", false, false, ""},
        {"null head", "127.0.0.1", port, "x", true, false, ""},
        {"null json", "127.0.0.1", port, "x", false, true, ""},
        {"host with a header line", "127.0.0.1\r\nX-Injected: 1", port, "x", false, false, "gethostbyname failed\n"},
        {"host with a line feed", "127.0.0.1\n", port, "x", false, false, "gethostbyname failed\n"},
        {"host with a blank", "127.0.0.1 ", port, "x", false, false, "gethostbyname failed\n"},
        {"host with a tab", "127.0.0.1\t", port, "x", false, false, "gethostbyname failed\n"},
        {"host with a NUL inside", std::string("127.0.0.1\0x", 11), port, "x", false, false, "gethostbyname failed\n"},
    };
    EHTTPManager manager(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        head = "old head";
        json = "old json";
        testing::internal::CaptureStdout();
        EXPECT_FALSE(manager.sendRequestToDeck(c.host, c.port, c.third, "{}", c.nullHead ? nullptr : &head,
                                               c.nullJson ? nullptr : &json));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
        EXPECT_EQ(head, "old head");
        EXPECT_EQ(json, "old json");
    }
    EXPECT_EQ(server->accepted(), 0u);
    // The server was there all along: a proper call reaches it.
    EXPECT_TRUE(manager.sendRequestToDeck("127.0.0.1", port, "x", "{}", &head, &json));
    EXPECT_EQ(server->accepted(), 1u);
}

TEST(HttpPortText, DecimalValueWithDefaultAndSixteenBits)
{
    struct Case {
        const char* text;
        unsigned short port;
    };
    const Case cases[] = {
        {"0", 80}, {"abc", 80}, {"-8080", 80}, {"70000", 4464}, {"8080", 8080},
        {" 8081", 8081}, {"8082abc", 8082}, {"65535", 65535}, {"1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(http::portNumber(c.text), c.port);
    }
}

TEST_F(HttpClient, PortTextWrapsToSixteenBits)
{
    auto server = start("sample");
    if (!server->running()) return;
    EHTTPManager manager(nullptr);
    const std::string wrapped = std::to_string(std::stoi(server->port()) + 65536);
    EXPECT_TRUE(manager.sendRequestToDeck("127.0.0.1", wrapped, "x", "{}", &head, &json));
    EXPECT_EQ(json, "{\"status\":\"true\"}");
}

TEST_F(HttpClient, SilentServerEndsTheRequestAfterTheIdleTime)
{
    auto server = start("silent");
    if (!server->running()) return;
    http::Timeouts timeouts;
    timeouts.idleMs = 300;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(http::sendRequest("127.0.0.1", server->port(), "x", "{}", &head, &json, timeouts));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "recv failed with error code : 110");
    EXPECT_FALSE(server->request().empty()) << "the request was not sent before the wait";
    EXPECT_EQ(head, "old head");
    EXPECT_EQ(json, "old json");
}

TEST(HttpReplySplit, HeadBeforeTheFirstBraceJsonThroughTheLast)
{
    struct Case {
        const char* reply;
        bool ok;
        const char* head;
        const char* json;
    };
    const Case cases[] = {
        {"H\r\n\r\n{\"a\":{\"b\":\"c\"}}\r\n\r\n", true, "H\r\n\r\n", "{\"a\":{\"b\":\"c\"}}"},
        {"H\r\n\r\n{\"a\":\"b\"", true, "H\r\n\r\n", "{\"a\":\"b\""},
        {"}H{x", true, "}H", "{x"},
        {"{}", true, "", "{}"},
        {"H\r\n\r\nno object", false, "kept", "kept"},
        {"", false, "kept", "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        std::string head = "kept", json = "kept";
        EXPECT_EQ(http::splitReply(c.reply, head, json), c.ok);
        EXPECT_EQ(head, c.head);
        EXPECT_EQ(json, c.json);
    }
}

// One hostile server, answering every connection in the mode given.
class HostileServer : public PeerServer {
public:
    explicit HostileServer(const std::vector<std::string>& args) : PeerServer("hostile_http_server.py", args) {}
    // True once the server saw `count` connections end, waiting up to 5 s.
    bool closedConnections(std::size_t count)
    {
        for (int tries = 0; tries < 25; ++tries)
            if (logged("CLOSED") >= count) return true;
        return false;
    }
};

// Each row is one way of framing a reply: the reply must be taken as soon as it is whole (the
// server keeps the connection open), or fail as soon as it cannot be whole. The idle time is short,
// so that a client that waits for the close fails the row instead of holding the test.
TEST(HttpHostileServer, RepliesEndByTheirFramingNotByTheClose)
{
    if (!testsupport::haveProgram(testsupport::debianPython()))
        GTEST_SKIP() << testsupport::debianPython() << " is not installed";
    const std::string object = "{\"status\":\"true\",\"values\":[1.5,2.5]}";
    struct Case {
        const char* mode;
        bool ok;
        std::string head;    // "" when the call fails
        std::string output;  // on standard output
    };
    const std::vector<Case> cases = {
        {"keepalive", true,
         "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 36\r\nConnection: keep-alive\r\n\r\n", ""},
        // Bytes after the Content-Length ones belong to no reply.
        {"excess", true, "HTTP/1.1 200 OK\r\nContent-Length: 36\r\n\r\n", ""},
        // The chunks' data joined, without their size lines.
        {"chunked", true, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n", ""},
        // The server closes after 36 of 100 bytes: no truncated success.
        {"short", false, "", "recv failed with error code : 71"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        HostileServer server({std::string("--mode=") + c.mode});
        ASSERT_TRUE(server.running());
        http::Timeouts timeouts;
        timeouts.idleMs = 3000;
        std::string head = "old head", json = "old json";
        testing::internal::CaptureStdout();
        EXPECT_EQ(http::sendRequest("127.0.0.1", server.port(), "x", "{}", &head, &json, timeouts), c.ok);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
        EXPECT_EQ(head, c.ok ? c.head : "old head");
        EXPECT_EQ(json, c.ok ? object : "old json");
        // The client let its connection go: the server, which would hold it open, saw it end.
        EXPECT_TRUE(server.closedConnections(1));
        EXPECT_EQ(server.logged("ACCEPT"), 1u);
    }
}

// A server that sends a byte now and then, never idle for long, is cut off when the whole
// exchange has taken its time: with a limit of 1.5 s here (60 s by default).
TEST(HttpHostileServer, TrickleEndsAtTheOverallDeadline)
{
    if (!testsupport::haveProgram(testsupport::debianPython()))
        GTEST_SKIP() << testsupport::debianPython() << " is not installed";
    HostileServer server({"--mode=trickle", "--interval=100"});
    ASSERT_TRUE(server.running());
    http::Timeouts timeouts;
    timeouts.idleMs = 1000;
    timeouts.totalMs = 1500;
    std::string head = "old head", json = "old json";
    const auto started = std::chrono::steady_clock::now();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(http::sendRequest("127.0.0.1", server.port(), "x", "{}", &head, &json, timeouts));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "recv failed with error code : 110");
    // Generous: the server trickles for a minute before it gives up itself.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_EQ(head, "old head");
    EXPECT_EQ(json, "old json");
    // The next byte the server trickles finds the connection closed.
    EXPECT_TRUE(server.closedConnections(1));
}

}  // namespace
