#pragma once
// The settings store of one run-time manager: the user configuration (active workspace, working
// library, the table of named settings), every workspace known to the store with its libraries,
// libraries path and environment variables, and the caches of the user data folder and of the
// user configuration file's bytes.
//
// The operations are spread over several source files, one per concern:
//   TKI_settings.cpp                store, look-ups, environment variables, working library
//   TKI_settingsUserData.cpp        user data, config and scripts folders, map configuration
//   TKI_settingsLibraries.cpp       library folders, directory types, registering libraries
//   TKI_settingsWorkspace.cpp       workspace file readers, activation, loading with rollback
//   TKI_settingsUserConfigXml.cpp   contents of the XML user configuration
//   TKI_settingsUserConfigFile.cpp  locating, loading and saving the user configuration
//   TKI_settingsTextConfig.cpp      "#SET" text configuration files
//
// Texts are 8-bit; paths are UTF-8. The store is used by the thread that runs the model.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TKI_manager;
class TKI_xmlNode;

// The user configuration: which workspace is active, the user's working library and the table of
// named settings. Readers fill a temporary record and assign it whole.
struct t_userConfig {
    // Root element name of the XML user configuration it was read from ("userconfig" or
    // "simuConfig"); empty in a record filled by a workspace activation.
    std::string kind;
    // Version of that file ("1.1" or "1.0"); empty like kind.
    std::string version;
    // Name of the active workspace (its file name without ".wsp.xml").
    std::string activeWorkspaceName;
    // Path of the active workspace file.
    std::string activeWorkspaceFile;
    // Working library chosen by the user.
    std::string workingLib;
    // Modification time of the active workspace file in seconds since 1970; 0 when none.
    std::int64_t workspaceFileTime = 0;
    // Setting name -> value.
    std::map<std::string, std::string> variables;
};

// One library of a workspace.
struct t_library {
    // "ABS", "REL_REFERENCE", "REL_INSTALL" or "REL_WORKSPACE".
    std::string dirType;
    // The library's folder as written, relative or absolute.
    std::string dir;
    std::string version;
};

// One workspace: its libraries, libraries path and environment variables.
struct t_workspace {
    // Library name -> library.
    std::map<std::string, t_library> libraries;
    // Library names in the order in which they were added to an existing record; completed by
    // TKI_settings::getWksLibs.
    std::vector<std::string> libraryOrder;
    std::string workingLib;
    // Path of the workspace file.
    std::string file;
    // Base of "REL" and "REL_REFERENCE" library folders ("setLibrariesPath").
    std::string librariesPath;
    // Environment variables ("setEnvironmentVar", "setDirectory"): name -> value.
    std::map<std::string, std::string> environment;
    // Descriptive attributes of the workspace file.
    std::string wsVersion;
    std::string wsDate;
    std::string wsAuthor;
    std::string wsDescription;
};

// Process-wide caches shared by every manager of the process (not guarded). The store empties
// them; the path resolution fills them.
// Library name as written -> library folder ('/' separators, no trailing separator).
extern std::map<std::string, std::string> libraryFolderCache;
// '%' + variable + '%' or '@' + lower-case library name + '@' -> expanded value.
extern std::map<std::string, std::string> pathVariableCache;

class TKI_settings {
public:
    // Every member in its initial state; empties libraryFolderCache.
    explicit TKI_settings(TKI_manager* manager);
    // Clears the workspace state, releases the cached bytes and clears `manager`.
    virtual ~TKI_settings();
    TKI_settings(const TKI_settings&) = delete;
    TKI_settings& operator=(const TKI_settings&) = delete;

