/*
 * Keeps the registry of OPC UA connections and takes each one from the login check through
 * connecting to release; the OPCUA_ aliases at the end only forward. opcuaConnect asks loginMayGo,
 * drops lost connections of the same id, appends a slot, then repeats connectAttempt and
 * readNamespaces until both succeed or the time is spent. Other calls reach their record through
 * findClient, which skips the slots cleanClient has emptied. Emptied slots are not reused: the
 * array grows with every slot appended, failed connects included, until opcuaDisconnectAll frees
 * it.
 */
#include "remote/EOpcuaClient.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/TKI_stringUtils.h"
#include "platform/system.h"
#include "remote/INTEG_opcuaClientRules.h"
#include "remote/INTEG_opcuaClientTexts.h"
#include "remote/INTEG_opcuaNamespaces.h"
#include "remote/INTEG_opcuaSettings.h"
#include "remote/ua/client.h"

namespace {

// An upper limit reached only when attempts fail quickly: ten pauses of 1000 ms already fill the
// 10000 ms budget. An attempt that uses up one 3000 ms timeout takes 4000 ms with its pause, so
// attempts start at 0, 4000 and 8000 ms and there is no fourth.
constexpr int kConnectAttempts = 10;
constexpr std::int64_t kAttemptPauseMs = 1000;
constexpr std::int64_t kConnectBudgetMs = 10000;
constexpr std::uint32_t kRequestTimeoutMs = 3000;

// Milliseconds of a steady clock, so that setting the wall clock does not move a connect deadline.
// The division drops the fraction: 1999999 ns gives 1.
std::int64_t nowMs() { return platform::steadyClockNanoseconds() / 1000000; }

// The seven namespace indices from one read of the server's namespace array (a namespace the
// server lacks keeps 0): Good, or the status of the read.
int readNamespaces(t_opcuaClient& record)
{
    // The lookup goes by URI because a server may place its namespaces at other indices; the
    // numbers found hold for this server only and are read again on each connect.
    ua::Variant value;
    const ua::StatusCode rc =
        record.client->readValueAttribute(ua::NodeId::numeric(0, ua::id::Server_NamespaceArray), value);
    if (rc != ua::status::Good) return static_cast<int>(rc);
    const std::vector<std::string>* uris = value.values<ua::TypeId::String>();
    if (uris == nullptr) return static_cast<int>(ua::status::BadTypeMismatch);
    // The order of these pointers must match the order of opcuaspace::kUris: entry i of one
    // receives the index of entry i of the other.
    std::uint16_t* indices[opcuaspace::kCount] = {&record.nsObject,   &record.nsInformation, &record.nsVariable,
                                                  &record.nsMethod,   &record.nsCommand,     &record.nsParameter,
                                                  &record.nsDiagnosis};
    for (int i = 0; i < opcuaspace::kCount; ++i) {
        *indices[i] = 0;
        // The position in the server's array is the namespace index. With the URI of entry 2 at
        // position 4, nsVariable becomes 4. The limit 0xFFFF keeps the cast to 16 bits exact, and
        // the first of several equal URIs wins.
        for (std::size_t k = 0; k < uris->size() && k <= 0xFFFF; ++k)
            if ((*uris)[k] == opcuaspace::kUris[i]) {
                *indices[i] = static_cast<std::uint16_t>(k);
                break;
            }
    }
    return static_cast<int>(ua::status::Good);
}

void wipePassword(std::string& password)
{
    // Overwriting must come before clear(), which only sets the length to zero and may leave the
    // old characters in the buffer.
    overwriteText(password, '\0');
    password.clear();
}

}  // namespace

EOpcuaClient::EOpcuaClient(void* owner) : INTEG_functions(static_cast<INTEG_topClass*>(owner))
{
    std::string error;
    // A constructor has no status to return, so the refusal is kept as text; loginMayGo prints it
    // and refuses every connect until opcuaSetLogin clears it.
    if (!readOpcuaClientLogin(loginUser, loginPassword, error)) loginSettingError_ = error;
}

EOpcuaClient::~EOpcuaClient()
{
    // The qualified name calls this class's own version, the one that would run here in any case,
    // since a derived part is already gone when this destructor runs.
    EOpcuaClient::opcuaDisconnectAll();
    wipePassword(loginPassword);
}

