#pragma once
// Modules (shared libraries) of the process: where a loaded module lives, and loading modules by
// file name at run time.
#include <string>

namespace platform {

// The full file name of the loaded module (shared library or the program itself) that holds the
// address, without touching the module's load count; "" when no module holds it.
std::string moduleFilePathOfAddress(const void* address);

// The full file name of the running program; "" when it cannot be read.
std::string programFilePath();

// Loads a module by path (symbols resolved at once, kept local to the module); null on failure,
// see lastModuleError.
void* openModule(const std::string& path);

// The address of a named entry of a loaded module; null when it has none.
void* findModuleSymbol(void* module, const std::string& name);

// Releases a module loaded by openModule; true on success.
bool closeModule(void* module);

// The system's text for the last failure of the three functions above; "" when none.
std::string lastModuleError();

}  // namespace platform
