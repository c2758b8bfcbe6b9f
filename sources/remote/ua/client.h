#pragma once
// The OPC UA client: one connection to one server endpoint ("opc.tcp://host:port[/path]") with
// the security policy None, a session activated with a user name and password (or anonymously),
// synchronous Read, Write and Call of the Value attribute and methods, and asynchronous Writes
// served by timed receive passes. Single-threaded: every callback runs inside a later call on
// the same client.
//
// Rules a caller must know:
// - Passwords go out only as the plain user-name token the server's endpoint offers without a
//   security policy of its own; a server that takes user names only encrypted is refused with
//   BadSecurityPolicyRejected and a message naming its policy (lastError()). Passwords are never
//   logged.
// - Each request waits at most config.timeoutMs for its answer (BadTimeout); an answer that comes
//   later is dropped.
// - Each asynchronous write completes exactly once: on its answer, on its time-out, when it
//   cannot be sent, or when the connection closes (after the state has become Disconnected).
// - The secure channel is renewed at 75 % of its lifetime while the client is used.
// - An allocation failure inside a call closes the connection (BadOutOfMemory, as for a lost
//   connection); it never reaches the caller as an exception.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "remote/ua/log.h"
#include "remote/ua/structures.h"
#include "remote/ua/transport.h"
#include "remote/ua/types.h"

namespace ua {

enum class ClientState { Disconnected = 0, Connected = 1, SecureChannel = 2, Session = 3 };

struct ClientConfig {
    std::uint32_t timeoutMs = 5000;                  // per request, and for connecting
    std::uint32_t secureChannelLifetimeMs = 600000;  // requested
    double requestedSessionTimeoutMs = 1200000;
    ConnectionConfig localConnectionConfig;
    std::uint32_t maxMessageSize = defaultMessageSizeCap;
    std::string applicationUri = "urn:zelint:ua:client";
    std::string applicationName = "zelint OPC UA client";
    Logger logger;
};

// The default client configuration: 5000 ms time-out, the default connection settings and the
// standard-output logger.
ClientConfig clientConfigDefault();

// The host and port of an endpoint URL as connect takes it ("opc.tcp://", a host that is no IPv6
// literal, an optional port 1 to 65535, default 4840; a path after the port is ignored). False
// for any other text: connect refuses it with BadTcpEndpointUrlInvalid.
bool parseEndpointUrl(const std::string& url, std::string& host, int& port);

class Client;

// Completion of an asynchronous write: the response (its header's serviceResult carries
// BadTimeout, BadConnectionClosed or the failure to send when there was no answer).
using WriteCallback = std::function<void(Client& client, void* userdata, std::uint32_t requestId,
                                         const WriteResponse& response)>;

class Client {
public:
    explicit Client(const ClientConfig& config = clientConfigDefault());
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    ClientConfig& config() { return config_; }

    // The login of the next connect: user name and password, or anonymous.
    void setUserNameIdentity(const std::string& userName, const std::string& password);
    void setAnonymousIdentity();

    // Connects, opens the secure channel and activates a session with the identity set.
    StatusCode connect(const std::string& endpointUrl);
    // Sets the user-name identity and connects.
    StatusCode connectUsername(const std::string& endpointUrl, const std::string& userName,
                               const std::string& password);
    // Closes the session and the secure channel; pending asynchronous writes complete with
    // BadConnectionClosed. Good also when nothing was connected.
    StatusCode disconnect();

    ClientState state() const { return state_; }
    // The text of the last failure (connection, login, protocol); "" after a success.
    const std::string& lastError() const { return lastError_; }

    // The index of a namespace URI in the server's namespace array (BadNotFound when absent).
    StatusCode namespaceGetIndex(const std::string& namespaceUri, std::uint16_t& index);

    // The Value attribute: read into value (Good only with the value set), write.
    StatusCode readValueAttribute(const NodeId& nodeId, Variant& value);
    StatusCode writeValueAttribute(const NodeId& nodeId, const Variant& value);

