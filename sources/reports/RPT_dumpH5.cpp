/*
 * Writes the solver's symbols and their values to an HDF5 store through a loaded module, working
 * under m_writePath and putting the result in place of m_path only after a successful flush and
 * close. The constructor writes the header, the symbols in tasks, the enumerations those tasks
 * collected and a first row. During the run beginPeriod opens groups and update adds rows at the
 * position kept in m_group and m_row. The writing methods do nothing unless hasStore holds, so one
 * reported failure ends all output. complete or the destructor finishes the store through
 * releaseStore.
 */
#include "reports/RPT_dumpH5.h"

#include <cstring>
#include <exception>
#include <iterator>

#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_symbol_prop.h"
#include "core/INTEG_topClass.h"
#include "core/TKI_ZH5Helper.h"
#include "core/TKI_dates.h"
#include "core/TKI_files.h"
#include "core/TKI_manager.h"
#include "core/TKI_pathResolution.h"
#include "core/TKI_pathText.h"
#include "core/TKI_stringUtils.h"
#include "core/TKI_systemPath.h"
#include "core/TKI_utf8.h"
#include "kernel/INTEG_calculation_stamp.h"
#include "kernel/INTEG_functions.h"
#include "kernel/INTEG_simula.h"
#include "kernel/INTEG_statistics.h"
#include "platform/fileReplacement.h"
#include "solver/INTEG_solver.h"

namespace {

// "RUV:99:280:05:98 Error updating/reading HDF5 postprocess file. Reason:\n%s\n"
const int kStoreError = 280;
// "RUV:99:281:06:98 %s. File %s won't be generated.\n"
const int kModuleMissing = 281;

// The view name for which storePath builds a path; a view with another name uses that name as its
// path.
const char* const kPostProcessView = "#POST_PROCESS_HDF5_VIEW";
const char* const kFilterFile = "h5VarFilter.flt";
const char* const kFilterList = "$file:h5VarFilter.flt";
const char* const kExtension = ".h5";
const char* const kInitialValues = "Initial values";
const char* const kNoMutex = "Unable to create a valid mutex";
const char* const kNoManager = "Unable to create manager.";
const char* const kNotClosed = "Unable to close the HDF5 file ";
const char* const kNotCreated = "Unable to create the HDF5 file ";
const char* const kInvalidPath = "The file name is not valid UTF-8";
// Written as the component name when the experiment directory contains '@'.
const char* const kPartitionLinks = "_PARTITION_LINKS";
const char* const kNoVisibility = "NO";

// storeCounters copies the record as raw 32-bit integers, so a field added to INTEG_statistics
// must stop the build here instead of shifting or cutting the stored counters.
static_assert(sizeof(INTEG_statistics) == ZH5::ZH5_counterCount * sizeof(std::int32_t),
              "the counters record is the solver's twenty counters");

std::string text(const char* value)
{
    return value != nullptr ? value : "";
}

// The reason of a file the store cannot replace.
std::string lockedText(const std::string& path)
{
    return "Other process has the file " + path +
           " locked.\nPlease, check that you are not trying to run the same simulation twice e.g:\n"
           "Two monitors open with the same model or a batch simulation and a monitor with the same model.";
}

// beginPeriod and update both skip these calculations, so they neither open a group nor take a row
// number.
bool internalCalculation(const INTEG_calculation_stamp& stamp)
{
    return stamp.kind == "steady-internal" || stamp.kind == "alg-internal";
}

// The module's kind of a model type; -1 for a type that is not dumped.
int typeCode(int type)
{
    // processEntry drops a symbol whose type falls to the default, so a new model type stays out
    // of the store until it gets a case here.
    switch (type) {
    case REAL: return ZH5::ZH5_REAL;
    case INTEGER: return ZH5::ZH5_INTEGER;
    case STRING: return ZH5::ZH5_TEXT;
    case BOOLEAN: return ZH5::ZH5_BOOLEAN;
    case ENUM: return ZH5::ZH5_ENUMERATION;
    case FILEPATH: return ZH5::ZH5_FILEPATH;
    default: return -1;
    }
}

// The list of every variable when the filter-file list names a file that does not exist.
const char* effectiveList(INTEG_solver* model, const char* list)
{
    // Only this exact list text is tested for its file; a null list or another list passes through
    // unchanged.
    if (list == nullptr || std::strcmp(list, kFilterList) != 0) return list;
    const std::string path = INTEG_functions::expandFilePath(model->owner, kFilterFile);
    return fileExists(path) ? list : nullptr;
}

// Holds the module's mutex for one scope.
class t_heldMutex {
public:
    // A null mutex is accepted and locks nothing.
    explicit t_heldMutex(ZH5::ZH5_mutex* mutex) : m_mutex(mutex)
    {
        if (m_mutex != nullptr) m_mutex->lock();
    }
    ~t_heldMutex()
    {
        if (m_mutex != nullptr) m_mutex->unlock();
    }
    // A copy would unlock the same mutex a second time.
    t_heldMutex(const t_heldMutex&) = delete;
    t_heldMutex& operator=(const t_heldMutex&) = delete;

private:
    ZH5::ZH5_mutex* m_mutex;
};

// A symbol information of the module, released when the scope ends.
class t_symbolInformation {
public:
    // Takes over the caller's reference without adding one, so the object passed in must not be
    // released elsewhere by the same owner. Null is allowed.
    explicit t_symbolInformation(ZH5::ZH5_symbolInformation* info) : m_info(info) {}
    ~t_symbolInformation()
    {
        if (m_info != nullptr) m_info->release();
    }
    t_symbolInformation(const t_symbolInformation&) = delete;
    t_symbolInformation& operator=(const t_symbolInformation&) = delete;
    ZH5::ZH5_symbolInformation* operator->() const { return m_info; }
    ZH5::ZH5_symbolInformation* get() const { return m_info; }

private:
    ZH5::ZH5_symbolInformation* m_info;
};

}  // namespace

