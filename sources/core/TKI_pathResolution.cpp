/*
 * Turns a requested file name into a completed path and remembers the answer. resolveFilePath
 * normalises the name, looks in resolvedPathCache and, on a miss, expands a leading variable or
 * library, puts the base folder before a relative result, adds the extension and, for a deck in
 * run mode 5, the runtime library's folder. expandPathVariables does the expansion and asks
 * libraryFolderByName about '@' names; each of the two has a cache of its own beneath the first.
 * Only successes are cached, so a name that failed is tried afresh next time.
 */
#include "core/TKI_pathResolution.h"

#include <utility>

#include "core/TKI_files.h"
#include "core/TKI_manager.h"
#include "core/TKI_pathText.h"
#include "core/TKI_stringUtils.h"
#include "core/TKI_utf8.h"
#include "xml/TKI_settings.h"

std::map<t_resolvedPathKey, std::string> resolvedPathCache;

namespace {

const char* const kSystemLibsFolder = "SYSTEM_LIBS";
const char* const kSystemModelLibrary = "SYSTEM_MDL_LIB";
const char* const kSystemExperimentLibrary = "SYSTEM_EXP_LIB";
const char* const kExperimentsFolder = "experiments";
const char* const kSeparator = "/";
const char* const kUnknownVariablePrefix = "ERROR when trying to expand %";
const char* const kUnknownVariableSuffix = "%. Environment variable not found";
const char* const kNoModuleFolder =
    "ERROR when trying to find the folder of the runtime library for ";

TKI_settings* settingsOf(TKI_manager* manager)
{
    // A null manager gives null settings, which the callers treat as a workspace without variables
    // or libraries.
    return manager != nullptr ? manager->settings() : nullptr;
}

std::string forwardSlashes(std::string text)
{
    return replaceChar(std::move(text), '\\', '/');
}

// The value of the variable between '%' signs: the active workspace's variable, else the cached
// expansion, else the first entry of the environment variable (cached then).
bool pathVariableValue(TKI_manager* manager, const std::string& variable, std::string& value)
{
    TKI_settings* settings = settingsOf(manager);
    // A workspace variable wins over the cache and is not stored there, so it is asked for again
    // on each expansion; it is also not cut at ';'.
    if (settings != nullptr && settings->environmentVar(variable, value))
        return true;

    // The '%' signs stay in the key because library folders share this map under '@' keys.
    const std::string key = "%" + variable + "%";
    const auto cached = pathVariableCache.find(key);
    if (cached != pathVariableCache.end()) {
        value = cached->second;
        return true;
    }

    if (!getEnvVar(variable, value))
        return false;
    // A list of folders stands for its first entry.
    const std::size_t listEnd = value.find(';');
    // In "C:\a;D:\b" the ';' is at index 4, which leaves "C:\a", cached as "C:/a".
    if (listEnd != std::string::npos)
        value.erase(listEnd);
    value = forwardSlashes(value);
    pathVariableCache.emplace(key, value);
    return true;
}

}  // namespace

bool expandPathVariables(TKI_manager* manager, const std::string& name, std::string& expanded,
                         std::string& error)
{
    // Set before anything can fail, because expandPathWithExtension ignores a failure and goes on
    // with this text.
    expanded = forwardSlashes(name);
    if (!name.empty() && name[0] != '@' && name[0] != '%')
        return true;

    // "@library@rest": the folder of the library, or the rest without its separator when the
    // library is unknown.
    const std::size_t firstAt = name.find('@');
    const std::size_t secondAt =
        firstAt == std::string::npos ? std::string::npos : name.find('@', firstAt + 1);
    if (secondAt != std::string::npos) {
        const std::string library = name.substr(firstAt + 1, secondAt - firstAt - 1);
        const std::string rest = name.substr(secondAt + 1);
        // The key is in lower case, so spellings that differ only in case share an entry, while
        // the lookup below gets the name as written.
        const std::string key = "@" + utf8ToLower(library) + "@";
        const auto cached = pathVariableCache.find(key);
        if (cached != pathVariableCache.end()) {
            expanded = cached->second + rest;
            return true;
        }
        std::string folder;
        if (libraryFolderByName(manager, library, folder)) {
            folder = forwardSlashes(folder);
            pathVariableCache.emplace(key, folder);
            expanded = folder + rest;
        } else {
            // "@Nope@/m.mdl" becomes "m.mdl", and a rest of one character or none becomes empty.
            // Nothing is cached here, so a library that becomes known later is still found.
            expanded = rest.size() > 1 ? rest.substr(1) : std::string();
        }
        return true;
    }

    // "%variable%rest", between the first and the last '%'.
    const std::size_t firstPercent = name.find('%');
    const std::size_t lastPercent = name.rfind('%');
    if (firstPercent == std::string::npos || firstPercent == lastPercent)
        return true;
    // "%ROOT%/a.txt" has its signs at 0 and 5, so the variable is the 4 characters "ROOT" and
    // "/a.txt" is put after its value.
    const std::string variable = name.substr(firstPercent + 1, lastPercent - firstPercent - 1);
    std::string value;
    if (!pathVariableValue(manager, variable, value)) {
        error = kUnknownVariablePrefix + variable + kUnknownVariableSuffix;
        return false;
    }
    expanded = forwardSlashes(value + name.substr(lastPercent + 1));
    return true;
}

