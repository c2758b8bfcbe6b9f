// Workspace files: the readers of the "workspace" (1.1 to 1.3) and "simuConfig" (1.0) forms, the
// reading of one file, its activation as the active workspace, and loading with rollback.
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "core/TKI_files.h"
#include "core/TKI_pathText.h"
#include "core/TKI_stringUtils.h"
#include "core/TKI_systemPath.h"
#include "platform/files.h"
#include "xml/TKI_settings.h"
#include "xml/TKI_settingsMessages.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"

namespace {

std::string notFoundMessage(const std::string& path)
{
    return "Workspace file \"" + path + "\" not found";
}

std::string notValidMessage(const std::string& path, const std::string& loadErrors)
{
    return "Workspace file \"" + path + "\" is not valid.\n" + loadErrors;
}

std::string incorrectNameMessage(const std::string& path)
{
    return "WARNING: The indicated workspace file is invalid. Incorrect file name:\n" + path;
}

}  // namespace

// --- helpers shared with the user configuration reader ----------------------------------------

TKI_xmlNode* TKI_settings::nodeOrEmpty(TKI_xmlNode* node)
{
    // Callers can ask the result for children and attributes at once: a null pointer becomes the
    // shared null node, and their loops end on isNull().
    return node != nullptr ? node : &TKI_xmlNode::s_nullPointer;
}

// Both attributes are required. The && stops at the first one missing, so value is not looked up
// when name fails, and callers store nothing after a false return.
bool TKI_settings::readNameValue(TKI_xmlNode* node, std::string& name, std::string& value,
                                 std::string& error)
{
    return node->attributeCheck(settingsNameAttribute, name, error, true) &&
           node->attributeCheck(settingsValueAttribute, value, error, true);
}

// Only collects the library. Its folder is resolved later by the caller, because a libraries path
// that affects it may stand further down in the document.
bool TKI_settings::readLibraryElement(TKI_xmlNode* node, const std::string& workspaceName,
                                      std::vector<t_pendingLibrary>& pending, std::string& error)
{
    t_pendingLibrary library;
    library.workspaceName = workspaceName;
    // Set before the optional version attribute is looked up, as the version of a library that
    // gives none.
    library.version = "0.0";
    if (!node->attributeCheck(settingsNameAttribute, library.name, error, true) ||
        !node->attributeCheck("dir", library.dir, error, true)) {
        return false;
    }
    node->attributeCheck(settingsVersionAttribute, library.version, error, false);
    node->attributeCheck("dirType", library.dirType, error, false);
    pending.push_back(library);
    return true;
}

bool TKI_settings::readWorkspaceChild(TKI_xmlNode* child, const std::string& workspaceName,
                                      std::vector<t_pendingLibrary>& pending,
                                      t_userConfig* variables, std::string& error)
{
    const std::string& element = child->nodeName();
    if (element == "library") return readLibraryElement(child, workspaceName, pending, error);
    if (element == "setLibrariesPath") {
        std::string value;
        if (!child->attributeCheck(settingsValueAttribute, value, error, true)) return false;
        // Takes effect in the store at once, whereas the libraries wait in pending. That
        // difference is what lets a path written after a library still apply to it.
        setLibrariesPath(workspaceName, value);
        return true;
    }
    std::string name;
    std::string value;
    if (element == "setEnvironmentVar" || element == "setDirectory") {
        if (!readNameValue(child, name, value, error)) return false;
        // Always the workspace being read, also in the older forms, where the store has no
        // active workspace while a file is activated.
        workspace(workspaceName).environment[name] = value;
    } else if (element == settingsSetVariableElement && variables != nullptr) {
        if (!readNameValue(child, name, value, error)) return false;
        setUserConfigVariable(*variables, name, value);
    }
    return true;
}

// Final step of both 1.0 readers, run once the element loop is done. The pending entries are
// const, so the folder is worked out in a copy, and the directory type reaches addLibrary just as
// the file gave it.
void TKI_settings::registerLibraries_1_1(const std::vector<t_pendingLibrary>& pending,
                                         const std::string& workspaceFile)
{
    for (const t_pendingLibrary& library : pending) {
        std::string dir = library.dir;
        // A folder that cannot be resolved is registered as written.
        resolveLibraryFolder_1_1(library.workspaceName, workspaceFile, dir, library.dirType);
        addLibrary(library.workspaceName, workspaceFile, library.name, library.dirType, dir,
                   library.version);
    }
}

