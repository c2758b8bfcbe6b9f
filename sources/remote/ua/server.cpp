/*
 * Runs an OPC UA server over TCP in a single loop. Each turn polls the sockets, lets the
 * transports cut the received bytes into messages, and dispatches these by type: first the hello,
 * then the opening of a channel, then the services. Connections, sessions and login delays are
 * shared state of Impl and this code takes no lock around them, so the calls belong on one thread.
 * Sessions name their channel by number and go when its connection closes. A closed connection is
 * only marked and stays listed until the end of the turn, which keeps references to it valid.
 */
#include "remote/ua/server.h"

#include <algorithm>
#include <cstdarg>
#include <new>

#include "core/TKI_stringUtils.h"
#include "platform/random.h"
#include "platform/sockets.h"
#include "platform/system.h"
#include "remote/ua/serverInternal.h"

namespace ua {

namespace {

constexpr std::size_t maxHelloUrlLength = 4096;
// When the transport's pendingBytes() reaches one mebibyte, runIterate stops reading from that
// connection until the figure falls, so a peer that sends requests without taking the answers is
// held back.
constexpr std::size_t backpressureBytes = 1u << 20;
constexpr std::size_t maxUnactivatedSessionsPerChannel = 4;
constexpr int firstLoginDelayMs = 100;
constexpr int lastLoginDelayMs = 2000;
constexpr int acceptRetryMs = 100;
constexpr std::int64_t acceptFailureLogPeriodMs = 60000;
const char* const userNamePolicyId = "username";
const char* const anonymousPolicyId = "anonymous";

// Successive refusals give 100, 200, 400, 800, 1600 and then 2000 ms, where it stays.
int nextLoginDelay(int delayMs) { return delayMs == 0 ? firstLoginDelayMs : std::min(2 * delayMs, lastLoginDelayMs); }

// "a.b.c.d" of "a.b.c.d:port".
std::string hostOf(const std::string& address)
{
    // The port follows the last colon, so an address with colons of its own keeps them. A text
    // without a colon is returned whole.
    const std::size_t colon = address.rfind(':');
    return colon == std::string::npos ? address : address.substr(0, colon);
}

// Steady time does not jump when the system clock is set, which the deadlines rely on. Its values
// mean nothing to a peer; the timestamps sent come from dateTimeNow().
std::int64_t nowMs() { return platform::steadyClockNanoseconds() / 1000000; }

NodeId ns0(std::uint32_t id) { return NodeId::numeric(0, id); }

ByteString randomBytes(std::size_t n)
{
    ByteString bytes(n, '\0');
    if (!platform::fillRandomBytes(&bytes[0], n)) {
        // The system source failed: fall back on the clock so that the value still differs.
        std::int64_t t = platform::steadyClockNanoseconds();
        for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((t >> ((i % 8) * 8)) ^ (i * 131));
    }
    return bytes;
}

// Compares in time independent of where the texts differ.
bool sameSecret(const std::string& a, const std::string& b)
{
    // Unequal lengths set a bit that stays set, so a text that merely starts with the other one
    // does not match. The loop still runs through all of a, reading 0 past the end of b.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
    return diff == 0;
}

void wipe(std::string& secret)
{
    // The writes go through a volatile pointer, because plain stores into a string that is cleared
    // right after may be optimized away. For an empty string the null pointer is not used, as the
    // loop has no steps.
    volatile char* p = secret.empty() ? nullptr : &secret[0];
    for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
    secret.clear();
}

}  // namespace

ServerNetworkLayer serverNetworkLayerTcp(const ConnectionConfig& config, int port, Logger logger)
{
    // Nothing is opened here: the layer only records the port, the limits and the logger, and
    // runStartup does the listening.
    ServerNetworkLayer layer;
    layer.port = port;
    layer.config = config;
    layer.logger = std::move(logger);
    return layer;
}

std::unique_ptr<ServerConfig> serverConfigNewDefault()
{
    auto config = std::make_unique<ServerConfig>();
    config->logger = stdoutLogger();
    // 4840 is the port registered for OPC UA over TCP. The layer receives its own copy of the
    // logger, so replacing config->logger later does not change the one in the layer.
    config->networkLayers.push_back(serverNetworkLayerTcp(connectionConfigDefault(), 4840, config->logger));
    return config;
}

// ---- Server ----

Server::Server(ServerConfig& config) : config_(config), impl_(std::make_unique<Impl>(*this, config)) {}

Server::~Server()
{
    // Runs while Impl still exists; without it, connections would be destroyed without the final
    // flush of closeConnection.
    if (impl_->started) runShutdown();
}

Server::Impl::Impl(Server& s, ServerConfig& c) : server(s), config(c)
{
    // Done in the constructor, ahead of any addNamespace call, so that the application's own URI
    // gets the first free index and later ones follow it.
    space.namespaces().push_back(config.applicationUri);
    startTime = dateTimeNow();
    attachStandardValues();
}

void Server::Impl::log(LogLevel level, LogCategory category, const char* format, ...)
{
    if (!config.logger) return;
    va_list args;
    va_start(args, format);
    std::string text = formatStringV(format, args, false);
    va_end(args);
    config.logger(level, category, text);
}

std::uint16_t Server::addNamespace(const std::string& uri)
{
    auto& list = impl_->space.namespaces();
    // A URI that is already registered gives its existing index, and a new one goes to the end, so
    // indices already used in node ids do not shift.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == uri) return static_cast<std::uint16_t>(i);
    list.push_back(uri);
    return static_cast<std::uint16_t>(list.size() - 1);
}

namespace {

// Fills in what the node classes have in common; the caller adds the fields of its class before
// the node is moved into the address space.
std::unique_ptr<Node> newNode(const NodeId& id, NodeClass nodeClass, const QualifiedName& browseName,
                              const LocalizedText& displayName, const LocalizedText& description,
                              void* context)
{
    auto node = std::make_unique<Node>();
    node->nodeId = id;
    node->nodeClass = nodeClass;
    node->browseName = browseName;
    // Without a display name the browse name is shown, with an empty locale.
    node->displayName = displayName.text.empty() ? LocalizedText{"", browseName.name} : displayName;
    node->description = description;
    node->context = context;
    return node;
}

void copyVariableAttributes(Node& node, const VariableAttributes& a)
{
    node.dataType = a.dataType;
    node.valueRank = a.valueRank;
    node.arrayDimensions = a.arrayDimensions;
    node.accessLevel = a.accessLevel;
    node.userAccessLevel = a.userAccessLevel;
    node.minimumSamplingInterval = a.minimumSamplingInterval;
    node.historizing = a.historizing;
    node.value = a.value;
    node.acceptedWriteTypes = a.acceptedWriteTypes;
}

}  // namespace

StatusCode Server::addObjectNode(const NodeId& requestedNewNodeId, const NodeId& parentNodeId,
                                 const NodeId& referenceTypeId, const QualifiedName& browseName,
                                 const NodeId& typeDefinition, const ObjectAttributes& attributes,
                                 void* nodeContext, NodeId* outNewNodeId)
{
    auto node = newNode(requestedNewNodeId, NodeClass::Object, browseName, attributes.displayName,
                        attributes.description, nodeContext);
    node->eventNotifier = attributes.eventNotifier;
    NodeId type = typeDefinition.isNull() ? ns0(id::BaseObjectType) : typeDefinition;
    return impl_->space.add(std::move(node), parentNodeId, referenceTypeId, type, outNewNodeId);
}

StatusCode Server::addVariableNode(const NodeId& requestedNewNodeId, const NodeId& parentNodeId,
                                   const NodeId& referenceTypeId, const QualifiedName& browseName,
                                   const NodeId& typeDefinition, const VariableAttributes& attributes,
                                   void* nodeContext, NodeId* outNewNodeId)
{
    auto node = newNode(requestedNewNodeId, NodeClass::Variable, browseName, attributes.displayName,
                        attributes.description, nodeContext);
    copyVariableAttributes(*node, attributes);
    NodeId type = typeDefinition.isNull() ? ns0(id::BaseDataVariableType) : typeDefinition;
    return impl_->space.add(std::move(node), parentNodeId, referenceTypeId, type, outNewNodeId);
}

StatusCode Server::addDataSourceVariableNode(const NodeId& requestedNewNodeId, const NodeId& parentNodeId,
                                             const NodeId& referenceTypeId, const QualifiedName& browseName,
                                             const NodeId& typeDefinition,
                                             const VariableAttributes& attributes,
                                             const DataSource& dataSource, void* nodeContext,
                                             NodeId* outNewNodeId)
{
    // A source that cannot be read is refused before a node is built. A missing write function is
    // not refused here.
    if (!dataSource.read) return status::BadInvalidArgument;
    auto node = newNode(requestedNewNodeId, NodeClass::Variable, browseName, attributes.displayName,
                        attributes.description, nodeContext);
    copyVariableAttributes(*node, attributes);
    node->hasDataSource = true;
    node->dataSource = dataSource;
    NodeId type = typeDefinition.isNull() ? ns0(id::BaseDataVariableType) : typeDefinition;
    return impl_->space.add(std::move(node), parentNodeId, referenceTypeId, type, outNewNodeId);
}

StatusCode Server::addMethodNode(const NodeId& requestedNewNodeId, const NodeId& parentNodeId,
                                 const NodeId& referenceTypeId, const QualifiedName& browseName,
                                 const MethodAttributes& attributes, MethodCallback callback,
                                 const std::vector<Argument>& inputArguments,
                                 const std::vector<Argument>& outputArguments, void* nodeContext,
                                 NodeId* outNewNodeId)
{
    auto node = newNode(requestedNewNodeId, NodeClass::Method, browseName, attributes.displayName,
                        attributes.description, nodeContext);
    node->executable = attributes.executable;
    node->userExecutable = attributes.userExecutable;
    node->method = std::move(callback);
    node->inputArguments = inputArguments;
    node->outputArguments = outputArguments;
    NodeId methodId;
    // The method goes in first, with a null type definition because methods have none. methodId
    // receives the id under which it was added, which the argument properties need as their
    // parent.
    StatusCode rc = impl_->space.add(std::move(node), parentNodeId, referenceTypeId, NodeId(), &methodId);
    if (rc != status::Good) return rc;
    // Publishes one argument list as a property holding an array of encoded Argument structures:
    // two arguments give a value rank of 1 and the dimensions {2}. An empty list gets no property
    // at all.
    auto addArguments = [&](const std::vector<Argument>& arguments, const char* name) {
        if (arguments.empty()) return;
        std::vector<ExtensionObject> values;
        for (const Argument& a : arguments) values.push_back(makeExtensionObject(id::Argument_Encoding, a));
        VariableAttributes property;
        property.dataType = ns0(id::Argument);
        property.valueRank = 1;
        property.arrayDimensions = {static_cast<std::uint32_t>(arguments.size())};
        property.value.setArray<TypeId::ExtensionObject>(values);
        addVariableNode(NodeId(), methodId, ns0(id::HasProperty), QualifiedName{0, name},
                        ns0(id::PropertyType), property, nullptr, nullptr);
    };
    addArguments(inputArguments, "InputArguments");
    addArguments(outputArguments, "OutputArguments");
    if (outNewNodeId != nullptr) *outNewNodeId = methodId;
    return status::Good;
}

StatusCode Server::setMethodNodeCallback(const NodeId& methodNodeId, MethodCallback callback)
{
    Node* node = impl_->space.find(methodNodeId);
    if (node == nullptr) return status::BadNodeIdUnknown;
    if (node->nodeClass != NodeClass::Method) return status::BadNodeClassInvalid;
    node->method = std::move(callback);
    return status::Good;
}

StatusCode Server::readValue(const NodeId& nodeId, Variant& value)
{
    // Cleared first and filled only after a good read, so the caller does not find an old value
    // beside an error code.
    value.clear();
    Node* node = impl_->space.find(nodeId);
    if (node == nullptr) return status::BadNodeIdUnknown;
    if (node->nodeClass != NodeClass::Variable) return status::BadAttributeIdInvalid;
    DataValue dv;
    StatusCode rc = impl_->readNodeValue(*node, dv);
    if (rc != status::Good) return rc;
    value = std::move(dv.value);
    return status::Good;
}

StatusCode Server::writeValue(const NodeId& nodeId, const Variant& value)
{
    Node* node = impl_->space.find(nodeId);
    if (node == nullptr) return status::BadNodeIdUnknown;
    if (node->nodeClass != NodeClass::Variable) return status::BadAttributeIdInvalid;
    DataValue dv;
    dv.hasValue = true;
    dv.value = value;
    return impl_->writeNodeValue(*node, dv, false);
}

int Server::boundPort() const { return impl_->boundPort; }

// The flag is read between turns, and a turn waits at most 50 ms for the sockets, so clearing it
// stops the server soon afterwards. With a null pointer the loop is skipped: the server starts and
// shuts down at once.
StatusCode Server::run(const volatile bool* running)
{
    StatusCode rc = runStartup();
    if (rc != status::Good) return rc;
    while (running != nullptr && *running) runIterate(50);
    return runShutdown();
}

StatusCode Server::runStartup()
{
    Impl& s = *impl_;
    // Starting a running server is no error and opens no second set of listeners.
    if (s.started) return status::Good;
    if (config_.networkLayers.empty()) return status::BadConfigurationError;
    // 0 selects room for four full messages, shared by the unfinished input of all connections: a
    // maxMessageSize of 1 MiB gives 4 MiB. The cast comes before the product so that it is
    // computed in size_t.
    s.unfinished.limit = config_.maxUnfinishedBytes != 0 ? config_.maxUnfinishedBytes
                                                         : 4 * static_cast<std::size_t>(config_.maxMessageSize);
    for (const ServerNetworkLayer& layer : config_.networkLayers) {
        platform::SocketError err;
        int port = 0;
        int fd = platform::tcpListen(layer.host, layer.port, port, err);
        if (fd < 0) {
            s.log(LogLevel::Error, LogCategory::Network, "Cannot listen on port %d: %s", layer.port,
                  err.text().c_str());
            // All layers listen or none does: the sockets opened for earlier layers are closed
            // again and started stays false, so the call can be repeated.
            for (int l : s.listeners) platform::socketClose(l);
            s.listeners.clear();
            return status::BadCommunicationError;
        }
        // With several layers, boundPort() reports the first. The port is the one tcpListen hands
        // back, which matters when the layer asks for 0 and the system picks a number.
        if (s.listeners.empty()) s.boundPort = port;
        s.listeners.push_back(fd);
        s.log(LogLevel::Info, LogCategory::Network, "TCP network layer listening on opc.tcp://%s:%d/",
              layer.host.empty() ? "0.0.0.0" : layer.host.c_str(), port);
    }
    s.started = true;
    return status::Good;
}

StatusCode Server::runShutdown()
{
    Impl& s = *impl_;
    // closeConnection marks and flushes but does not take the connection out of the list, so this
    // loop may run over it; the clear afterwards destroys them. The login delays are not cleared
    // and outlast a restart of the same Server.
    for (auto& c : s.connections) s.closeConnection(*c);
    s.connections.clear();
    s.sessions.clear();
    for (int l : s.listeners) platform::socketClose(l);
    s.listeners.clear();
    s.started = false;
    return status::Good;
}

// One turn: poll, accept, serve, answer kept logins, clean up. Connections accepted in this turn
// have no poll entry yet and are first read in the next.
void Server::runIterate(int waitMs)
{
    Impl& s = *impl_;
    if (!s.started) return;
    std::vector<platform::PollEntry> entries;
    // While no connection may be accepted the listeners are not watched: what waits stays in the
    // system's queue, in the order it came.
    const std::int64_t acceptWait = s.acceptWaitMs(nowMs());
    try {
        // The entries hold the listeners first and then the connections in list order. The results
        // are matched by position alone, so both loops must add one entry for each element.
        for (int l : s.listeners) {
            platform::PollEntry e;
            e.socket = l;
            e.wantRead = acceptWait == 0;
            entries.push_back(e);
        }
        for (auto& c : s.connections) {
            platform::PollEntry e;
            e.socket = c->transport->socket();
            // A connection with a kept login is not read: what the peer sends next has to wait for
            // that answer and meanwhile stays in the system's buffers.
            e.wantRead = !c->holdsDeferred && c->transport->pendingBytes() < backpressureBytes;
            e.wantWrite = c->transport->hasPendingOutput();
            entries.push_back(e);
        }
    } catch (const std::bad_alloc&) {
        return;  // nothing is served this time; the next iteration tries again
    }
    platform::SocketError err;
    // The cap of 50 ms also bounds how late housekeeping notices a passed deadline. A negative
    // waitMs becomes 0, where poll would take it as an endless wait.
    int timeout = s.untilDeferredDue(std::max(0, std::min(waitMs, 50)));
    if (acceptWait > 0) timeout = static_cast<int>(std::min<std::int64_t>(timeout, acceptWait));
    platform::pollSockets(entries, timeout, err);
    std::size_t i = 0;
    for (; i < s.listeners.size(); ++i)
        if (entries[i].readable) s.acceptConnections(entries[i].socket);
    // Counted from the entries, because accepting may have lengthened the list: with one listener
    // and three polled connections it stays 3 when a fourth has just arrived.
    std::size_t count = entries.size() - s.listeners.size();
    for (std::size_t k = 0; k < count && k < s.connections.size(); ++k) {
        Connection& c = *s.connections[k];
        const platform::PollEntry& e = entries[s.listeners.size() + k];
        // The guard keeps a lack of memory within this connection. A failed socket goes through
        // serveConnection as well, where the outcome of receive() decides about closing.
        s.guarded(c, [&] {
            if (e.writable) c.transport->flush();
            if (e.readable || e.failed) s.serveConnection(c);
        });
    }
    // Read again after the serving, which may have taken time, and in nanoseconds, the unit of
    // loginDueNs.
    const std::int64_t now = platform::steadyClockNanoseconds();
    for (auto& c : s.connections)
        if (c->holdsDeferred && !c->closed && now >= s.loginDueNs(*c)) s.guarded(*c, [&] { s.answerDeferred(*c); });
    // Comes last because it erases closed connections, while the positions and references used
    // above need the list to stay in place.
    s.housekeeping();
}

int Server::Impl::untilDeferredDue(int waitMs) const
{
    const std::int64_t now = platform::steadyClockNanoseconds();
    std::int64_t wait = waitMs;
    // The rest is rounded up so that the poll does not wake just before the login is due: 1500000
    // ns give (1500000 + 999999) / 1000000 = 2 ms. An overdue login gives 0.
    for (const auto& c : connections)
        if (c->holdsDeferred && !c->closed)
            wait = std::min(wait, std::max<std::int64_t>(0, (loginDueNs(*c) - now + 999999) / 1000000));
    return static_cast<int>(wait);
}

void Server::Impl::answerDeferred(Connection& c)
{
    // Taken out and reset before it is handled, because handleMessage may keep it once more: a
    // refusal on another connection from the same host can have moved the due time. It then stores
    // a copy, which the wipe of m below does not touch.
    ReceivedMessage m = std::move(c.deferred);
    c.deferred = ReceivedMessage();
    c.holdsDeferred = false;
    handleMessage(c, m);
    wipe(m.body);  // it carries a login
    // Messages that were received behind the login are still waiting in the transport, and no new
    // input may come to trigger them. If the peer has gone meanwhile, the connection is closed
    // after them.
    takeMessages(c, !c.transport->peerClosed());
}

// ---- connections ----

std::size_t Server::Impl::openConnections() const
{
    // The length of the list would be too high, as closed connections stay in it until
    // housekeeping.
    return static_cast<std::size_t>(std::count_if(connections.begin(), connections.end(),
                                                  [](const std::unique_ptr<Connection>& c) { return !c->closed; }));
}

std::vector<std::uint32_t> Server::Impl::activatedChannels() const
{
    std::vector<std::uint32_t> channels;
    for (const auto& s : sessions)
        if (s->activated) channels.push_back(s->channelId);
    // Sorted for the binary search of the caller. A channel with several activated sessions
    // appears more than once, which does no harm there.
    std::sort(channels.begin(), channels.end());
    return channels;
}

// Finds the longest-standing connection that has no activated session and whose grace is over. If
// there is none, the result is null and waitMs tells when the next grace ends: accepted at 1000
// with a grace of 5000, it has 2000 ms left at 4000.
Connection* Server::Impl::connectionToGiveWay(std::int64_t now, std::int64_t& waitMs)
{
    const std::vector<std::uint32_t> activated = activatedChannels();
    const std::int64_t grace = static_cast<std::int64_t>(config.loginGraceMs);
    // 0 stands for "nobody to wait for"; the graces recorded below are above 0, so the two cannot
    // be confused.
    waitMs = 0;
    for (auto& c : connections) {  // in the order they came
        if (c->closed) continue;
        if (c->channelOpen && std::binary_search(activated.begin(), activated.end(), c->channelId)) continue;
        const std::int64_t left = c->acceptedMs + grace - now;
        if (left <= 0) return c.get();
        waitMs = waitMs == 0 ? left : std::min(waitMs, left);
    }
    return nullptr;
}

// Tells how long the listeners go unwatched; 0 means that they are polled now.
std::int64_t Server::Impl::acceptWaitMs(std::int64_t now)
{
    if (now < acceptResumeMs) return acceptResumeMs - now;
    if (openConnections() < config.maxConnections) return 0;
    std::int64_t wait = 0;
    try {
        if (connectionToGiveWay(now, wait) != nullptr) return 0;
    } catch (const std::bad_alloc&) {
        return acceptRetryMs;
    }
    // Also 0 when each open connection is logged in: newcomers are then accepted just to be told
    // that there is no room, instead of hanging in the queue.
    return wait;
}

void Server::Impl::acceptFailed(const std::string& reason)
{
    const std::int64_t now = nowMs();
    // After a failure such as a full descriptor table the connection stays in the queue and the
    // listener stays readable, so without a pause the loop would spin.
    acceptResumeMs = now + acceptRetryMs;
    // The attempts go on every 100 ms but are logged at most once a minute; 0 means that nothing
    // has been logged yet.
    if (acceptFailureLoggedMs != 0 && now - acceptFailureLoggedMs < acceptFailureLogPeriodMs) return;
    acceptFailureLoggedMs = now;
    log(LogLevel::Error, LogCategory::Network, "Cannot accept a connection: %s; trying again every %d ms",
        reason.c_str(), acceptRetryMs);
}

void Server::Impl::acceptConnections(int listener)
{
    // At most 16 for each listener and turn, so that a rush of new connections does not keep the
    // existing ones from being served.
    for (int n = 0; n < 16; ++n) {
        const std::int64_t now = nowMs();
        // Tested again although runIterate looked at it before the poll: another listener may have
        // failed in this same turn.
        if (now < acceptResumeMs) return;
        Connection* givesWay = nullptr;
        const bool full = openConnections() >= config.maxConnections;
        if (full) {
            std::int64_t wait = 0;
            try {
                givesWay = connectionToGiveWay(now, wait);
            } catch (const std::bad_alloc&) {
                return;
            }
            if (givesWay == nullptr && wait > 0) return;  // one will have had its grace: it waits
        }
        platform::SocketError err;
        int fd = platform::tcpAccept(listener, err);
        if (fd < 0) {
            // A negative descriptor without an error means that nobody is waiting any more.
            if (!err.ok()) acceptFailed(err.text());
            return;
        }
        // Until a Transport exists nobody owns the descriptor, so a failed allocation must not
        // throw past it: nothrow gives a null pointer and the socket is closed by hand.
        std::unique_ptr<Transport> transport(new (std::nothrow) Transport(fd));
        if (!transport) {
            platform::socketClose(fd);
            return;
        }
        try {
            auto c = std::make_unique<Connection>();
            c->transport = std::move(transport);
            c->transport->setReceiveBudget(&unfinished);
            c->acceptedMs = now;
            c->helloDeadlineMs = now + config.helloTimeoutMs;
            c->peerAddress = platform::socketPeerAddress(fd);
            c->peerHost = hostOf(c->peerAddress);
            // Room is made only once the newcomer's own objects are built, so that running out of
            // memory above does not cost the old connection its place.
            if (givesWay != nullptr) {
                log(LogLevel::Warning, LogCategory::Network,
                    "Connection from %s closed: not logged in, its place goes to a new connection",
                    givesWay->peerAddress.empty() ? "an unknown address" : givesWay->peerAddress.c_str());
                // The old connection is marked closed but stays listed, so the entries polled in
                // this turn keep their positions; openConnections() no longer counts it.
                guarded(*givesWay, [&] {
                    closeWithError(*givesWay, status::BadTcpServerTooBusy, "the place went to a new connection");
                });
            } else if (full) {
                log(LogLevel::Warning, LogCategory::Network, "Connection refused: %zu connections open",
                    openConnections());
                c->transport->sendError(status::BadTcpServerTooBusy, "too many connections");
                continue;  // the transport closes the socket
            }
            connections.push_back(std::move(c));
        } catch (const std::bad_alloc&) {
            return;  // the transport, on its own or in its connection, has closed the socket
        }
    }
}

void Server::Impl::serveConnection(Connection& c)
{
    if (c.closed) return;
    // A false result does not end the connection yet: messages that arrived whole before the peer
    // closed are handled first, and takeMessages closes afterwards.
    bool alive = c.transport->receive();
    takeMessages(c, alive);
}

void Server::Impl::takeMessages(Connection& c, bool alive)
{
    Transport& t = *c.transport;
    ReceivedMessage m;
    // Messages are handled in the order they came. A kept login ends the loop too, otherwise later
    // requests would be answered before it.
    while (!c.closed && !c.holdsDeferred && t.nextMessage(m)) {
        if (m.type == "HEL") handleHello(c, m);
        else if (!c.helloDone) t.fail(status::BadTcpMessageTypeInvalid, "expected HEL");
        else if (m.type == "OPN") handleOpen(c, m);
        else if (m.type == "MSG") handleMessage(c, m);
        else if (m.type == "CLO") closeConnection(c);
        else t.fail(status::BadTcpMessageTypeInvalid, "unexpected message type");
    }
    // The handlers report protocol errors with t.fail() and return; here that becomes a log line,
    // an error message to the peer and a close. With BadConnectionClosed there is nobody left to
    // tell, so only the close remains.
    if (!c.closed && t.failed()) {
        if (t.error() != status::BadConnectionClosed) {
            log(LogLevel::Warning, LogCategory::Network, "Closing connection: %s (%s)",
                statusCodeName(t.error()).c_str(), t.errorReason().c_str());
            t.sendError(t.error(), t.errorReason());
        }
        closeConnection(c);
    } else if (!alive && !c.closed) {
        closeConnection(c);
    }
    if (!c.closed) trackPartialChunk(c);
}

// A chunk's deadline runs from the receive that brought its first byte, or from the answer to a
// kept ActivateSession: what waits behind that one is not the peer's delay.
void Server::Impl::trackPartialChunk(Connection& c)
{
    const Transport& t = *c.transport;
    // The deadline is set anew only when a further chunk has been taken since the last look. More
    // bytes of the same chunk do not extend it, so a chunk that trickles in still runs out of
    // time.
    if (c.holdsDeferred || !t.holdsPartialChunk()) c.chunkDeadlineMs = 0;
    else if (c.chunkDeadlineMs == 0 || t.chunksTaken() != c.chunksSeen) c.chunkDeadlineMs = nowMs() + config.chunkTimeoutMs;
    c.chunksSeen = t.chunksTaken();
}

// Confines a lack of memory to the connection being worked on: that one is closed and the loop
// carries on. Only std::bad_alloc is caught; other exceptions pass through. The close stands
// outside the inner try so that it happens even if logging or sending the error fails.
template <class F> void Server::Impl::guarded(Connection& c, F&& work)
{
    try {
        work();
    } catch (const std::bad_alloc&) {
        // Whatever the connection held goes with it; the error and the log line may fail too.
        try {
            log(LogLevel::Warning, LogCategory::Network, "Closing connection: out of memory");
            c.transport->sendError(status::BadOutOfMemory, "out of memory");
        } catch (const std::bad_alloc&) {
        }
        closeConnection(c);
    }
}

void Server::Impl::closeWithError(Connection& c, StatusCode code, const char* reason)
{
    // The error has to be handed over first, because closeConnection does the last flush.
    c.transport->sendError(code, reason);
    closeConnection(c);
}

void Server::Impl::closeConnection(Connection& c)
{
    // A second call does nothing. The object itself stays alive, since callers may still hold a
    // reference to it; housekeeping or runShutdown destroys it later.
    if (c.closed) return;
    c.closed = true;
    wipe(c.deferred.body);
    c.transport->flush();
    // A Session pointer for this channel taken before this call dangles after it.
    if (c.channelOpen) {
        // Sessions live with their channel.
        sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                      [&](const std::unique_ptr<Session>& s) { return s->channelId == c.channelId; }),
                       sessions.end());
    }
}

