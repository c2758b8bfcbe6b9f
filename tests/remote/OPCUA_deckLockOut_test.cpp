// The TJ1 server deck (its launcher as a child on loopback) under hostile and unlucky peers: peers
// that never log in and hold what it serves (secure channels without a session, sessions never
// activated, bare connections, a HEL a byte a second, each reopened as the server ends it), the
// same at a raised connection setting, clients that log in all at once, password guessers on one
// channel and over new connections, tokens of another policy, and the published default login
// off loopback. In every row the peer's connections stay open while our client logs in, reads a
// deck variable and calls RUN, each within 2 s of trying.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TESK_serverProcess.h"
#include "peer_process.h"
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

// "" when the client logs in (again every 100 ms while refused), reads XJ (4.0) and calls RUN,
// all within `limit` seconds of the first try; else what went wrong.
std::string served(const std::string& url, ua::Client& client, double limit, const std::string& user = "user1",
                   const std::string& password = "quimbelt")
{
    const Clock::time_point start = Clock::now();
    ua::StatusCode rc = client.connectUsername(url, user, password);
    while (rc != ua::status::Good && secondsSince(start) < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        rc = client.connectUsername(url, user, password);
    }
    if (rc != ua::status::Good) return "no login within " + std::to_string(limit) + " s: " + client.lastError();
    ua::Variant xj;
    rc = client.readValueAttribute(kXJ, xj);
    if (rc != ua::status::Good) return "read: " + ua::statusCodeName(rc);
    if (xj.scalarValue<ua::TypeId::Double>() == nullptr || *xj.scalarValue<ua::TypeId::Double>() != 4.0)
        return "XJ is not 4";
    std::vector<ua::Variant> output;
    rc = client.call(kMethods, kRun, {ua::Variant::scalar<ua::TypeId::String>("RUN")}, output);
    if (rc != ua::status::Good) return "RUN: " + ua::statusCodeName(rc);
    if (output.size() != 1 || output[0].scalarValue<ua::TypeId::String>() == nullptr ||
        *output[0].scalarValue<ua::TypeId::String>() != "RUN output.RUN")
        return "RUN answered another text";
    if (secondsSince(start) > limit) return "served after " + std::to_string(secondsSince(start)) + " s";
    return "";
}

// The number of "Login refused" lines in the server's output; each must name the address `from`.
std::size_t refusedLogins(const std::string& out, const std::string& from)
{
    std::size_t refusals = 0;
    for (std::size_t at = out.find("Login refused"); at != std::string::npos; at = out.find("Login refused", at + 1)) {
        ++refusals;
        const std::string line = out.substr(at, out.find('\n', at) - at);
        EXPECT_NE(line.find("from " + from + ":"), std::string::npos) << line;
    }
    return refusals;
}

// Fails the test unless the client is served within `limit` seconds.
void servedWithin(const std::string& url, ua::Client& client, double limit)
{
    const std::string failure = served(url, client, limit);
    ASSERT_EQ(failure, "");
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
// renewals do not move. Clients that come meanwhile each take the place of the oldest of them.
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
    servedWithin(server.url(), *early, 2.0);
    std::this_thread::sleep_until(opened + std::chrono::seconds(9));
    auto client = quietClient();
    servedWithin(server.url(), *client, 2.0);
    std::this_thread::sleep_until(opened + std::chrono::milliseconds(11500));
    peer.stop();
    std::vector<ua::StatusCode> expected(16, ua::status::BadTimeout);
    expected[0] = expected[1] = ua::status::BadTcpServerTooBusy;
    EXPECT_EQ(peer.endings(), expected);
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
    EXPECT_EQ(refusedLogins(out, "127.0.0.1"), 22u) << out;
    EXPECT_EQ(out.find(guess), std::string::npos);
    EXPECT_EQ(server.standardError().find(guess), std::string::npos);
}

// ---- peers that reopen every connection the server ends ----

