/*
 * Reads the platform's processor clock and turns the difference from an earlier reading in
 * milliseconds into seconds.
 */
#include "deck/INTEG_deckClock.h"

#include "platform/system.h"

std::int64_t deckProcessorClock() { return platform::processorClockMilliseconds(); }

double deckProcessorSecondsSince(std::int64_t start)
{
    const std::int64_t elapsed = platform::processorClockMilliseconds() - start;
    return elapsed > 0 ? static_cast<double>(elapsed) / 1000.0 : 0.001;
}
