/*
 * Names the fixed numbers by which OPC UA peers refer to standard nodes and attributes. In
 * server.cpp, ns0() turns the constants of id into NodeIds of namespace 0; the _Encoding ones are
 * compared with the type id at the head of a request to choose the service, and written at the
 * head of the answer. The constants of attr are a separate number space, so the same number can
 * occur in both. The values are part of the protocol: changing one breaks the exchange with other
 * programs.
 */
#pragma once
// Numeric identifiers of namespace 0 that the layer uses: standard nodes, reference types, type
// definitions, data types and the binary encodings of the service structures.
#include <cstdint>

namespace ua {
namespace id {

// Folders and the Server object.
constexpr std::uint32_t RootFolder = 84;
constexpr std::uint32_t ObjectsFolder = 85;
constexpr std::uint32_t TypesFolder = 86;
constexpr std::uint32_t ViewsFolder = 87;
constexpr std::uint32_t Server = 2253;
constexpr std::uint32_t Server_ServerArray = 2254;
constexpr std::uint32_t Server_NamespaceArray = 2255;
constexpr std::uint32_t Server_ServerStatus = 2256;
constexpr std::uint32_t Server_ServerStatus_StartTime = 2257;
constexpr std::uint32_t Server_ServerStatus_CurrentTime = 2258;
constexpr std::uint32_t Server_ServerStatus_State = 2259;
constexpr std::uint32_t Server_ServiceLevel = 2267;
constexpr std::uint32_t Server_ServerCapabilities = 2268;
// The request handler in server.cpp does not tell the services apart when it counts operations: it
// applies the one cap maxOperationsPerRequest to them.
constexpr std::uint32_t OperationLimits = 11704;
constexpr std::uint32_t MaxNodesPerRead = 11705;
constexpr std::uint32_t MaxNodesPerWrite = 11707;
constexpr std::uint32_t MaxNodesPerMethodCall = 11709;
constexpr std::uint32_t MaxNodesPerBrowse = 11710;
constexpr std::uint32_t MaxNodesPerTranslateBrowsePathsToNodeIds = 11712;

// Reference types.
constexpr std::uint32_t References = 31;
constexpr std::uint32_t NonHierarchicalReferences = 32;
// The numbers do not show the hierarchy: HasProperty and HasComponent are subtypes of Aggregates,
// which sits with HasSubtype under HasChild, itself under HierarchicalReferences.
constexpr std::uint32_t HierarchicalReferences = 33;
constexpr std::uint32_t HasChild = 34;
constexpr std::uint32_t Organizes = 35;
constexpr std::uint32_t HasTypeDefinition = 40;
constexpr std::uint32_t Aggregates = 44;
constexpr std::uint32_t HasSubtype = 45;
constexpr std::uint32_t HasProperty = 46;
constexpr std::uint32_t HasComponent = 47;

// Type definitions.
constexpr std::uint32_t BaseObjectType = 58;
constexpr std::uint32_t FolderType = 61;
constexpr std::uint32_t BaseVariableType = 62;
// The type given to a variable that is added without a type definition; for objects it is
// BaseObjectType.
constexpr std::uint32_t BaseDataVariableType = 63;
constexpr std::uint32_t PropertyType = 68;
constexpr std::uint32_t ServerType = 2004;
constexpr std::uint32_t ServerCapabilitiesType = 2013;
constexpr std::uint32_t ServerStatusType = 2138;
constexpr std::uint32_t OperationLimitsType = 11564;

// Data types.
constexpr std::uint32_t Boolean = 1;
// Up to BaseDataType the numbers are also the built-in type ids of the binary encoding: 22 is
// there the ExtensionObject and 24 the Variant.
constexpr std::uint32_t Byte = 3;
constexpr std::uint32_t UInt16 = 5;
constexpr std::uint32_t Int32 = 6;
constexpr std::uint32_t UInt32 = 7;
constexpr std::uint32_t Double = 11;
constexpr std::uint32_t String = 12;
constexpr std::uint32_t DateTimeType = 13;
constexpr std::uint32_t Structure = 22;
constexpr std::uint32_t BaseDataType = 24;
// Names the data type, not its encoded form: addMethodNode sets 296 as the data type of an
// argument property, but tags each encoded element with 298.
constexpr std::uint32_t Argument = 296;
constexpr std::uint32_t ServerState = 852;
constexpr std::uint32_t ServerStatusDataType = 862;

// Binary encodings (ExtensionObject type ids and service message ids).
constexpr std::uint32_t Argument_Encoding = 298;
// checkIdentity tells the kinds of login apart by this id and the next.
constexpr std::uint32_t AnonymousIdentityToken_Encoding = 321;
constexpr std::uint32_t UserNameIdentityToken_Encoding = 324;
constexpr std::uint32_t ServerStatusDataType_Encoding = 864;
// Takes the place of the expected response of a service when the request as a whole is refused.
constexpr std::uint32_t ServiceFault_Encoding = 397;
constexpr std::uint32_t FindServersRequest_Encoding = 422;
constexpr std::uint32_t FindServersResponse_Encoding = 425;
constexpr std::uint32_t GetEndpointsRequest_Encoding = 428;
constexpr std::uint32_t GetEndpointsResponse_Encoding = 431;
constexpr std::uint32_t OpenSecureChannelRequest_Encoding = 446;
constexpr std::uint32_t OpenSecureChannelResponse_Encoding = 449;
// It has no response constant beside it: on a CLO message the server closes the connection without
// an answer.
constexpr std::uint32_t CloseSecureChannelRequest_Encoding = 452;
constexpr std::uint32_t CreateSessionRequest_Encoding = 461;
constexpr std::uint32_t CreateSessionResponse_Encoding = 464;
constexpr std::uint32_t ActivateSessionRequest_Encoding = 467;
constexpr std::uint32_t ActivateSessionResponse_Encoding = 470;
constexpr std::uint32_t CloseSessionRequest_Encoding = 473;
constexpr std::uint32_t CloseSessionResponse_Encoding = 476;
constexpr std::uint32_t BrowseRequest_Encoding = 527;
constexpr std::uint32_t BrowseResponse_Encoding = 530;
constexpr std::uint32_t BrowseNextRequest_Encoding = 533;
constexpr std::uint32_t BrowseNextResponse_Encoding = 536;
constexpr std::uint32_t TranslateBrowsePathsToNodeIdsRequest_Encoding = 554;
constexpr std::uint32_t TranslateBrowsePathsToNodeIdsResponse_Encoding = 557;
constexpr std::uint32_t ReadRequest_Encoding = 631;
constexpr std::uint32_t ReadResponse_Encoding = 634;
constexpr std::uint32_t WriteRequest_Encoding = 673;
constexpr std::uint32_t WriteResponse_Encoding = 676;
constexpr std::uint32_t CallRequest_Encoding = 712;
constexpr std::uint32_t CallResponse_Encoding = 715;

}  // namespace id

// Attribute ids.
namespace attr {
constexpr std::uint32_t NodeId = 1;
constexpr std::uint32_t NodeClass = 2;
constexpr std::uint32_t BrowseName = 3;
constexpr std::uint32_t DisplayName = 4;
constexpr std::uint32_t Description = 5;
constexpr std::uint32_t WriteMask = 6;
constexpr std::uint32_t UserWriteMask = 7;
constexpr std::uint32_t IsAbstract = 8;
constexpr std::uint32_t Symmetric = 9;
constexpr std::uint32_t InverseName = 10;
constexpr std::uint32_t EventNotifier = 12;
constexpr std::uint32_t Value = 13;
constexpr std::uint32_t DataType = 14;
constexpr std::uint32_t ValueRank = 15;
constexpr std::uint32_t ArrayDimensions = 16;
constexpr std::uint32_t AccessLevel = 17;
constexpr std::uint32_t UserAccessLevel = 18;
constexpr std::uint32_t MinimumSamplingInterval = 19;
constexpr std::uint32_t Historizing = 20;
constexpr std::uint32_t Executable = 21;
constexpr std::uint32_t UserExecutable = 22;
// Repeats the highest attribute id instead of naming another attribute, so it has to move when a
// higher one is added. The span from 1 to Last includes 11, which has no constant here.
constexpr std::uint32_t Last = 22;
}  // namespace attr

}  // namespace ua