// Takes effect with the next connect attempt, which hands the login to its client; connections
// already made are not touched. The old password is wiped before the new one is stored, and a
// refusal left by the constructor no longer counts.
void EOpcuaClient::opcuaSetLogin(const std::string& user, const std::string& password)
{
    loginUser = user;
    wipePassword(loginPassword);
    loginPassword = password;
    loginSettingError_.clear();
}

// ---- the registry ----

t_opcuaClient* EOpcuaClient::findClient(const std::string& id)
{
    // The scan runs from the oldest slot, so of two live connections with the same id the later
    // one is reached only after the earlier one is released.
    for (int i = 0; i < clientCount; ++i) {
        t_opcuaClient* record = clients[i];
        if (validClient(record) && record->id == id) return record;
    }
    return nullptr;
}

bool EOpcuaClient::removeClient(const std::string& id)
{
    return cleanClient(findClient(id));
}

// The pointer leads into the record itself. Records are allocated one by one, so it survives
// growth of the array, but not opcuaDisconnectAll, which deletes them.
double* EOpcuaClient::findClientOverheadINTEGCINT(const std::string& id)
{
    t_opcuaClient* record = findClient(id);
    return record != nullptr ? &record->overheadINTEGCINT : nullptr;
}

// Does not disconnect by itself; callers that want an orderly close call disconnect() first. A
// slot already emptied may be passed again, as deleting a null client does nothing. Fields not
// reset here keep their old values, which validClient hides.
bool EOpcuaClient::cleanClient(t_opcuaClient* record)
{
    if (record == nullptr) return false;
    delete record->client;
    record->client = nullptr;
    // Swapping with an empty temporary hands the text's storage to that temporary, which frees it
    // at once; clear() could keep the capacity in a slot that stays in the array.
    std::string().swap(record->id);
    record->inUse = false;
    record->suppressCommands = false;
    return true;
}

bool EOpcuaClient::validClient(t_opcuaClient* record)
{
    return record != nullptr && record->inUse && record->client != nullptr && !record->id.empty();
}

// Overwrites the client pointer without deleting it, so a record that still owns a client must go
// through cleanClient first.
bool EOpcuaClient::initClient(t_opcuaClient* record)
{
    if (record == nullptr) return false;
    *record = t_opcuaClient();
    return true;
}

// Everything that can fail happens before the registry is touched, so a null result leaves clients
// and clientCount as they were. With clientCount 2, a three-pointer array is made, slots 0 and 1
// are copied, the record goes to slot 2 and the count becomes 3. The new record is not yet live:
// findClient passes over it until opcuaConnect sets its client and inUse.
t_opcuaClient* EOpcuaClient::appendSlot(const std::string& id)
{
    t_opcuaClient** grown = new (std::nothrow) t_opcuaClient*[static_cast<std::size_t>(clientCount) + 1];
    if (grown == nullptr) return nullptr;
    t_opcuaClient* record = new (std::nothrow) t_opcuaClient;
    if (record == nullptr) {
        delete[] grown;
        return nullptr;
    }
    try {
        record->id = id;
    } catch (const std::bad_alloc&) {
        delete record;
        delete[] grown;
        return nullptr;
    }
    for (int i = 0; i < clientCount; ++i) grown[i] = clients[i];
    grown[clientCount] = record;
    delete[] clients;
    clients = grown;
    ++clientCount;
    return record;
}

// ---- connecting ----

bool EOpcuaClient::loginMayGo(const std::string& id)
{
    // Comes before the endpoint is looked at, so an unusable login setting stops loopback connects
    // too.
    if (!loginSettingError_.empty()) {
        opcuaClientPrint(opcuatext::kSettingRefused, loginSettingError_.c_str());
        return false;
    }
    std::string host;
    int port = 0;
    // A text the protocol layer cannot connect to sends nothing; its attempts fail on their own.
    if (!ua::parseEndpointUrl(id, host, port) || isLoopbackHost(host)) return true;
    bool allowed = false;
    std::string error;
    // Read again for each remote connect, so a changed setting counts without making a new object;
    // a setting that cannot be read refuses the login.
    if (!readOpcuaRemoteLogin(allowed, error)) {
        opcuaClientPrint(opcuatext::kSettingRefused, error.c_str());
        return false;
    }
    if (!allowed) {
        opcuaClientPrint(opcuatext::kRemoteLoginRefused, host.c_str());
        return false;
    }
    // Printed once in the life of the object, not once per host.
    if (!remoteLoginWarned_) {
        opcuaClientPrint(opcuatext::kRemoteLoginWarning, loginUser.c_str(), host.c_str());
        remoteLoginWarned_ = true;
    }
    return true;
}

