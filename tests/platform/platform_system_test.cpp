/*
 * Compares platform functions with independent sources: command output, /proc/meminfo and the C
 * and C++ library clocks. Texts and the memory size must match exactly, while clock readings get
 * tolerances, because time passes between the two reads being compared.
 */
#include "platform/system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "test_support.h"

namespace {
// Trailing newlines are dropped because the commands end their output with one and the compared
// strings have none.
std::string commandLine(const std::string& command)
{
    std::string out = testsupport::runCommand(command).output;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}
}  // namespace

TEST(PlatformSystem, KernelAndUser)
{
    EXPECT_EQ(platform::kernelRelease(), commandLine("uname -r"));
    EXPECT_EQ(platform::passwordDatabaseUserName(), commandLine("id -un"));
}

// The kernel's own count (MemTotal, in KiB) is the reference.
TEST(PlatformSystem, PhysicalMemory)
{
    const std::string total = commandLine("awk '/^MemTotal:/ {print $2}' /proc/meminfo");
    ASSERT_FALSE(total.empty());
    EXPECT_EQ(platform::physicalMemoryBytes(), std::stoull(total) * 1024u);
}

TEST(PlatformSystem, ProcessorClockCountsWorkNotSleep)
{
    // The C library's processor clock is the reference.
    const std::int64_t a = platform::processorClockMilliseconds();
    const std::clock_t c0 = std::clock();
    // Volatile keeps the compiler from dropping the sums, so the loop really burns processor time
    // until 1/20 s, or 50 ms, is used.
    volatile double sink = 0.0;
    while (std::clock() - c0 < CLOCKS_PER_SEC / 20)
        for (int i = 0; i < 1000; ++i) sink = sink + 1.0;
    const std::int64_t b = platform::processorClockMilliseconds();
    const double referenceMs = 1000.0 * static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    EXPECT_NEAR(static_cast<double>(b - a), referenceMs, 15.0);

    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    // A wall clock would advance by at least the 120 ms slept; half of that separates the two
    // kinds of clock.
    EXPECT_LT(platform::processorClockMilliseconds() - b, 60);
}

TEST(PlatformSystem, Clocks)
{
    const std::int64_t a = platform::steadyClockNanoseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::int64_t b = platform::steadyClockNanoseconds();
    // The sleep lasts at least 2 ms, which is 2000000 ns; there is no upper bound because a loaded
    // machine may oversleep.
    EXPECT_GE(b - a, 2000000);

    const std::int64_t now = platform::wallClockSeconds();
    const std::int64_t reference = std::chrono::duration_cast<std::chrono::seconds>(
                                       std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_LE(std::llabs(now - reference), 2);

    std::tm local{};
    ASSERT_TRUE(platform::toLocalTime(now, local));
    std::time_t t = static_cast<std::time_t>(now);
    std::tm expected{};
    localtime_r(&t, &expected);
    EXPECT_EQ(local.tm_year, expected.tm_year);
    EXPECT_EQ(local.tm_yday, expected.tm_yday);
    EXPECT_EQ(local.tm_hour, expected.tm_hour);
    EXPECT_EQ(local.tm_sec, expected.tm_sec);
}
