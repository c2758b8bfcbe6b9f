/*
 * Builds the address space of a deck's OPC UA server and answers its clients' reads and writes.
 * serverBuildAddressSpace registers the namespaces, then the folders, then the nodes below them. A
 * variable node holds a data source and a raw context pointer: at each access the server calls a
 * read or write callback, which goes through that pointer to the deck's storage or to an int32 or
 * diagnosis cell. Whatever a context points to must therefore outlive its node. Writing a command
 * node runs the deck inside the write callback. The server, deck, log level and diagnosis pointers
 * are process-wide.
 */
#include "remote/INTEG_opcuaServerSpace.h"

#include <cstdarg>

#include "MVC/MVC_symbol_info.h"
#include "core/TKI_stringUtils.h"
#include "core/TKI_value.h"
#include "deck/INTEG_deck.h"
#include "deckfiles/TKI_deckVar.h"
#include "platform/system.h"
#include "remote/INTEG_opcuaNamespaces.h"
#include "remote/INTEG_opcuaServerMethods.h"

ua::Server* opcuaServer = nullptr;
ua::ServerConfig* opcuaServerConfig = nullptr;
bool opcuaServerRunning = true;
int opcuaServerPort = 16700;
// The highest level that is logged: serverLog lines need 1, node lines need kOpcuaNodeLogLevel.
// Writing "parameter_verbosity" replaces it at run time.
int opcuaServerLogLevel = 1;
t_opcuaNamespaces opcuaNamespaces;

// These four are borrowed pointers to the caller's cells. serverAddDiagnosis sets each one after
// its node was added; while one is null, its setter does nothing.
t_opcuaNodeCell* opcuaDiagErrorCode = nullptr;
t_opcuaNodeCell* opcuaDiagErrorMsg = nullptr;
t_opcuaNodeCell* opcuaDiagRtOk = nullptr;
t_opcuaNodeCell* opcuaDiagRtFactor = nullptr;

// Both count milliseconds on the scale of opcuaElapsedMilliseconds. serverResetDiagnosis stamps
// the start and puts the end back to 0.
std::int64_t opcuaCintStartClock = 0;
std::int64_t opcuaCintEndClock = 0;

