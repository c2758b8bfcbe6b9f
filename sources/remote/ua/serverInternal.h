#pragma once
// The server's inner state, shared by the connection handling (server.cpp) and the attribute,
// view and method services (serverServices.cpp).
#include <cstdint>
#include <deque>
#include <map>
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
    std::int64_t createdMs = 0;
    double timeoutMs = 0;
    std::int64_t lastActivityMs = 0;
    std::string name;
    std::deque<BrowseContinuation> continuations;
};

struct Connection {
    std::unique_ptr<Transport> transport;
    std::int64_t acceptedMs = 0;
    bool helloDone = false;
    std::int64_t helloDeadlineMs = 0;
    std::int64_t openDeadlineMs = 0;   // from HEL until the secure channel is open
    std::int64_t chunkDeadlineMs = 0;  // 0: no chunk half received
    std::uint64_t chunksSeen = 0;      // the transport's chunk count when the deadline was set
    std::string endpointUrl;  // from HEL
    bool channelOpen = false;
    std::uint32_t channelId = 0;
    std::uint32_t tokenId = 0;
    std::int64_t tokenExpiresMs = 0;  // with the grace the protocol gives (125 %)
    // Since when the open channel has carried no activated session: its opening, then the last
    // housekeeping that saw one. Past activationTimeoutMs the channel is closed.
    std::int64_t withoutSessionSinceMs = 0;
    std::string peerAddress;  // "a.b.c.d:port", for the log
    std::string peerHost;     // "a.b.c.d": refused logins are counted per address too
    // After a refused ActivateSession the channel's next one waits loginDelayMs (doubling up to a
    // limit, 0 again after a success), and no sooner than its address's (LoginThrottle). One that
    // comes early is kept here and answered when its time comes; the messages behind it wait in
    // the transport, which is not read meanwhile.
    int loginDelayMs = 0;
    std::int64_t loginAllowedAtNs = 0;
    bool holdsDeferred = false;
    ReceivedMessage deferred;
    bool closed = false;
};

// A service response encoded while its results are made: type id, header and result count
// first, then each result as it comes, so that a response past the limit is given up at the
// result that passes it (the caller answers BadResponseTooLarge) instead of being built whole.
// The bytes are those of the response structure encoded in one go.
class ResultWriter {
public:
    ResultWriter(std::uint32_t encodingId, std::uint32_t requestHandle, std::size_t resultCount, std::size_t limit);
    ResultWriter(const ResultWriter&) = delete;
    ResultWriter& operator=(const ResultWriter&) = delete;

    // Appends one result; false once the response has passed the limit (nothing more is kept).
    template <class T> bool add(const T& result)
    {
        if (tooLarge_) return false;
        encoder_(result);
        if (body_.size() > limit_) giveUp();
        return !tooLarge_;
    }
    bool tooLarge() const { return tooLarge_; }
    // The response after the last result (with its empty diagnostic infos).
    const std::string& finish();

private:
    void giveUp();

    std::string body_;
    Encoder encoder_{body_};
    std::size_t limit_;
    bool tooLarge_ = false;
};

// The refused logins of one peer address: the delay the next one waits (doubling up to a
// limit), when it may come, and when the last refusal was.
struct LoginThrottle {
    int delayMs = 0;
    std::int64_t allowedAtNs = 0;
    std::int64_t lastRefusalMs = 0;
};

struct Server::Impl {
    explicit Impl(Server& server, ServerConfig& config);

    Server& server;
    ServerConfig& config;
    AddressSpace space;
    ReceiveBudget unfinished;  // before connections: their transports release into it
    std::vector<int> listeners;
    int boundPort = 0;
    bool started = false;
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<std::unique_ptr<Session>> sessions;
    std::map<std::string, LoginThrottle> loginThrottles;  // by peer address
    std::int64_t acceptResumeMs = 0;         // after a failed accept, no other before this time
    std::int64_t acceptFailureLoggedMs = 0;  // when a failed accept was last logged
    std::uint32_t nextChannelId = 1;
    std::uint32_t nextTokenId = 1;
    std::uint32_t nextSessionNumber = 1;
    std::uint32_t nextContinuation = 1;
    DateTime startTime = 0;