int EOpcuaClient::connectAttempt(t_opcuaClient& record)
{
    record.client->setUserNameIdentity(loginUser, loginPassword);
    const ua::StatusCode rc = record.client->connect(record.id);
    // Set whatever the status: opcuaDeckWait goes by this count, and a number left from before
    // would keep it waiting.
    record.pendingAsyncCalls = 0;
    return static_cast<int>(rc);
}

// Without this a lost connection would sit in an older slot than its replacement, and findClient
// would keep returning the lost one. Connections with the same id that still have their session
// stay.
void EOpcuaClient::releaseDeadConnections(const std::string& id)
{
    for (int i = 0; i < clientCount; ++i) {
        t_opcuaClient* record = clients[i];
        if (!validClient(record) || record->id != id) continue;
        // Must come before the state is read, since the state changes only once the close has been
        // processed.
        record->client->runAsync(0);  // takes what has arrived: a closed connection shows
        if (record->client->state() != ua::ClientState::Session) cleanClient(record);
    }
}

int EOpcuaClient::opcuaConnect(const std::string& id, const bool& suppressCommands)
{
    opcuaClientPrint(opcuatext::kConnecting, id.c_str());
    // Refused before a slot is appended, so this path leaves the registry unchanged.
    if (!loginMayGo(id)) {
        opcuaClientPrint(opcuatext::kConnectFinished, opcuatext::kNok);
        return static_cast<int>(ua::status::BadNotFound);
    }
    releaseDeadConnections(id);
    t_opcuaClient* record = appendSlot(id);
    if (record == nullptr) return -1;
    try {
        ua::ClientConfig config = ua::clientConfigDefault();
        config.timeoutMs = kRequestTimeoutMs;
        record->client = new ua::Client(config);
    } catch (const std::bad_alloc&) {
        cleanClient(record);
        return -1;
    }
    record->overheadINTEGCINT = 0.0;
    // From here on validClient accepts the record, so each failing path below must end in
    // cleanClient.
    record->inUse = true;
    record->suppressCommands = suppressCommands;

    // Every attempt and its pause fit in the budget: a request of the last attempt waits only for
    // what is left of it.
    int rc = static_cast<int>(ua::status::Good);
    const std::int64_t deadline = nowMs() + kConnectBudgetMs;
    for (int attempt = 1; attempt <= kConnectAttempts; ++attempt) {
        const std::int64_t left = deadline - nowMs();
        // The first attempt runs in any case, which also gives rc a real status; a break here
        // leaves the status of the last failed attempt.
        if (attempt > 1 && left <= 0) break;
        // With 1500 ms left the timeout becomes 1500 instead of 3000. The floor of 1 keeps a zero
        // or negative remainder from turning into 0 or a huge unsigned value.
        record->client->config().timeoutMs =
            static_cast<std::uint32_t>(std::max<std::int64_t>(1, std::min<std::int64_t>(kRequestTimeoutMs, left)));
        rc = connectAttempt(*record);
        if (rc == static_cast<int>(ua::status::Good)) {
            // Without the namespaces every later call would go to the wrong nodes: the attempt
            // has failed, and its connection goes.
            rc = readNamespaces(*record);
            if (rc == static_cast<int>(ua::status::Good)) break;
            opcuaClientPrint(opcuatext::kNamespacesUnread, id.c_str(),
                             ua::statusCodeName(static_cast<ua::StatusCode>(rc)).c_str());
            // The session did come up here, so it is closed before the next attempt connects again
            // on the same client.
            record->client->disconnect();
        }
        // Cut to what is left: 400 ms before the deadline the pause is 400, and past it 0.
        const std::int64_t pause = std::min(kAttemptPauseMs, std::max<std::int64_t>(0, deadline - nowMs()));
        platform::sleepNanoseconds(pause * 1000000);
    }
    // The loop may have shortened the timeout for a late attempt; without this reset, all later
    // requests on the connection would keep the short one.
    if (rc == static_cast<int>(ua::status::Good)) record->client->config().timeoutMs = kRequestTimeoutMs;
    else cleanClient(record);
    opcuaClientPrint(opcuatext::kConnectFinished,
                     rc == static_cast<int>(ua::status::Good) ? opcuatext::kOk : opcuatext::kNok);
    return rc;
}

