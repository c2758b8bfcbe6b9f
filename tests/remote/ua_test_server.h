/*
 * Runs an in-process OPC UA server whose data-source variables are backed by plain Cell members,
 * so a test can set a value in C++ and read it through a client, or write through a client and
 * inspect the member. The constructor fills the configuration, registers two namespaces and builds
 * the nodes; start() then brings the server up and composes url from the bound port. Reads and
 * writes of a variable go to readCell and writeCell, which find their Cell through the node's
 * context pointer.
 */
#pragma once
// A small server in the shape of a deck's: namespace 2 holds the folders "server_variables" and
// "server_methods" and the data-source variables REAL, REAL2 (Double, writable with Double, Int32
// or UInt16), INTEGER (Int32, writable with Int32 or UInt16), STRING and READONLY (Double, access
// level 1, no write callback); namespace 3 holds "method_echo" (one String in, "echo:" + input
// out). Login user1 / quimbelt. It listens on 127.0.0.1 on a port the system chooses.
#include <memory>
#include <string>

#include "remote/ua/server.h"

namespace uatest {

// The value behind one variable. The type selects the field that counts: real for Double, integer
// for Int32, text otherwise; the other fields are ignored.
struct Cell {
    ua::TypeId type = ua::TypeId::Double;
    double real = 0;
    int integer = 0;
    std::string text;
};

// Must stay at one address once constructed: the node contexts point at its cells and the method
// handler captures this.
class TestServer {
public:
    explicit TestServer(bool allowAnonymous = false, bool quiet = true)
    {
        config = ua::serverConfigNewDefault();
        config->networkLayers[0].port = 0;
        config->networkLayers[0].host = "127.0.0.1";
        if (quiet) config->logger = nullptr;
        config->logins.push_back({"user1", "quimbelt"});
        config->allowAnonymous = allowAnonymous;
        server = std::make_unique<ua::Server>(*config);
        // Both indexes must be known before build(), which puts them into every node id it creates
        // outside namespace 0.
        nsObject = server->addNamespace("namespace_test");
        nsMethod = server->addNamespace("namespace_test_methods");
        build();
    }

    // The port is asked for after runStartup because the configured port is 0. The url is composed
    // even when startup fails, so check the returned code before using it.
    ua::StatusCode start()
    {
        ua::StatusCode rc = server->runStartup();
        url = "opc.tcp://127.0.0.1:" + std::to_string(server->boundPort());
        return rc;
    }

    // Declared ahead of server so that it is destroyed after it.
    std::unique_ptr<ua::ServerConfig> config;
    std::unique_ptr<ua::Server> server;
    std::uint16_t nsObject = 0;
    std::uint16_t nsMethod = 0;
    std::string url;
    Cell real{ua::TypeId::Double, 1.25, 0, ""};
    Cell real2{ua::TypeId::Double, 0, 0, ""};
    Cell integer{ua::TypeId::Int32, 0, 7, ""};
    Cell text{ua::TypeId::String, 0, 0, "start"};
    Cell readOnly{ua::TypeId::Double, 9.5, 0, ""};
    int methodCalls = 0;

private:
    // The context is the Cell address that addVariable passed in; any other pointer type would
    // break the cast.
    static ua::StatusCode readCell(ua::Server&, const ua::NodeId&, void* context, ua::DataValue& value)
    {
        const Cell& cell = *static_cast<Cell*>(context);
        value.hasValue = true;
        if (cell.type == ua::TypeId::Double) value.value.setScalar<ua::TypeId::Double>(cell.real);
        else if (cell.type == ua::TypeId::Int32) value.value.setScalar<ua::TypeId::Int32>(cell.integer);
        else value.value.setScalar<ua::TypeId::String>(cell.text);
        return ua::status::Good;
    }

