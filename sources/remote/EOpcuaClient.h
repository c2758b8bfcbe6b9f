#pragma once
// The OPC UA client of model code: deploys remote decks (a deck folder copied and its host
// program "dos_<platform>" started on a port), connects to their servers and moves values to and
// from their nodes. Every connection is one record in the object's registry, found by the
// endpoint text it was made with ("opc.tcp://127.0.0.1:16750"), which is the first argument of
// every operation on it. Results are OPC UA status codes: 0 Good, 0x803E0000 BadNotFound for the
// client's own refusals (no connection with that id, a bad node text, a null text), otherwise
// the status the server or the protocol layer gave.
//
// Rules a caller must know:
// - Generated model code calls through the virtual table, so the order of the virtual members
//   below is fixed: the base's two, the destructor, the operations, then the OPCUA_ aliases,
//   each of which calls its operation virtually (an override changes its alias too).
// - The login is ZELINT_OPCUA_LOGIN's ("user:password", default user1:quimbelt) until
//   opcuaSetLogin changes it. On these connections the password travels in clear, so it goes
//   only to this machine (localhost, 127.0.0.0/8); another host is refused with BadNotFound
//   before any attempt unless ZELINT_OPCUA_REMOTE_LOGIN is 1. The password is never written.
// - Connecting makes up to ten attempts one second apart, all within ten seconds: a server that
//   cannot be reached, refuses the login or accepts and never answers fails the connect after
//   about ten seconds. An attempt counts only when the session is up and the server's namespace
//   array has been read; one that does not complete closes its connection, and a connect that
//   fails leaves no connection and no live slot. A connect with the id of a connection that has
//   been lost releases that one first. Each request then waits at most 3000 ms.
// - Every setter returns the status of its write (0 when the server took it).
// - Destroying the client closes its connections. A deployed host runs on until it is stopped
//   (SIGTERM to the pid it writes to "dos.pid"); it is reaped once it ends.
// - The remote deck commands (RUN, RESET, INTEGCINT, the state files, GETBUS, SETBUS) are
//   method calls that wait for their answer; the _async forms write the deck's command node and
//   return, and opcuaDeckWait then serves this object's connections until none of them has a
//   write pending, for at most 20 s (BadNotFound after that; the writes stay counted). A write
//   is done once it is answered, refused, timed out (3000 ms) or its connection closed.
// - On a connection made with suppressCommands every command answers 0 and sends nothing.
// - A bus whose names or text values hold ';' or '*', or whose text exceeds
//   ZELINT_OPCUA_BUS_MAX, is refused with BadNotFound before anything is sent. SAVESTATE into a
//   file that cannot be written answers BadNotFound.
// - One thread at a time uses an object and its connections.
#include <cstdint>
#include <string>

#include "core/ZELINT_export.h"
#include "kernel/INTEG_functions.h"

namespace ua {
class Client;
}

class EOpcuaDeckBus;

// One connection, owned by the registry of an EOpcuaClient.
struct t_opcuaClient {
    bool inUse = false;             // the slot holds a connection
    bool suppressCommands = false;  // remote deck commands answer 0 at once; node access ignores it
    ua::Client* client = nullptr;   // owned
    // The server's indices of the seven namespaces; 0 when the server has no such namespace.
    std::uint16_t nsObject = 0;
    std::uint16_t nsInformation = 0;
    std::uint16_t nsVariable = 0;
    std::uint16_t nsMethod = 0;
    std::uint16_t nsCommand = 0;
    std::uint16_t nsParameter = 0;
    std::uint16_t nsDiagnosis = 0;
    std::string id;                   // the endpoint text the connection was made with
    double overheadINTEGCINT = 0.0;   // the last INTEGCINT figure of the connection
    int pendingAsyncCalls = 0;        // asynchronous command writes not completed yet
};

class ZELINT_API EOpcuaClient : public INTEG_functions {
public:
    // The owner is the main model (INTEG_topClass*), or null.
    explicit EOpcuaClient(void* owner);
    EOpcuaClient(const EOpcuaClient&) = delete;
    EOpcuaClient& operator=(const EOpcuaClient&) = delete;
    // Closes every connection (opcuaDisconnectAll).
    virtual ~EOpcuaClient();

