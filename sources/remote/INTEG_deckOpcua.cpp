/*
 * Runs a deck as an OPC UA server in the calling thread. deck_opcua_mainLoop hands over to serve,
 * which checks the command line, loads the deck, reads the settings, builds the global server and
 * its configuration and iterates until a stop is requested. From the key check on, a refusal goes
 * through refuse, which destroys the deck and yields a status; an exception is turned into a
 * result number by the main loop after serverShutdown has run. The signal handler and the loop
 * share only s_stopRequested.
 */
#include "remote/INTEG_deckOpcua.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "core/ERROR_INFO.h"
#include "core/TKI_aesKey.h"
#include "core/TKI_numberText.h"
#include "deck/INTEG_deck.h"
#include "deck/INTEG_deckBanner.h"
#include "deckfiles/TKI_deckConfig.h"
#include "kernel/INTEG_simula.h"
#include "platform/signals.h"
#include "platform/system.h"
#include "remote/INTEG_opcuaServerMethods.h"
#include "remote/INTEG_opcuaServerSpace.h"
#include "remote/INTEG_opcuaSettings.h"
#include "solver/INTEG_solver.h"

namespace {

const int kBadUnexpectedError = static_cast<int>(ua::status::BadUnexpectedError);
// Both ends are valid ports. The range is also spelled out in kBadDefaultPort and kBadPort, so a
// change here has to be made in those texts too.
const int kPortLow = 16700;
const int kPortHigh = 17000;

const char* const kBadProgramLine = "Error: program name or parameters are not valid.";
const char* const kLoadingDeck = "Error: loading deck.";
const char* const kNoSettings = "Error: unable to get deck settings.";
const char* const kNotOpcuaDeck = "Error: binary was not generated as a deck OPC-UA.";
const char* const kBadDefaultPort = "Error: default server port is not valid. Range is [16700, 17000]";
const char* const kBadVerbosity = "Error: server verbosity is not valid. Range is [0, 4]";
const char* const kBadPort = "Error: server port is not valid. Range is [16700, 17000]";
const char* const kHelpRequested = "Warning: help requested.";
const char* const kBadParameters = "Error: parameters are not valid.";

// Holds the number of the last stop signal, 0 for none. A handler may write a volatile
// sig_atomic_t while the normal flow of the program reads it.
volatile std::sig_atomic_t s_stopRequested = 0;

// The server's log lines once the standard output is discarded.
std::FILE* s_logStream = nullptr;

// The four numbers join into the process result: 99, 841, 02 and 98 give 998410298.
ERROR_INFO deckNotLoaded()
{
    return ERROR_INFO(99, 841, 2, 98, "", "Deck: error detected. Reason:\nUnable to initialize program.",
                      ERROR_INFO::noKillpoint);
}

void writeMessage(const std::string& text) { std::cerr << "\n" << text << "\n" << std::flush; }

void destroyProcessDeck()
{
    if (processDeck != nullptr) processDeck->destroy();
}

// Serves as the return expression of a failed check, so that cleanup, message and result stay
// together. It also works before the deck is loaded, because destroyProcessDeck skips a null
// pointer.
int refuse(const std::string& text)
{
    destroyProcessDeck();
    writeMessage(text);
    return kBadUnexpectedError;
}

// A decimal integer from the start of the text (optional sign, then digits), clamped to the int
// range; 0 when the text does not begin with a number.
int leadingInteger(const char* text)
{
    int value = 0;
    parseInt(text, value);
    return value;
}

// A whole decimal number of the command line: an optional '-', then digits and nothing else,
// clamped to the int range. False for any other text.
bool wholeNumber(const char* text, int& value)
{
    // "-5" passes as -5 and is left to the caller's range check; "-", "+5", "5x" and an empty text
    // are refused here.
    const char* digits = text[0] == '-' ? text + 1 : text;
    if (*digits == '\0') return false;
    for (const char* c = digits; *c != '\0'; ++c)
        if (*c < '0' || *c > '9') return false;
    value = leadingInteger(text);
    return true;
}

// The protocol layer's lines at the server mode's log level: every line of the start-up (where
// the server listens, or why it cannot), then only while the level is above 0.
ua::Logger levelledLogger(ua::Logger inner, std::shared_ptr<const bool> serving)
{
    // The flag is shared, not copied: when serve sets it after the start-up, the loggers already
    // handed out change with it. The level is read anew for each line.
    return [inner, serving](ua::LogLevel level, ua::LogCategory category, const std::string& text) {
        if (!*serving || opcuaServerLogLevel > 0) inner(level, category, text);
    };
}

bool validPort(int port) { return port >= kPortLow && port <= kPortHigh; }

TKI_deckConfig* processDeckConfig()
{
    if (processDeck == nullptr || processDeck->model() == nullptr || !processDeck->model()->solverExists())
        return nullptr;
    return processDeck->model()->getSolver()->deckConfigAddress();
}

// From here on only the server's log lines reach what the standard output was.
void discardStandardOutput()
{
    std::cout.flush();
    // Duplicated once only. A second "-v" would otherwise duplicate the output that is already
    // discarded, and the log lines would be lost.
    if (s_logStream == nullptr) s_logStream = platform::duplicateStandardOutput();
    platform::discardStandardOutput();
}

// The start-up's checks, then the server until a stop request.
int serve(t_opcuaServerCells& frame, deckModelFactory factory, int argc, char** argv)
{
    std::ostringstream banner;
    writeDeckBanner(banner);
    // Six entries are the most allowed: the program name and two options with their values, plus
    // one more. No deck exists yet, so nothing has to be destroyed.
    if (argc >= 7 || argc < 1 || argv == nullptr || argv[0] == nullptr) {
        writeMessage(kBadProgramLine);
        return kBadUnexpectedError;
    }
    std::cout << banner.str() << std::flush;

    // A key setting that cannot be used is refused before the deck's encrypted files are read.
    const std::string keyRefusal = keySettingsRefusal();
    if (!keyRefusal.empty()) return refuse(keyRefusal);
    if (deck_API_OPCUA_init(factory, 0, 0) != 0 || processDeck == nullptr) {
        writeMessage(kLoadingDeck);
        // Thrown instead of returned, so that deck_opcua_mainLoop cleans up and answers with the
        // number of this error, not with BadUnexpectedError.
        throw deckNotLoaded();
    }
    TKI_deckConfig* config = processDeckConfig();
    if (config == nullptr) return refuse(kNoSettings);
    if (config->type != "deck_opcua") return refuse(kNotOpcuaDeck);
    // A text that does not begin with a number reads as 0, which the range check then refuses.
    opcuaServerPort = leadingInteger(config->opcuaport.c_str());
    if (!validPort(opcuaServerPort)) return refuse(kBadDefaultPort);

    // The help is composed before the options are read because it needs the deck's configuration,
    // and refuse destroys the deck before the help is written.
    std::ostringstream help;
    serverPrintHelp(argv[0], help);
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i] != nullptr ? argv[i] : "";
        // A "-v" or "-p" standing last has no value, matches neither branch below and ends as
        // invalid parameters.
        const bool hasValue = i + 1 < argc && argv[i + 1] != nullptr;
        if (std::strcmp(option, "-v") == 0 && hasValue) {
            // The increment consumes the value, so the loop does not take it for an option.
            // Numbers beyond the int range arrive clamped and fail the range check.
            if (!wholeNumber(argv[++i], opcuaServerLogLevel) || opcuaServerLogLevel < 0 || opcuaServerLogLevel > 4)
                return refuse(kBadVerbosity);
            discardStandardOutput();
        } else if (std::strcmp(option, "-p") == 0 && hasValue) {
            if (!wholeNumber(argv[++i], opcuaServerPort) || !validPort(opcuaServerPort)) return refuse(kBadPort);
        } else if (std::strcmp(option, "-h") == 0 || std::strcmp(option, "/?") == 0) {
            refuse(kHelpRequested);
            std::cerr << help.str() << std::flush;
            return kBadUnexpectedError;
        } else {
            refuse(std::string(kBadParameters) + "\n");
            std::cerr << help.str() << std::flush;
            return kBadUnexpectedError;
        }
    }

    OpcuaServerSettings settings;
    std::string settingsError;
    if (!readOpcuaServerSettings(settings, settingsError)) return refuse(settingsError);

    // Cleared before the handler is installed: a request left from an earlier run must not stop
    // this one, and clearing later could lose a new signal.
    s_stopRequested = 0;
    platform::installStopSignalHandler(serverOnSignal);

    std::unique_ptr<ua::ServerConfig> serverConfig = ua::serverConfigNewDefault();
    auto serving = std::make_shared<bool>(false);
    // After a "-v" the lines go to the saved duplicate, since standard output itself is discarded
    // by then. The logger has to be set before the network layer is made, which receives it as an
    // argument.
    serverConfig->logger =
        levelledLogger(s_logStream != nullptr ? ua::streamLogger(s_logStream) : ua::stdoutLogger(), serving);
    serverConfig->networkLayers.clear();
    serverConfig->networkLayers.push_back(
        ua::serverNetworkLayerTcp(ua::connectionConfigDefault(), opcuaServerPort, serverConfig->logger));
    serverConfig->networkLayers[0].host = settings.bindAddress;
    serverConfig->logins = std::move(settings.logins);
    serverConfig->allowAnonymous = settings.allowAnonymous;
    serverConfig->maxMessageSize = settings.maxMessageSize;
    serverConfig->maxConnections = settings.maxConnections;
    // Every connection the setting admits can hold its session.
    serverConfig->maxSessions = std::max(serverConfig->maxSessions, settings.maxConnections);
    // Until here the unique_ptr frees the configuration if something throws; from here on
    // serverShutdown owns that job through the global pointer.
    opcuaServerConfig = serverConfig.release();
    opcuaServer = new ua::Server(*opcuaServerConfig);
    serverSetBusTextMax(settings.busTextMax);
    serverBuildAddressSpace(frame);

    // A failed start-up skips both the loop and runShutdown, and its status becomes the result.
    ua::StatusCode rc = opcuaServer->runStartup();
    *serving = true;
    if (rc == ua::status::Good) {
        while (opcuaServerRunning) {
            // The signal is logged here and not in the handler, where stream output is not
            // allowed. The flag is looked at once per pass, so the argument of runIterate bounds
            // the delay.
            if (s_stopRequested != 0) {
                serverLog(ua::LogCategory::Server, s_stopRequested == SIGTERM ? "received SIGTERM" : "received ctrl-c");
                opcuaServerRunning = false;
                break;
            }
            opcuaServer->runIterate(50);
        }
        rc = opcuaServer->runShutdown();
    }
    serverShutdown();
    return static_cast<int>(rc);
}

}  // namespace

