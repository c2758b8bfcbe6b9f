#pragma once
// Wall-clock time for model code: reading it against the real-time base, pacing a run to it,
// and plain waits. The real-time base is the one of core/TKI_timing (taken when the runtime is
// loaded, again by resetTime and when an integration starts to follow real time); waitForTime
// measures against it, sleepTime against the clock ticks (1000 a second).
//
// Rules a caller must know:
// - The waits block the calling thread: they sleep through most of the span and spin on the
//   clock for its last milliseconds, so they return within the clock's resolution.
// - waitForTime(time, offset, shift) waits until the seconds since the base, less shift when
//   shift is positive, pass time - offset; it answers false at once when that point has passed
//   already or lies within 1e-10 of zero, true after a wait.
// - sleepTime waits whole seconds only: 0.9 does not wait, 2.9 waits 2 seconds.
#include <cstdint>

#include "core/ZELINT_export.h"

ZELINT_API void sleepTime(double seconds);
ZELINT_API bool waitForTime(double time, double offset, double shift);
// Time since the real-time base: unit 1 milliseconds, 2 microseconds, 3 nanoseconds, -1
// minutes, -2 hours, any other value seconds.
ZELINT_API double getTime(int unit);
// The real-time base becomes now.
ZELINT_API void resetTime();

// The seconds given in getTime's unit.
double timeInUnit(double seconds, int unit);

// The clocks and the sleep the waits use; the runtime's own read the steady clock and sleep
// through the platform layer, a test may give a simulated one.
struct t_waitClock {
    // Seconds since the real-time base.
    double (*realTimeSeconds)();
    // Clock ticks, 1000 a second.
    std::int64_t (*clockTicks)();
    void (*sleepNanoseconds)(std::int64_t nanoseconds);
};
const t_waitClock& runtimeWaitClock();
bool waitForTime(const t_waitClock& clock, double time, double offset, double shift);
void sleepTime(const t_waitClock& clock, double seconds);
