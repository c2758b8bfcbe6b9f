/*
 * Plays stored HDF5 results back through an outside module as if a model were running. open
 * obtains the module's manager, copies the file information and builds the sorted symbol look-up;
 * a period is then selected and its rows read one after another. Each row read overwrites the
 * shared time, stamp and RUV text, to which the internal symbols point, and then goes to the
 * views. The scans for period labels and branch names move the module's read position too and set
 * it back to the current period and row. Row reads also fill the branch name cache, which can
 * spare a later scan.
 */
#include "reports/MVC_postProcessH5.h"

#include <algorithm>
#include <stdexcept>

#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_view.h"
#include "core/TKI_ZH5Helper.h"
#include "core/TKI_dllHelper.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_manager.h"
#include "core/TKI_value.h"
#include "core/TKI_varNames.h"
#include "reports/MVC_symbol_info_h5.h"

namespace {

// "RUV:99:280:05:98 Error updating/reading HDF5 postprocess file. Reason:\n%s\n"
const int kStoreError = 280;
// "RUV:99:282:05:98 Unable to load %s. File %s won't be read.  \n"
const int kModuleMissing = 282;

const char* const kStoreName = "__PostProcessViewH5";
const char* const kModuleBase = "zelhdf";
const char* const kNoManager = "Error opening HDF5 file.";
// The first version whose period 0 holds the initial values only.
const int kInitialPeriodVersion = 20300;

// The values index m_identity, so their order must match the list that open assigns;
// IDENTITY_COUNT stays last because it gives the size.
enum t_identity { DATE, LIBRARY, COMPONENT, EXPERIMENT, PARTITION, PROGRAMME, LIBRARIES, PLATFORM, SYSTEM, USER, IDENTITY_COUNT };

std::string text(const char* value)
{
    return value != nullptr ? value : "";
}

// Empty parts are kept: "a::b" gives "a", "" and "b", and an empty text gives one empty part, so
// the list always has an element.
std::vector<std::string> splitAtColons(const std::string& value)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t colon = value.find(':'); colon != std::string::npos; colon = value.find(':', start)) {
        parts.push_back(value.substr(start, colon - start));
        start = colon + 1;
    }
    parts.push_back(value.substr(start));
    return parts;
}

std::string joined(const std::vector<std::string>& parts, std::size_t from, std::size_t to)
{
    std::string out;
    for (std::size_t i = from; i < to && i < parts.size(); ++i) {
        if (i > from) out += ":";
        out += parts[i];
    }
    return out;
}

}  // namespace

MVC_postProcessH5::MVC_postProcessH5(const char* readerName)
    : MVC_postProcess(),
      INTEG_topClass(true, false, kStoreName, readerName),
      m_readerName(text(readerName))
{
}

MVC_postProcessH5::~MVC_postProcessH5()
{
    // The views go first, while the manager they report through still exists.
    if (views) {
        // The names are copied first so that deleteView can change the view map without upsetting
        // the loop over it.
        std::vector<std::string> names;
        for (const auto& entry : *views) names.push_back(entry.first);
        for (const std::string& name : names) deleteView(name);
    }
    clearSymbols();
    if (m_store != nullptr) m_store->release();
    m_store = nullptr;
    // The manager the store's top object made for itself is the store's to free.
    if (ownsManager) {
        delete INTEG_topClass::m_manager;
        INTEG_topClass::m_manager = nullptr;
    }
}

INTEG_topClass* MVC_postProcessH5::topClass()
{
    return this;
}

TKI_manager* MVC_postProcessH5::manager()
{
    return INTEG_topClass::manager();
}

bool MVC_postProcessH5::report280(const std::string& reason)
{
    runErrReport(kStoreError, reason.c_str());
    return false;
}

// Undoes a partly finished open at whatever step it stopped. m_module is kept, so a second attempt
// uses the module already loaded.
bool MVC_postProcessH5::failOpen()
{
    if (m_store != nullptr) m_store->release();
    m_store = nullptr;
    m_open = false;
    m_header = ZH5::ZH5_periodHeader{};
    m_identity.assign(IDENTITY_COUNT, std::string());
    m_periodCount = 0;
    m_formatVersion = 0;
    m_branchNames.clear();
    m_periodLabels.clear();
    m_stamps.clear();
    m_branchesComplete.clear();
    m_branchCache.clear();
    m_totalRows = 0;
    clearSymbols();
    return false;
}

