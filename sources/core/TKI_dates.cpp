/*
 * Builds fixed-form texts from the clock, the kernel, the environment and the locale. The
 * current-time functions read the clock through one helper and pass the result to the formatters,
 * which work on any given time.
 */
#include "core/TKI_dates.h"

#include "core/TKI_files.h"
#include "core/TKI_stringUtils.h"
#include "platform/locale.h"
#include "platform/system.h"

#ifndef ZELINT_TOOLSET
#error "ZELINT_TOOLSET must name the build's platform and toolset"
#endif

void formatDateAndTime(const std::tm& local, std::string& date, std::string& time)
{
    // std::tm counts years from 1900 and months from 0, so tm_year 124, tm_mon 0 and tm_mday 5
    // give "2024:01:05".
    date = formatString("%04d%c%02d%c%02d", local.tm_year + 1900, ':', local.tm_mon + 1, ':', local.tm_mday);
    time = formatString("%02d%c%02d%c%02d", local.tm_hour, ':', local.tm_min, ':', local.tm_sec);
}

std::string formatDateTimeStamp(const std::tm& local)
{
    std::string date;
    std::string time;
    formatDateAndTime(local, date, time);
    return date + ":" + time;
}

namespace {
std::tm currentLocalTime()
{
    std::tm local{};
    platform::toLocalTime(platform::wallClockSeconds(), local);
    return local;
}
}  // namespace

bool currentDateAndTime(std::string& date, std::string& time)
{
    // Both texts come from a single clock reading, so they cannot fall on different sides of
    // midnight.
    formatDateAndTime(currentLocalTime(), date, time);
    return true;
}

bool currentDateTimeStamp(std::string& stamp)
{
    stamp = formatDateTimeStamp(currentLocalTime());
    return true;
}

std::string getWindowsVersionText()
{
    const std::string release = platform::kernelRelease();
    return "Linux [Version " + (release.empty() ? std::string("Unknown") : release) + "]";
}

std::string getUserName()
{
    std::string name;
    // A variable that is set but empty counts as missing, and the next source is tried.
    if (getEnvVar("USERNAME", name) && !name.empty()) return name;
    if (getEnvVar("USER", name) && !name.empty()) return name;
    return platform::passwordDatabaseUserName();
}

std::string getLocaleListSeparator()
{
    // A comma that already serves as the decimal point cannot also separate list items.
    return platform::userDecimalPoint() == "," ? ";" : ",";
}

std::string getPlatformTag()
{
    return ZELINT_TOOLSET;
}
