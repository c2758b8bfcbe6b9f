// A node-opcua client (tests/remote/peer/client.js) on our OPC UA server: the server runs in this
// thread while the peer's scenario runs; the peer prints its findings as RESULT lines.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "peer_process.h"
#include "ua_test_server.h"

using namespace ua;

namespace {

class PeerClientOnOurServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!uatest::peerAvailable()) GTEST_SKIP() << "node-opcua peer not installed";
    }

    // Runs one scenario of client.js against the server; the RESULT lines by name.
    void runScenario(uatest::TestServer& s, const std::string& scenario, const std::vector<std::string>& extra = {})
    {
        results.clear();
        std::vector<std::string> args{s.url, scenario};
        args.insert(args.end(), extra.begin(), extra.end());
        uatest::PeerProcess peer("client.js", args);
        ASSERT_TRUE(peer.started());
        auto start = std::chrono::steady_clock::now();
        while (!peer.finished() && std::chrono::steady_clock::now() - start < std::chrono::seconds(50)) {
            s.server->runIterate(5);
            peer.poll(0);
        }
        peer.poll(0);
        output = peer.allOutput();
        EXPECT_EQ(peer.exitCode(), 0) << output;
        for (const std::string& line : peer.lines()) {
            if (line.compare(0, 7, "RESULT ") != 0) continue;
            std::size_t nameStart = line.find("\"name\":\"") + 8;
            std::size_t nameEnd = line.find('"', nameStart);
            std::size_t valueStart = line.find("\"value\":", nameEnd) + 8;
            results[line.substr(nameStart, nameEnd - nameStart)] = line.substr(valueStart, line.size() - valueStart - 1);
        }
    }

    // The JSON text of a result ("" when the peer did not print it).
    std::string result(const std::string& name) const
    {
        auto it = results.find(name);
        return it == results.end() ? std::string() : it->second;
    }

    std::map<std::string, std::string> results;
    std::string output;
};

TEST_F(PeerClientOnOurServer, BrowseReadWriteAndCall)
{
    uatest::TestServer s;
    ASSERT_EQ(s.start(), status::Good);
    runScenario(s, "basics");

    EXPECT_EQ(result("namespaces"),
              "[\"http://opcfoundation.org/UA/\",\"urn:zelint:ua:server\",\"namespace_test\",\"namespace_test_methods\"]");
    // Objects holds the Server object and the two folders, whole and one reference per call.
    EXPECT_EQ(result("objects"), "[\"Server\",\"2:server_variables\",\"2:server_methods\"]");
    EXPECT_EQ(result("objectsOneByOne"),
              "{\"names\":[\"Server\",\"2:server_variables\",\"2:server_methods\"],\"counts\":[1,1,1]}");
    EXPECT_EQ(result("releasedContinuation"), "[\"Good\",\"BadContinuationPointInvalid\"]");
    // Without a reference type every reference comes, the type definition too.
    EXPECT_EQ(result("variables"), "[\"BaseObjectType\",\"REAL\",\"REAL2\",\"INTEGER\",\"STRING\",\"READONLY\"]");

    // Writes: accepted types reach the node; a read-only node and a wrong type are refused before
    // the callback, an unknown node is reported as such.
    EXPECT_EQ(result("writes"),
              "{\"d\":\"Good\",\"i\":\"Good\",\"s\":\"Good\",\"dFromInt\":\"Good\",\"readOnly\":\"BadNotWritable\","
              "\"wrongType\":\"BadTypeMismatch\",\"wrongTypeDouble\":\"BadTypeMismatch\",\"unknown\":\"BadNodeIdUnknown\"}");
    EXPECT_EQ(s.real.real, 2.5);
    EXPECT_EQ(s.integer.integer, -42);
    EXPECT_EQ(s.text.text, "from peer");
    EXPECT_EQ(s.real2.real, 5.0);
    EXPECT_EQ(s.readOnly.real, 9.5);
    std::string reads = result("reads");
    EXPECT_NE(reads.find("\"d\":{\"status\":\"Good\",\"type\":\"Double\",\"value\":2.5}"), std::string::npos) << reads;
    EXPECT_NE(reads.find("\"i\":{\"status\":\"Good\",\"type\":\"Int32\",\"value\":-42}"), std::string::npos) << reads;
    EXPECT_NE(reads.find("\"s\":{\"status\":\"Good\",\"type\":\"String\",\"value\":\"from peer\"}"), std::string::npos)
        << reads;
    EXPECT_NE(reads.find("\"dFromInt\":{\"status\":\"Good\",\"type\":\"Double\",\"value\":5}"), std::string::npos) << reads;
    EXPECT_NE(reads.find("\"readOnly\":{\"status\":\"Good\",\"type\":\"Double\",\"value\":9.5}"), std::string::npos) << reads;
    EXPECT_NE(reads.find("\"unknown\":{\"status\":\"BadNodeIdUnknown\""), std::string::npos) << reads;

    EXPECT_EQ(result("call"), "{\"status\":\"Good\",\"out\":[\"echo:ping\"]}");
    EXPECT_EQ(result("badCall"), "{\"status\":\"BadInvalidArgument\",\"inputs\":[\"BadTypeMismatch\"]}");
    EXPECT_EQ(s.methodCalls, 1);
    EXPECT_EQ(result("arguments"), "{\"in\":[[\"MyInput\",\"ns=0;i=12\",-1]],\"out\":[[\"MyOutput\",\"ns=0;i=12\",-1]]}");
    EXPECT_EQ(result("translate"), "{\"status\":\"Good\",\"targets\":[\"ns=2;s=server_variables\"]}");
}