const std::set<std::string>& builtInDumpExclusions()
{
    // processEntry compares these with the symbol's own name, not with the key it is listed under.
    static const std::set<std::string> names{"DEBUG_LEVEL", "RDIGITS",          "FIND_EVENTS",
                                             "FOLLOW_RT",   "FOLLOW_RT_FACTOR", "ENABLE_LOG_RT"};
    return names;
}

// Built while the library loads, so that the tasks only read it.
static const std::set<std::string>& g_dumpExclusions = builtInDumpExclusions();

namespace {

// The entries of one task: a range of the symbol map or of the watched list (both hold pairs of
// name and symbol).
template <class Position>
class t_rangeIterator : public RPT_dumpH5::RPT_dumpH5IteratorHelper {
public:
    // The range is half open: end itself is not visited, and begin equal to end is an empty range.
    t_rangeIterator(Position position, Position end) : m_position(position), m_end(end) {}
    void advance() override { ++m_position; }
    bool atEnd() override { return m_position == m_end; }
    const std::string& key() override { return m_position->first; }
    MVC_symbol_info* symbol() override { return m_position->second; }

private:
    Position m_position;
    Position m_end;
};

}  // namespace

class RPT_dumpH5::RPT_dumpH5MapIterator final : public t_rangeIterator<MVC_symbolMap::iterator> {
public:
    using t_rangeIterator::t_rangeIterator;
};

class RPT_dumpH5::RPT_dumpH5VarIterator final : public t_rangeIterator<MVC_viewVariables::const_iterator> {
public:
    using t_rangeIterator::t_rangeIterator;
};

// The order of the write calls matters: writeSymbols fills m_enumTypes, which writeEnumerations
// then stores, and the first row comes once the symbols are known. A return before the manager
// exists leaves an object whose hasStore is false, so later calls on it do nothing.
RPT_dumpH5::RPT_dumpH5(INTEG_solver* model, const char* name, const char* variableList, bool writeNow,
                       bool allSymbols)
    : MVC_view(model, name, effectiveList(model, variableList), true, false, false),
      m_allSymbols(allSymbols),
      m_solver(model)
{
    INTEG_topClass* main = model->owner->mainModel() != nullptr ? model->owner->mainModel() : model->owner;
    m_deck = main->deck;
    m_path = storePath(model, m_name);
    try {
        std::string reason;
        m_module = TKI_ZH5Helper::TKI_ZH5Loader::load(reason, model->owner);
        if (m_module == nullptr) {
            // Reported directly and not through reportStoreError, so m_failed stays as it was; the
            // null manager is what keeps hasStore false here.
            model->owner->runErrReport(kModuleMissing, reason.c_str(), m_path.c_str());
            return;
        }
        if (!beginStoreFile()) return;
        bool first = true;
        bool second = true;
        try {
            // The manager gets the write path, not m_path, so an existing store at m_path is not
            // what it writes to.
            m_manager = m_module->createManager(m_writePath.c_str(), &first, &second);
        } catch (const std::exception& error) {
            // Cleanup comes before the report because the report may throw to stop the run.
            abandonStore();
            reportStoreError(error.what());
            return;
        }
        if (m_manager == nullptr) {
            abandonStore();
            reportStoreError(kNoManager);
            return;
        }
        if (!m_manager->isOpen()) {
            // The text is copied first because abandonStore releases the manager that supplies it.
            const std::string reasonText = text(m_manager->lastError());
            abandonStore();
            reportStoreError(reasonText.c_str());
            return;
        }
        writeHeader(model);
        writeSymbols();
        writeEnumerations();
        writeFirstRecord(model, writeNow);
    } catch (...) {
        // A report that stops the run leaves no store behind, and the old file as it was.
        abandonStore();
        throw;
    }
}