bool serverPrintHelp(const char* programName, std::ostream& out)
{
    const TKI_deckConfig* config = processDeckConfig();
    if (config == nullptr) return false;
    out << "Syntax:\n"
        << (programName != nullptr ? programName : "") << " [OPTION]\n"
        << "Where OPTION can be one of the following:\n"
        << "-h Show (this) help\n"
        << "-v <N> Verbosity level [0-4]\n"
        << "   0: only where the server listens, or why it cannot\n"
        << "   1: also secure channels, sessions, refused logins, connections given up and methods\n"
        << "   2 to 4: also every node value read or written\n"
        << "-p <PORT> Set PORT as new server port\n"
        << "Default parameters:\n"
        << "* verbosity: " << 1 << "\n"
        << "* port: " << config->opcuaport << "\n";
    return true;
}

// Only stores the number, because few operations are permitted inside a signal handler.
void serverOnSignal(int signal) { s_stopRequested = signal; }

void serverShutdown()
{
    try {
        // The server was constructed on the configuration, so it goes first. The pointers are
        // cleared so that readNode and writeNode see that no server exists.
        delete opcuaServer;
        opcuaServer = nullptr;
        delete opcuaServerConfig;
        opcuaServerConfig = nullptr;
        serverSetErrorMsg(std::string());
        serverForgetDiagnosis();
        destroyProcessDeck();
    } catch (...) {
    }
}

bool serverSetOption(int kind, int value)
{
    if (kind == 0) {
        opcuaServerLogLevel = value;
        return true;
    }
    return kind == 1;
}

int deck_opcua_mainLoop(deckModelFactory factory, int argc, char** argv)
{
    // Declared outside the try block so that the cells are still alive when a catch handler
    // deletes the server whose address space was built from them.
    t_opcuaServerCells frame;
    try {
        return serve(frame, factory, argc, argv);
    } catch (const ERROR_INFO& e) {
        serverShutdown();
        std::cout.flush();
        std::cerr << deckPrefixed(e.msg()) << std::flush;
        return e.ruvNumber();
    } catch (...) {
        serverShutdown();
        std::cout.flush();
        std::cerr << "Deck: execution finished with errors." << std::endl;
        return 998400298;
    }
}