namespace {

using ua::DataSource;
using ua::DataValue;
using ua::NodeId;
using ua::Server;
using ua::StatusCode;
using ua::TypeId;
namespace status = ua::status;

// Read once during static initialization, as the zero point of opcuaElapsedMilliseconds.
const std::int64_t s_loadClock = platform::steadyClockNanoseconds();

NodeId ns0(std::uint32_t id) { return NodeId::numeric(0, id); }

const char* idText(const NodeId& id) { return id.text.c_str(); }

// ---- written values ----

// A scalar Int32 or UInt16.
bool writtenInteger(const DataValue& value, std::int32_t& out)
{
    // On false, out keeps its old value, so callers must test the result. A UInt16 (0 to 65535)
    // fits an Int32 without loss.
    if (!value.hasValue) return false;
    if (const auto* i = value.value.scalarValue<TypeId::Int32>()) {
        out = *i;
        return true;
    }
    if (const auto* u = value.value.scalarValue<TypeId::UInt16>()) {
        out = *u;
        return true;
    }
    return false;
}

// A scalar Double, Int32 or UInt16.
bool writtenReal(const DataValue& value, double& out)
{
    if (!value.hasValue) return false;
    if (const auto* d = value.value.scalarValue<TypeId::Double>()) {
        out = *d;
        return true;
    }
    // Not a Double, so the integer types are tried; both convert to double exactly.
    std::int32_t i = 0;
    if (!writtenInteger(value, i)) return false;
    out = i;
    return true;
}

// Null when there is no value or it is not a scalar String. The text still belongs to the
// DataValue, so copy it to keep it beyond the call.
const std::string* writtenText(const DataValue& value)
{
    return value.hasValue ? value.value.scalarValue<TypeId::String>() : nullptr;
}

// ---- answers of the read callbacks ----

StatusCode answerReal(const NodeId& id, double v, DataValue& value)
{
    value.hasValue = true;
    value.value.setScalar<TypeId::Double>(v);
    serverNodeLog("Node read %s: %g", idText(id), v);
    return status::Good;
}

StatusCode answerInteger(const NodeId& id, std::int32_t v, DataValue& value)
{
    value.hasValue = true;
    value.value.setScalar<TypeId::Int32>(v);
    serverNodeLog("Node read %s: %d", idText(id), v);
    return status::Good;
}

StatusCode answerText(const NodeId& id, const std::string& v, DataValue& value)
{
    value.hasValue = true;
    value.value.setScalar<TypeId::String>(v);
    serverNodeLog("Node read %s: %s", idText(id), v.c_str());
    return status::Good;
}

// ---- deck variables: the context is the deck's handle (the symbol entry for STRING) ----

// The variable's storage, asked at every access: the model's vectors may have moved since the
// node was made.
void* storageOf(void* context)
{
    // A void* must be cast back to the very type it was made from, since no pointer adjustment
    // happens here. The context must have been stored as INTEG_deck_intf_var*; STRING nodes store
    // MVC_symbol_info* and must not come through here.
    return static_cast<INTEG_deck_intf_var*>(context)->deckVarValueAddress();
}

StatusCode serverReadVarDCallback(Server&, const NodeId& id, void* context, DataValue& value)
{
    return answerReal(id, *static_cast<const double*>(storageOf(context)), value);
}

StatusCode serverReadVarICallback(Server&, const NodeId& id, void* context, DataValue& value)
{
    return answerInteger(id, *static_cast<const std::int32_t*>(storageOf(context)), value);
}

StatusCode serverReadVarBCallback(Server&, const NodeId& id, void* context, DataValue& value)
{
    // A BOOLEAN of the deck takes one byte, so reading it as an int32 would take in its
    // neighbours. Any nonzero byte is answered as 1.
    return answerInteger(id, *static_cast<const unsigned char*>(storageOf(context)) != 0 ? 1 : 0, value);
}

StatusCode serverReadVarSCallback(Server&, const NodeId& id, void* context, DataValue& value)
{
    // The symbol may have no text; the client then gets an empty String, not an error.
    const char* text = static_cast<MVC_symbol_info*>(context)->valueText();
    return answerText(id, text != nullptr ? text : "", value);
}

StatusCode serverWriteVarDCallback(Server&, const NodeId& id, void* context, const DataValue& value)
{
    double v = 0.0;
    // The type is checked before the storage is touched, so a refused write leaves the variable as
    // it was.
    if (!writtenReal(value, v)) return status::BadTypeMismatch;
    double& stored = *static_cast<double*>(storageOf(context));
    stored = v;
    serverNodeLog("Node written %s: %g", idText(id), stored);
    return status::Good;
}

StatusCode serverWriteVarICallback(Server&, const NodeId& id, void* context, const DataValue& value)
{
    std::int32_t v = 0;
    if (!writtenInteger(value, v)) return status::BadTypeMismatch;
    std::int32_t& stored = *static_cast<std::int32_t*>(storageOf(context));
    stored = v;
    serverNodeLog("Node written %s: %d", idText(id), stored);
    return status::Good;
}

StatusCode serverWriteVarBCallback(Server&, const NodeId& id, void* context, const DataValue& value)
{
    std::int32_t v = 0;
    if (!writtenInteger(value, v)) return status::BadTypeMismatch;
    unsigned char& stored = *static_cast<unsigned char*>(storageOf(context));
    // Reduced to 0 or 1 before it is narrowed: a written 256 is stored as 1, where a plain cast to
    // a byte would give 0.
    stored = v != 0 ? 1 : 0;
    serverNodeLog("Node written %s: %d", idText(id), static_cast<int>(stored));
    return status::Good;
}

StatusCode serverWriteVarSCallback(Server&, const NodeId& id, void* context, const DataValue& value)
{
    const std::string* text = writtenText(value);
    if (text == nullptr) return status::BadTypeMismatch;
    auto* symbol = static_cast<MVC_symbol_info*>(context);
    // Text is assigned through the symbol, not copied into its memory, and the symbol may refuse
    // it. The log line below shows the text the symbol holds afterwards.
    if (!symbol->assignValue(TKI_value(*text), true)) return status::BadInternalError;
    const char* now = symbol->valueText();
    serverNodeLog("Node written %s: %s", idText(id), now != nullptr ? now : "");
    return status::Good;
}

// ---- commands and parameters: the context is their int32 cell ----

StatusCode serverReadCmdCallback(Server&, const NodeId& id, void* context, DataValue& value)
{
    return answerInteger(id, *static_cast<const std::int32_t*>(context), value);
}

// The write itself is the trigger: the number lands in the cell but is not looked at, so 0 starts
// the command just as 1 does. The deck works to the end inside this call, and the client's write
// status tells whether it succeeded. The cell keeps the number even when the command fails.
StatusCode serverWriteCmdCallback(Server&, const NodeId& id, void* context, const DataValue& value)
{
    std::int32_t v = 0;
    if (!writtenInteger(value, v)) return status::BadTypeMismatch;
    *static_cast<std::int32_t*>(context) = v;
    serverNodeLog("Node written %s: %d", idText(id), v);
    if (processDeck == nullptr) return status::BadInternalError;
    bool done = false;
    // An exception from the deck becomes a failed write here, so that it does not travel on into
    // the server library.
    try {
        // One callback serves the three command nodes, so the node's text id picks the action.
        // These names must match those given in serverBuildAddressSpace; an unmatched one leaves
        // done false and answers BadInternalError.
        if (id.text == "command_reset") {
            done = processDeck->opReset();
        } else if (id.text == "command_run") {
            done = processDeck->opRun();
        } else if (id.text == "command_integ_cint") {
            done = runCommunicationInterval(*processDeck);
        } else {
            serverLog(ua::LogCategory::Userland, "serverWriteCmdCallback error");
        }
    } catch (...) {
        done = false;
    }
    return done ? status::Good : status::BadInternalError;
}

StatusCode serverReadParamICallback(Server&, const NodeId& id, void* context, DataValue& value)
{
    return answerInteger(id, *static_cast<const std::int32_t*>(context), value);
}

StatusCode serverWriteParamICallback(Server&, const NodeId& id, void* context, const DataValue& value)
{
    std::int32_t v = 0;
    if (!writtenInteger(value, v)) return status::BadTypeMismatch;
    *static_cast<std::int32_t*>(context) = v;
    serverNodeLog("Node written %s: %d", idText(id), v);
    if (processDeck == nullptr) return status::BadInternalError;
    // The new level holds from the next log line on; the "Node written" line above was still
    // judged by the old one.
    if (id.text == "parameter_verbosity") {
        opcuaServerLogLevel = v;
        return status::Good;
    }
    // Nothing more to do: the cell already holds the number, and whoever owns the cell reads it
    // there.
    if (id.text == "parameter_rt_factor") return status::Good;
    serverLog(ua::LogCategory::Userland, "serverWriteParamICallback error");
    return status::BadInternalError;
}

// ---- diagnosis values: the context is their t_opcuaNodeCell ----

bool isDiagnosisName(const std::string& name)
{
    return name == "diagnosis_cint_error_code" || name == "diagnosis_cint_error_msg" ||
           name == "diagnosis_cint_rt_ok" || name == "diagnosis_cint_rt_factor";
}

// Decides the status after a write callback has already stored the value. BadInternalError
// therefore does not mean that the cell is unchanged.
StatusCode diagnosisWritten(const NodeId& id, const char* callback)
{
    if (processDeck == nullptr) return status::BadInternalError;
    if (isDiagnosisName(id.text)) return status::Good;
    serverLog(ua::LogCategory::Userland, "%s error", callback);
    return status::BadInternalError;
}

StatusCode serverReadStatusDCallback(Server&, const NodeId& id, void* context, DataValue& value)
{
    // The storage is untyped. The cast holds because serverAddDiagnosis picks the callbacks by the
    // cell's typeName: double for REAL, std::string for STRING, int32 for INTEGER and BOOLEAN.
    return answerReal(id, *static_cast<const double*>(static_cast<t_opcuaNodeCell*>(context)->storage), value);
}

StatusCode serverReadStatusICallback(Server&, const NodeId& id, void* context, DataValue& value)
{
    // Serves BOOLEAN cells too: unlike a deck BOOLEAN, which is one byte, a diagnosis BOOLEAN is
    // kept as an int32.
    return answerInteger(id, *static_cast<const std::int32_t*>(static_cast<t_opcuaNodeCell*>(context)->storage),
                         value);
}

StatusCode serverReadStatusSCallback(Server&, const NodeId& id, void* context, DataValue& value)
{
    return answerText(id, *static_cast<const std::string*>(static_cast<t_opcuaNodeCell*>(context)->storage),
                      value);
}

StatusCode serverWriteStatusDCallback(Server&, const NodeId& id, void* context, const DataValue& value)
{
    double v = 0.0;
    if (!writtenReal(value, v)) return status::BadTypeMismatch;
    double& stored = *static_cast<double*>(static_cast<t_opcuaNodeCell*>(context)->storage);
    stored = v;
    serverNodeLog("Node written %s: %g", idText(id), stored);
    return diagnosisWritten(id, "serverWriteStatusDCallback");
}

StatusCode serverWriteStatusICallback(Server&, const NodeId& id, void* context, const DataValue& value)
{
    std::int32_t v = 0;
    if (!writtenInteger(value, v)) return status::BadTypeMismatch;
    *static_cast<std::int32_t*>(static_cast<t_opcuaNodeCell*>(context)->storage) = v;
    serverNodeLog("Node written %s: %d", idText(id), v);
    return diagnosisWritten(id, "serverWriteStatusICallback");
}

StatusCode serverWriteStatusSCallback(Server&, const NodeId& id, void* context, const DataValue& value)
{
    const std::string* text = writtenText(value);
    if (text == nullptr) return status::BadTypeMismatch;
    std::string& stored = *static_cast<std::string*>(static_cast<t_opcuaNodeCell*>(context)->storage);
    // Copied, because the written text belongs to the request's DataValue.
    stored = *text;
    serverNodeLog("Node written %s: %s", idText(id), stored.c_str());
    return diagnosisWritten(id, "serverWriteStatusSCallback");
}

// ---- node building ----

ua::LocalizedText englishText(const std::string& name) { return ua::LocalizedText{"en-US", name}; }

// The OPC UA data type a node shows. There is no boolean kind: BOOLEAN values are published as
// Integer, 0 or 1 for deck variables.
enum class NodeType { Real, Integer, Text };

ua::VariableAttributes variableAttributes(const std::string& name, NodeType type, std::uint8_t access)
{
    ua::VariableAttributes a;
    a.displayName = englishText(name);
    a.description = englishText(name);
    // In OPC UA a value rank of -2 means any: a scalar or an array of any number of dimensions.
    a.valueRank = -2;
    // The access level is a bit mask: 1 is read, 2 is write, so 3 allows both and 1 makes the node
    // read-only.
    a.accessLevel = access;
    a.userAccessLevel = access;
    switch (type) {
    case NodeType::Real:
        a.dataType = ns0(ua::id::Double);
        // Must stay in step with writtenReal, and the list below with writtenInteger: a type
        // accepted here that the helper cannot convert would end in BadTypeMismatch.
        a.acceptedWriteTypes = {TypeId::Double, TypeId::Int32, TypeId::UInt16};
        break;
    case NodeType::Integer:
        a.dataType = ns0(ua::id::Int32);
        a.acceptedWriteTypes = {TypeId::Int32, TypeId::UInt16};
        break;
    case NodeType::Text:
        a.dataType = ns0(ua::id::String);
        a.acceptedWriteTypes = {TypeId::String};
        break;
    }
    return a;
}

// A data-source variable under one of the folders, its value at creation read through the
// source itself.
bool addVariable(std::uint16_t nsObject, const char* folder, std::uint16_t ns, const std::string& name,
                 NodeType type, std::uint8_t access, const DataSource& source, void* context)
{
    if (opcuaServer == nullptr) return false;
    ua::VariableAttributes attributes = variableAttributes(name, type, access);
    const NodeId id = NodeId::string(ns, name);
    DataValue initial;
    const int level = opcuaServerLogLevel;
    opcuaServerLogLevel = 0;  // the value at creation is no client's read
    // Runs the real read callback before the node exists, so the context must already lead to
    // readable storage. The callers check for null first for this reason.
    source.read(*opcuaServer, id, context, initial);
    opcuaServerLogLevel = level;
    attributes.value = initial.value;
    return opcuaServer->addDataSourceVariableNode(id, NodeId::string(nsObject, folder), ns0(ua::id::Organizes),
                                                  ua::QualifiedName{ns, name},
                                                  ns0(ua::id::BaseDataVariableType), attributes, source,
                                                  context, nullptr) == status::Good;
}

using ReadCallback = StatusCode (*)(Server&, const NodeId&, void*, DataValue&);
using WriteCallback = StatusCode (*)(Server&, const NodeId&, void*, const DataValue&);

// A node without a write callback refuses writes.
DataSource dataSource(ReadCallback read, WriteCallback write)
{
    DataSource source;
    source.read = read;
    if (write != nullptr) source.write = write;
    return source;
}

}  // namespace