RPT_dumpH5::~RPT_dumpH5()
{
    std::string reason;
    // After an earlier complete there is nothing left to place: releaseStore answers false with an
    // empty reason and nothing is reported.
    if (releaseStore(true, reason) || reason.empty()) return;
    try {
        reportStoreError(reason.c_str());
    } catch (...) {
        // A fatal report is in the model's error list already; a destructor cannot pass it on.
    }
}

bool RPT_dumpH5::beginStoreFile()
{
    std::string systemPath;
    std::string reason = kInvalidPath;
    m_replacement = std::make_unique<platform::FileReplacement>();
    // The path conversion runs first; if it fails, beginByName is not called and reason keeps the
    // invalid-path text.
    if (toSystemPath(m_path, systemPath) && m_replacement->beginByName(systemPath, m_writePath, reason))
        return true;
    m_replacement.reset();
    // When the target already exists, the failure is explained as a lock by another process;
    // otherwise the path and the reason are shown.
    reportStoreError(fileExists(m_path) ? lockedText(m_path).c_str() : (kNotCreated + m_path + ": " + reason).c_str());
    return false;
}

// Closes and drops everything without putting the file in place. The reason is ignored because the
// callers already hold the error they will report or rethrow.
void RPT_dumpH5::abandonStore()
{
    std::string ignored;
    releaseStore(false, ignored);
}

// Answers true only when the file was put in place. An empty reason means there is nothing new to
// tell, for instance because the failure was reported earlier. A second call answers false, since
// the first one gave up the replacement.
bool RPT_dumpH5::complete()
{
    std::string reason;
    if (releaseStore(true, reason)) return true;
    if (!reason.empty()) reportStoreError(reason.c_str());
    return false;
}

std::string RPT_dumpH5::storePath(INTEG_solver* model, const std::string& name)
{
    if (name != kPostProcessView) return name;
    INTEG_simula* owner = model->owner;
    std::string base = owner->getExperimentName();
    // Without an experiment name the partition name serves as the base of the file name.
    if (base.empty()) base = text(owner->infoPartitionName(false));
    std::string path = expandPathWithExtension(model->manager(), escapeUpperCase(base).c_str(), kExtension);
    TKI_manager* manager = model->manager();
    const std::string folder = manager != nullptr ? manager->destinationPath() : std::string();
    // The slash is added only where the folder lacks one: "out" and "out/" both turn "exp.h5" into
    // "out/exp.h5". An empty folder leaves the path as expanded.
    if (!folder.empty()) path = folder + (folder.back() == '/' ? "" : "/") + path;
    return path;
}

bool RPT_dumpH5::hasStore()
{
    // The gate of the writing methods. It turns false for good at the first reportStoreError, and
    // also once releaseStore has dropped the manager.
    return !m_failed && m_manager != nullptr && m_manager->isOpen();
}

void RPT_dumpH5::reportStoreError(const char* reason)
{
    // Only the first failure is reported; later ones are usually its consequences. The flag is set
    // before the report so that it holds even if the report throws, and releaseStore reads it to
    // refuse to keep the file.
    if (m_failed) return;
    m_failed = true;
    // A null reason asks the manager for its last error, so a caller without a text must report
    // while the manager is still held.
    std::string shown = reason != nullptr ? reason : m_manager != nullptr ? text(m_manager->lastError()) : "";
    // The store's texts name the file it writes: the user knows it by the path.
    if (!m_writePath.empty() && m_writePath != m_path) shown = replaceAllSubstrings(shown, m_writePath, m_path);
    if (INTEG_topClass* target = topClass()) target->runErrReport(kStoreError, shown.c_str());
}