    static ua::StatusCode writeCell(ua::Server&, const ua::NodeId&, void* context, const ua::DataValue& value)
    {
        Cell& cell = *static_cast<Cell*>(context);
        const ua::Variant& v = value.value;
        // Numeric payloads go through a double, which holds every Int32 and UInt16 exactly. A type
        // added to acceptedWriteTypes of a numeric cell needs a branch here too, or the cell would
        // be set to 0.
        double number = 0;
        if (const auto* d = v.scalarValue<ua::TypeId::Double>()) number = *d;
        else if (const auto* i = v.scalarValue<ua::TypeId::Int32>()) number = *i;
        else if (const auto* u = v.scalarValue<ua::TypeId::UInt16>()) number = *u;
        if (cell.type == ua::TypeId::Double) cell.real = number;
        else if (cell.type == ua::TypeId::Int32) cell.integer = static_cast<int>(number);
        else if (const auto* s = v.scalarValue<ua::TypeId::String>()) cell.text = *s;
        return ua::status::Good;
    }

    void addVariable(const std::string& name, Cell& cell, std::uint8_t access)
    {
        ua::VariableAttributes a;
        a.displayName = {"en-US", name};
        a.description = {"en-US", name};
        a.accessLevel = a.userAccessLevel = access;
        if (cell.type == ua::TypeId::Double) {
            a.dataType = ua::NodeId::numeric(0, ua::id::Double);
            a.acceptedWriteTypes = {ua::TypeId::Double, ua::TypeId::Int32, ua::TypeId::UInt16};
        } else if (cell.type == ua::TypeId::Int32) {
            a.dataType = ua::NodeId::numeric(0, ua::id::Int32);
            a.acceptedWriteTypes = {ua::TypeId::Int32, ua::TypeId::UInt16};
        } else {
            a.dataType = ua::NodeId::numeric(0, ua::id::String);
            a.acceptedWriteTypes = {ua::TypeId::String};
        }
        ua::DataSource source;
        source.read = readCell;
        // Bit value 2 is the write bit of the access level: 3 & 2 is 2 and installs writeCell, 1 &
        // 2 is 0 and leaves the variable without a write callback.
        if (access & 2) source.write = writeCell;
        server->addDataSourceVariableNode(ua::NodeId::string(nsObject, name), ua::NodeId::string(nsObject, "server_variables"),
                                          ua::NodeId::numeric(0, ua::id::Organizes), {nsObject, name},
                                          ua::NodeId::numeric(0, ua::id::BaseDataVariableType), a, source, &cell,
                                          nullptr);
    }

    void build()
    {
        // The folders come first because the variables and the method name them as parents.
        for (const char* folder : {"server_variables", "server_methods"}) {
            ua::ObjectAttributes a;
            a.displayName = {"en-US", folder};
            a.description = {"en-US", folder};
            server->addObjectNode(ua::NodeId::string(nsObject, folder), ua::NodeId::numeric(0, ua::id::ObjectsFolder),
                                  ua::NodeId::numeric(0, ua::id::HasComponent), {nsObject, folder},
                                  ua::NodeId::numeric(0, ua::id::BaseObjectType), a, nullptr, nullptr);
        }
        addVariable("REAL", real, 3);
        addVariable("REAL2", real2, 3);
        addVariable("INTEGER", integer, 3);
        addVariable("STRING", text, 3);
        addVariable("READONLY", readOnly, 1);

        ua::Argument in;
        in.name = "MyInput";
        in.dataType = ua::NodeId::numeric(0, ua::id::String);
        // A value rank of -1 declares a scalar.
        in.valueRank = -1;
        in.description = {"en-US", "A String"};
        ua::Argument out = in;
        out.name = "MyOutput";
        ua::MethodAttributes m;
        m.displayName = {"en-US", "method_echo"};
        m.description = {"en-US", "method_echo"};
        server->addMethodNode(
            ua::NodeId::string(nsMethod, "method_echo"), ua::NodeId::string(nsObject, "server_methods"),
            ua::NodeId::numeric(0, ua::id::HasComponent), {nsMethod, "method_echo"}, m,
            [this](ua::Server&, const ua::NodeId&, const ua::NodeId&, void*, const ua::NodeId&, void*,
                   const std::vector<ua::Variant>& input, std::vector<ua::Variant>& output) {
                ++methodCalls;
                // Relies on one String argument and one output slot being there, as in and out
                // declare; "abc" gives "echo:abc".
                output[0].setScalar<ua::TypeId::String>("echo:" + *input[0].scalarValue<ua::TypeId::String>());
                return ua::status::Good;
            },
            {in}, {out}, nullptr, nullptr);
    }
};

}  // namespace uatest