// --- readers of a loaded document -----------------------------------------------------------

bool TKI_settings::readWorkspaceDocument(TKI_xmlNode* root, int minorVersion,
                                         const std::string& workspaceName,
                                         const std::string& workspaceFile, std::string& error)
{
    root = nodeOrEmpty(root);
    // The descriptive attributes belong to 1.3 only and are optional; for 1.1 and 1.2 they are not
    // even looked up.
    if (minorVersion >= 3) {
        t_workspace& record = workspace(workspaceName);
        root->attributeCheck("wsVersion", record.wsVersion, error, false);
        root->attributeCheck("wsDate", record.wsDate, error, false);
        root->attributeCheck("wsAuthor", record.wsAuthor, error, false);
        root->attributeCheck("wsDescription", record.wsDescription, error, false);
    }

    std::vector<t_pendingLibrary> pending;
    for (TKI_xmlNode* child = root->firstChild(); !child->isNull();
         child = child->nextSiblingElement()) {
        // A refused child ends the reading before any library of this document is added. Values
        // that earlier children put into the store, such as environment entries, are not undone
        // here; activateWorkspaceFile removes the workspace after a failed read.
        if (!readWorkspaceChild(child, workspaceName, pending, nullptr, error)) return false;
    }

    // The libraries path that stands after the whole document applies to every library.
    for (const t_pendingLibrary& library : pending) {
        std::string dir = library.dir;
        std::string dirType = library.dirType;
        // The minor version selects the folder rule. In 1.3, a library with a type whose folder
        // cannot be resolved still goes to addLibrary under its name and version, but with folder
        // and type both empty.
        if (minorVersion >= 3) {
            // An unknown directory type loses the folder; a library written without a type
            // keeps it as written, like the older versions do, and gets its type chosen below.
            if (!resolveLibraryFolder_1_3(workspaceName, workspaceFile, dir, dirType) &&
                !dirType.empty()) {
                dir.clear();
                dirType.clear();
            }
        } else if (minorVersion == 2) {
            // The result is not checked for 1.2 and 1.1: an unresolved folder does not fail the
            // document, and addLibrary gets whatever dir and dirType hold after the call.
            resolveLibraryFolder_1_2(workspaceName, workspaceFile, dir, dirType);
        } else {
            resolveLibraryFolder_1_1(workspaceName, workspaceFile, dir, dirType);
        }
        addLibrary(workspaceName, workspaceFile, library.name, dirType, dir, library.version);
    }
    return true;
}

// This and the next two methods only fix the minor version. readWorkspaceFile does not go through
// them; it calls readWorkspaceDocument with the number it derived from the root.
bool TKI_settings::readWorkspace_1_3(TKI_xmlNode* root, const std::string& workspaceName,
                                     const std::string& workspaceFile, std::string& error)
{
    return readWorkspaceDocument(root, 3, workspaceName, workspaceFile, error);
}

bool TKI_settings::readWorkspace_1_2(TKI_xmlNode* root, const std::string& workspaceName,
                                     const std::string& workspaceFile, std::string& error)
{
    return readWorkspaceDocument(root, 2, workspaceName, workspaceFile, error);
}

bool TKI_settings::readWorkspace_1_1(TKI_xmlNode* root, const std::string& workspaceName,
                                     const std::string& workspaceFile, std::string& error)
{
    return readWorkspaceDocument(root, 1, workspaceName, workspaceFile, error);
}

