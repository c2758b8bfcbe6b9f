#pragma once
// Locale services: conversions bound to the "C" locale whatever the process locale is, and the
// number conventions of the user's locale (taken from the environment: LC_ALL, LC_NUMERIC, LANG).
#include <cstdarg>
#include <cstddef>
#include <string>

namespace platform {

// strtod in the "C" locale ('.' is the decimal point); end as for strtod.
double strtodInCLocale(const char* text, char** end);

// vsnprintf in the "C" locale; buffer may be null when size is 0 (counting pass).
int vsnprintfInCLocale(char* buffer, std::size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

// The decimal point of the user's locale; "." when the locale cannot be loaded.
std::string userDecimalPoint();

}  // namespace platform
