// The explicit integration methods on van der Pol (mu = 1, from (2, 0) over [0, 20]) beside
// GSL's steppers: RK4 with fixed steps of 0.01 beside gsl_odeiv2_step_rk4, RK45 at tolerances
// 1e-8 beside gsl_odeiv2_step_rkf45 under a y_new control of the same tolerances. Each reports
// the steps taken, the right-hand-side evaluations and the time per step; the methods pay the
// residue layer (fres_root) at every evaluation, GSL calls its function directly. And the
// bad-number scan over 10^5 finite values beside a plain std::isfinite loop.
#include <benchmark/benchmark.h>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_odeiv2.h>

#include <cmath>
#include <string>
#include <vector>

#include "integrators/INTEG_rk45.h"
#include "integrators/INTEG_rungeKutta.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// Both sides stop on this bound: the fixed-step loops clip their target to it and the adaptive
// ones pass it as the end time. With kFixedStep the grid has 20 / 0.01 = 2000 steps.
const double kEnd = 20.0;
const double kFixedStep = 0.01;
const double kTolerance = 1e-8;

// Shared by the model and the GSL callback, so both sides do the same arithmetic. f must not
// overlap x, because f[0] is written before x[0] is read for f[1]. At (2, 0) it gives f = (0, -2).
void vanDerPol(const double* x, double* f)
{
    f[0] = x[1];
    f[1] = (1.0 - x[0] * x[0]) * x[1] - x[0];
}

// Van der Pol as generated code writes a model: the derivatives into ldr, the residues d - ldr.
class VanDerPolModel : public INTEG_simula {
public:
    VanDerPolModel()
    {
        // Every unknown is a state here, so one length of 2 serves all the arrays.
        nUnknowns = nStates = 2;
        dyn = allocReals(2);
        der = allocReals(2);
        ldr = allocReals(2);
        res = allocReals(2);
        // The same constant goes into the GSL control below; change it there and here together or
        // the two adaptive runs stop being comparable.
        REL_ERROR = ABS_ERROR = kTolerance;
        getSolver();
    }
    // Called at the top of each iteration, inside the measured time. The derivatives are filled by
    // vanDerPol directly rather than through fres, and the counter is cleared last, so
    // residueEvals covers a single run and not the sum over iterations.
    void start()
    {
        TIME = 0.0;
        dyn[0] = 2.0;
        dyn[1] = 0.0;
        vanDerPol(dyn, der);
        residueEvals = 0;
    }
    // The residue is zero exactly where d equals the model's derivative. At x = (2, 0) with d =
    // (0, 0), ldr becomes (0, -2) and r becomes (0, 2).
    void fres(double*, double* x, double* d, double* r) override
    {
        vanDerPol(x, ldr);
        r[0] = d[0] - ldr[0];
        r[1] = d[1] - ldr[1];
    }
};

// Takes the figures of one run, not totals: the invariant-rate flag multiplies steps by the
// iteration count before dividing by time, and kInvert turns the rate into seconds per step. For
// example, 2000 steps in a run of 1 ms give 500 ns.
void report(benchmark::State& state, double steps, double evaluations)
{
    state.counters["steps"] = steps;
    state.counters["evaluations"] = evaluations;
    state.counters["time_per_step"] =
        benchmark::Counter(steps, benchmark::Counter::kIsIterationInvariantRate |
                                      benchmark::Counter::kInvert);
}

void BM_Rk4VanDerPol(benchmark::State& state)
{
    VanDerPolModel model;
    INTEG_rungeKutta method(&model, 3, model.getSolver());
    int steps = 0;
    for (auto _ : state) {
        model.start();
        int status = 0;
        std::string reason;
        // Counting from 1 lets each target be computed as steps * kFixedStep from the origin, so
        // rounding errors do not add up as they would with repeated additions.
        for (steps = 1; model.TIME < kEnd; ++steps) {
            const double target = std::fmin(steps * kFixedStep, kEnd);
            method.integrateTo(&model.TIME, target, &status, &reason);
        }
        // The loop increments once more after the last step, so a run of 2000 steps leaves 2001
        // here.
        --steps;
        benchmark::DoNotOptimize(model.dyn[0]);
    }
    report(state, steps, model.residueEvals);
}
BENCHMARK(BM_Rk4VanDerPol)->Unit(benchmark::kMicrosecond);

int gslVanDerPol(double, const double y[], double f[], void* evaluations)
{
    // The counter arrives through the params pointer of the system, which must therefore outlive
    // each run.
    ++*static_cast<long*>(evaluations);
    vanDerPol(y, f);
    return GSL_SUCCESS;
}