    // --- store and look-ups --------------------------------------------------------------
    // Empties libraryFolderCache, the active workspace name, file and file time, librariesPath,
    // workspaces and lastError, and clears `saving`. The user configuration's kind, version,
    // working library and variables stay.
    void clearWorkspaces();
    // The record of that name, inserted empty first when absent.
    t_workspace& workspace(const std::string& name);
    // Sets the librariesPath of the workspace of that name.
    void setLibrariesPath(const std::string& workspaceName, const std::string& value);
    // Sets one entry of a record's variables, replacing an existing value.
    void setUserConfigVariable(t_userConfig& record, const std::string& name,
                               const std::string& value);
    // The folder of the library of the upper-case form of `name` in the active workspace,
    // exactly as stored; "" when there is none.
    std::string libraryPath(const std::string& name);
    // names := the libraries of the active workspace; order := those of libraryOrder first (in
    // that order), then the others in name order (which are appended to libraryOrder); record,
    // when given, := a copy of the workspace. Both emptied without an active workspace record.
    // Always true.
    bool getWksLibs(std::set<std::string>& names, std::vector<std::string>& order,
                    t_workspace* record = nullptr);
    // The environment variables of the active workspace.
    std::map<std::string, std::string>& environmentVars();
    // value := "" then the value; true when the active workspace defines the name.
    bool environmentVar(const std::string& name, std::string& value);
    // Inserts or replaces the variable in the active workspace; always true. `fromManager` is
    // true from the manager's operation and false from the file readers.
    bool setEnvironmentVar(const std::string& name, const std::string& value, bool fromManager);
    // Removes the variable from the active workspace; true when it was there.
    bool delEnvironmentVar(const std::string& name);
    // "A=1 B=2": the active workspace's variables in name order; "" when none.
    std::string getEnvironmentVarsAsString();
    // The active workspace's working library, chosen first from the user's working library and
    // then from the first library name when it has none.
    std::string getWorkingLib();
    // The value of the named setting of the user configuration; "" when absent.
    std::string getSetting(const std::string& name);
    std::string activeWorkspaceName();
    std::string activeWorkspaceFile();

    // --- user configuration file -----------------------------------------------------------
    // With found true on entry: searches the candidates and may clear found; with found false:
    // chooses the user's XML file. Sets userConfigPath and userConfigIsXml.
    void locateUserConfig(bool& found);
    // Loads the user configuration once; true when it is available.
    bool loadUserConfig();
    // Reads the XML form (root "userconfig" 1.1, else the legacy "simuConfig" 1.0, which is
    // converted at once) into the record and the store.
    bool readUserConfigXml(const std::string& path, t_userConfig& record, std::string& error);
    // Writes the XML form to the user's own configuration file.
    bool saveUserConfig();
    // Sets the working library of the user configuration and of the active workspace.
    void setWorkingLib(const std::string& name);
    // True when the file's bytes differ from the cached copy, which is then replaced.
    bool userConfigChanged();
    // Reads a "#SET" text configuration file into the store.
    bool readTextConfig();
    // The start-up of a model's settings: loadUserConfig, then loadWorkspace with the active
    // workspace file and name when the file is not empty. userConfigRead tells whether the user
    // configuration was loaded; error receives loadWorkspace's text. True when both steps
    // succeeded (or no workspace file is named).
    bool runStartUpSequence(bool& userConfigRead, std::string& error);

    // --- user data folders -----------------------------------------------------------------
    // The user data folder of this installation, created when missing; false and "" when it
    // cannot be made. Cached in userDataFolder.
    bool getUserAppDataFolder(std::string& folder);
    // The "config" folder of the user data folder, created when missing.
    bool getConfigFolder(std::string& folder);
    // The "scripts" folder of the user data folder, created when missing.
    bool getScriptsFolder(std::string& folder);
    // Copies the installation's "map_config.cnf.xml" into the config folder when the user has
    // none; true only when a copy was made.
    bool checkMapConfigFile();
    // The folder of the setting "USER_DATA_FOLDER" of this store as getUserDataFolder gives it.
    std::string chosenUserDataFolder();

