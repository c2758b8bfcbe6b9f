/*
 * Opens a stored result file, reads periods from it and answers for its variables, as values by
 * name, as a table of rows and columns, or as report files. open picks the store by the file's
 * extension, and readPeriod then attaches a value-history view that the store fills while it
 * reads. The store owns that view, so m_view is only borrowed and must be cleared whenever the
 * store or the view goes. Value reads need open and then readPeriod; before that they find
 * nothing. The extern "C" functions at the end create and destroy readers, and objects of the
 * store module, for outside callers.
 */
#include "reports/RPT_readPostProcess.h"

#include <cmath>
#include <exception>
#include <limits>
#include <memory>

#include "MVC/MVC_symbol_info.h"
#include "core/INTEG_variable.h"
#include "core/TKI_ZH5Helper.h"
#include "core/TKI_files.h"
#include "core/TKI_manager.h"
#include "core/TKI_pathText.h"
#include "kernel/INTEG_calculation_stamp.h"
#include "reports/MVC_postProcessH5.h"
#include "reports/MVC_postProcessPpr.h"
#include "reports/RPT_pprView.h"
#include "reports/RPT_saturated.h"
#include "reports/RPT_stationary.h"
#include "reports/RPT_table.h"

namespace {

const char* const kViewName = "ppr";
const char* const kInvalidRequest = "Invalid model or empty report list.";
const char* const kUnexpectedError = "Unexpected error generating reports.";
const int kReportInfoNumber = 9;

std::string lowerAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The two-character escapes of a report request's separator, in this order.
std::string decodedSeparator(std::string text)
{
    static const struct {
        char letter;
        char character;
    } escapes[] = {{'t', '\t'}, {'n', '\n'}, {'r', '\r'}, {'v', '\v'}, {'f', '\f'}, {'b', '\b'}};
    for (const auto& escape : escapes) {
        const std::string sequence = std::string("\\") + escape.letter;
        // The search resumes after the character put in, so "a\tb", four characters with a
        // backslash, becomes three with a tab. The new control characters cannot form another
        // escape, so decoding a decoded text changes nothing.
        for (std::size_t at = text.find(sequence); at != std::string::npos; at = text.find(sequence, at + 1))
            text.replace(at, 2, 1, escape.character);
    }
    return text;
}

int pointOf(std::uint64_t row)
{
    // A row beyond every int is past the last point.
    return row > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? -1 : static_cast<int>(row);
}

bool isText(const TKI_value& value)
{
    return value.type() == STRING || value.type() == FILEPATH;
}

}  // namespace

RPT_readPostProcess::RPT_readPostProcess(const char* name) : m_name(name != nullptr ? name : "") {}

// A copy takes the name and labels but no store: it starts closed and needs its own open. Sharing
// the pointer would have both destructors delete one store.
RPT_readPostProcess::RPT_readPostProcess(const RPT_readPostProcess& other)
    : ZH5::ZH5_bucket(), m_periodLabels(other.m_periodLabels), m_name(other.m_name)
{
}

RPT_readPostProcess& RPT_readPostProcess::operator=(const RPT_readPostProcess& other)
{
    if (this == &other) return *this;
    // The store held so far goes first, since the assigned reader ends up closed like a copy.
    dropStore();
    m_periodLabels = other.m_periodLabels;
    m_name = other.m_name;
    m_text.clear();
    return *this;
}

RPT_readPostProcess::~RPT_readPostProcess()
{
    dropStore();
}

void RPT_readPostProcess::dropStore()
{
    // The store destroys its views, the value-history view among them.
    delete m_store;
    m_store = nullptr;
    // The view died with the store, and the null pointer is what makes the later reads answer
    // "nothing" instead of touching it.
    m_view = nullptr;
}

void RPT_readPostProcess::setMemoryUsageGoal(std::uint64_t) {}

void RPT_readPostProcess::release()
{
    // Requires a reader made with new, and nothing may use it after this call.
    delete this;
}

std::uint64_t RPT_readPostProcess::rowCount()
{
    return static_cast<std::uint64_t>(getNumberPoints());
}

