// The cost of TKI_manager::logEvent. Solvers call it in their inner loops with messages that
// are mostly filtered out (silent mode, or a debug tag above the model's level): those calls must
// cost next to nothing. The passing cases are measured beside them for scale.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "core/TKI_manager.h"

namespace {

bool discardText(const char*, bool)
{
    return true;
}

struct LogSetup {
    LogSetup() : manager(true, "bench", nullptr, nullptr)
    {
        manager.outputs_setFunction(&discardText);
        message << "iteration 12 residual 1.5e-07";
    }
    TKI_manager manager;
    std::ostringstream message;
};

void runLogEvent(benchmark::State& state, bool silent, bool toScreen, bool toLog, const char* tag,
                 int debugLevel)
{
    LogSetup setup;
    for (auto _ : state) {
        bool result = setup.manager.logEvent(false, 0.25, tag, setup.message, silent, toScreen,
                                             toLog, debugLevel, 9, std::string(), 0);
        benchmark::DoNotOptimize(result);
    }
}

void BM_logEventSilent(benchmark::State& state)
{
    runLogEvent(state, true, true, true, "DBG0", 4);
}
BENCHMARK(BM_logEventSilent);

void BM_logEventTagAboveLevel(benchmark::State& state)
{
    runLogEvent(state, false, true, true, "DBG3", 1);
}
BENCHMARK(BM_logEventTagAboveLevel);

void BM_logEventBothSwitchesOff(benchmark::State& state)
{
    runLogEvent(state, false, false, false, "DBG0", 4);
}
BENCHMARK(BM_logEventBothSwitchesOff);

// For scale: a message that passes, to a screen function that drops it and to an HTML log that is
// switched off.
void BM_logEventPassing(benchmark::State& state)
{
    runLogEvent(state, false, true, true, "DBG1", 1);
}
BENCHMARK(BM_logEventPassing);

}  // namespace
