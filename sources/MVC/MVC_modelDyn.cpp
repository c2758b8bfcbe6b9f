// The dynamic model: construction and release of the symbol tables, the owner's experiment
// variables, freeze flags, counters and information texts, the experiment body, the listing of
// variable names and the small operations. Registration of entries is in
// MVC_modelDynEntries.cpp, the look-up in MVC_modelDynLookup.cpp, the symbols-table reader in
// MVC_symbolsTableReader.cpp.
#include "MVC/MVC_modelDyn.h"

#include <cstdint>
#include <stdexcept>
#include <unordered_set>

#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_symbol_prop.h"
#include "core/TKI_dates.h"
#include "core/TKI_manager.h"
#include "core/TKI_numberText.h"
#include "core/TKI_timing.h"
#include "deckfiles/TKI_usedInputFilesRecord.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// The counts of a symbols table that has not been read.
const std::int32_t kNoTable = 2147483647;

const char* const kBuildFailure = "Error building symbols table.";
const char* const kLogTag = "DBG1";

// A used-input-files record that could not be written: "Error in %s file \"%s\":\n%s".
const int kRecordWriteError = 250;
const char* const kRecordKind = "usedInputFiles";

}  // namespace

MVC_modelDyn::MVC_modelDyn(INTEG_simula* ownerModel)
    : typeEntryCount(kNoTable),
      varEntryCount(kNoTable),
      boundaryCount(kNoTable),
      boxCount(kNoTable),
      equationCount(kNoTable),
      owner(ownerModel)
{
    // The version and trace lines go out before the table is read, so they are in the log even
    // when construction fails. A deck's manager, or none at all, suppresses them.
    TKI_manager* ownerManager = owner != nullptr ? owner->manager() : nullptr;
    if (ownerManager != nullptr && !ownerManager->isDeck()) {
        owner->logLine(kLogTag, owner->versionReport());
        owner->logLine(kLogTag, "TRACE: " + formatBool(owner->traceProgramme()) +
                                    " LOG: " + formatBool(owner->logProgramme()) +
                                    " WARN: " + formatBool(owner->warnProgramme()) +
                                    " POST-PROCESS: " + formatBool(owner->pprProgramme()));
    }
    try {
        // The call is virtual, but while this constructor runs the derived solver part does not
        // exist yet, so this class's own version runs even when a solver is being built.
        readSymbolsTable();
    } catch (...) {
        // An object whose constructor throws never gets its destructor run, so the entries held by
        // raw pointer must be deleted here. The exception caught is then replaced by the fixed
        // text; its own reason does not travel further.
        releaseSymbolTables();
        throw std::logic_error(kBuildFailure);
    }
    // Needs the filled symbol map, so it must follow the reading of the table.
    collectRangedSymbols();
    listSeparator = getLocaleListSeparator();
    // CSV rows need some separator between fields; a locale that names none gets the comma.
    if (listSeparator.empty()) listSeparator = ",";
}

MVC_modelDyn::~MVC_modelDyn()
{
    releaseSymbolTables();
}

// Runs from the destructor and from a failed construction, so it must cope with tables that are
// only partly built. Each map is emptied straight after its entries are deleted, which makes a
// second call harmless.
void MVC_modelDyn::releaseSymbolTables()
{
    // Only the map goes; the views belong to the solver. In the destructor the solver part is
    // already gone, so the pointers must not be followed here.
    delayViews.reset();
    // The map holds raw pointers and would not free them itself. Deleting item by item relies on
    // an entry standing under one key only.
    for (auto& item : shadowSymbols) delete item.second;
    shadowSymbols.clear();
    shortNames.clear();
    if (tableSymbols) {
        for (auto& item : *tableSymbols) delete item.second;
        tableSymbols.reset();
    }
    rangedSymbols.clear();
    ordinals.reset();
    // The remembered forms only point at entries, so they are dropped without deleting. Kept any
    // longer, they could answer a look-up with a released entry.
    m_resolvedForms.clear();
    // The records in the lists emptied below point into these texts, so nothing may read those
    // records from here on. The counts keep their values; only the lists become empty.
    textPool.clear();
    typeEntries = {};
    varEntries = {};
    boundaryEntries = {};
    boxEntries = {};
    // (The memory buffers go here, and the deck's pointer to the deck-variable map is withdrawn
    // when the deck still holds it.)
}

void MVC_modelDyn::logLine(const char* text)
{
    if (owner != nullptr) owner->logLine(kLogTag, text);
}

// --- the owner -----------------------------------------------------------------------------

INTEG_topClass* MVC_modelDyn::topClass() { return owner; }

