#pragma once
// The seven namespaces of a deck's OPC UA server, in the order the server adds them (indices 2
// to 8 on a new server) and a client looks them up.
namespace opcuaspace {

inline constexpr int kCount = 7;
inline constexpr const char* kUris[kCount] = {
    "namespace_object", "namespace_information", "namespace_variable", "namespace_method",
    "namespace_command", "namespace_parameter", "namespace_diagnosis",
};

}  // namespace opcuaspace