void Server::Impl::housekeeping()
{
    std::int64_t now = nowMs();
    std::vector<std::uint32_t> withSession;
    // Without the list, no channel is closed for want of a session this time.
    bool listed = true;
    try {
        for (const auto& s : sessions)
            if (s->activated) withSession.push_back(s->channelId);
    } catch (const std::bad_alloc&) {
        listed = false;
    }
    std::sort(withSession.begin(), withSession.end());
    // The timer of a channel with an activated session is set to now in each turn, so the check
    // below measures the time since the last such session ended. If that was at 5000 and
    // activationTimeoutMs is 60000, the channel is closed once the clock passes 65000.
    for (auto& c : connections) {
        if (c->channelOpen &&
            (!listed || std::binary_search(withSession.begin(), withSession.end(), c->channelId)))
            c->withoutSessionSinceMs = now;
    }
    for (auto& c : connections) {
        if (c->closed) continue;
        guarded(*c, [&] {
            // The tests follow the life of a connection: hello, channel, chunk, token, session.
            // openDeadlineMs is set only with the hello, so it is not looked at before helloDone.
            if (!c->helloDone && now > c->helloDeadlineMs) {
                closeWithError(*c, status::BadTimeout, "no HEL within the time limit");
            } else if (c->helloDone && !c->channelOpen && now > c->openDeadlineMs) {
                closeWithError(*c, status::BadTimeout, "no secure channel within the time limit");
            } else if (c->chunkDeadlineMs != 0 && now > c->chunkDeadlineMs) {
                closeWithError(*c, status::BadTimeout, "chunk not completed within the time limit");
            } else if (c->channelOpen && now > c->tokenExpiresMs) {
                log(LogLevel::Info, LogCategory::SecureChannel, "Secure channel %u expired", c->channelId);
                closeWithError(*c, status::BadSecureChannelClosed, "security token expired");
            } else if (c->channelOpen &&
                       static_cast<double>(now - c->withoutSessionSinceMs) > config.activationTimeoutMs) {
                log(LogLevel::Info, LogCategory::SecureChannel, "Secure channel %u closed: no activated session",
                    c->channelId);
                closeWithError(*c, status::BadTimeout, "no activated session within the time limit");
            }
        });
    }
    connections.erase(std::remove_if(connections.begin(), connections.end(),
                                     [](const std::unique_ptr<Connection>& c) { return c->closed; }),
                      connections.end());
    // Until its activation a session's last activity is its creation.
    sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                  [&](const std::unique_ptr<Session>& s) {
                                      // With a timeoutMs of 1200000 and an activationTimeoutMs of
                                      // 60000, a session that is not activated goes after one
                                      // minute, an activated one after twenty minutes without a
                                      // request.
                                      double limit = s->activated ? s->timeoutMs
                                                                  : std::min(s->timeoutMs, config.activationTimeoutMs);
                                      return static_cast<double>(now - s->lastActivityMs) > limit;
                                  }),
                   sessions.end());
}

