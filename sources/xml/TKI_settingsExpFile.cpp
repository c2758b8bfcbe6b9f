/*
 * Keeps the experiment settings in one map of texts. init feeds the constant table through
 * setSetting with overwrite off, so values set earlier survive it and a second run changes
 * nothing. getSetting and copyTo only read the map; without init they see just what callers have
 * put there.
 */
#include "xml/TKI_settingsExpFile.h"

namespace {

struct DefaultSetting {
    const char* key;
    const char* value;
};

// The built-in defaults, in the order init adds them. The report separator is the two
// characters backslash and t; the experiment start-up turns them into a tab.
const DefaultSetting kDefaults[] = {
    {"ACTIVE_OPTIMISE_CODE", "FALSE"},
    {"ACTIVE_WARN", "TRUE"},
    {"ACTIVE_TRACE", "TRUE"},
    {"ACTIVE_LOG", "FALSE"},
    {"ACTIVE_PPR_H5", "FALSE"},
    {"LOCAL_EXPERIMENTS_PATH", ""},
    {"DEFAULT_REPORT_SEPARATOR", "\\t"},
    {"SETTING_SIM_DETECT_BAD_OPERATION_REFRESH_TIME", "SEV_NONE"},
    {"SETTING_SIM_DETECT_BAD_OPERATION_ANY_TIME", "FALSE"},
    {"SETTING_SIM_DETECT_NAN_INF", "SEV_NONE"},
    {"SETTING_SIM_DETECT_RANGE_VIOLATION", "SEV_WARNING"},
    {"SETTING_SIM_FORCE_STOP_CINT", "TRUE"},
};

}  // namespace

bool TKI_settingsExpFile::init()
{
    for (const DefaultSetting& entry : kDefaults) {
        setSetting(entry.key, entry.value, false);
    }
    return true;
}

bool TKI_settingsExpFile::setSetting(const std::string& key, const std::string& value,
                                     bool overwrite)
{
    // emplace leaves a present entry alone and returns an iterator to it, so one lookup serves
    // both the insertion and the overwrite.
    const auto inserted = settings.emplace(key, value);
    if (!inserted.second && overwrite) {
        inserted.first->second = value;
    }
    return true;
}

bool TKI_settingsExpFile::getSetting(const std::string& key, std::string& value) const
{
    const auto found = settings.find(key);
    if (found == settings.end()) {
        return false;
    }
    value = found->second;
    return true;
}

bool TKI_settingsExpFile::copyTo(std::map<std::string, std::string>* target,
                                 bool overwrite) const
{
    if (target == nullptr) {
        return false;
    }
    // A copy onto itself has nothing to change, and returning here keeps the loop from writing to
    // the map it is walking.
    if (target == &settings) {
        return true;
    }
    for (const auto& entry : settings) {
        const auto inserted = target->emplace(entry.first, entry.second);
        if (!inserted.second && overwrite) {
            inserted.first->second = entry.second;
        }
    }
    return true;
}