    // --- library folders -------------------------------------------------------------------
    // Resolve a library folder in place by its directory type against the workspace; true when
    // resolved. 1_3 and 1_2 join relative folders to their base; 1_1 concatenates them.
    bool resolveLibraryFolder_1_3(const std::string& workspaceName,
                                  const std::string& workspaceFile, std::string& folder,
                                  const std::string& dirType);
    bool resolveLibraryFolder_1_2(const std::string& workspaceName,
                                  const std::string& workspaceFile, std::string& folder,
                                  const std::string& dirType);
    bool resolveLibraryFolder_1_1(const std::string& workspaceName,
                                  const std::string& workspaceFile, std::string& folder,
                                  const std::string& dirType);
    // Expresses the folder relative to the base of the directory type; true when it could.
    // On false the outputs are the folder and the type as given.
    bool relativeLibraryPath(const std::string& dirType, const std::string& folder,
                             const std::string& workspaceFile, std::string& relativeFolder,
                             std::string& resultType);
    // Chooses a directory type for the folder ("REL_WORKSPACE", "REL_REFERENCE" or "ABS");
    // always true.
    bool chooseLibraryDirType(const std::string& workspaceFile, const std::string& folder,
                              std::string& dirType);
    // Registers or updates a library of a workspace ("REL" is stored as "REL_REFERENCE", an
    // empty type is chosen by chooseLibraryDirType from the base file and the folder).
    void addLibrary(const std::string& workspaceName, const std::string& baseFile,
                    const std::string& libraryName, const std::string& dirType,
                    const std::string& dir, const std::string& version);

    // --- workspace files -------------------------------------------------------------------
    // Readers of a loaded workspace document; true when the whole document was read, false at
    // the first missing required attribute. The error text is appended to.
    bool readWorkspace_1_3(TKI_xmlNode* root, const std::string& workspaceName,
                           const std::string& workspaceFile, std::string& error);
    bool readWorkspace_1_2(TKI_xmlNode* root, const std::string& workspaceName,
                           const std::string& workspaceFile, std::string& error);
    bool readWorkspace_1_1(TKI_xmlNode* root, const std::string& workspaceName,
                           const std::string& workspaceFile, std::string& error);
    // The older form: the record's activeWorkspaceFile is the workspace file path; the reader
    // may set its activeWorkspaceName and variables.
    bool readSimuConfigWorkspace_1_0(TKI_xmlNode* root, const std::string& workspaceName,
                                     t_userConfig& record, std::string& error);
    // Makes the file the active workspace, filling the record; changed tells whether the file
    // was (re)read. True when the path names an active workspace afterwards (or is empty).
    bool activateWorkspaceFile(const std::string& path, t_userConfig& record, bool& changed,
                               std::string& error);
    // Reads one workspace file (the record's activeWorkspaceName and activeWorkspaceFile
    // already set); true when it was read.
    bool readWorkspaceFile(const std::string& path, t_userConfig& record, std::string& error);
    // Activates the workspace file, restoring the previous state when that fails; name receives
    // the new active workspace name. True when the file is the active workspace afterwards.
    bool loadWorkspace(const std::string& file, std::string& name, std::string& error);
    // Erases the workspace; clears the workspace state when it was the active one. True when it
    // existed.
    bool removeWorkspace(const std::string& name);
    // Empties lastError.
    void clearLastError();

    // --- contents of the XML user configuration --------------------------------------------
    // Root "userconfig" 1.1; false when a required attribute of "setVariable" is missing.
    bool readUserConfig_1_1(TKI_xmlNode* root, t_userConfig& record, std::string& error);
    // Root "simuConfig" 1.0; activeWorkspaceName is the default name of inline workspaces.
    bool readUserConfig_1_0(TKI_xmlNode* root, const std::string& activeWorkspaceName,
                            t_userConfig& record, std::string& error);

    // The user configuration is read lazily: every look-up that needs it calls this first.
    void loadUserConfigOnDemand();
    // The record of the active workspace (inserted empty when absent).
    t_workspace& activeWorkspace();

