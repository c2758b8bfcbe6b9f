#include "platform/modules.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/auxv.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

namespace platform {

std::string programFilePath()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::string();
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
        if (buffer.size() >= (std::size_t(1) << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

namespace {

// The base address at which the program itself is mapped (its program headers lie in it).
const void* programBase()
{
    Dl_info info;
    const void* headers = reinterpret_cast<const void*>(::getauxval(AT_PHDR));
    if (headers != nullptr && ::dladdr(headers, &info) != 0) return info.dli_fbase;
    return nullptr;
}

}  // namespace

std::string moduleFilePathOfAddress(const void* address)
{
    Dl_info info;
    if (address == nullptr || ::dladdr(address, &info) == 0) return std::string();
    // The program itself is named as it was started (perhaps relative, perhaps found on PATH);
    // the kernel knows its full name.
    if (info.dli_fbase != nullptr && info.dli_fbase == programBase()) {
        std::string program = programFilePath();
        if (!program.empty()) return program;
    }
    std::string name = info.dli_fname ? info.dli_fname : "";
    if (name.empty()) return std::string();
    char* resolved = ::realpath(name.c_str(), nullptr);
    if (resolved == nullptr) return name;
    std::string full(resolved);
    ::free(resolved);
    return full;
}

void* openModule(const std::string& path)
{
    if (path.empty()) return nullptr;
    return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* findModuleSymbol(void* module, const std::string& name)
{
    if (module == nullptr || name.empty()) return nullptr;
    return ::dlsym(module, name.c_str());
}

bool closeModule(void* module)
{
    return module != nullptr && ::dlclose(module) == 0;
}

std::string lastModuleError()
{
    const char* text = ::dlerror();
    return text ? std::string(text) : std::string();
}

}  // namespace platform