TEST_F(PeerClientOnOurServer, LoginsAndUnsupportedServices)
{
    {
        uatest::TestServer s(false);
        ASSERT_EQ(s.start(), status::Good);
        runScenario(s, "logins");
        EXPECT_EQ(result("wrongPassword"), "\"BadUserAccessDenied\"") << output;
        EXPECT_EQ(result("unknownUser"), "\"BadUserAccessDenied\"");
        // The endpoint offers no anonymous login, so the peer does not even try.
        EXPECT_NE(result("anonymous").find("ANONYMOUS"), std::string::npos) << result("anonymous");
        EXPECT_EQ(result("good"), "\"Good\"");
        runScenario(s, "unsupported");
        EXPECT_EQ(result("subscription"), "\"BadServiceUnsupported\"") << output;
    }
    {
        uatest::TestServer s(true);
        ASSERT_EQ(s.start(), status::Good);
        runScenario(s, "logins");
        EXPECT_EQ(result("anonymous"), "\"Good\"") << output;
        EXPECT_EQ(result("wrongPassword"), "\"BadUserAccessDenied\"");
    }
}

TEST_F(PeerClientOnOurServer, LargeStringThroughCall)
{
    uatest::TestServer s;
    ASSERT_EQ(s.start(), status::Good);
    runScenario(s, "bigstring", {"--size=307200"});
    EXPECT_EQ(result("bigstring"), "{\"status\":\"Good\",\"length\":307205,\"same\":true}") << output;
}

TEST_F(PeerClientOnOurServer, ChannelRenewedEveryTwoSecondsServesTenSeconds)
{
    uatest::TestServer s;
    ASSERT_EQ(s.start(), status::Good);
    runScenario(s, "renew", {"--lifetime=2667"});
    std::string renew = result("renew");
    ASSERT_FALSE(renew.empty()) << output;
    EXPECT_NE(renew.find("\"failures\":0"), std::string::npos) << renew;
    int renewals = std::stoi(renew.substr(renew.find("\"renewals\":") + 11));
    EXPECT_GE(renewals, 4) << renew;
    EXPECT_LE(renewals, 6) << renew;
}

}  // namespace
