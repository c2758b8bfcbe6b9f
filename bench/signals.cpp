// The signal functions inside a residue evaluation: every call finds its record by id, so the
// cost per call must stay flat from 10 to 1,000 distinct signals. The first benchmark calls
// inside the current windows (the common case between events); the second moves every signal
// over one edge per evaluation, which runs its time event and schedules the next one.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// A residue evaluation of `signals` pulses, squares, ramps and steps (a quarter each).
double evaluateSignals(INTEG_simula& model, int signals)
{
    double sum = 0.0;
    const double t = model.TIME;
    for (int id = 0; id < signals; ++id) {
        switch (id % 4) {
        case 0:
            sum += model.pulse(t, 10.0, 2.0, id);
            break;
        case 1:
            sum += model.square(t, 4.0, id);
            break;
        case 2:
            sum += model.ramp(t, 3.0, id);
            break;
        default:
            sum += model.step(t, 5.0, id);
            break;
        }
    }
    return sum;
}

void BM_SignalsInsideTheirWindows(benchmark::State& state)
{
    const int signals = static_cast<int>(state.range(0));
    INTEG_simula model;
    model.setDebugLevel(0);
    model.TIME = 0.5;
    evaluateSignals(model, signals);
    for (auto _ : state) benchmark::DoNotOptimize(evaluateSignals(model, signals));
    state.SetItemsProcessed(state.iterations() * signals);
}
BENCHMARK(BM_SignalsInsideTheirWindows)->Arg(10)->Arg(1000);

// Each iteration goes to the next pending event, runs it and evaluates every signal there.
void BM_SignalsOverTheirEdges(benchmark::State& state)
{
    const int signals = static_cast<int>(state.range(0));
    INTEG_simula model;
    model.setDebugLevel(0);
    evaluateSignals(model, signals);
    std::int64_t calls = 0;
    for (auto _ : state) {
        model.TIME = model.nextTimedAssign();
        if (model.TIME > 1e6) {
            // Far beyond the start: begin again.
            state.PauseTiming();
            model.CLEAR_EVENTS();
            model.TIME = 0.0;
            evaluateSignals(model, signals);
            state.ResumeTiming();
            continue;
        }
        model.executeTimedAssign(model.TIME);
        benchmark::DoNotOptimize(evaluateSignals(model, signals));
        calls += signals;
    }
    state.SetItemsProcessed(calls);
}
BENCHMARK(BM_SignalsOverTheirEdges)->Arg(10)->Arg(1000);

}  // namespace
