/*
 * Answers look-ups of workspaces, libraries, environment variables and named settings from records
 * held in memory. Most of them go through activeWorkspace, which asks activeWorkspaceName, which
 * in turn loads the user configuration on first need; a plain look-up can therefore read a file.
 * It can also add an empty workspace record, because absent names are inserted. The library folder
 * cache is shared by the whole process, so creating or clearing one store empties it for the
 * others too.
 */
#include "xml/TKI_settings.h"

#include "core/TKI_utf8.h"

std::map<std::string, std::string> libraryFolderCache;
std::map<std::string, std::string> pathVariableCache;

TKI_settings::TKI_settings(TKI_manager* owner) : manager(owner)
{
    libraryFolderCache.clear();
}

TKI_settings::~TKI_settings()
{
    clearWorkspaces();
    userConfigBytes.reset();
    userConfigByteCount = 0;
    manager = nullptr;
}

void TKI_settings::clearWorkspaces()
{
    libraryFolderCache.clear();
    userConfig.activeWorkspaceName.clear();
    userConfig.activeWorkspaceFile.clear();
    userConfig.workspaceFileTime = 0;
    librariesPath.clear();
    saving = false;
    workspaces.clear();
    lastError.clear();
}

void TKI_settings::loadUserConfigOnDemand()
{
    // Returns at once once the configuration is loaded; a failure leaves the store answering
    // from what it holds.
    loadUserConfig();
}

t_workspace& TKI_settings::workspace(const std::string& name)
{
    // operator[] inserts a default record (every field empty) when the name is absent.
    return workspaces[name];
}

// Without an active workspace the name is "" and the record stored under "" is used. The reference
// survives later insertions into workspaces, but not clearWorkspaces or the removal of that
// workspace.
t_workspace& TKI_settings::activeWorkspace()
{
    return workspace(activeWorkspaceName());
}

void TKI_settings::setLibrariesPath(const std::string& workspaceName, const std::string& value)
{
    workspace(workspaceName).librariesPath = value;
}

void TKI_settings::setUserConfigVariable(t_userConfig& record, const std::string& name,
                                         const std::string& value)
{
    record.variables[name] = value;
}

std::string TKI_settings::libraryPath(const std::string& name)
{
    // Library names are stored as the readers received them; only the upper-case form is asked.
    const std::string upper = utf8ToUpper(name);
    const t_workspace& active = activeWorkspace();
    const auto found = active.libraries.find(upper);
    return found != active.libraries.end() ? found->second.dir : std::string();
}

bool TKI_settings::getWksLibs(std::set<std::string>& names, std::vector<std::string>& order,
                              t_workspace* record)
{
    names.clear();
    order.clear();
    const std::string name = activeWorkspaceName();
    if (name.empty())
        return true;
    // Uses find rather than activeWorkspace(), so asking for the libraries does not create an
    // empty record.
    const auto found = workspaces.find(name);
    if (found == workspaces.end())
        return true;

    t_workspace& ws = found->second;
    for (const auto& library : ws.libraries)
        names.insert(library.first);
    // Copied before the order is completed below, so the copy's libraryOrder lacks the names this
    // call appends.
    if (record != nullptr)
        *record = ws;

    // Guards against repeats. With libraries A, B, C and libraryOrder B, X, B, the order returned
    // is B, A, C: X has no library, and the second B is already listed. libraryOrder itself then
    // reads B, X, B, A, C.
    std::set<std::string> listed;
    for (const std::string& libraryName : ws.libraryOrder) {
        if (ws.libraries.count(libraryName) != 0 && listed.insert(libraryName).second)
            order.push_back(libraryName);
    }
    for (const auto& library : ws.libraries) {
        if (listed.insert(library.first).second) {
            order.push_back(library.first);
            ws.libraryOrder.push_back(library.first);
        }
    }
    return true;
}

std::map<std::string, std::string>& TKI_settings::environmentVars()
{
    return activeWorkspace().environment;
}

bool TKI_settings::environmentVar(const std::string& name, std::string& value)
{
    value.clear();
    const std::map<std::string, std::string>& environment = activeWorkspace().environment;
    const auto found = environment.find(name);
    if (found == environment.end())
        return false;
    value = found->second;
    return true;
}

bool TKI_settings::setEnvironmentVar(const std::string& name, const std::string& value,
                                     bool fromManager)
{
    if (fromManager)
        loadUserConfigOnDemand();
    std::map<std::string, std::string>& environment = activeWorkspace().environment;
    // emplace would keep an existing value, so the old entry has to go first.
    environment.erase(name);
    environment.emplace(name, value);
    return true;
}

bool TKI_settings::delEnvironmentVar(const std::string& name)
{
    return activeWorkspace().environment.erase(name) != 0;
}

std::string TKI_settings::getEnvironmentVarsAsString()
{
    std::string text;
    for (const auto& entry : activeWorkspace().environment) {
        // Puts a blank between entries but none at the start or end. Values are written as stored,
        // without quotes.
        if (!text.empty())
            text += ' ';
        text += entry.first;
        text += '=';
        text += entry.second;
    }
    return text;
}

std::string TKI_settings::getWorkingLib()
{
    // Fetched first because it triggers the loading of the user configuration, whose workingLib is
    // read next.
    t_workspace& active = activeWorkspace();
    // The choice is stored in the workspace record, so a later change of userConfig.workingLib
    // alone does not alter the answer.
    if (active.workingLib.empty())
        active.workingLib = userConfig.workingLib;
    // The first library by name order, not by libraryOrder: with B added before A, the answer is
    // A.
    if (active.workingLib.empty() && !active.libraries.empty())
        active.workingLib = active.libraries.begin()->first;
    return active.workingLib;
}

std::string TKI_settings::getSetting(const std::string& name)
{
    loadUserConfigOnDemand();
    const auto found = userConfig.variables.find(name);
    // A setting stored with an empty value and an absent one both answer "".
    return found != userConfig.variables.end() ? found->second : std::string();
}

std::string TKI_settings::activeWorkspaceName()
{
    loadUserConfigOnDemand();
    return userConfig.activeWorkspaceName;
}

std::string TKI_settings::activeWorkspaceFile()
{
    loadUserConfigOnDemand();
    return userConfig.activeWorkspaceFile;
}