void RPT_dumpH5::writeHeader(INTEG_solver* model)
{
    if (!hasStore()) return;
    INTEG_simula* owner = model->owner;
    std::string date;
    currentDateTimeStamp(date);
    const std::string library = text(owner->infoLibraryName(false));
    std::string component = text(owner->infoComponentName(false));
    std::string partition = text(owner->infoPartitionName(false));
    const std::string links = text(owner->experimentDir);
    // An '@' in the experiment directory replaces both names: the component becomes the fixed
    // marker and partitionLinkName supplies the partition.
    if (links.find('@') != std::string::npos) {
        component = kPartitionLinks;
        INTEG_simula::partitionLinkName(links, partition);
    }
    const std::string experimentName = owner->getExperimentName();
    const std::string folder = text(owner->experimentComponent);
    // Folder "comp" with name "exp1" gives "comp/exp1"; an empty name gives an empty text even
    // when there is a folder.
    const std::string experiment =
        experimentName.empty() ? std::string() : (folder.empty() ? "" : folder + "/") + experimentName;
    const std::string programVersion = owner->programVersion();
    const std::string libsVersion = owner->libsVersion();
    const std::string platform = getPlatformTag();
    const std::string system = getWindowsVersionText();
    const std::string user = getUserName();
    // The record holds bare pointers into the strings above, so these must stay alive and
    // unchanged until writeHeader returns.
    ZH5::ZH5_headerRecord header{};
    header.dateTime = date.c_str();
    header.libraryName = library.c_str();
    header.componentName = component.c_str();
    header.experimentName = experiment.c_str();
    header.partitionName = partition.c_str();
    header.programVersion = programVersion.c_str();
    header.libsVersion = libsVersion.c_str();
    header.platform = platform.c_str();
    header.operatingSystem = system.c_str();
    header.userName = user.c_str();
    if (!m_manager->writeHeader(&header)) reportStoreError();
}

bool RPT_dumpH5::takesSymbols() const
{
    // entryCount and prepareTasks must both follow this choice, or the ranges would be measured on
    // one container and walked on the other.
    return m_allSymbols || m_variables == nullptr;
}

std::size_t RPT_dumpH5::entryCount() const
{
    return takesSymbols() ? m_solver->symbolMap.size() : m_variables->size();
}

// Hands the entries to the module's parallel run with this object as the task, whose prepareTasks,
// hasMoreEntries, processEntry and advanceEntry split and walk them. The mutex exists only for
// this run; it guards the manager and m_enumTypes, which the tasks share.
void RPT_dumpH5::writeSymbols()
{
    if (!hasStore()) return;
    std::int32_t period = 0;
    std::int32_t row = 0;
    m_manager->setPosition(&period, &row);
    if (m_mutex == nullptr) {
        bool flag = false;
        try {
            m_mutex = m_module->createMutex(&flag);
        } catch (const std::exception& error) {
            reportStoreError(error.what());
            return;
        }
        if (m_mutex == nullptr) {
            // Without the mutex the tasks could not share the store: no symbol is written.
            reportStoreError(kNoMutex);
            return;
        }
    }
    // This counts the entries before filtering; processEntry may skip some, so fewer symbols can
    // be added than announced.
    std::int32_t count = static_cast<std::int32_t>(entryCount());
    m_manager->setSymbolCount(&count);
    try {
        m_module->bindTaskEntries();
        m_module->runParallelTask(this);
    } catch (const std::exception& error) {
        // The mutex is released before the report, which may throw.
        m_mutex->release();
        m_mutex = nullptr;
        reportStoreError(error.what());
        return;
    }
    m_mutex->release();
    m_mutex = nullptr;
    bool full = true;
    if (!m_manager->flush(&full)) reportStoreError();
}