bool TKI_settings::readSimuConfigWorkspace_1_0(TKI_xmlNode* root,
                                               const std::string& workspaceName,
                                               t_userConfig& record, std::string& error)
{
    // Only the first "workspace" element is read. A document without one succeeds and adds
    // nothing.
    TKI_xmlNode* element = nodeOrEmpty(root)->firstChild(settingsWorkspaceElement);
    if (element->isNull()) return true;

    // readWorkspaceFile passes record.activeWorkspaceName itself as workspaceName, so the
    // assignment to the record below changes the parameter as well. The children are stored under
    // this copy.
    std::string name = workspaceName;
    std::string given;
    // A missing name is only reported; the given name is kept.
    element->attributeCheck(settingsNameAttribute, given, error, true);
    if (!given.empty()) {
        name = given;
        record.activeWorkspaceName = given;
    }

    std::vector<t_pendingLibrary> pending;
    for (TKI_xmlNode* child = element->firstChild(); !child->isNull();
         child = child->nextSiblingElement()) {
        if (!readWorkspaceChild(child, name, pending, &record, error)) return false;
    }
    registerLibraries_1_1(pending, record.activeWorkspaceFile);
    return true;
}

// --- one workspace file -----------------------------------------------------------------------

bool fileModificationTime(const std::string& path, std::int64_t& time)
{
    std::string systemPath;
    if (!toSystemPath(path, systemPath)) return false;
    return platform::regularFileModificationTime(systemPath, time);
}

// Reads the file into the store and the record. The caller must already have set the record's
// active name and file, since the contents are stored under those; path only says what to open.
// Exceptions are turned into an error text and do not leave the method. After a failure the store
// may hold part of the workspace, which the caller has to remove.
bool TKI_settings::readWorkspaceFile(const std::string& path, t_userConfig& record,
                                     std::string& error)
{
    error.clear();
    try {
        if (!fileExists(path)) {
            error = notFoundMessage(path);
            return false;
        }
        // The root's version, required; the attribute message when it is missing.
        const auto rootVersion = [&error](TKI_xmlNode* root, std::string& version) {
            std::string messages;
            if (root->attributeCheck(settingsVersionAttribute, version, messages, true))
                return true;
            error = messages;
            return false;
        };
        // Messages of a reader that succeeds are dropped.
        std::string messages;
        std::string loadErrors;
        TKI_xmlWrapper document;
        if (document.load(path, settingsWorkspaceElement, "1.3", loadErrors)) {
            TKI_xmlNode* root = nodeOrEmpty(document.getRoot());
            std::string version;
            if (!rootVersion(root, version)) return false;
            // The text is compared exactly: "1.2" gives 2, while "1.4" gives 0 and is refused with
            // a message that names 1.3 as the expected version.
            const int minor = version == "1.3"   ? 3
                              : version == "1.2" ? 2
                              : version == "1.1" ? 1
                                                 : 0;
            if (minor == 0) {
                error = settingsVersionMessage(version, "1.3");
                return false;
            }
            if (!readWorkspaceDocument(root, minor, record.activeWorkspaceName,
                                       record.activeWorkspaceFile, messages)) {
                error = messages;
                return false;
            }
        } else {
            TKI_xmlWrapper legacy;
            // The older root is tried only when the document does not load under the current one.
            // Clearing the text first means that a file valid in neither form reports the errors
            // of the second attempt alone.
            loadErrors.clear();
            if (!legacy.load(path, settingsOlderRoot, settingsOlderVersion, loadErrors)) {
                error = notValidMessage(path, loadErrors);
                return false;
            }
            TKI_xmlNode* root = nodeOrEmpty(legacy.getRoot());
            std::string version;
            if (!rootVersion(root, version)) return false;
            if (version != settingsOlderVersion) {
                error = settingsVersionMessage(version, settingsOlderVersion);
                return false;
            }
            if (!readSimuConfigWorkspace_1_0(root, record.activeWorkspaceName, record,
                                             messages)) {
                error = messages;
                return false;
            }
        }
        std::int64_t time = 0;
        // A time that cannot be obtained does not fail the reading; the record then keeps the time
        // it had.
        if (fileModificationTime(path, time)) record.workspaceFileTime = time;
        return true;
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    } catch (...) {
        error = "Unexpected error reading workspace file.";
        return false;
    }
}

// --- activation -------------------------------------------------------------------------------

bool TKI_settings::removeWorkspace(const std::string& name)
{
    // An unknown name returns false and changes nothing. Removing the active workspace also clears
    // the rest through clearWorkspaces.
    auto found = workspaces.find(name);
    if (found == workspaces.end()) return false;
    workspaces.erase(found);
    if (name == userConfig.activeWorkspaceName) clearWorkspaces();
    return true;
}

