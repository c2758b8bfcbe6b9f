/*
 * Keeps the server's nodes in a map keyed by NodeId and links them by references stored at both
 * ends, so that a walk can go up or down. The constructor fills namespace 0 with a set of standard
 * nodes; add then takes further nodes and makes its checks before it touches the map. Questions
 * about types are answered by climbing inverse HasSubtype references, so the standard types must
 * be in place before add can accept a parent or a type definition. The map owns the nodes, and
 * find returns plain pointers to them, or null.
 */
#include "remote/ua/addressSpace.h"

namespace ua {

namespace {

NodeId ns0(std::uint32_t id) { return NodeId::numeric(0, id); }

LocalizedText text(const std::string& t) { return LocalizedText{"", t}; }

}  // namespace

AddressSpace::AddressSpace()
{
    // Has to be entry 0, because an id's ns is an index into this list and the standard nodes use
    // ns 0.
    namespaces_.push_back("http://opcfoundation.org/UA/");
    buildNamespaceZero();
}

Node* AddressSpace::find(const NodeId& id)
{
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : it->second.get();
}

const Node* AddressSpace::find(const NodeId& id) const
{
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : it->second.get();
}

// The counter advances on each try, whether or not the id is free, so a taken number is skipped:
// with 5 in use, a try at 5 goes on to 6. One counter serves all namespaces.
NodeId AddressSpace::freshNodeId(std::uint16_t ns)
{
    for (;;) {
        NodeId id = NodeId::numeric(ns, nextNumericId_++);
        if (nodes_.find(id) == nodes_.end()) return id;
    }
}

// Linking A to B gives A a forward reference to B and B an inverse one to A. An end that is not in
// the map is skipped without an error and the other end still gets its half, so both nodes should
// be stored before they are linked.
void AddressSpace::addReference(const NodeId& source, const NodeId& referenceType, const NodeId& target)
{
    Node* from = find(source);
    Node* to = find(target);
    if (from != nullptr) from->references.push_back(Reference{referenceType, true, target});
    if (to != nullptr) to->references.push_back(Reference{referenceType, false, source});
}

// Takes ownership of the node; on any refusal the node is destroyed and the map and the references
// stay as they were. outNewNodeId is written only on success and may be null.
StatusCode AddressSpace::add(std::unique_ptr<Node> node, const NodeId& parent,
                             const NodeId& referenceType, const NodeId& typeDefinition,
                             NodeId* outNewNodeId)
{
    // A null id asks for a generated one in namespace 1, which must be registered for the node to
    // pass the next check.
    if (node->nodeId.isNull()) node->nodeId = freshNodeId(1);
    // With two namespaces registered, indices 0 and 1 pass and 2 is refused.
    if (node->nodeId.ns >= namespaces_.size()) return status::BadNodeIdInvalid;
    if (find(node->nodeId) != nullptr) return status::BadNodeIdExists;
    if (node->browseName.name.empty()) return status::BadBrowseNameInvalid;
    const Node* parentNode = nullptr;
    if (!parent.isNull()) {
        parentNode = find(parent);
        if (parentNode == nullptr) return status::BadParentNodeIdInvalid;
        const Node* refType = find(referenceType);
        if (refType == nullptr || refType->nodeClass != NodeClass::ReferenceType)
            return status::BadReferenceTypeIdInvalid;
        // Browse names need to be unique only among the children of one parent. Inverse references
        // lead up to the parent's own parents and non-hierarchical ones lead to types, so neither
        // counts as a sibling.
        for (const Reference& r : parentNode->references) {
            if (!r.isForward || !isSubtypeOf(r.referenceTypeId, ns0(id::HierarchicalReferences)))
                continue;
            const Node* sibling = find(r.target);
            if (sibling != nullptr && sibling->browseName == node->browseName)
                return status::BadBrowseNameDuplicated;
        }
    }
    // A null type definition skips the check. Otherwise an Object needs an ObjectType, and every
    // other node class is held to a VariableType.
    if (!typeDefinition.isNull()) {
        const Node* type = find(typeDefinition);
        NodeClass wanted = node->nodeClass == NodeClass::Object ? NodeClass::ObjectType
                                                                : NodeClass::VariableType;
        if (type == nullptr || type->nodeClass != wanted) return status::BadTypeDefinitionInvalid;
    }
    // Copied before the move below, after which node is null and its id can no longer be read
    // through it.
    NodeId newId = node->nodeId;
    nodes_.emplace(newId, std::move(node));
    // Links come after the insertion, because addReference looks both ends up in the map and would
    // skip the new node.
    if (!parent.isNull()) addReference(parent, referenceType, newId);
    if (!typeDefinition.isNull()) addReference(newId, ns0(id::HasTypeDefinition), typeDefinition);
    if (outNewNodeId != nullptr) *outNewNodeId = newId;
    return status::Good;
}

// Climbs from type towards the root of its tree, and a type counts as its own subtype. HasProperty
// reaches HierarchicalReferences through Aggregates and HasChild, so the fourth comparison
// succeeds.
bool AddressSpace::isSubtypeOf(const NodeId& type, const NodeId& base) const
{
    NodeId current = type;
    // The bound ends the climb even if the references form a loop; a base up to 31 steps above
    // type is still found.
    for (int depth = 0; depth < 32; ++depth) {
        // Compared before the lookup, so equal ids give true even when no such node is stored.
        if (current == base) return true;
        const Node* node = find(current);
        if (node == nullptr) return false;
        bool moved = false;
        for (const Reference& r : node->references) {
            // An inverse HasSubtype reference points at the supertype. The first one found is
            // followed, so a type is expected to have a single supertype.
            if (!r.isForward && r.referenceTypeId == ns0(id::HasSubtype)) {
                current = r.target;
                moved = true;
                break;
            }
        }
        if (!moved) return false;
    }
    return false;
}

// Gives the target of the first forward HasTypeDefinition reference, or a null id when the node
// has none.
NodeId AddressSpace::typeDefinitionOf(const Node& node) const
{
    for (const Reference& r : node.references)
        if (r.isForward && r.referenceTypeId == ns0(id::HasTypeDefinition)) return r.target;
    return NodeId();
}

// Finds the built-in type that carries values of dataType. Numbers 1 to 25 in namespace 0 are
// built-in types themselves; others are placed by their supertypes. ServerState lies under 29 and
// gives Int32, ServerStatusDataType lies under Structure and gives ExtensionObject, and the
// abstract Number (26) gives Null.
TypeId AddressSpace::builtInTypeOf(const NodeId& dataType) const
{
    if (dataType.ns == 0 && dataType.kind == NodeId::Kind::Numeric && dataType.number >= 1 &&
        dataType.number <= 25)
        return static_cast<TypeId>(dataType.number);
    if (isSubtypeOf(dataType, ns0(29))) return TypeId::Int32;  // Enumeration
    if (isSubtypeOf(dataType, ns0(id::Structure))) return TypeId::ExtensionObject;
    return TypeId::Null;
}

// Stores a namespace 0 node without the checks of add, so the caller must keep the ids unique and
// create a parent before its children. A parent or typeDefinition of 0 means none. The returned
// reference lets the caller fill in the remaining attributes.
Node& AddressSpace::addStandard(std::uint32_t nodeId, NodeClass nodeClass, const std::string& name,
                                std::uint32_t parent, std::uint32_t referenceType,
                                std::uint32_t typeDefinition)
{
    auto node = std::make_unique<Node>();
    node->nodeId = ns0(nodeId);
    node->nodeClass = nodeClass;
    node->browseName = QualifiedName{0, name};
    node->displayName = text(name);
    // Taken before the move. The map receives the pointer while the node stays at its address, so
    // the reference remains valid as more nodes are added.
    Node& ref = *node;
    nodes_.emplace(node->nodeId, std::move(node));
    if (parent != 0) addReference(ns0(parent), ns0(referenceType), ns0(nodeId));
    if (typeDefinition != 0) addReference(ns0(nodeId), ns0(id::HasTypeDefinition), ns0(typeDefinition));
    return ref;
}

// The order of the sections matters: a node's parent and type have to exist when it is linked, or
// only one half of the link is recorded.
void AddressSpace::buildNamespaceZero()
{
    const NodeClass refClass = NodeClass::ReferenceType;
    const std::uint32_t sub = id::HasSubtype;
    // Reference types first: everything below refers to them.
    struct RefType { std::uint32_t id; const char* name; std::uint32_t parent; bool abstract; bool symmetric; const char* inverse; };
    const RefType refTypes[] = {
        {id::References, "References", 0, true, true, ""},
        {id::NonHierarchicalReferences, "NonHierarchicalReferences", id::References, true, true, ""},
        {id::HierarchicalReferences, "HierarchicalReferences", id::References, true, false, ""},
        {id::HasChild, "HasChild", id::HierarchicalReferences, true, false, ""},
        {id::Organizes, "Organizes", id::HierarchicalReferences, false, false, "OrganizedBy"},
        {id::Aggregates, "Aggregates", id::HasChild, true, false, ""},
        {id::HasSubtype, "HasSubtype", id::HasChild, false, false, "SubtypeOf"},
        {id::HasComponent, "HasComponent", id::Aggregates, false, false, "ComponentOf"},
        {id::HasProperty, "HasProperty", id::Aggregates, false, false, "PropertyOf"},
        {id::HasTypeDefinition, "HasTypeDefinition", id::NonHierarchicalReferences, false, false, "TypeDefinitionOf"},
        {38, "HasEncoding", id::NonHierarchicalReferences, false, false, "EncodingOf"},
        {37, "HasModellingRule", id::NonHierarchicalReferences, false, false, "ModellingRuleOf"},
    };
    // Nodes are made without parents here and linked in the next loop, when the whole table is
    // stored, so the order of its rows is free.
    for (const RefType& r : refTypes) {
        Node& n = addStandard(r.id, refClass, r.name, 0, 0, 0);
        n.isAbstract = r.abstract;
        n.symmetric = r.symmetric;
        // Rows with an empty inverse name, the abstract ones, keep the default inverseName.
        if (*r.inverse) n.inverseName = text(r.inverse);
    }
    for (const RefType& r : refTypes)
        if (r.parent != 0) addReference(ns0(r.parent), ns0(sub), ns0(r.id));

    // Folders.
    addStandard(id::RootFolder, NodeClass::Object, "Root", 0, 0, 0);
    addStandard(id::ObjectsFolder, NodeClass::Object, "Objects", id::RootFolder, id::Organizes, 0);
    addStandard(id::TypesFolder, NodeClass::Object, "Types", id::RootFolder, id::Organizes, 0);
    addStandard(id::ViewsFolder, NodeClass::Object, "Views", id::RootFolder, id::Organizes, 0);
    addStandard(88, NodeClass::Object, "ObjectTypes", id::TypesFolder, id::Organizes, 0);
    addStandard(89, NodeClass::Object, "VariableTypes", id::TypesFolder, id::Organizes, 0);
    addStandard(90, NodeClass::Object, "DataTypes", id::TypesFolder, id::Organizes, 0);
    addStandard(91, NodeClass::Object, "ReferenceTypes", id::TypesFolder, id::Organizes, 0);
    // References has no parent in its table and folder 91 did not exist then, so the top of that
    // tree is hung into the folder here.
    addReference(ns0(91), ns0(id::Organizes), ns0(id::References));

    // Object and variable types.
    addStandard(id::BaseObjectType, NodeClass::ObjectType, "BaseObjectType", 88, id::Organizes, 0);
    addStandard(id::FolderType, NodeClass::ObjectType, "FolderType", id::BaseObjectType, sub, 0);
    addStandard(id::ServerType, NodeClass::ObjectType, "ServerType", id::BaseObjectType, sub, 0);
    addStandard(id::ServerCapabilitiesType, NodeClass::ObjectType, "ServerCapabilitiesType", id::BaseObjectType, sub, 0);
    addStandard(id::OperationLimitsType, NodeClass::ObjectType, "OperationLimitsType", id::FolderType, sub, 0);
    // The folders were created before FolderType, so they get their type only now, when both ends
    // can record the link.
    for (std::uint32_t folder : {id::RootFolder, id::ObjectsFolder, id::TypesFolder, id::ViewsFolder,
                                 88u, 89u, 90u, 91u})
        addReference(ns0(folder), ns0(id::HasTypeDefinition), ns0(id::FolderType));

    Node& baseVariable = addStandard(id::BaseVariableType, NodeClass::VariableType, "BaseVariableType", 89, id::Organizes, 0);
    baseVariable.isAbstract = true;
    baseVariable.dataType = ns0(id::BaseDataType);
    Node& dataVariable = addStandard(id::BaseDataVariableType, NodeClass::VariableType, "BaseDataVariableType", id::BaseVariableType, sub, 0);
    dataVariable.dataType = ns0(id::BaseDataType);
    Node& property = addStandard(id::PropertyType, NodeClass::VariableType, "PropertyType", id::BaseVariableType, sub, 0);
    property.dataType = ns0(id::BaseDataType);
    Node& statusType = addStandard(id::ServerStatusType, NodeClass::VariableType, "ServerStatusType", id::BaseDataVariableType, sub, 0);
    statusType.dataType = ns0(id::ServerStatusDataType);
    // A value rank of -1 means a scalar; 1, used further down, means an array of one dimension.
    statusType.valueRank = -1;

    // Data types.
    struct DataType { std::uint32_t id; const char* name; std::uint32_t parent; bool abstract; };
    // Unlike the reference types, these rows are linked as they are created, so a parent must
    // stand above its children: 26 before 27 and 28, those before the integer types, 29 before
    // ServerState.
    const DataType dataTypes[] = {
        {id::BaseDataType, "BaseDataType", 0, true},
        {1, "Boolean", id::BaseDataType, false},
        {26, "Number", id::BaseDataType, true},
        {27, "Integer", 26, true},
        {28, "UInteger", 26, true},
        {2, "SByte", 27, false}, {4, "Int16", 27, false}, {6, "Int32", 27, false}, {8, "Int64", 27, false},
        {3, "Byte", 28, false}, {5, "UInt16", 28, false}, {7, "UInt32", 28, false}, {9, "UInt64", 28, false},
        {10, "Float", 26, false}, {11, "Double", 26, false},
        {12, "String", id::BaseDataType, false},
        {13, "DateTime", id::BaseDataType, false},
        {14, "Guid", id::BaseDataType, false},
        {15, "ByteString", id::BaseDataType, false},
        {16, "XmlElement", id::BaseDataType, false},
        {17, "NodeId", id::BaseDataType, false},
        {18, "ExpandedNodeId", id::BaseDataType, false},
        {19, "StatusCode", id::BaseDataType, false},
        {20, "QualifiedName", id::BaseDataType, false},
        {21, "LocalizedText", id::BaseDataType, false},
        {id::Structure, "Structure", id::BaseDataType, true},
        {23, "DataValue", id::BaseDataType, false},
        {25, "DiagnosticInfo", id::BaseDataType, false},
        {29, "Enumeration", id::BaseDataType, true},
        {id::Argument, "Argument", id::Structure, false},
        {id::ServerStatusDataType, "ServerStatusDataType", id::Structure, false},
        {id::ServerState, "ServerState", 29, false},
    };
    for (const DataType& t : dataTypes) {
        // BaseDataType alone has parent 0 and so gets no supertype; it is attached to the
        // DataTypes folder after the loop.
        Node& n = addStandard(t.id, NodeClass::DataType, t.name, t.parent, t.parent ? sub : 0, 0);
        n.isAbstract = t.abstract;
    }
    addReference(ns0(90), ns0(id::Organizes), ns0(id::BaseDataType));

    // The Server object. Values that change are served by the server (data sources).
    addStandard(id::Server, NodeClass::Object, "Server", id::ObjectsFolder, id::Organizes, id::ServerType);
    // Adds a standard variable with its data type and value rank. The sampling interval is in
    // milliseconds, so clients are told that sampling faster than once a second is not supported.
    // The value stays unset unless the caller fills it through the returned reference.
    auto variable = [&](std::uint32_t nodeId, const char* name, std::uint32_t parent, std::uint32_t ref,
                        std::uint32_t type, std::uint32_t dataType, std::int32_t valueRank) -> Node& {
        Node& n = addStandard(nodeId, NodeClass::Variable, name, parent, ref, type);
        n.dataType = ns0(dataType);
        n.valueRank = valueRank;
        n.minimumSamplingInterval = 1000;
        return n;
    };
    variable(id::Server_ServerArray, "ServerArray", id::Server, id::HasProperty, id::PropertyType, id::String, 1);
    variable(id::Server_NamespaceArray, "NamespaceArray", id::Server, id::HasProperty, id::PropertyType, id::String, 1);
    variable(id::Server_ServerStatus, "ServerStatus", id::Server, id::HasComponent, id::ServerStatusType, id::ServerStatusDataType, -1);
    // The three parts hang below ServerStatus, which therefore has to be added first.
    variable(id::Server_ServerStatus_StartTime, "StartTime", id::Server_ServerStatus, id::HasComponent, id::BaseDataVariableType, id::DateTimeType, -1);
    variable(id::Server_ServerStatus_CurrentTime, "CurrentTime", id::Server_ServerStatus, id::HasComponent, id::BaseDataVariableType, id::DateTimeType, -1);
    variable(id::Server_ServerStatus_State, "State", id::Server_ServerStatus, id::HasComponent, id::BaseDataVariableType, id::ServerState, -1);
    Node& serviceLevel = variable(id::Server_ServiceLevel, "ServiceLevel", id::Server, id::HasProperty, id::PropertyType, id::Byte, -1);
    // The one value stored in this function; 255 is the top of the service level range and reports
    // full service.
    serviceLevel.value.setScalar<TypeId::Byte>(255);
    addStandard(id::Server_ServerCapabilities, NodeClass::Object, "ServerCapabilities", id::Server, id::HasComponent, id::ServerCapabilitiesType);
    addStandard(id::OperationLimits, NodeClass::Object, "OperationLimits", id::Server_ServerCapabilities, id::HasComponent, id::OperationLimitsType);
    const std::pair<std::uint32_t, const char*> limits[] = {
        {id::MaxNodesPerRead, "MaxNodesPerRead"},
        {id::MaxNodesPerWrite, "MaxNodesPerWrite"},
        {id::MaxNodesPerMethodCall, "MaxNodesPerMethodCall"},
        {id::MaxNodesPerBrowse, "MaxNodesPerBrowse"},
        {id::MaxNodesPerTranslateBrowsePathsToNodeIds, "MaxNodesPerTranslateBrowsePathsToNodeIds"},
    };
    // Creates the limit nodes as UInt32 scalars without values; a further limit needs only a row
    // in the table.
    for (const auto& limit : limits)
        variable(limit.first, limit.second, id::OperationLimits, id::HasProperty, id::PropertyType, id::UInt32, -1);
}

}  // namespace ua
