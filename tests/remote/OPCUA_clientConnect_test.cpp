// The deck client's connections: attempts, the registry of slots, logins and the loopback rule.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../core/TKI_environmentGuard.h"
#include "OPCUA_clientSupport.h"
#include "remote/ua/statusCodes.h"

using namespace clienttest;

namespace {

// The first line a connection prints. The tests compare whole texts, so `id` has to be the very
// text handed to opcuaConnect, path included.
std::string connecting(const std::string& id) { return "Establishing connection to system (id: " + id + ")\n"; }
const std::string kFinishedNok = "Establishing connection to system finished NOK.\n";

// Counts each place where `part` starts. The search resumes one character after the last hit, so
// overlapping hits count too: "aa" is found twice in "aaa".
std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Taken from the steady clock, so setting the wall clock during a run cannot move a measured time
// out of its bounds.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both login settings are unset before each test body runs, so a login in the developer's own
// environment cannot decide a result. A test that needs a setting makes it itself.
class ClientLogins : public ::testing::Test {
protected:
    ClientLogins() : env_({"ZELINT_OPCUA_LOGIN", "ZELINT_OPCUA_REMOTE_LOGIN"})
    {
        env_.set("ZELINT_OPCUA_LOGIN", nullptr);
        env_.set("ZELINT_OPCUA_REMOTE_LOGIN", nullptr);
    }
    // A null value unsets the variable. The tests call this before they build the client that is
    // to see the setting.
    void set(const char* name, const char* value) { env_.set(name, value); }
    // The tests that talk to a real server ask this first and skip without the peer. The refusal
    // tests need no server and run regardless.
    bool havePeer()
    {
        return uatest::peerAvailable();
    }

private:
    TestEnvironmentGuard env_;
};

}  // namespace