// Splits the entries into consecutive ranges, one iterator per task. Ten entries over four tasks
// give a chunk of 2 and the ranges 0-2, 2-4, 4-6 and 6-10, the last one taking the remainder.
// Three entries over four tasks give a chunk of 0, so the last task takes all three and the others
// start at their end.
void RPT_dumpH5::prepareTasks(std::int32_t* taskCount)
{
    if (taskCount == nullptr || *taskCount < 1) return;
    const auto tasks = static_cast<std::size_t>(*taskCount);
    m_iterators.clear();
    const std::size_t entries = entryCount();
    const std::size_t chunk = entries / tasks;
    for (std::size_t k = 0; k < tasks; ++k) {
        const std::size_t first = k * chunk;
        const std::size_t last = k + 1 < tasks ? (k + 1) * chunk : entries;
        if (takesSymbols()) {
            auto begin = std::next(m_solver->symbolMap.begin(), static_cast<std::ptrdiff_t>(first));
            auto end = std::next(begin, static_cast<std::ptrdiff_t>(last - first));
            m_iterators.push_back(std::make_unique<RPT_dumpH5MapIterator>(begin, end));
        } else {
            auto begin = std::next(m_variables->cbegin(), static_cast<std::ptrdiff_t>(first));
            auto end = std::next(begin, static_cast<std::ptrdiff_t>(last - first));
            m_iterators.push_back(std::make_unique<RPT_dumpH5VarIterator>(begin, end));
        }
    }
}

bool RPT_dumpH5::hasMoreEntries(std::int32_t* task)
{
    // advanceEntry and processEntry rely on this check too, so a null or out-of-range task number
    // does nothing there.
    if (task == nullptr || *task < 0 || static_cast<std::size_t>(*task) >= m_iterators.size()) return false;
    return !m_iterators[static_cast<std::size_t>(*task)]->atEnd();
}

void RPT_dumpH5::advanceEntry(std::int32_t* task)
{
    if (hasMoreEntries(task)) m_iterators[static_cast<std::size_t>(*task)]->advance();
}

// Filters one entry, builds its symbol information and adds it to the manager. Tasks run this side
// by side, so the shared members it changes are touched only under the mutex, while the solver's
// maps are only looked up.
void RPT_dumpH5::processEntry(std::int32_t* task)
{
    if (!hasMoreEntries(task)) return;
    RPT_dumpH5IteratorHelper& entry = *m_iterators[static_cast<std::size_t>(*task)];
    const std::string& key = entry.key();
    MVC_symbol_info* symbol = entry.symbol();
    if (symbol == nullptr) return;
    const TKI_deckVar* deckRecord = nullptr;
    // In a deck only the variables whose deckOutCode is 1 are stored; a key without a deck entry
    // is skipped.
    if (m_deck) {
        const auto found = m_solver->deckConfig.vars.find(key);
        if (found == m_solver->deckConfig.vars.end() || found->second.deckOutCode != 1) return;
        deckRecord = &found->second;
    }
    const int category = symbol->category();
    const int type = symbol->type();
    const std::string& label = symbol->name();
    // Internal variables pass only when the view was asked for all symbols.
    if (category == 0 || type == ENUM_DECL || (category == INTERNAL_VAR && !m_allSymbols)) return;
    if (g_dumpExclusions.count(label) != 0 || label.empty() || label[0] == '#') return;
    int code = typeCode(type);
    if (code < 0) return;

    auto* getter = new ZH5::ZH5_AddressGetter<MVC_symbol_info>(symbol, &INTEG_deck_intf_var::deckVarValueAddress);
    // Held while the module takes its own reference, so that a refused creation frees it.
    getter->addReference();
    // The wrapper releases the information at every exit from here on, including an exception.
    t_symbolInformation info(m_module->createSymbolInformation2(&code, getter));
    getter->release();
    if (info.get() == nullptr) return;

    info->setCategory(category);
    // The two names differ in source: the storage name is the symbol's own, while the name set
    // below is the key of the entry.
    info->setStorageName(label.c_str());
    info->setStorageIndex(symbol->storageIndex());
    info->setUnits(symbol->units().c_str());
    info->setName(key.c_str());
    info->setIsConstant(category == CTE);
    const auto property = m_solver->propertyMap.find(key);
    MVC_symbol_prop* record = property != m_solver->propertyMap.end() ? property->second : nullptr;
    // These stay in force only when neither a property record nor a deck record supplies the
    // visibility.
    std::string deckIn = kNoVisibility;
    std::string deckOut = kNoVisibility;
    if (record != nullptr) {
        info->setEditable(record->editable());
        info->setStored(record->stored());
        info->setTraced(record->traced());
        info->setAlias(record->alias().c_str());
        info->setStation(record->station().c_str());
        deckIn = record->deckInVisibility();
        deckOut = record->deckOutVisibility();
    } else {
        // Without a property record the symbol is stored as editable, not stored, not traced, and
        // with empty alias and station.
        info->setEditable(true);
        info->setStored(false);
        info->setTraced(false);
        info->setAlias("");
        info->setStation("");
    }
    // The deck entry comes last so that its visibility wins over the property record.
    if (deckRecord != nullptr) {
        deckIn = deckRecord->deckIn;
        deckOut = deckRecord->deckOut;
    }
    info->setDeckIn(deckIn.c_str());
    info->setDeckOut(deckOut.c_str());

    // Stays -1 for a symbol that is not an enumeration or has no type entry.
    std::int32_t enumIndex = -1;
    if (type == ENUM && symbol->enumTypeEntry() != nullptr) {
        // Search and append share one lock; otherwise two tasks could add the same type twice.
        // Entries are only appended during the run, so an index given out stays valid: types A, B,
        // A get 0, 1, 0. writeEnumerations stores each type under this same index.
        const t_heldMutex held(m_mutex);
        MVC_symbol_info* enumType = symbol->enumTypeEntry();
        std::size_t position = 0;
        while (position < m_enumTypes.size() && m_enumTypes[position] != enumType) ++position;
        if (position == m_enumTypes.size()) m_enumTypes.push_back(enumType);
        enumIndex = static_cast<std::int32_t>(position);
    }
    info->setEnumTypeIndex(enumIndex);
    // The earlier lock ended with its block, so the mutex is not taken twice. Only the addition is
    // serialized; the information was filled in outside the lock.
    const t_heldMutex held(m_mutex);
    m_manager->addSymbol(info.get());
}

