// The deck client's connections over an unlucky network: the TJ1 server deck (its launcher as a
// child on loopback) reached through a proxy that holds back one of its answers, drops the
// connection on the way, or never answers at all. A connect either makes a connection that works
// or fails with a message and leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "OPCUA_clientSupport.h"
#include "TESK_serverProcess.h"
#include "remote/ua/statusCodes.h"
#include "ua_fault_proxy.h"

#ifdef DECKLAUNCH_TJ1_OPCUA

using clienttest::ClientProbe;
using clienttest::kGood;
using uatest::FaultProxy;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class ClientFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start({DECKLAUNCH_TJ1_OPCUA, {"-v", "1", "-p", "{PORT}"}, {}, ""}))
            << server.standardOutput() << server.standardError();
        client.opcuaSetClientVerbosity(0);
    }

    // The connection works: a value read, a value written and RUN.
    void works(const std::string& id)
    {
        EXPECT_EQ(client.opcuaDeckGetValue(id, "XJ"), 4.0);
        EXPECT_EQ(client.opcuaDeckSetValue(id, "WFCMD", 0.6), kGood);
        EXPECT_EQ(client.opcuaDeckGetValue(id, "WFCMD"), 0.6);
        EXPECT_EQ(client.opcuaDeckDoRUN(id), kGood);
    }

    decktest::ServerProcess server;
    ClientProbe client;
};

// A connect whose sequence does not complete on the first connection (an answer held back 5 s,
// the connection dropped at the client's fifth message) tries again on a new one and makes a
// connection that works; the broken first one is closed, not kept.
TEST_F(ClientFaults, AConnectThatDoesNotCompleteTriesAgain)
{
    struct Case {
        const char* label;
        FaultProxy::Plan plan;
    };
    const Case cases[] = {
        {"an answer held back 5 s", {FaultProxy::Fault::Delay, 5, 5000, 1}},
        {"dropped at the fifth message", {FaultProxy::Fault::Drop, 5, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FaultProxy proxy(server.port(), c.plan);
        int rc = -1;
        const auto start = std::chrono::steady_clock::now();
        const std::string out = clienttest::stdoutOf([&] { rc = client.opcuaConnect(proxy.url(), false); });
        EXPECT_EQ(rc, kGood) << out;
        EXPECT_LT(secondsSince(start), 6.0);
        EXPECT_EQ(countOf(out, "Error: cannot read the namespaces of " + proxy.url()), 1u) << out;
        EXPECT_EQ(countOf(out, "Establishing connection to system finished OK.\n"), 1u) << out;
        EXPECT_EQ(proxy.accepted(), 2);
        EXPECT_EQ(proxy.open(), 1);
        works(proxy.url());
        EXPECT_EQ(client.liveSlots(), 1);
        client.opcuaDisconnectAll();
    }
}

// Where every connection breaks the same way, or the server accepts and never answers, the
// connect fails within the ten seconds its header states, with a message, and leaves no
// connection open and no live slot.
TEST_F(ClientFaults, AConnectThatNeverCompletesFailsWithinTenSeconds)
{
    struct Case {
        const char* label;
        FaultProxy::Plan plan;
        const char* message;
    };
    const Case cases[] = {
        {"every answer to the namespaces held back", {FaultProxy::Fault::Delay, 5, 5000, -1},
         "Error: cannot read the namespaces of "},
        {"a server that never answers", {FaultProxy::Fault::Silence, 0, 0, -1}, "No answer to HEL from "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FaultProxy proxy(server.port(), c.plan);
        int rc = kGood;
        const auto start = std::chrono::steady_clock::now();
        const std::string out = clienttest::stdoutOf([&] { rc = client.opcuaConnect(proxy.url(), false); });
        const double seconds = secondsSince(start);
        EXPECT_NE(rc, kGood);
        EXPECT_NE(rc, -1);
        EXPECT_GE(seconds, 9.0);
        EXPECT_LE(seconds, 11.0);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        const std::string nok = "Establishing connection to system finished NOK.\n";
        EXPECT_EQ(out.substr(out.size() - std::min(out.size(), nok.size())), nok);
        EXPECT_EQ(client.liveSlots(), 0);
        // The proxy sees the last attempt's close a moment later.
        for (int i = 0; i < 100 && proxy.open() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(proxy.open(), 0);
        EXPECT_EQ(client.opcuaDeckGetValue(proxy.url(), "XJ"), 0.0);
        EXPECT_EQ(client.opcuaDeckSetValue(proxy.url(), "WFCMD", 0.6), clienttest::kBadNotFound);
        client.opcuaDisconnectAll();
    }
}

// A connection dropped after it was made is replaced by the next connect with the same id, whether
// a call has seen the drop already or not; the calls then go to the new connection.
TEST_F(ClientFaults, AConnectAfterADropReplacesTheDeadConnection)
{
    FaultProxy proxy(server.port(), {});
    const std::string id = proxy.url();
    for (const bool seen : {true, false}) {
        SCOPED_TRACE(seen ? "a call saw the drop" : "no call saw the drop");
        ASSERT_EQ(client.opcuaConnect(id, false), kGood);
        works(id);
        proxy.dropAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (seen) {
            EXPECT_NE(client.opcuaDeckSetValue(id, "WFCMD", 0.7), kGood);
        }
        ASSERT_EQ(client.opcuaConnect(id, false), kGood);
        EXPECT_EQ(client.liveSlots(), 1);
        works(id);
        client.opcuaDisconnectAll();
    }
}

}  // namespace

#endif
