#pragma once
// The clock and the time limit of the deck client's remote commands: opcuaDeckWait gives up once
// more than waitLimitSeconds have passed, and the INTEGCINT figure divides the last CINT by the
// time its call took. Both read nowMs, a steady clock in whole milliseconds by default.
//
// Rules a caller must know:
// - This is one process-wide setting, meant for tests that shorten the limit or drive the
//   clock; restore the defaults (opcuaCommandTimingDefaults) when done.
#include <cstdint>

struct OpcuaCommandTiming {
    std::int64_t (*nowMs)();
    double waitLimitSeconds;
};

// The setting in force.
OpcuaCommandTiming& opcuaCommandTiming();
// The shipped values: the steady clock and 20 seconds.
OpcuaCommandTiming opcuaCommandTimingDefaults();