void Server::Impl::handleHello(Connection& c, const ReceivedMessage& m)
{
    Transport& t = *c.transport;
    if (c.helloDone) {
        t.fail(status::BadTcpMessageTypeInvalid, "second HEL");
        return;
    }
    Decoder d(m.body);
    std::uint32_t version = 0, receiveBuffer = 0, sendBuffer = 0, maxMessage = 0, maxChunks = 0;
    d(version);
    d(receiveBuffer);
    d(sendBuffer);
    d(maxMessage);
    d(maxChunks);
    std::int32_t urlLength = 0;
    // The length is read ahead with a second decoder, so that an overlong URL gets its own error
    // code and is not copied first. A null string has the length -1 and passes.
    Decoder peek(d.position(), d.left());
    peek(urlLength);
    if (urlLength > static_cast<std::int32_t>(maxHelloUrlLength)) {
        t.fail(status::BadTcpEndpointUrlInvalid, "endpoint URL too long");
        return;
    }
    std::string url;
    d(url);
    if (d.failed()) {
        t.fail(status::BadDecodingError, "malformed HEL");
        return;
    }
    // 0 is refused as well: for buffer sizes it does not mean "no limit", as it does for the
    // message size and the chunk count.
    if (receiveBuffer < minimumBufferSize || sendBuffer < minimumBufferSize) {
        t.fail(status::BadTcpInternalError, "buffer sizes below 8192 bytes");
        return;
    }
    // front() is valid because runStartup refuses a configuration without layers.
    const ConnectionConfig& ours = config.networkLayers.front().config;
    std::uint32_t ourMax = ours.maxMessageSize != 0 ? std::min(ours.maxMessageSize, config.maxMessageSize)
                                                    : config.maxMessageSize;
    // The two directions cross: what the peer sends, this side receives. With a receive buffer of
    // 65535 here and a send buffer of 8192 there, ackReceive becomes 8192.
    std::uint32_t ackReceive = std::min(ours.receiveBufferSize, sendBuffer);
    std::uint32_t ackSend = std::min(ours.sendBufferSize, receiveBuffer);
    // An unset chunk count is not announced as 0, which would mean unlimited, but derived from the
    // message size and the buffer agreed on.
    std::uint32_t ackChunks = ours.maxChunkCount != 0 ? ours.maxChunkCount : chunkCapFor(ourMax, ackReceive);
    t.setLimits(ackReceive, ackSend, ourMax, ackChunks, maxMessage != 0 ? maxMessage : defaultMessageSizeCap,
                maxChunks);
    std::string body;
    Encoder e(body);
    e(std::uint32_t(0));
    e(ackReceive);
    e(ackSend);
    e(ourMax);
    e(ackChunks);
    t.sendPlain("ACK", body);
    c.helloDone = true;
    // The time limit for the HEL ends here and the one for opening a channel begins.
    c.openDeadlineMs = nowMs() + config.openTimeoutMs;
    // Kept as the fallback for later requests that name no endpoint URL.
    c.endpointUrl = url;
}

