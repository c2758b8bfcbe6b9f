// The experiment's run-time switches: the programme flags, the report separator, the severities
// of the three kinds of checked events and the three configuration switches, read from the
// experiment-settings defaults, the manager's settings and the experiment's settings file.
#include <string>

#include "core/TKI_enumNames.h"
#include "core/TKI_manager.h"
#include "core/TKI_pathText.h"
#include "core/TKI_utf8.h"
#include "kernel/INTEG_simula.h"
#include "xml/TKI_settingsExpFile.h"
#include "xml/TKI_xmlSettings.h"

namespace {

// Layers the settings sources in one table, the later ones winning, and then passes the merged
// values to the model's setters. readFlagsFromConfig drives this and asks experimentSettingsPath
// where the experiment's own file lies. The severities and configuration switches end up in plain
// members, which the eGet and eSet pairs read and write by kind.
const char* const kTrace = "ACTIVE_TRACE";
const char* const kLog = "ACTIVE_LOG";
const char* const kWarn = "ACTIVE_WARN";
const char* const kPostProcess = "ACTIVE_PPR_H5";
const char* const kSeparator = "DEFAULT_REPORT_SEPARATOR";
const char* const kBadOperation = "SETTING_SIM_DETECT_BAD_OPERATION_REFRESH_TIME";
const char* const kBadOperationAnyTime = "SETTING_SIM_DETECT_BAD_OPERATION_ANY_TIME";
const char* const kNanInf = "SETTING_SIM_DETECT_NAN_INF";
const char* const kRangeViolation = "SETTING_SIM_DETECT_RANGE_VIOLATION";
const char* const kForceStopCint = "SETTING_SIM_FORCE_STOP_CINT";
// The twelve keys, in the order they are read; the two last have no effect here.
const char* const kKeys[] = {kTrace,         kLog,          kWarn,
                             kPostProcess,   kSeparator,    kBadOperation,
                             kBadOperationAnyTime, kNanInf, kRangeViolation,
                             kForceStopCint, "ACTIVE_OPTIMISE_CODE", "LOCAL_EXPERIMENTS_PATH"};

const char* const kPartitionLinks = "_PARTITION_LINKS";
const char* const kMiscExperiments = "_+l+i+b+r+a+r+y_+m+i+s+c.experiments";
const char* const kSettingsExtension = ".exs.xml";

std::string text(const char* value)
{
    // Constructing a std::string from a null pointer is undefined, so null becomes the empty
    // string.
    return value != nullptr ? value : "";
}

bool isTrue(const std::string& value)
{
    // Case does not matter, but any other text, such as "1", "YES" or an empty value, counts as
    // false.
    return utf8ToUpper(value) == "TRUE";
}

// Every two-character backslash-t becomes one TAB.
std::string withTabs(const std::string& separator)
{
    std::string out;
    for (std::size_t i = 0; i < separator.size(); ++i) {
        // The bound is tested before looking ahead, so a backslash at the very end is copied as it
        // is.
        if (separator[i] == '\\' && i + 1 < separator.size() && separator[i + 1] == 't') {
            out += '\t';
            // Skips the t as well, so the four characters a, backslash, t, b become the three
            // characters a, TAB, b.
            ++i;
        } else {
            out += separator[i];
        }
    }
    return out;
}

}  // namespace

std::string INTEG_simula::experimentSettingsPath()
{
    TKI_manager* settings = manager();
    const std::string library =
        settings != nullptr ? settings->settings_libraryPath(text(infoLibraryName(false))) : "";
    const std::string file = text(experimentFile);
    if (partitionNameFull != nullptr) {
        // For this component the folder comes from the partition's own name, escaped, instead of
        // from the experiment's library.
        const std::string folder = text(componentName) == kPartitionLinks
                                       ? escapeUpperCase(text(partitionName))
                                       : text(experimentLibrary);
        // The file name serves twice, as folder and as file: library L, folder F, component C and
        // file e give L/experiments/F/C/e/e.exs.xml.
        return library + "/experiments/" + folder + "/" + text(experimentComponent) + "/" + file +
               "/" + file + kSettingsExtension;
    }
    if (experimentFile != nullptr)
        return library + "/experiments/" + kMiscExperiments + "/" + file + "/" + file +
               kSettingsExtension;
    // With neither a partition nor an experiment file there is no path; readFlagsFromConfig takes
    // the empty result as nothing to read.
    return std::string();
}

