// The remote deck commands of EOpcuaClient: the method calls on a deck server's "server_methods"
// (RUN, RESET, INTEGCINT, the state files, GETBUS and SETBUS), the asynchronous writes of its
// command nodes and the wait that serves them.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/TKI_files.h"
#include "remote/EOpcuaClient.h"
#include "remote/EOpcuaDeckBus.h"
#include "remote/INTEG_opcuaBusExchange.h"
#include "remote/INTEG_opcuaClientTexts.h"
#include "remote/INTEG_opcuaCommandTiming.h"
#include "remote/INTEG_opcuaSettings.h"
#include "remote/ua/client.h"
#include "remote/ua/nodeIds.h"

namespace {

constexpr int kGood = static_cast<int>(ua::status::Good);
constexpr int kBadNotFound = static_cast<int>(ua::status::BadNotFound);
// The longest one wait on the connections lasts before the time limit is looked at again.
constexpr std::uint16_t kWaitPassMs = 50;

using ua::NodeId;
using ua::TypeId;
using ua::Variant;

// One call of a method of "server_methods" with one String input: the call's status, the
// outputs on Good.
int callMethod(t_opcuaClient& record, const char* method, const std::string& input, std::vector<Variant>& output)
{
    try {
        const NodeId object = record.nsObject != 0 ? NodeId::string(record.nsObject, "server_methods")
                                                   : NodeId::numeric(0, ua::id::ObjectsFolder);
        const NodeId methodId = NodeId::string(record.nsMethod != 0 ? record.nsMethod : 1, method);
        const std::vector<Variant> arguments{Variant::scalar<TypeId::String>(input)};
        return static_cast<int>(record.client->call(object, methodId, arguments, output));
    } catch (const std::bad_alloc&) {
        return static_cast<int>(ua::status::BadOutOfMemory);
    }
}

// The first output as text: "" when there is none or it holds no String scalar.
std::string firstText(const std::vector<Variant>& output)
{
    const std::string* text = output.empty() ? nullptr : output[0].scalarValue<TypeId::String>();
    return text != nullptr ? *text : std::string();
}

// The characters of a text up to its first NUL.
std::string untilNul(const std::string& text) { return std::string(text.c_str()); }

std::int64_t nowMs() { return opcuaCommandTiming().nowMs(); }

}  // namespace

// ---- synchronous commands ----

namespace {

// The commands whose output is not used beyond the trace.
int plainCommand(t_opcuaClient* record, const std::string& id, int verbosity, const char* prefix, const char* method,
                 const char* input)
{
    if (record == nullptr) return kBadNotFound;
    if (record->suppressCommands) return kGood;
    const bool tracing = verbosity != 0;
    if (tracing) opcuaClientPrint(prefix, id.c_str());
    std::vector<Variant> output;
    const int rc = callMethod(*record, method, input, output);
    if (tracing) {
        if (rc == kGood) opcuaClientPrint(opcuatext::kCallOk);
        else opcuaClientPrint(opcuatext::kCallNok, static_cast<unsigned>(rc));
    }
    return rc;
}

// INTEGCINT on one connection; the figure is updated whatever the call answers.
int integCint(t_opcuaClient& record, const std::string& id, bool tracing, double lastCINT)
{
    const std::int64_t start = nowMs();
    if (tracing) opcuaClientPrint(opcuatext::kCallIntegCint, id.c_str());
    std::vector<Variant> output;
    const int rc = callMethod(record, "method_integ_cint", "INTEG_CINT", output);
    if (tracing) {
        if (rc == kGood) opcuaClientPrint(opcuatext::kCallOkText, untilNul(firstText(output)).c_str());
        else opcuaClientPrint(opcuatext::kCallNok, static_cast<unsigned>(rc));
    }
    double elapsed = static_cast<double>(nowMs() - start) / 1000.0;
    if (elapsed <= 0.0) elapsed = 0.001;
    record.overheadINTEGCINT = lastCINT / elapsed;
    return rc;
}

}  // namespace

int EOpcuaClient::opcuaDeckDoRUN(const std::string& id)
{
    return plainCommand(findClient(id), id, verbosity, opcuatext::kCallRun, "method_run", "RUN");
}

int EOpcuaClient::opcuaDeckDoRESET(const std::string& id)
{
    return plainCommand(findClient(id), id, verbosity, opcuatext::kCallReset, "method_reset", "RESET");
}

int EOpcuaClient::opcuaDeckDoINTEGCINT(const std::string& id)
{
    t_opcuaClient* record = findClient(id);
    if (record == nullptr) return kBadNotFound;
    if (record->suppressCommands) return kGood;
    return integCint(*record, id, verbosity != 0, lastCINT);
}