void Server::Impl::handleOpen(Connection& c, const ReceivedMessage& m)
{
    Transport& t = *c.transport;
    // The sender gave this message up itself. That is no error, so the connection goes on.
    if (m.aborted) return;
    if (m.securityPolicyUri != securityPolicyNone) {
        t.fail(status::BadSecurityPolicyRejected, "only the security policy None is offered");
        return;
    }
    Decoder d(m.body);
    NodeId type;
    OpenSecureChannelRequest request;
    d(type);
    d(request);
    if (d.failed() || type != ns0(id::OpenSecureChannelRequest_Encoding)) {
        t.fail(status::BadDecodingError, "malformed OpenSecureChannel request");
        return;
    }
    // Type 0 opens a channel and type 1 renews it; other numbers are refused below.
    bool renew = request.requestType == 1;
    if (request.requestType != 0 && !renew) {
        t.fail(status::BadRequestTypeInvalid, "unknown request type");
        return;
    }
    // A connection carries one channel: opening needs that there is none yet, renewing that there
    // is one and that the message names it.
    if (renew != c.channelOpen || (renew && m.channelId != c.channelId)) {
        t.fail(status::BadSecureChannelIdInvalid, renew ? "renewal of an unknown channel" : "channel already open");
        return;
    }
    if (request.securityMode != MessageSecurityMode::None) {
        t.fail(status::BadSecurityModeRejected, "only the security mode None is offered");
        return;
    }
    // 0 asks for the default of ten minutes. The result is then kept within the configured bounds:
    // with a minimum of 10000, a request for 5000 ms gives 10000.
    std::uint32_t lifetime = request.requestedLifetime == 0 ? 600000 : request.requestedLifetime;
    lifetime = std::max(config.minChannelLifetimeMs, std::min(config.maxChannelLifetimeMs, lifetime));
    // Saved before the new number overwrites it, as the transport needs it further down.
    std::uint32_t oldToken = c.tokenId;
    if (!renew) {
        c.channelId = nextChannelId++;
        c.channelOpen = true;
        c.withoutSessionSinceMs = nowMs();
    }
    c.tokenId = nextTokenId++;
    // The token is honoured for a quarter longer than announced, which leaves a late renewal some
    // room: 600000 ms end after 750000. The product is computed in 64 bits because five times a
    // large lifetime does not fit in 32.
    c.tokenExpiresMs = nowMs() + static_cast<std::int64_t>(lifetime) * 5 / 4;
    t.setChannel(c.channelId, c.tokenId);
    // Requests that the client sent before it received this answer still carry the old token.
    if (renew) t.setPreviousToken(oldToken);

    OpenSecureChannelResponse response;
    response.responseHeader.timestamp = dateTimeNow();
    response.responseHeader.requestHandle = request.requestHeader.requestHandle;
    response.securityToken.channelId = c.channelId;
    response.securityToken.tokenId = c.tokenId;
    response.securityToken.createdAt = dateTimeNow();
    response.securityToken.revisedLifetime = lifetime;
    std::string body;
    Encoder e(body);
    e(ns0(id::OpenSecureChannelResponse_Encoding));
    e(response);
    t.sendSecure("OPN", m.requestId, body, c.tokenId);
    log(LogLevel::Info, LogCategory::SecureChannel, "Secure channel %u %s (token %u, lifetime %u ms)",
        c.channelId, renew ? "renewed" : "opened", c.tokenId, lifetime);
}

