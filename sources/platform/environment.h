#pragma once
// Environment variables of the process. Names and values are passed as they are (bytes).
#include <string>

namespace platform {

// True and the value when the variable exists (an empty value counts); otherwise false and
// `value` empty.
bool getEnvironmentVariable(const std::string& name, std::string& value);

// Sets or replaces a variable; false for an empty name or one holding '='.
bool setEnvironmentVariable(const std::string& name, const std::string& value);

// Removes a variable; true also when it did not exist, false for an invalid name.
bool unsetEnvironmentVariable(const std::string& name);

}  // namespace platform
