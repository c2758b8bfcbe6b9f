#include "deck/INTEG_deckMainLoop.h"

#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "core/ERROR_INFO.h"
#include "core/TKI_aesKey.h"
#include "core/TKI_varNames.h"
#include "deck/INTEG_deck.h"
#include "deck/INTEG_deckARP4868.h"
#include "deck/INTEG_deckBanner.h"
#include "deck/INTEG_deckOutputText.h"
#include "deckfiles/TKI_deckInputFile.h"
#include "kernel/INTEG_simula.h"
#include "platform/files.h"
#include "platform/folderLock.h"
#include "platform/system.h"
#include "remote/INTEG_deckOpcua.h"
#include "solver/INTEG_solver.h"

namespace {

// "Invalid parameters for program." and what is wrong with them.
ERROR_INFO invalidParameters(const std::string& reason)
{
    return ERROR_INFO(99, 839, 2, 98, "", "Invalid parameters for program. " + reason, ERROR_INFO::noKillpoint);
}

ERROR_INFO deckNotAvailable(const char* reason)
{
    return ERROR_INFO(99, 841, 2, 98, "", std::string("Deck: error detected. Reason:\n") + reason,
                      ERROR_INFO::noKillpoint);
}

const char* flag(bool on) { return on ? "true" : "false"; }

// The run's hold on the deck output of its working folder: a second run there is refused at
// start-up, so that two runs never write one deck_output.txt. A folder that takes no lock (a
// file system without locks) runs without one.
void holdOutputFolder(platform::FolderLock& lock)
{
    std::string reason;
    if (lock.lock(".", reason) != platform::FolderLock::Outcome::held) return;
    std::string folder = platform::currentDirectory();
    if (folder.empty()) folder = ".";
    const std::string text = "The folder " + folder +
                             " is in use by another deck run, which holds its deck output file deck_output.txt.\n";
    throw deckNotAvailable(text.c_str());
}

// "-s": from here on nothing reaches standard output, whether written through the C++ stream or
// the C library; the error stream stays.
void silenceStandardOutput()
{
    std::cout.flush();
    std::ios::sync_with_stdio(true);
    std::cout.rdbuf(nullptr);
    platform::discardStandardOutput();
}

void reportFatalInterruption()
{
    std::cout << "Deck: customer deck file processing interrupted due to a FATAL error.\n" << std::endl;
}

// A message on the error stream with the deck's prefix, once.
void writeDeckError(const std::string& message)
{
    std::cout.flush();
    std::cerr << deckPrefixed(message) << std::endl;
}

// Why a case did not end clean: its most severe entry, whatever standard output shows.
// "Deck: case <id> (order: <n>) ended with RUV:<code> (variable: <name>) <message>".
void reportCaseError(const std::string& caseId, int order, const ERROR_INFO& error)
{
    std::string message = error.msg();
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    std::ostringstream line;
    line << "Deck: case " << (caseId.empty() ? "" : caseId + " ") << "(order: " << order << ") ended with RUV:"
         << error.ruvCode() << " ";
    if (!error.secondaryId().empty()) line << "(variable: " << error.secondaryId() << ") ";
    line << message;
    std::cout.flush();
    std::cerr << line.str() << std::endl;
}

// The customer file's outputs that the deck does not show: said once, as for an unknown input.
void reportUnknownOutputs(INTEG_deck& deck)
{
    const TKI_deckInputFile& file = *deck.customerFile;
    if (file.outputs.mode != 0 && file.outputs.mode != 2) return;
    for (const auto& item : file.outputsById) {
        const std::string name = canonicalVarName(item.first, false);
        if (deck.outputVars.count(name) == 0) reportDeckVariableRestricted(std::cerr, "output", name);
    }
}

// The cases, the final block and the summary; the global RUV.
int runCases(INTEG_deck& deck)
{
    // A customer file that cannot be read fails the run; the cases read before the failure
    // still run. Without a case to run, the output file of an earlier run is left as it was.
    const bool customerFileRead = deck.deckCustomerFileLoad();
    const int n = deck.deckCustomerFileGetCasesNumber();
    int global = 0;
    bool interrupted = false;
    if (customerFileRead || n > 0) {
        deck.deck_managed_OutputFileCreate();
        reportUnknownOutputs(deck);
        // Results that cannot be written are lost: no case runs.
        if (deck.outputFailureRuv != 0) {
            global = deck.outputFailureRuv;
            interrupted = true;
            reportFatalInterruption();
        }
    }
    for (int i = 0; i < n && !interrupted; ++i) {
        const TKI_deckCase& c = deck.customerFile->cases[static_cast<std::size_t>(i)];
        // (The case's line after the run names it by a copy: the run may change the file's records.)
        const std::string caseId = c.id;
        if (deck.verbose)
            std::cout << "\nDeck: begin processing customer case (order: " << i + 1 << ")...\n"
                      << "Case flags: execute: " << flag(c.execute) << ", reset: " << flag(c.reset)
                      << ", initialise (apply inputs): " << flag(c.initialise) << std::endl;
        deck.currentCase = i;
        // A case that runs no model must not show the errors of the case before it.
        if (deck.model() != nullptr) deck.model()->resetErrorsLog(false);
        deck.caseWorstError.clear();
        // The output lists are resolved again for every case, so that nothing the case's reset
        // or run rebuilt is read through an entry found before it.
        deck.caseOutput.clear();
        const bool ok = deck.deckCaseIsPredefined(i) ? deck.deckRunPredefinedCase(i) : deck.deck_managed_ProcessCustomCase(i);
        // The case's blocks reach the file before its status is taken: blocks it lost fail it.
        deck.deck_managed_OutputFileFlush();
        deck.noteCaseErrors();
        // The case's own most severe entry says why it failed; the loop's 842 only that it did.
        ERROR_INFO shown = deck.caseWorstError;
        if (!ok && deck.model() != nullptr) {
            deck.model()->runErrReport(842, i + 1);
            deck.noteCaseErrors();
        }
        if (shown.ruvNumber() == 0) shown = deck.caseWorstError;
        // The worst RUV of every run of the case (of every trial of a parametric one).
        int caseRuv = deck.caseWorstError.ruvNumber();
        deck.caseWorstError.clear();
        // An output file that failed during the case lost its results: a fatal error of the case.
        if (deck.outputFailureRuv > caseRuv) caseRuv = deck.outputFailureRuv;
        if (caseRuv != 0 && shown.ruvNumber() != 0) reportCaseError(caseId, i + 1, shown);
        if (caseRuv > global) global = caseRuv;
        if (deck.verbose)
            std::cout << "Deck: end of processing case (order: " << i + 1 << ", RUV: " << caseRuv
                      << ", GLOBAL-RUV: " << global << ")" << std::endl;
        if (global / 10000000 == 99) {
            interrupted = true;
            reportFatalInterruption();
        }
    }
    deck.deck_managed_OutputFileUpdate(-1);
    if (deck.outputFailureRuv > global) global = deck.outputFailureRuv;
    if (!customerFileRead) {
        const ERROR_INFO unread = deckNotAvailable("Unable to read the customer input file.\n");
        std::cout.flush();
        std::cerr << unread.msg() << std::flush;
        if (unread.ruvNumber() > global) global = unread.ruvNumber();
    }
    if (deck.model() != nullptr && deck.model()->solverExists()) deck.model()->getSolver()->printCounters();
    deck.deckCustomerFileFreeMem();
    std::cout << "Deck: execution finished (GLOBAL-RUV: " << global << ")" << std::endl;
    return global;
}

}  // namespace

