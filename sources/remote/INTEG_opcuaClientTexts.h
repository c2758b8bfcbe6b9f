#pragma once
// The texts the deck's OPC UA client (EOpcuaClient) writes on standard output, each in this one
// place: the messages of connecting and deploying, written whatever the verbosity, and the trace
// lines of node access. They are printf formats; opcuaClientPrint writes them with numbers in
// the "C" locale and flushes, so that a line begun before a request stands before what the
// request brings.
#include <string>

namespace opcuatext {

// Connecting: the id, then "OK" or "NOK".
inline constexpr char kConnecting[] = "Establishing connection to system (id: %s)\n";
inline constexpr char kConnectFinished[] = "Establishing connection to system finished %s.\n";
// The login goes in clear, so only to this machine unless the setting allows more: the host.
inline constexpr char kRemoteLoginRefused[] =
    "Error: the OPC UA login is sent in clear only to this machine, not to %s "
    "(ZELINT_OPCUA_REMOTE_LOGIN=1 allows it).\n";
// Once per client when the setting allows it: the user name and the host.
inline constexpr char kRemoteLoginWarning[] =
    "Warning: the OPC UA login of user %s is sent in clear to %s (ZELINT_OPCUA_REMOTE_LOGIN=1).\n";
// A refused setting: its refusal text.
inline constexpr char kSettingRefused[] = "%s\n";
// An attempt whose session came up but whose namespace array could not be read: the id and the
// status name.
inline constexpr char kNamespacesUnread[] = "Error: cannot read the namespaces of %s (%s).\n";

// Deploying: platform, port, verbosity and the program's path; then "OK" or "NOK".
inline constexpr char kDeploying[] = "Running system binary (platform: %s, port: %d, verbosity: %d, filepath: %s)\n";
inline constexpr char kDeployFinished[] = "Running system binary finished %s.\n";
inline constexpr char kHostMissing[] = "Error: cannot find system binary.\n";
inline constexpr char kCopyFailed[] = "Error: cannot copy deck folder.\n";
// The command line of a host that could not be started: path, verbosity, port.
inline constexpr char kHostNotStarted[] = "%s -v %d -p %d\n";

inline constexpr char kOk[] = "OK";
inline constexpr char kNok[] = "NOK";

// Node access: the connection id and the node name or node text (the 1 is literal).
inline constexpr char kReading[] = "Reading node (%s, 1, \"%s\"): ";
inline constexpr char kReadError[] = "**error**\n";
inline constexpr char kTypeError[] = " **type error**";
// The value read and the type marker ("" or kTypeError).
inline constexpr char kReadString[] = "%s %s\n";
inline constexpr char kReadInteger[] = "%d %s\n";
inline constexpr char kReadDouble[] = "%g %s\n";
// The id, the node, the value written.
inline constexpr char kWritingString[] = "Writing node (%s, 1, \"%s\"): %s\n";
inline constexpr char kWritingInteger[] = "Writing node (%s, 1, \"%s\"): %d\n";
inline constexpr char kWritingDouble[] = "Writing node (%s, 1, \"%s\"): %g\n";
// The unsigned setters, whatever the verbosity: the argument, the value sent, a refused write.
inline constexpr char kUI32Value[] = "SetNodeValueUI32 value = %d\n";
inline constexpr char kUI32Sent[] = "SetNodeValueUI32 value_ui32 = %d\n";
inline constexpr char kUI32Refused[] = "Error: SetNodeValueUI32 rc = %d\n";
inline constexpr char kUI16Value[] = "SetNodeValueUI16 value = %d\n";
inline constexpr char kUI16Sent[] = "SetNodeValueUI16 value_ui16 = %d\n";
inline constexpr char kUI16Refused[] = "Error: SetNodeValueUI16 rc = %d\n";
inline constexpr char kUI8Value[] = "SetNodeValueUI8 value = %d\n";
inline constexpr char kUI8Sent[] = "SetNodeValueUI8 value_ui8 = %d\n";
inline constexpr char kUI8Refused[] = "Error: SetNodeValueUI8 rc = %d\n";

// Remote deck commands: the prefix with the connection id, then one of the endings.
inline constexpr char kCallRun[] = "Calling command (%s, RUN): ";
inline constexpr char kCallReset[] = "Calling command (%s, RESET): ";
inline constexpr char kCallIntegCint[] = "Calling command (%s, INTEGCINT): ";
inline constexpr char kCallSaveState[] = "Calling command (%s, SAVESTATE): ";
inline constexpr char kCallRestoreState[] = "Calling command (%s, RESTORESTATE): ";
inline constexpr char kCallGetBus[] = "Calling command (%s, GETBUS): ";
inline constexpr char kCallSetBus[] = "Calling command (%s, SETBUS): ";
inline constexpr char kCallOk[] = "OK\n";
// The first output text of INTEGCINT.
inline constexpr char kCallOkText[] = "OK (%s).\n";
// The length of the state text, or the number of pieces it came in.
inline constexpr char kCallOkScalar[] = "OK (scalar size: %zd).\n";
inline constexpr char kCallOkArray[] = "OK (array size: %zd).\n";
// The failing status.
inline constexpr char kCallNok[] = "NOK (%x).\n";
// A bus refused before anything is sent: the connection id, the command, the item's kind,
// position and name; or the text's size and the cap.
inline constexpr char kBusItemRefused[] =
    "Calling command (%s, %s): NOK (bus item %c %d \"%s\" holds ';' or '*').\n";
inline constexpr char kBusTooLong[] =
    "Calling command (%s, %s): NOK (bus text of %zu bytes above ZELINT_OPCUA_BUS_MAX %zu).\n";
// Asynchronous commands: the connection id and the command node.
inline constexpr char kCallAsync[] = "Calling command asynchronously (%s, %s): ";
inline constexpr char kWaiting[] = "\nWaiting pending asynchronous tasks...";
// "OK" or "ERROR".
inline constexpr char kWaitFinished[] = "%s.\n";
inline constexpr char kError[] = "ERROR";
inline constexpr char kParallel[] = "Calling command (INTEGCINT in parallel): ";
inline constexpr char kParallelFinished[] = "OK.\n";

}  // namespace opcuatext

// Writes the formatted text on standard output and flushes it.
void opcuaClientPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
