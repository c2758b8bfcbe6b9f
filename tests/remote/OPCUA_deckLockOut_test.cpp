// The TJ1 server deck (its launcher as a child on loopback) while peers that never log in hold
// what it serves: secure channels without a session, sessions never activated, the same at a
// raised connection setting, and a channel that guesses passwords. In every row the peer's
// connections stay open while our client logs in, reads a deck variable and calls RUN, each
// within 2 s of trying.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TESK_serverProcess.h"
#include "remote/ua/client.h"
#include "ua_raw_connection.h"

#ifdef DECKLAUNCH_TJ1_OPCUA

using uatest::RawConnection;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

const ua::NodeId kXJ = ua::NodeId::string(4, "XJ");
const ua::NodeId kMethods = ua::NodeId::string(2, "server_methods");
const ua::NodeId kRun = ua::NodeId::string(5, "method_run");

std::unique_ptr<ua::Client> quietClient()
{
    ua::ClientConfig config = ua::clientConfigDefault();
    config.logger = nullptr;
    config.timeoutMs = 5000;
    return std::make_unique<ua::Client>(config);
}

// Logs in with the deck's default login (again every 100 ms while refused), reads XJ and calls
// RUN; fails the test unless all of it is done within `limit` seconds of the first try.
void servedWithin(const std::string& url, ua::Client& client, double limit)
{
    const Clock::time_point start = Clock::now();
    ua::StatusCode rc = client.connectUsername(url, "user1", "quimbelt");
    while (rc != ua::status::Good && secondsSince(start) < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        rc = client.connectUsername(url, "user1", "quimbelt");
    }
    ASSERT_EQ(rc, ua::status::Good) << "no login within " << limit << " s: " << client.lastError();
    ua::Variant xj;
    ASSERT_EQ(client.readValueAttribute(kXJ, xj), ua::status::Good) << client.lastError();
    ASSERT_NE(xj.scalarValue<ua::TypeId::Double>(), nullptr);
    EXPECT_EQ(*xj.scalarValue<ua::TypeId::Double>(), 4.0);
    std::vector<ua::Variant> output;
    ASSERT_EQ(client.call(kMethods, kRun, {ua::Variant::scalar<ua::TypeId::String>("RUN")}, output), ua::status::Good);
    ASSERT_EQ(output.size(), 1u);
    EXPECT_EQ(*output[0].scalarValue<ua::TypeId::String>(), "RUN output.RUN");
    EXPECT_LE(secondsSince(start), limit);
}

// The connections of a peer that never logs in, tended by a thread of their own: every periodMs
// each connection the server has not ended gets `tend` (a token renewal, a new session, ...), and
// what the server sent is taken and dropped, but for the ERR that ends a connection.
class HostilePeer {
public:
    HostilePeer(std::function<void(RawConnection&)> tend, int periodMs) : tend_(std::move(tend)), periodMs_(periodMs) {}
    ~HostilePeer() { stop(); }

    void add(std::unique_ptr<RawConnection> connection) { connections_.push_back(std::move(connection)); }
    std::size_t size() const { return connections_.size(); }

    void start()
    {
        thread_ = std::thread([this] {
            std::vector<bool> ended(connections_.size(), false);
            while (running_) {
                for (std::size_t i = 0; i < connections_.size(); ++i) {
                    RawConnection& raw = *connections_[i];
                    ua::StatusCode code = ua::status::Good;
                    if (!ended[i]) ended[i] = raw.ended(code);
                    if (!ended[i]) tend_(raw);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(periodMs_));
            }
        });
    }

    void stop()
    {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }

    // After stop: the ERR status of each connection the server ended, Good for one still open.
    std::vector<ua::StatusCode> endings()
    {
        std::vector<ua::StatusCode> codes;
        for (auto& raw : connections_) {
            ua::StatusCode code = ua::status::Good;
            raw->ended(code);
            codes.push_back(raw->errorSeen ? raw->errorCode : ua::status::Good);
        }
        return codes;
    }

private:
    std::function<void(RawConnection&)> tend_;
    int periodMs_;
    std::vector<std::unique_ptr<RawConnection>> connections_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

void renewToken(RawConnection& raw) { raw.open(1000, true); }

// A session that is never activated, its answer read by the peer's thread.
void newSession(RawConnection& raw)
{
    ua::CreateSessionRequest create;
    create.requestedSessionTimeout = 600000;
    raw.send(ua::id::CreateSessionRequest_Encoding, create);
}

class DeckLockOut : public ::testing::Test {
protected:
    void serve(std::vector<std::string> environment = {})
    {
        ASSERT_TRUE(server.start({DECKLAUNCH_TJ1_OPCUA, {"-v", "1", "-p", "{PORT}"}, std::move(environment), ""}))
            << server.standardOutput() << server.standardError();
    }

    // Four channels that each hold the four sessions not activated a channel may hold, and create
    // another every 100 ms, so that each one that goes is made again.
    void holdUnactivatedSessions(HostilePeer& peer)
    {
        for (int c = 0; c < 4; ++c) {
            auto raw = std::make_unique<RawConnection>(server.url());
            ASSERT_TRUE(raw->openChannel());
            for (int n = 0; n < 4; ++n) ASSERT_EQ(raw->createSession(), ua::status::Good);
            peer.add(std::move(raw));
        }
        peer.start();
    }

