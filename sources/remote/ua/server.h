#pragma once
// The OPC UA server: a configuration, an address space of object, variable and method nodes
// beside the standard nodes of namespace 0, and a single-threaded run loop that serves UA TCP
// connections with the security policy None. Services: GetEndpoints, FindServers, CreateSession,
// ActivateSession, CloseSession, Read, Write, Browse, BrowseNext, TranslateBrowsePathsToNodeIds
// and Call; every other request is answered with BadServiceUnsupported.
//
// Rules a caller must know:
// - Logins: a session is activated only with a user name and password of config.logins, or
//   anonymously when config.allowAnonymous is set (BadUserAccessDenied for a wrong login,
//   BadIdentityTokenRejected for a refused anonymous session, BadIdentityTokenInvalid for a
//   user-name token whose policy id is not the endpoint's "username"). Passwords are compared
//   and dropped, never logged. A refused ActivateSession is logged with the peer's address and
//   delays the next ActivateSession of its channel, and of every channel from the same peer
//   address, by 100 ms, doubling with each refusal up to 2 s (none again after a success on the
//   channel or from the address); the answers wait, the server goes on serving the others. The
//   addresses are kept in a table of at most config.maxLoginAddresses, each forgotten after
//   config.loginAddressQuietMs without a refusal.
// - Variables with a data source call their read callback for every Read of the Value and their
//   write callback for every Write. A Write reaches the callback only when the node's access
//   level has the write bit (else BadNotWritable) and the value's type is one of the node's
//   accepted write types (else BadTypeMismatch).
// - Methods are called only when the input arguments match their declaration in count and type.
// - Bounds (ServerConfig): connections, sessions and operations per request are capped; a
//   connection must say hello within helloTimeoutMs, open its secure channel within
//   openTimeoutMs of the hello and complete every chunk within chunkTimeoutMs of its first byte
//   (else ERR BadTimeout). The messages a connection still receives in chunks hold at most
//   maxMessageSize bytes together, and those of all connections at most maxUnfinishedBytes (else
//   ERR BadTcpNotEnoughResources). A session not activated within activationTimeoutMs (or its
//   timeout, when shorter) is dropped, and so is a secure channel that carries no activated
//   session for activationTimeoutMs, from its opening on (ERR BadTimeout; renewing its token does
//   not extend that). A channel holds at most four sessions not yet activated
//   (BadTooManySessions). A response is built only as far as the peer's maximum message size and
//   maxMessageSize allow (BadResponseTooLarge past them).
// - Places: when the maxConnections places are full, a new connection takes the place of the
//   oldest connection that holds no activated session (ERR BadTcpServerTooBusy to that one), and
//   when the maxSessions places are full, a new session that of the oldest session not
//   activated; neither gives way before loginGraceMs from its opening, the time an ordinary login
//   takes on a loaded machine. Until one may give way a new connection waits unaccepted (in the
//   order connections came); connections and sessions that are activated never give way, and
//   only when every place is theirs is a new one refused (ERR BadTcpServerTooBusy,
//   BadTooManySessions).
// - A failed accept (the process's file limit, for instance) is tried again every 100 ms until
//   one succeeds, and logged once a minute at most.
// - A malformed message or an allocation failure closes only its own connection (with ERR); the
//   server goes on serving the others.
// - The loop polls at most 50 ms at a time, so a cleared running flag ends it within 50 ms.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "remote/ua/log.h"
#include "remote/ua/structures.h"
#include "remote/ua/transport.h"
#include "remote/ua/types.h"