// The order matters: the diagnosis is cleared first, so that its figures and start clock belong to
// this interval; the deck space is updated before INTEG_CINT, the server space and status after
// it. Both updates also run when INTEG_CINT answers 0, which is reported as false. An exception
// skips the remaining steps and passes to the caller; the command callback and the method wrapper
// both catch it.
bool runCommunicationInterval(INTEG_deck& deck)
{
    serverResetDiagnosis();
    deck.deckOpcuaUpdateDeckSpace();
    const int integrated = deck.INTEG_CINT();
    deck.deckOpcuaUpdateServerSpace(true);
    deck.deckOpcuaUpdateServerStatus();
    return integrated != 0;
}

// Whole milliseconds, the rest cut off: 2,999,999 ns after loading gives 2.
std::int64_t opcuaElapsedMilliseconds() { return (platform::steadyClockNanoseconds() - s_loadClock) / 1000000; }

namespace {

void logAtLevel(int lowest, ua::LogCategory category, const char* format, va_list args)
{
    // Tested before formatting, so a silenced line costs no text building. A line passes when the
    // current level is at least lowest: at level 0 serverLog is silent, at 1 it is heard.
    if (opcuaServerLogLevel < lowest || opcuaServerConfig == nullptr || !opcuaServerConfig->logger) return;
    const std::string text = formatStringV(format, args, false);
    opcuaServerConfig->logger(ua::LogLevel::Info, category, text);
}

}  // namespace