bool MVC_postProcessH5::open(const std::string& path)
{
    // An open store stays on its file: a second call answers true without looking at the path.
    if (m_open) return true;
    m_header = ZH5::ZH5_periodHeader{};
    m_rowTime = 0.0;
    m_identity.assign(IDENTITY_COUNT, std::string());
    m_periodLabels.clear();
    m_branchNames.clear();
    m_branchesComplete.clear();
    m_branchCache.clear();
    m_totalRows = 0;
    m_path = path;
    try {
        if (m_module == nullptr) {
            std::string reason;
            m_module = TKI_ZH5Helper::TKI_ZH5Loader::load(reason, this);
            if (m_module == nullptr) {
                runErrReport(kModuleMissing, outsideModuleFileName(kModuleBase).c_str(), m_path.c_str());
                return failOpen();
            }
        }
        bool first = false;
        bool second = true;
        try {
            m_store = m_module->createManager(m_path.c_str(), &first, &second);
        } catch (const std::logic_error& missingEntry) {
            report280(missingEntry.what());
            return failOpen();
        }
        if (m_store == nullptr) {
            report280(kNoManager);
            return failOpen();
        }
        if (!m_store->isOpen()) {
            report280(text(m_store->lastError()));
            return failOpen();
        }
        m_open = true;
        ZH5::ZH5_headerRecord information{};
        // The steps run in this order and the first failure skips the rest, so lastError is asked
        // right after the step that failed.
        if (!m_store->readFileInformation(&information) || !m_store->checkLayout() ||
            !m_store->loadSymbols() || !m_store->loadEnumerations()) {
            report280(text(m_store->lastError()));
            return failOpen();
        }
        m_identity = {text(information.dateTime),   text(information.libraryName),
                      text(information.componentName), text(information.experimentName),
                      text(information.partitionName), text(information.programVersion),
                      text(information.libsVersion), text(information.platform),
                      text(information.operatingSystem), text(information.userName)};
        m_periodCount = information.periodCount;
        m_formatVersion = information.formatVersion;
        loadSymbols();
        return true;
    } catch (...) {
        // A report that stops the run leaves the store closed.
        failOpen();
        throw;
    }
}

// m_lastFound points into m_lookup and must be reset with it, or the next look-up would read freed
// memory.
void MVC_postProcessH5::clearSymbols()
{
    m_entries.clear();
    m_lookup.clear();
    m_lastFound = nullptr;
    m_symbolsBuilt = false;
    releaseSymbols();
}

void MVC_postProcessH5::loadSymbols()
{
    if (m_store == nullptr || m_symbolsBuilt) return;
    clearSymbols();
    m_symbolsBuilt = true;
    const std::int32_t count = m_store->symbolCount();
    for (std::int32_t e = 0; e < count; ++e) {
        ZH5::ZH5_symbolInformation* info = nullptr;
        std::int32_t index = e;
        if (!m_store->symbolInformation(&index, &info) || info == nullptr) break;
        auto entry = std::make_unique<MVC_symbol_info_h5>();
        entry->h5Manager = m_store;
        entry->info = info;
        entry->setOrdinal(e);
        // A symbol without a value cell is kept in m_entries but cannot be found by name. For the
        // others one object serves as both symbol and properties; if a name comes twice, the later
        // entry takes its place in the look-up.
        if (info->valueCell() != nullptr) {
            const std::string name = text(info->name());
            t_lookupEntry& found = m_lookup[name];
            found.symbol = entry.get();
            found.properties = entry.get();
            found.sortKey = insertDerivativeUnderscores(name);
        }
        m_entries.push_back(std::move(entry));
    }
    // Stored variables were entered before, so they win over an internal symbol of the same name.
    // The internal symbols hold addresses of members, which must therefore be changed in place and
    // live as long as the symbols.
    auto addInternal = [this](const std::string& name, int type, void* address) {
        if (m_lookup.count(name) != 0) return;
        MVC_symbol_info* symbol = addInternalSymbol(name, type, address);
        t_lookupEntry& found = m_lookup[name];
        found.symbol = symbol;
        found.properties = propertyMap[name];
        found.sortKey = insertDerivativeUnderscores(name);
    };
    addInternal("TIME", REAL, &m_rowTime);
    addInternal("CINT", REAL, &m_header.interval);
    addInternal("TSTOP", REAL, &m_header.stop);
    std::vector<MVC_symbol_info*> stampSymbols;
    addStampSymbols(m_stamp, m_ruvText, stampSymbols);
    // addStampSymbols creates its symbols even when the file has a variable of that name; such a
    // symbol stays owned by symbolMap but is left out of the look-up.
    for (MVC_symbol_info* symbol : stampSymbols) {
        const std::string& name = symbol->name();
        if (m_lookup.count(name) != 0) continue;
        t_lookupEntry& found = m_lookup[name];
        found.symbol = symbol;
        found.properties = propertyMap[name];
        found.sortKey = insertDerivativeUnderscores(name);
    }
    // Values in a std::map do not move, so the sorted list can point to them and write the
    // positions back into m_lookup. Positions start at 1: the entry at position 3 is varNames[2].
    std::vector<std::pair<std::string, t_lookupEntry*>> ordered;
    for (auto& entry : m_lookup) ordered.emplace_back(entry.first, &entry.second);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.second->sortKey < b.second->sortKey; });
    int position = 0;
    for (auto& entry : ordered) {
        entry.second->position = ++position;
        varNames.push_back(entry.first);
        varSymbols.push_back(entry.second->symbol);
        varProps.push_back(entry.second->properties);
    }
}