bool libraryFolderByName(TKI_manager* manager, const std::string& library, std::string& folder)
{
    const auto cached = libraryFolderCache.find(library);
    // An empty cached folder counts as a miss and is looked up again.
    if (cached != libraryFolderCache.end() && !cached->second.empty()) {
        folder = cached->second;
        return true;
    }

    TKI_settings* settings = settingsOf(manager);
    if (library == kSystemModelLibrary || library == kSystemExperimentLibrary) {
        std::string userData;
        if (settings != nullptr)
            settings->getUserAppDataFolder(userData);
        folder = userData + kSeparator + kSystemLibsFolder + kSeparator + library;
    } else {
        folder = settings != nullptr ? settings->libraryPath(library) : std::string();
        if (folder.empty())
            return false;
    }

    if (endsWithPathSeparator(folder))
        folder.pop_back();
    normalizePathSeparators(folder, true);
    libraryFolderCache.emplace(library, folder);
    return true;
}

bool resolveFilePath(TKI_manager* manager, int runMode, const std::string& name,
                     std::string& resolved, std::string& error, const std::string& baseFolder,
                     const std::string& defaultExtension)
{
    t_resolvedPathKey key;
    key.name = name;
    // Normalised before it enters the key, so "a\b" and "a/b" share one cached answer.
    normalizePathSeparators(key.name, true);
    key.baseFolder = baseFolder;
    key.extension = defaultExtension;
    key.runMode = runMode;
    key.deck = manager != nullptr && manager->isDeck();

    const auto cached = resolvedPathCache.find(key);
    if (cached != resolvedPathCache.end()) {
        resolved = cached->second;
        return true;
    }

    if (!expandPathVariables(manager, key.name, resolved, error))
        return false;

    if (!isAbsolutePath(resolved) && !baseFolder.empty()) {
        // Only '/' is tested; a base ending in '\' gets a second separator, which the normalising
        // below collapses.
        if (endsWithIgnoreCase(baseFolder, kSeparator))
            resolved = baseFolder + resolved;
        else
            resolved = baseFolder + kSeparator + resolved;
    }
    // With the extension ".sim", "run" becomes "run.sim" and "RUN.SIM" stays as it is.
    if (!defaultExtension.empty())
        resolved = expandPathWithExtension(manager, resolved.c_str(), defaultExtension.c_str());
    normalizePathSeparators(resolved, true);

    // Inside a co-simulation instance the working folder is the host's: relative names are taken
    // next to the runtime library.
    if (key.deck && runMode == TKI_RUN_MODE_FMI && !isAbsolutePath(resolved)) {
        std::string moduleFolder;
        if (!getRuntimeModuleFolder(moduleFolder)) {
            // The message needs the completed name, so it is built before resolved falls back to
            // the requested one.
            error = kNoModuleFolder + resolved;
            resolved = key.name;
            return false;
        }
        resolved = moduleFolder + kSeparator + resolved;
        normalizePathSeparators(resolved, true);
    }

    resolvedPathCache.emplace(std::move(key), resolved);
    return true;
}

std::string expandPathWithExtension(TKI_manager* manager, const char* name, const char* extension)
{
    std::string result;
    std::string ignoredError;
    expandPathVariables(manager, name != nullptr ? name : "", result, ignoredError);
    if (extension == nullptr)
        return result;
    if (!endsWithIgnoreCase(result, extension))
        result += extension;
    return result;
}

// With the library in "D:/lib", component "Tank", partition "A" and experiment "run1" give
// "D:/lib/experiments/+tank.+a/run1/". An unknown library leaves the front empty, so the result
// then starts at "/experiments/".
std::string experimentFolderPath(TKI_manager* manager, const std::string& library,
                                 const std::string& component, const std::string& partition,
                                 const std::string& experiment)
{
    std::string result;
    if (!libraryFolderByName(manager, library, result))
        result.clear();
    result += std::string(kSeparator) + kExperimentsFolder + kSeparator +
              escapeUpperCase(component) + "." + escapeUpperCase(partition) + kSeparator +
              escapeUpperCase(experiment) + kSeparator;
    return forwardSlashes(result);
}
