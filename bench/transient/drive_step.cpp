// One Euler step through the integration drive (INTEG_STEP's work: the kill point, the method
// check and step target, the zero-crossing values, the step, the interval-end test, the checks
// and the report to the views) with 0, 1 and 10 report views that take every step, beside the
// same method stepped in a bare loop. x' = -x, steps of 0.01.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "MVC/MVC_view.h"
#include "integrators/INTEG_euler.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

const double kStep = 0.01;

class DecayModel : public INTEG_simula {
public:
    DecayModel()
    {
        nUnknowns = nStates = 1;
        dyn = allocReals(1);
        der = allocReals(1);
        ldr = allocReals(1);
        res = allocReals(1);
        m_debugLevel = 0;
        IMETHOD = 13;
        getSolver();
        dyn[0] = 1.0;
        TSTOP = 1e9;
        CINT = 1e6;
        NSTEPS = static_cast<int>(CINT / kStep);
        REPORT_MODE = 3;
    }
    void fres(double*, double* x, double* d, double* r) override
    {
        ldr[0] = -x[0];
        r[0] = d[0] - ldr[0];
    }
};

// A view that only counts what it is given.
class CountingView : public MVC_view {
public:
    CountingView(MVC_model* model, const std::string& name)
        : MVC_view(model, name.c_str(), nullptr, false, false, false)
    {
    }
    void update(double, INTEG_calculation_stamp*) override { ++updates; }
    long updates = 0;
};

void BM_DriveEulerStep(benchmark::State& state)
{
    DecayModel model;
    INTEG_solver& solver = *model.getSolver();
    for (int k = 0; k < state.range(0); ++k) new CountingView(&solver, "#VIEW" + std::to_string(k));
    int code = 1;
    std::string message;
    model.inInteg = true;
    // The integration's start is paid once, outside the measure.
    solver.integrateStep(&code, &message);
    for (auto _ : state) {
        benchmark::DoNotOptimize(solver.integrateStep(&code, &message));
        // Keep the state away from the subnormal range.
        if (model.dyn[0] < 1e-100) model.dyn[0] = 1.0;
    }
    model.inInteg = false;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DriveEulerStep)->Arg(0)->Arg(1)->Arg(10);

void BM_BareEulerStep(benchmark::State& state)
{
    DecayModel model;
    INTEG_euler method(&model, 13, model.getSolver());
    int status = 0;
    std::string reason;
    for (auto _ : state) {
        benchmark::DoNotOptimize(method.integrateTo(&model.TIME, model.TIME + kStep, &status, &reason));
        if (model.dyn[0] < 1e-100) model.dyn[0] = 1.0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareEulerStep);

}  // namespace
