#pragma once
// The process-wide registry of modules loaded by name, with use counts: several users share one
// loaded module, and the module is freed when the last user lets it go. A module's file name is
// the name given followed by ".so" (so "a.so" names "a.so.so"), compared byte by byte; a name
// without '/' is found by the system's module search, one with '/' is taken as a path. Nothing
// here throws or logs; callers report failures in their own words. One thread, no locks.
#include <string>

// Loads the module, or counts one more user of a module already loaded; true when it is loaded
// afterwards. With `failure` given, a module the system does not load leaves there the file and
// the system's reason (failedModuleTry of core/TKI_dllHelper.h).
bool dllRegistryLoad(std::string name, std::string* failure = nullptr);

// The address of the entry of a module loaded through the registry; true when it is not null.
// A name that is not loaded gives false and leaves `address` as it was.
bool dllRegistryGetProc(std::string name, std::string entry, void*& address);

// Counts one user less and frees the module when none is left; true when the name was loaded.
bool dllRegistryRelease(std::string name);