bool RPT_readPostProcess::cellValue(std::uint64_t row, std::uint64_t column, TKI_value& out)
{
    // Columns count from 1 and rows from 0. The upper bound keeps the cast to int below from
    // changing the number.
    if (column == 0 || column > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
    std::string name;
    if (!getVariableName(static_cast<int>(column), name)) return false;
    // The result of getValue is ignored on purpose of the reset: a valid column without a value
    // still succeeds, with an empty value that the typed reads turn into an empty text or zero.
    out.reset();
    getValue(name, out, pointOf(row));
    return true;
}

bool RPT_readPostProcess::get(std::uint64_t row, std::uint64_t column, const char*& out)
{
    TKI_value value;
    if (!cellValue(row, column, value)) return false;
    // The text is kept in the reader because the local value dies on return. The pointer handed
    // out holds until the next text read, an assignment to the reader or its destruction.
    m_text = isText(value) ? value.stringValue() : std::string();
    out = m_text.c_str();
    return true;
}

bool RPT_readPostProcess::get(std::uint64_t row, std::uint64_t column, double& out)
{
    TKI_value value;
    if (!cellValue(row, column, value)) return false;
    switch (value.type()) {
    case REAL: out = value.realValue(); break;
    case INTEGER: out = value.intValue(); break;
    case BOOLEAN: out = value.boolValue() ? 1.0 : 0.0; break;
    default: out = 0.0; break;
    }
    return true;
}

template <typename T>
bool RPT_readPostProcess::getInteger(std::uint64_t row, std::uint64_t column, T& out)
{
    TKI_value value;
    if (!cellValue(row, column, value)) return false;
    switch (value.type()) {
    case INTEGER: out = static_cast<T>(value.intValue()); break;
    case BOOLEAN: out = value.boolValue() ? 1 : 0; break;
    // Converting a double outside the range of T with a plain cast is undefined in C++, so REAL
    // values go through the saturating helper.
    case REAL: out = saturatedInteger<T>(value.realValue()); break;
    default: out = 0; break;
    }
    return true;
}

bool RPT_readPostProcess::get(std::uint64_t row, std::uint64_t column, std::uint64_t& out)
{
    return getInteger(row, column, out);
}

bool RPT_readPostProcess::get(std::uint64_t row, std::uint64_t column, std::int64_t& out)
{
    return getInteger(row, column, out);
}

bool RPT_readPostProcess::get(std::uint64_t row, std::uint64_t column, std::uint32_t& out)
{
    return getInteger(row, column, out);
}

bool RPT_readPostProcess::get(std::uint64_t row, std::uint64_t column, std::int32_t& out)
{
    return getInteger(row, column, out);
}

bool RPT_readPostProcess::get(std::uint64_t row, std::uint64_t column, bool& out)
{
    std::int64_t number = 0;
    if (!getInteger(row, column, number)) return false;
    out = number != 0;
    return true;
}

bool RPT_readPostProcess::get(std::uint64_t row, std::uint64_t column, char& out)
{
    TKI_value value;
    if (!cellValue(row, column, value)) return false;
    // A text "OPEN" gives 'O'; an empty text or a number gives the null character.
    out = isText(value) && !value.stringValue().empty() ? value.stringValue()[0] : '\0';
    return true;
}

// The table is read-only: each of these overloads answers true and stores nothing.
bool RPT_readPostProcess::set(std::uint64_t, std::uint64_t, const char*) { return true; }
bool RPT_readPostProcess::set(std::uint64_t, std::uint64_t, double) { return true; }
bool RPT_readPostProcess::set(std::uint64_t, std::uint64_t, std::uint64_t) { return true; }
bool RPT_readPostProcess::set(std::uint64_t, std::uint64_t, std::int64_t) { return true; }
bool RPT_readPostProcess::set(std::uint64_t, std::uint64_t, std::uint32_t) { return true; }
bool RPT_readPostProcess::set(std::uint64_t, std::uint64_t, std::int32_t) { return true; }
bool RPT_readPostProcess::set(std::uint64_t, std::uint64_t, bool) { return true; }
bool RPT_readPostProcess::set(std::uint64_t, std::uint64_t, char) { return true; }

bool RPT_readPostProcess::open(const char* path)
{
    if (path == nullptr) return false;
    try {
        std::string given = path;
        normalizePathSeparators(given);
        const std::string lower = lowerAscii(given);
        // The previous store is dropped before the extension is looked at, so an unknown extension
        // or a failed open leaves the reader closed. Only a null path returns early enough to keep
        // it. The cached labels belong to the old store and go with it.
        dropStore();
        m_periodLabels.clear();
        std::unique_ptr<MVC_postProcess> store;
        if (endsWith(lower, ".h5"))
            store = std::make_unique<MVC_postProcessH5>(m_name.c_str());
        else if (endsWith(lower, ".ppr"))
            store = std::make_unique<MVC_postProcessPpr>(m_name.c_str());
        else
            return false;
        // A store that could not be opened is discarded with whatever it had read.
        if (!store->open(given)) return false;
        const std::size_t slash = given.rfind('/');
        std::string folder;
        // For "runs/a.h5" the folder is "runs". For "a.h5" and "/a.h5" it stays empty, as no slash
        // is found or it stands at position 0.
        if (slash != std::string::npos && slash >= 1) folder = given.substr(0, slash);
        // Only a folder that is "postprocess" as a whole, in any letter case, is cleared;
        // "runs/postprocess" is kept.
        if (lowerAscii(folder) == "postprocess") folder.clear();
        if (TKI_manager* manager = store->manager()) manager->errors_setDestinationPath(folder.c_str());
        // Until here the smart pointer owns the store, so a failure or exception on the way
        // deletes it; from here dropStore does.
        m_store = store.release();
        return true;
    } catch (...) {
        dropStore();
        return false;
    }
}

bool RPT_readPostProcess::readPeriod(int period, const char* variableList)
{
    if (m_store == nullptr) return false;
    // The new view has the same name, and the store would not take it while the old one is
    // attached. m_view is cleared at once because every early return below would otherwise leave
    // it pointing at a deleted view.
    m_store->deleteView(kViewName);
    m_view = nullptr;
    auto* view = new RPT_pprView(m_store, variableList);
    // The view attaches itself in its constructor. When the store does not answer with it, it has
    // no owner and must be deleted here.
    if (m_store->findView(kViewName) != view) {
        delete view;
        return false;
    }
    m_view = view;
    int unused = 0;
    // -2 reads one row of period 0, -1 reads all periods, and any other number selects that period
    // and reads it. When the selection fails, the new view stays attached with no points read.
    if (period == -2) {
        int first = 0;
        if (!m_store->selectPeriod(first)) return false;
        m_store->readRow(unused);
    } else if (period == -1) {
        m_store->readAllPeriods();
    } else {
        if (!m_store->selectPeriod(period)) return false;
        m_store->readCurrentPeriod();
    }
    return true;
}

std::vector<std::string> RPT_readPostProcess::periodLabels()
{
    if (m_store == nullptr) return {};
    // Fetched once and kept until the next open. An empty answer is not remembered as such, so it
    // is asked for again.
    if (m_periodLabels.empty()) m_periodLabels = m_store->periodLabels();
    return m_periodLabels;
}

std::vector<std::string>& RPT_readPostProcess::branchesNames()
{
    // The result is a reference, so without a store the reader needs a list of its own to refer
    // to.
    return m_store != nullptr ? m_store->branchNames() : m_noBranches;
}

bool RPT_readPostProcess::existsVariable(const std::string& name)
{
    // Asking has an effect: a name the model knows but the view lacked becomes an entry. If that
    // happens after ten points were read, its history starts empty, and getValue at point 3 then
    // gives the symbol's current value, not a past one.
    return m_view != nullptr && m_view->findVariable(name) != nullptr;
}

void RPT_readPostProcess::createReport(const std::string& fileName, const std::string& variableList)
{
    if (m_store == nullptr) return;
    auto* view = new RPT_table(m_store, fileName.c_str(), variableList.c_str(), false, -1, true, true, nullptr,
                               false, true);
    // An attached table stays with the store and takes part in its later reads; one refused
    // because the name is in use is deleted here.
    if (m_store->findView(fileName) != view) delete view;
}

bool RPT_readPostProcess::createReports(std::vector<RPT_reportList>& requests, std::string folder,
                                        std::string* errorText)
{
    if (m_store == nullptr || requests.empty()) {
        if (errorText != nullptr) *errorText = kInvalidRequest;
        return false;
    }
    bool result = true;
    // The file of each request, with whether its view was attached to the store.
    std::vector<std::pair<std::string, bool>> files;
    // The value-history view keeps the points it holds: it sits this read out.
    const bool historyActive = m_view != nullptr && m_view->active();
    // Left active, the view would get every period appended again behind the points it already
    // has. The earlier state is put back at the end, also after an exception in the read.
    if (m_view != nullptr) m_view->setActive(false);
    try {
        for (RPT_reportList& request : requests) {
            std::string fileName = request.fileName;
            normalizePathSeparators(fileName);
            // The folder is applied only if it exists and the request names no directory of its
            // own: "out" and "r1" give "out/r1", then "out/r1.rpt" below. A name with a dot, such
            // as "r1.v2", gets no extension.
            if (!folder.empty() && directoryExists(folder) && pathDirectory(fileName).empty()) {
                std::string prefix = folder + "/";
                normalizePathSeparators(prefix);
                fileName = prefix + fileName;
            }
            if (pathFileName(fileName).find('.') == std::string::npos) fileName += ".rpt";
            // The decoded text replaces the one in the caller's request, so passing the same list
            // again is harmless.
            request.separator = decodedSeparator(request.separator);
            MVC_reportingFormats* view = nullptr;
            if (request.table)
                view = new RPT_table(m_store, fileName.c_str(), request.variableList.c_str(), false, request.digits,
                                     request.writeVersionInfo, true, request.separator.c_str(), request.secondFlag,
                                     true);
            else
                view = new RPT_stationary(m_store, fileName.c_str(), request.variableList.c_str(), false,
                                          request.digits, request.writeVersionInfo, true, request.secondFlag);
            const bool attached = m_store->findView(fileName) == view;
            files.emplace_back(fileName, attached);
            if (!attached) {
                // A second request for one file: the first one's view writes it.
                delete view;
                result = false;
            } else if (!view->isOk()) {
                result = false;
                // The unusable report sits out the read but stays attached, so the loop at the end
                // still finds it, marks it NOK and deletes it.
                m_store->setReportActive(fileName, false);
            }
        }
        // Reports that miss a stored row are no success, though what was read stays written.
        if (m_store->readAllPeriods() == INTEG_NOK) result = false;
    } catch (const std::exception& error) {
        if (errorText != nullptr) *errorText = error.what();
        result = false;
    } catch (...) {
        if (errorText != nullptr) *errorText = kUnexpectedError;
        result = false;
    }
    for (const auto& file : files) {
        auto* view = dynamic_cast<MVC_reportingFormats*>(m_store->findView(file.first));
        // A refused request is unusable even if its file exists, because another view wrote that
        // file.
        const bool usable = file.second && (view == nullptr || view->isOk());
        // A missing file makes the result false, but only an unusable view adds its name to the
        // error text.
        result = result && fileExists(file.first) && usable;
        if (!usable && errorText != nullptr) *errorText += "\n" + file.first + " NOK";
        // Under a refused name the store holds somebody else's view, which must not be deleted on
        // this request's behalf.
        if (file.second) m_store->deleteView(file.first);
    }
    if (m_view != nullptr) m_view->setActive(historyActive);
    return result;
}

int RPT_readPostProcess::getNumberPoints()
{
    return m_view != nullptr ? m_view->numberPoints() : 0;
}

bool RPT_readPostProcess::getValue(const std::string& name, TKI_value& out, const int& point)
{
    return m_view != nullptr && m_view->getValue(name, out, point);
}

bool RPT_readPostProcess::getValueInDoubleFormat(const std::string& name, double& out, const int& point)
{
    return m_view != nullptr && m_view->getValueInDoubleFormat(name, out, point);
}

bool RPT_readPostProcess::getValueHistory(const std::string& name, std::vector<TKI_value>*& out)
{
    return m_view != nullptr && m_view->getValueHistory(name, out);
}

bool RPT_readPostProcess::getAllVarsCurrentValues(std::map<std::string, std::string>& out)
{
    return m_view != nullptr && m_view->getAllVarsCurrentValues(out);
}

void RPT_readPostProcess::stamps(std::vector<INTEG_calculation_stamp>& out)
{
    if (m_store == nullptr) {
        out.clear();
        return;
    }
    out = m_store->stamps();
}

void RPT_readPostProcess::getId(std::string& library, std::string& component, std::string& partition,
                                std::string& experiment)
{
    if (m_store != nullptr) m_store->getId(library, component, partition, experiment);
}

bool RPT_readPostProcess::getVariableCategory(const std::string& name, MDL_var_type& out)
{
    MVC_symbol_info* symbol = m_view != nullptr ? m_view->findVariable(name) : nullptr;
    if (symbol == nullptr) return false;
    out = static_cast<MDL_var_type>(symbol->category());
    return true;
}

bool RPT_readPostProcess::getVariableType(const std::string& name, MDL_e_type& out)
{
    try {
        // Here too the lookup may add an entry to the history view, and without a view, so before
        // readPeriod, no type is known.
        MVC_symbol_info* symbol = m_view != nullptr ? m_view->findVariable(name) : nullptr;
        if (symbol == nullptr) return false;
        out = static_cast<MDL_e_type>(symbol->type());
        return true;
    } catch (...) {
        return false;
    }
}

bool RPT_readPostProcess::getVariableUnits(const std::string& name, std::string& out)
{
    try {
        MVC_symbol_info* symbol = m_view != nullptr ? m_view->findVariable(name) : nullptr;
        if (symbol == nullptr) return false;
        out = symbol->units();
        return true;
    } catch (...) {
        return false;
    }
}

bool RPT_readPostProcess::getVariableName(int index, std::string& out)
{
    int count = 0;
    // getVariables also proves that there is a store, which the next line relies on. With 10, 3
    // and 2 names in the three lists, indexes 1 to 15 are valid.
    if (!getVariables(count) || index <= 0 || index > count) return false;
    out = m_store->getSymbolNameByIndex(index);
    return true;
}

bool RPT_readPostProcess::getVariableProperties(int index, INTEG_variable& out)
{
    return m_store != nullptr && m_store->getVariableProperties(index, out);
}

bool RPT_readPostProcess::getVariableProperties(const std::string& name, INTEG_variable& out)
{
    return m_store != nullptr && m_store->getVariableProperties(name, out);
}

bool RPT_readPostProcess::getVariables(int& count)
{
    if (m_store == nullptr) return false;
    count = static_cast<int>(m_store->varNames.size() + m_store->internalNames.size() + m_store->arrayList.size());
    return true;
}

std::string RPT_readPostProcess::expandFilePath(const std::string& name)
{
    return m_store != nullptr ? m_store->expandFilePath(name) : std::string();
}

bool RPT_readPostProcess::getWksLibs(std::set<std::string>& names)
{
    return m_store != nullptr && m_store->getWksLibs(names);
}

std::string RPT_readPostProcess::versionReport()
{
    return m_store != nullptr ? m_store->versionReport() : std::string();
}

void RPT_readPostProcess::getReportInfo(int& number, std::string& separator)
{
    separator.clear();
    if (m_store != nullptr) {
        if (TKI_manager* manager = m_store->manager()) separator = manager->settings_getSetting("DEFAULT_REPORT_SEPARATOR");
    }
    // A tab stands in when there is no store, no manager or no setting.
    if (separator.empty()) separator = "\t";
    number = kReportInfoNumber;
}

// --- entry points ----------------------------------------------------------------------------

namespace {

// The store module's object of that entry for the argument; null without the module or entry.
void* storeModuleObject(void* argument, void* (TKI_ZH5Helper::*create)(void*))
{
    try {
        std::string reason;
        TKI_ZH5Helper* module = TKI_ZH5Helper::TKI_ZH5Loader::load(reason);
        // The member pointer chooses which object the module creates, so both entry points share
        // the loading and its failure path. The loader's reason is not passed on; the caller sees
        // only null.
        return module != nullptr ? (module->*create)(argument) : nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

extern "C" ZELINT_API void* fctmprc(void* argument)
{
    return storeModuleObject(argument, &TKI_ZH5Helper::createRegisterCounter);
}

extern "C" ZELINT_API void* fctmpbkt(void* argument)
{
    return storeModuleObject(argument, &TKI_ZH5Helper::createTempBucket);
}

extern "C" ZELINT_API RPT_readPostProcess* frdpprc(const char* name)
{
    // Callers reach this through C linkage, so a failed construction becomes null instead of an
    // exception crossing the boundary.
    try {
        return new RPT_readPostProcess(name);
    } catch (...) {
        return nullptr;
    }
}

extern "C" ZELINT_API void frdpprd(RPT_readPostProcess* reader)
{
    try {
        // Deleting null does nothing, so the null of a failed frdpprc may be passed here. The
        // destructor also closes the store and ends its views.
        delete reader;
    } catch (...) {
        // Nothing leaves the entry point.
    }
}