namespace ua {

class Server;

// One listening TCP endpoint of the server.
struct ServerNetworkLayer {
    int port = 4840;            // 0: a free port chosen by the system (see Server::boundPort)
    std::string host;           // "" listens on every interface
    ConnectionConfig config;
    Logger logger;
};

// A TCP network layer on the port with the connection settings and the logger.
ServerNetworkLayer serverNetworkLayerTcp(const ConnectionConfig& config, int port, Logger logger);

struct UserLogin {
    std::string userName;
    std::string password;
};

struct ServerConfig {
    std::string applicationUri = "urn:zelint:ua:server";
    std::string productUri = "urn:zelint:ua";
    std::string applicationName = "zelint OPC UA server";
    std::vector<ServerNetworkLayer> networkLayers;
    Logger logger;
    std::vector<UserLogin> logins;
    bool allowAnonymous = false;
    std::size_t maxConnections = 16;
    std::size_t maxSessions = 16;
    std::size_t maxOperationsPerRequest = 10000;
    std::size_t maxReferencesPerNode = 0;  // 0: as the client asks
    std::uint32_t maxMessageSize = defaultMessageSizeCap;
    std::size_t maxUnfinishedBytes = 0;  // 0: four times maxMessageSize
    int helloTimeoutMs = 5000;
    int openTimeoutMs = 5000;
    int chunkTimeoutMs = 5000;
    double activationTimeoutMs = 10000;
    double loginGraceMs = 1000;
    std::size_t maxLoginAddresses = 1024;
    double loginAddressQuietMs = 60000;
    std::uint32_t minChannelLifetimeMs = 1000;
    std::uint32_t maxChannelLifetimeMs = 3600000;
    double minSessionTimeoutMs = 1000;
    double maxSessionTimeoutMs = 3600000;
};

// The default configuration: one TCP network layer on port 4840 with the default connection
// settings, the standard-output logger, no logins and anonymous sessions refused.
std::unique_ptr<ServerConfig> serverConfigNewDefault();

// Attributes of a new object node.
struct ObjectAttributes {
    LocalizedText displayName;
    LocalizedText description;
    std::uint8_t eventNotifier = 0;
};

// Attributes of a new variable node. valueRank -2 is "any"; accessLevel bit 1 is read, bit 2
// write. acceptedWriteTypes lists the built-in types a Write may carry; empty means the type
// that dataType names.
struct VariableAttributes {
    LocalizedText displayName;
    LocalizedText description;
    NodeId dataType = NodeId::numeric(0, id::BaseDataType);
    std::int32_t valueRank = -2;
    std::vector<std::uint32_t> arrayDimensions;
    std::uint8_t accessLevel = 1;
    std::uint8_t userAccessLevel = 1;
    double minimumSamplingInterval = 0;
    bool historizing = false;
    Variant value;  // the value of a variable without a data source
    std::vector<TypeId> acceptedWriteTypes;
};

struct MethodAttributes {
    LocalizedText displayName;
    LocalizedText description;
    bool executable = true;
    bool userExecutable = true;
};

// The callbacks of a data-source variable: the node's id and context come with every call.
// read fills the value (and may set its status and timestamps); write gets the written value.
// A missing write callback makes the node refuse writes.
struct DataSource {
    std::function<StatusCode(Server& server, const NodeId& nodeId, void* nodeContext, DataValue& value)> read;
    std::function<StatusCode(Server& server, const NodeId& nodeId, void* nodeContext, const DataValue& value)> write;
};

// A method: the session, the method and its context, the object and its context, the inputs;
// the outputs start as one empty Variant per declared output argument.
using MethodCallback = std::function<StatusCode(
    Server& server, const NodeId& sessionId, const NodeId& methodId, void* methodContext,
    const NodeId& objectId, void* objectContext, const std::vector<Variant>& input,
    std::vector<Variant>& output)>;

class Server {
public:
    // A server on the configuration, which must outlive it.
    explicit Server(ServerConfig& config);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Adds a namespace URI and returns its index (the existing index for a known URI).
    std::uint16_t addNamespace(const std::string& uri);

    // The node builders: a null requested id asks for a new numeric id in namespace 1.
    // BadNodeIdExists, BadParentNodeIdInvalid, BadReferenceTypeIdInvalid,
    // BadTypeDefinitionInvalid or BadBrowseNameDuplicated on refusal.
    StatusCode addObjectNode(const NodeId& requestedNewNodeId, const NodeId& parentNodeId,
                             const NodeId& referenceTypeId, const QualifiedName& browseName,
                             const NodeId& typeDefinition, const ObjectAttributes& attributes,
                             void* nodeContext, NodeId* outNewNodeId);
    StatusCode addDataSourceVariableNode(const NodeId& requestedNewNodeId, const NodeId& parentNodeId,
                                         const NodeId& referenceTypeId, const QualifiedName& browseName,
                                         const NodeId& typeDefinition,
                                         const VariableAttributes& attributes,
                                         const DataSource& dataSource, void* nodeContext,
                                         NodeId* outNewNodeId);
    // A variable that keeps its value itself (attributes.value).
    StatusCode addVariableNode(const NodeId& requestedNewNodeId, const NodeId& parentNodeId,
                               const NodeId& referenceTypeId, const QualifiedName& browseName,
                               const NodeId& typeDefinition, const VariableAttributes& attributes,
                               void* nodeContext, NodeId* outNewNodeId);
    // A method with its argument declarations (kept as the InputArguments and OutputArguments
    // properties of the method node).
    StatusCode addMethodNode(const NodeId& requestedNewNodeId, const NodeId& parentNodeId,
                             const NodeId& referenceTypeId, const QualifiedName& browseName,
                             const MethodAttributes& attributes, MethodCallback callback,
                             const std::vector<Argument>& inputArguments,
                             const std::vector<Argument>& outputArguments, void* nodeContext,
                             NodeId* outNewNodeId);
    StatusCode setMethodNodeCallback(const NodeId& methodNodeId, MethodCallback callback);

    // The Value attribute of a variable, as a client would read or write it (through the data
    // source when the node has one; the access level and the accepted types are not checked).
    StatusCode readValue(const NodeId& nodeId, Variant& value);
    StatusCode writeValue(const NodeId& nodeId, const Variant& value);

    // Serves until *running turns false: startup, iterations, shutdown. The status of a failed
    // startup (for instance BadCommunicationError when the port is taken) comes back at once.
    StatusCode run(const volatile bool* running);
    // The same in steps, for callers with a loop of their own.
    StatusCode runStartup();
    // Serves what is waiting, polling at most waitMs (and never more than 50 ms).
    void runIterate(int waitMs);
    StatusCode runShutdown();

    // The port the first network layer listens on (after startup), 0 before.
    int boundPort() const;

    ServerConfig& config() { return config_; }

private:
    struct Impl;
    ServerConfig& config_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ua