int EOpcuaClient::opcuaDeckDoINTEGCINT_parallel()
{
    if (verbosity > 0) opcuaClientPrint(opcuatext::kParallel);
    for (int i = 0; i < clientCount; ++i) {
        t_opcuaClient* record = clients[i];
        if (record == nullptr || !record->inUse || record->client == nullptr || record->suppressCommands) continue;
        integCint(*record, record->id, false, lastCINT);
    }
    if (verbosity > 0) opcuaClientPrint(opcuatext::kParallelFinished);
    return kGood;
}

double EOpcuaClient::opcuaDeckGetOverheadINTEGCINT(const std::string& id)
{
    const double* figure = findClientOverheadINTEGCINT(id);
    return figure != nullptr ? *figure : 0.0;
}

// ---- state files ----

int EOpcuaClient::opcuaDeckDoSAVESTATE(const std::string& id, const std::string& fileName)
{
    t_opcuaClient* record = findClient(id);
    if (record == nullptr) return kBadNotFound;
    if (record->suppressCommands) return kGood;
    if (saveStateBusy) return kBadNotFound;
    saveStateBusy = true;
    const bool tracing = verbosity != 0;
    if (tracing) opcuaClientPrint(opcuatext::kCallSaveState, id.c_str());
    std::vector<Variant> output;
    int rc = callMethod(*record, "method_save_state", "SAVESTATE", output);
    if (rc == kGood) {
        const Variant empty;
        const Variant& first = output.empty() ? empty : output[0];
        const std::vector<std::string>* texts = first.values<TypeId::String>();
        const bool pieces = first.isArray() || first.isEmpty();
        std::string state;
        bool kept = false;
        try {
            if (pieces) {
                if (texts != nullptr)
                    for (const std::string& piece : *texts) state += untilNul(piece);
            } else {
                state = untilNul(firstText(output));
            }
            kept = writeStringToFile(fileName, state);
        } catch (const std::bad_alloc&) {
            kept = false;
        }
        // The state is lost when it cannot be kept: that is a failure, never a success.
        if (!kept) {
            rc = kBadNotFound;
            if (tracing) opcuaClientPrint(opcuatext::kCallNok, static_cast<unsigned>(rc));
        } else if (tracing) {
            if (pieces) opcuaClientPrint(opcuatext::kCallOkArray, first.isEmpty() ? std::size_t(0) : first.arrayLength());
            else opcuaClientPrint(opcuatext::kCallOkScalar, state.size());
        }
    } else if (tracing) {
        opcuaClientPrint(opcuatext::kCallNok, static_cast<unsigned>(rc));
    }
    saveStateBusy = false;
    return rc;
}

int EOpcuaClient::opcuaDeckDoRESTORESTATE(const std::string& id, const std::string& fileName)
{
    t_opcuaClient* record = findClient(id);
    if (record == nullptr) return kBadNotFound;
    if (record->suppressCommands) return kGood;
    const bool tracing = verbosity != 0;
    if (tracing) opcuaClientPrint(opcuatext::kCallRestoreState, id.c_str());
    std::string state;
    if (!readFileToString(fileName, state)) state.clear();
    std::vector<Variant> output;
    const int rc = callMethod(*record, "method_restore_state", state, output);
    if (tracing) {
        if (rc == kGood) opcuaClientPrint(opcuatext::kCallOkScalar, untilNul(firstText(output)).size());
        else opcuaClientPrint(opcuatext::kCallNok, static_cast<unsigned>(rc));
    }
    return rc;
}

// ---- the bus ----

namespace {

// A bus text that may go out: no item that cuts the text, and no more bytes than the cap.
bool busMayGo(EOpcuaDeckBus& bus, bool withValues, const std::string& id, const char* command, bool tracing,
              const std::string* text)
{
    if (text == nullptr) {
        char kind = 0;
        int position = 0;
        std::string name;
        if (!unsafeBusItem(bus, withValues, kind, position, name)) return true;
        if (tracing) opcuaClientPrint(opcuatext::kBusItemRefused, id.c_str(), command, kind, position, name.c_str());
        return false;
    }
    std::size_t cap = OpcuaServerSettings().busTextMax;  // the default when the setting is unset
    std::string error;
    if (!readOpcuaBusTextMax(cap, error)) {
        opcuaClientPrint(opcuatext::kSettingRefused, error.c_str());
        return false;
    }
    if (text->size() <= cap) return true;
    if (tracing) opcuaClientPrint(opcuatext::kBusTooLong, id.c_str(), command, text->size(), cap);
    return false;
}

// GETBUS (the reply stored into the bus) or SETBUS on a live connection with a bus: the request
// checked before it is sent, the call, its trace.
int exchangeBus(t_opcuaClient& record, const std::string& id, bool tracing, EOpcuaDeckBus& bus, bool set)
{
    const char* command = set ? "SETBUS" : "GETBUS";
    std::string request;
    try {
        if (!busMayGo(bus, set, id, command, tracing, nullptr)) return kBadNotFound;
        request = set ? busSetRequest(bus) : busGetRequest(bus);
        if (!busMayGo(bus, set, id, command, tracing, &request)) return kBadNotFound;
    } catch (const std::bad_alloc&) {
        return static_cast<int>(ua::status::BadOutOfMemory);
    }
    if (tracing) opcuaClientPrint(set ? opcuatext::kCallSetBus : opcuatext::kCallGetBus, id.c_str());
    std::vector<Variant> output;
    const int rc = callMethod(record, set ? "method_setbus" : "method_getbus", request, output);
    if (rc == kGood && !set) storeBusReply(firstText(output), bus);
    if (tracing) {
        if (rc == kGood) opcuaClientPrint(opcuatext::kCallOk);
        else opcuaClientPrint(opcuatext::kCallNok, static_cast<unsigned>(rc));
    }
    return rc;
}

}  // namespace