// The arguments go through C varargs, which do not check types: pass a std::string as c_str() and
// make each argument fit its format mark.
void serverLog(ua::LogCategory category, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logAtLevel(1, category, format, args);
    va_end(args);
}

void serverNodeLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logAtLevel(kOpcuaNodeLogLevel, ua::LogCategory::Userland, format, args);
    va_end(args);
}

// The folder's name is also its node id in nsObject. addVariable and serverAddMethods find their
// parent by that id, so a folder must be added before anything is put in it.
bool serverAddFolder(std::uint16_t nsObject, const std::string& name)
{
    if (opcuaServer == nullptr) return false;
    ua::ObjectAttributes attributes;
    attributes.displayName = englishText(name);
    attributes.description = englishText(name);
    const StatusCode rc = opcuaServer->addObjectNode(NodeId::string(nsObject, name), ns0(ua::id::ObjectsFolder),
                                                     ns0(ua::id::HasComponent), ua::QualifiedName{nsObject, name},
                                                     ns0(ua::id::BaseObjectType), attributes, nullptr, nullptr);
    if (rc != status::Good) {
        serverLog(ua::LogCategory::Userland, "Error: adding object %s (%d)", name.c_str(), static_cast<int>(rc));
        return false;
    }
    return true;
}

// The type name chooses the callbacks, and with them how the storage is read: REAL as double,
// INTEGER as int32, BOOLEAN as one byte, STRING through its symbol. A type other than these four
// gets no node and answers false. The handle is kept as the node's context and must live as long
// as the node.
bool serverAddDeckVar(std::uint16_t nsObject, std::uint16_t nsVariable, INTEG_deck_intf_var* variable)
{
    if (opcuaServer == nullptr || variable == nullptr) return false;
    const std::string type = variable->deckVarTypeName();
    const std::string name = variable->deckVarRecord().name;
    // Only a "PUBLIC" variable gets a write callback and access 3; others get access 1 and no
    // write callback. Both have to change together.
    const bool writable = variable->deckVarDeckIn() == "PUBLIC";
    const std::uint8_t access = writable ? 3 : 1;
    // Without storage the read at creation in addVariable would go through a null pointer. This
    // check covers STRING variables as well.
    if (variable->deckVarValueAddress() == nullptr) return false;
    if (type == "REAL")
        return addVariable(nsObject, "server_variables", nsVariable, name, NodeType::Real, access,
                           dataSource(serverReadVarDCallback, writable ? serverWriteVarDCallback : nullptr), variable);
    if (type == "INTEGER")
        return addVariable(nsObject, "server_variables", nsVariable, name, NodeType::Integer, access,
                           dataSource(serverReadVarICallback, writable ? serverWriteVarICallback : nullptr), variable);
    if (type == "BOOLEAN")
        return addVariable(nsObject, "server_variables", nsVariable, name, NodeType::Integer, access,
                           dataSource(serverReadVarBCallback, writable ? serverWriteVarBCallback : nullptr), variable);
    if (type == "STRING") {
        // The string callbacks cast their context straight to MVC_symbol_info*, so that exact
        // pointer is stored, not the interface pointer. A STRING handle that is no symbol gives
        // null and no node.
        auto* symbol = dynamic_cast<MVC_symbol_info*>(variable);
        if (symbol == nullptr) return false;
        return addVariable(nsObject, "server_variables", nsVariable, name, NodeType::Text, access,
                           dataSource(serverReadVarSCallback, writable ? serverWriteVarSCallback : nullptr), symbol);
    }
    return false;
}