TKI_manager* MVC_modelDyn::manager() { return owner != nullptr ? owner->manager() : nullptr; }

// The experiment variables live in the owner and are not copied here, so a value set is seen by
// the owner at once. These accessors and the operations after them use the owner unchecked, unlike
// manager() and logLine(), and rely on the constructor's rule that it is not null.
double MVC_modelDyn::getTIME() { return owner->TIME; }
void MVC_modelDyn::setTIME(double time) { owner->TIME = time; }
double MVC_modelDyn::getCINT() { return owner->CINT; }
void MVC_modelDyn::setCINT(double interval) { owner->CINT = interval; }
double MVC_modelDyn::getTSTOP() { return owner->TSTOP; }
void MVC_modelDyn::setTSTOP(double time) { owner->TSTOP = time; }

void MVC_modelDyn::RESET() { owner->RESET(); }

void MVC_modelDyn::freeze(double* address) { owner->FREEZE(address); }

void MVC_modelDyn::unfreeze(double* address) { owner->UNFREEZE(address); }

bool MVC_modelDyn::isFrozen(double* address) { return owner->ISFROZEN(address); }

void MVC_modelDyn::resetCounters() { owner->resetCounters(); }

void MVC_modelDyn::runBody()
{
    owner->resetErrorsLog(false);
    try {
        owner->runExperiment();
    } catch (...) {
        INTEG_topClass* mainModel = owner->mainModel();
        // Returning from the handler is what drops the exception. Silent mode then stays as the
        // experiment left it and no record is written.
        if (mainModel != nullptr && mainModel->deck) return;
        owner->setSilentMode(false);
        // Catches its own exceptions, so the rethrow below still passes on the experiment's
        // exception and not one from writing the record.
        recordUsedInputFiles();
        throw;
    }
    owner->setSilentMode(false);
    recordUsedInputFiles();
}

void MVC_modelDyn::printCounters()
{
    // Every dynamic model of a run is a model's solver.
    if (auto* solver = dynamic_cast<INTEG_solver*>(this)) solver->printEndOfExperimentSummary();
    printCountersH5();
}

t_statusIntegration MVC_modelDyn::integrateCint(int* errorCode, std::string* message)
{
    // The real-time log's slot is closed however the interval ends.
    struct IntervalTimer {
        // A slot of -1 means that no timer was started, so with ENABLE_LOG_RT off the destructor
        // does nothing.
        int slot = -1;
        ~IntervalTimer()
        {
            if (slot >= 0) clockTimerStop(slot);
        }
    } timer;
    if (owner->ENABLE_LOG_RT) clockTimerStart(timer.slot, owner->CINT);
    // Only a starting value that lets the loop take at least one step; the steps' answers
    // overwrite it.
    t_statusIntegration status = INTEG_BEGIN;
    while (status != INTEG_END && status != INTEG_NOK) {
        status = integrateStep(errorCode, message);
        if (status == IS_CINT) break;
    }
    return status;
}

const char* MVC_modelDyn::infoLibraryName() { return owner->infoLibraryName(false); }
const char* MVC_modelDyn::infoComponentName() { return owner->infoComponentName(false); }
const char* MVC_modelDyn::infoText1() { return owner->componentNameFull; }
const char* MVC_modelDyn::infoPartitionName() { return owner->infoPartitionName(false); }
const char* MVC_modelDyn::infoText2() { return owner->partitionNameFull; }
const char* MVC_modelDyn::experimentName() { return owner->experimentName; }
const char* MVC_modelDyn::infoText3() { return owner->experimentDir; }

std::vector<std::string> MVC_modelDyn::listVariableNames(bool ownNamesOnly)
{
    std::vector<std::string> names;
    for (const auto& item : symbolMap) {
        MVC_symbol_info* symbol = item.second;
        if (symbol->type() == ENUM_DECL) continue;
        if (symbol->category() == NO_VAR_TYPE || symbol->category() == INTERNAL_VAR) continue;
        // One entry can stand under several keys. If an entry named "A.x" were also held under
        // "x", only the key "A.x" would pass here.
        if (ownNamesOnly && item.first != symbol->name()) continue;
        // The property is sought by the key being listed, and a key without a record counts as
        // editable.
        const auto property = propertyMap.find(item.first);
        if (property != propertyMap.end() && !property->second->editable()) continue;
        names.push_back(item.first);
    }
    return names;
}

// --- operations the solver replaces -------------------------------------------------------

bool MVC_modelDyn::addTimeEvent(double, double, const std::string&, const std::string&, int,
                                const std::string&, const std::string&)
{
    return false;
}

bool MVC_modelDyn::deactivateWhen(int) { return false; }