int EOpcuaClient::opcuaDisconnect(const std::string& id)
{
    t_opcuaClient* record = findClient(id);
    if (record != nullptr) {
        record->client->disconnect();
        // Looks the id up again and finds the same record, which is still live after disconnect().
        // An unknown id skips both steps and still gives 0.
        removeClient(id);
    }
    return 0;
}

int EOpcuaClient::opcuaDisconnectAll()
{
    for (int i = 0; i < clientCount; ++i) {
        t_opcuaClient* record = clients[i];
        if (validClient(record)) record->client->disconnect();
        // Runs for every slot, because t_opcuaClient has no destructor that would delete its
        // client. Released slots pass through it harmlessly before their record is freed.
        cleanClient(record);
        delete record;
    }
    delete[] clients;
    // Null and zero make a second call do nothing, as when the destructor follows an explicit
    // call, and let a later connect start a fresh registry.
    clients = nullptr;
    clientCount = 0;
    return 0;
}

int EOpcuaClient::opcuaSetClientVerbosity(int value)
{
    verbosity = value;
    return 0;
}

int EOpcuaClient::opcuaGetClientVerbosity(int* value)
{
    if (value == nullptr) return static_cast<int>(ua::status::BadNotFound);
    *value = verbosity;
    return 0;
}

// ---- aliases: each calls its operation through the virtual table ----

