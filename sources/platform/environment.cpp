/*
 * Wraps getenv, setenv and unsetenv behind one shared name check, so a bad name gives false before
 * the C library is called.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace platform {

namespace {
bool isValidName(const std::string& name)
{
    // c_str() is read only up to the first NUL, so "A\0B" would otherwise act on variable A.
    return !name.empty() && name.find('=') == std::string::npos &&
           name.find('\0') == std::string::npos;
}
}  // namespace

bool getEnvironmentVariable(const std::string& name, std::string& value)
{
    value.clear();
    if (!isValidName(name)) return false;
    const char* found = std::getenv(name.c_str());
    if (found == nullptr) return false;
    // Copied at once, since a later setenv may invalidate the pointer.
    value = found;
    return true;
}

bool setEnvironmentVariable(const std::string& name, const std::string& value)
{
    if (!isValidName(name) || value.find('\0') != std::string::npos) return false;
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool unsetEnvironmentVariable(const std::string& name)
{
    if (!isValidName(name)) return false;
    return ::unsetenv(name.c_str()) == 0;
}

}  // namespace platform
