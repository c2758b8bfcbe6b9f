/*
 * Turns a checked UTF-8 path into its slash-separated form; a zero byte would end the path early
 * in C calls.
 */
#include "core/TKI_systemPath.h"

#include "core/TKI_stringUtils.h"
#include "core/TKI_utf8.h"

bool isSystemText(const std::string& text)
{
    return text.find('\0') == std::string::npos && isValidUtf8(text);
}

bool toSystemPath(const std::string& path, std::string& systemPath)
{
    // Emptied before path is read, so the two must be different strings.
    systemPath.clear();
    if (!isSystemText(path)) return false;
    systemPath = replaceChar(path, '\\', '/');
    return true;
}