// Repeated queries for one name, such as getVarIndex after findSymbol, skip the map search. A
// failed search leaves null in the cache, so the next call searches again.
const MVC_postProcessH5::t_lookupEntry* MVC_postProcessH5::lookUp(const std::string& name)
{
    if (m_lastFound != nullptr && m_lastFound->symbol != nullptr && m_lastFound->symbol->name() == name)
        return m_lastFound;
    const auto found = m_lookup.find(name);
    m_lastFound = found != m_lookup.end() ? &found->second : nullptr;
    return m_lastFound;
}

MVC_symbol_info* MVC_postProcessH5::findSymbol(const std::string& name)
{
    const t_lookupEntry* entry = lookUp(name);
    return entry != nullptr ? entry->symbol : nullptr;
}

int MVC_postProcessH5::getVarIndex(const std::string& name)
{
    const t_lookupEntry* entry = lookUp(name);
    return entry != nullptr ? entry->position : -1;
}

MVC_symbol_prop* MVC_postProcessH5::findSymbolProp(const std::string& name, bool& found, bool& foundByPrefix)
{
    const t_lookupEntry* entry = lookUp(name);
    found = entry != nullptr;
    foundByPrefix = false;
    return entry != nullptr ? entry->properties : nullptr;
}

int MVC_postProcessH5::firstPeriod() const
{
    return m_formatVersion >= kInitialPeriodVersion ? 1 : 0;
}

bool MVC_postProcessH5::selectPeriod(int& period)
{
    if (m_store == nullptr) return false;
    period = std::max(period, 0);
    m_rowCounter = 0;
    // Stored before the range check: after the last of three periods m_period becomes 3, which
    // readAllPeriods uses to tell the end from a failed header, and from which previousPeriod
    // returns to period 2.
    m_period = period;
    if (period >= m_periodCount) return false;
    std::int32_t group = period;
    std::int32_t row = 0;
    m_store->setPosition(&group, &row);
    m_header = ZH5::ZH5_periodHeader{};
    if (!m_store->readPeriodHeader(&m_header)) {
        m_header = ZH5::ZH5_periodHeader{};
        return report280(text(m_store->lastError()));
    }
    // The label is copied and the header pointed at the copy, so it no longer depends on the
    // module's memory.
    m_headerLabel = text(m_header.label);
    m_header.label = m_headerLabel.c_str();
    return true;
}

bool MVC_postProcessH5::previousPeriod()
{
    if (m_period == 0) return false;
    int period = m_period - 1;
    return selectPeriod(period);
}

bool MVC_postProcessH5::nextPeriod()
{
    int period = m_period + 1;
    return selectPeriod(period);
}

// A null text in the row leaves the value of an earlier row in m_stamp, so a case label holds
// until a row brings another. m_stamps receives a copy for each row and grows until it is cleared,
// as at the start of readAllPeriods.
void MVC_postProcessH5::readStamp(const ZH5::ZH5_rowRecord& row)
{
    m_stamp.result.m_status = row.status;
    if (row.calculationId != nullptr) {
        m_stamp.fullName = row.calculationId;
        m_stamp.identifier = row.calculationId;
        m_stamp.calcName.clear();
    }
    m_stamp.runTime = row.duration;
    m_stamp.largestError = row.error;
    m_stamp.validIterations = row.iterations;
    m_stamp.jacobians = row.jacobians;
    m_stamp.residues = row.residues;
    m_stamp.result.m_severity = row.ruvSeverity;
    m_stamp.result.m_errorCode = row.ruvCode;
    m_stamp.result.m_category = row.ruvCategory;
    m_stamp.result.m_source = row.ruvSource;
    if (row.caseLabel != nullptr) m_stamp.caseName = row.caseLabel;
    if (row.pointLabel != nullptr) m_stamp.pointName = row.pointLabel;
    m_ruvText = formatErrorCode(row.ruvSeverity, row.ruvCode, row.ruvCategory, row.ruvSource);
    m_stamps.push_back(m_stamp);
}

