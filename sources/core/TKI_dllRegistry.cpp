/*
 * Keeps two tables in step, one of module handles and one of use counts, both under the name with
 * its suffix added. A load opens the module only when its name has no handle yet, look-ups go
 * through the stored handle, and each release takes one use off until the last one closes the
 * module.
 */
#include "core/TKI_dllRegistry.h"

#include <cstdint>
#include <map>

#include "core/TKI_dllHelper.h"
#include "platform/modules.h"

namespace {

const char* const kModuleSuffix = ".so";

// Both tables are keyed by the module's file name. A name is in the handle table exactly while
// its module is loaded through the registry.
std::map<std::string, void*>& handleTable()
{
    static std::map<std::string, void*> table;
    return table;
}

std::map<std::string, std::uint64_t>& useCountTable()
{
    static std::map<std::string, std::uint64_t> table;
    return table;
}

}  // namespace

bool dllRegistryLoad(std::string name, std::string* failure)
{
    const std::string key = name + kModuleSuffix;
    auto& handles = handleTable();
    auto& counts = useCountTable();
    const auto loaded = handles.find(key);
    if (loaded == handles.end()) {
        // Opened before either table is touched, so a failed load leaves no trace and can be tried
        // again.
        void* module = platform::openModule(key);
        if (module == nullptr) {
            if (failure != nullptr) *failure = failedModuleTry(key, platform::lastModuleError());
            return false;
        }
        handles.emplace(key, module);
        counts.emplace(key, 1);
        return true;
    }
    const auto count = counts.find(key);
    if (count == counts.end()) counts.emplace(key, 1);
    else ++count->second;
    return true;
}

bool dllRegistryGetProc(std::string name, std::string entry, void*& address)
{
    const auto loaded = handleTable().find(name + kModuleSuffix);
    if (loaded == handleTable().end()) return false;
    // A missing entry overwrites `address` with null, unlike a name that is not loaded.
    address = platform::findModuleSymbol(loaded->second, entry);
    return address != nullptr;
}

bool dllRegistryRelease(std::string name)
{
    const std::string key = name + kModuleSuffix;
    auto& handles = handleTable();
    auto& counts = useCountTable();
    const auto loaded = handles.find(key);
    if (loaded == handles.end()) return false;
    const auto count = counts.find(key);
    if (count != counts.end()) {
        // After two loads the count is 2: the first release leaves 1 and keeps the module open,
        // the second reaches 0 and goes on to close it.
        if (--count->second > 0) return true;
        counts.erase(count);
    }
    platform::closeModule(loaded->second);
    handles.erase(loaded);
    return true;
}