int EOpcuaClient::OPCUA_connect(const std::string& id, const bool& suppressCommands)
{
    return opcuaConnect(id, suppressCommands);
}
// No alias exists for the UI8 and UI32 node access, the bus, the _async commands or opcuaDeckWait;
// those are called by their own names. A new virtual alias must go last in the class to keep the
// table order.
int EOpcuaClient::OPCUA_disconnect(const std::string& id) { return opcuaDisconnect(id); }
int EOpcuaClient::OPCUA_disconnectAll() { return opcuaDisconnectAll(); }
int EOpcuaClient::OPCUA_masterSetVerbosity(int value) { return opcuaSetClientVerbosity(value); }
int EOpcuaClient::OPCUA_masterGetVerbosity(int* value) { return opcuaGetClientVerbosity(value); }
int EOpcuaClient::OPCUA_setNodeValue(const std::string& id, const std::string& node, double value)
{
    return opcuaSetNodeValue(id, node, value);
}
int EOpcuaClient::OPCUA_setNodeValueI(const std::string& id, const std::string& node, int value)
{
    return opcuaSetNodeValueI(id, node, value);
}
int EOpcuaClient::OPCUA_setNodeValueUI16(const std::string& id, const std::string& node, int value)
{
    return opcuaSetNodeValueUI16(id, node, value);
}
int EOpcuaClient::OPCUA_setNodeValueB(const std::string& id, const std::string& node, bool value)
{
    return opcuaSetNodeValueB(id, node, value);
}
int EOpcuaClient::OPCUA_setNodeValueS(const std::string& id, const std::string& node, const std::string& value)
{
    return opcuaSetNodeValueS(id, node, value);
}
double EOpcuaClient::OPCUA_getNodeValue(const std::string& id, const std::string& node)
{
    return opcuaGetNodeValue(id, node);
}
int EOpcuaClient::OPCUA_getNodeValueI(const std::string& id, const std::string& node)
{
    return opcuaGetNodeValueI(id, node);
}
int EOpcuaClient::OPCUA_getNodeValueUI16(const std::string& id, const std::string& node)
{
    return opcuaGetNodeValueUI16(id, node);
}
bool EOpcuaClient::OPCUA_getNodeValueB(const std::string& id, const std::string& node)
{
    return opcuaGetNodeValueB(id, node);
}
int EOpcuaClient::OPCUA_getNodeValueS(const std::string& id, const std::string& node, std::string* value)
{
    return opcuaGetNodeValueS(id, node, value);
}
// From here the second argument is a deck name, resolved in the namespace of its kind, and no
// longer a full node text as in the aliases above.
int EOpcuaClient::OPCUA_setValue(const std::string& id, const std::string& name, double value)
{
    return opcuaDeckSetValue(id, name, value);
}
int EOpcuaClient::OPCUA_setValueI(const std::string& id, const std::string& name, int value)
{
    return opcuaDeckSetValueI(id, name, value);
}
int EOpcuaClient::OPCUA_setValueB(const std::string& id, const std::string& name, bool value)
{
    return opcuaDeckSetValueB(id, name, value);
}
int EOpcuaClient::OPCUA_setValueS(const std::string& id, const std::string& name, const char* value)
{
    return opcuaDeckSetValueS(id, name, value);
}
int EOpcuaClient::OPCUA_setCmd(const std::string& id, const std::string& name, int value)
{
    return opcuaDeckSetCmd(id, name, value);
}
int EOpcuaClient::OPCUA_setParamI(const std::string& id, const std::string& name, int value)
{
    return opcuaDeckSetParamI(id, name, value);
}
int EOpcuaClient::OPCUA_setStatus(const std::string& id, const std::string& name, double value)
{
    return opcuaDeckSetStatus(id, name, value);
}
int EOpcuaClient::OPCUA_setStatusI(const std::string& id, const std::string& name, int value)
{
    return opcuaDeckSetStatusI(id, name, value);
}
int EOpcuaClient::OPCUA_setStatusB(const std::string& id, const std::string& name, bool value)
{
    return opcuaDeckSetStatusB(id, name, value);
}
int EOpcuaClient::OPCUA_setStatusS(const std::string& id, const std::string& name, const char* value)
{
    return opcuaDeckSetStatusS(id, name, value);
}
double EOpcuaClient::OPCUA_getValue(const std::string& id, const std::string& name)
{
    return opcuaDeckGetValue(id, name);
}
int EOpcuaClient::OPCUA_getValueI(const std::string& id, const std::string& name) { return opcuaDeckGetValueI(id, name); }
bool EOpcuaClient::OPCUA_getValueB(const std::string& id, const std::string& name)
{
    return opcuaDeckGetValueB(id, name);
}
int EOpcuaClient::OPCUA_getValueS(const std::string& id, const std::string& name, std::string* value)
{
    return opcuaDeckGetValueS(id, name, value);
}
int EOpcuaClient::OPCUA_getCmd(const std::string& id, const std::string& name) { return opcuaDeckGetCmd(id, name); }
int EOpcuaClient::OPCUA_getParamI(const std::string& id, const std::string& name)
{
    return opcuaDeckGetParamI(id, name);
}
double EOpcuaClient::OPCUA_getStatus(const std::string& id, const std::string& name)
{
    return opcuaDeckGetStatus(id, name);
}
int EOpcuaClient::OPCUA_getStatusI(const std::string& id, const std::string& name)
{
    return opcuaDeckGetStatusI(id, name);
}
bool EOpcuaClient::OPCUA_getStatusB(const std::string& id, const std::string& name)
{
    return opcuaDeckGetStatusB(id, name);
}
int EOpcuaClient::OPCUA_getStatusS(const std::string& id, const std::string& name, std::string* value)
{
    return opcuaDeckGetStatusS(id, name, value);
}
double EOpcuaClient::OPCUA_getOverheadINTEGCINT(const std::string& id) { return opcuaDeckGetOverheadINTEGCINT(id); }
int EOpcuaClient::OPCUA_doRESET(const std::string& id) { return opcuaDeckDoRESET(id); }
int EOpcuaClient::OPCUA_doINTEGCINT(const std::string& id) { return opcuaDeckDoINTEGCINT(id); }
// Takes no id, unlike the commands around it.
int EOpcuaClient::OPCUA_doINTEGCINT_parallel() { return opcuaDeckDoINTEGCINT_parallel(); }
int EOpcuaClient::OPCUA_doSAVESTATE(const std::string& id, const std::string& fileName)
{
    return opcuaDeckDoSAVESTATE(id, fileName);
}
int EOpcuaClient::OPCUA_doRESTORESTATE(const std::string& id, const std::string& fileName)
{
    return opcuaDeckDoRESTORESTATE(id, fileName);
}
int EOpcuaClient::OPCUA_deploy(const std::string& folder, int copy, const std::string& platform, int port,
                               int hostVerbosity)
{
    return opcuaDeckDeploy(folder, copy, platform, port, hostVerbosity);
}
int EOpcuaClient::OPCUA_doRUN(const std::string& id) { return opcuaDeckDoRUN(id); }