// The cell is kept by address as the node's context, not copied, so it must stay in place while
// the node exists.
bool serverAddCommand(std::uint16_t nsObject, std::uint16_t nsCommand, const std::string& name, std::int32_t* cell)
{
    if (cell == nullptr) return false;
    return addVariable(nsObject, "server_commands", nsCommand, name, NodeType::Integer, 3,
                       dataSource(serverReadCmdCallback, serverWriteCmdCallback), cell);
}

bool serverAddParameter(std::uint16_t nsObject, std::uint16_t nsParameter, const std::string& name,
                        std::int32_t* cell)
{
    if (cell == nullptr) return false;
    return addVariable(nsObject, "server_parameters", nsParameter, name, NodeType::Integer, 3,
                       dataSource(serverReadParamICallback, serverWriteParamICallback), cell);
}

bool serverAddDiagnosis(std::uint16_t nsObject, std::uint16_t nsDiagnosis, const std::string& name,
                        t_opcuaNodeCell* cell)
{
    // An empty storage is refused here because the callbacks and the setters use it unchecked.
    if (cell == nullptr || cell->storage == nullptr) return false;
    bool added = false;
    if (cell->typeName == "REAL")
        added = addVariable(nsObject, "server_diagnosis", nsDiagnosis, name, NodeType::Real, 3,
                            dataSource(serverReadStatusDCallback, serverWriteStatusDCallback), cell);
    else if (cell->typeName == "STRING")
        added = addVariable(nsObject, "server_diagnosis", nsDiagnosis, name, NodeType::Text, 3,
                            dataSource(serverReadStatusSCallback, serverWriteStatusSCallback), cell);
    else if (cell->typeName == "INTEGER" || cell->typeName == "BOOLEAN")
        added = addVariable(nsObject, "server_diagnosis", nsDiagnosis, name, NodeType::Integer, 3,
                            dataSource(serverReadStatusICallback, serverWriteStatusICallback), cell);
    if (!added) return false;
    // Remembered only now that the node exists, so the setters write to published cells only. A
    // cell with another name still gets its node, but no setter reaches it and client writes to it
    // answer BadInternalError.
    if (name == "diagnosis_cint_error_code") opcuaDiagErrorCode = cell;
    else if (name == "diagnosis_cint_error_msg") opcuaDiagErrorMsg = cell;
    else if (name == "diagnosis_cint_rt_ok") opcuaDiagRtOk = cell;
    else if (name == "diagnosis_cint_rt_factor") opcuaDiagRtFactor = cell;
    return true;
}

