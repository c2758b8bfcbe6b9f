// What the TJ1 server deck (its launcher as a child on loopback) writes to its log at each level
// while a client logs in, reads and calls methods beside a peer whose login is refused, and how
// it fares when the process runs out of file descriptors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TESK_serverProcess.h"
#include "remote/ua/client.h"
#include "test_support.h"
#include "ua_raw_connection.h"

#ifdef DECKLAUNCH_TJ1_OPCUA

using uatest::RawConnection;

namespace {

const ua::NodeId kXJ = ua::NodeId::string(4, "XJ");
const ua::NodeId kMethods = ua::NodeId::string(2, "server_methods");

std::unique_ptr<ua::Client> quietClient()
{
    ua::ClientConfig config = ua::clientConfigDefault();
    config.logger = nullptr;
    config.timeoutMs = 5000;
    return std::make_unique<ua::Client>(config);
}

// The log lines of the server's standard output (they begin with the time in brackets).
std::vector<std::string> logLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.size() > 1 && line[0] == '[' && line[1] >= '0' && line[1] <= '9') lines.push_back(line);
    return lines;
}

std::size_t countOf(const std::vector<std::string>& lines, const std::string& part)
{
    std::size_t n = 0;
    for (const std::string& line : lines) n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
}

// Level 0 writes the start-up's line only; 1 the channels, sessions, refused logins, methods and
// the stop; 2 also every node value read or written.
TEST(DeckServerLog, EachLevelWritesWhatItSays)
{
    struct Case {
        const char* level;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    const std::vector<Case> cases = {
        {"0", {"listening on opc.tcp://"},
         {"Secure channel", "Session", "Login refused", "GETBUS", "Node read", "received SIGTERM"}},
        {"1", {"listening on opc.tcp://", "Secure channel", "Session", "Login refused", "GETBUS begins", "RUN ends",
               "received SIGTERM"},
         {"Node read", "Node written"}},
        {"2", {"Secure channel", "Login refused", "GETBUS begins", "Node read XJ: 4", "Node written WFCMD: 0.5"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("-v ") + c.level);
        decktest::ServerProcess server;
        ASSERT_TRUE(server.start({DECKLAUNCH_TJ1_OPCUA, {"-v", c.level, "-p", "{PORT}"}, {}, ""}))
            << server.standardOutput() << server.standardError();
        auto client = quietClient();
        ASSERT_EQ(client->connectUsername(server.url(), "user1", "quimbelt"), ua::status::Good);
        ua::Variant xj;
        EXPECT_EQ(client->readValueAttribute(kXJ, xj), ua::status::Good);
        EXPECT_EQ(client->writeValueAttribute(ua::NodeId::string(4, "WFCMD"), ua::Variant::scalar<ua::TypeId::Double>(0.5)),
                  ua::status::Good);
        for (const char* method : {"method_getbus", "method_run"}) {
            std::vector<ua::Variant> output;
            EXPECT_EQ(client->call(kMethods, ua::NodeId::string(5, method), {ua::Variant::scalar<ua::TypeId::String>("R;XJ")},
                                   output),
                      ua::status::Good);
        }
        RawConnection raw(server.url());
        EXPECT_EQ(raw.loginAnew("user1", "wrong-pw"), ua::status::BadUserAccessDenied);
        client->disconnect();
        ASSERT_TRUE(server.stop());
        const std::vector<std::string> lines = logLines(server.standardOutput());
        for (const char* part : c.present) EXPECT_GT(countOf(lines, part), 0u) << part << "\n" << server.standardOutput();
        for (const char* part : c.absent) EXPECT_EQ(countOf(lines, part), 0u) << part << "\n" << server.standardOutput();
        if (std::string(c.level) == "0") {
            EXPECT_EQ(lines.size(), 1u) << server.standardOutput();
        }
    }
}

// The CPU time the process has used so far, in seconds.
double cpuSeconds(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::atof(field.c_str());
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// With its file descriptors used up by peers, the server cannot accept more: it says so once and
// tries again every 100 ms instead of spinning, and serves a client once the peers have gone.
TEST(DeckServerLog, AnAcceptThatFailsIsLoggedOnceAndWaitedFor)
{
    const std::string limited =
        "import os, resource, sys\n"
        "resource.setrlimit(resource.RLIMIT_NOFILE, (40, 40))\n"
        "os.execv(sys.argv[1], sys.argv[1:])\n";
    decktest::ServerProcess server;
    ASSERT_TRUE(server.start({testsupport::debianPython(),
                              {"-c", limited, DECKLAUNCH_TJ1_OPCUA, "-v", "1", "-p", "{PORT}"},
                              {"ZELINT_OPCUA_MAX_CONNECTIONS=200"},
                              ""}))
        << server.standardOutput() << server.standardError();
    std::vector<std::unique_ptr<RawConnection>> peers;
    for (int i = 0; i < 60; ++i) peers.push_back(std::make_unique<RawConnection>(server.url()));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const std::string before = server.standardOutput();
    ASSERT_NE(before.find("Cannot accept a connection"), std::string::npos) << before;
    const double cpu = cpuSeconds(server.pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_LT(cpuSeconds(server.pid()) - cpu, 0.3);
    peers.clear();
    auto client = quietClient();
    const auto start = std::chrono::steady_clock::now();
    ua::StatusCode rc = client->connectUsername(server.url(), "user1", "quimbelt");
    while (rc != ua::status::Good && std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        rc = client->connectUsername(server.url(), "user1", "quimbelt");
    }
    EXPECT_EQ(rc, ua::status::Good) << client->lastError();
    ua::Variant xj;
    EXPECT_EQ(client->readValueAttribute(kXJ, xj), ua::status::Good);
    client->disconnect();
    ASSERT_TRUE(server.stop());
    const std::vector<std::string> lines = logLines(server.standardOutput());
    EXPECT_EQ(countOf(lines, "Cannot accept a connection"), 1u) << server.standardOutput();
}

}  // namespace

#endif
