// The deck server's address space, node callbacks, methods and value members in this process:
// the server of the start-up built over a stand-in deck whose operations are recorded, served in
// a thread of its own to our client. The stand-in's variables are real symbol entries over
// storage the test owns, so what a node writes into the model's storage shows byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MVC/MVC_symbol_info.h"
#include "core/TKI_files.h"
#include "core/TKI_value.h"
#include "deck/INTEG_deck.h"
#include "deckfiles/TKI_deckVar.h"
#include "remote/INTEG_deckOpcua.h"
#include "remote/INTEG_opcuaServerMethods.h"
#include "remote/INTEG_opcuaServerSpace.h"
#include "remote/ua/client.h"
#include "test_support.h"

using namespace ua;

namespace {

class StandInStatistics : public INTEG_deck_intf_statistics {
public:
    int errorCode() override { return code; }
    const char* ruvText() override { return ruv.c_str(); }
    int code = 0;
    std::string ruv;
};

// A deck without a model: its values live in maps, its operations are recorded in `calls`.
class StandInDeck : public INTEG_deck {
public:
    StandInDeck() : INTEG_deck(nullptr) {}

    bool getVarsInputOutput(t_vars& out) override
    {
        out = variables;
        return true;
    }
    bool opSetTIME(double v) override { return record("TIME=" + text(v)), time = v, true; }
    bool opSetTSTOP(double v) override { return record("TSTOP=" + text(v)), tstop = v, true; }
    bool opSetCINT(double v) override { return record("CINT=" + text(v)), cint = v, true; }
    bool opGetTIME(double& out) override { return out = time, true; }
    bool opGetTSTOP(double& out) override { return out = tstop, true; }
    bool opGetCINT(double& out) override { return out = cint, true; }
    bool opSetVarValueD(const std::string& name, double v) override
    {
        record("D " + name + "=" + text(v));
        reals[name] = v;
        return true;
    }
    bool opSetVarValueI(const std::string& name, int v) override
    {
        record("I " + name + "=" + std::to_string(v));
        integers[name] = v;
        return true;
    }
    bool opSetVarValueC(const std::string& name, const std::string& v) override
    {
        record("S " + name + "=" + v);
        texts[name] = v;
        return true;
    }
    bool opGetVarValueD(const std::string& name, double& out) override { return find(reals, name, out, 0.0); }
    bool opGetVarValueI(const std::string& name, int& out) override { return find(integers, name, out, 0); }
    bool opGetVarValueC(const std::string& name, std::string& out) override
    {
        return find(texts, name, out, std::string());
    }
    bool checkBoundaryWithLaw(const std::string& name) override { return lawBoundaries.count(name) != 0; }
    int INTEG_CINT() override
    {
        record("INTEG_CINT");
        std::this_thread::sleep_for(std::chrono::milliseconds(cintMilliseconds));
        time += cint;
        return 4;
    }
    bool opRun() override { return record("run"), runResult; }
    bool opReset() override { return record("reset"), resetResult; }
    bool SAVE_STATE(const std::string& name) override
    {
        record("save " + name);
        if (!saveWritesFile) return saveResult;
        return saveResult && writeStringToFile(name, state);
    }
    bool RESTORE_STATE(const std::string& name, bool fromDisk) override
    {
        record("restore " + name + (fromDisk ? " from disk" : ""));
        readFileToString(name, restored);
        return restoreResult;
    }
    INTEG_deck_intf_statistics* opGetStatistics() override { return &statistics; }

    std::vector<std::string> takeCalls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

    t_vars variables;
    std::map<std::string, double> reals;
    std::map<std::string, int> integers;
    std::map<std::string, std::string> texts;
    std::set<std::string> lawBoundaries;
    double time = 0.0, tstop = 0.0, cint = 0.0;
    int cintMilliseconds = 0;
    bool runResult = true, resetResult = true, saveResult = true, restoreResult = true;
    bool saveWritesFile = true;
    std::string state;
    std::string restored;
    StandInStatistics statistics;

private:
    static std::string text(double v)
    {
        std::ostringstream out;
        out << v;
        return out.str();
    }
    void record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(call);
    }
    template <class T> static bool find(const std::map<std::string, T>& m, const std::string& name, T& out, T none)
    {
        auto it = m.find(name);
        out = it == m.end() ? none : it->second;
        return it != m.end();
    }
    std::mutex mutex;
    std::vector<std::string> calls;
};

// Storage of the stand-in's variables, laid out as a model lays out its vectors: the boolean
// sits between guard bytes that a wider write would change.
struct ModelStorage {
    double wfcmd = 0.5;
    double t4 = 1397.4;
    std::int32_t xmode = -1;
    unsigned char bytes[4] = {0xA5, 0, 0x5A, 0xC3};  // LIMACT is bytes[1]
    std::string label = "start";
    double odd = 3.0;
};

NodeId var(const char* name) { return NodeId::string(4, name); }
NodeId objectFolder(const char* name) { return NodeId::string(2, name); }

class DeckServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::getcwd(previousFolder_, sizeof previousFolder_);
        ASSERT_EQ(::chdir(workFolder_.path().c_str()), 0);
        addVariable("WFCMD", REAL, &storage.wfcmd, "PUBLIC");
        addVariable("T4", REAL, &storage.t4, "NO");
        addVariable("XMODE", INTEGER, &storage.xmode, "PUBLIC");
        addVariable("LIMACT", BOOLEAN, &storage.bytes[1], "PUBLIC");
        addVariable("LABEL", STRING, &storage.label, "PUBLIC");
        addVariable("ODD", UNKNOWN_TYPE, &storage.odd, "PUBLIC");
        processDeck = &deck;
        opcuaServerLogLevel = 1;
        config_ = serverConfigNewDefault();
        config_->networkLayers[0].port = 0;
        config_->networkLayers[0].host = "127.0.0.1";
        config_->logins.push_back({"user1", "quimbelt"});
        config_->logger = [this](LogLevel, LogCategory, const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex_);
            log_.push_back(line);
        };
        opcuaServerConfig = config_.release();
        opcuaServer = new Server(*opcuaServerConfig);
        ASSERT_TRUE(serverBuildAddressSpace(cells));
        ASSERT_EQ(opcuaServer->runStartup(), status::Good);
    }

    void TearDown() override
    {
        if (client_) client_->disconnect();
        stopServing();
        serverShutdown();
        processDeck = nullptr;
        opcuaServerLogLevel = 1;
        serverSetBusTextMax(16u << 20);
        ::chdir(previousFolder_);
    }

    void addVariable(const std::string& name, int type, void* storage, const char* deckIn)
    {
        auto record = std::make_unique<TKI_deckVar>();
        record->name = name;
        record->setDeckIn(deckIn);
        auto symbol = std::make_unique<MVC_symbol_info>(name, nullptr, "", type, 0, storage, "", 0, 0.0, 0.0,
                                                        type == STRING, nullptr, -1);
        symbol->linkDeckVar(record.get());
        deck.variables.push_back(symbol.get());
        records_.push_back(std::move(record));
        symbols_.push_back(std::move(symbol));
    }

    // Serves in a thread and connects our client (user1).
    Client& client()
    {
        if (!client_) {
            serving_ = true;
            thread_ = std::thread([this] {
                while (serving_) opcuaServer->runIterate(5);
            });
            ClientConfig c = clientConfigDefault();
            c.logger = nullptr;
            c.timeoutMs = 10000;
            client_ = std::make_unique<Client>(c);
            EXPECT_EQ(client_->connectUsername("opc.tcp://127.0.0.1:" + std::to_string(opcuaServer->boundPort()),
                                               "user1", "quimbelt"),
                      status::Good);
        }
        return *client_;
    }

    void stopServing()
    {
        if (thread_.joinable()) {
            serving_ = false;
            thread_.join();
        }
    }

    Variant read(const NodeId& id)
    {
        Variant v;
        EXPECT_EQ(client().readValueAttribute(id, v), status::Good) << id.toString();
        return v;
    }

    StatusCode write(const NodeId& id, const Variant& v) { return client().writeValueAttribute(id, v); }

    // One method of the server: its status and its output (as the server answered it).
    CallMethodResult call(const char* method, const std::string& input)
    {
        CallRequest request;
        CallMethodRequest m;
        m.objectId = objectFolder("server_methods");
        m.methodId = NodeId::string(5, method);
        m.inputArguments.push_back(Variant::scalar<TypeId::String>(input));
        request.methodsToCall.push_back(m);
        CallResponse response;
        EXPECT_EQ(client().service(request, response), status::Good);
        return response.results.empty() ? CallMethodResult() : response.results[0];
    }

    static std::string outputText(const CallMethodResult& r)
    {
        if (r.outputArguments.empty()) return "<none>";
        const std::string* s = r.outputArguments[0].scalarValue<TypeId::String>();
        return s != nullptr ? *s : "<not a string>";
    }

    std::vector<std::string> takeLog()
    {
        std::lock_guard<std::mutex> lock(logMutex_);
        std::vector<std::string> out;
        out.swap(log_);
        return out;
    }

    ModelStorage storage;
    StandInDeck deck;
    t_opcuaServerCells cells;

private:
    testsupport::TempDir workFolder_;
    char previousFolder_[4096] = {0};
    std::vector<std::unique_ptr<TKI_deckVar>> records_;
    std::vector<std::unique_ptr<MVC_symbol_info>> symbols_;
    std::unique_ptr<ServerConfig> config_;
    std::unique_ptr<Client> client_;
    std::thread thread_;
    std::atomic<bool> serving_{false};
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

std::vector<std::string> browseNames(Client& c, const NodeId& node)
{
    BrowseRequest request;
    BrowseDescription d;
    d.nodeId = node;
    d.referenceTypeId = NodeId::numeric(0, id::HierarchicalReferences);
    request.nodesToBrowse.push_back(d);
    BrowseResponse response;
    EXPECT_EQ(c.service(request, response), status::Good);
    std::vector<std::string> names;
    if (!response.results.empty())
        for (const ReferenceDescription& r : response.results[0].references)
            names.push_back(std::to_string(r.browseName.ns) + ":" + r.browseName.name);
    return names;
}

