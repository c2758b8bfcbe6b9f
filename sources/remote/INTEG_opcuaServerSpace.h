#pragma once
// The address space of a deck's OPC UA server: the process-wide server state, the cells behind
// the command, parameter and diagnosis nodes, the builders of the folders and variable nodes,
// and the diagnosis values the communication interval fills.
//
// Namespaces (in the order the start-up adds them, indices 2 to 8 on a new server):
// "namespace_object" (the six folders under Objects), "namespace_information" (empty),
// "namespace_variable" (one node per deck variable), "namespace_method", "namespace_command",
// "namespace_parameter", "namespace_diagnosis". Every node has the string NodeId and browse name
// (its namespace, its name) and the "en-US" display name and description of its name.
//
// Rules a caller must know:
// - Deck variable nodes read and write the model's own storage: REAL a double, INTEGER an int,
//   BOOLEAN one byte (non-zero is true, shown as Int32 0 or 1), STRING through the variable's
//   symbol entry. Other types get no node. Only PUBLIC deck inputs are writable (access level 3,
//   else 1 and no write callback).
// - A written value must be a scalar of a type the node accepts (REAL: Double, Int32, UInt16;
//   Int32 nodes: Int32, UInt16; String nodes: String), else BadTypeMismatch and nothing changes.
// - Writing a command node runs the command inside the Write: "command_reset" the deck's reset,
//   "command_run" its run, "command_integ_cint" one communication interval with the diagnosis
//   values filled afterwards, whatever value was written. BadInternalError without a process
//   deck or when the command failed.
// - opcuaServerLogLevel (writing "parameter_verbosity" sets it) chooses what is logged: 0 only
//   the start-up's line where the server listens or why it cannot; 1 (the default) also the
//   secure channels, sessions, refused logins, connections given up, the methods' begin and end
//   lines and the errors of the callbacks (serverLog); 2 to 4 also a line per node value read or
//   written, bus items included (serverNodeLog).
// - Everything here is used from the one thread that runs the server loop.
#include <cstdint>
#include <string>
#include <vector>

#include "remote/ua/server.h"

class INTEG_deck;
class INTEG_deck_intf_var;

// Storage of a command, parameter or diagnosis node: storage points at an int32 ("INTEGER",
// "BOOLEAN"), a double ("REAL") or a std::string ("STRING").
struct t_opcuaNodeCell {
    void* storage = nullptr;
    std::string typeName;
};

// What the start-up owns for the whole run of the server: the cells of the commands, parameters
// and diagnosis values, and the list of deck variables.
struct t_opcuaServerCells {
    std::int32_t commandReset = 0;
    std::int32_t commandRun = 0;
    std::int32_t commandIntegCint = 0;
    std::int32_t parameterVerbosity = 0;
    std::int32_t parameterRtFactor = 0;
    std::int32_t errorCode = 0;
    std::string errorMessage;
    std::int32_t rtOk = 0;
    double rtFactor = 0.0;
    t_opcuaNodeCell errorCodeCell{&errorCode, "INTEGER"};
    t_opcuaNodeCell errorMessageCell{&errorMessage, "STRING"};
    t_opcuaNodeCell rtOkCell{&rtOk, "INTEGER"};
    t_opcuaNodeCell rtFactorCell{&rtFactor, "REAL"};
    std::vector<INTEG_deck_intf_var*> variables;
};

// The namespace indices the start-up obtained.
struct t_opcuaNamespaces {
    std::uint16_t object = 2;
    std::uint16_t information = 3;
    std::uint16_t variable = 4;
    std::uint16_t method = 5;
    std::uint16_t command = 6;
    std::uint16_t parameter = 7;
    std::uint16_t diagnosis = 8;
};

// Process-wide server state; one server per process.
extern ua::Server* opcuaServer;                // null when no server runs
extern ua::ServerConfig* opcuaServerConfig;    // null when no server runs
extern bool opcuaServerRunning;                // true at load; the loop serves while it is true
extern int opcuaServerPort;                    // 16700 at load
extern int opcuaServerLogLevel;                // 1 at load
extern t_opcuaNamespaces opcuaNamespaces;

// The diagnosis cells, set by serverAddDiagnosis; null before.
extern t_opcuaNodeCell* opcuaDiagErrorCode;  // int32
extern t_opcuaNodeCell* opcuaDiagErrorMsg;   // std::string
extern t_opcuaNodeCell* opcuaDiagRtOk;       // int32
extern t_opcuaNodeCell* opcuaDiagRtFactor;   // double

// Milliseconds of elapsed time since the runtime was loaded, and the readings taken at the start
// and the end of a communication interval.
std::int64_t opcuaElapsedMilliseconds();
extern std::int64_t opcuaCintStartClock;
extern std::int64_t opcuaCintEndClock;

// The builders; each adds its node to opcuaServer and answers true, or false without a server,
// without a variable or cell, for an unsupported type, or when the server refuses the node.
// A refused folder is logged ("Error: adding object %s (%d)").
bool serverAddFolder(std::uint16_t nsObject, const std::string& name);
bool serverAddDeckVar(std::uint16_t nsObject, std::uint16_t nsVariable, INTEG_deck_intf_var* variable);
bool serverAddCommand(std::uint16_t nsObject, std::uint16_t nsCommand, const std::string& name, std::int32_t* cell);
bool serverAddParameter(std::uint16_t nsObject, std::uint16_t nsParameter, const std::string& name,
                        std::int32_t* cell);
// The node's type follows cell->typeName ("REAL" Double, "STRING" String, "INTEGER" or
// "BOOLEAN" Int32); the four diagnosis names also set their process-wide reference.
bool serverAddDiagnosis(std::uint16_t nsObject, std::uint16_t nsDiagnosis, const std::string& name,
                        t_opcuaNodeCell* cell);
// The seven namespaces, the six folders, a node per variable of the process deck
// (getVarsInputOutput), the three commands, the two parameters, the four diagnosis values and
// the seven methods, on opcuaServer and in this order; false without a server or process deck.
// The cells must outlive the server.
bool serverBuildAddressSpace(t_opcuaServerCells& cells);
// Forgets the four diagnosis references (the start-up's cells are going).
void serverForgetDiagnosis();

// The diagnosis values (each does nothing while its cell is missing).
void serverSetErrorMsg(const std::string& text);  // emptied, then the text unless it is empty
void serverSetErrorCode(int code);
void serverSetRtOk(int ok);
void serverSetRtFactor(double factor);
// Error code 0, empty message, flag 0, factor 0, the start clock now and the end clock 0.
void serverResetDiagnosis();
// One communication interval of the deck with the diagnosis values filled afterwards (the
// remote client reads them once its command or method returns); false when INTEG_CINT gave 0.
bool runCommunicationInterval(INTEG_deck& deck);

// The lowest log level that writes the lines of single node values.
constexpr int kOpcuaNodeLogLevel = 2;

// A log line of the server mode (level info) when opcuaServerLogLevel > 0.
void serverLog(ua::LogCategory category, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A line of one node value read or written, when opcuaServerLogLevel >= kOpcuaNodeLogLevel.
void serverNodeLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
