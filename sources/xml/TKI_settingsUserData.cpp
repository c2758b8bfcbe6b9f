// The per-user folders of an installation: <app data>/<product>/<installation key>/ with its
// "config" and "scripts" folders, and the user's copy of the map configuration.
#include "xml/TKI_settings.h"

#include "core/TKI_appDataFolder.h"
#include "core/TKI_files.h"
#include "core/TKI_manager.h"
#include "core/TKI_pathText.h"
#include "core/TKI_productIdentity.h"
#include "core/TKI_utf8.h"

namespace {

const char* const kConfigFolderName = "config";
const char* const kScriptsFolderName = "scripts";
const char* const kMapConfigFileName = "map_config.cnf.xml";
const char* const kUserDataFolderSetting = "USER_DATA_FOLDER";

// The installation directory with '/' separators, one trailing '/' removed, every '/' written
// as '#' and every ':' dropped: "D:\Programs\Sim" gives "D#Programs#Sim".
std::string installationKey(std::string dir)
{
    normalizePathSeparators(dir, true);
    if (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    std::string key;
    key.reserve(dir.size());
    for (char c : dir) {
        if (c == '/')
            key += '#';
        else if (c != ':')
            key += c;
    }
    return key;
}

// A subfolder of the user data folder, created when missing.
bool userDataSubfolder(TKI_settings& settings, const char* name, std::string& folder)
{
    if (!settings.getUserAppDataFolder(folder)) {
        folder.clear();
        return false;
    }
    folder += '/';
    folder += name;
    folder += '/';
    normalizePathSeparators(folder, true);
    if (!createDirectoryPath(folder)) {
        folder.clear();
        return false;
    }
    return true;
}

// The folder a "USER_DATA_FOLDER" value names: "" for any spelling of FALSE, else the value
// with '/' separators.
std::string userDataFolderFromSetting(std::string value)
{
    if (utf8ToUpper(value) == "FALSE")
        return std::string();
    normalizePathSeparators(value, true);
    return value;
}

}  // namespace

bool TKI_settings::getUserAppDataFolder(std::string& folder)
{
    if (!userDataFolder.empty() && directoryExists(userDataFolder)) {
        if (!endsWithPathSeparator(userDataFolder)) {
            normalizePathSeparators(userDataFolder, true);
            userDataFolder += '/';
        }
        folder = userDataFolder;
        return true;
    }

    folder.clear();
    userDataFolder.clear();
    std::string appData;
    const bool haveAppData = getAppDataFolder(appData);
    // Without a manager there is no installation to key the folder on; the cache stays empty so
    // that a bare application-data folder is never taken for the user data folder.
    if (manager == nullptr)
        return false;

    try {
        const std::string installDir = TKI_manager::installationDir(manager);
        if (!haveAppData || installDir.empty() || !directoryExists(installDir))
            return false;
        const std::string key = installationKey(installDir);
        if (key.empty())
            return false;

        std::string productFolder = appData + "/" + getProductName() + "/";
        normalizePathSeparators(productFolder, true);
        if (!createDirectoryPath(productFolder))
            return false;
        const std::string installFolder = productFolder + key + "/";
        if (!createDirectoryPath(installFolder))
            return false;

        userDataFolder = installFolder;
        folder = userDataFolder;
        return true;
    } catch (...) {
        userDataFolder.clear();
        folder.clear();
        return false;
    }
}

bool TKI_settings::getConfigFolder(std::string& folder)
{
    return userDataSubfolder(*this, kConfigFolderName, folder);
}

bool TKI_settings::getScriptsFolder(std::string& folder)
{
    return userDataSubfolder(*this, kScriptsFolderName, folder);
}

bool TKI_settings::checkMapConfigFile()
{
    if (manager == nullptr)
        return false;
    std::string configFolder;
    if (!getConfigFolder(configFolder))
        return false;
    const std::string userCopy = configFolder + kMapConfigFileName;
    // The user's copy may have been edited: it is never replaced.
    if (fileExists(userCopy))
        return false;

    std::string installCopy = TKI_manager::installationDir(manager) + "/" + kConfigFolderName +
                              "/" + kMapConfigFileName;
    normalizePathSeparators(installCopy, true);
    if (!fileExists(installCopy))
        return false;
    // copyFile prints its own message when a file cannot be opened.
    return copyFile(installCopy, userCopy);
}

std::string TKI_settings::chosenUserDataFolder()
{
    return userDataFolderFromSetting(getSetting(kUserDataFolderSetting));
}

std::string getUserDataFolder(TKI_manager* manager)
{
    if (manager == nullptr || manager->settings() == nullptr)
        return std::string();
    return manager->settings()->chosenUserDataFolder();
}
