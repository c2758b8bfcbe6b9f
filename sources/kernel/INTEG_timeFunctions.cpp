// Wall-clock time for model code.
#include "kernel/INTEG_timeFunctions.h"

#include <cmath>

#include "core/TKI_timing.h"
#include "platform/system.h"

namespace {

// The last part of a wait is spun on the clock rather than slept.
const double kSpinSeconds = 0.002;
// Counted in clock ticks, 1000 a second, so this is the same 2 ms as kSpinSeconds.
const std::int64_t kSpinTicks = 2;
// A wait of more whole seconds than this is not told apart from one of this length.
const double kLongestSleep = 9e15;

}  // namespace

// The table is built at the first call and lives until the program ends, so the reference may be
// kept.
const t_waitClock& runtimeWaitClock()
{
    static const t_waitClock clock{&realTimeSeconds, &clockTicks, &platform::sleepNanoseconds};
    return clock;
}

bool waitForTime(const t_waitClock& clock, double time, double offset, double shift)
{
    const double target = time - offset;
    const auto elapsed = [&]() {
        const double seconds = clock.realTimeSeconds();
        return shift > 0.0 ? seconds - shift : seconds;
    };
    double now = elapsed();
    if (now > target || std::fabs(target) < 1e-10) return false;
    while (!(now * 1000.0 > target * 1000.0)) {
        const double remaining = target - now;
        // With 0.5 s left the thread sleeps 0.498 s and then polls the clock. A sleep that ends
        // early is harmless, because the rest is measured anew in each round.
        if (remaining > kSpinSeconds)
            clock.sleepNanoseconds(static_cast<std::int64_t>((remaining - kSpinSeconds) * 1e9));
        now = elapsed();
    }
    return true;
}

void sleepTime(const t_waitClock& clock, double seconds)
{
    // Written as a negation so that NaN returns here too.
    if (!(seconds >= 1.0)) return;
    // The cast drops the fraction before the scaling: 2.9 becomes 2, then 2000 ticks. The cap
    // keeps the product at 9e18 at most, inside the 64-bit range.
    const std::int64_t ticks = static_cast<std::int64_t>(std::fmin(seconds, kLongestSleep)) * 1000;
    const std::int64_t start = clock.clockTicks();
    for (std::int64_t passed = 0; passed < ticks; passed = clock.clockTicks() - start) {
        const std::int64_t remaining = ticks - passed;
        // One tick is a million nanoseconds: with 2000 ticks left it sleeps 1998 ms and polls for
        // the last two.
        if (remaining > kSpinTicks) clock.sleepNanoseconds((remaining - kSpinTicks) * 1000000);
    }
}

void sleepTime(double seconds)
{
    sleepTime(runtimeWaitClock(), seconds);
}

bool waitForTime(double time, double offset, double shift)
{
    return waitForTime(runtimeWaitClock(), time, offset, shift);
}

double timeInUnit(double seconds, int unit)
{
    switch (unit) {
    case 1:
        return seconds * 1e3;
    case 2:
        return seconds * 1e6;
    case 3:
        return seconds * 1e9;
    case -1:
        return seconds / 60.0;
    case -2:
        return seconds / 3600.0;
    default:
        return seconds;
    }
}

double getTime(int unit)
{
    return timeInUnit(realTimeSeconds(), unit);
}

void resetTime()
{
    resetRealTimeBase();
}