TEST_F(ClientLogins, AClosedPortTakesTenAttemptsAndLeavesNoLiveSlot)
{
    // A port held bound without a listener refuses every connection, and nothing else takes it.
    const int held = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(held, 0);
    sockaddr_in address;
    // Zeroing also leaves sin_port at 0, which makes bind pick a free port. The getsockname call
    // below then reads back which one it was.
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(held, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // The port is stored in network byte order, so it is converted before it goes into the id as
    // decimal text.
    const int port = ntohs(address.sin_port);
    const std::string id = "opc.tcp://127.0.0.1:" + std::to_string(port);
    ClientProbe client;
    int rc = kGood;
    const auto start = std::chrono::steady_clock::now();
    const std::string out = stdoutOf([&] { rc = client.opcuaConnect(id, false); });
    const double seconds = secondsSince(start);
    EXPECT_EQ(rc, static_cast<int>(ua::status::BadConnectionRejected));
    // A refusal on loopback comes at once, so the time is nearly all waiting. Ten attempts have
    // nine gaps, and about a second for each gives the lower bound of 9; the upper bound leaves 3
    // seconds for a slow machine.
    EXPECT_GE(seconds, 9.0);
    EXPECT_LE(seconds, 12.0);
    EXPECT_EQ(out.compare(0, connecting(id).size(), connecting(id)), 0) << out;
    EXPECT_EQ(out.substr(out.size() - kFinishedNok.size()), kFinishedNok);
    // The protocol layer says each refused attempt.
    EXPECT_EQ(count(out, "Cannot connect to " + id), 10u) << out;
    // A connection that failed after its attempts still leaves its slot in the registry, but with
    // an empty id. It therefore counts as a slot and not as a live one, and no later call can find
    // it by its id.
    EXPECT_EQ(client.slots(), 1);
    EXPECT_EQ(client.liveSlots(), 0);
    EXPECT_EQ(client.slot(0)->id, "");
    // With no live slot for the id, a disconnect is no error and a read answers 0. A caller cannot
    // tell that 0 from a node whose value is 0.
    EXPECT_EQ(client.opcuaDisconnect(id), 0);
    EXPECT_EQ(client.opcuaGetNodeValueI(id, "ns=4;s=XMODE"), 0);
    EXPECT_EQ(client.opcuaDisconnectAll(), 0);
    // Only now is the dead slot gone: releasing one id leaves the registry's size alone, and
    // disconnecting all empties it.
    EXPECT_EQ(client.slots(), 0);
    ::close(held);
}

// Calls name a connection by its id, and one id may stand in several slots. The first live slot in
// registry order answers; once it is released, the same id reaches the next. The server's view of
// the channels shows which slot was used.
TEST_F(ClientLogins, TwoConnectionsWithOneIdActOnTheFirstUntilItIsReleased)
{
    if (!havePeer()) GTEST_SKIP() << "node-opcua peer not installed (scripts/install-deps)";
    Mirror mirror;
    ASSERT_TRUE(mirror.ready()) << mirror.output();
    const std::string url = mirror.url();
    ClientProbe client;
    client.opcuaSetClientVerbosity(0);
    // A connection sends more than one kind of request, and the last one's channel stands for it.
    // An empty list gives -1 rather than a read past the end of the vector.
    const auto channelOf = [](const std::vector<clienttest::Request>& requests) {
        return requests.empty() ? -1 : requests.back().channel;
    };
    int rc = -1;
    const int first = channelOf(mirror.requestsDuring([&] { rc = client.opcuaConnect(url, false); }));
    ASSERT_EQ(rc, kGood);
    const int second = channelOf(mirror.requestsDuring([&] { rc = client.opcuaConnect(url, true); }));
    ASSERT_EQ(rc, kGood);
    // The steps below tell the two slots apart only by their channels, so equal numbers would make
    // them prove nothing.
    ASSERT_NE(first, second);
    EXPECT_EQ(client.slots(), 2);
    EXPECT_EQ(client.liveSlots(), 2);
    // The second argument of opcuaConnect is kept per slot: false for the first, true for the
    // second, although the id is the same.
    EXPECT_FALSE(client.slot(0)->suppressCommands);
    EXPECT_TRUE(client.slot(1)->suppressCommands);
    for (int i = 0; i < 2; ++i) {
        const t_opcuaClient* slot = client.slot(i);
        // Each slot holds its own namespace indexes. The third, nsVariable, is 4, and that is why
        // the reads below arrive at the server as ns=4;s=WFCMD.
        EXPECT_EQ(std::vector<int>({slot->nsObject, slot->nsInformation, slot->nsVariable, slot->nsMethod,
                                    slot->nsCommand, slot->nsParameter, slot->nsDiagnosis}),
                  std::vector<int>({2, 3, 4, 5, 6, 7, 8}));
    }

    struct Step {
        const char* label;
        std::function<void()> call;
        int channel;  // of every request, -1 for none
        const char* last;
    };
    // The order matters, as each step starts from what the one before left. After "release the
    // first" the same url means the second slot, and after "release the second" it means none.
    const std::vector<Step> steps = {
        {"read on the first", [&] { client.opcuaDeckGetValue(url, "WFCMD"); }, first, "ReadRequest ns=4;s=WFCMD"},
        {"release the first", [&] { client.opcuaDisconnect(url); }, first, "CloseSessionRequest"},
        {"read on the second", [&] { client.opcuaDeckGetValue(url, "WFCMD"); }, second, "ReadRequest ns=4;s=WFCMD"},
        {"release the second", [&] { client.opcuaDisconnect(url); }, second, "CloseSessionRequest"},
        {"read on none", [&] { client.opcuaDeckGetValue(url, "WFCMD"); }, -1, ""},
        {"release none", [&] { client.opcuaDisconnect(url); }, -1, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        const std::vector<clienttest::Request> requests = mirror.requestsDuring(step.call);
        // Without a live slot the client must not send anything at all, so an empty list is the
        // whole check, and the code below may rely on a last request.
        if (step.channel < 0) {
            EXPECT_TRUE(requests.empty());
            continue;
        }
        ASSERT_FALSE(requests.empty());
        // Each request of the step has to use the expected channel, not just the last, so a call
        // that touched both connections would fail here.
        for (const clienttest::Request& r : requests) EXPECT_EQ(r.channel, step.channel) << r.text;
        EXPECT_EQ(requests.back().text, step.last);
    }
    EXPECT_EQ(client.liveSlots(), 0);
    EXPECT_EQ(client.slots(), 2);  // released slots stay until the registry is emptied
}

// Three connections are opened and the middle one is released, so disconnecting all has a dead
// slot between two live ones to pass over.
TEST_F(ClientLogins, DisconnectingAllSkipsReleasedSlotsAndEmptiesTheRegistry)
{
    if (!havePeer()) GTEST_SKIP() << "node-opcua peer not installed (scripts/install-deps)";
    Mirror mirror;
    ASSERT_TRUE(mirror.ready()) << mirror.output();
    // Two ids for one server: the path after the port names no other server.
    const std::vector<std::string> ids = {mirror.url(), mirror.url() + "/deck", mirror.url() + "/other"};
    // Held by pointer so that the client can be destroyed inside a recording further down, where
    // the server still listens.
    auto client = std::make_unique<ClientProbe>();
    client->opcuaSetClientVerbosity(0);
    for (const std::string& id : ids) ASSERT_EQ(client->opcuaConnect(id, false), kGood) << id;
    EXPECT_EQ(client->opcuaDisconnect(ids[1]), 0);
    std::vector<std::string> sent = mirror.textsDuring([&] { EXPECT_EQ(client->opcuaDisconnectAll(), 0); });
    // Two requests for three slots: the released one had its session closed before the recording
    // began and must not be closed again.
    EXPECT_EQ(sent, std::vector<std::string>({"CloseSessionRequest", "CloseSessionRequest"}));
    EXPECT_EQ(client->slots(), 0);
    // A new registry starts with one slot; destroying the client closes what is open.
    ASSERT_EQ(client->opcuaConnect(ids[2], false), kGood);
    EXPECT_EQ(client->slots(), 1);
    sent = mirror.textsDuring([&] { client.reset(); });
    EXPECT_EQ(sent, std::vector<std::string>({"CloseSessionRequest"}));
}

// One client connects with the right login, then with a wrong one. Both passwords have been in use
// by the end, so the search for them covers the text of a success as well as of a failure.
TEST_F(ClientLogins, AWrongLoginReturnsItsStatusAndNoPasswordIsWritten)
{
    if (!havePeer()) GTEST_SKIP() << "node-opcua peer not installed (scripts/install-deps)";
    const std::string password = "Pw-7f3a9c-Secret";
    const std::string wrong = "Wrong-Pw-91d2";
    set("ZELINT_OPCUA_LOGIN", ("tester:" + password).c_str());
    Mirror mirror({"--login=tester:" + password}, "tester:" + password);
    ASSERT_TRUE(mirror.ready()) << mirror.output();
    const std::string url = mirror.url();

    ClientProbe client;
    EXPECT_EQ(client.user(), "tester");
    // stdoutOf collects standard output only. Standard error is captured around it, so that it
    // covers the same calls.
    testing::internal::CaptureStderr();
    const std::string out = stdoutOf([&] {
        EXPECT_EQ(client.opcuaConnect(url, false), kGood);
        client.opcuaDeckGetValue(url, "WFCMD");
        // Sets the login for connections made from here on. The first one stays open in its slot,
        // although the next attempt uses the same url.
        client.opcuaSetLogin("tester", wrong);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(client.opcuaConnect(url, false), static_cast<int>(ua::status::BadUserAccessDenied));
        // A refused login is tried again just as a refused port is, so it too takes at least the
        // nine seconds, and the status returned is the server's own.
        EXPECT_GE(secondsSince(start), 9.0);
        client.opcuaDisconnectAll();
    });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(out, "Establishing connection to system finished OK.\n"), 1u) << out;
    // The repeated attempts share one closing line: a single NOK for the whole call, next to the
    // single OK of the first connection.
    EXPECT_EQ(count(out, kFinishedNok), 1u) << out;
    for (const std::string& secret : {password, wrong}) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(out.find(secret), std::string::npos) << out;
        EXPECT_EQ(err.find(secret), std::string::npos) << err;
        EXPECT_EQ(mirror.output().find(secret), std::string::npos);
    }
}

