#pragma once
// The base of the loaders of outside modules. One loader owns one loaded module from its
// construction (which throws std::logic_error "Unable to load library <path>" when the module
// cannot be loaded) until unload() or its destruction. The path is handed to the system as given:
// a name without '/' is found by the system's module search, any other path is taken relative
// to the current folder.
//
// A derived loader offers one operation per entry of its module, each with its own TKI_dllEntry.
// An entry is looked up by name on first use and remembered, found or not, so a missing entry
// costs one look-up; calling it throws std::logic_error "Function <entry> doesn't exist in dll
// <path>", and calling any entry while no module is loaded throws "No dll loaded!". Nothing is
// logged. Loaders are not copied. One thread, no locks.
#include <stdexcept>
#include <string>
#include <vector>

class INTEG_topClass;

// What a loader's construction throws when the system does not load its module: the text
// "Unable to load library <path>", and apart from it the system's reason.
class TKI_moduleLoadError : public std::logic_error {
public:
    TKI_moduleLoadError(const std::string& path, std::string systemReason);
    const std::string& systemReason() const { return m_systemReason; }

private:
    std::string m_systemReason;
};

// One entry of a loaded module, bound on first use.
struct TKI_dllEntry {
    // Null until bound, and after binding when the module lacks the entry.
    void* address = nullptr;
    // Set once the entry has been looked up in the module loaded now.
    bool bound = false;
    // Which load of the module the binding belongs to: a module loaded again is looked up
    // again, never through addresses of the one that was freed.
    unsigned loadNumber = 0;
};

class TKI_dllHelper {
public:
    // Stores the path and the flag and loads the module at once. With `searchFolder` set the
    // module's own folder is worked out (see searchFolder); the module's dependencies are found
    // through its own run path, so the folder is not handed to the system.
    TKI_dllHelper(const std::string& path, bool searchFolder);
    TKI_dllHelper(const TKI_dllHelper&) = delete;
    TKI_dllHelper& operator=(const TKI_dllHelper&) = delete;
    // Frees the module when one is loaded.
    virtual ~TKI_dllHelper() = 0;
    // The path the loader was created with, unchanged.
    virtual std::string libraryPath() const;

    // Loads the module unless it is loaded; throws "Unable to load library <path>".
    void load();
    // Frees the module when one is loaded and clears the handle.
    void unload();
    bool isLoaded() const { return m_module != nullptr; }

    // The search folder the last load worked out; "" when the flag is clear.
    const std::string& searchFolder() const { return m_searchFolder; }

    // The folder of a module path: the path before its last '/' or '\' (one at the very first
    // position does not count; "" without one), the program's folder put in front when the path
    // begins with '.', with '/' separators and doubled separators after the second character
    // collapsed ("//host//x/a.so" gives "//host/x").
    static std::string moduleSearchFolder(const std::string& path);

protected:
    // The address of the entry, looked up on first use; throws the two texts above.
    void* entryAddress(TKI_dllEntry& entry, const char* name);
    template <class Function>
    Function entryFunction(TKI_dllEntry& entry, const char* name)
    {
        return reinterpret_cast<Function>(entryAddress(entry, name));
    }

private:

    void* m_module = nullptr;
    std::string m_path;
    bool m_searchFolderFlag;
    std::string m_searchFolder;
    unsigned m_loadNumber = 0;
};

// The file name of an outside module of this build: base + "_" + platform tag + ".so".
std::string outsideModuleFileName(const std::string& base);

// Where an outside module is looked for, in this order: its file name alone (the system's module
// search), the folder of the runtime's own module file ("." when it has none) + "/" + file,
// "../" + tag + "/" + file and, with `platformFolder`, "../platform/" + tag + "/" + file, the
// last two relative to the current folder.
std::vector<std::string> outsideModuleCandidates(const std::string& base, bool platformFolder);

// The folder of the outside-module setting ZELINT_MODULE_DIR (the plug-in folder); false and
// `folder` empty when the variable is unset or empty.
bool moduleFolderSetting(std::string& folder);

// Tries the candidates in order with `create` until one loads and returns that loader, with
// `message` empty. Null when none loaded, with `message` naming every file tried:
// "Unable to load library <file name>. Tried:" and a line per candidate, its failedModuleTry
// (the text of a loader that threw anything else than TKI_moduleLoadError, or "Unexpected error
// loading <candidate>"). No candidate: null, `message` unchanged.
TKI_dllHelper* loadFirstCandidate(const std::vector<std::string>& candidates, std::string& message,
                                  TKI_dllHelper* (*create)(const std::string& path));

// One module file that the system did not load, as the load failures list it: "<path>: <reason>"
// ("<path> (the system's module search): <reason>" for a path without '/'), with the path that
// the system's reason begins with left out of the reason; "it cannot be loaded" without one.
std::string failedModuleTry(const std::string& path, const std::string& systemReason);

// "Unexpected error loading " + what.
std::string unexpectedLoadError(const std::string& what);

// Logs at "DBG1", through the reporter's model, which module file was loaded; nothing without a
// reporter.
void logLoadedModule(INTEG_topClass* reporter, const std::string& path);
