/*
 * Checks the date and time stamps, a few texts read from the system, and the platform tag. The
 * stamp tests compare with fixed times, or with stamps taken just before and after the call. The
 * user name and separator tests change environment variables through a guard that restores them
 * when the test ends.
 */
#include "core/TKI_dates.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

#include "test_support.h"
#include "TKI_environmentGuard.h"

namespace {

// tm counts years from 1900 and months from 0, so year 2024 and month 3 are stored as 124 and 2.
// The weekday, day of the year and daylight flag stay zero.
std::tm localTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

std::string stampNow()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return formatDateTimeStamp(local);
}

std::string trimmedOutput(const std::string& command)
{
    std::string out = testsupport::runCommand(command).output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}


}  // namespace

TEST(DatesStamps, FixedLocalTimes)
{
    struct Case {
        std::tm local;
        const char* date;
        const char* time;
    } cases[] = {
        {localTime(2024, 3, 5, 7, 8, 9), "2024:03:05", "07:08:09"},
        {localTime(1999, 12, 31, 23, 59, 59), "1999:12:31", "23:59:59"},
        {localTime(2000, 1, 1, 0, 0, 0), "2000:01:01", "00:00:00"},
        {localTime(987, 6, 15, 12, 30, 5), "0987:06:15", "12:30:05"},
    };
    for (const Case& c : cases) {
        std::string date = "x";
        std::string time = "y";
        formatDateAndTime(c.local, date, time);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.time);
        EXPECT_EQ(formatDateTimeStamp(c.local), std::string(c.date) + ":" + c.time);
    }
}

TEST(DatesStamps, CurrentStampIsTheLocalTimeNow)
{
    const std::string before = stampNow();
    std::string stamp;
    std::string date;
    std::string time;
    EXPECT_TRUE(currentDateTimeStamp(stamp));
    EXPECT_TRUE(currentDateAndTime(date, time));
    const std::string after = stampNow();
    EXPECT_TRUE(std::regex_match(stamp, std::regex("[0-9]{4}(:[0-9]{2}){5}"))) << stamp;
    // The second may change between the calls, so the stamp may equal either neighbour.
    EXPECT_TRUE(stamp == before || stamp == after) << stamp << " not in [" << before << ", " << after << "]";
    const std::string joined = date + ":" + time;
    // Zero-padded fields running from year to second make text order equal time order, so plain
    // string comparison tests the range.
    EXPECT_TRUE(joined >= before && joined <= after) << joined;
}

TEST(DatesSystemTexts, VersionTextNamesTheKernelRelease)
{
    const std::string release = trimmedOutput("uname -r");
    ASSERT_FALSE(release.empty());
    EXPECT_EQ(getWindowsVersionText(), "Linux [Version " + release + "]");
}

TEST(DatesSystemTexts, UserNameOrder)
{
    TestEnvironmentGuard env({"USERNAME", "USER"});
    env.set("USERNAME", "from-username");
    env.set("USER", "from-user");
    EXPECT_EQ(getUserName(), "from-username");
    env.set("USERNAME", nullptr);
    EXPECT_EQ(getUserName(), "from-user");
    env.set("USER", nullptr);
    // With both variables removed, the expected name is the one the system gives for the effective
    // user.
    EXPECT_EQ(getUserName(), trimmedOutput("id -un"));
}

TEST(DatesSystemTexts, ListSeparatorFollowsTheDecimalPointOfTheUserLocale)
{
    TestEnvironmentGuard env({"LC_ALL", "LC_NUMERIC", "LANG"});
    env.set("LC_NUMERIC", nullptr);
    env.set("LANG", nullptr);
    env.set("LC_ALL", "C");
    EXPECT_EQ(getLocaleListSeparator(), ",");
    env.set("LC_ALL", "no_SUCH.locale");
    EXPECT_EQ(getLocaleListSeparator(), ",");
    env.set("LC_ALL", "de_DE.UTF-8");
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // The call above only probes whether the locale is installed. Going back to C means the
    // semicolon has to follow from LC_ALL, not from the locale the process has active.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(getLocaleListSeparator(), ";");
}

TEST(DatesSystemTexts, PlatformTag)
{
    EXPECT_EQ(getPlatformTag(), "linux64_gcc");
}
