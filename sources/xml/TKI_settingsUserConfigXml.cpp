// Contents of the XML user configuration: the "userconfig" 1.1 form and the older "simuConfig"
// 1.0 form, which may define whole workspaces inline.
#include <string>
#include <vector>

#include "core/TKI_files.h"
#include "core/TKI_pathText.h"
#include "core/TKI_stringUtils.h"
#include "xml/TKI_settings.h"
#include "xml/TKI_settingsMessages.h"
#include "xml/TKI_xmlNode.h"

namespace {

// A relative workspace path is taken in the user's configuration folder.
void completeWorkspacePath(TKI_settings& store, std::string& path)
{
    if (path.empty() || isAbsolutePath(path)) return;
    std::string folder;
    store.getConfigFolder(folder);
    path = folder + path;
}

}  // namespace

bool TKI_settings::readUserConfig_1_1(TKI_xmlNode* root, t_userConfig& record,
                                      std::string& error)
{
    for (TKI_xmlNode* child = nodeOrEmpty(root)->firstChild(); !child->isNull();
         child = child->nextSiblingElement()) {
        const std::string& element = child->nodeName();
        if (element == settingsWorkspaceActiveElement) {
            // A missing path is only reported.
            child->attributeCheck(settingsPathAttribute, record.activeWorkspaceFile, error, true);
            completeWorkspacePath(*this, record.activeWorkspaceFile);
            if (fileExists(record.activeWorkspaceFile)) {
                const std::string fileName = pathFileName(record.activeWorkspaceFile);
                std::string name = fileName;
                stripSuffixIgnoreCase(fileName, workspaceFileSuffix, name);
                record.activeWorkspaceName = name;
                child->attributeCheck(settingsWorkingLibAttribute, record.workingLib, error, false);
            } else {
                // Cleared first: the error text may be the store's own lastError.
                clearWorkspaces();
                error = "WARNING: no valid active workspace is defined in " + userConfigPath;
            }
        } else if (element == settingsSetVariableElement) {
            std::string name;
            std::string value;
            if (!readNameValue(child, name, value, error)) return false;
            setUserConfigVariable(record, name, value);
        }
    }
    return true;
}

bool TKI_settings::readUserConfig_1_0(TKI_xmlNode* root, const std::string& activeWorkspaceName,
                                      t_userConfig& record, std::string& error)
{
    // Name given to inline workspaces without a name of their own.
    std::string defaultName = activeWorkspaceName;
    std::vector<t_pendingLibrary> pending;

    for (TKI_xmlNode* child = nodeOrEmpty(root)->firstChild(); !child->isNull();
         child = child->nextSiblingElement()) {
        const std::string& element = child->nodeName();
        if (element == settingsWorkspaceActiveElement) {
            std::string name;
            child->attributeCheck(settingsNameAttribute, name, error, false);
            if (!name.empty()) record.activeWorkspaceName = name;
            child->attributeCheck(settingsPathAttribute, record.activeWorkspaceFile, error, true);
            completeWorkspacePath(*this, record.activeWorkspaceFile);
            if (record.activeWorkspaceName.empty() && !record.activeWorkspaceFile.empty()) {
                bool changed = false;
                std::string messages;
                if (!activateWorkspaceFile(record.activeWorkspaceFile, record, changed,
                                           messages)) {
                    error += messages;
                }
                // An activation leaves the store without an active workspace.
                defaultName = userConfig.activeWorkspaceName;
            }
            child->attributeCheck(settingsWorkingLibAttribute, record.workingLib, error, false);
        } else if (element == settingsWorkspaceElement) {
            std::string workspaceName = defaultName;
            std::string given;
            // A missing name is only reported.
            child->attributeCheck(settingsNameAttribute, given, error, true);
            if (!given.empty()) workspaceName = given;
            for (TKI_xmlNode* item = child->firstChild(); !item->isNull();
                 item = item->nextSiblingElement()) {
                if (!readWorkspaceChild(item, workspaceName, pending, &record, error)) {
                    return false;
                }
            }
        } else if (element == settingsSetVariableElement) {
            std::string name;
            std::string value;
            if (!readNameValue(child, name, value, error)) return false;
            if (name == "DEFAULT_LIBRARIES_PATH") {
                librariesPath = value;
            } else {
                setUserConfigVariable(record, name, value);
            }
        } else if (element == "setEnvironmentVar" || element == "setDirectory") {
            std::string name;
            std::string value;
            if (!readNameValue(child, name, value, error)) return false;
            // Stored in the workspace that the file makes active, else in the store's active one.
            const std::string target = !record.activeWorkspaceName.empty()
                                           ? record.activeWorkspaceName
                                           : userConfig.activeWorkspaceName;
            workspace(target).environment[name] = value;
        }
    }
    // Libraries of every inline workspace are registered after the whole file, so that a
    // libraries path set after them still applies.
    registerLibraries_1_1(pending, record.activeWorkspaceFile);
    return true;
}