template <class T>
void Server::Impl::respond(Connection& c, const ReceivedMessage& m, std::uint32_t encodingId, T& response)
{
    // The caller has filled in the handle and the payload; only the time is added here.
    response.responseHeader.timestamp = dateTimeNow();
    std::string body;
    Encoder e(body);
    e(ns0(encodingId));
    e(response);
    // The answer carries the token of its request, which after a renewal may be older than
    // c.tokenId. If the message cannot be sent as it is, a small fault goes out, so that the
    // client does not wait in vain.
    if (!c.transport->sendSecure("MSG", m.requestId, body, m.tokenId))
        respondFault(c, m, response.responseHeader.requestHandle, status::BadResponseTooLarge);
}

void Server::Impl::respond(Connection& c, const ReceivedMessage& m, std::uint32_t requestHandle, ResultWriter& results)
{
    // tooLarge() is asked first: after giveUp() the body is empty, and finish() would turn it into
    // a fragment of a message.
    if (results.tooLarge() || !c.transport->sendSecure("MSG", m.requestId, results.finish(), m.tokenId))
        respondFault(c, m, requestHandle, status::BadResponseTooLarge);
}

std::size_t Server::Impl::responseLimit(const Connection& c) const
{
    // ResultWriter gets this limit before the work starts, so that it can give up early instead of
    // encoding an answer that could not be sent.
    return std::min<std::size_t>(c.transport->maxMessageSize(), c.transport->maxSecureBody());
}