std::string joined(const std::vector<std::string>& list)
{
    std::string out;
    for (const std::string& s : list) out += (out.empty() ? "" : ",") + s;
    return out;
}

TEST_F(DeckServer, NamespacesFoldersAndNodeTypes)
{
    Variant namespaces = read(NodeId::numeric(0, id::Server_NamespaceArray));
    const auto* uris = namespaces.values<TypeId::String>();
    ASSERT_NE(uris, nullptr);
    ASSERT_EQ(uris->size(), 9u);
    EXPECT_EQ(joined({uris->begin() + 2, uris->end()}),
              "namespace_object,namespace_information,namespace_variable,namespace_method,namespace_command,"
              "namespace_parameter,namespace_diagnosis");

    std::vector<std::string> objects = browseNames(client(), NodeId::numeric(0, id::ObjectsFolder));
    EXPECT_EQ(joined({objects.begin() + 1, objects.end()}),
              "2:server_information,2:server_variables,2:server_methods,2:server_commands,2:server_parameters,"
              "2:server_diagnosis");
    // ODD's type has no node; the others keep the deck's order.
    EXPECT_EQ(joined(browseNames(client(), objectFolder("server_variables"))), "4:WFCMD,4:T4,4:XMODE,4:LIMACT,4:LABEL");
    EXPECT_EQ(joined(browseNames(client(), objectFolder("server_commands"))),
              "6:command_reset,6:command_run,6:command_integ_cint");
    EXPECT_EQ(joined(browseNames(client(), objectFolder("server_parameters"))),
              "7:parameter_verbosity,7:parameter_rt_factor");
    EXPECT_EQ(joined(browseNames(client(), objectFolder("server_diagnosis"))),
              "8:diagnosis_cint_error_code,8:diagnosis_cint_error_msg,8:diagnosis_cint_rt_ok,8:diagnosis_cint_rt_factor");
    EXPECT_EQ(joined(browseNames(client(), objectFolder("server_methods"))),
              "5:method_reset,5:method_integ_cint,5:method_run,5:method_save_state,5:method_restore_state,"
              "5:method_setbus,5:method_getbus");

    struct Case {
        NodeId node;
        std::uint32_t dataType;
        std::uint8_t access;
    };
    const Case cases[] = {
        {var("WFCMD"), id::Double, 3},
        {var("T4"), id::Double, 1},
        {var("XMODE"), id::Int32, 3},
        {var("LIMACT"), id::Int32, 3},
        {var("LABEL"), id::String, 3},
        {NodeId::string(6, "command_run"), id::Int32, 3},
        {NodeId::string(7, "parameter_verbosity"), id::Int32, 3},
        {NodeId::string(8, "diagnosis_cint_error_msg"), id::String, 3},
        {NodeId::string(8, "diagnosis_cint_rt_factor"), id::Double, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node.toString());
        ReadRequest request;
        for (std::uint32_t attribute : {14u, 17u, 15u, 4u}) {  // DataType, AccessLevel, ValueRank, DisplayName
            ReadValueId item;
            item.nodeId = c.node;
            item.attributeId = attribute;
            request.nodesToRead.push_back(item);
        }
        ReadResponse response;
        ASSERT_EQ(client().service(request, response), status::Good);
        ASSERT_EQ(response.results.size(), 4u);
        const NodeId* type = response.results[0].value.scalarValue<TypeId::NodeId>();
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(*type, NodeId::numeric(0, c.dataType));
        const std::uint8_t* access = response.results[1].value.scalarValue<TypeId::Byte>();
        ASSERT_NE(access, nullptr);
        EXPECT_EQ(*access, c.access);
        const std::int32_t* rank = response.results[2].value.scalarValue<TypeId::Int32>();
        ASSERT_NE(rank, nullptr);
        EXPECT_EQ(*rank, -2);
        const LocalizedText* display = response.results[3].value.scalarValue<TypeId::LocalizedText>();
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->locale, "en-US");
        EXPECT_EQ(display->text, c.node.text);
    }
}