bool MVC_modelDyn::evalExpression(const std::string&, double&) { return false; }

// --- small operations ----------------------------------------------------------------------

void MVC_modelDyn::collectRangedSymbols()
{
    // The map can hold the same entry under several keys; the set lets only the first of them add
    // it to the list.
    std::unordered_set<MVC_symbol_info*> listed;
    for (const auto& item : symbolMap) {
        MVC_symbol_info* symbol = item.second;
        // Both limits must be zero for the entry to count as having no range: 0 to 5 is kept, 0 to
        // 0 is skipped.
        if (symbol->minValue() == 0.0 && symbol->maxValue() == 0.0) continue;
        if (listed.insert(symbol).second) rangedSymbols.push_back(symbol);
    }
}

bool MVC_modelDyn::recordUsedInputFiles()
{
    try {
        TKI_manager* manager = owner->manager();
        std::string installation;
        // Having no place for a record is not a failure, so the answer is true. The null test must
        // come first, since the next operand calls the manager.
        if (manager == nullptr || !manager->getInstallationDir(installation) || installation.size() <= 2)
            return true;
        const char* component = owner->infoComponentName(false);
        if (component == nullptr || *component == '\0') return true;
        std::string date;
        std::string time;
        currentDateAndTime(date, time);
        const std::string path = manager->pathUsedFiles();
        const char* library = owner->infoLibraryName(false);
        const char* partition = owner->infoPartitionName(false);
        const char* experiment = owner->experimentName;
        int conditions = 0;
        int whens = 0;
        int zones = 0;
        int constraints = 0;
        const char** whenTexts = nullptr;
        const char** zoneTexts = nullptr;
        int* zoneOffsets = nullptr;
        // Only the constraint count is used afterwards; the other variables exist because the call
        // fills them all.
        owner->initEvents(conditions, whens, zones, constraints, whenTexts, zoneTexts, zoneOffsets);
        // This asks the owner itself, whereas runBody asks the main model whether it is a deck.
        if (!owner->deck) {
            // Building a std::string from a null pointer is undefined, so a missing name becomes
            // an empty text. The component needs no such care, having been checked above.
            auto text = [](const char* value) { return std::string(value != nullptr ? value : ""); };
            std::string reason;
            if (!writeUsedInputFiles_1_0(path, text(library), component, text(partition), text(experiment), date,
                                         time, &constraints, &reason)) {
                owner->runErrReport(kRecordWriteError, kRecordKind, path.c_str(), reason.c_str());
                return false;
            }
        }
    } catch (...) {
        return false;
    }
    return true;
}

bool MVC_modelDyn::categoryMatches(int category, int selector)
{
    switch (selector) {
    case JACOBIAN_VARS: return category == DYNAMIC || category == ALGEBRAIC;
    case ALL_TYPES_VAR: return true;
    case PARTITION_VARS: return category != EXPERIMENT_VAR;
    case T_INITIAL: return category == BOUNDARY || category == DYNAMIC || category == ALGEBRAIC;
    default: return category == selector;
    }
}

int MVC_modelDyn::residueIdCount(int box) const
{
    // Box -1, which writeVarsText takes for the whole model, therefore counts no residues here.
    if (box < 0) return 0;
    for (const t_residueBox& residueBox : residueBoxes) {
        if (residueBox.boxNumber == box) return static_cast<int>(residueBox.residueIds.size());
    }
    return 0;
}

// For "a #bc d" from position 0 the word is "bc", with position 2, end 5 and length 3. To walk
// through a text, pass end as the next position; passing position unchanged finds the same mark
// again. On failure the word is empty, while end and length keep their old values.
bool MVC_modelDyn::nextHashWord(const std::string& text, std::string& word, int& position,
                                int& end, int& length)
{
    word.clear();
    // The sign is tested before the cast, because a negative position would turn into a huge
    // unsigned one.
    const std::size_t at = position >= 0 && static_cast<std::size_t>(position) < text.size()
                               ? text.find('#', static_cast<std::size_t>(position))
                               : std::string::npos;
    if (at == std::string::npos) {
        position = -1;
        return false;
    }
    // A mark directly followed by a stop character still counts as found: "##x" from 0 gives an
    // empty word, end 1 and length 1, and the next call from 1 gives "x".
    std::size_t stop = at + 1;
    while (stop < text.size() && text[stop] != ' ' && text[stop] != '\t' && text[stop] != '"' &&
           text[stop] != '#')
        ++stop;
    word = text.substr(at + 1, stop - at - 1);
    position = static_cast<int>(at);
    end = static_cast<int>(stop);
    length = static_cast<int>(word.size()) + 1;
    return true;
}
