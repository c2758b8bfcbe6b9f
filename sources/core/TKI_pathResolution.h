#pragma once
// Expansion and completion of the file names handed to the runtime. A name may begin with a
// variable between two '%' (a variable of the active workspace, else of the process
// environment) or with a library name between two '@' (the folder of that library of the active
// workspace). Results are cached process-wide; the caches are not locked (the runtime runs a
// model on one thread).
#include <map>
#include <string>
#include <tuple>

class TKI_manager;

// Everything that decides the result of resolveFilePath.
struct t_resolvedPathKey {
    // The requested name with '/' separators.
    std::string name;
    std::string baseFolder;
    std::string extension;
    int runMode = 0;
    bool deck = false;

    bool operator<(const t_resolvedPathKey& other) const
    {
        return std::tie(name, baseFolder, extension, runMode, deck) <
               std::tie(other.name, other.baseFolder, other.extension, other.runMode, other.deck);
    }
};

// Every path resolveFilePath has produced; never emptied, so a request keeps its first answer for
// the life of the process even when workspaces or variables change.
extern std::map<t_resolvedPathKey, std::string> resolvedPathCache;

// The run mode of a main model that runs inside a co-simulation (FMI) instance.
constexpr int TKI_RUN_MODE_FMI = 5;

// Expands a leading "%VAR%" or "@LIB@" of the name (see expandPathVariables), puts `baseFolder`
// in front of a relative result, completes it with `defaultExtension` (when not empty) and
// writes it with '/' separators. For a deck running in run mode 5, a name still relative is taken
// in the folder of the runtime library. False (out = the name with '/' separators, error = the
// reason) when a variable is unknown or the runtime library's folder cannot be found; nothing is
// cached then.
bool resolveFilePath(TKI_manager* manager, int runMode, const std::string& name,
                     std::string& resolved, std::string& error, const std::string& baseFolder,
                     const std::string& defaultExtension);

// out := the name with '/' for '\'. A name beginning with '@' and holding a second '@' is
// expanded by the library between them (an unknown library drops the prefix and the separator
// after it); else a name beginning with '%' and holding a second '%' by the variable between the
// first and the last '%', text in front of the expanded part being dropped. The only failure is
// an unknown variable: false, error = "ERROR when trying to expand %VAR%. Environment variable
// not found", out as after the first step.
bool expandPathVariables(TKI_manager* manager, const std::string& name, std::string& expanded,
                         std::string& error);

// The folder of a library of the active workspace ('/' separators, no trailing separator); the
// system libraries "SYSTEM_MDL_LIB" and "SYSTEM_EXP_LIB" live in the user data folder under
// "SYSTEM_LIBS". False when the workspace has no such library.
bool libraryFolderByName(TKI_manager* manager, const std::string& library, std::string& folder);

// The name (null is empty) after expandPathVariables, whose failure is ignored, with the
// extension appended unless it already ends with it (case ignored). A null extension appends
// nothing.
std::string expandPathWithExtension(TKI_manager* manager, const char* name, const char* extension);

// The folder of an experiment: the library's folder, then
// "/experiments/<component>.<partition>/<experiment>/" with the upper-case letters of the three
// names escaped (escapeUpperCase). Ends with '/'.
std::string experimentFolderPath(TKI_manager* manager, const std::string& library,
                                 const std::string& component, const std::string& partition,
                                 const std::string& experiment);
