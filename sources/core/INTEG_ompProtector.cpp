/*
 * Keeps the destructor from returning until one second of steady-clock time has passed.
 */
#include "core/INTEG_ompProtector.h"

#include <cstdint>

#include "platform/system.h"

namespace {

const std::int64_t kGuardNanoseconds = 1000000000;

}  // namespace

INTEG_ompProtector::~INTEG_ompProtector()
{
    const std::int64_t start = platform::steadyClockNanoseconds();
    for (;;) {
        // Measured anew after each sleep, so one that ends early is followed by another.
        const std::int64_t elapsed = platform::steadyClockNanoseconds() - start;
        if (elapsed >= kGuardNanoseconds) break;
        platform::sleepNanoseconds(kGuardNanoseconds - elapsed);
    }
}