    // --- connections ---------------------------------------------------------------------------
    // Adds a slot and connects it: the status of the last attempt (0 on success), -1 when memory
    // runs out. "Establishing connection to system ..." lines whatever the verbosity. The earlier
    // connections with the same id first take in what has arrived on them (their pending writes
    // may complete then), and those found closed are released.
    virtual int opcuaConnect(const std::string& id, const bool& suppressCommands);
    // Closes and releases the first connection with that id; 0 always.
    virtual int opcuaDisconnect(const std::string& id);
    // Closes and releases every connection and empties the registry; 0 always.
    virtual int opcuaDisconnectAll();
    // Trace lines of node access are written while the verbosity is not 0 (negative included).
    virtual int opcuaSetClientVerbosity(int value);
    // BadNotFound for a null pointer, else 0 and the verbosity.
    virtual int opcuaGetClientVerbosity(int* value);

    // --- one node by node text ("ns=4;s=WFCMD") -----------------------------------------------
    virtual int opcuaSetNodeValue(const std::string& id, const std::string& node, double value);
    virtual int opcuaSetNodeValueI(const std::string& id, const std::string& node, int value);
    // The unsigned setters send the int's low 8, 16 or all 32 bits, and write two lines of what
    // they send, and a refused write's status, whatever the verbosity.
    virtual int opcuaSetNodeValueUI8(const std::string& id, const std::string& node, int value);
    virtual int opcuaSetNodeValueUI16(const std::string& id, const std::string& node, int value);
    virtual int opcuaSetNodeValueUI32(const std::string& id, const std::string& node, int value);
    // Sent as Int32 0 or 1.
    virtual int opcuaSetNodeValueB(const std::string& id, const std::string& node, bool value);
    virtual int opcuaSetNodeValueS(const std::string& id, const std::string& node, const std::string& value);
    // A failed read gives 0 (false, 0.0); a value of another type is taken from its first bytes.
    virtual double opcuaGetNodeValue(const std::string& id, const std::string& node);
    virtual int opcuaGetNodeValueI(const std::string& id, const std::string& node);
    virtual int opcuaGetNodeValueUI8(const std::string& id, const std::string& node);
    virtual int opcuaGetNodeValueUI16(const std::string& id, const std::string& node);
    virtual int opcuaGetNodeValueUI32(const std::string& id, const std::string& node);
    virtual bool opcuaGetNodeValueB(const std::string& id, const std::string& node);
    // The status; the text (at most 99 bytes, else BadNotFound) into *value when it is not null.
    virtual int opcuaGetNodeValueS(const std::string& id, const std::string& node, std::string* value);

    // --- the bus of values ---------------------------------------------------------------------
    virtual int opcuaDeckSetBusValues(const std::string& id, EOpcuaDeckBus* bus);
    virtual int opcuaDeckGetBusValues(const std::string& id, EOpcuaDeckBus* bus);

    // --- one deck value by kind and name ---------------------------------------------------------
    // Values in "namespace_variable", commands in "namespace_command", parameters in
    // "namespace_parameter", status in "namespace_diagnosis" (namespace 1 when the server has
    // none of that name). A value set of "CINT" keeps what was written as the last CINT.
    virtual int opcuaDeckSetValue(const std::string& id, const std::string& name, double value);
    virtual int opcuaDeckSetValueI(const std::string& id, const std::string& name, int value);
    virtual int opcuaDeckSetValueB(const std::string& id, const std::string& name, bool value);
    // BadNotFound for a null text.
    virtual int opcuaDeckSetValueS(const std::string& id, const std::string& name, const char* value);
    virtual int opcuaDeckSetCmd(const std::string& id, const std::string& name, int value);
    virtual int opcuaDeckSetParamI(const std::string& id, const std::string& name, int value);
    virtual int opcuaDeckSetStatus(const std::string& id, const std::string& name, double value);
    virtual int opcuaDeckSetStatusI(const std::string& id, const std::string& name, int value);
    virtual int opcuaDeckSetStatusB(const std::string& id, const std::string& name, bool value);
    virtual int opcuaDeckSetStatusS(const std::string& id, const std::string& name, const char* value);
    virtual double opcuaDeckGetValue(const std::string& id, const std::string& name);
    virtual int opcuaDeckGetValueI(const std::string& id, const std::string& name);
    virtual bool opcuaDeckGetValueB(const std::string& id, const std::string& name);
    virtual int opcuaDeckGetValueS(const std::string& id, const std::string& name, std::string* value);
    virtual int opcuaDeckGetCmd(const std::string& id, const std::string& name);
    virtual int opcuaDeckGetParamI(const std::string& id, const std::string& name);
    virtual double opcuaDeckGetStatus(const std::string& id, const std::string& name);
    virtual int opcuaDeckGetStatusI(const std::string& id, const std::string& name);
    virtual bool opcuaDeckGetStatusB(const std::string& id, const std::string& name);
    virtual int opcuaDeckGetStatusS(const std::string& id, const std::string& name, std::string* value);