int EOpcuaClient::opcuaDeckGetBusValues(const std::string& id, EOpcuaDeckBus* bus)
{
    t_opcuaClient* record = findClient(id);
    if (record == nullptr) return kBadNotFound;
    if (record->suppressCommands) return kGood;
    if (bus == nullptr) return kBadNotFound;
    return exchangeBus(*record, id, verbosity != 0, *bus, false);
}

int EOpcuaClient::opcuaDeckSetBusValues(const std::string& id, EOpcuaDeckBus* bus)
{
    t_opcuaClient* record = findClient(id);
    if (record == nullptr) return kBadNotFound;
    if (record->suppressCommands) return kGood;
    if (bus == nullptr || bus->getSizeValuesR() != bus->getSizeNamesR() ||
        bus->getSizeValuesB() != bus->getSizeNamesB() || bus->getSizeValuesI() != bus->getSizeNamesI() ||
        bus->getSizeValuesS() != bus->getSizeNamesS())
        return kBadNotFound;
    return exchangeBus(*record, id, verbosity != 0, *bus, true);
}

// ---- asynchronous commands and the wait ----

namespace {

int writeCommandAsync(t_opcuaClient* record, const std::string& id, int verbosity, const char* node)
{
    if (record == nullptr) return kBadNotFound;
    if (record->suppressCommands) return kGood;
    if (verbosity != 0) opcuaClientPrint(opcuatext::kCallAsync, id.c_str(), node);
    NodeId nodeId;
    Variant one;
    try {
        nodeId = NodeId::string(record->nsCommand != 0 ? record->nsCommand : 1, node);
        one.setScalar<TypeId::Int32>(1);
    } catch (const std::bad_alloc&) {
        return static_cast<int>(ua::status::BadOutOfMemory);
    }
    // The layer completes every write exactly once, also one it cannot send (inside this call)
    // or one whose connection closes, so each completion is counted whatever it carries.
    ++record->pendingAsyncCalls;
    const ua::WriteCallback done = [record](ua::Client&, void*, std::uint32_t, const ua::WriteResponse&) {
        --record->pendingAsyncCalls;
    };
    return static_cast<int>(record->client->writeValueAttributeAsync(nodeId, one, done, nullptr, nullptr));
}

}  // namespace

int EOpcuaClient::opcuaDeckDoRUN_async(const std::string& id)
{
    return writeCommandAsync(findClient(id), id, verbosity, "command_run");
}

int EOpcuaClient::opcuaDeckDoINTEGCINT_async(const std::string& id)
{
    return writeCommandAsync(findClient(id), id, verbosity, "command_integ_cint");
}

int EOpcuaClient::opcuaDeckDoRESET_async(const std::string& id)
{
    return writeCommandAsync(findClient(id), id, verbosity, "command_reset");
}

int EOpcuaClient::opcuaDeckWait()
{
    if (verbosity > 0) opcuaClientPrint(opcuatext::kWaiting);
    const auto pending = [this] {
        for (int i = 0; i < clientCount; ++i)
            if (clients[i] != nullptr && clients[i]->client != nullptr && clients[i]->pendingAsyncCalls != 0) return true;
        return false;
    };
    // One wait on all the connections' sockets at a time, over as soon as the last answer is in:
    // the decks step side by side, and no connection waits for another's turn.
    std::vector<ua::Client*> connections;
    try {
        for (int i = 0; i < clientCount; ++i)
            if (clients[i] != nullptr && clients[i]->client != nullptr) connections.push_back(clients[i]->client);
    } catch (const std::bad_alloc&) {
        return static_cast<int>(ua::status::BadOutOfMemory);
    }
    const OpcuaCommandTiming timing = opcuaCommandTiming();
    const std::int64_t start = timing.nowMs();
    bool timedOut = false;
    while (pending()) {
        ua::Client::runAsync(connections, kWaitPassMs);
        if (static_cast<double>(timing.nowMs() - start) / 1000.0 > timing.waitLimitSeconds) {
            timedOut = true;
            break;
        }
    }
    if (verbosity > 0) opcuaClientPrint(opcuatext::kWaitFinished, timedOut ? opcuatext::kError : opcuatext::kOk);
    return timedOut ? kBadNotFound : kGood;
}