    // Calls a method: the call status (the service's or the method's), the outputs on Good.
    StatusCode call(const NodeId& objectId, const NodeId& methodId, const std::vector<Variant>& input,
                    std::vector<Variant>& output);

    // Sends a write of the Value attribute without waiting; callback completes it. The send
    // status (Good when the request went out).
    StatusCode writeValueAttributeAsync(const NodeId& nodeId, const Variant& value, WriteCallback callback,
                                        void* userdata, std::uint32_t* requestId);

    // Receives what arrives, runs the completions of finished and timed-out requests and renews
    // the channel when due. With asynchronous writes pending it returns as soon as the last of
    // them has completed, at the latest after timeoutMs; with none pending it takes what arrives
    // for timeoutMs. Good while connected.
    StatusCode runAsync(std::uint16_t timeoutMs);
    // The same for several clients (null entries are skipped) with one wait on all their sockets:
    // returns as soon as none of them has an asynchronous write pending, at the latest after
    // timeoutMs.
    static void runAsync(const std::vector<Client*>& clients, std::uint16_t timeoutMs);
    // An asynchronous write waits for its completion.
    bool asyncPending() const;

    // The services in full, for callers that need more than one value.
    StatusCode service(const ReadRequest& request, ReadResponse& response);
    StatusCode service(const WriteRequest& request, WriteResponse& response);
    StatusCode service(const BrowseRequest& request, BrowseResponse& response);
    StatusCode service(const CallRequest& request, CallResponse& response);
    StatusCode getEndpoints(const std::string& endpointUrl, std::vector<EndpointDescription>& endpoints);

private:
    struct Pending {
        std::uint32_t responseEncoding = 0;
        std::int64_t deadlineMs = 0;
        bool done = false;
        StatusCode status = status::Good;
        std::string body;  // the response after its type id
        std::function<void(StatusCode, const std::string&)> completion;  // asynchronous requests
    };

    template <class Req> std::uint32_t send(std::uint32_t requestEncoding, std::uint32_t responseEncoding, Req& request);
    template <class Req, class Resp>
    StatusCode transact(std::uint32_t requestEncoding, std::uint32_t responseEncoding, const Req& request, Resp& response);
    StatusCode waitFor(std::uint32_t requestId, Pending& result);
    void pump(int waitMs);
    // What pump does once the socket's state is known.
    void serveReady(bool writable, bool readable);
    void handleMessage(const ReceivedMessage& m);
    void expireRequests();
    void renewIfDue();
    void failConnection(StatusCode code, const std::string& reason);
    void completeAll(StatusCode code);
    StatusCode openChannel(bool renew);
    StatusCode exchangeHello(const std::string& url);
    StatusCode activate(const std::vector<EndpointDescription>& endpoints);
    StatusCode setError(StatusCode code, const std::string& text);
    void closeTransport();
    StatusCode connectTo(const std::string& endpointUrl);
    // Drops the connection after an allocation failure: BadOutOfMemory.
    StatusCode outOfMemory();

    ClientConfig config_;
    ClientState state_ = ClientState::Disconnected;
    std::string lastError_;
    std::string endpointUrl_;
    bool anonymous_ = true;
    std::string userName_;
    std::string password_;

    std::unique_ptr<Transport> transport_;
    std::uint32_t channelId_ = 0;
    std::uint32_t tokenId_ = 0;
    std::int64_t renewAtMs_ = 0;
    std::uint32_t renewRequestId_ = 0;
    bool helloDone_ = false;
    std::uint32_t openRequestId_ = 0;
    bool openDone_ = false;
    StatusCode openStatus_ = status::Good;
    NodeId authenticationToken_;
    ByteString serverNonce_;

    std::uint32_t nextRequestId_ = 1;
    std::uint32_t nextHandle_ = 1;
    std::map<std::uint32_t, Pending> pending_;
};

}  // namespace ua
