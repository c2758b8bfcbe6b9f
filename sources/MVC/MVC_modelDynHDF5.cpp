// HDF5 variable files: the one-shot dump that saves them, the reader that restores one stored
// row, and the model's post-process dump view.
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "MVC/MVC_modelDyn.h"
#include "MVC/MVC_stateFiles.h"
#include "core/TKI_ZH5Helper.h"
#include "core/TKI_dates.h"
#include "core/TKI_pathText.h"
#include "core/TKI_value.h"
#include "deckfiles/TKI_deckCardpack.h"
#include "kernel/INTEG_simula.h"
#include "reports/MVC_symbol_info_h5.h"
#include "reports/RPT_dumpH5.h"
#include "solver/INTEG_solver.h"

namespace {

const char* const kLogTag = "DBG1";
const char* const kPostProcessView = "#POST_PROCESS_HDF5_VIEW";
const char* const kFilterList = "$file:h5VarFilter.flt";
// Stored values are restored bit for bit.
const int kRestoreDigits = 17;

// Turns the store module's C strings into std::string, with null read as empty.
std::string text(const char* value)
{
    return value != nullptr ? value : "";
}

// The manager and the symbol entries of one read, released however the read ends.
class t_storeRead {
public:
    ~t_storeRead() { release(); }
    void release()
    {
        // The entries go first because they hold pointers to the manager and to its symbol
        // information. Clearing the manager pointer afterwards makes a second call, such as the
        // one from the destructor, harmless.
        entries.clear();
        if (manager != nullptr) manager->release();
        manager = nullptr;
    }
    std::string lastError() const { return manager != nullptr ? text(manager->lastError()) : std::string(); }

    ZH5::ZH5_manager* manager = nullptr;
    std::vector<std::unique_ptr<MVC_symbol_info_h5>> entries;
};

// The row of a record index: from 0 over the periods in order; negative, the last row of the
// last period; past the end, the first row of the last period. False when a period header
// cannot be read.
bool selectRecordRow(ZH5::ZH5_manager& manager, int periods, int record)
{
    ZH5::ZH5_periodHeader header{};
    std::int32_t row = 0;
    if (record < 0) {
        std::int32_t period = periods - 1;
        // The period has to be selected before its header can be read; only then is the row count
        // known and the last row selectable.
        manager.setPosition(&period, &row);
        if (!manager.readPeriodHeader(&header)) return false;
        row = header.rowCount - 1;
        manager.setPosition(&period, &row);
        return true;
    }
    int left = record;
    for (std::int32_t period = 0; period < periods; ++period) {
        row = 0;
        manager.setPosition(&period, &row);
        if (!manager.readPeriodHeader(&header)) return false;
        if (left < header.rowCount) {
            row = left;
            manager.setPosition(&period, &row);
            return true;
        }
        // What is left becomes an index relative to the start of the next period.
        left -= header.rowCount;
    }
    // Past the end: point 0 of the last period stays selected.
    return true;
}

}  // namespace

// Creates the post-process view at most once: a later call returns at once because postProcessView
// is set. Internal or silent models, a switched-off HDF5 post-process and a model that is not a
// solver get none.
void MVC_modelDyn::createDumpView()
{
    if (owner->internalModel() || owner->silentMode() || !owner->pprH5Programme() || postProcessView != nullptr)
        return;
    auto* solver = dynamic_cast<INTEG_solver*>(this);
    if (solver == nullptr) return;
    auto* view = new RPT_dumpH5(solver, kPostProcessView, kFilterList, false, false);
    // The view is kept only if a lookup by its name finds this very object; otherwise it is
    // deleted and postProcessView stays null.
    if (findView(view->name()) != view) {
        delete view;
        return;
    }
    postProcessView = view;
}

// Saves the listed variables through a temporary dump view that lives only within this call.
void MVC_modelDyn::saveVarsHDF5(const std::string& name, const std::string& variableList)
{
    // Never true on this platform: the toolset tag is compared as the stored files expect.
    if (getPlatformTag() == stateHdf5MissingToolset) {
        owner->runErrReport(stateHdf5Error, stateHdf5Unavailable);
        return;
    }
    std::string path = name;
    normalizePathSeparators(path, true);
    // The extension is added, not swapped: a name with a different extension keeps it and gets the
    // HDF5 one behind it.
    if (stateFileExtension(path) != docuModeDefaultExtension(T_HDF5)) path += docuModeDefaultExtension(T_HDF5);
    auto* solver = dynamic_cast<INTEG_solver*>(this);
    if (solver == nullptr) return;
    std::unique_ptr<RPT_dumpH5> view(new RPT_dumpH5(solver, path.c_str(), variableList.c_str(), true, true));
    // Count and completeness are taken while the view exists. It is then destroyed before the log
    // line, which is written only for a complete dump.
    const int count = view->storedVariableCount();
    const bool stored = view->complete();
    view.reset();
    if (stored) owner->logLine(kLogTag, stateSavedHdf5Text(path, count));
}

