#include <gtest/gtest.h>

#include <time.h>

#include <string>

#include "test_support.h"

// A program loads the shared runtime, prints the steady clock and unloads it; the runtime's
// unload guard must keep it alive for at least one more second.
TEST(UnloadGuard, UnloadingTheRuntimeTakesAtLeastOneSecond)
{
    const testsupport::CommandResult result =
        testsupport::runCommand(testsupport::shellQuote(ZELTEST_UNLOAD_PROBE) + " " +
                                testsupport::shellQuote(ZELTEST_RUNTIME_LIBRARY));
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const long long ended = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    const long long unloadStarted = std::stoll(result.output);
    EXPECT_GE(ended - unloadStarted, 1000000000LL);
}