// Every write goes to the model's storage at once, or is refused before it changes anything.
TEST_F(DeckServer, WritesReachTheModelStorageOrAreRefused)
{
    struct Case {
        const char* label;
        NodeId node;
        Variant value;
        StatusCode status;
    };
    const Case cases[] = {
        {"Int32 into a REAL", var("WFCMD"), Variant::scalar<TypeId::Int32>(5), status::Good},
        {"UInt16 into an INTEGER", var("XMODE"), Variant::scalar<TypeId::UInt16>(3), status::Good},
        {"Int32 7 into a BOOLEAN", var("LIMACT"), Variant::scalar<TypeId::Int32>(7), status::Good},
        {"String into a STRING", var("LABEL"), Variant::scalar<TypeId::String>("from client"), status::Good},
        {"String into a REAL", var("WFCMD"), Variant::scalar<TypeId::String>("9"), status::BadTypeMismatch},
        {"Double into an INTEGER", var("XMODE"), Variant::scalar<TypeId::Double>(8.0), status::BadTypeMismatch},
        {"Double into a BOOLEAN", var("LIMACT"), Variant::scalar<TypeId::Double>(0.0), status::BadTypeMismatch},
        {"Double array into a REAL", var("WFCMD"), Variant::array<TypeId::Double>({1.0, 2.0}), status::BadTypeMismatch},
        {"Boolean into a BOOLEAN", var("LIMACT"), Variant::scalar<TypeId::Boolean>(0), status::BadTypeMismatch},
        {"a deck output", var("T4"), Variant::scalar<TypeId::Double>(1.0), status::BadNotWritable},
        {"Double into the error code", NodeId::string(8, "diagnosis_cint_error_code"),
         Variant::scalar<TypeId::Double>(1.0), status::BadTypeMismatch},
        {"Int32 into the factor", NodeId::string(8, "diagnosis_cint_rt_factor"), Variant::scalar<TypeId::Int32>(2),
         status::Good},
        {"a node without a type", var("ODD"), Variant::scalar<TypeId::Double>(1.0), status::BadNodeIdUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(write(c.node, c.value), c.status);
    }
    EXPECT_EQ(storage.wfcmd, 5.0);
    EXPECT_EQ(read(var("WFCMD")), Variant::scalar<TypeId::Double>(5.0));
    EXPECT_EQ(storage.xmode, 3);
    EXPECT_EQ(storage.t4, 1397.4);
    EXPECT_EQ(storage.label, "from client");
    EXPECT_EQ(cells.errorCode, 0);
    EXPECT_EQ(cells.rtFactor, 2.0);
    EXPECT_EQ(storage.odd, 3.0);
    // One byte written, as 1, its neighbours untouched; read back as Int32.
    EXPECT_EQ(storage.bytes[0], 0xA5);
    EXPECT_EQ(storage.bytes[1], 1);
    EXPECT_EQ(storage.bytes[2], 0x5A);
    EXPECT_EQ(storage.bytes[3], 0xC3);
    EXPECT_EQ(read(var("LIMACT")), Variant::scalar<TypeId::Int32>(1));
    EXPECT_EQ(write(var("LIMACT"), Variant::scalar<TypeId::Int32>(0)), status::Good);
    EXPECT_EQ(storage.bytes[1], 0);

    EXPECT_EQ(write(var("LABEL"), Variant::scalar<TypeId::String>("")), status::Good);
    EXPECT_EQ(storage.label, "");
    EXPECT_EQ(read(var("LABEL")), Variant::scalar<TypeId::String>(""));
}

// A node reads and writes its variable where the variable's storage is now: the model's vectors
// move when they grow (a block per sensitivity parameter, extra equations).
TEST_F(DeckServer, NodesFollowTheStorageOfTheirVariable)
{
    double moved = 42.0;
    auto* symbol = dynamic_cast<MVC_symbol_info*>(deck.variables[0]);
    ASSERT_NE(symbol, nullptr);
    ASSERT_EQ(symbol->name(), "WFCMD");
    symbol->setValueAddress(&moved);
    EXPECT_EQ(read(var("WFCMD")), Variant::scalar<TypeId::Double>(42.0));
    EXPECT_EQ(write(var("WFCMD"), Variant::scalar<TypeId::Double>(7.0)), status::Good);
    stopServing();
    EXPECT_EQ(moved, 7.0);
    EXPECT_EQ(storage.wfcmd, 0.5);
    symbol->setValueAddress(&storage.wfcmd);
}

TEST_F(DeckServer, CommandsRunTheDeckInsideTheWrite)
{
    deck.cint = 0.1;
    deck.cintMilliseconds = 20;
    deck.statistics.code = 257;
    deck.statistics.ruv = "7:257:51:98";
    struct Case {
        const char* command;
        std::int32_t value;
        StatusCode status;
        const char* call;
    };
    const Case cases[] = {
        {"command_run", 0, status::Good, "run"},
        {"command_reset", 1, status::Good, "reset"},
        {"command_integ_cint", 0, status::Good, "INTEG_CINT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        deck.takeCalls();
        EXPECT_EQ(write(NodeId::string(6, c.command), Variant::scalar<TypeId::Int32>(c.value)), c.status);
        EXPECT_EQ(joined(deck.takeCalls()), c.call);
        EXPECT_EQ(read(NodeId::string(6, c.command)), Variant::scalar<TypeId::Int32>(c.value));
    }
    // The interval's diagnosis values are there for the client that wrote the command.
    EXPECT_NEAR(deck.time, 0.1, 1e-15);
    const double factor = *read(NodeId::string(8, "diagnosis_cint_rt_factor")).scalarValue<TypeId::Double>();
    EXPECT_GT(factor, 0.0);
    EXPECT_LE(factor, 0.1 / 0.019);  // 20 ms at least, read in whole milliseconds
    EXPECT_EQ(read(NodeId::string(8, "diagnosis_cint_rt_ok")), Variant::scalar<TypeId::Int32>(factor >= 1 ? 1 : 0));
    EXPECT_EQ(read(NodeId::string(8, "diagnosis_cint_error_code")), Variant::scalar<TypeId::Int32>(257));
    EXPECT_EQ(read(NodeId::string(8, "diagnosis_cint_error_msg")), Variant::scalar<TypeId::String>("7:257:51:98"));

    deck.runResult = false;
    EXPECT_EQ(write(NodeId::string(6, "command_run"), Variant::scalar<TypeId::Int32>(1)), status::BadInternalError);
    EXPECT_EQ(write(NodeId::string(6, "command_run"), Variant::scalar<TypeId::Double>(1)), status::BadTypeMismatch);
    processDeck = nullptr;
    deck.takeCalls();
    EXPECT_EQ(write(NodeId::string(6, "command_reset"), Variant::scalar<TypeId::Int32>(1)), status::BadInternalError);
    EXPECT_EQ(write(NodeId::string(7, "parameter_rt_factor"), Variant::scalar<TypeId::Int32>(1)),
              status::BadInternalError);
    EXPECT_EQ(write(NodeId::string(8, "diagnosis_cint_rt_ok"), Variant::scalar<TypeId::Int32>(1)),
              status::BadInternalError);
    EXPECT_TRUE(deck.takeCalls().empty());
    processDeck = &deck;
}

TEST_F(DeckServer, VerbosityZeroSilencesTheNodeLog)
{
    // At start the parameter reads 0 although the server logs at level 1, which writes the
    // methods' lines but no line per node value.
    deck.reals = {{"WFCMD", 0.5}};
    EXPECT_EQ(read(NodeId::string(7, "parameter_verbosity")), Variant::scalar<TypeId::Int32>(0));
    read(var("WFCMD"));
    call("method_getbus", "R;WFCMD");
    std::vector<std::string> lines = takeLog();
    EXPECT_EQ(joined(lines).find("Node "), std::string::npos) << joined(lines);
    EXPECT_NE(joined(lines).find("GETBUS begins"), std::string::npos) << joined(lines);

    // Level 2 writes a line per node value read or written, a bus item's as a read.
    EXPECT_EQ(write(NodeId::string(7, "parameter_verbosity"), Variant::scalar<TypeId::Int32>(2)), status::Good);
    read(var("WFCMD"));
    call("method_getbus", "R;WFCMD");
    lines = takeLog();
    EXPECT_NE(joined(lines).find("Node read WFCMD: 0.5,GETBUS begins,Node read WFCMD: 0.5,GETBUS ends"),
              std::string::npos)
        << joined(lines);
    EXPECT_EQ(joined(lines).find("Node written WFCMD"), std::string::npos) << joined(lines);

    EXPECT_EQ(write(NodeId::string(7, "parameter_verbosity"), Variant::scalar<TypeId::Int32>(0)), status::Good);
    EXPECT_EQ(opcuaServerLogLevel, 0);
    takeLog();
    read(var("WFCMD"));
    write(var("XMODE"), Variant::scalar<TypeId::Int32>(2));
    call("method_getbus", "R;WFCMD");
    EXPECT_EQ(read(NodeId::string(7, "parameter_verbosity")), Variant::scalar<TypeId::Int32>(0));
    for (const std::string& line : takeLog()) {
        EXPECT_EQ(line.find("Node "), std::string::npos) << line;
        EXPECT_EQ(line.find("GETBUS"), std::string::npos) << line;
    }
}

TEST_F(DeckServer, RunIntegCintAndResetAnswerTheirTexts)
{
    deck.cint = 2.0;
    struct Case {
        const char* method;
        const char* input;
        StatusCode status;
        const char* output;
        const char* calls;
    };
    const Case cases[] = {
        {"method_run", "abc", status::Good, "RUN output.abc", "run"},
        {"method_integ_cint", "", status::Good, "INTEG_CINT output.", "INTEG_CINT"},
        {"method_reset", "x y", status::Good, "RESET output: x y", "reset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        deck.takeCalls();
        const CallMethodResult r = call(c.method, c.input);
        EXPECT_EQ(r.statusCode, c.status);
        EXPECT_EQ(outputText(r), c.output);
        EXPECT_EQ(joined(deck.takeCalls()), c.calls);
    }
    // A failed run still answers Good; a failed reset does not.
    deck.runResult = false;
    deck.resetResult = false;
    EXPECT_EQ(call("method_run", "").statusCode, status::Good);
    CallMethodResult reset = call("method_reset", "r");
    EXPECT_EQ(reset.statusCode, status::BadInternalError);
    EXPECT_EQ(outputText(reset), "RESET output: r");

    processDeck = nullptr;
    deck.takeCalls();
    CallMethodResult run = call("method_run", "q");
    EXPECT_EQ(run.statusCode, status::BadInternalError);
    EXPECT_EQ(outputText(run), "RUN output.q");
    EXPECT_EQ(call("method_integ_cint", "q").statusCode, status::BadInternalError);
    EXPECT_EQ(call("method_save_state", "q").statusCode, status::BadInternalError);
    EXPECT_EQ(call("method_setbus", "R;TIME;1").statusCode, status::BadInternalError);
    EXPECT_EQ(call("method_getbus", "R;TIME").statusCode, status::BadInternalError);
    EXPECT_TRUE(deck.takeCalls().empty());
    processDeck = &deck;
}

TEST_F(DeckServer, BusRequests)
{
    deck.reals = {{"A", 1.5}, {"FN", 16.363}};
    deck.integers = {{"FLAG", 5}, {"N", -2}};
    deck.texts = {{"LABEL", "a b"}};
    deck.time = 10.0;
    deck.lawBoundaries = {"T0"};
    struct Case {
        const char* method;
        const char* input;
        StatusCode status;
        const char* output;
        const char* calls;  // what reached the deck
    };
    const Case cases[] = {
        {"method_getbus", "S;LABEL*R;TIME*B;FLAG", status::Good, "R;TIME;10*B;FLAG;1*S;LABEL;a b", ""},
        {"method_getbus", "I;N*R;FN*R;A", status::Good, "R;FN;16.363*R;A;1.5*I;N;-2", ""},
        // A name the deck cannot answer gets no value, and the call fails.
        {"method_getbus", "R;NOPE*S;NONE", status::BadInternalError, "R;NOPE;*S;NONE;", ""},
        {"method_getbus", "R;FN*I;NOPE", status::BadInternalError, "R;FN;16.363*I;NOPE;", ""},
        {"method_getbus", "X;TIME", status::BadInternalError, "", ""},
        {"method_getbus", "R;TIME;5", status::BadInternalError, "", ""},
        {"method_getbus", "", status::BadInternalError, "", ""},
        {"method_setbus", "R;TIME;10*I;N;3", status::Good, "", "TIME=10,I N=3"},
        {"method_setbus", "S;LABEL;x*I;N;4*B;FLAG;0*R;A;2", status::Good, "", "D A=2,I FLAG=0,I N=4,S LABEL=x"},
        {"method_setbus", "R;A;", status::Good, "", ""},
        {"method_setbus", "R;A; ", status::Good, "", "D A=0"},
        {"method_setbus", "R;T0;300*R;TSTOP;5*R;CINT;0.5", status::Good, "", "TSTOP=5,CINT=0.5"},
        {"method_setbus", "R;A;1.5.2*R;B;abc*I;N;7.9", status::Good, "", "D A=1.5,D B=0,I N=7"},
        {"method_setbus", "R;A*Q;A;1*R;A;1;2", status::Good, "", ""},
        {"method_setbus", "", status::BadInternalError, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.input);
        deck.takeCalls();
        const CallMethodResult r = call(c.method, c.input);
        EXPECT_EQ(r.statusCode, c.status);
        EXPECT_EQ(outputText(r), c.output);
        EXPECT_EQ(joined(deck.takeCalls()), c.calls);
    }
    EXPECT_EQ(deck.tstop, 5.0);
    EXPECT_EQ(deck.reals.count("T0"), 0u);

    // Applied values reach the nodes too.
    call("method_setbus", "R;WFCMD;1.25*I;XMODE;2*B;LIMACT;3*S;LABEL;bus");
    EXPECT_EQ(storage.wfcmd, 1.25);
    EXPECT_EQ(storage.xmode, 2);
    EXPECT_EQ(storage.bytes[1], 1);
    EXPECT_EQ(storage.bytes[2], 0x5A);
    EXPECT_EQ(storage.label, "bus");
}

TEST_F(DeckServer, BusTextAboveItsCapAppliesNothing)
{
    serverSetBusTextMax(20);
    deck.reals = {{"A", 1.0}};
    const std::string fits = "R;A;2*R;A;3*R;A;4*R;";  // 20 bytes
    const std::string over = fits + "A";
    CallMethodResult r = call("method_setbus", over);
    EXPECT_EQ(r.statusCode, status::BadInternalError);
    EXPECT_EQ(outputText(r), "");
    EXPECT_TRUE(deck.takeCalls().empty());
    EXPECT_EQ(call("method_getbus", "R;A*R;A*R;A*R;A*R;A*R;A").statusCode, status::BadInternalError);
    EXPECT_EQ(call("method_setbus", fits).statusCode, status::Good);
    EXPECT_EQ(joined(deck.takeCalls()), "D A=2,D A=3,D A=4");
}

TEST_F(DeckServer, StateTravelsInPiecesOf50000Characters)
{
    struct Case {
        std::size_t length;
        std::vector<std::size_t> pieces;
    };
    const Case cases[] = {
        {0, {0}}, {49999, {49999}}, {50000, {50000, 0}}, {100000, {50000, 50000, 0}}, {120000, {50000, 50000, 20000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        deck.state = testsupport::randomBytes(c.length, static_cast<unsigned>(c.length));
        const CallMethodResult r = call("method_save_state", "ignored");
        ASSERT_EQ(r.statusCode, status::Good);
        ASSERT_EQ(r.outputArguments.size(), 1u);
        const auto* pieces = r.outputArguments[0].values<TypeId::String>();
        ASSERT_NE(pieces, nullptr);
        EXPECT_TRUE(r.outputArguments[0].isArray());
        std::vector<std::size_t> lengths;
        std::string joinedPieces;
        for (const std::string& p : *pieces) {
            lengths.push_back(p.size());
            joinedPieces += p;
        }
        EXPECT_EQ(lengths, c.pieces);
        EXPECT_TRUE(joinedPieces == deck.state);
    }
    // A save that fails answers no state, not the one an earlier save left.
    deck.state = "old state";
    ASSERT_EQ(call("method_save_state", "").statusCode, status::Good);
    deck.saveResult = false;
    deck.takeCalls();
    CallMethodResult failed = call("method_save_state", "");
    EXPECT_EQ(failed.statusCode, status::BadInternalError);
    ASSERT_EQ(failed.outputArguments.size(), 1u);
    EXPECT_EQ(failed.outputArguments[0], Variant::array<TypeId::String>({""}));
    EXPECT_EQ(joined(deck.takeCalls()), "save state_out.rpt");
}

TEST_F(DeckServer, RestoreWritesTheStateFileFirst)
{
    const std::string state = "x = 1\r\n\ty = \"2\"\n" + testsupport::randomBytes(70000, 7);
    CallMethodResult r = call("method_restore_state", state);
    EXPECT_EQ(r.statusCode, status::Good);
    EXPECT_TRUE(outputText(r) == "RESTORESTATE output." + state);
    EXPECT_EQ(joined(deck.takeCalls()), "restore state_in.rpt from disk");
    EXPECT_TRUE(deck.restored == state);

    deck.restoreResult = false;
    EXPECT_EQ(call("method_restore_state", "bad").statusCode, status::BadInternalError);

    processDeck = nullptr;
    r = call("method_restore_state", "without a deck");
    EXPECT_EQ(r.statusCode, status::BadInternalError);
    std::string written;
    EXPECT_TRUE(readFileToString("state_in.rpt", written));
    EXPECT_EQ(written, "without a deck");
    processDeck = &deck;
}

// A state file that cannot be kept fails its method: a save with nothing to read back, and a
// restore whose file cannot take the client's text (so the deck must not restore from it).
TEST_F(DeckServer, StateFileThatCannotBeKeptFailsTheMethod)
{
    deck.saveWritesFile = false;
    CallMethodResult saved = call("method_save_state", "");
    EXPECT_EQ(saved.statusCode, status::BadInternalError);
    ASSERT_EQ(saved.outputArguments.size(), 1u);
    EXPECT_EQ(saved.outputArguments[0], Variant::array<TypeId::String>({""}));
    EXPECT_EQ(joined(deck.takeCalls()), "save state_out.rpt");

    ASSERT_TRUE(createDirectoryPath("state_in.rpt"));
    CallMethodResult restored = call("method_restore_state", "x = 1\n");
    EXPECT_EQ(restored.statusCode, status::BadInternalError);
    EXPECT_EQ(outputText(restored), "RESTORESTATE output.x = 1\n");
    EXPECT_TRUE(deck.takeCalls().empty());
}

// The value members, called as model code would (the server is not serving meanwhile).
TEST_F(DeckServer, ValueMembersMoveSingleValues)
{
    deck.time = 3.5;
    deck.reals = {{"WFCMD", 0.75}};
    double out = 0.0;
    std::ostringstream shown;
    std::streambuf* old = std::cout.rdbuf(shown.rdbuf());
    // The "deck" lines are lines of single values: from level 2 on.
    EXPECT_TRUE(deck.deckOpcuaUpdateServerVarD("TIME", &out));
    opcuaServerLogLevel = 2;
    EXPECT_TRUE(deck.deckOpcuaUpdateServerVarD("TIME", &out));
    EXPECT_TRUE(deck.deckOpcuaUpdateServerVarD("WFCMD", nullptr));
    opcuaServerLogLevel = 0;
    EXPECT_TRUE(deck.deckOpcuaUpdateServerVarD("NOPE", &out));
    opcuaServerLogLevel = 1;
    std::cout.rdbuf(old);
    EXPECT_EQ(out, 0.0);
    EXPECT_EQ(shown.str(), "deck TIME: 3.5\ndeck WFCMD: 0.75\n");
    EXPECT_EQ(storage.wfcmd, 0.75);
    EXPECT_FALSE(deck.deckOpcuaUpdateServerVarD(nullptr, &out));

    // A value the deck cannot give (WFCMD is no integer of the deck, NOPE nothing at all)
    // reaches no node: the model's storage keeps what it holds.
    int none = 7;
    EXPECT_TRUE(deck.deckOpcuaUpdateServerVarI("WFCMD", &none));
    EXPECT_EQ(none, 0);
    EXPECT_EQ(storage.wfcmd, 0.75);
    std::string noText = "x";
    EXPECT_TRUE(deck.deckOpcuaUpdateServerVarS("LABEL", &noText));
    EXPECT_EQ(noText, "");
    const std::string labelBefore = storage.label;
    storage.label = "kept";
    EXPECT_TRUE(deck.deckOpcuaUpdateServerVarS("LABEL", nullptr));
    EXPECT_EQ(storage.label, "kept");
    storage.label = labelBefore;

    // A read-only node refuses the deck's value silently.
    deck.reals["T4"] = 1.0;
    EXPECT_TRUE(deck.deckOpcuaUpdateServerVarD("T4", nullptr));
    EXPECT_EQ(storage.t4, 1397.4);

    deck.texts = {{"LABEL", "text"}};
    deck.integers = {{"XMODE", 3}, {"LIMACT", 2}};
    std::string text;
    int number = 0;
    EXPECT_TRUE(deck.deckOpcuaUpdateServerVarS("LABEL", &text));
    EXPECT_TRUE(deck.deckOpcuaUpdateServerVarI("XMODE", &number));
    EXPECT_TRUE(deck.deckOpcuaUpdateServerVarI("LIMACT", nullptr));
    EXPECT_EQ(text, "text");
    EXPECT_EQ(number, 3);
    EXPECT_EQ(storage.label, "text");
    EXPECT_EQ(storage.xmode, 3);
    EXPECT_EQ(storage.bytes[1], 1);

    // Node to deck: keep changes nothing, a name without node leaves the deck alone.
    deck.takeCalls();
    storage.wfcmd = 1.5;
    EXPECT_TRUE(deck.deckOpcuaUpdateDeckVarD("WFCMD", true));
    EXPECT_TRUE(deck.deckOpcuaUpdateDeckVarD("NOPE", false));
    EXPECT_TRUE(deck.deckOpcuaUpdateDeckVarI("NOPE"));
    EXPECT_TRUE(deck.takeCalls().empty());
    EXPECT_TRUE(deck.deckOpcuaUpdateDeckVarD("WFCMD", false));
    EXPECT_TRUE(deck.deckOpcuaUpdateDeckVarI("XMODE"));
    EXPECT_EQ(joined(deck.takeCalls()), "D WFCMD=1.5,I XMODE=3");
    EXPECT_FALSE(deck.deckOpcuaUpdateDeckVarI(nullptr));
    EXPECT_FALSE(deck.deckOpcuaUpdateDeckVarD(nullptr, false));
}

TEST_F(DeckServer, StatusAfterAnIntervalGivesTheRealTimeFactor)
{
    deck.statistics.code = 0;
    deck.statistics.ruv = "";
    struct Case {
        double cint;
        std::int64_t elapsedMs;  // the start clock this far back (negative: ahead)
        double factor;
        int rtOk;
    };
    const Case cases[] = {
        {2.0, 1000, 2.0, 1},
        {2.0, 4000, 0.5, 0},
        {0.5, 0, 500.0, 1},      // right after the start reading: divided by 1 ms
        {0.5, -5000, 500.0, 1},  // a start reading ahead of the end counts as 1 ms too
        {0.0, 1000, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cint) + " in " + std::to_string(c.elapsedMs) + " ms");
        deck.cint = c.cint;
        serverResetDiagnosis();
        opcuaCintStartClock -= c.elapsedMs;
        EXPECT_TRUE(deck.deckOpcuaUpdateServerStatus());
        EXPECT_NEAR(cells.rtFactor, c.factor, c.factor * 0.01 + 1e-12);
        EXPECT_EQ(cells.rtOk, c.rtOk);
    }
    deck.statistics.code = 257;
    deck.statistics.ruv = "7:257:51:98";
    cells.errorMessage = "stale";
    deck.deckOpcuaUpdateServerStatus();
    EXPECT_EQ(cells.errorCode, 257);
    EXPECT_EQ(cells.errorMessage, "7:257:51:98");
    // Without an error the model's code text is "0": no message.
    deck.statistics.code = 0;
    deck.statistics.ruv = "0";
    deck.deckOpcuaUpdateServerStatus();
    EXPECT_EQ(cells.errorCode, 0);
    EXPECT_EQ(cells.errorMessage, "");
}

TEST_F(DeckServer, LoginsThatAreRefused)
{
    client();  // serving
    const std::string url = "opc.tcp://127.0.0.1:" + std::to_string(opcuaServer->boundPort());
    ClientConfig c = clientConfigDefault();
    c.logger = nullptr;
    struct Case {
        const char* label;
        const char* user;  // null: anonymous
        const char* password;
        StatusCode status;
    };
    const Case cases[] = {
        {"wrong password", "user1", "wrong", status::BadUserAccessDenied},
        {"unknown user", "user2", "quimbelt", status::BadUserAccessDenied},
        {"anonymous", nullptr, nullptr, status::BadIdentityTokenRejected},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        Client other(c);
        if (k.user == nullptr) other.setAnonymousIdentity();
        else other.setUserNameIdentity(k.user, k.password);
        EXPECT_EQ(other.connect(url), k.status);
    }
}

}  // namespace
