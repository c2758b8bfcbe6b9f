// The cost of an INTEG_profiler scope (its constructor and destructor). Instrumented models wrap
// their functions in one, so it must cost little more than the two steady-clock reads it needs:
// those are measured beside it, and so is a scope nested in an open one (the usual case: the
// phase sections of the model are open around its functions).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/TKI_timing.h"

namespace {

void BM_twoSteadyClockReads(benchmark::State& state)
{
    for (auto _ : state) {
        std::int64_t start = 0;
        std::int64_t end = 0;
        steadyClockNow(start);
        steadyClockNow(end);
        benchmark::DoNotOptimize(end - start);
    }
}
BENCHMARK(BM_twoSteadyClockReads);

void BM_profilerScope(benchmark::State& state)
{
    resetGlobalTimers();
    const std::string name = "model_function";
    for (auto _ : state) {
        INTEG_profiler scope(name);
        benchmark::ClobberMemory();
    }
    resetGlobalTimers();
}
BENCHMARK(BM_profilerScope);

void BM_profilerScopeInsideAPhase(benchmark::State& state)
{
    resetGlobalTimers();
    const std::string name = "model_function";
    {
        INTEG_profiler phase("INIT_EXPERIMENT");
        for (auto _ : state) {
            INTEG_profiler scope(name);
            benchmark::ClobberMemory();
        }
    }
    resetGlobalTimers();
}
BENCHMARK(BM_profilerScopeInsideAPhase);

}  // namespace
