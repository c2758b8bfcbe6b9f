/*
 * Hands out by reference one function-local static, filled from the defaults at first use, so
 * later callers see whatever was changed through it.
 */
#include "remote/INTEG_opcuaCommandTiming.h"

#include "platform/system.h"

namespace {

std::int64_t steadyMilliseconds() { return platform::steadyClockNanoseconds() / 1000000; }

}  // namespace

OpcuaCommandTiming opcuaCommandTimingDefaults() { return OpcuaCommandTiming{steadyMilliseconds, 20.0}; }

OpcuaCommandTiming& opcuaCommandTiming()
{
    static OpcuaCommandTiming timing = opcuaCommandTimingDefaults();
    return timing;
}