// Must follow writeSymbols, whose tasks fill m_enumTypes. The position in that list becomes the
// stored index, matching the one each symbol already carries.
void RPT_dumpH5::writeEnumerations()
{
    if (!hasStore()) return;
    for (std::size_t index = 0; index < m_enumTypes.size(); ++index) {
        MVC_symbol_info* type = m_enumTypes[index];
        ZH5::ZH5_enum* enumeration = m_module->createEnum();
        if (enumeration == nullptr) {
            reportStoreError("Unable to create an enumeration");
            return;
        }
        auto counter = static_cast<std::int32_t>(index);
        enumeration->setIndex(&counter);
        const int count = type->enumElementCount();
        // Elements are numbered from 1, so the loop includes count.
        for (int i = 1; i <= count; ++i) {
            const std::string element = type->enumElementNameAt(i);
            std::int32_t value = type->enumValueOf(element);
            enumeration->addElement(element.c_str(), &value);
        }
        m_manager->addEnumeration(enumeration);
        // Gives up the reference obtained from createEnum once the manager has been handed the
        // enumeration.
        enumeration->release();
    }
    if (!m_manager->commitEnumerations()) reportStoreError();
}

// Opens the first group and writes its first row. With writeNow the row carries the solver's
// current stamp and time; otherwise a stamp made here marks the initial values at time 0.
void RPT_dumpH5::writeFirstRecord(INTEG_solver* model, bool writeNow)
{
    INTEG_simula* owner = model->owner;
    if (writeNow) {
        INTEG_calculation_stamp& stamp = model->calcStamp();
        beginPeriod(&stamp, owner->TIME, owner->TIME, owner->CINT, stamp.calcName);
        update(owner->TIME, &stamp);
        return;
    }
    INTEG_calculation_stamp stamp;
    // An ended status makes the next beginPeriod open a new group, so the initial values stay in a
    // group of their own.
    stamp.result.m_status = INTEG_END;
    stamp.result.m_msg = kInitialValues;
    stamp.identifier = kInitialValues;
    beginPeriod(&stamp, 0.0, 0.0, 0.0, kInitialValues);
    update(0.0, &stamp);
}

