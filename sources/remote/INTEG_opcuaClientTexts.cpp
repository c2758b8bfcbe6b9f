/*
 * Formats the arguments into one string, writes it by its length and flushes standard output at
 * once.
 */
#include "remote/INTEG_opcuaClientTexts.h"

#include <cstdarg>
#include <cstdio>

#include "core/TKI_stringUtils.h"

void opcuaClientPrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatStringV(format, args, false);
    va_end(args);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}
