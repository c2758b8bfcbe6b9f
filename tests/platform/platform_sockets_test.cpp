/*
 * Runs both ends of TCP connections over loopback in one thread, without a server of its own in
 * the background. This works because a connection is completed by the system while it waits in the
 * listener's queue; polling then tells when accept or receive has something to take. One
 * SocketError is passed through the calls, and its state tells an orderly end or an empty queue
 * from a failure.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "platform/sockets.h"

using namespace platform;

namespace {

// Each end of a loopback connection names the other: the client's port is the one the
// listener's side sees; a listener and no socket name nobody.
void expectPeersNamed(int listener, int port, int client, int server)
{
    const std::string clientSeen = socketPeerAddress(server);
    EXPECT_EQ(socketPeerAddress(client), "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(clientSeen.compare(0, 10, "127.0.0.1:"), 0) << clientSeen;
    EXPECT_NE(clientSeen, "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(socketPeerAddress(listener), "");
    EXPECT_EQ(socketPeerAddress(-1), "");
}

TEST(PlatformSockets, ListenOnAFreePortConnectSendReceiveClose)
{
    SocketError err;
    int port = 0;
    // Port 0 asks the system for a free one, which comes back in port, so the test does not depend
    // on a fixed number being unused.
    int listener = tcpListen("127.0.0.1", 0, port, err);
    ASSERT_GE(listener, 0) << err.text();
    EXPECT_GT(port, 0);
    EXPECT_EQ(tcpAccept(listener, err), -1);  // nobody waits yet: no block, no error
    EXPECT_TRUE(err.ok());

    int client = tcpConnect("localhost", port, 1000, err);
    ASSERT_GE(client, 0) << err.text();
    std::vector<PollEntry> watch(1);
    watch[0].socket = listener;
    ASSERT_EQ(pollSockets(watch, 1000, err), 1);
    EXPECT_TRUE(watch[0].readable);
    int server = tcpAccept(listener, err);
    ASSERT_GE(server, 0);
    expectPeersNamed(listener, port, client, server);

    char buffer[16];
    // Unlike recv, 0 here means that nothing has arrived yet; a closed peer gives -1 with no error
    // set.
    EXPECT_EQ(socketReceive(server, buffer, sizeof buffer, err), 0);  // nothing there yet
    EXPECT_EQ(socketSend(client, "hello", 5, err), 5);
    watch[0].socket = server;
    ASSERT_EQ(pollSockets(watch, 1000, err), 1);
    ASSERT_EQ(socketReceive(server, buffer, sizeof buffer, err), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");

    socketClose(client);
    // The closed connection also counts as readable, so the poll wakes up for it.
    ASSERT_EQ(pollSockets(watch, 1000, err), 1);
    EXPECT_EQ(socketReceive(server, buffer, sizeof buffer, err), -1);  // the peer closed
    EXPECT_TRUE(err.ok());
    // Sending to a closed peer fails instead of raising SIGPIPE.
    long sent = 0;
    // The first sends may still succeed, because the system accepts data until the peer's reset
    // arrives. The loop stops at the first failure and gives up after 100 tries.
    for (int i = 0; i < 100 && sent >= 0; ++i) sent = socketSend(server, buffer, sizeof buffer, err);
    EXPECT_EQ(sent, -1);
    socketClose(server);
    socketClose(listener);
    socketClose(-1);
}

TEST(PlatformSockets, RefusedConnectionsAndBadAddressesFailAtOnce)
{
    SocketError err;
    int port = 0;
    int listener = tcpListen("127.0.0.1", 0, port, err);
    ASSERT_GE(listener, 0);
    // Closing the listener leaves a port that was free a moment ago and has nobody listening, so a
    // connection to it is refused.
    socketClose(listener);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(tcpConnect("127.0.0.1", port, 3000, err), -1);
    EXPECT_FALSE(err.ok());
    EXPECT_FALSE(err.text().empty());
    // Far below the 3000 ms allowed, so the refusal was reported when it came and not after the
    // timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    // The top-level name "invalid" is reserved and never resolves.
    EXPECT_EQ(tcpConnect("no-such-host.invalid", 4840, 1000, err), -1);
    EXPECT_EQ(tcpConnect("127.0.0.1", 70000, 1000, err), -1);
    EXPECT_EQ(tcpListen("127.0.0.1", -1, port, err), -1);
    // A port in use cannot be taken twice.
    int first = tcpListen("127.0.0.1", 0, port, err);
    ASSERT_GE(first, 0);
    int bound = 0;
    // A separate result variable keeps port at the number being contested.
    EXPECT_EQ(tcpListen("127.0.0.1", port, bound, err), -1);
    EXPECT_FALSE(err.ok());
    socketClose(first);
}

TEST(PlatformSockets, SocketMadeFirstThenConnectedToAResolvedAddress)
{
    SocketError err;
    int port = 0;
    int listener = tcpListen("127.0.0.1", 0, port, err);
    ASSERT_GE(listener, 0) << err.text();
    unsigned address = 0;
    // The resolved address is handed on as it is, so name lookup stays apart from connecting.
    ASSERT_TRUE(resolveIpv4("localhost", address, err));

    int client = tcpSocket(err);
    ASSERT_GE(client, 0) << err.text();
    ASSERT_TRUE(tcpConnectSocket(client, address, port, 1000, err)) << err.text();
    std::vector<PollEntry> watch(1);
    watch[0].socket = listener;
    ASSERT_EQ(pollSockets(watch, 1000, err), 1);
    int server = tcpAccept(listener, err);
    ASSERT_GE(server, 0);
    expectPeersNamed(listener, port, client, server);
    EXPECT_EQ(socketSend(client, "abc", 3, err), 3);
    char buffer[4];
    watch[0].socket = server;
    ASSERT_EQ(pollSockets(watch, 1000, err), 1);
    EXPECT_EQ(socketReceive(server, buffer, sizeof buffer, err), 3);
    socketClose(server);
    socketClose(client);

    // The errors are the system's: a refused port, no socket at all, a port out of range. The
    // socket stays open for its owner.
    socketClose(listener);
    int refused = tcpSocket(err);
    ASSERT_GE(refused, 0);
    EXPECT_FALSE(tcpConnectSocket(refused, address, port, 1000, err));
    EXPECT_EQ(err.error, ECONNREFUSED);
    socketClose(refused);
    EXPECT_FALSE(tcpConnectSocket(-1, address, port, 1000, err));
    EXPECT_EQ(err.error, EBADF);
    // Both the socket and the port are bad here. EINVAL instead of EBADF shows that the port is
    // checked first; cut to 16 bits, 65536 would pass as 0.
    EXPECT_FALSE(tcpConnectSocket(-1, address, 65536, 1000, err));
    EXPECT_EQ(err.error, EINVAL);
}

}  // namespace