void TKI_settings::clearLastError()
{
    lastError.clear();
}

// Fills the caller's record and leaves it to the caller to copy that into userConfig. The record
// is complete only when changed is true: for a file that is already active it holds just the name
// and path, and for an empty path the store has been cleared instead.
bool TKI_settings::activateWorkspaceFile(const std::string& path, t_userConfig& record,
                                         bool& changed, std::string& error)
{
    changed = false;
    const std::string fileName = pathFileName(path);
    record.activeWorkspaceName = fileName;
    record.activeWorkspaceFile = path;

    std::string name;
    // A file name without the suffix, or with nothing before it, is refused while the store is
    // still untouched. An empty path is no error: it asks for no active workspace.
    if (!stripSuffixIgnoreCase(fileName, workspaceFileSuffix, name) || name.empty()) {
        if (!path.empty()) {
            error = incorrectNameMessage(path);
            return false;
        }
        clearWorkspaces();
        return true;
    }
    record.activeWorkspaceName = name;

    // The file that is already active is not read again (paths compared byte for byte).
    auto known = workspaces.find(name);
    // The name alone is not enough, because files of the same name in two folders give the same
    // workspace name. The entry must come from this path, and this path must be the active one.
    if (known != workspaces.end() && known->second.file == path &&
        userConfig.activeWorkspaceFile == path) {
        return true;
    }

    // The readers write straight into the store, so the old contents must go before the reading
    // starts. From here on a failure cannot bring them back; loadWorkspace keeps copies for that.
    clearWorkspaces();
    pendingWorkspaceFile = path;
    std::string messages;
    if (!readWorkspaceFile(path, record, messages)) {
        // Uses the record's name and not the one taken from the path, because the older form may
        // have changed it before the failure.
        removeWorkspace(record.activeWorkspaceName);
        error = messages;
        return false;
    }
    // The older form may have renamed the workspace.
    t_workspace& active = workspace(record.activeWorkspaceName);
    active.file = path;
    record.activeWorkspaceFile = active.file;
    // The store-wide libraries path follows the workspace that has just become active.
    librariesPath = active.librariesPath;
    changed = true;
    return true;
}

// Copies the state, activates the file into a fresh record, then either commits that record or
// puts the copies back. name changes only when a new file was read or an earlier state was
// restored.
bool TKI_settings::loadWorkspace(const std::string& file, std::string& name, std::string& error)
{
    // Emptied whatever the outcome; unlike the state copied below, it is not restored after a
    // failure.
    pathVariableCache.clear();

    const t_userConfig savedConfig = userConfig;
    const std::map<std::string, t_workspace> savedWorkspaces = workspaces;
    const std::map<std::string, std::string> savedFolders = libraryFolderCache;
    const std::string savedLibrariesPath = librariesPath;

    t_userConfig fresh;
    // The fresh record replaces the whole userConfig below, so without this copy the user's
    // variables would be lost with each newly read workspace.
    fresh.variables = userConfig.variables;
    bool changed = false;
    std::string messages;
    if (activateWorkspaceFile(file, fresh, changed, messages)) {
        if (changed) {
            // The fresh record carries no choice of working library from the user configuration,
            // so the current one is saved across the assignment.
            const std::string workingLib = userConfig.workingLib;
            userConfig = fresh;
            userConfig.workingLib = workingLib;
            name = userConfig.activeWorkspaceName;
            // A successful activation writes no message, so this empties the caller's error text.
            error = messages;
        }
        workspaceLoaded = true;
        return true;
    }

    clearWorkspaces();
    // Without an earlier successful load there is nothing to return to: the store stays cleared
    // and name keeps the caller's value.
    if (workspaceLoaded) {
        userConfig = savedConfig;
        name = userConfig.activeWorkspaceName;
        workspaces = savedWorkspaces;
        libraryFolderCache = savedFolders;
        librariesPath = savedLibrariesPath;
    }
    // Set after clearWorkspaces and the restoring, so that the message stands even if error refers
    // to the store's own lastError.
    error = messages;
    return false;
}