void INTEG_simula::readFlagsFromConfig()
{
    INTEG_topClass* main = mainModel() != nullptr ? mainModel() : this;
    // For a deck nothing is read or set, so the switches keep the values they already have.
    if (main->deck) return;

    // The defaults, then what the manager's settings set (an absent setting reads as empty and
    // leaves the default), then the experiment's own file when it can be read.
    TKI_settingsExpFile table;
    table.init();
    if (TKI_manager* settings = manager()) {
        for (const char* key : kKeys) {
            std::string value = settings->settings_getSetting(key);
            if (value.empty()) continue;
            // The separator must keep its case: in upper case its backslash-t would become
            // backslash-T, which withTabs does not turn into a TAB.
            if (key != kSeparator) value = utf8ToUpper(value);
            table.setSetting(key, value, true);
        }
    }
    const std::string path = experimentSettingsPath();
    if (!path.empty()) {
        // The file is read into a copy that replaces the table only on success, so a read that
        // fails halfway cannot leave a mix of old and new values. The error text is dropped and
        // the run goes on with the earlier settings.
        TKI_settingsExpFile fromFile = table;
        std::string errors;
        if (readSimulationSettings(path, fromFile, errors)) table = fromFile;
    }
    auto value = [&table](const char* key) {
        std::string found;
        table.getSetting(key, found);
        return found;
    };

    setTraceProgramme(isTrue(value(kTrace)));
    setLogProgramme(isTrue(value(kLog)));
    setWarnProgramme(isTrue(value(kWarn)));
    setPprProgramme(isTrue(value(kPostProcess)));
    // Tabs are converted after merging, so a separator from any of the sources gets the same
    // treatment.
    setDefaultReportSeparator(withTabs(value(kSeparator)));

    const struct {
        int kind;
        const char* key;
    } severities[] = {{ERR_BAD_OPER, kBadOperation},
                      {ERR_NAN_INF, kNanInf},
                      {ERR_RANGE_VIOLATION, kRangeViolation}};
    for (const auto& entry : severities) {
        const int severity = severityFromName(utf8ToUpper(value(entry.key)));
        // A name that yields zero or less leaves the current action as it was.
        if (severity > 0) eSetErrorAction(entry.kind, severity);
    }
    eSetConfig(CFG_FORCE_STOP_CINT, isTrue(value(kForceStopCint)));
    eSetConfig(CFG_ALL_BAD_OPER, isTrue(value(kBadOperationAnyTime)));
    // The warning key does double duty: it switches the programme's warnings above and the
    // checking of assertions here.
    eSetConfig(CFG_CHECK_ASSERTIONS, isTrue(value(kWarn)));
}

int INTEG_simula::eGetErrorAction(int kind)
{
    switch (kind) {
    case ERR_BAD_OPER:
        return badOperAction;
    case ERR_NAN_INF:
        return nanInfAction;
    case ERR_RANGE_VIOLATION:
        return rangeAction;
    default:
        // An unknown kind gives 0 rather than an error.
        return 0;
    }
}

void INTEG_simula::eSetErrorAction(int kind, int severity)
{
    // A severity outside the range is ignored without a report, as is an unknown kind below, so
    // the stored action does not change.
    if (severity < SEV_DISABLE || severity > SEV_FATAL) return;
    switch (kind) {
    case ERR_BAD_OPER:
        badOperAction = severity;
        break;
    case ERR_NAN_INF:
        nanInfAction = severity;
        break;
    case ERR_RANGE_VIOLATION:
        rangeAction = severity;
        break;
    default:
        break;
    }
}

bool INTEG_simula::eGetConfig(int which)
{
    switch (which) {
    case CFG_FORCE_STOP_CINT:
        return forceStopCint;
    case CFG_ALL_BAD_OPER:
        return allBadOper;
    case CFG_CHECK_ASSERTIONS:
        return checkAssertions;
    default:
        // An unknown switch reads as false, and eSetConfig ignores it, so a wrong number passes
        // unnoticed in both directions.
        return false;
    }
}

void INTEG_simula::eSetConfig(int which, bool value)
{
    switch (which) {
    case CFG_FORCE_STOP_CINT:
        forceStopCint = value;
        break;
    case CFG_ALL_BAD_OPER:
        allBadOper = value;
        break;
    case CFG_CHECK_ASSERTIONS:
        checkAssertions = value;
        break;
    default:
        break;
    }
}