TEST_F(ClientLogins, TheLoginGoesOnlyToThisMachineUnlessTheSettingAllowsMore)
{
    struct Case {
        const char* label;
        const char* remoteSetting;  // null: unset
        const char* id;
        std::string message;  // between the two connection lines
    };
    const std::string refusedSetting =
        "Error: setting ZELINT_OPCUA_REMOTE_LOGIN is not valid. It is 1 (the login may go to other hosts) or 0\n";
    const auto refusedHost = [](const std::string& host) {
        return "Error: the OPC UA login is sent in clear only to this machine, not to " + host +
               " (ZELINT_OPCUA_REMOTE_LOGIN=1 allows it).\n";
    };
    const Case cases[] = {
        {"another address", nullptr, "opc.tcp://10.1.2.3:16750", refusedHost("10.1.2.3")},
        {"a host name", nullptr, "opc.tcp://deck.example.invalid:16750/deck", refusedHost("deck.example.invalid")},
        {"a short loopback form", nullptr, "opc.tcp://127.1:16750", refusedHost("127.1")},
        {"an octal loopback form", nullptr, "opc.tcp://0177.0.0.1:16750", refusedHost("0177.0.0.1")},
        {"the setting at 0", "0", "opc.tcp://10.1.2.3:16750", refusedHost("10.1.2.3")},
        {"the setting empty", "", "opc.tcp://10.1.2.3:16750", refusedHost("10.1.2.3")},
        {"the setting invalid", "yes", "opc.tcp://10.1.2.3:16750", refusedSetting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        set("ZELINT_OPCUA_REMOTE_LOGIN", c.remoteSetting);
        ClientProbe client;
        int rc = kGood;
        const auto start = std::chrono::steady_clock::now();
        const std::string out = stdoutOf([&] { rc = client.opcuaConnect(c.id, false); });
        // Far below the nine seconds of a failed connection: the refusal comes before the first
        // attempt, so the login has not left the machine.
        EXPECT_LT(secondsSince(start), 0.5);
        EXPECT_EQ(rc, kBadNotFound);
        EXPECT_EQ(out, connecting(c.id) + c.message + kFinishedNok);
        // Unlike a port that refuses, a login that is refused here leaves no slot behind.
        EXPECT_EQ(client.slots(), 0);
    }
    // A login setting that is no "user:password" is refused until model code sets a login.
    set("ZELINT_OPCUA_REMOTE_LOGIN", nullptr);
    set("ZELINT_OPCUA_LOGIN", "user-without-password");
    ClientProbe client;
    int rc = kGood;
    // A loopback address, so the host rule cannot be what refuses this connection; the malformed
    // login setting is.
    const std::string id = "opc.tcp://127.0.0.1:16750";
    const std::string out = stdoutOf([&] { rc = client.opcuaConnect(id, false); });
    EXPECT_EQ(rc, kBadNotFound);
    EXPECT_EQ(out, connecting(id) + "Error: setting ZELINT_OPCUA_LOGIN is not valid. It is user:password\n" +
                       kFinishedNok);
    EXPECT_EQ(client.slots(), 0);
    // Nothing of the malformed setting is kept as a user name.
    EXPECT_EQ(client.user(), "");
}

// With the setting at 1 the same kind of id connects, and the user is told the login travels in
// clear.
TEST_F(ClientLogins, TheSettingLetsTheLoginGoToAnotherHostWithOneWarning)
{
    if (!havePeer()) GTEST_SKIP() << "node-opcua peer not installed (scripts/install-deps)";
    Mirror mirror;
    ASSERT_TRUE(mirror.ready()) << mirror.output();
    set("ZELINT_OPCUA_REMOTE_LOGIN", "1");
    // 0.0.0.0 reaches this machine, but by a text that is no loopback name.
    const std::string url = "opc.tcp://0.0.0.0:" + mirror.url().substr(mirror.url().rfind(':') + 1);
    ClientProbe client;
    // Two connections by one client, since the warning is expected once for both and not once for
    // each.
    const std::string out = stdoutOf([&] {
        EXPECT_EQ(client.opcuaConnect(url, false), kGood);
        EXPECT_EQ(client.opcuaConnect(url, false), kGood);
    });
    const std::string warning =
        "Warning: the OPC UA login of user user1 is sent in clear to 0.0.0.0 (ZELINT_OPCUA_REMOTE_LOGIN=1).\n";
    EXPECT_EQ(count(out, warning), 1u) << out;
    EXPECT_EQ(out.find("quimbelt"), std::string::npos);
    EXPECT_EQ(client.liveSlots(), 2);
}

// The level starts at 1 and is stored as given, so -3 comes back as -3 and is not cut to a range.
// A null pointer answers kBadNotFound and leaves the level as it was.
TEST(ClientVerbosity, ANullPointerIsRefusedAndChangesNothing)
{
    ClientProbe client;
    // Starts at a number that is not the default, so reading 1 proves that the call wrote it.
    int value = 5;
    EXPECT_EQ(client.opcuaGetClientVerbosity(&value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(client.opcuaSetClientVerbosity(-3), 0);
    EXPECT_EQ(client.opcuaGetClientVerbosity(nullptr), kBadNotFound);
    EXPECT_EQ(client.opcuaGetClientVerbosity(&value), 0);
    EXPECT_EQ(value, -3);
}
