/*
 * Takes the first of three environment variables that holds text; only HOME gets a suffix, so
 * HOME=/root gives /root/.config.
 */
#include "core/TKI_appDataFolder.h"

#include "core/TKI_files.h"

bool getAppDataFolder(std::string& folder)
{
    folder.clear();
    if (getEnvVar("APPDATA", folder) && !folder.empty())
        return true;
    if (getEnvVar("XDG_CONFIG_HOME", folder) && !folder.empty())
        return true;
    if (getEnvVar("HOME", folder) && !folder.empty()) {
        folder += "/.config";
        return true;
    }
    folder.clear();
    return false;
}
