/*
 * Plain structs for the protocol's messages and the values nested in them, each paired with a
 * fields template that hands its members to a visitor v one by one. The visitor decides what a
 * visit does, so a list describes a layout and not an action. The order of the v calls counts, not
 * that of the members: swapping two calls or leaving one out can still compile but changes the
 * bytes. No call is conditional, so an empty member still takes its place. Top-level messages
 * begin with a header; structs without one travel inside something else.
 */
#pragma once
// The service structures of the protocol that this layer speaks, each with its field list in
// wire order (see binary.h for how a field list is walked). Enumerations are Int32 fields.
#include <cstdint>
#include <string>
#include <vector>

#include "remote/ua/binary.h"
#include "remote/ua/nodeIds.h"

namespace ua {

// Each value but Unspecified is a single bit, so classes can be combined in
// BrowseDescription.nodeClassMask once cast to integers: Variable and Method give 2 | 4 = 6.
// ReferenceDescription.nodeClass holds just one.
enum class NodeClass : std::int32_t {
    Unspecified = 0, Object = 1, Variable = 2, Method = 4, ObjectType = 8, VariableType = 16,
    ReferenceType = 32, DataType = 64, View = 128
};
enum class BrowseDirection : std::int32_t { Forward = 0, Inverse = 1, Both = 2 };
// Zero is Invalid here, unlike the enumerations around it where zero is a usable value, so structs
// holding a mode set it to None explicitly.
enum class MessageSecurityMode : std::int32_t { Invalid = 0, None = 1, Sign = 2, SignAndEncrypt = 3 };
enum class UserTokenType : std::int32_t { Anonymous = 0, UserName = 1, Certificate = 2, IssuedToken = 3 };
enum class ApplicationType : std::int32_t { Server = 0, Client = 1, ClientAndServer = 2, DiscoveryServer = 3 };

constexpr const char* securityPolicyNone = "http://opcfoundation.org/UA/SecurityPolicy#None";
constexpr const char* transportProfileBinary =
    "http://opcfoundation.org/UA-Profile/Transport/uatcp-uasc-uabinary";

struct RequestHeader {
    // The token from CreateSessionResponse, not its sessionId; the server finds the session by it.
    // It stays at its default until a session exists.
    NodeId authenticationToken;
    DateTime timestamp = 0;
    std::uint32_t requestHandle = 0;
    // Zero asks for no diagnostics, which is why the diagnosticInfos lists in responses can be
    // empty while results is filled.
    std::uint32_t returnDiagnostics = 0;
    std::string auditEntryId;
    std::uint32_t timeoutHint = 0;
    ExtensionObject additionalHeader;
};
template <class V> void fields(V& v, RequestHeader& s)
{
    v(s.authenticationToken); v(s.timestamp); v(s.requestHandle); v(s.returnDiagnostics);
    v(s.auditEntryId); v(s.timeoutHint); v(s.additionalHeader);
}

struct ResponseHeader {
    DateTime timestamp = 0;
    std::uint32_t requestHandle = 0;
    // Covers the service call as a whole. It can be Good while single entries in a response's
    // results are bad, so both levels need checking.
    StatusCode serviceResult = status::Good;
    DiagnosticInfoSkipped serviceDiagnostics;
    std::vector<std::string> stringTable;
    ExtensionObject additionalHeader;
};
template <class V> void fields(V& v, ResponseHeader& s)
{
    // serviceDiagnostics has to be visited even if nobody looks at it, or a reader would take its
    // bytes for the start of stringTable.
    v(s.timestamp); v(s.requestHandle); v(s.serviceResult); v(s.serviceDiagnostics);
    v(s.stringTable); v(s.additionalHeader);
}

// Comes in place of the expected response when a service fails as a whole, so the message type
// must be checked before decoding. The reason is in serviceResult.
struct ServiceFault {
    ResponseHeader responseHeader;
};
template <class V> void fields(V& v, ServiceFault& s) { v(s.responseHeader); }

// ---- Secure channel ----

struct ChannelSecurityToken {
    std::uint32_t channelId = 0;
    std::uint32_t tokenId = 0;
    DateTime createdAt = 0;
    // What the server granted, in milliseconds. It may be shorter than requestedLifetime, so
    // renewal has to be timed by this value.
    std::uint32_t revisedLifetime = 0;
};
template <class V> void fields(V& v, ChannelSecurityToken& s)
{
    v(s.channelId); v(s.tokenId); v(s.createdAt); v(s.revisedLifetime);
}

struct OpenSecureChannelRequest {
    RequestHeader requestHeader;
    std::uint32_t clientProtocolVersion = 0;
    std::int32_t requestType = 0;  // 0 issue, 1 renew
    MessageSecurityMode securityMode = MessageSecurityMode::None;
    ByteString clientNonce;
    std::uint32_t requestedLifetime = 0;
};
template <class V> void fields(V& v, OpenSecureChannelRequest& s)
{
    v(s.requestHeader); v(s.clientProtocolVersion); v(s.requestType); v(s.securityMode);
    v(s.clientNonce); v(s.requestedLifetime);
}

struct OpenSecureChannelResponse {
    ResponseHeader responseHeader;
    std::uint32_t serverProtocolVersion = 0;
    ChannelSecurityToken securityToken;
    ByteString serverNonce;
};
template <class V> void fields(V& v, OpenSecureChannelResponse& s)
{
    v(s.responseHeader); v(s.serverProtocolVersion); v(s.securityToken); v(s.serverNonce);
}

// Has no response counterpart, because the server closes the connection instead of answering.
struct CloseSecureChannelRequest {
    RequestHeader requestHeader;
};
template <class V> void fields(V& v, CloseSecureChannelRequest& s) { v(s.requestHeader); }

// ---- Discovery ----

struct ApplicationDescription {
    std::string applicationUri;
    std::string productUri;
    LocalizedText applicationName;
    // A client that sends this struct as clientDescription has to set Client, since the default
    // would announce it as a server.
    ApplicationType applicationType = ApplicationType::Server;
    std::string gatewayServerUri;
    std::string discoveryProfileUri;
    std::vector<std::string> discoveryUrls;
};
template <class V> void fields(V& v, ApplicationDescription& s)
{
    v(s.applicationUri); v(s.productUri); v(s.applicationName); v(s.applicationType);
    v(s.gatewayServerUri); v(s.discoveryProfileUri); v(s.discoveryUrls);
}

struct UserTokenPolicy {
    // An identity token repeats this id to tell the server which of the endpoint's policies it
    // follows.
    std::string policyId;
    UserTokenType tokenType = UserTokenType::Anonymous;
    std::string issuedTokenType;
    std::string issuerEndpointUrl;
    std::string securityPolicyUri;
};
template <class V> void fields(V& v, UserTokenPolicy& s)
{
    v(s.policyId); v(s.tokenType); v(s.issuedTokenType); v(s.issuerEndpointUrl);
    v(s.securityPolicyUri);
}

// A server can list the same URL once for each combination of mode and policy it offers, so
// endpointUrl alone does not pick an entry.
struct EndpointDescription {
    std::string endpointUrl;
    ApplicationDescription server;
    ByteString serverCertificate;
    MessageSecurityMode securityMode = MessageSecurityMode::None;
    std::string securityPolicyUri;
    std::vector<UserTokenPolicy> userIdentityTokens;
    std::string transportProfileUri;
    std::uint8_t securityLevel = 0;
};
template <class V> void fields(V& v, EndpointDescription& s)
{
    v(s.endpointUrl); v(s.server); v(s.serverCertificate); v(s.securityMode);
    v(s.securityPolicyUri); v(s.userIdentityTokens); v(s.transportProfileUri); v(s.securityLevel);
}

struct GetEndpointsRequest {
    RequestHeader requestHeader;
    std::string endpointUrl;
    std::vector<std::string> localeIds;
    std::vector<std::string> profileUris;
};
template <class V> void fields(V& v, GetEndpointsRequest& s)
{
    v(s.requestHeader); v(s.endpointUrl); v(s.localeIds); v(s.profileUris);
}

struct GetEndpointsResponse {
    ResponseHeader responseHeader;
    std::vector<EndpointDescription> endpoints;
};
template <class V> void fields(V& v, GetEndpointsResponse& s) { v(s.responseHeader); v(s.endpoints); }

// Has the same field types in the same order as GetEndpointsRequest, so the bytes alone cannot
// tell the two apart; the type id sent ahead of the body does.
struct FindServersRequest {
    RequestHeader requestHeader;
    std::string endpointUrl;
    std::vector<std::string> localeIds;
    std::vector<std::string> serverUris;
};
template <class V> void fields(V& v, FindServersRequest& s)
{
    v(s.requestHeader); v(s.endpointUrl); v(s.localeIds); v(s.serverUris);
}

struct FindServersResponse {
    ResponseHeader responseHeader;
    std::vector<ApplicationDescription> servers;
};
template <class V> void fields(V& v, FindServersResponse& s) { v(s.responseHeader); v(s.servers); }

// ---- Sessions ----

struct SignedSoftwareCertificate {
    ByteString certificateData;
    ByteString signature;
};
template <class V> void fields(V& v, SignedSoftwareCertificate& s) { v(s.certificateData); v(s.signature); }

struct SignatureData {
    std::string algorithm;
    ByteString signature;
};
template <class V> void fields(V& v, SignatureData& s) { v(s.algorithm); v(s.signature); }

struct CreateSessionRequest {
    RequestHeader requestHeader;
    ApplicationDescription clientDescription;
    std::string serverUri;
    std::string endpointUrl;
    std::string sessionName;
    ByteString clientNonce;
    ByteString clientCertificate;
    // Milliseconds as a double, eight bytes, unlike the 32-bit channel lifetime. The server
    // answers with revisedSessionTimeout, which is the value that holds.
    double requestedSessionTimeout = 0;
    std::uint32_t maxResponseMessageSize = 0;
};
template <class V> void fields(V& v, CreateSessionRequest& s)
{
    v(s.requestHeader); v(s.clientDescription); v(s.serverUri); v(s.endpointUrl);
    v(s.sessionName); v(s.clientNonce); v(s.clientCertificate); v(s.requestedSessionTimeout);
    v(s.maxResponseMessageSize);
}

struct CreateSessionResponse {
    ResponseHeader responseHeader;
    NodeId sessionId;
    // Acts as the key to the session: it goes into the RequestHeader of later calls and should not
    // be logged. sessionId only names the session and gives no access.
    NodeId authenticationToken;
    double revisedSessionTimeout = 0;
    ByteString serverNonce;
    ByteString serverCertificate;
    std::vector<EndpointDescription> serverEndpoints;
    std::vector<SignedSoftwareCertificate> serverSoftwareCertificates;
    SignatureData serverSignature;
    std::uint32_t maxRequestMessageSize = 0;
};
template <class V> void fields(V& v, CreateSessionResponse& s)
{
    v(s.responseHeader); v(s.sessionId); v(s.authenticationToken); v(s.revisedSessionTimeout);
    v(s.serverNonce); v(s.serverCertificate); v(s.serverEndpoints);
    v(s.serverSoftwareCertificates); v(s.serverSignature); v(s.maxRequestMessageSize);
}

struct AnonymousIdentityToken {
    std::string policyId;
};
template <class V> void fields(V& v, AnonymousIdentityToken& s) { v(s.policyId); }

struct UserNameIdentityToken {
    std::string policyId;
    std::string userName;
    // Plain UTF-8 bytes when encryptionAlgorithm is empty, otherwise the encrypted form, so the
    // two members have to be set together.
    ByteString password;
    std::string encryptionAlgorithm;
};
template <class V> void fields(V& v, UserNameIdentityToken& s)
{
    v(s.policyId); v(s.userName); v(s.password); v(s.encryptionAlgorithm);
}

struct ActivateSessionRequest {
    RequestHeader requestHeader;
    SignatureData clientSignature;
    std::vector<SignedSoftwareCertificate> clientSoftwareCertificates;
    std::vector<std::string> localeIds;
    // Carries either identity token struct, wrapped by makeExtensionObject; the encoding id inside
    // tells the server which one it got.
    ExtensionObject userIdentityToken;
    SignatureData userTokenSignature;
};
template <class V> void fields(V& v, ActivateSessionRequest& s)
{
    v(s.requestHeader); v(s.clientSignature); v(s.clientSoftwareCertificates); v(s.localeIds);
    v(s.userIdentityToken); v(s.userTokenSignature);
}

struct ActivateSessionResponse {
    ResponseHeader responseHeader;
    ByteString serverNonce;
    // Verdicts on clientSoftwareCertificates, not on the login, which is judged by serviceResult
    // in the header.
    std::vector<StatusCode> results;
    std::vector<DiagnosticInfoSkipped> diagnosticInfos;
};
template <class V> void fields(V& v, ActivateSessionResponse& s)
{
    v(s.responseHeader); v(s.serverNonce); v(s.results); v(s.diagnosticInfos);
}

struct CloseSessionRequest {
    RequestHeader requestHeader;
    bool deleteSubscriptions = true;
};
template <class V> void fields(V& v, CloseSessionRequest& s) { v(s.requestHeader); v(s.deleteSubscriptions); }

struct CloseSessionResponse {
    ResponseHeader responseHeader;
};
template <class V> void fields(V& v, CloseSessionResponse& s) { v(s.responseHeader); }

// ---- Attributes ----

struct ReadValueId {
    NodeId nodeId;
    std::uint32_t attributeId = 13;
    // Selects part of an array by zero-based inclusive bounds: "1:3" gives three elements, 1, 2
    // and 3. Empty means the whole value.
    std::string indexRange;
    QualifiedName dataEncoding;
};
template <class V> void fields(V& v, ReadValueId& s)
{
    v(s.nodeId); v(s.attributeId); v(s.indexRange); v(s.dataEncoding);
}

struct ReadRequest {
    RequestHeader requestHeader;
    // Oldest acceptable cached value in milliseconds; zero asks the server to try for a fresh
    // reading.
    double maxAge = 0;
    std::int32_t timestampsToReturn = 0;  // 0 source, 1 server, 2 both, 3 neither
    std::vector<ReadValueId> nodesToRead;
};
template <class V> void fields(V& v, ReadRequest& s)
{
    v(s.requestHeader); v(s.maxAge); v(s.timestampsToReturn); v(s.nodesToRead);
}

struct ReadResponse {
    ResponseHeader responseHeader;
    // Entry i answers nodesToRead[i], so a failed node still takes a slot and reports its error in
    // its own DataValue.
    std::vector<DataValue> results;
    std::vector<DiagnosticInfoSkipped> diagnosticInfos;
};
template <class V> void fields(V& v, ReadResponse& s) { v(s.responseHeader); v(s.results); v(s.diagnosticInfos); }

struct WriteValue {
    NodeId nodeId;
    std::uint32_t attributeId = 13;
    std::string indexRange;
    DataValue value;
};
template <class V> void fields(V& v, WriteValue& s)
{
    v(s.nodeId); v(s.attributeId); v(s.indexRange); v(s.value);
}

struct WriteRequest {
    RequestHeader requestHeader;
    std::vector<WriteValue> nodesToWrite;
};
template <class V> void fields(V& v, WriteRequest& s) { v(s.requestHeader); v(s.nodesToWrite); }

struct WriteResponse {
    ResponseHeader responseHeader;
    std::vector<StatusCode> results;
    std::vector<DiagnosticInfoSkipped> diagnosticInfos;
};
template <class V> void fields(V& v, WriteResponse& s) { v(s.responseHeader); v(s.results); v(s.diagnosticInfos); }

// ---- View ----

struct ViewDescription {
    NodeId viewId;
    DateTime timestamp = 0;
    std::uint32_t viewVersion = 0;
};
template <class V> void fields(V& v, ViewDescription& s) { v(s.viewId); v(s.timestamp); v(s.viewVersion); }

struct BrowseDescription {
    NodeId nodeId;
    BrowseDirection browseDirection = BrowseDirection::Forward;
    // A null id follows references of every type, and includeSubtypes then has no effect.
    NodeId referenceTypeId;
    bool includeSubtypes = true;
    std::uint32_t nodeClassMask = 0;
    // A cleared bit leaves the matching ReferenceDescription member unset in the answer. The
    // default sets the six lowest bits, 0x3F = 63.
    std::uint32_t resultMask = 0x3F;
};
template <class V> void fields(V& v, BrowseDescription& s)
{
    v(s.nodeId); v(s.browseDirection); v(s.referenceTypeId); v(s.includeSubtypes);
    v(s.nodeClassMask); v(s.resultMask);
}

struct ReferenceDescription {
    NodeId referenceTypeId;
    bool isForward = true;
    ExpandedNodeId nodeId;
    QualifiedName browseName;
    LocalizedText displayName;
    NodeClass nodeClass = NodeClass::Unspecified;
    ExpandedNodeId typeDefinition;
};
template <class V> void fields(V& v, ReferenceDescription& s)
{
    v(s.referenceTypeId); v(s.isForward); v(s.nodeId); v(s.browseName); v(s.displayName);
    v(s.nodeClass); v(s.typeDefinition);
}

struct BrowseResult {
    StatusCode statusCode = status::Good;
    // Not empty when the server holds back more references. It has to be passed to BrowseNext
    // until a result comes back without one, or the list is cut short.
    ByteString continuationPoint;
    std::vector<ReferenceDescription> references;
};
template <class V> void fields(V& v, BrowseResult& s) { v(s.statusCode); v(s.continuationPoint); v(s.references); }

struct BrowseRequest {
    RequestHeader requestHeader;
    ViewDescription view;
    // Zero leaves the limit to the server. With 100, a node with 250 references gives 100 at
    // first, then 100 and 50 through two BrowseNext calls, if the server sets no lower limit.
    std::uint32_t requestedMaxReferencesPerNode = 0;
    std::vector<BrowseDescription> nodesToBrowse;
};
template <class V> void fields(V& v, BrowseRequest& s)
{
    v(s.requestHeader); v(s.view); v(s.requestedMaxReferencesPerNode); v(s.nodesToBrowse);
}

struct BrowseResponse {
    ResponseHeader responseHeader;
    std::vector<BrowseResult> results;
    std::vector<DiagnosticInfoSkipped> diagnosticInfos;
};
template <class V> void fields(V& v, BrowseResponse& s) { v(s.responseHeader); v(s.results); v(s.diagnosticInfos); }

struct BrowseNextRequest {
    RequestHeader requestHeader;
    // True frees the server's continuation points without returning references, for a client that
    // stops early; points left open use up a limited supply.
    bool releaseContinuationPoints = false;
    std::vector<ByteString> continuationPoints;
};
template <class V> void fields(V& v, BrowseNextRequest& s)
{
    v(s.requestHeader); v(s.releaseContinuationPoints); v(s.continuationPoints);
}

struct BrowseNextResponse {
    ResponseHeader responseHeader;
    std::vector<BrowseResult> results;
    std::vector<DiagnosticInfoSkipped> diagnosticInfos;
};
template <class V> void fields(V& v, BrowseNextResponse& s) { v(s.responseHeader); v(s.results); v(s.diagnosticInfos); }

struct RelativePathElement {
    NodeId referenceTypeId;
    // Opposite sense to ReferenceDescription.isForward: false here and true there both mean
    // forward.
    bool isInverse = false;
    bool includeSubtypes = true;
    QualifiedName targetName;
};
template <class V> void fields(V& v, RelativePathElement& s)
{
    v(s.referenceTypeId); v(s.isInverse); v(s.includeSubtypes); v(s.targetName);
}

struct RelativePath {
    std::vector<RelativePathElement> elements;
};
template <class V> void fields(V& v, RelativePath& s) { v(s.elements); }

struct BrowsePath {
    NodeId startingNode;
    RelativePath relativePath;
};
template <class V> void fields(V& v, BrowsePath& s) { v(s.startingNode); v(s.relativePath); }

struct BrowsePathTarget {
    ExpandedNodeId targetId;
    // The default, the largest 32-bit value, means the whole path was resolved. Otherwise it is
    // the index of the first element left over: 2 in a path of three means the last element is
    // still to be followed from targetId.
    std::uint32_t remainingPathIndex = 0xFFFFFFFFu;
};
template <class V> void fields(V& v, BrowsePathTarget& s) { v(s.targetId); v(s.remainingPathIndex); }

struct BrowsePathResult {
    StatusCode statusCode = status::Good;
    std::vector<BrowsePathTarget> targets;
};
template <class V> void fields(V& v, BrowsePathResult& s) { v(s.statusCode); v(s.targets); }

struct TranslateBrowsePathsToNodeIdsRequest {
    RequestHeader requestHeader;
    std::vector<BrowsePath> browsePaths;
};
template <class V> void fields(V& v, TranslateBrowsePathsToNodeIdsRequest& s) { v(s.requestHeader); v(s.browsePaths); }

struct TranslateBrowsePathsToNodeIdsResponse {
    ResponseHeader responseHeader;
    std::vector<BrowsePathResult> results;
    std::vector<DiagnosticInfoSkipped> diagnosticInfos;
};
template <class V> void fields(V& v, TranslateBrowsePathsToNodeIdsResponse& s)
{
    v(s.responseHeader); v(s.results); v(s.diagnosticInfos);
}

// ---- Method ----

struct Argument {
    std::string name;
    NodeId dataType;
    // -1 is a scalar and 1 a one-dimensional array. Zero would mean an array of one or more
    // dimensions, so a zero default would change the meaning.
    std::int32_t valueRank = -1;
    std::vector<std::uint32_t> arrayDimensions;
    LocalizedText description;
};
template <class V> void fields(V& v, Argument& s)
{
    v(s.name); v(s.dataType); v(s.valueRank); v(s.arrayDimensions); v(s.description);
}

// One call inside CallRequest rather than a message of its own, hence no header.
struct CallMethodRequest {
    NodeId objectId;
    NodeId methodId;
    std::vector<Variant> inputArguments;
};
template <class V> void fields(V& v, CallMethodRequest& s) { v(s.objectId); v(s.methodId); v(s.inputArguments); }

struct CallMethodResult {
    StatusCode statusCode = status::Good;
    std::vector<StatusCode> inputArgumentResults;
    std::vector<DiagnosticInfoSkipped> inputArgumentDiagnosticInfos;
    std::vector<Variant> outputArguments;
};
template <class V> void fields(V& v, CallMethodResult& s)
{
    v(s.statusCode); v(s.inputArgumentResults); v(s.inputArgumentDiagnosticInfos); v(s.outputArguments);
}

struct CallRequest {
    RequestHeader requestHeader;
    std::vector<CallMethodRequest> methodsToCall;
};
template <class V> void fields(V& v, CallRequest& s) { v(s.requestHeader); v(s.methodsToCall); }

struct CallResponse {
    ResponseHeader responseHeader;
    // One entry for each of methodsToCall, in the same order.
    std::vector<CallMethodResult> results;
    std::vector<DiagnosticInfoSkipped> diagnosticInfos;
};
template <class V> void fields(V& v, CallResponse& s) { v(s.responseHeader); v(s.results); v(s.diagnosticInfos); }

// ---- Server status (the value of the ServerStatus variable) ----

struct BuildInfo {
    std::string productUri;
    std::string manufacturerName;
    std::string productName;
    std::string softwareVersion;
    std::string buildNumber;
    DateTime buildDate = 0;
};
template <class V> void fields(V& v, BuildInfo& s)
{
    v(s.productUri); v(s.manufacturerName); v(s.productName); v(s.softwareVersion);
    v(s.buildNumber); v(s.buildDate);
}

// Has no header because it is a variable's value, which travels in an extension object inside a
// DataValue.
struct ServerStatusDataType {
    DateTime startTime = 0;
    DateTime currentTime = 0;
    std::int32_t state = 0;  // running
    BuildInfo buildInfo;
    std::uint32_t secondsTillShutdown = 0;
    LocalizedText shutdownReason;
};
template <class V> void fields(V& v, ServerStatusDataType& s)
{
    v(s.startTime); v(s.currentTime); v(s.state); v(s.buildInfo); v(s.secondsTillShutdown);
    v(s.shutdownReason);
}

// An ExtensionObject holding the binary encoding of a structure.
template <class T> ExtensionObject makeExtensionObject(std::uint32_t encodingId, const T& value)
{
    ExtensionObject x;
    // encodingId names the structure's binary encoding, not its data type; the two have different
    // ids, and the receiver picks its decoder by this one. Namespace 0 limits the helper to
    // structures the standard itself defines.
    x.typeId = NodeId::numeric(0, encodingId);
    x.encoding = ExtensionObject::Encoding::Binary;
    // Encoded at once, so later changes to value do not reach the object.
    x.body = encodeToBytes(value);
    return x;
}

}  // namespace ua