    // Connection handling (server.cpp).
    void acceptConnections(int listener);
    std::size_t openConnections() const;
    // The channels that carry an activated session, sorted.
    std::vector<std::uint32_t> activatedChannels() const;
    // The connection that gives way to a new one while the places are full: the oldest without
    // an activated session that has had its grace; null when none, with waitMs the time until
    // one will have had it (0 when every connection holds an activated session).
    Connection* connectionToGiveWay(std::int64_t now, std::int64_t& waitMs);
    // 0 when a connection may be accepted now (taking a place, taking one that gives way, or
    // refused because every place holds an activated session), else the time until one may.
    std::int64_t acceptWaitMs(std::int64_t now);
    void acceptFailed(const std::string& reason);
    void serveConnection(Connection& c);
    // Handles what has arrived, up to a message that must wait; then closes a failed or ended
    // connection.
    void takeMessages(Connection& c, bool alive);
    // Answers the kept ActivateSession whose time has come, then what came behind it.
    void answerDeferred(Connection& c);
    // The time until the first kept ActivateSession is due (waitMs when none is sooner).
    int untilDeferredDue(int waitMs) const;
    void handleHello(Connection& c, const ReceivedMessage& m);
    void handleOpen(Connection& c, const ReceivedMessage& m);
    void handleMessage(Connection& c, const ReceivedMessage& m);
    void closeConnection(Connection& c);
    void housekeeping();
    void closeWithError(Connection& c, StatusCode code, const char* reason);
    // Runs work for one connection; an allocation failure in it closes that connection only.
    template <class F> void guarded(Connection& c, F&& work);
    void trackPartialChunk(Connection& c);
    template <class T> void respond(Connection& c, const ReceivedMessage& m, std::uint32_t encodingId, T& response);
    void respond(Connection& c, const ReceivedMessage& m, std::uint32_t requestHandle, ResultWriter& results);
    // The largest response the connection's peer takes and this server sends.
    std::size_t responseLimit(const Connection& c) const;
    void respondFault(Connection& c, const ReceivedMessage& m, std::uint32_t requestHandle, StatusCode code);
    std::vector<EndpointDescription> endpoints(const std::string& url) const;
    ApplicationDescription applicationDescription(const std::string& url) const;
    Session* findSession(const NodeId& token);
    void log(LogLevel level, LogCategory category, const char* format, ...) __attribute__((format(printf, 4, 5)));

    // Sessions (server.cpp).
    void createSession(Connection& c, const ReceivedMessage& m, CreateSessionRequest& request);
    void activateSession(Connection& c, const ReceivedMessage& m, ActivateSessionRequest& request);
    void closeSession(Connection& c, const ReceivedMessage& m, CloseSessionRequest& request);
    // False when the table is full and no session may give way.
    bool makeRoomForSession();
    // When the channel's next ActivateSession may be answered (its own delay and its address's).
    std::int64_t loginDueNs(const Connection& c) const;
    // Counts a refused login on the channel and its address; the delay the next one waits.
    int noteRefusedLogin(Connection& c);
    void noteAcceptedLogin(Connection& c);
    StatusCode checkIdentity(const ExtensionObject& token);

    // Services on an activated session (serverServices.cpp): one result per operation into the
    // writer, stopping when it is full.
    void read(const ReadRequest& request, ResultWriter& results);
    void write(const WriteRequest& request, ResultWriter& results);
    void browse(Session& session, const BrowseRequest& request, ResultWriter& results);
    void browseNext(Session& session, const BrowseNextRequest& request, ResultWriter& results);
    void translate(const TranslateBrowsePathsToNodeIdsRequest& request, ResultWriter& results);
    void call(Session& session, const CallRequest& request, ResultWriter& results);

    DataValue readAttribute(const ReadValueId& item, std::int32_t timestamps);
    StatusCode readNodeValue(Node& node, DataValue& value);
    StatusCode writeNodeValue(Node& node, const DataValue& value, bool checkAccess);
    void attachStandardValues();
};

}  // namespace ua