// Call this before the cells are destroyed, or the setters would write through dangling pointers.
// It drops the pointers only; the nodes and their contexts stay.
void serverForgetDiagnosis()
{
    opcuaDiagErrorCode = nullptr;
    opcuaDiagErrorMsg = nullptr;
    opcuaDiagRtOk = nullptr;
    opcuaDiagRtFactor = nullptr;
}

// Like the other setters, writes straight to the storage the read callback uses, so the next
// client read sees it. Without a diagnosis node it does nothing.
void serverSetErrorMsg(const std::string& text)
{
    if (opcuaDiagErrorMsg == nullptr) return;
    std::string& stored = *static_cast<std::string*>(opcuaDiagErrorMsg->storage);
    stored.clear();
    if (!text.empty()) stored = text;
}

void serverSetErrorCode(int code)
{
    if (opcuaDiagErrorCode != nullptr) *static_cast<std::int32_t*>(opcuaDiagErrorCode->storage) = code;
}

void serverSetRtOk(int ok)
{
    if (opcuaDiagRtOk != nullptr) *static_cast<std::int32_t*>(opcuaDiagRtOk->storage) = ok;
}

void serverSetRtFactor(double factor)
{
    if (opcuaDiagRtFactor != nullptr) *static_cast<double*>(opcuaDiagRtFactor->storage) = factor;
}