    // --- data --------------------------------------------------------------------------------
    // Owning manager; null once destruction has begun.
    TKI_manager* manager = nullptr;
    // Path of the user configuration file in use (set by locateUserConfig).
    std::string userConfigPath;
    // The user configuration file is XML (true) or a "#SET" text file (false).
    bool userConfigIsXml = true;
    // Libraries path of the active workspace.
    std::string librariesPath;
    // Every workspace known to the store, by name (byte order).
    std::map<std::string, t_workspace> workspaces;
    // True while saveUserConfig runs; loadUserConfig does nothing then.
    bool saving = false;
    // True while loadUserConfig reads the file; a look-up made by the readers then answers from
    // the store as it is instead of starting another load.
    bool readingUserConfig = false;
    // Why the last loadUserConfig failed; emptied at the start of each load.
    std::string lastError;
    // Path of the workspace file being activated.
    std::string pendingWorkspaceFile;
    // The user configuration file's content as last read by the change check; none and 0
    // after construction.
    std::unique_ptr<unsigned char[]> userConfigBytes;
    std::uint32_t userConfigByteCount = 0;
    t_userConfig userConfig;
    // The user configuration has been read.
    bool userConfigLoaded = false;
    // A workspace has been activated successfully at least once.
    bool workspaceLoaded = false;
    // Cache of the user data folder, with a trailing '/' once set; "" until first computed.
    std::string userDataFolder;

    // workspace reading helpers
private:
    // The node, or the shared empty node for null: a missing root reads as an empty document.
    static TKI_xmlNode* nodeOrEmpty(TKI_xmlNode* node);
    // The ending of a workspace file's name, recognised without regard to case.
    static constexpr const char* workspaceFileSuffix = ".wsp.xml";
    // One "library" element of a file, registered only after the whole document was read.
    struct t_pendingLibrary {
        std::string workspaceName;
        std::string name;
        std::string dir;
        std::string dirType;
        std::string version;
    };
    // Reads "name" and "dir" (required), "version" (default "0.0") and "dirType" (default empty)
    // and appends the library to `pending`; false when a required attribute is missing.
    static bool readLibraryElement(TKI_xmlNode* node, const std::string& workspaceName,
                                   std::vector<t_pendingLibrary>& pending, std::string& error);
    // Reads the required attributes "name" and then "value"; false when one is missing.
    static bool readNameValue(TKI_xmlNode* node, std::string& name, std::string& value,
                              std::string& error);
    // One child of a workspace definition: "library" (kept in `pending`), "setLibrariesPath",
    // "setEnvironmentVar" and "setDirectory" for the named workspace, and "setVariable" into
    // `variables` when one is given; other elements are skipped. False when a required
    // attribute is missing.
    bool readWorkspaceChild(TKI_xmlNode* child, const std::string& workspaceName,
                            std::vector<t_pendingLibrary>& pending, t_userConfig* variables,
                            std::string& error);
    // The "workspace" root of the given minor version (1, 2 or 3).
    bool readWorkspaceDocument(TKI_xmlNode* root, int minorVersion,
                               const std::string& workspaceName,
                               const std::string& workspaceFile, std::string& error);
    // Resolves each library by the concatenated rule set against the workspace file and
    // registers it, in document order.
    void registerLibraries_1_1(const std::vector<t_pendingLibrary>& pending,
                               const std::string& workspaceFile);
};

// The folder the user chose with the setting "USER_DATA_FOLDER" of the manager's settings store,
// with '/' separators; "" for a null manager, no settings store, or a value whose upper-case form
// is "FALSE". "REL_INSTALL" library folders are relative to it.
std::string getUserDataFolder(TKI_manager* manager);

// Joins a base (a folder ending in '/', or a file whose folder is taken) with a relative path,
// dropping leading "./" and climbing one folder per leading "../"; not yet normalised.
std::string joinRelativePath(const std::string& base, const std::string& relative);

// Expresses `path` relative to the folder of `base`. False (outputs untouched) when the base has
// no folder part; true with differentDrive set (relative untouched) when the path is on another
// drive letter.
bool makeRelativePath(const std::string& base, const std::string& path, std::string& relative,
                      bool& differentDrive);

// True and the time of last modification in seconds since 1970 when the UTF-8 path names a
// regular file; otherwise false and `time` untouched.
bool fileModificationTime(const std::string& path, std::int64_t& time);
