#pragma once
// The server's nodes: one record per node with its attributes and references (both directions
// are stored), the namespace array, and the standard nodes of namespace 0 that clients read and
// browse (folders, the Server object with its namespace array and status, the reference types,
// type definitions and data types the layer uses).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "remote/ua/server.h"

namespace ua {

struct Reference {
    NodeId referenceTypeId;
    bool isForward = true;
    NodeId target;
};

struct Node {
    NodeId nodeId;
    NodeClass nodeClass = NodeClass::Unspecified;
    QualifiedName browseName;
    LocalizedText displayName;
    LocalizedText description;
    std::vector<Reference> references;
    void* context = nullptr;

    // Object
    std::uint8_t eventNotifier = 0;
    // Variable and VariableType
    NodeId dataType;
    std::int32_t valueRank = -2;
    std::vector<std::uint32_t> arrayDimensions;
    std::uint8_t accessLevel = 1;
    std::uint8_t userAccessLevel = 1;
    double minimumSamplingInterval = 0;
    bool historizing = false;
    Variant value;
    bool hasDataSource = false;
    DataSource dataSource;
    std::vector<TypeId> acceptedWriteTypes;
    // Method
    bool executable = true;
    bool userExecutable = true;
    MethodCallback method;
    std::vector<Argument> inputArguments;
    std::vector<Argument> outputArguments;
    // Types
    bool isAbstract = false;
    bool symmetric = false;
    LocalizedText inverseName;
};

class AddressSpace {
public:
    AddressSpace();

    std::vector<std::string>& namespaces() { return namespaces_; }

    Node* find(const NodeId& id);
    const Node* find(const NodeId& id) const;

    // Adds a node under a parent (the reference parent -> node of the given type) with an
    // optional type definition; fills in a new numeric id in namespace 1 when the id is null.
    StatusCode add(std::unique_ptr<Node> node, const NodeId& parent, const NodeId& referenceType,
                   const NodeId& typeDefinition, NodeId* outNewNodeId);
    void addReference(const NodeId& source, const NodeId& referenceType, const NodeId& target);

    // True when type is base or one of its subtypes (through HasSubtype).
    bool isSubtypeOf(const NodeId& type, const NodeId& base) const;
    // The target of the node's forward HasTypeDefinition reference (null when none).
    NodeId typeDefinitionOf(const Node& node) const;

    // The built-in type a value of the data type has: the data type itself for the built-in
    // types 1 to 25, Int32 for enumerations; Null for others.
    TypeId builtInTypeOf(const NodeId& dataType) const;

private:
    void buildNamespaceZero();
    Node& addStandard(std::uint32_t id, NodeClass nodeClass, const std::string& name,
                      std::uint32_t parent, std::uint32_t referenceType, std::uint32_t typeDefinition);
    NodeId freshNodeId(std::uint16_t ns);

    std::unordered_map<NodeId, std::unique_ptr<Node>, NodeIdHash> nodes_;
    std::vector<std::string> namespaces_;
    std::uint32_t nextNumericId_ = 50000;
};

}  // namespace ua