    decktest::ServerProcess server;
};

// Channels that never create a session, their tokens renewed every 400 ms, fill every connection
// place; the server closes them at the activation deadline (10 s from their opening), which the
// renewals do not move.
TEST_F(DeckLockOut, ChannelsWithoutASessionGoAtTheActivationDeadline)
{
    serve();
    HostilePeer peer(renewToken, 400);
    for (int c = 0; c < 16; ++c) {
        auto raw = std::make_unique<RawConnection>(server.url());
        ASSERT_TRUE(raw->openChannel(1000));
        peer.add(std::move(raw));
    }
    const Clock::time_point opened = Clock::now();
    peer.start();
    auto early = quietClient();
    EXPECT_NE(early->connectUsername(server.url(), "user1", "quimbelt"), ua::status::Good);
    std::this_thread::sleep_until(opened + std::chrono::seconds(9));
    auto client = quietClient();
    servedWithin(server.url(), *client, 2.0);
    peer.stop();
    EXPECT_EQ(peer.endings(), std::vector<ua::StatusCode>(16, ua::status::BadTimeout));
}

// Sixteen sessions that are never activated, made again as they go, would fill the table of
// sixteen: the ones not activated hold half of it at most and the oldest gives way to a new one.
TEST_F(DeckLockOut, SessionsNeverActivatedLeaveRoomForLogins)
{
    serve();
    HostilePeer peer(newSession, 100);
    holdUnactivatedSessions(peer);
    if (HasFatalFailure()) return;
    std::vector<std::unique_ptr<ua::Client>> clients;
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE("client " + std::to_string(k + 1));
        clients.push_back(quietClient());
        servedWithin(server.url(), *clients.back(), 2.0);
        if (HasFatalFailure()) break;
    }
    for (auto& client : clients) EXPECT_EQ(client->state(), ua::ClientState::Session);
    peer.stop();
}

// With ZELINT_OPCUA_MAX_CONNECTIONS at 40 the session table has 40 places too: 32 clients log in
// and stay logged in beside the peer's four channels.
TEST_F(DeckLockOut, ThirtyTwoClientsAtFortyConnectionPlaces)
{
    serve({"ZELINT_OPCUA_MAX_CONNECTIONS=40"});
    HostilePeer peer(newSession, 100);
    holdUnactivatedSessions(peer);
    if (HasFatalFailure()) return;
    std::vector<std::unique_ptr<ua::Client>> clients;
    for (int k = 0; k < 32; ++k) {
        SCOPED_TRACE("client " + std::to_string(k + 1));
        clients.push_back(quietClient());
        servedWithin(server.url(), *clients.back(), 2.0);
        if (HasFatalFailure()) break;
    }
    for (auto& client : clients) {
        ua::Variant xj;
        EXPECT_EQ(client->readValueAttribute(kXJ, xj), ua::status::Good) << client->lastError();
    }
    peer.stop();
}

// Each refused login delays the channel's next one, doubling from 100 ms to 2 s, while the server
// goes on serving its other channels; a right login after them is taken and starts the delays
// again from none. The refusals are logged with the peer's address, never with the password.
// The guessing channel logs in first, so that it keeps its place while it guesses for 30 s.
TEST_F(DeckLockOut, RefusedLoginsDelayTheChannelsNextOne)
{
    serve();
    auto client = quietClient();
    servedWithin(server.url(), *client, 2.0);
    if (HasFatalFailure()) return;
    RawConnection guesser(server.url());
    ASSERT_TRUE(guesser.openChannel());
    ASSERT_EQ(guesser.createSession(), ua::status::Good);
    std::uint32_t type = 0;
    guesser.sendLogin("user1", "quimbelt");
    ASSERT_EQ(guesser.answer(type), ua::status::Good);
    const std::string guess = "s3cret-guess-";
    double delays = 0;
    for (int k = 0, ms = 100; k < 19; ++k, ms = std::min(2 * ms, 2000)) delays += ms / 1000.0;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE("guess " + std::to_string(i + 1));
        guesser.sendLogin("user1", guess + std::to_string(i));
        if (i == 10) {
            // A two-second delay runs: the logged-in client is served meanwhile.
            ua::Variant xj;
            EXPECT_EQ(client->readValueAttribute(kXJ, xj), ua::status::Good);
            std::vector<ua::Variant> output;
            EXPECT_EQ(client->call(kMethods, kRun, {ua::Variant::scalar<ua::TypeId::String>("RUN")}, output),
                      ua::status::Good);
            EXPECT_EQ(guesser.answer(type, nullptr, 100), ua::status::BadConnectionClosed) << "answered already";
        }
        ASSERT_EQ(guesser.answer(type, nullptr, 5000), ua::status::BadUserAccessDenied);
    }
    EXPECT_GE(secondsSince(start), delays);
    guesser.sendLogin("user1", "quimbelt");
    EXPECT_EQ(guesser.answer(type, nullptr, 5000), ua::status::Good);
    // Without the reset these two would wait 2 s each.
    const Clock::time_point again = Clock::now();
    for (int i = 0; i < 2; ++i) {
        guesser.sendLogin("user1", guess + "again");
        EXPECT_EQ(guesser.answer(type, nullptr, 5000), ua::status::BadUserAccessDenied);
    }
    EXPECT_LT(secondsSince(again), 1.5);
    client->disconnect();
    ASSERT_TRUE(server.stop());
    const std::string out = server.standardOutput();
    std::size_t refusals = 0;
    for (std::size_t at = out.find("Login refused"); at != std::string::npos; at = out.find("Login refused", at + 1)) {
        ++refusals;
        const std::string line = out.substr(at, out.find('\n', at) - at);
        EXPECT_NE(line.find("from 127.0.0.1:"), std::string::npos) << line;
    }
    EXPECT_EQ(refusals, 22u) << out;
    EXPECT_EQ(out.find(guess), std::string::npos);
    EXPECT_EQ(server.standardError().find(guess), std::string::npos);
}

}  // namespace

#endif
