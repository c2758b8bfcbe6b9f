#pragma once
// The processor time a deck reports for a case or a run.
#include <cstdint>

#include "core/ZELINT_export.h"

// The processor clock now, in milliseconds.
ZELINT_API std::int64_t deckProcessorClock();

// Seconds of processor time since start (a deckProcessorClock reading); 0.001 when no time or a
// negative one has passed, so a report never shows 0.
ZELINT_API double deckProcessorSecondsSince(std::int64_t start);