    // --- remote deck commands --------------------------------------------------------------------
    virtual double opcuaDeckGetOverheadINTEGCINT(const std::string& id);
    virtual int opcuaDeckDoRESET(const std::string& id);
    virtual int opcuaDeckDoRESET_async(const std::string& id);
    virtual int opcuaDeckDoINTEGCINT(const std::string& id);
    virtual int opcuaDeckDoINTEGCINT_parallel();
    virtual int opcuaDeckDoINTEGCINT_async(const std::string& id);
    virtual int opcuaDeckWait();
    virtual int opcuaDeckDoSAVESTATE(const std::string& id, const std::string& fileName);
    virtual int opcuaDeckDoRESTORESTATE(const std::string& id, const std::string& fileName);

    // --- deployment ------------------------------------------------------------------------------
    // With copy set, the folder's contents go into a new folder "opcua_XXXXXX" of the temporary
    // folder (getTempFolder), made for this deployment alone; with copy 0 the folder itself is
    // used ('\' read as '/'). Then "<folder>/dos_<platform>" is started there with "-v
    // hostVerbosity -p port", its output into "dos.log"; it writes its pid to "dos.pid" and runs
    // until SIGTERM. 0 once it runs; BadNotFound for an empty folder text;
    // 1 when the copy fails, when the platform text holds '/', '\' or "..", when the program is
    // missing or the client has no main model, or when it cannot be started.
    virtual int opcuaDeckDeploy(const std::string& folder, int copy, const std::string& platform, int port,
                                int hostVerbosity);
    virtual int opcuaDeckDoRUN(const std::string& id);
    virtual int opcuaDeckDoRUN_async(const std::string& id);

    // --- aliases ---------------------------------------------------------------------------------
    virtual int OPCUA_connect(const std::string& id, const bool& suppressCommands);
    virtual int OPCUA_disconnect(const std::string& id);
    virtual int OPCUA_disconnectAll();
    virtual int OPCUA_masterSetVerbosity(int value);
    virtual int OPCUA_masterGetVerbosity(int* value);
    virtual int OPCUA_setNodeValue(const std::string& id, const std::string& node, double value);
    virtual int OPCUA_setNodeValueI(const std::string& id, const std::string& node, int value);
    virtual int OPCUA_setNodeValueUI16(const std::string& id, const std::string& node, int value);
    virtual int OPCUA_setNodeValueB(const std::string& id, const std::string& node, bool value);
    virtual int OPCUA_setNodeValueS(const std::string& id, const std::string& node, const std::string& value);
    virtual double OPCUA_getNodeValue(const std::string& id, const std::string& node);
    virtual int OPCUA_getNodeValueI(const std::string& id, const std::string& node);
    virtual int OPCUA_getNodeValueUI16(const std::string& id, const std::string& node);
    virtual bool OPCUA_getNodeValueB(const std::string& id, const std::string& node);
    virtual int OPCUA_getNodeValueS(const std::string& id, const std::string& node, std::string* value);
    virtual int OPCUA_setValue(const std::string& id, const std::string& name, double value);
    virtual int OPCUA_setValueI(const std::string& id, const std::string& name, int value);
    virtual int OPCUA_setValueB(const std::string& id, const std::string& name, bool value);
    virtual int OPCUA_setValueS(const std::string& id, const std::string& name, const char* value);
    virtual int OPCUA_setCmd(const std::string& id, const std::string& name, int value);
    virtual int OPCUA_setParamI(const std::string& id, const std::string& name, int value);
    virtual int OPCUA_setStatus(const std::string& id, const std::string& name, double value);
    virtual int OPCUA_setStatusI(const std::string& id, const std::string& name, int value);
    virtual int OPCUA_setStatusB(const std::string& id, const std::string& name, bool value);
    virtual int OPCUA_setStatusS(const std::string& id, const std::string& name, const char* value);
    virtual double OPCUA_getValue(const std::string& id, const std::string& name);
    virtual int OPCUA_getValueI(const std::string& id, const std::string& name);
    virtual bool OPCUA_getValueB(const std::string& id, const std::string& name);
    virtual int OPCUA_getValueS(const std::string& id, const std::string& name, std::string* value);
    virtual int OPCUA_getCmd(const std::string& id, const std::string& name);
    virtual int OPCUA_getParamI(const std::string& id, const std::string& name);
    virtual double OPCUA_getStatus(const std::string& id, const std::string& name);
    virtual int OPCUA_getStatusI(const std::string& id, const std::string& name);
    virtual bool OPCUA_getStatusB(const std::string& id, const std::string& name);
    virtual int OPCUA_getStatusS(const std::string& id, const std::string& name, std::string* value);
    virtual double OPCUA_getOverheadINTEGCINT(const std::string& id);
    virtual int OPCUA_doRESET(const std::string& id);
    virtual int OPCUA_doINTEGCINT(const std::string& id);
    virtual int OPCUA_doINTEGCINT_parallel();
    virtual int OPCUA_doSAVESTATE(const std::string& id, const std::string& fileName);
    virtual int OPCUA_doRESTORESTATE(const std::string& id, const std::string& fileName);
    virtual int OPCUA_deploy(const std::string& folder, int copy, const std::string& platform, int port,
                             int hostVerbosity);
    virtual int OPCUA_doRUN(const std::string& id);