ResultWriter::ResultWriter(std::uint32_t encodingId, std::uint32_t requestHandle, std::size_t resultCount,
                           std::size_t limit)
    : limit_(limit)
{
    ResponseHeader header;
    header.timestamp = dateTimeNow();
    header.requestHandle = requestHandle;
    encoder_(ns0(encodingId));
    encoder_(header);
    // The count is written before a single result exists, so the service has to add exactly this
    // many, one for each operation, even for those that fail.
    encoder_(static_cast<std::int32_t>(resultCount));
}

void ResultWriter::giveUp()
{
    tooLarge_ = true;
    // The swap gives the memory back at once; clear() would keep the capacity.
    std::string().swap(body_);
}

const std::string& ResultWriter::finish()
{
    // An empty diagnostics array ends these responses. Each call appends another one, so finish()
    // may be called only once.
    encoder_(std::vector<DiagnosticInfoSkipped>());
    return body_;
}

void Server::Impl::respondFault(Connection& c, const ReceivedMessage& m, std::uint32_t requestHandle, StatusCode code)
{
    // Answers under the id of the request, so the client can match it to the call that failed
    // whichever service that was.
    ServiceFault fault;
    fault.responseHeader.timestamp = dateTimeNow();
    fault.responseHeader.requestHandle = requestHandle;
    fault.responseHeader.serviceResult = code;
    std::string body;
    Encoder e(body);
    e(ns0(id::ServiceFault_Encoding));
    e(fault);
    c.transport->sendSecure("MSG", m.requestId, body, m.tokenId);
}

ApplicationDescription Server::Impl::applicationDescription(const std::string& url) const
{
    ApplicationDescription a;
    a.applicationUri = config.applicationUri;
    a.productUri = config.productUri;
    a.applicationName = LocalizedText{"en-US", config.applicationName};
    a.applicationType = ApplicationType::Server;
    // Without a URL the list stays empty, rather than holding an empty address.
    if (!url.empty()) a.discoveryUrls.push_back(url);
    return a;
}

std::vector<EndpointDescription> Server::Impl::endpoints(const std::string& url) const
{
    EndpointDescription e;
    // The URL the client used is given back, since that is the address under which the server can
    // be reached from its side.
    e.endpointUrl = url;
    e.server = applicationDescription(url);
    e.securityMode = MessageSecurityMode::None;
    e.securityPolicyUri = securityPolicyNone;
    if (config.allowAnonymous) {
        UserTokenPolicy anonymous;
        anonymous.policyId = anonymousPolicyId;
        anonymous.tokenType = UserTokenType::Anonymous;
        e.userIdentityTokens.push_back(anonymous);
    }
    UserTokenPolicy user;
    // checkIdentity accepts a user name token only with this same policy id, so both places must
    // use the constant.
    user.policyId = userNamePolicyId;
    user.tokenType = UserTokenType::UserName;
    user.securityPolicyUri = securityPolicyNone;
    e.userIdentityTokens.push_back(user);
    e.transportProfileUri = transportProfileBinary;
    e.securityLevel = 0;
    return {e};
}

Session* Server::Impl::findSession(const NodeId& token)
{
    // The token alone does not entitle a request: callers must also compare channelId with their
    // connection. The pointer is valid until that session is erased.
    for (auto& s : sessions)
        if (s->authenticationToken == token) return s.get();
    return nullptr;
}

namespace {

// Decodes a request of type T after its type id; false when it is malformed.
template <class T> bool decodeRequest(Decoder& d, T& request)
{
    d(request);
    // Bytes left over after the last field make the request malformed too.
    return !d.failed() && d.left() == 0;
}

}  // namespace

