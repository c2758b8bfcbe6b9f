#include "core/TKI_systemPath.h"

#include <utf8.h>

#include "core/TKI_stringUtils.h"

bool toSystemPath(const std::string& path, std::string& systemPath)
{
    systemPath.clear();
    if (path.find('\0') != std::string::npos || !utf8::is_valid(path.begin(), path.end())) return false;
    systemPath = replaceChar(path, '\\', '/');
    return true;
}
