#pragma once
// The server's inner state, shared by the connection handling (server.cpp) and the attribute,
// view and method services (serverServices.cpp).
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "remote/ua/addressSpace.h"
#include "remote/ua/server.h"
#include "remote/ua/transport.h"

namespace ua {

struct BrowseContinuation {
    ByteString id;
    std::size_t limit = 0;  // references per answer, from the Browse that made it
    std::vector<ReferenceDescription> remaining;
};

struct Session {
    NodeId sessionId;
    NodeId authenticationToken;
    std::uint32_t channelId = 0;
    bool activated = false;
    double timeoutMs = 0;
    std::int64_t lastActivityMs = 0;
    std::string name;
    std::deque<BrowseContinuation> continuations;
};

struct Connection {
    std::unique_ptr<Transport> transport;
    bool helloDone = false;
    std::int64_t helloDeadlineMs = 0;
    std::string endpointUrl;  // from HEL
    bool channelOpen = false;
    std::uint32_t channelId = 0;
    std::uint32_t tokenId = 0;
    std::int64_t tokenExpiresMs = 0;  // with the grace the protocol gives (125 %)
    bool closed = false;
};

struct Server::Impl {
    explicit Impl(Server& server, ServerConfig& config);

    Server& server;
    ServerConfig& config;
    AddressSpace space;
    std::vector<int> listeners;
    int boundPort = 0;
    bool started = false;
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<std::unique_ptr<Session>> sessions;
    std::uint32_t nextChannelId = 1;
    std::uint32_t nextTokenId = 1;
    std::uint32_t nextSessionNumber = 1;
    std::uint32_t nextContinuation = 1;
    DateTime startTime = 0;

    // Connection handling (server.cpp).
    void acceptConnections(int listener);
    void serveConnection(Connection& c);
    void handleHello(Connection& c, const ReceivedMessage& m);
    void handleOpen(Connection& c, const ReceivedMessage& m);
    void handleMessage(Connection& c, const ReceivedMessage& m);
    void closeConnection(Connection& c);
    void housekeeping();
    template <class T> void respond(Connection& c, const ReceivedMessage& m, std::uint32_t encodingId, T& response);
    void respondFault(Connection& c, const ReceivedMessage& m, std::uint32_t requestHandle, StatusCode code);
    std::vector<EndpointDescription> endpoints(const std::string& url) const;
    ApplicationDescription applicationDescription(const std::string& url) const;
    Session* findSession(const NodeId& token);
    void log(LogLevel level, LogCategory category, const char* format, ...) __attribute__((format(printf, 4, 5)));

    // Sessions (server.cpp).
    void createSession(Connection& c, const ReceivedMessage& m, CreateSessionRequest& request);
    void activateSession(Connection& c, const ReceivedMessage& m, ActivateSessionRequest& request);
    void closeSession(Connection& c, const ReceivedMessage& m, CloseSessionRequest& request);
    StatusCode checkIdentity(const ExtensionObject& token);

    // Services on an activated session (serverServices.cpp).
    void read(const ReadRequest& request, ReadResponse& response);
    void write(const WriteRequest& request, WriteResponse& response);
    void browse(Session& session, const BrowseRequest& request, BrowseResponse& response);
    void browseNext(Session& session, const BrowseNextRequest& request, BrowseNextResponse& response);
    void translate(const TranslateBrowsePathsToNodeIdsRequest& request,
                   TranslateBrowsePathsToNodeIdsResponse& response);
    void call(Session& session, const CallRequest& request, CallResponse& response);

    DataValue readAttribute(const ReadValueId& item, std::int32_t timestamps);
    StatusCode readNodeValue(Node& node, DataValue& value);
    StatusCode writeNodeValue(Node& node, const DataValue& value, bool checkAccess);
    void attachStandardValues();
};

}  // namespace ua