// Opens a new group for the first period, after an ended calculation, at a begin status, or for a
// steady result that had no begin. Otherwise it returns and the following rows join the current
// group: STEADY_OK after STEADY_BEGIN stays in the group, while STEADY_OK after INTEG_BEGIN starts
// another.
void RPT_dumpH5::beginPeriod(INTEG_calculation_stamp* stamp, double start, double end, double interval,
                             std::string title)
{
    if (!hasStore() || stamp == nullptr || internalCalculation(*stamp)) return;
    const int status = stamp->result.m_status;
    const bool ended = m_lastStatus == INTEG_END || m_lastStatus == STEADY_OK || m_lastStatus == STEADY_NOK ||
                       m_lastStatus == INTEG_NOK;
    const bool beginning = status == INTEG_BEGIN || status == STEADY_BEGIN;
    const bool steadyWithoutBegin = (status == STEADY_OK || status == STEADY_NOK) && m_lastStatus != STEADY_BEGIN;
    if (!ended && !beginning && m_groupsStarted != 0 && !steadyWithoutBegin) return;
    // Set only when a group opens; between groups update keeps it at the status of the last row,
    // which the next decision reads.
    m_lastStatus = status;
    m_group = m_groupsStarted;
    auto period = static_cast<std::int32_t>(m_group);
    std::int32_t row = 0;
    // The manager must stand at the new group's row 0 before beginCalculation describes it.
    m_manager->setPosition(&period, &row);
    ++m_groupsStarted;
    m_row = 0;
    const ZH5::ZH5_calculationRecord record{status, start, end, interval, title.c_str()};
    if (!m_manager->beginCalculation(&record)) reportStoreError();
}

// Adds one row to the group that beginPeriod opened last, so beginPeriod has to come first in each
// period.
void RPT_dumpH5::update(double time, INTEG_calculation_stamp* stamp)
{
    if (!hasStore() || stamp == nullptr || internalCalculation(*stamp)) return;
    auto period = static_cast<std::int32_t>(m_group);
    auto row = static_cast<std::int32_t>(m_row);
    m_manager->setPosition(&period, &row);
    ++m_row;
    m_lastStatus = stamp->result.m_status;
    const std::string calculationId = stamp->genFullCalcName();
    const ERROR_INFO& result = stamp->result;
    // The record points into calculationId and the stamp's strings, so both must outlive the
    // writeRow call.
    const ZH5::ZH5_rowRecord record{m_lastStatus,          time,
                                    calculationId.c_str(), stamp->runTime,
                                    stamp->largestError,   stamp->validIterations,
                                    stamp->jacobians,      result.severity(),
                                    result.errorCode(),    result.category(),
                                    result.source(),       stamp->residues,
                                    stamp->caseName.c_str(), stamp->pointName.c_str()};
    bool full = false;
    // A failed writeRow skips the flush, so the error text then read from the manager belongs to
    // the write.
    if (!m_manager->writeRow(&record) || !m_manager->flush(&full)) reportStoreError();
}

void RPT_dumpH5::storeCounters(const INTEG_statistics& counters)
{
    if (!hasStore()) return;
    std::int32_t values[ZH5::ZH5_counterCount];
    // The assertion at the top guarantees that both sides have the same size.
    std::memcpy(values, &counters, sizeof(values));
    if (!m_manager->writeCounters(values)) reportStoreError();
}

int RPT_dumpH5::storedVariableCount()
{
    // Answers 0 once the store has been released, so ask before complete.
    return m_manager != nullptr ? m_manager->symbolCount() : 0;
}

// Closes the manager and puts the file in place if keep survives every step: no earlier failure, a
// good flush, a good close and a good replacement. The answer is true only then. The reason is set
// only by a step that fails here, which is how callers tell a new error from one already reported.
// Calling it again is harmless because each member is cleared after its release.
bool RPT_dumpH5::releaseStore(bool keep, std::string& reason)
{
    keep = keep && !m_failed && m_manager != nullptr;
    if (m_manager != nullptr) {
        bool full = true;
        const bool flushed = keep && m_manager->flush(&full);
        // Copied now, because the text comes from the manager released next.
        if (keep && !flushed) reason = text(m_manager->lastError());
        const bool closed = m_manager->release();
        if (flushed && !closed) reason = kNotClosed + m_writePath;
        keep = flushed && closed;
        m_manager = nullptr;
    }
    // Usually null already; it is still held when an exception not derived from std::exception
    // left writeSymbols.
    if (m_mutex != nullptr) m_mutex->release();
    m_mutex = nullptr;
    // The iterators point into the solver's map or the variable list and the types are not owned,
    // so both are dropped without releasing anything.
    m_iterators.clear();
    m_enumTypes.clear();
    if (m_replacement == nullptr) return false;
    std::string renameReason;
    // The manager has to be closed by now, since its file is the one being moved into place.
    const bool placed = keep && m_replacement->putInPlace(renameReason);
    if (keep && !placed) reason = fileExists(m_path) ? lockedText(m_path) : m_path + ": " + renameReason;
    m_replacement.reset();
    return placed;
}
