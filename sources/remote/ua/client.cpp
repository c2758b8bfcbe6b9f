/*
 * Brings up an OPC UA connection step by step (TCP connect, HEL and ACK, OPN, CreateSession,
 * ActivateSession) and then exchanges service requests over it. Requests sent through send are
 * entered in the pending_ map under their request id, and handleMessage matches each MSG answer to
 * its entry there. A blocking call goes through transact, which sends and then has waitFor run
 * pump until the entry is done; an asynchronous write leaves a completion in its entry, which a
 * later receive pass runs. Both ways of receiving, pump and the static runAsync, meet in
 * serveReady. A lost connection ends in failConnection and an orderly one in closeTransport; both
 * set the state to Disconnected before they complete what is still pending.
 */
#include "remote/ua/client.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "platform/random.h"
#include "platform/sockets.h"
#include "platform/system.h"

namespace ua {

namespace {

// Deadlines and the renewal time use the steady clock, so a change of the wall clock neither
// expires a request early nor keeps it waiting. The request headers take dateTimeNow() instead.
std::int64_t nowMs() { return platform::steadyClockNanoseconds() / 1000000; }

NodeId ns0(std::uint32_t id) { return NodeId::numeric(0, id); }

// An empty policy URI on a user token counts as plain, just like the explicit None policy.
// activate relies on this to tell tokens it can send from those that require encryption.
bool isPlainPolicy(const std::string& uri) { return uri.empty() || uri == securityPolicyNone; }

// Overwrites the characters before clearing, because clear() only sets the length and leaves the
// old bytes in the buffer. The volatile pointer keeps the compiler from dropping the writes as
// dead stores. An empty string gives a null pointer, which the loop then never touches.
void wipe(std::string& secret)
{
    volatile char* p = secret.empty() ? nullptr : &secret[0];
    for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
    secret.clear();
}

// The request a transaction sends, wiped when it ends when it carries a login.
template <class Req> void wipeSecrets(Req&) {}
// Overload resolution prefers this non-template function to the empty template above, so only an
// activation request has its token body wiped. Another request type that carries a secret needs
// its own overload here, declared before WipedCopy.
void wipeSecrets(ActivateSessionRequest& request) { wipe(request.userIdentityToken.body); }

// Wiping sits in the destructor so that it also happens when encoding or sending throws. transact
// makes this copy because send fills in the request header, while the caller's request is const.
template <class Req> struct WipedCopy {
    Req value;
    ~WipedCopy() { wipeSecrets(value); }
};

// A write of one Value attribute.
WriteRequest valueWrite(const NodeId& nodeId, const Variant& value)
{
    WriteRequest request;
    WriteValue item;
    item.nodeId = nodeId;
    item.attributeId = attr::Value;
    item.value.hasValue = true;
    item.value.value = value;
    request.nodesToWrite.push_back(std::move(item));
    return request;
}

}  // namespace

bool parseEndpointUrl(const std::string& url, std::string& host, int& port)
{
    const std::string scheme = "opc.tcp://";
    if (url.compare(0, scheme.size(), scheme) != 0) return false;
    std::string rest = url.substr(scheme.size());
    std::size_t slash = rest.find('/');
    // Without a slash, find returns npos and substr takes the whole rest, so a URL without a path
    // needs no case of its own.
    std::string authority = rest.substr(0, slash);
    std::size_t colon = authority.rfind(':');
    if (colon == std::string::npos) {
        host = authority;
        port = 4840;
    } else {
        host = authority.substr(0, colon);
        std::string digits = authority.substr(colon + 1);
        // The limit of five digits keeps the number at 99999 or less, so std::stoi can neither
        // overflow nor throw; the range check below then rejects 65536 to 99999 and 0. Checking
        // for digits first also refuses signs and blanks, which stoi would accept.
        if (digits.empty() || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        port = std::stoi(digits);
        if (port <= 0 || port > 65535) return false;
    }
    if (host.size() > 2 && host.front() == '[') return false;  // IPv6 literals are not offered
    return !host.empty();
}

ClientConfig clientConfigDefault()
{
    ClientConfig config;
    config.logger = stdoutLogger();
    return config;
}

Client::Client(const ClientConfig& config) : config_(config) {}

// Disconnecting may still wait for the CloseSession answer and runs the completions of pending
// writes. Their callbacks therefore get a client whose members all still exist, and whatever they
// use through userdata must still be alive here.
Client::~Client()
{
    disconnect();
    wipe(password_);
}

// The identity is only stored; activate reads it during the next connect, so a session already
// active keeps its login. The old password is wiped before the assignment, which could otherwise
// leave parts of it behind a shorter new one.
void Client::setUserNameIdentity(const std::string& userName, const std::string& password)
{
    anonymous_ = false;
    userName_ = userName;
    wipe(password_);
    password_ = password;
}

void Client::setAnonymousIdentity()
{
    anonymous_ = true;
    userName_.clear();
    wipe(password_);
}

// Returns the code it was given, so that a failing step can record the text, log it and return in
// one statement. With Good the text is stored but not logged.
StatusCode Client::setError(StatusCode code, const std::string& text)
{
    lastError_ = text;
    if (code != status::Good) logTo(config_.logger, LogLevel::Error, LogCategory::Client, "%s", text.c_str());
    return code;
}

StatusCode Client::connectUsername(const std::string& endpointUrl, const std::string& userName,
                                   const std::string& password)
{
    setUserNameIdentity(userName, password);
    return connect(endpointUrl);
}

StatusCode Client::connect(const std::string& endpointUrl)
{
    try {
        return connectTo(endpointUrl);
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
}

// Shared end for allocation failures caught in the calls. Pending asynchronous writes complete
// with BadOutOfMemory from inside this method, by way of failConnection, so their callbacks run
// before the failing call returns.
StatusCode Client::outOfMemory()
{
    transport_.reset();  // frees what the connection held before anything else is made
    failConnection(status::BadOutOfMemory, "Out of memory: the connection was closed");
    return status::BadOutOfMemory;
}

StatusCode Client::connectTo(const std::string& endpointUrl)
{
    // A connect on a live client first closes the old connection, which completes its pending
    // writes. lastError_ is cleared only afterwards, so texts from that closing do not show up as
    // errors of the new attempt.
    if (state_ != ClientState::Disconnected) disconnect();
    lastError_.clear();
    std::string host;
    int port = 0;
    if (!parseEndpointUrl(endpointUrl, host, port))
        return setError(status::BadTcpEndpointUrlInvalid, "Invalid endpoint URL: " + endpointUrl);
    endpointUrl_ = endpointUrl;

    platform::SocketError err;
    int fd = platform::tcpConnect(host, port, static_cast<int>(config_.timeoutMs), err);
    if (fd < 0) {
        StatusCode code = err.error == ETIMEDOUT ? status::BadTimeout : status::BadConnectionRejected;
        return setError(code, "Cannot connect to " + endpointUrl + ": " + err.text());
    }
    transport_ = std::make_unique<Transport>(fd);
    // The state must leave Disconnected before the handshake starts, because exchangeHello and
    // openChannel take Disconnected as the sign that a failure has dropped the transport while
    // they were waiting.
    state_ = ClientState::Connected;

    StatusCode rc = exchangeHello(endpointUrl);
    if (rc == status::Good) rc = openChannel(false);
    if (rc != status::Good) {
        // The failure may already have gone through failConnection, with transport_ gone.
        // closeTransport accepts that and only resets the fields again.
        closeTransport();
        return rc;
    }
    state_ = ClientState::SecureChannel;

    CreateSessionRequest create;
    create.clientDescription.applicationUri = config_.applicationUri;
    create.clientDescription.applicationName = LocalizedText{"en-US", config_.applicationName};
    create.clientDescription.applicationType = ApplicationType::Client;
    create.endpointUrl = endpointUrl;
    create.sessionName = config_.applicationName;
    create.clientNonce.assign(32, '\0');
    platform::fillRandomBytes(&create.clientNonce[0], create.clientNonce.size());
    create.requestedSessionTimeout = config_.requestedSessionTimeoutMs;
    create.maxResponseMessageSize = config_.maxMessageSize;
    CreateSessionResponse created;
    rc = transact(id::CreateSessionRequest_Encoding, id::CreateSessionResponse_Encoding, create, created);
    if (rc != status::Good) {
        setError(rc, "CreateSession refused: " + statusCodeName(rc));
        closeTransport();
        return rc;
    }
    // send puts this token into the header of each later request. It must be stored before
    // activate, whose request has to name the session just created.
    authenticationToken_ = created.authenticationToken;
    serverNonce_ = created.serverNonce;
    std::vector<EndpointDescription> endpoints = created.serverEndpoints;
    // Activation picks its token policy from the endpoint list, so the list is fetched separately
    // when CreateSession returned none. A failure here is not final: the list stays empty, an
    // anonymous login then uses the policy id "anonymous", and a user-name login is refused in
    // activate.
    if (endpoints.empty()) getEndpoints(endpointUrl, endpoints);
    rc = activate(endpoints);
    if (rc != status::Good) {
        closeTransport();
        return rc;
    }
    state_ = ClientState::Session;
    return status::Good;
}

// Sends HEL with this side's limits and receives until handleMessage has accepted an ACK or the
// time is up. The message size offered is the smaller of the two configured limits, where a zero
// in the connection settings leaves only config_.maxMessageSize: 0 and 1000 give 1000, 500 and
// 1000 give 500.
StatusCode Client::exchangeHello(const std::string& url)
{
    const ConnectionConfig& local = config_.localConnectionConfig;
    std::uint32_t maxMessage = local.maxMessageSize != 0 ? std::min(local.maxMessageSize, config_.maxMessageSize)
                                                         : config_.maxMessageSize;
    std::uint32_t maxChunks = local.maxChunkCount != 0 ? local.maxChunkCount
                                                       : chunkCapFor(maxMessage, local.receiveBufferSize);
    std::string body;
    Encoder e(body);
    e(local.protocolVersion);
    e(local.receiveBufferSize);
    e(local.sendBufferSize);
    e(maxMessage);
    e(maxChunks);
    e(url);
    helloDone_ = false;
    transport_->sendPlain("HEL", body);
    std::int64_t deadline = nowMs() + config_.timeoutMs;
    while (!helloDone_ && !transport_->failed()) {
        std::int64_t left = deadline - nowMs();
        if (left <= 0) return setError(status::BadTimeout, "No answer to HEL from " + url);
        // Waiting in slices of at most 50 ms brings the loop back to its deadline check even when
        // the socket stays silent. With 120 ms left it waits 50, 50 and then about 20 ms.
        pump(static_cast<int>(std::min<std::int64_t>(left, 50)));
        // pump may have reset transport_ through failConnection. Leaving here keeps the loop
        // condition from calling failed() on a null pointer.
        if (state_ == ClientState::Disconnected) break;
    }
    if (!helloDone_) return setError(status::BadConnectionClosed, lastError_.empty() ? "Connection closed during HEL" : lastError_);
    return status::Good;
}

// Sends the OPN request for a new channel or a renewal. A first open waits for its answer, since
// nothing else can be sent without a token; a renewal returns at once and its answer is taken in
// whichever receive pass it arrives, while requests go on under the current token.
StatusCode Client::openChannel(bool renew)
{
    OpenSecureChannelRequest request;
    request.requestHeader.timestamp = dateTimeNow();
    request.requestHeader.requestHandle = nextHandle_++;
    request.requestHeader.timeoutHint = config_.timeoutMs;
    request.requestType = renew ? 1 : 0;
    request.securityMode = MessageSecurityMode::None;
    request.requestedLifetime = config_.secureChannelLifetimeMs;
    std::string body;
    Encoder e(body);
    e(ns0(id::OpenSecureChannelRequest_Encoding));
    e(request);
    std::uint32_t requestId = nextRequestId_++;
    if (renew) {
        // Marks a renewal as under way. renewIfDue sends no second one until the answer or a
        // closed connection sets this back to 0, which works because request ids start at 1.
        renewRequestId_ = requestId;
        transport_->sendSecure("OPN", requestId, body, tokenId_);
        return status::Good;
    }
    openRequestId_ = requestId;
    openDone_ = false;
    transport_->sendSecure("OPN", requestId, body, 0);
    std::int64_t deadline = nowMs() + config_.timeoutMs;
    while (!openDone_) {
        // transport_ is tested on every round because a failure handled inside pump destroys it.
        // lastError_ then normally holds the reason that failConnection recorded, and it is passed
        // on rather than replaced by a general text.
        if (transport_ == nullptr || state_ == ClientState::Disconnected)
            return setError(status::BadConnectionClosed, lastError_.empty() ? "Connection closed" : lastError_);
        std::int64_t left = deadline - nowMs();
        if (left <= 0) return setError(status::BadTimeout, "No answer to OpenSecureChannel");
        pump(static_cast<int>(std::min<std::int64_t>(left, 50)));
    }
    if (openStatus_ != status::Good) return setError(openStatus_, "OpenSecureChannel refused: " + statusCodeName(openStatus_));
    return status::Good;
}

// Builds the identity token from the policies the server lists and activates the session. The
// policy id has to come from the server's list because the server uses it to recognise the token
// type. For an anonymous login the last matching policy wins; for a user name the first plain one
// does.
StatusCode Client::activate(const std::vector<EndpointDescription>& endpoints)
{
    ActivateSessionRequest request;
    if (anonymous_) {
        AnonymousIdentityToken token;
        token.policyId = "anonymous";
        for (const EndpointDescription& e : endpoints)
            for (const UserTokenPolicy& p : e.userIdentityTokens)
                if (p.tokenType == UserTokenType::Anonymous && e.securityMode == MessageSecurityMode::None)
                    token.policyId = p.policyId;
        request.userIdentityToken = makeExtensionObject(id::AnonymousIdentityToken_Encoding, token);
    } else {
        const UserTokenPolicy* plain = nullptr;
        std::string encryptedPolicy;
        for (const EndpointDescription& e : endpoints) {
            // Only endpoints that match the channel openChannel sets up, without security, are
            // considered. The policy of the token itself is judged separately below, since such an
            // endpoint can still ask for an encrypted password.
            if (e.securityMode != MessageSecurityMode::None || e.securityPolicyUri != securityPolicyNone) continue;
            for (const UserTokenPolicy& p : e.userIdentityTokens) {
                if (p.tokenType != UserTokenType::UserName) continue;
                if (isPlainPolicy(p.securityPolicyUri)) {
                    if (plain == nullptr) plain = &p;
                } else if (encryptedPolicy.empty()) {
                    // Kept only for the error text, so that the refusal can name the policy the
                    // server wants when no plain token turns up.
                    encryptedPolicy = p.securityPolicyUri;
                }
            }
        }
        if (plain == nullptr) {
            if (!encryptedPolicy.empty())
                return setError(status::BadSecurityPolicyRejected,
                                "The server accepts user names only encrypted with the security policy " +
                                    encryptedPolicy +
                                    "; this client sends them only as plain tokens on a channel without security");
            return setError(status::BadIdentityTokenRejected,
                            "The server offers no user-name login on an endpoint without security");
        }
        UserNameIdentityToken token;
        token.policyId = plain->policyId;
        token.userName = userName_;
        token.password = password_;
        request.userIdentityToken = makeExtensionObject(id::UserNameIdentityToken_Encoding, token);
        // The password exists here in the token and again in the encoded body. The token's copy is
        // wiped now, the body after the transaction, and the copy made inside transact by
        // WipedCopy.
        wipe(token.password);
    }
    ActivateSessionResponse response;
    StatusCode rc = transact(id::ActivateSessionRequest_Encoding, id::ActivateSessionResponse_Encoding, request, response);
    wipe(request.userIdentityToken.body);
    if (rc != status::Good) return setError(rc, "ActivateSession refused: " + statusCodeName(rc));
    serverNonce_ = response.serverNonce;
    return status::Good;
}

// Orderly end of a connection. flush comes before the reset so that a CLO just queued by
// disconnect gets a chance to leave. completeAll comes last, because its callbacks may look at
// state() or start a new connection, which later resets would destroy.
void Client::closeTransport()
{
    if (transport_) transport_->flush();
    transport_.reset();
    state_ = ClientState::Disconnected;
    helloDone_ = false;
    channelId_ = tokenId_ = 0;
    renewRequestId_ = 0;
    authenticationToken_ = NodeId();
    completeAll(status::BadConnectionClosed);
}

StatusCode Client::disconnect()
{
    if (state_ == ClientState::Disconnected && !transport_) return status::Good;
    if (state_ == ClientState::Session && transport_ && !transport_->failed()) {
        CloseSessionRequest request;
        CloseSessionResponse response;
        std::uint32_t saved = config_.timeoutMs;
        // Caps the wait for the CloseSession answer at one second, so that a silent server does
        // not hold up closing: 5000 becomes 1000, while 400 stays 400. The result is ignored,
        // since the connection is closed either way.
        config_.timeoutMs = std::min<std::uint32_t>(saved, 1000);
        transact(id::CloseSessionRequest_Encoding, id::CloseSessionResponse_Encoding, request, response);
        config_.timeoutMs = saved;
    }
    // Everything is tested again because the CloseSession exchange above may itself have lost the
    // connection and reset transport_ and channelId_. CLO is sent without an entry in pending_, as
    // no answer to it is awaited.
    if (transport_ && !transport_->failed() && state_ != ClientState::Disconnected && channelId_ != 0) {
        CloseSecureChannelRequest request;
        request.requestHeader.timestamp = dateTimeNow();
        request.requestHeader.requestHandle = nextHandle_++;
        std::string body;
        Encoder e(body);
        e(ns0(id::CloseSecureChannelRequest_Encoding));
        e(request);
        transport_->sendSecure("CLO", nextRequestId_++, body, tokenId_);
    }
    closeTransport();
    return status::Good;
}

// ---- requests ----

template <class Req>
std::uint32_t Client::send(std::uint32_t requestEncoding, std::uint32_t responseEncoding, Req& request)
{
    request.requestHeader.authenticationToken = authenticationToken_;
    request.requestHeader.timestamp = dateTimeNow();
    request.requestHeader.requestHandle = nextHandle_++;
    request.requestHeader.timeoutHint = config_.timeoutMs;
    std::string body;
    Encoder e(body);
    e(ns0(requestEncoding));
    e(request);
    std::uint32_t requestId = nextRequestId_++;
    Pending& p = pending_[requestId];
    p.responseEncoding = responseEncoding;
    p.deadlineMs = nowMs() + config_.timeoutMs;
    // A request that cannot be sent still gets an entry, already done and carrying the reason, so
    // that waitFor and the asynchronous path find the failure in the same place as an answer. If
    // the transport itself has not failed, the message was refused as too large.
    if (!transport_->sendSecure("MSG", requestId, body, tokenId_)) {
        p.done = true;
        p.status = transport_->failed() ? transport_->error() : status::BadRequestTooLarge;
    }
    return requestId;
}

// One blocking exchange. The result is the first failure found in this order: no connection, the
// transport or time-out status from waitFor, a body that cannot be decoded, and last the service
// result in the response header. Results for single items inside the response are left to the
// caller.
template <class Req, class Resp>
StatusCode Client::transact(std::uint32_t requestEncoding, std::uint32_t responseEncoding, const Req& request,
                            Resp& response)
{
    if (!transport_ || transport_->failed()) return status::BadNotConnected;
    try {
        renewIfDue();
        std::uint32_t requestId;
        {
            WipedCopy<Req> copy{request};
            requestId = send(requestEncoding, responseEncoding, copy.value);
        }
        Pending result;
        StatusCode rc = waitFor(requestId, result);
        if (rc != status::Good) return rc;
        rc = decodeFromBytes(result.body, response);
        if (rc != status::Good) return rc;
        return response.responseHeader.serviceResult;
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
}

// Receives until the entry is done or its deadline passes. The entry is looked up anew on every
// round, because pump can run completions and can empty pending_ when the connection ends, so an
// iterator held across it could dangle. A vanished entry therefore means that the connection was
// closed.
StatusCode Client::waitFor(std::uint32_t requestId, Pending& result)
{
    for (;;) {
        auto it = pending_.find(requestId);
        if (it == pending_.end()) return status::BadConnectionClosed;
        if (it->second.done) {
            result = std::move(it->second);
            pending_.erase(it);
            return result.status;
        }
        std::int64_t left = it->second.deadlineMs - nowMs();
        if (left <= 0) {
            // Once the entry is erased, a late answer finds no match in handleMessage and is
            // dropped.
            pending_.erase(it);
            return status::BadTimeout;
        }
        pump(static_cast<int>(std::min<std::int64_t>(left, 50)));
    }
}

void Client::pump(int waitMs)
{
    if (!transport_) return;
    std::vector<platform::PollEntry> entries(1);
    entries[0].socket = transport_->socket();
    entries[0].wantWrite = transport_->hasPendingOutput();
    platform::SocketError err;
    platform::pollSockets(entries, waitMs, err);
    // A failed socket is treated as readable, so that receive() runs and the failure is handled in
    // serveReady like any other loss of connection.
    serveReady(entries[0].writable, entries[0].readable || entries[0].failed);
}

// One receive pass after a poll. It checks transport_ itself because the static runAsync calls it
// for several clients in turn, and a callback run for one of them may have disconnected another
// that was polled with it.
void Client::serveReady(bool writable, bool readable)
{
    if (!transport_) return;
    if (writable) transport_->flush();
    if (readable) {
        try {
            bool alive = transport_->receive();
            ReceivedMessage m;
            while (transport_ && transport_->nextMessage(m)) handleMessage(m);
            if (transport_ && (transport_->failed() || !alive)) {
                failConnection(transport_->failed() ? transport_->error() : status::BadConnectionClosed,
                               transport_->errorReason().empty() ? "the server closed the connection"
                                                                 : transport_->errorReason());
                return;
            }
        } catch (const std::bad_alloc&) {
            outOfMemory();
            return;
        }
    }
    expireRequests();
}

void Client::handleMessage(const ReceivedMessage& m)
{
    if (m.type == "ACK") {
        Decoder d(m.body);
        std::uint32_t version = 0, receiveBuffer = 0, sendBuffer = 0, maxMessage = 0, maxChunks = 0;
        d(version);
        d(receiveBuffer);
        d(sendBuffer);
        d(maxMessage);
        d(maxChunks);
        if (d.failed() || receiveBuffer < minimumBufferSize || sendBuffer < minimumBufferSize) {
            // The transport is only marked as failed here. serveReady sees that after its message
            // loop and closes the connection with this status and reason.
            transport_->fail(status::BadTcpInternalError, "malformed ACK");
            return;
        }
        // The server's receive buffer bounds what this side sends, and its send buffer what it
        // receives.
        std::uint32_t ownReceive = std::min(config_.localConnectionConfig.receiveBufferSize, sendBuffer);
        // Takes the smaller buffer in each direction: an own receive buffer of 65536 and a server
        // send buffer of 8192 give 8192. A message limit of 0 in the ACK is replaced by
        // defaultMessageSizeCap.
        transport_->setLimits(ownReceive, std::min(config_.localConnectionConfig.sendBufferSize, receiveBuffer),
                              config_.maxMessageSize, 0, maxMessage != 0 ? maxMessage : defaultMessageSizeCap,
                              maxChunks);
        helloDone_ = true;
        return;
    }
    if (m.type == "ERR") {
        StatusCode code = status::BadCommunicationError;
        std::string reason;
        Transport::decodeError(m.body, code, reason);
        failConnection(code, "The server reported " + statusCodeName(code) + (reason.empty() ? "" : ": " + reason));
        return;
    }
    if (m.type == "OPN") {
        Decoder d(m.body);
        NodeId type;
        OpenSecureChannelResponse response;
        d(type);
        d(response);
        StatusCode rc = d.failed() ? status::BadDecodingError : response.responseHeader.serviceResult;
        if (rc == status::Good && type == ns0(id::ServiceFault_Encoding)) rc = status::BadUnknownResponse;
        if (rc == status::Good) {
            std::uint32_t previous = tokenId_;
            channelId_ = response.securityToken.channelId;
            tokenId_ = response.securityToken.tokenId;
            transport_->setChannel(channelId_, tokenId_);
            // On a renewal the old token is handed to the transport as well, since messages under
            // it may still be on their way. On a first open tokenId_ was 0 and there is nothing to
            // keep.
            if (previous != 0) transport_->setPreviousToken(previous);
            std::uint32_t lifetime = response.securityToken.revisedLifetime;
            if (lifetime == 0) lifetime = config_.secureChannelLifetimeMs;
            // A lifetime of 600000 ms puts the renewal 450000 ms from now. The cast comes before
            // the multiplication because three times a large 32-bit lifetime would wrap around.
            renewAtMs_ = nowMs() + static_cast<std::int64_t>(lifetime) * 3 / 4;
            logTo(config_.logger, LogLevel::Info, LogCategory::SecureChannel,
                  "Secure channel %u %s (token %u, lifetime %u ms)", channelId_,
                  previous != 0 ? "renewed" : "opened", tokenId_, lifetime);
        }
        // The request id decides who learns the outcome. For a first open, openChannel is waiting
        // and reports it; nobody waits for a renewal, so its refusal has to close the connection
        // here.
        if (m.requestId == openRequestId_) {
            openDone_ = true;
            openStatus_ = rc;
        } else if (m.requestId == renewRequestId_) {
            renewRequestId_ = 0;
            if (rc != status::Good) failConnection(rc, "Secure channel renewal refused: " + statusCodeName(rc));
        }
        return;
    }
    if (m.type != "MSG") return;
    auto it = pending_.find(m.requestId);
    if (it == pending_.end()) return;  // late answer to a request that timed out
    Pending& p = it->second;
    if (m.aborted) {
        StatusCode code = status::BadCommunicationError;
        std::string reason;
        Transport::decodeError(m.body, code, reason);
        p.status = code;
    } else {
        Decoder d(m.body);
        NodeId type;
        d(type);
        if (d.failed()) {
            p.status = status::BadDecodingError;
        } else if (type == ns0(id::ServiceFault_Encoding)) {
            ServiceFault fault;
            d(fault);
            p.status = d.failed() ? status::BadDecodingError : fault.responseHeader.serviceResult;
            // A fault that claims Good is turned into an error. Otherwise the request would count
            // as successful with an empty body.
            if (p.status == status::Good) p.status = status::BadUnknownResponse;
        } else if (type != ns0(p.responseEncoding)) {
            p.status = status::BadUnknownResponse;
        } else {
            // Stores only what follows the type id, since the type has been checked and the
            // response is decoded later by the code that knows its structure.
            p.body.assign(reinterpret_cast<const char*>(d.position()), d.left());
        }
    }
    p.done = true;
    if (p.completion) {
        // The completion, status and body are moved out and the entry is erased before the
        // callback runs. The callback may send another write or disconnect, and either changes
        // pending_ while p and it still refer to it. An entry without a completion stays for
        // waitFor to collect.
        auto completion = std::move(p.completion);
        StatusCode rc = p.status;
        std::string body = std::move(p.body);
        pending_.erase(it);
        completion(rc, body);
    }
}

// Handles time-outs of asynchronous requests only; blocking ones are timed by waitFor, which would
// take a missing entry for a closed connection. The completions are first collected and then run,
// so that a callback changing pending_ cannot invalidate the iterator of the loop.
void Client::expireRequests()
{
    std::int64_t now = nowMs();
    std::vector<std::function<void(StatusCode, const std::string&)>> expired;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->second.completion && !it->second.done && now >= it->second.deadlineMs) {
            expired.push_back(std::move(it->second.completion));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& completion : expired) completion(status::BadTimeout, std::string());
}

void Client::completeAll(StatusCode code)
{
    std::map<std::uint32_t, Pending> waiting;
    // Swapping empties pending_ before a callback runs, so no entry can complete twice, even when
    // a callback closes or reconnects the client. Entries without a completion are simply dropped,
    // and a waitFor further up the stack then returns BadConnectionClosed.
    waiting.swap(pending_);
    for (auto& entry : waiting) {
        if (entry.second.completion) entry.second.completion(code, std::string());
    }
}

// Abrupt end of a connection: unlike closeTransport it records an error and sends nothing more.
// Pending writes complete with the cause itself, and a cause of Good becomes BadConnectionClosed
// so that a write without an answer is never reported as successful.
void Client::failConnection(StatusCode code, const std::string& reason)
{
    setError(code, reason);
    transport_.reset();
    state_ = ClientState::Disconnected;
    helloDone_ = false;
    channelId_ = tokenId_ = 0;
    renewRequestId_ = 0;
    authenticationToken_ = NodeId();
    completeAll(code == status::Good ? status::BadConnectionClosed : code);
}

// No timer drives the renewal; it is tried before each request and at the start of runAsync. A
// client left unused beyond the channel lifetime therefore does not renew in time.
void Client::renewIfDue()
{
    if (!transport_ || channelId_ == 0 || renewRequestId_ != 0 || nowMs() < renewAtMs_) return;
    openChannel(true);
}

// ---- the calls ----

StatusCode Client::runAsync(std::uint16_t timeoutMs)
{
    if (!transport_) {
        expireRequests();
        return status::BadNotConnected;
    }
    try {
        runAsync(std::vector<Client*>{this}, timeoutMs);
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
    // A callback or a failure during the pass may have closed the connection, so the pointer is
    // tested again; lastError() holds the text of a failure.
    return transport_ ? status::Good : status::BadConnectionClosed;
}

bool Client::asyncPending() const
{
    for (const auto& entry : pending_)
        if (entry.second.completion) return true;
    return false;
}

// Serves all clients from one poll. Clients without a transport have only their expired requests
// completed and are not counted as pending, so they cannot keep the loop waiting.
void Client::runAsync(const std::vector<Client*>& clients, std::uint16_t timeoutMs)
{
    const auto anyPending = [&] {
        for (Client* c : clients)
            if (c != nullptr && c->transport_ && c->asyncPending()) return true;
        return false;
    };
    for (Client* c : clients) {
        if (c == nullptr) continue;
        if (c->transport_) c->renewIfDue();
        else c->expireRequests();
    }
    // Decided once at the start. With nothing pending the loop listens for the full time; with
    // writes pending it ends as soon as they are done. Evaluating it again each round would turn a
    // finished batch into a full wait.
    const bool idle = !anyPending();
    const std::int64_t deadline = nowMs() + timeoutMs;
    std::vector<platform::PollEntry> entries;
    std::vector<Client*> watched;
    try {
        // Reserving room for all clients means that the push_back calls in the loop never
        // allocate, so memory cannot run out there between two passes.
        entries.reserve(clients.size());
        watched.reserve(clients.size());
    } catch (const std::bad_alloc&) {
        return;  // nothing is served this time
    }
    // The body runs at least once, so a timeoutMs of 0 still polls without waiting and serves what
    // has already arrived.
    do {
        entries.clear();
        watched.clear();
        for (Client* c : clients) {
            if (c == nullptr || !c->transport_) continue;
            platform::PollEntry e;
            e.socket = c->transport_->socket();
            e.wantWrite = c->transport_->hasPendingOutput();
            entries.push_back(e);
            // Pushed together with its poll entry, so index i names the same client in both lists
            // even when null or disconnected clients were skipped.
            watched.push_back(c);
        }
        if (entries.empty()) return;
        const std::int64_t left = std::max<std::int64_t>(0, deadline - nowMs());
        platform::SocketError err;
        platform::pollSockets(entries, static_cast<int>(std::min<std::int64_t>(left, 50)), err);
        for (std::size_t i = 0; i < entries.size(); ++i)
            watched[i]->serveReady(entries[i].writable, entries[i].readable || entries[i].failed);
    } while (nowMs() < deadline && (idle || anyPending()));
}

// Reads the whole namespace array from the server on each call and returns the position of the
// first equal URI. The comparison is exact, including case. index is left unchanged on failure.
StatusCode Client::namespaceGetIndex(const std::string& namespaceUri, std::uint16_t& index)
{
    Variant value;
    StatusCode rc = readValueAttribute(ns0(id::Server_NamespaceArray), value);
    if (rc != status::Good) return rc;
    const auto* uris = value.values<TypeId::String>();
    if (uris == nullptr) return status::BadTypeMismatch;
    for (std::size_t i = 0; i < uris->size(); ++i)
        if ((*uris)[i] == namespaceUri) {
            index = static_cast<std::uint16_t>(i);
            return status::Good;
        }
    return status::BadNotFound;
}

// Requires an activated session, not merely a transport. During connect the session requests go
// directly to transact, because the state becomes Session only after activation.
StatusCode Client::service(const ReadRequest& request, ReadResponse& response)
{
    if (state_ != ClientState::Session) return status::BadNotConnected;
    return transact(id::ReadRequest_Encoding, id::ReadResponse_Encoding, request, response);
}

StatusCode Client::service(const WriteRequest& request, WriteResponse& response)
{
    if (state_ != ClientState::Session) return status::BadNotConnected;
    return transact(id::WriteRequest_Encoding, id::WriteResponse_Encoding, request, response);
}

StatusCode Client::service(const BrowseRequest& request, BrowseResponse& response)
{
    if (state_ != ClientState::Session) return status::BadNotConnected;
    return transact(id::BrowseRequest_Encoding, id::BrowseResponse_Encoding, request, response);
}

StatusCode Client::service(const CallRequest& request, CallResponse& response)
{
    if (state_ != ClientState::Session) return status::BadNotConnected;
    return transact(id::CallRequest_Encoding, id::CallResponse_Encoding, request, response);
}

StatusCode Client::getEndpoints(const std::string& endpointUrl, std::vector<EndpointDescription>& endpoints)
{
    // Needs only an open channel, unlike the services above, because connectTo calls it before the
    // session is active.
    if (!transport_ || channelId_ == 0) return status::BadNotConnected;
    GetEndpointsRequest request;
    request.endpointUrl = endpointUrl;
    GetEndpointsResponse response;
    StatusCode rc = transact(id::GetEndpointsRequest_Encoding, id::GetEndpointsResponse_Encoding, request, response);
    if (rc == status::Good) endpoints = std::move(response.endpoints);
    return rc;
}

StatusCode Client::readValueAttribute(const NodeId& nodeId, Variant& value)
{
    ReadRequest request;
    request.timestampsToReturn = 3;
    ReadValueId item;
    item.nodeId = nodeId;
    item.attributeId = attr::Value;
    request.nodesToRead.push_back(item);
    ReadResponse response;
    StatusCode rc = service(request, response);
    if (rc != status::Good) return rc;
    // One item was asked for, so any other number of results is a malformed answer. The check also
    // protects the access to results[0] below.
    if (response.results.size() != 1) return status::BadUnknownResponse;
    DataValue& dv = response.results[0];
    // The service can succeed while the item fails, so the status of the value is examined too.
    // value is assigned only after all checks and keeps its old content on any failure.
    if (dv.hasStatus && dv.status != status::Good) return dv.status;
    if (!dv.hasValue) return status::BadUnexpectedError;
    value = std::move(dv.value);
    return status::Good;
}

StatusCode Client::writeValueAttribute(const NodeId& nodeId, const Variant& value)
{
    WriteRequest request = valueWrite(nodeId, value);
    WriteResponse response;
    StatusCode rc = service(request, response);
    if (rc != status::Good) return rc;
    if (response.results.size() != 1) return status::BadUnknownResponse;
    return response.results[0];
}

StatusCode Client::call(const NodeId& objectId, const NodeId& methodId, const std::vector<Variant>& input,
                        std::vector<Variant>& output)
{
    // Cleared first, so that outputs of an earlier call cannot be mistaken for results when this
    // one fails.
    output.clear();
    CallRequest request;
    CallMethodRequest item;
    item.objectId = objectId;
    item.methodId = methodId;
    item.inputArguments = input;
    request.methodsToCall.push_back(std::move(item));
    CallResponse response;
    StatusCode rc = service(request, response);
    if (rc != status::Good) return rc;
    if (response.results.size() != 1) return status::BadUnknownResponse;
    CallMethodResult& result = response.results[0];
    if (result.statusCode == status::Good) output = std::move(result.outputArguments);
    return result.statusCode;
}

StatusCode Client::writeValueAttributeAsync(const NodeId& nodeId, const Variant& value, WriteCallback callback,
                                            void* userdata, std::uint32_t* requestId)
{
    // Turns a raw completion into the caller's callback. Transport, time-out and decoding failures
    // are written into serviceResult, so the callback has one place to look for them; the status
    // of the write itself is in the results of the response. An empty callback is accepted, and
    // the outcome is then dropped.
    auto complete = [this, callback, userdata](std::uint32_t id, StatusCode rc, const std::string& body) {
        if (!callback) return;
        WriteResponse response;
        if (rc == status::Good && decodeFromBytes(body, response) != status::Good)
            rc = status::BadDecodingError;
        if (rc != status::Good) response.responseHeader.serviceResult = rc;
        callback(*this, userdata, id, response);
    };
    if (state_ != ClientState::Session || !transport_) {
        // The callback runs before this call returns, with request id 0, and *requestId is not
        // written. A caller that holds a lock or has not finished setting up userdata must allow
        // for that.
        complete(0, status::BadNotConnected, std::string());
        return status::BadNotConnected;
    }
    std::uint32_t id = 0;
    try {
        renewIfDue();
        WriteRequest request = valueWrite(nodeId, value);
        id = send(id::WriteRequest_Encoding, id::WriteResponse_Encoding, request);
    } catch (const std::bad_alloc&) {
        StatusCode rc = outOfMemory();
        // The entry in pending_ has no completion yet at this point, so outOfMemory passes over it
        // and the callback has to be run here. It still runs only once.
        complete(0, rc, std::string());
        return rc;
    }
    // Written before a failure to send is reported below, so a callback that runs inside this call
    // can already compare its id with the stored one.
    if (requestId != nullptr) *requestId = id;
    auto it = pending_.find(id);
    if (it == pending_.end()) return status::BadInternalError;
    if (it->second.done) {  // could not be sent
        StatusCode rc = it->second.status;
        pending_.erase(it);
        complete(id, rc, std::string());
        return rc;
    }
    // From here on the entry belongs to the receive passes: an answer, expireRequests or
    // completeAll runs the completion after removing the entry. The lambda holds the client's this
    // pointer, which stays valid because the destructor completes what is pending.
    it->second.completion = [complete, id](StatusCode rc, const std::string& body) { complete(id, rc, body); };
    return status::Good;
}

}  // namespace ua