int deck_managed_mainLoop_internal(deckModelFactory factory, int argc, char** argv, int mode)
{
    deckManagedFlag = true;
    if (mode == 1) return deck_opcua_mainLoop(factory, argc, argv);
    try {
        std::ostringstream banner;
        writeDeckBanner(banner);
        if (argc != -1) {
            // (A launcher passes no arguments at all when its command line is not UTF-8 text.)
            if (argv == nullptr || argv[0] == nullptr)
                throw invalidParameters("The deck received no program name (every argument must be UTF-8 text).");
            std::ostringstream help;
            printDeckHelp(help, argv[0]);
            if (argc > 2) {
                std::cout << banner.str() << help.str();
                throw invalidParameters("At most one option is taken; " + std::to_string(argc - 1) +
                                        " arguments were given.");
            }
            if (argc == 2) {
                const char* option = argv[1] != nullptr ? argv[1] : "";
                if (std::strcmp(option, "-s") == 0) {
                    silenceStandardOutput();
                } else if (std::strcmp(option, "-h") == 0) {
                    std::cout << banner.str() << help.str() << std::flush;
                    return 0;
                } else {
                    std::cout << banner.str() << help.str();
                    throw invalidParameters(std::string("Unknown option \"") + option + "\" (the options are -h and -s).");
                }
            }
        }
        std::cout << banner.str();
        // A key setting that cannot be used is refused before anything encrypted is read.
        const std::string keyRefusal = keySettingsRefusal();
        if (!keyRefusal.empty()) throw ERROR_INFO(99, 841, 2, 98, "", keyRefusal, ERROR_INFO::noKillpoint);
        platform::FolderLock outputFolder;
        holdOutputFolder(outputFolder);
        char name[DECK_API_PROGRAM_INFO_SIZE] = {0};
        char description[DECK_API_PROGRAM_INFO_SIZE] = {0};
        char version[DECK_API_PROGRAM_INFO_SIZE] = {0};
        if (deck_API_SAEARP4868_cProgramInfo(factory, name, description, version, 0) != 0)
            throw deckNotAvailable("Unable to get program information.\n");
        if (processDeck == nullptr) throw deckNotAvailable("Unable to create deck.\n");
        INTEG_deck& deck = *processDeck;
        if (deck.verbose)
            std::cout << "Deck: begin information about this deck...\n"
                      << "Name: " << name << "\n"
                      << "Version: " << version << "\n"
                      << description << "\n"
                      << "Deck: end of information about this deck." << std::endl;
        return runCases(deck);
    } catch (const ERROR_INFO& e) {
        writeDeckError(e.msg());
        return e.ruvNumber();
    } catch (...) {
        writeDeckError("execution finished with errors.");
        return 998400298;
    }
}

bool deckRunFailed(int globalRuv)
{
    // An RUV number below 0 is none the loop makes: it cannot stand for a clean run.
    return globalRuv < 0 || globalRuv / 10000000 >= 8;
}

int deck_managed_mainLoop(deckModelFactory factory, int argc, char** argv, int mode)
{
    deckManagedFlag = true;
    const int r = deck_managed_mainLoop_internal(factory, argc, argv, mode);
    if (processDeck != nullptr) {
        processDeck->destroy();
        processDeck = nullptr;
    }
    // The server mode answers 0 or its failure; the batch loop's global RUV fails the run from
    // an error (severity 8) on, notes and warnings leave it a success.
    const bool failed = mode == 1 ? r != 0 : deckRunFailed(r);
    return failed ? 1 : 0;
}