void BM_GslRk4VanDerPol(benchmark::State& state)
{
    long evaluations = 0;
    // No Jacobian is given, since the explicit steppers do not use one.
    gsl_odeiv2_system system{&gslVanDerPol, nullptr, 2, &evaluations};
    gsl_odeiv2_step* step = gsl_odeiv2_step_alloc(gsl_odeiv2_step_rk4, 2);
    int steps = 0;
    for (auto _ : state) {
        evaluations = 0;
        double t = 0.0;
        double y[2] = {2.0, 0.0};
        double error[2];
        for (steps = 1; t < kEnd; ++steps) {
            const double target = std::fmin(steps * kFixedStep, kEnd);
            // With null derivative arrays the stepper evaluates the slope at the start of each
            // step itself. GSL's rk4 also estimates its error by step doubling, so it needs more
            // than the four evaluations of a classical step; the estimate in error is not read.
            gsl_odeiv2_step_apply(step, t, target - t, y, error, nullptr, nullptr, &system);
            t = target;
        }
        --steps;
        benchmark::DoNotOptimize(y[0]);
    }
    gsl_odeiv2_step_free(step);
    report(state, steps, static_cast<double>(evaluations));
}
BENCHMARK(BM_GslRk4VanDerPol)->Unit(benchmark::kMicrosecond);

void BM_Rk45VanDerPol(benchmark::State& state)
{
    VanDerPolModel model;
    INTEG_rk45 method(&model, 20, model.getSolver());
    int steps = 0;
    for (auto _ : state) {
        model.start();
        method.reset();
        int status = 0;
        std::string reason;
        // Each call aims at kEnd and the loop repeats until TIME gets there, so steps is the
        // number of calls and needs no correction afterwards.
        for (steps = 0; model.TIME < kEnd; ++steps)
            method.integrateTo(&model.TIME, kEnd, &status, &reason);
        benchmark::DoNotOptimize(model.dyn[0]);
    }
    report(state, steps, model.residueEvals);
}
BENCHMARK(BM_Rk45VanDerPol)->Unit(benchmark::kMicrosecond);

void BM_GslRkf45VanDerPol(benchmark::State& state)
{
    long evaluations = 0;
    gsl_odeiv2_system system{&gslVanDerPol, nullptr, 2, &evaluations};
    gsl_odeiv2_step* step = gsl_odeiv2_step_alloc(gsl_odeiv2_step_rkf45, 2);
    // The allowed error per component is absolute plus relative times |y|: for y = 2 that is 1e-8
    // + 2e-8 = 3e-8.
    gsl_odeiv2_control* control = gsl_odeiv2_control_y_new(kTolerance, kTolerance);
    gsl_odeiv2_evolve* evolve = gsl_odeiv2_evolve_alloc(2);
    double steps = 0.0;
    for (auto _ : state) {
        evaluations = 0;
        // Also zeroes count and failed_steps, so the figures read after the loop belong to one
        // run.
        gsl_odeiv2_evolve_reset(evolve);
        gsl_odeiv2_step_reset(step);
        double t = 0.0;
        // Only a first guess; the evolve call adapts h and shortens the last step to land on kEnd.
        double h = 1e-6;
        double y[2] = {2.0, 0.0};
        while (t < kEnd) gsl_odeiv2_evolve_apply(evolve, control, step, &system, &t, kEnd, &h, y);
        // GSL's count includes rejected attempts, so they are taken off. Their evaluations remain
        // in the evaluation counter.
        steps = static_cast<double>(evolve->count - evolve->failed_steps);
        benchmark::DoNotOptimize(y[0]);
    }
    gsl_odeiv2_evolve_free(evolve);
    gsl_odeiv2_control_free(control);
    gsl_odeiv2_step_free(step);
    report(state, steps, static_cast<double>(evaluations));
}
BENCHMARK(BM_GslRkf45VanDerPol)->Unit(benchmark::kMicrosecond);

// 10^5 finite values: 25,000 each of unknowns, derivatives, real variables and residues.
class FiniteModel : public INTEG_simula {
public:
    FiniteModel()
    {
        nUnknowns = nStates = nUnkR = kEach;
        dyn = allocReals(kEach);
        der = allocReals(kEach);
        res = allocReals(kEach);
        unkR = allocReals(kEach);
        // The values run from 1 to 25000 in each array, so there is no bad number that could end
        // the scan early.
        for (int i = 0; i < kEach; ++i) dyn[i] = der[i] = res[i] = unkR[i] = 1.0 + i;
    }
    static const int kEach = 25000;
};

void BM_CheckForNan(benchmark::State& state)
{
    FiniteModel model;
    std::string name;
    for (auto _ : state) benchmark::DoNotOptimize(model.checkForNAN(name));
    state.SetItemsProcessed(state.iterations() * 4 * FiniteModel::kEach);
}
BENCHMARK(BM_CheckForNan);

void BM_IsFiniteLoop(benchmark::State& state)
{
    std::vector<double> values(4 * FiniteModel::kEach);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = 1.0 + static_cast<double>(i);
    for (auto _ : state) {
        bool bad = false;
        for (double v : values) {
            // Never true for the values 1 to 100000, so each pass visits the whole vector, though
            // the compiler must keep the early exit.
            if (!std::isfinite(v)) {
                bad = true;
                break;
            }
        }
        benchmark::DoNotOptimize(bad);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(values.size()));
}
BENCHMARK(BM_IsFiniteLoop);

}  // namespace