// Restores one stored row into the model's variables. Failures are reported through runErrReport
// and give {true, 0}; a finished read gives {false, ok}, with ok the number of variables restored.
// The record index follows selectRecordRow, so a negative one takes the last row.
t_restoreResult MVC_modelDyn::readVarsHDF5(const std::string& name, const std::string& path,
                                           const std::set<std::string>& selection, bool quiet, int record)
{
    int ok = 0;
    int nok = 0;
    int dismissed = 0;
    std::string reason;
    TKI_ZH5Helper* module = TKI_ZH5Helper::TKI_ZH5Loader::load(reason, owner);
    if (module == nullptr) {
        owner->runErrReport(stateHdf5ModuleMissing, reason.c_str(), path.c_str());
        return t_restoreResult{true, 0};
    }
    t_storeRead read;
    std::string file = path;
    // Shared exit for failures once the read has begun. It captures file by reference, so the
    // report names the file in use, even after a deck directory file has replaced the path. The
    // reason arrives as its own string, so releasing the manager first does not lose it.
    auto fail = [&](const std::string& why) {
        read.release();
        owner->runErrReport(stateReadError, stateReadErrorKind, file.c_str(), why.c_str());
        return t_restoreResult{true, 0};
    };
    INTEG_topClass* main = owner->mainModel() != nullptr ? owner->mainModel() : owner;
    if (main->deck) {
        std::string found;
        if (owner->deckDirectoryStateFile(name, path, found)) {
            owner->logLine(kLogTag, stateReadingDeckDirectoryText(found, T_HDF5));
            file = found;
        } else {
            std::string content;
            std::string cardpackReason;
            // Only whether the cardpack holds the state matters here, so the content is wiped
            // straight after the attempt. A failed attempt reports the cardpack's own reason.
            const bool held = readCardpackFile(name, content, cardpackReason);
            wipeDecryptedText(content);
            if (!held) {
                owner->runErrReport(stateReadError, stateReadErrorKind, name.c_str(), cardpackReason.c_str());
                return t_restoreResult{true, 0};
            }
            owner->logLine(kLogTag, stateReadingCardpackText(name, T_HDF5));
            // The store module opens files only: a state held in the cardpack has none.
            return fail(std::string(stateHdf5CannotRead) + stateHdf5NoManager);
        }
    } else {
        owner->logLine(kLogTag, stateReadingFileText(path, T_HDF5));
    }
    bool writing = false;
    bool existing = true;
    read.manager = module->createManager(file.c_str(), &writing, &existing);
    if (read.manager == nullptr) return fail(std::string(stateHdf5CannotRead) + stateHdf5NoManager);
    // The checks stop at the first failure, so lastError is asked before any later step runs.
    if (!read.manager->isOpen() || !read.manager->checkLayout() || !read.manager->loadSymbols() ||
        !read.manager->loadEnumerations())
        return fail(stateHdf5CannotRead + read.lastError());
    const std::int32_t count = read.manager->symbolCount();
    try {
        // A negative count is taken as zero, since the cast would otherwise turn it into a huge
        // size.
        read.entries.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
        for (std::int32_t i = 0; i < count; ++i) {
            read.entries.push_back(std::make_unique<MVC_symbol_info_h5>());
            MVC_symbol_info_h5& entry = *read.entries.back();
            entry.h5Manager = read.manager;
            std::int32_t index = i;
            ZH5::ZH5_symbolInformation* info = nullptr;
            // A symbol without information keeps a null info and is passed over when the values
            // are restored.
            if (read.manager->symbolInformation(&index, &info) && info != nullptr) {
                entry.info = info;
                // Called for its effect, as the result is dropped. It runs before any row is read,
                // and inside the try, so a failed allocation here also ends in the memory report.
                info->valueCell();
            }
        }
    } catch (const std::bad_alloc&) {
        return fail(stateHdf5NoMemory);
    }
    ZH5::ZH5_headerRecord information{};
    // The order matters: the file header supplies the period count, which selectRecordRow needs to
    // set the position that readRow then reads from.
    if (!read.manager->readFileInformation(&information)) return fail(read.lastError());
    if (!selectRecordRow(*read.manager, information.periodCount, record)) return fail(read.lastError());
    ZH5::ZH5_rowRecord row{};
    if (!read.manager->readRow(&row) || !read.manager->checkRow()) return fail(read.lastError());
    for (const std::unique_ptr<MVC_symbol_info_h5>& entry : read.entries) {
        if (entry->info == nullptr) continue;
        std::string variable = entry->name();
        // Values travel as text; 17 significant digits are enough for a double to read back
        // unchanged.
        const std::string value = entry->value().inStringFormat(kRestoreDigits, true, false);
        // Each call updates one set of running counters, which the summary line below reports.
        restoreVariable(variable, selection, value, ok, nok, dismissed, quiet);
    }
    read.release();
    owner->logLine(kLogTag, stateReadSummaryText(ok, nok, dismissed, T_HDF5));
    return t_restoreResult{false, ok};
}
