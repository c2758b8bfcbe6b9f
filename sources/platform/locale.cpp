/*
 * Number conversions that ignore the process locale, built on one shared "C" locale object, and a
 * lookup of the user's decimal point through a temporary locale.
 */
#include "platform/locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

// The "C" locale object, created once for the life of the process and never freed.
locale_t cLocale()
{
    // A function-local static is initialized once even when threads race here. If creation fails,
    // null is kept and the callers fall back to the current locale.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

double strtodInCLocale(const char* text, char** end)
{
    const locale_t locale = cLocale();
    if (locale == static_cast<locale_t>(nullptr)) {
        return std::strtod(text, end);
    }
    return strtod_l(text, end, locale);
}

int vsnprintfInCLocale(char* buffer, std::size_t size, const char* format, va_list args)
{
    const locale_t locale = cLocale();
    // uselocale switches the calling thread only, and returns what was set before so that it can
    // be put back after formatting.
    const locale_t previous = locale != static_cast<locale_t>(nullptr)
                                  ? uselocale(locale)
                                  : static_cast<locale_t>(nullptr);
    const int written = std::vsnprintf(buffer, size, format, args);
    if (previous != static_cast<locale_t>(nullptr)) {
        uselocale(previous);
    }
    return written;
}

std::string userDecimalPoint()
{
    const locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr)) {
        return ".";
    }
    const char* point = nl_langinfo_l(RADIXCHAR, user);
    // Copied before freelocale, because the text belongs to the locale object.
    std::string result = (point != nullptr && *point != '\0') ? point : ".";
    freelocale(user);
    return result;
}

}  // namespace platform
