#pragma once
// The deck's OPC UA server mode, entered from the deck main loop in mode 1: it loads the process
// deck, checks that it was generated for this mode ("deck_opcua") and reads the command line,
// then serves the deck's address space (INTEG_opcuaServerSpace.h) and methods
// (INTEG_opcuaServerMethods.h) on a TCP port from 16700 to 17000 in the calling thread until the
// process receives SIGINT or SIGTERM. The deck is destroyed before the function returns.
//
// Command line after the program name (at most five arguments, read left to right, a later
// option overriding an earlier one): "-v N" the log level 0 to 4, "-p PORT" the port, "-h" or
// "/?" the help. N and PORT are whole decimal numbers (digits, a '-' before them allowed) and
// nothing else. Log levels: 0 writes only the start-up's line where the server listens, or why
// it cannot; 1 (the default) also the secure channels, sessions, refused logins, connections
// given up, the methods' begin and end lines and the stop request; 2 to 4 also a line per node
// value read or written (INTEG_opcuaServerSpace.h). A valid "-v" discards everything the process
// writes to its standard output from then on, except the server's log lines.
//
// Results: the status of the run loop (Good, 0, after a stop request); BadUnexpectedError for
// every refusal (invalid command line or settings, help, a deck of another kind, a port out of
// range); for an ERROR_INFO its four-part number (998410298 when the deck cannot be loaded);
// 998400298 for any other exception. The server's settings are read from the environment
// (INTEG_opcuaSettings.h).
#include <iosfwd>

#include "core/ZELINT_export.h"
#include "deck/ZELINT_deckAPI.h"

ZELINT_API int deck_opcua_mainLoop(deckModelFactory factory, int argc, char** argv);

// The help text with the deck's default port; false (nothing written) without a process deck or
// its solver.
bool serverPrintHelp(const char* programName, std::ostream& out);

// The handler of SIGINT and SIGTERM: it only records the request, which the loop sees within
// 50 ms and logs as "received ctrl-c" (SIGINT) or "received SIGTERM".
void serverOnSignal(int signal);

// Deletes the server and its configuration, forgets the diagnosis cells and destroys the process
// deck; whatever throws inside is swallowed.
void serverShutdown();

// Kind 0 sets the log level to value; kind 1 does nothing; true for both, false for any other.
bool serverSetOption(int kind, int value);