int MVC_postProcessH5::readRow(int&)
{
    if (m_store == nullptr) return INTEG_NOK;
    // Reaching the end marks the period's branch names as complete, so collectBranchNames can take
    // them from the cache. The counter is not raised here, and readPeriodRows stops on that.
    if (m_rowCounter >= m_header.rowCount) {
        branchListOf(m_period);
        m_branchesComplete[m_period] = true;
        return INTEG_END;
    }
    std::int32_t group = m_period;
    std::int32_t row = m_rowCounter;
    m_store->setPosition(&group, &row);
    // Raised before the read, so a row that fails is not tried again by the next call.
    ++m_rowCounter;
    ZH5::ZH5_rowRecord record{};
    if (!m_store->readRow(&record) || !m_store->checkRow()) {
        report280(text(m_store->lastError()));
        return INTEG_NOK;
    }
    m_rowTime = record.time;
    readStamp(record);
    // Names are added only until the period is marked complete; reading it again then adds
    // nothing.
    if (record.status == BRANCH_TYPE && record.calculationId != nullptr && !branchListOf(m_period))
        m_branchCache[m_period].push_back(record.calculationId);
    notifyViews(m_rowTime, &m_stamp);
    return record.status;
}

void MVC_postProcessH5::notifyViews(double time, INTEG_calculation_stamp* stamp)
{
    if (!views) return;
    try {
        for (auto& entry : *views) {
            if (entry.second != nullptr && entry.second->active()) entry.second->update(time, stamp);
        }
    } catch (...) {
        // A view that throws ends this notification; the row stays read.
    }
}

int MVC_postProcessH5::readPeriodRows()
{
    int status = INTEG_END;
    // A row read raises m_rowCounter in step with calls; at the end of the period it stays behind
    // and the loop stops. With two rows readRow runs three times, the third giving INTEG_END. The
    // counter must be 0 at the start, as selectPeriod leaves it.
    for (int calls = 0; m_rowCounter == calls; ++calls) {
        int unused = 0;
        status = readRow(unused);
        if (status == INTEG_NOK) break;
    }
    return status;
}

void MVC_postProcessH5::readCurrentPeriod()
{
    // After readAllPeriods m_period may lie past the last period; the read then falls back to
    // period 0.
    int period = m_period < m_periodCount ? m_period : 0;
    if (!selectPeriod(period)) return;
    if (views) {
        for (auto& entry : *views) {
            if (entry.second != nullptr && entry.second->active()) entry.second->reserveHistory(m_header.rowCount);
        }
    }
    readPeriodRows();
}

int MVC_postProcessH5::readAllPeriods()
{
    m_stamps.clear();
    collectPeriodLabels();
    int period = firstPeriod() == 1 && m_store != nullptr && !m_store->periodZeroHoldsRows() ? 1 : 0;
    if (!selectPeriod(period)) return IS_CINT;
    if (views) {
        for (auto& entry : *views) {
            if (entry.second != nullptr && entry.second->active()) entry.second->reserveHistory(m_totalRows);
        }
    }
    m_stamps.reserve(static_cast<std::size_t>(std::max(m_totalRows, 0)));
    // A period whose rows, or the header of the next one, could not be read fails the whole
    // read, though later periods are still handed to the views.
    bool failed = false;
    for (;;) {
        const int status = readPeriodRows();
        failed = failed || status == INTEG_NOK;
        // nextPeriod is false both at the end and on an unreadable header. With three periods,
        // m_period 3 means the end was reached and status counts unless an earlier read failed; 2
        // means the header of period 2 failed, which gives INTEG_NOK.
        if (!nextPeriod()) return failed || m_period < m_periodCount ? INTEG_NOK : status;
    }
}

bool MVC_postProcessH5::branchListOf(int period)
{
    if (m_formatVersion >= kInitialPeriodVersion && period == 0) return true;
    // The statement is needed for its side effect: operator[] enters an empty list for a missing
    // period, and collectBranchNames compares the number of lists with the number of listed
    // periods.
    m_branchCache[period];
    return m_branchesComplete[period];
}