// Works in two stages. Discovery and the management of sessions come first, as they must work
// without an activated session; the services on nodes follow and first pass the checks of tooMany.
// Undecodable input fails the transport, which closes the connection, while a refused request gets
// a fault and the connection goes on.
void Server::Impl::handleMessage(Connection& c, const ReceivedMessage& m)
{
    Transport& t = *c.transport;
    if (m.aborted) return;
    if (!c.channelOpen) {
        t.fail(status::BadSecureChannelIdInvalid, "no secure channel");
        return;
    }
    Decoder d(m.body);
    NodeId type;
    d(type);
    // Every request starts with its header: peek at it for the handle of a fault.
    RequestHeader header;
    {
        // The header is read by a second decoder from the same place, so d still stands before it
        // when the whole request is decoded.
        Decoder peek(d.position(), d.left());
        peek(header);
        if (d.failed() || peek.failed()) {
            t.fail(status::BadDecodingError, "malformed request header");
            return;
        }
    }
    std::uint32_t handle = header.requestHandle;
    // A type id of another namespace or kind becomes 0, which matches no case and ends in
    // BadServiceUnsupported.
    std::uint32_t typeNumber = type.ns == 0 && type.kind == NodeId::Kind::Numeric ? type.number : 0;

    auto malformed = [&]() {
        t.fail(d.failed() ? d.status() : status::BadDecodingError, "malformed request");
    };

    // Services without a session.
    switch (typeNumber) {
    case id::GetEndpointsRequest_Encoding: {
        GetEndpointsRequest request;
        if (!decodeRequest(d, request)) return malformed();
        GetEndpointsResponse response;
        response.responseHeader.requestHandle = handle;
        response.endpoints = endpoints(request.endpointUrl.empty() ? c.endpointUrl : request.endpointUrl);
        return respond(c, m, id::GetEndpointsResponse_Encoding, response);
    }
    case id::FindServersRequest_Encoding: {
        FindServersRequest request;
        if (!decodeRequest(d, request)) return malformed();
        FindServersResponse response;
        response.responseHeader.requestHandle = handle;
        bool wanted = request.serverUris.empty() ||
                      std::find(request.serverUris.begin(), request.serverUris.end(), config.applicationUri) !=
                          request.serverUris.end();
        if (wanted)
            response.servers.push_back(applicationDescription(request.endpointUrl.empty() ? c.endpointUrl
                                                                                           : request.endpointUrl));
        return respond(c, m, id::FindServersResponse_Encoding, response);
    }
    case id::CreateSessionRequest_Encoding: {
        CreateSessionRequest request;
        if (!decodeRequest(d, request)) return malformed();
        return createSession(c, m, request);
    }
    case id::ActivateSessionRequest_Encoding: {
        // Tested before the token is decoded, so right and wrong passwords wait alike.
        // answerDeferred later passes the same message in again, and the test is then made anew.
        if (platform::steadyClockNanoseconds() < loginDueNs(c)) {
            // Answered when the delay after the last refusal has passed; the loop goes on.
            c.deferred = m;
            c.holdsDeferred = true;
            return;
        }
        ActivateSessionRequest request;
        if (!decodeRequest(d, request)) return malformed();
        activateSession(c, m, request);
        wipe(request.userIdentityToken.body);
        return;
    }
    case id::CloseSessionRequest_Encoding: {
        CloseSessionRequest request;
        if (!decodeRequest(d, request)) return malformed();
        return closeSession(c, m, request);
    }
    default:
        break;
    }

    // This list and the switch below must agree: a service that is missing here is refused before
    // its case is reached.
    bool known = typeNumber == id::ReadRequest_Encoding || typeNumber == id::WriteRequest_Encoding ||
                 typeNumber == id::BrowseRequest_Encoding || typeNumber == id::BrowseNextRequest_Encoding ||
                 typeNumber == id::TranslateBrowsePathsToNodeIdsRequest_Encoding ||
                 typeNumber == id::CallRequest_Encoding;
    if (!known) return respondFault(c, m, handle, status::BadServiceUnsupported);

    // The request is decoded first: a malformed message closes the connection, session or not.
    Session* session = findSession(header.authenticationToken);
    std::size_t cap = config.maxOperationsPerRequest;
    // Checks the session, its activation and then the count, so a lost session is reported even
    // for an empty request. The activity time is renewed before the count is looked at: a refused
    // count still keeps the session alive. A cap of 0 means no limit; with 1000, a request of 1001
    // operations is refused.
    auto tooMany = [&](std::size_t n) -> StatusCode {
        if (session == nullptr || session->channelId != c.channelId) return status::BadSessionIdInvalid;
        if (!session->activated) return status::BadSessionNotActivated;
        session->lastActivityMs = nowMs();
        if (n == 0) return status::BadNothingToDo;
        if (cap != 0 && n > cap) return status::BadTooManyOperations;
        return status::Good;
    };

    switch (typeNumber) {
    case id::ReadRequest_Encoding: {
        ReadRequest request;
        if (!decodeRequest(d, request)) return malformed();
        // Good is 0, so the branch is taken for the other codes.
        if (StatusCode rc = tooMany(request.nodesToRead.size())) return respondFault(c, m, handle, rc);
        // The four choices are source, server, both and neither, numbered 0 to 3.
        if (request.timestampsToReturn < 0 || request.timestampsToReturn > 3)
            return respondFault(c, m, handle, status::BadTimestampsToReturnInvalid);
        ResultWriter results(id::ReadResponse_Encoding, handle, request.nodesToRead.size(), responseLimit(c));
        read(request, results);
        return respond(c, m, handle, results);
    }
    case id::WriteRequest_Encoding: {
        WriteRequest request;
        if (!decodeRequest(d, request)) return malformed();
        if (StatusCode rc = tooMany(request.nodesToWrite.size())) return respondFault(c, m, handle, rc);
        ResultWriter results(id::WriteResponse_Encoding, handle, request.nodesToWrite.size(), responseLimit(c));
        write(request, results);
        return respond(c, m, handle, results);
    }
    case id::BrowseRequest_Encoding: {
        BrowseRequest request;
        if (!decodeRequest(d, request)) return malformed();
        if (StatusCode rc = tooMany(request.nodesToBrowse.size())) return respondFault(c, m, handle, rc);
        // A null view id stands for the whole address space; no other view is offered.
        if (!request.view.viewId.isNull()) return respondFault(c, m, handle, status::BadViewIdUnknown);
        ResultWriter results(id::BrowseResponse_Encoding, handle, request.nodesToBrowse.size(), responseLimit(c));
        browse(*session, request, results);
        return respond(c, m, handle, results);
    }
    case id::BrowseNextRequest_Encoding: {
        BrowseNextRequest request;
        if (!decodeRequest(d, request)) return malformed();
        if (StatusCode rc = tooMany(request.continuationPoints.size())) return respondFault(c, m, handle, rc);
        ResultWriter results(id::BrowseNextResponse_Encoding, handle, request.continuationPoints.size(), responseLimit(c));
        browseNext(*session, request, results);
        return respond(c, m, handle, results);
    }
    case id::TranslateBrowsePathsToNodeIdsRequest_Encoding: {
        TranslateBrowsePathsToNodeIdsRequest request;
        if (!decodeRequest(d, request)) return malformed();
        if (StatusCode rc = tooMany(request.browsePaths.size())) return respondFault(c, m, handle, rc);
        ResultWriter results(id::TranslateBrowsePathsToNodeIdsResponse_Encoding, handle, request.browsePaths.size(), responseLimit(c));
        translate(request, results);
        return respond(c, m, handle, results);
    }
    case id::CallRequest_Encoding: {
        CallRequest request;
        if (!decodeRequest(d, request)) return malformed();
        if (StatusCode rc = tooMany(request.methodsToCall.size())) return respondFault(c, m, handle, rc);
        ResultWriter results(id::CallResponse_Encoding, handle, request.methodsToCall.size(), responseLimit(c));
        call(*session, request, results);
        return respond(c, m, handle, results);
    }
    default:
        return respondFault(c, m, handle, status::BadServiceUnsupported);
    }
}

// ---- sessions ----

void Server::Impl::createSession(Connection& c, const ReceivedMessage& m, CreateSessionRequest& request)
{
    std::uint32_t handle = request.requestHeader.requestHandle;
    // Limits how many places of the shared session table one channel can hold without logging in.
    // Activated sessions do not count here.
    std::size_t waiting = static_cast<std::size_t>(
        std::count_if(sessions.begin(), sessions.end(), [&](const std::unique_ptr<Session>& s) {
            return s->channelId == c.channelId && !s->activated;
        }));
    if (waiting >= maxUnactivatedSessionsPerChannel) return respondFault(c, m, handle, status::BadTooManySessions);
    // Done last of the checks, because it may drop another session to make room, which a request
    // refused anyway must not cause.
    if (!makeRoomForSession()) return respondFault(c, m, handle, status::BadTooManySessions);
    auto session = std::make_unique<Session>();
    // The session id is the public name, used in the log; requests are matched by the
    // authentication token, which findSession looks for.
    session->sessionId = NodeId::numeric(1, nextSessionNumber++);
    session->authenticationToken = NodeId::opaque(1, randomBytes(32));
    session->channelId = c.channelId;
    // A timeout of 0, below 0 or not a number selects 20 minutes, as the comparison is false for
    // each; the bounds are applied afterwards.
    double requested = request.requestedSessionTimeout > 0 ? request.requestedSessionTimeout : 1200000;
    session->timeoutMs = std::max(config.minSessionTimeoutMs, std::min(config.maxSessionTimeoutMs, requested));
    // createdMs stays as it is and measures the grace in makeRoomForSession, while lastActivityMs
    // moves with the requests.
    session->createdMs = nowMs();
    session->lastActivityMs = session->createdMs;
    session->name = request.sessionName;

    CreateSessionResponse response;
    response.responseHeader.requestHandle = handle;
    response.sessionId = session->sessionId;
    response.authenticationToken = session->authenticationToken;
    response.revisedSessionTimeout = session->timeoutMs;
    response.serverNonce = randomBytes(32);
    response.serverEndpoints = endpoints(request.endpointUrl.empty() ? c.endpointUrl : request.endpointUrl);
    response.maxRequestMessageSize = config.maxMessageSize;
    log(LogLevel::Info, LogCategory::Session, "Session %s created", session->sessionId.toString().c_str());
    // The pointer is empty after the move, so the response had to take its copies before.
    sessions.push_back(std::move(session));
    respond(c, m, id::CreateSessionResponse_Encoding, response);
}