    // The login of the next connections (not virtual: the table keeps its order).
    void opcuaSetLogin(const std::string& user, const std::string& password);

protected:
    t_opcuaClient** clients = nullptr;  // the registry, one slot per opcuaConnect; null while empty
    int clientCount = 0;                // slots in the array, live or released
    double lastCINT = 0.0;              // the last value written to a deck's "CINT"
    int verbosity = 1;
    bool saveStateBusy = false;
    std::string loginUser;
    std::string loginPassword;

private:
    // The first live slot whose id equals the text byte for byte; null when none.
    t_opcuaClient* findClient(const std::string& id);
    // Releases the first live slot with that id (its client deleted, its id freed, both flags
    // cleared; the slot stays in the array); false when none.
    bool removeClient(const std::string& id);
    // The figure of the first live slot with that id; null when none.
    double* findClientOverheadINTEGCINT(const std::string& id);
    // Releases the slot as removeClient does; false for null.
    bool cleanClient(t_opcuaClient* record);
    // True for a live slot.
    bool validClient(t_opcuaClient* record);
    // Every field of the record zero; false for null.
    bool initClient(t_opcuaClient* record);

    // One slot more, its record made with the id; null when memory runs out.
    t_opcuaClient* appendSlot(const std::string& id);
    // One login-and-connect attempt on the record's client, its pending count reset after it.
    int connectAttempt(t_opcuaClient& record);
    // Whether the login may go to the endpoint now (the loopback rule and its setting).
    bool loginMayGo(const std::string& id);
    // Releases every live slot with that id whose connection has been lost.
    void releaseDeadConnections(const std::string& id);

    // Node access: reads and writes of one value (EOpcuaClientNodes.cpp).
    enum class WireType { String, Int32, UInt32, UInt16, Byte, Double };
    enum class DeckKind { Status, Value, Parameter, Command };
    struct NodeRead;
    struct NodeWrite;
    int readNode(const std::string& id, const std::string& node, bool nodeText, std::uint16_t deckNs,
                 NodeRead& read);
    int writeNode(const std::string& id, const std::string& node, bool nodeText, std::uint16_t deckNs,
                  const NodeWrite& write);
    std::uint16_t deckNamespace(const t_opcuaClient& record, DeckKind kind) const;
    template <class T> T readDeckNumber(const std::string& id, const std::string& name, DeckKind kind, WireType type);
    template <class T> T readNodeNumber(const std::string& id, const std::string& node, WireType type);
    int readDeckString(const std::string& id, const std::string& name, DeckKind kind, std::string* value);
    int writeDeck(const std::string& id, const std::string& name, DeckKind kind, const NodeWrite& write);
    int writeUnsignedNode(const std::string& id, const std::string& node, WireType type, int value);

    std::string loginSettingError_;  // ZELINT_OPCUA_LOGIN's refusal while its login is in use
    bool remoteLoginWarned_ = false;
};