void MVC_postProcessH5::collectBranchNames()
{
    if (m_store == nullptr) return;
    const int listed = m_periodCount - firstPeriod();
    bool allComplete = static_cast<int>(m_branchCache.size()) >= listed;
    for (int p = firstPeriod(); allComplete && p < m_periodCount; ++p)
        allComplete = m_branchesComplete.count(p) != 0 && m_branchesComplete[p];
    m_branchNames.clear();
    for (int p = firstPeriod(); p < m_periodCount; ++p) {
        // Periods read completely (also by the row reads) give their names from the cache, so
        // that names read before are listed.
        if (allComplete || branchListOf(p)) {
            const std::vector<std::string>& names = m_branchCache[p];
            m_branchNames.insert(m_branchNames.end(), names.begin(), names.end());
            continue;
        }
        std::vector<std::string>& cache = m_branchCache[p];
        // The scan starts at row 0 again, so names cached by a partial read must go or they would
        // be listed twice.
        cache.clear();
        for (std::int32_t k = 0;; ++k) {
            std::int32_t group = p;
            std::int32_t row = k;
            m_store->setPosition(&group, &row);
            ZH5::ZH5_rowRecord record{};
            // The first row that cannot be read ends the scan without a report, since no row count
            // is used here.
            if (!m_store->readRow(&record)) break;
            if (record.status == BRANCH_TYPE && record.calculationId != nullptr) {
                cache.push_back(record.calculationId);
                m_branchNames.push_back(record.calculationId);
            }
        }
        m_branchesComplete[p] = true;
    }
    // No position was set when all names came from the cache, so there is nothing to restore.
    if (allComplete) return;
    std::int32_t group = m_period;
    std::int32_t row = m_rowCounter;
    m_store->setPosition(&group, &row);
}

std::vector<std::string>& MVC_postProcessH5::branchNames()
{
    collectBranchNames();
    return m_branchNames;
}

void MVC_postProcessH5::collectPeriodLabels()
{
    if (m_store == nullptr) return;
    if (static_cast<int>(m_periodLabels.size()) == m_periodCount - firstPeriod()) return;
    m_periodLabels.clear();
    m_branchNames.clear();
    m_totalRows = 0;
    for (int p = firstPeriod(); p < m_periodCount; ++p) {
        std::int32_t group = p;
        std::int32_t row = 0;
        m_store->setPosition(&group, &row);
        ZH5::ZH5_periodHeader header{};
        if (!m_store->readPeriodHeader(&header)) break;
        // A header without a label adds neither a label nor its rows; the list then stays short
        // and the next call scans again.
        if (header.label != nullptr) {
            m_periodLabels.push_back(header.label);
            m_totalRows += header.rowCount;
        }
    }
    std::int32_t group = m_period;
    std::int32_t row = m_rowCounter;
    m_store->setPosition(&group, &row);
}

std::vector<std::string> MVC_postProcessH5::periodLabels()
{
    collectPeriodLabels();
    return m_periodLabels;
}

std::string MVC_postProcessH5::versionReport()
{
    if (m_identity.size() != IDENTITY_COUNT) m_identity.assign(IDENTITY_COUNT, std::string());
    std::string report = "Experiment: " + m_identity[EXPERIMENT] + " Library: " + m_identity[LIBRARY] +
                         " Component: " + m_identity[COMPONENT] + " Partition: " + m_identity[PARTITION] +
                         "\nUser: " + m_identity[USER] + " Date: ";
    if (!m_identity[DATE].empty()) {
        // A date of "1:2:3:4:5" is shown as "1:2:3 Time: 4:5"; with fewer than four parts the time
        // stays empty.
        const std::vector<std::string> parts = splitAtColons(m_identity[DATE]);
        report += joined(parts, 0, 3) + " Time: " + joined(parts, 3, parts.size());
    }
    report += "\nPlatform: " + m_identity[PLATFORM] + " OS: " + m_identity[SYSTEM] +
              "\nLibrary dependency list: " + m_identity[LIBRARIES] + "\nProgramme and Version: " +
              m_identity[PROGRAMME];
    return report;
}

void MVC_postProcessH5::getId(std::string& library, std::string& component, std::string& partition,
                              std::string& experiment)
{
    // Before the first open m_identity is empty, and the arguments keep the values the caller gave
    // them.
    if (m_identity.size() != IDENTITY_COUNT) return;
    library = m_identity[LIBRARY];
    component = m_identity[COMPONENT];
    partition = m_identity[PARTITION];
    experiment = m_identity[EXPERIMENT];
}