// A session not activated gives way to a new one only when the table is full and only after its
// grace, so that a client between its CreateSession and its ActivateSession keeps its session,
// and peers that never log in cannot keep a client that logs in from getting one.
bool Server::Impl::makeRoomForSession()
{
    if (sessions.size() < config.maxSessions) return true;
    const std::int64_t now = nowMs();
    const std::int64_t grace = static_cast<std::int64_t>(config.loginGraceMs);
    auto oldest = std::find_if(sessions.begin(), sessions.end(), [&](const std::unique_ptr<Session>& s) {
        return !s->activated && now - s->createdMs >= grace;  // the list is in the order of creation
    });
    // Activated sessions are not dropped for a newcomer: when they fill the table, or the others
    // are within their grace, CreateSession is refused.
    if (oldest == sessions.end()) return false;
    log(LogLevel::Info, LogCategory::Session, "Session %s dropped: not activated, its place goes to a new session",
        (*oldest)->sessionId.toString().c_str());
    sessions.erase(oldest);
    return true;
}

StatusCode Server::Impl::checkIdentity(const ExtensionObject& token)
{
    // A request without any token is treated like an explicit anonymous one.
    bool anonymous = token.encoding == ExtensionObject::Encoding::None ||
                     token.typeId == ns0(id::AnonymousIdentityToken_Encoding);
    if (anonymous) return config.allowAnonymous ? status::Good : status::BadIdentityTokenRejected;
    if (token.typeId != ns0(id::UserNameIdentityToken_Encoding) ||
        token.encoding != ExtensionObject::Encoding::Binary)
        return status::BadIdentityTokenInvalid;
    UserNameIdentityToken user;
    StatusCode rc = decodeFromBytes(token.body, user);
    // Stands unless something below changes it. An unknown user and a wrong password give this
    // same code, so the answer does not tell which of the two it was.
    StatusCode result = status::BadUserAccessDenied;
    if (rc != status::Good || user.policyId != userNamePolicyId) {
        result = status::BadIdentityTokenInvalid;  // a token of no policy the endpoint offers
    } else if (!user.encryptionAlgorithm.empty()) {
        result = status::BadIdentityTokenInvalid;  // only plain passwords on a channel without security
    } else {
        bool match = false;
        // Several logins may share a user name, and each of their passwords is good. sameSecret
        // stands before the ||, so it runs for each of them even after a match.
        for (const UserLogin& login : config.logins)
            if (login.userName == user.userName) match = sameSecret(login.password, user.password) || match;
        if (match) result = status::Good;
    }
    // The branches above set result instead of returning, so that the decoded password is
    // overwritten on each of these paths.
    wipe(user.password);
    return result;
}

void Server::Impl::activateSession(Connection& c, const ReceivedMessage& m, ActivateSessionRequest& request)
{
    std::uint32_t handle = request.requestHeader.requestHandle;
    Session* session = findSession(request.requestHeader.authenticationToken);
    // A session of another channel is treated like an unknown one: it cannot be taken over from a
    // different connection.
    StatusCode rc = session == nullptr || session->channelId != c.channelId ? status::BadSessionIdInvalid
                                                                            : checkIdentity(request.userIdentityToken);
    if (rc != status::Good) {
        // An unknown session counts as a refused login too and lengthens the delay. A session that
        // was activated before stays so after a refusal.
        const int delayMs = noteRefusedLogin(c);
        log(LogLevel::Warning, LogCategory::Session, "Login refused (%s) for session %s from %s; the next in %d ms",
            statusCodeName(rc).c_str(), session != nullptr ? session->sessionId.toString().c_str() : "unknown",
            c.peerAddress.empty() ? "an unknown address" : c.peerAddress.c_str(), delayMs);
        return respondFault(c, m, handle, rc);
    }
    noteAcceptedLogin(c);
    session->activated = true;
    session->lastActivityMs = nowMs();
    ActivateSessionResponse response;
    response.responseHeader.requestHandle = handle;
    response.serverNonce = randomBytes(32);
    log(LogLevel::Info, LogCategory::Session, "Session %s activated", session->sessionId.toString().c_str());
    respond(c, m, id::ActivateSessionResponse_Encoding, response);
}

std::int64_t Server::Impl::loginDueNs(const Connection& c) const
{
    auto it = loginThrottles.find(c.peerHost);
    // The later of two times counts, that of the connection and that of its host, so connecting
    // anew does not shorten the wait.
    return it == loginThrottles.end() ? c.loginAllowedAtNs : std::max(c.loginAllowedAtNs, it->second.allowedAtNs);
}

int Server::Impl::noteRefusedLogin(Connection& c)
{
    const std::int64_t nowNs = platform::steadyClockNanoseconds();
    const std::int64_t now = nowNs / 1000000;
    // Two delays grow side by side, one for the connection and one for the host. If the host was
    // refused twice on other connections, a first refusal here gives 100 ms for the connection and
    // 400 ms for the host, and 400 is returned.
    c.loginDelayMs = nextLoginDelay(c.loginDelayMs);
    c.loginAllowedAtNs = nowNs + static_cast<std::int64_t>(c.loginDelayMs) * 1000000;
    // Without a known host, or with a table size of 0, only the delay of the connection applies.
    if (c.peerHost.empty() || config.maxLoginAddresses == 0) return c.loginDelayMs;
    const auto quiet = [&](const LoginThrottle& t) { return static_cast<double>(now - t.lastRefusalMs) > config.loginAddressQuietMs; };
    auto it = loginThrottles.find(c.peerHost);
    if (it == loginThrottles.end()) {
        // The table is kept bounded. Hosts without a recent refusal go first; if it is still full,
        // the one whose last refusal is the oldest makes room. It cannot be empty at that point,
        // since the limit is at least 1 here.
        if (loginThrottles.size() >= config.maxLoginAddresses) {
            for (auto q = loginThrottles.begin(); q != loginThrottles.end();)
                q = quiet(q->second) ? loginThrottles.erase(q) : std::next(q);
        }
        if (loginThrottles.size() >= config.maxLoginAddresses) {
            loginThrottles.erase(std::min_element(loginThrottles.begin(), loginThrottles.end(),
                                                  [](const auto& a, const auto& b) {
                                                      return a.second.lastRefusalMs < b.second.lastRefusalMs;
                                                  }));
        }
        it = loginThrottles.emplace(c.peerHost, LoginThrottle()).first;
    } else if (quiet(it->second)) {
        // After a long enough quiet time the host starts again at the first delay.
        it->second = LoginThrottle();
    }
    LoginThrottle& t = it->second;
    t.delayMs = nextLoginDelay(t.delayMs);
    t.allowedAtNs = nowNs + static_cast<std::int64_t>(t.delayMs) * 1000000;
    t.lastRefusalMs = now;
    return std::max(c.loginDelayMs, t.delayMs);
}

void Server::Impl::noteAcceptedLogin(Connection& c)
{
    c.loginDelayMs = 0;
    c.loginAllowedAtNs = 0;
    // One good login lifts the delay of the host for its other connections too, though each of
    // them keeps the delay of its own refusals.
    loginThrottles.erase(c.peerHost);
}

void Server::Impl::closeSession(Connection& c, const ReceivedMessage& m, CloseSessionRequest& request)
{
    std::uint32_t handle = request.requestHeader.requestHandle;
    Session* session = findSession(request.requestHeader.authenticationToken);
    // Only the connection that owns the session may close it, the same rule as for activation.
    if (session == nullptr || session->channelId != c.channelId)
        return respondFault(c, m, handle, status::BadSessionIdInvalid);
    // Logged before the erase, which destroys the object that session points to. The channel stays
    // open, so a new session can be created on it; if none is activated in time, housekeeping
    // closes the connection.
    log(LogLevel::Info, LogCategory::Session, "Session %s closed", session->sessionId.toString().c_str());
    sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                  [&](const std::unique_ptr<Session>& s) { return s.get() == session; }),
                   sessions.end());
    CloseSessionResponse response;
    response.responseHeader.requestHandle = handle;
    respond(c, m, id::CloseSessionResponse_Encoding, response);
}

}  // namespace ua