// What each connection of a reopening peer holds: a TCP connection that sends nothing, one that
// sends its HEL a byte a second, an open secure channel, or a channel with a session it never
// activates.
enum class Holding { Idle, SlowHello, Channel, Session };

std::string holdingName(const ::testing::TestParamInfo<Holding>& info)
{
    switch (info.param) {
    case Holding::Idle: return "ConnectionsThatSendNothing";
    case Holding::SlowHello: return "HelloAByteASecond";
    case Holding::Channel: return "ChannelsWithoutASession";
    case Holding::Session: return "SessionsNeverActivated";
    }
    return "";
}

// A peer that never logs in and holds `count` connections, each reopened as soon as the server
// ends it; a thread of its own tends all of them every 2 ms without waiting on any.
class ReopeningPeer {
public:
    ReopeningPeer(std::string url, Holding holding, int count) : url_(std::move(url)), holding_(holding), slots_(count)
    {
        std::string body;
        ua::Encoder e(body);
        for (std::uint32_t v : {0u, 65535u, 65535u, 0u, 0u}) e(v);
        e(std::string("opc.tcp://slow"));
        hello_ = uatest::chunk("HEL", 'F', body);
    }
    ~ReopeningPeer() { stop(); }

    void start()
    {
        thread_ = std::thread([this] {
            for (Slot& slot : slots_) open(slot);
            while (running_) {
                int ready = 0;
                for (Slot& slot : slots_) {
                    if (!tend(slot)) {
                        open(slot);
                        ++reopened_;
                    } else if (slot.ready) {
                        ++ready;
                    }
                }
                ready_ = ready;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    void stop()
    {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }
    // The connections the server ended and the peer opened again.
    int reopened() const { return reopened_; }
    // The connections that hold what they are meant to (a channel, a session) now.
    int ready() const { return ready_; }

private:
    struct Slot {
        std::unique_ptr<RawConnection> raw;
        int step = 0;  // 0 nothing sent, 1 HEL sent, 2 OPN sent, 3 CreateSession sent
        bool ready = false;
        std::size_t sent = 0;  // bytes of the slow HEL
        Clock::time_point due;
    };

    void open(Slot& slot)
    {
        slot = Slot();
        slot.raw = std::make_unique<RawConnection>(url_);
        slot.due = Clock::now();
        slot.ready = holding_ == Holding::Idle || holding_ == Holding::SlowHello;
    }

    // Goes as far as the answers allow; false once the server has ended the connection.
    bool tend(Slot& slot)
    {
        RawConnection& raw = *slot.raw;
        ua::ReceivedMessage m;
        while (raw.take(m)) {
            if (m.type == "ERR") return false;
            if (m.type == "ACK" && slot.step == 1) {
                raw.open();
                slot.step = 2;
            } else if (m.type == "OPN" && slot.step == 2) {
                if (holding_ == Holding::Session) {
                    ua::CreateSessionRequest create;
                    create.requestedSessionTimeout = 600000;
                    raw.send(ua::id::CreateSessionRequest_Encoding, create);
                    slot.step = 3;
                } else {
                    slot.ready = true;
                }
            } else if (m.type == "MSG" && slot.step == 3) {
                slot.ready = true;
            }
        }
        if (raw.closed || raw.transport->failed()) return false;
        if (holding_ == Holding::SlowHello) {
            if (Clock::now() >= slot.due && slot.sent < hello_.size()) {
                raw.sendBytes(hello_.substr(slot.sent++, 1));
                slot.due += std::chrono::seconds(1);
            }
        } else if (holding_ != Holding::Idle && slot.step == 0) {
            raw.hello();
            slot.step = 1;
        }
        return true;
    }

    std::string url_;
    Holding holding_;
    std::vector<Slot> slots_;
    std::string hello_;
    std::atomic<bool> running_{true};
    std::atomic<int> reopened_{0};
    std::atomic<int> ready_{0};
    std::thread thread_;
};

class ReopeningPeers : public DeckLockOut, public ::testing::WithParamInterface<Holding> {};

// A peer holds all 16 connection places without ever logging in and opens again at once every
// connection the server ends. Each of 20 clients, one after the other, must connect, log in, read
// and call RUN within 2 s (19 may do): a new connection takes the place of the oldest that holds
// no activated session, once that one has had the time a login takes.
TEST_P(ReopeningPeers, KeepNoClientOut)
{
    serve();
    ReopeningPeer peer(server.url(), GetParam(), 16);
    peer.start();
    const Clock::time_point start = Clock::now();
    while (peer.ready() < 16 && secondsSince(start) < 5) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(peer.ready(), 16);
    int servedCount = 0;
    std::string failures;
    for (int k = 0; k < 20; ++k) {
        auto client = quietClient();
        std::string failure = served(server.url(), *client, 2.0);
        // It stays logged in while the peer opens again what it lost, and keeps its place.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ua::Variant xj;
        if (failure.empty() && client->readValueAttribute(kXJ, xj) != ua::status::Good)
            failure = "lost its session: " + client->lastError();
        if (failure.empty()) ++servedCount;
        else failures += "client " + std::to_string(k + 1) + ": " + failure + "\n";
        client->disconnect();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    peer.stop();
    EXPECT_GE(servedCount, 19) << failures;
    // The peer held on throughout: its connections gave way to the clients and were opened again.
    EXPECT_GE(peer.reopened(), 19);
}

INSTANTIATE_TEST_SUITE_P(DeckLockOut, ReopeningPeers,
                         ::testing::Values(Holding::Idle, Holding::SlowHello, Holding::Channel, Holding::Session),
                         holdingName);

// Clients that connect and log in at the same moment, as many as the places (16, and 32 of 40
// under the setting), each creating its session before any of them activates one (as a loaded
// machine spaces a client's two requests), all log in and then read for 5 s without one error: a
// session not yet activated gives way only to make room, and only after the time a login takes.
TEST(DeckCrowd, ClientsThatLogInTogetherAllGetIn)
{
    struct Case {
        int clients;
        std::vector<std::string> environment;
    };
    for (const Case& c : {Case{16, {}}, Case{32, {"ZELINT_OPCUA_MAX_CONNECTIONS=40"}}}) {
        SCOPED_TRACE(std::to_string(c.clients) + " clients");
        decktest::ServerProcess server;
        ASSERT_TRUE(server.start({DECKLAUNCH_TJ1_OPCUA, {"-v", "1", "-p", "{PORT}"}, c.environment, ""}))
            << server.standardOutput() << server.standardError();
        std::atomic<int> created{0};
        std::vector<std::string> failures(c.clients);
        std::vector<int> reads(c.clients, 0);
        std::vector<std::thread> threads;
        for (int k = 0; k < c.clients; ++k) {
            threads.emplace_back([&, k] {
                RawConnection raw(server.url());
                const bool session = raw.openChannel() && raw.createSession() == ua::status::Good;
                ++created;
                if (!session) {
                    failures[k] = "no session";
                    return;
                }
                const Clock::time_point start = Clock::now();
                while (created < c.clients && secondsSince(start) < 5.0) std::this_thread::yield();
                std::uint32_t type = 0;
                raw.sendLogin("user1", "quimbelt");
                const ua::StatusCode login = raw.answer(type, nullptr, 5000);
                if (login != ua::status::Good) {
                    failures[k] = "login: " + ua::statusCodeName(login);
                    return;
                }
                ua::ReadRequest read;
                ua::ReadValueId item;
                item.nodeId = kXJ;
                item.attributeId = ua::attr::Value;
                read.nodesToRead.push_back(item);
                const Clock::time_point reading = Clock::now();
                while (secondsSince(reading) < 5.0) {
                    const ua::StatusCode rc = raw.request(ua::id::ReadRequest_Encoding, read, type);
                    if (rc != ua::status::Good) {
                        failures[k] = "read: " + ua::statusCodeName(rc);
                        return;
                    }
                    ++reads[k];
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
        }
        for (std::thread& t : threads) t.join();
        std::string all;
        for (int k = 0; k < c.clients; ++k)
            if (!failures[k].empty()) all += "client " + std::to_string(k + 1) + ": " + failures[k] + "\n";
        EXPECT_EQ(all, "");
        EXPECT_GT(*std::min_element(reads.begin(), reads.end()), 10);
        ASSERT_TRUE(server.stop());
        EXPECT_EQ(server.standardOutput().find("dropped: not activated"), std::string::npos);
    }
}

// Logs in from `source` by hand (channel, session, login), reads XJ and calls RUN: "" when all of
// it is answered Good, else the step that was not.
std::string servedFrom(const std::string& url, const std::string& source)
{
    RawConnection raw(url, source);
    const ua::StatusCode login = raw.loginAnew("user1", "quimbelt", "username", 3000);
    if (login != ua::status::Good) return "login: " + ua::statusCodeName(login);
    std::uint32_t type = 0;
    ua::ReadRequest read;
    ua::ReadValueId item;
    item.nodeId = kXJ;
    item.attributeId = ua::attr::Value;
    read.nodesToRead.push_back(item);
    std::string body;
    if (raw.request(ua::id::ReadRequest_Encoding, read, type, &body) != ua::status::Good) return "read";
    ua::ReadResponse readBack;
    if (ua::decodeFromBytes(body, readBack) != ua::status::Good || readBack.results.size() != 1 ||
        !(readBack.results[0].value == ua::Variant::scalar<ua::TypeId::Double>(4.0)))
        return "XJ is not 4";
    ua::CallRequest call;
    ua::CallMethodRequest run;
    run.objectId = kMethods;
    run.methodId = kRun;
    run.inputArguments = {ua::Variant::scalar<ua::TypeId::String>("RUN")};
    call.methodsToCall.push_back(run);
    if (raw.request(ua::id::CallRequest_Encoding, call, type, &body) != ua::status::Good) return "call";
    ua::CallResponse called;
    if (ua::decodeFromBytes(body, called) != ua::status::Good || called.results.size() != 1 ||
        called.results[0].statusCode != ua::status::Good)
        return "RUN";
    return "";
}

// Four guessers on 127.0.0.1, each opening a new connection per guess, for 6 s: the refused logins
// count per address, so the address's next ActivateSession waits 100 ms, doubling to 2 s, on
// whichever connection it comes (a handful of guesses, not thousands). A client on 127.0.0.2 logs
// in, reads and calls RUN every half second meanwhile, never slowed.
TEST_F(DeckLockOut, GuessingOverNewConnectionsIsSlowedPerAddress)
{
    serve();
    const std::string guess = "Guess-4f1c-";
    std::atomic<bool> guessing{true};
    std::atomic<int> guesses{0};
    std::vector<std::thread> guessers;
    for (int g = 0; g < 4; ++g) {
        guessers.emplace_back([&, g] {
            for (int n = 0; guessing; ++n) {
                RawConnection raw(server.url());
                if (raw.loginAnew("user1", guess + std::to_string(g) + "-" + std::to_string(n)) ==
                    ua::status::BadUserAccessDenied)
                    ++guesses;
            }
        });
    }
    const Clock::time_point start = Clock::now();
    int logins = 0;
    while (secondsSince(start) < 6.0) {
        SCOPED_TRACE("login at " + std::to_string(secondsSince(start)) + " s");
        const Clock::time_point at = Clock::now();
        EXPECT_EQ(servedFrom(server.url(), "127.0.0.2"), "");
        EXPECT_LT(secondsSince(at), 1.0);
        ++logins;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    guessing = false;
    for (std::thread& t : guessers) t.join();
    EXPECT_GE(logins, 8);
    EXPECT_GE(guesses, 4);
    ASSERT_TRUE(server.stop());
    const std::string out = server.standardOutput();
    const std::size_t refusals = refusedLogins(out, "127.0.0.1");
    // Refused at 0, 0.1, 0.3, 0.7, 1.5, 3.1, 5.1, 7.1, 9.1 and 11.1 s at the most: the guessers
    // stop after 6 s and wait up to 5 s for the answers on their way.
    EXPECT_GE(refusals, static_cast<std::size_t>(guesses.load()));
    EXPECT_LE(refusals, 10u) << out;
    EXPECT_EQ(out.find(guess), std::string::npos);
}

// A user-name token must name the endpoint's user-name policy: another policy id, or none, is
// refused with BadIdentityTokenInvalid even with the right password, beside a logged-in client.
TEST_F(DeckLockOut, ATokenOfAnotherPolicyIsRefused)
{
    serve();
    auto client = quietClient();
    servedWithin(server.url(), *client, 2.0);
    struct Case {
        const char* policy;
        ua::StatusCode status;
    };
    const Case cases[] = {
        {"anonymous", ua::status::BadIdentityTokenInvalid},
        {"", ua::status::BadIdentityTokenInvalid},
        {"username2", ua::status::BadIdentityTokenInvalid},
        {"username", ua::status::Good},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("policy \"") + c.policy + "\"");
        RawConnection raw(server.url());
        EXPECT_EQ(ua::statusCodeName(raw.loginAnew("user1", "quimbelt", c.policy)), ua::statusCodeName(c.status));
    }
    ua::Variant xj;
    EXPECT_EQ(client->readValueAttribute(kXJ, xj), ua::status::Good);
}

// The published default login is served on this machine only: a server that listens beyond it
// without ZELINT_OPCUA_LOGINS does not start (exit status 1, a message naming the setting), nor
// one whose logins are only blanks. With a login of the user's choice it serves, and the default
// login is refused.
TEST(DeckStartUp, ThePublishedLoginStaysOnThisMachine)
{
    const std::string chooseLogins =
        "\nError: setting ZELINT_OPCUA_LOGINS is not set. A server that listens beyond this machine "
        "(ZELINT_OPCUA_BIND) needs a login of the user's choice, not the published default one.\n";
    struct Case {
        const char* label;
        std::vector<std::string> environment;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"every interface", {"ZELINT_OPCUA_BIND="}, chooseLogins},
        {"0.0.0.0", {"ZELINT_OPCUA_BIND=0.0.0.0"}, chooseLogins},
        {"another address", {"ZELINT_OPCUA_BIND=192.0.2.7"}, chooseLogins},
        {"logins of blanks", {"ZELINT_OPCUA_LOGINS=   "},
         "\nError: setting ZELINT_OPCUA_LOGINS is not valid. Each login is user:password, neither of them empty, "
         "the logins separated by blanks\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        decktest::ServerProcess process;
        process.runToEnd({DECKLAUNCH_TJ1_OPCUA, {"-v", "1", "-p", "{PORT}"}, c.environment, ""}, uatest::freeServerPort(),
                         20000);
        EXPECT_EQ(process.exitStatus(), 1) << process.standardOutput() << process.standardError();
        EXPECT_NE(process.standardError().find(c.message), std::string::npos) << process.standardError();
        EXPECT_EQ(process.standardOutput().find("listening on opc.tcp"), std::string::npos);
    }

    decktest::ServerProcess server;
    ASSERT_TRUE(server.start({DECKLAUNCH_TJ1_OPCUA,
                              {"-v", "1", "-p", "{PORT}"},
                              {"ZELINT_OPCUA_BIND=0.0.0.0", "ZELINT_OPCUA_LOGINS=alice:Chosen-pw-7"},
                              ""}))
        << server.standardOutput() << server.standardError();
    RawConnection raw(server.url());
    EXPECT_EQ(raw.loginAnew("user1", "quimbelt"), ua::status::BadUserAccessDenied);
    auto client = quietClient();
    EXPECT_EQ(served(server.url(), *client, 2.0, "alice", "Chosen-pw-7"), "");
}

}  // namespace

#endif