// Starts a new measurement. The clocks are set even when no diagnosis nodes exist, since the
// setters above simply skip null cells.
void serverResetDiagnosis()
{
    serverSetErrorCode(0);
    serverSetErrorMsg(std::string());
    serverSetRtOk(0);
    serverSetRtFactor(0.0);
    opcuaCintStartClock = opcuaElapsedMilliseconds();
    opcuaCintEndClock = 0;
}

// The frame's cells become node contexts by address, so the frame must neither move nor die while
// the server can still answer. True means that a server and a deck were there; a node that was
// refused on the way does not change the result.
bool serverBuildAddressSpace(t_opcuaServerCells& frame)
{
    if (opcuaServer == nullptr || processDeck == nullptr) return false;
    t_opcuaNamespaces& ns = opcuaNamespaces;
    // Position i here must match kUris[i]. For example i = 2 pairs "namespace_variable" with
    // ns.variable, which becomes index 4 on a new server, where the first added namespace gets 2.
    std::uint16_t* indices[opcuaspace::kCount] = {&ns.object,  &ns.information, &ns.variable, &ns.method,
                                                  &ns.command, &ns.parameter,   &ns.diagnosis};
    for (int i = 0; i < opcuaspace::kCount; ++i) *indices[i] = opcuaServer->addNamespace(opcuaspace::kUris[i]);

    // Folders come before all nodes below, which name them as parents.
    for (const char* folder : {"server_information", "server_variables", "server_methods", "server_commands",
                               "server_parameters", "server_diagnosis"})
        serverAddFolder(ns.object, folder);
    // The handles collected here serve as contexts for the variable nodes; STRING nodes use the
    // symbol behind the handle.
    processDeck->getVarsInputOutput(frame.variables);
    for (INTEG_deck_intf_var* variable : frame.variables) serverAddDeckVar(ns.object, ns.variable, variable);
    serverAddCommand(ns.object, ns.command, "command_reset", &frame.commandReset);
    serverAddCommand(ns.object, ns.command, "command_run", &frame.commandRun);
    serverAddCommand(ns.object, ns.command, "command_integ_cint", &frame.commandIntegCint);
    serverAddParameter(ns.object, ns.parameter, "parameter_verbosity", &frame.parameterVerbosity);
    serverAddParameter(ns.object, ns.parameter, "parameter_rt_factor", &frame.parameterRtFactor);
    serverAddDiagnosis(ns.object, ns.diagnosis, "diagnosis_cint_error_code", &frame.errorCodeCell);
    serverAddDiagnosis(ns.object, ns.diagnosis, "diagnosis_cint_error_msg", &frame.errorMessageCell);
    serverAddDiagnosis(ns.object, ns.diagnosis, "diagnosis_cint_rt_ok", &frame.rtOkCell);
    serverAddDiagnosis(ns.object, ns.diagnosis, "diagnosis_cint_rt_factor", &frame.rtFactorCell);
    serverAddMethods(ns.object, ns.method);
    return true;
}
