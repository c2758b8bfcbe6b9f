// The nonlinear services of model code beside their references, in one binary:
// - matLU (row-major, copied to and from LAPACK's order) beside dgetrf_ on the column-major
//   matrix, n = 100, 500, 1000; both restore the input matrix in every iteration;
// - INTEG_svd beside LAPACK's dgesvd_ computing U and Vᵀ too, n = 50, 200, 500;
// - the root finders (ZBRENT and NBRENT over a function object) beside gsl_root_fsolver_brent
//   and the minimum search beside gsl_min_fminimizer_brent, on cos x - x in [0, 1] and
//   (x - 2)² + e^x on [0, 5], with the function evaluations as a counter;
// - AM1 and AM2 beside GSL's rk1imp and rk2imp steppers on HIRES over [0, 321.8122] at equal
//   fixed steps, with the largest relative error at the end against scipy's Radau solution at
//   rtol 1e-12 (tests/daenum/data/radau_reference.py, run once by Debian's python3) and the
//   right-hand-side evaluations as counters. The methods pay the residue layer and a Newton
//   solve with a finite-difference Jacobian per step; GSL's steppers take the analytic one and
//   also solve the two half steps of their error estimate (they return the half-step result).
#include <benchmark/benchmark.h>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_min.h>
#include <gsl/gsl_odeiv2.h>
#include <gsl/gsl_roots.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "DAE_problems.h"
#include "core/TKI_lapack.h"
#include "integrators/INTEG_method.h"
#include "kernel/INTEG_simula.h"
#include "nonlinear/INTEG_svd.h"
#include "nonlinear/ROOTFINDER1D.h"
#include "solver/INTEG_solver.h"

// Benchmarks dense factorisations, one-dimensional searches and implicit time steps of the
// runtime, each beside a LAPACK or GSL counterpart on the same input. Matrix pairs share a seed,
// the searches share their target functions and brackets, and the time steppers share the HIRES
// rates, start values and step counts. The finders and steppers count evaluations through their
// callbacks, so the counters show work as well as time. Counts kept in globals must be reset by
// the benchmark that uses them before it starts counting. The accuracy check of the steppers runs
// after the timed loop.
extern "C" void dgesvd_(char* jobu, char* jobvt, int* m, int* n, double* a, int* lda, double* s,
                        double* u, int* ldu, double* vt, int* ldvt, double* work, int* lwork,
                        int* info, unsigned long jobuLength, unsigned long jobvtLength);

namespace {

// The caller's seed fixes the values: two benchmarks with the same n and seed work on the same
// array.
std::vector<double> randomMatrix(int n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> a(static_cast<std::size_t>(n) * n);
    for (double& v : a) v = value(generator);
    return a;
}

// --- dense LU ---------------------------------------------------------------------------------

void BM_MatLU(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    // The same seed as in BM_LapackDgetrf. Element i of the array is row i / n, column i % n for
    // matLU but row i % n, column i / n for LAPACK, so the two factor transposes of each other.
    const std::vector<double> input = randomMatrix(n, 7u);
    std::vector<double> a(input.size());
    std::vector<int> pivots(static_cast<std::size_t>(n));
    INTEG_simula model;
    for (auto _ : state) {
        a = input;
        benchmark::DoNotOptimize(model.matLU(n, n, a.data(), n, pivots.data()));
        // Makes the compiler treat the factors in a as observed, so the writes to them cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MatLU)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_LapackDgetrf(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    const std::vector<double> input = randomMatrix(n, 7u);
    std::vector<double> a(input.size());
    std::vector<int> pivots(static_cast<std::size_t>(n));
    for (auto _ : state) {
        // dgetrf overwrites the matrix with its factors; without the copy the next iteration would
        // factor those instead.
        a = input;
        int info = 0;
        int lda = n;
        dgetrf_(&n, &n, a.data(), &lda, pivots.data(), &info);
        benchmark::DoNotOptimize(info);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LapackDgetrf)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// --- singular value decomposition --------------------------------------------------------------

void BM_IntegSvd(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> input = randomMatrix(n, 11u);
    for (auto _ : state) {
        // A new object per iteration, so its set-up is timed too, whereas the LAPACK side reuses
        // its buffers.
        INTEG_svd svd;
        benchmark::DoNotOptimize(svd.decompose(n, input.data()));
        double inverse = 0.0;
        // Asked after decompose, on the same object; BM_LapackDgesvd forms its counterpart from
        // the smallest and largest singular value.
        svd.inverseCondition(inverse);
        benchmark::DoNotOptimize(inverse);
    }
}
BENCHMARK(BM_IntegSvd)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_LapackDgesvd(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    const std::vector<double> input = randomMatrix(n, 11u);
    std::vector<double> a(input.size()), s(static_cast<std::size_t>(n)), u(input.size()),
        vt(input.size());
    // 'A' asks for the full U and Vᵀ, both n by n here, which is why lda also serves as their
    // leading dimension.
    char job = 'A';
    // lwork = -1 makes the first dgesvd_ call a size query: it factors nothing and returns the
    // best workspace length, as a double, in query.
    int lda = n, info = 0, lwork = -1;
    double query = 0.0;
    dgesvd_(&job, &job, &n, &n, a.data(), &lda, s.data(), u.data(), &lda, vt.data(), &lda, &query,
            &lwork, &info, 1, 1);
    lwork = static_cast<int>(query);
    std::vector<double> work(static_cast<std::size_t>(lwork));
    for (auto _ : state) {
        a = input;
        dgesvd_(&job, &job, &n, &n, a.data(), &lda, s.data(), u.data(), &lda, vt.data(), &lda,
                work.data(), &lwork, &info, 1, 1);
        // LAPACK sorts the singular values in descending order, so this is the smallest over the
        // largest.
        benchmark::DoNotOptimize(s[static_cast<std::size_t>(n) - 1] / s[0]);
    }
}
BENCHMARK(BM_LapackDgesvd)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

// --- one-dimensional finders --------------------------------------------------------------------

double rootFunction(double x)
{
    // f(0) = 1 and f(1) = -0.46 differ in sign, so [0, 1] brackets the root near 0.739.
    return std::cos(x) - x;
}
double minimumFunction(double x)
{
    // The second derivative 2 + e^x is positive, so there is a single minimum, near x = 0.841.
    return (x - 2.0) * (x - 2.0) + std::exp(x);
}

// Adapts a plain function to the finder's interface and counts each evaluation on the way. The
// count runs on over successive searches, so users divide it by their number.
struct Counted : INTEG_interfaceRootFinder1dFcn {
    explicit Counted(double (*f)(double)) : function(f) {}
    double evalFunction(double x) override
    {
        ++calls;
        return function(x);
    }
    double (*function)(double);
    long calls = 0;
};

const double kRootTolerance = 1e-10;

using t_find = double (ROOTFINDER1D::*)(int&, INTEG_interfaceRootFinder1dFcn*, const double&,
                                        const double&, const double&);

// One search after the other on [x1, x2], with the evaluations of a search as a counter.
void runFinder(benchmark::State& state, t_find find, double (*function)(double), double x1,
               double x2, double tol)
{
    Counted f(function);
    ROOTFINDER1D finder;
    long searches = 0;
    for (auto _ : state) {
        int status = 0;
        // The three finders share one signature, so the member pointer alone picks the method;
        // status starts from 0 for each search.
        benchmark::DoNotOptimize((finder.*find)(status, &f, x1, x2, tol));
        ++searches;
    }
    // The mean per search: 30 calls over 3 searches give 10.
    state.counters["evaluations"] = static_cast<double>(f.calls) / static_cast<double>(searches);
}

void BM_ZBrent(benchmark::State& state)
{
    runFinder(state, &ROOTFINDER1D::findRootZBrentPtr, rootFunction, 0.0, 1.0, kRootTolerance);
}
BENCHMARK(BM_ZBrent);

void BM_NBrent(benchmark::State& state)
{
    runFinder(state, &ROOTFINDER1D::findRootNBrentPtr, rootFunction, 0.0, 1.0, kRootTolerance);
}
BENCHMARK(BM_NBrent);

// Shared by both GSL finder benchmarks, each of which sets it to zero before its loop.
long g_gslCalls = 0;
struct GslTarget {
    double (*function)(double);
};
// GSL calls a C function with an untyped pointer; the pointer leads back to the GslTarget naming
// the real function, which must outlive the solver's use of it.
double gslFunction(double x, void* target)
{
    ++g_gslCalls;
    return static_cast<GslTarget*>(target)->function(x);
}

void BM_GslRootBrent(benchmark::State& state)
{
    // GSL's default handler aborts the program on an error; switched off, for the whole process,
    // errors come back as status codes.
    gsl_set_error_handler_off();
    gsl_root_fsolver* solver = gsl_root_fsolver_alloc(gsl_root_fsolver_brent);
    GslTarget target{&rootFunction};
    gsl_function f{&gslFunction, &target};
    g_gslCalls = 0;
    long searches = 0;
    for (auto _ : state) {
        // Restarts the solver on the full bracket. Setting it evaluates the function at both ends,
        // and these calls are counted too.
        gsl_root_fsolver_set(solver, &f, 0.0, 1.0);
        int status = GSL_CONTINUE;
        for (int i = 0; i < 100 && status == GSL_CONTINUE; ++i) {
            gsl_root_fsolver_iterate(solver);
            // With a relative part of 0 the search ends once the bracket is narrower than 1e-10,
            // or after 100 iterations at the latest.
            status = gsl_root_test_interval(gsl_root_fsolver_x_lower(solver),
                                            gsl_root_fsolver_x_upper(solver), kRootTolerance, 0.0);
        }
        benchmark::DoNotOptimize(gsl_root_fsolver_root(solver));
        ++searches;
    }
    state.counters["evaluations"] = static_cast<double>(g_gslCalls) / static_cast<double>(searches);
    gsl_root_fsolver_free(solver);
}
BENCHMARK(BM_GslRootBrent);

// Coarser than the root tolerance because a function is flat at its minimum: here a shift of 1e-8
// in x changes f by about 4.3·1e-16 / 2 = 2e-16, less than the spacing of doubles near 3.66.
const double kMinimumTolerance = 1e-8;

void BM_MinimumSearch(benchmark::State& state)
{
    runFinder(state, &ROOTFINDER1D::findMinNBrentPtr, minimumFunction, 0.0, 5.0,
              kMinimumTolerance);
}
BENCHMARK(BM_MinimumSearch);

void BM_GslMinBrent(benchmark::State& state)
{
    gsl_set_error_handler_off();
    gsl_min_fminimizer* minimizer = gsl_min_fminimizer_alloc(gsl_min_fminimizer_brent);
    GslTarget target{&minimumFunction};
    gsl_function f{&gslFunction, &target};
    g_gslCalls = 0;
    long searches = 0;
    // GSL's start needs a point below both ends (f(1) = 3.7 < f(0) = 5 < f(5)).
    const double start = 1.0;
    for (auto _ : state) {
        gsl_min_fminimizer_set(minimizer, &f, start, 0.0, 5.0);
        int status = GSL_CONTINUE;
        for (int i = 0; i < 100 && status == GSL_CONTINUE; ++i) {
            // Each iteration narrows the bracket; near x = 0.84 the test below accepts a width
            // under about 1e-8 + 3e-8·0.84 = 3.5e-8.
            gsl_min_fminimizer_iterate(minimizer);
            // The relative part as the minimum search's own (√eps·|x|, doubled by the bracket).
            status = gsl_min_test_interval(gsl_min_fminimizer_x_lower(minimizer),
                                           gsl_min_fminimizer_x_upper(minimizer),
                                           kMinimumTolerance, 3e-8);
        }
        benchmark::DoNotOptimize(gsl_min_fminimizer_x_minimum(minimizer));
        ++searches;
    }
    state.counters["evaluations"] = static_cast<double>(g_gslCalls) / static_cast<double>(searches);
    gsl_min_fminimizer_free(minimizer);
}
BENCHMARK(BM_GslMinBrent);

// --- implicit fixed-step methods on HIRES -------------------------------------------------------

const double kHiresEnd = 321.8122;

// The end state by scipy's Radau at rtol 1e-12; empty when the reference cannot run.
const std::vector<double>& hiresReference()
{
    // The static initialiser runs the script at most once per process, at the first request, and
    // keeps even an empty result. The callers ask after their timed loops, so the script does not
    // enter the measured times.
    static const std::vector<double> reference = [] {
        std::vector<double> values;
        std::ostringstream command;
        // 17 significant digits carry a double through text unchanged, so the script integrates to
        // the same end time.
        command.precision(17);
        command << "/usr/bin/python3 " << RADAU_REFERENCE_SCRIPT << " hires 1e-12 1e-14 "
                << kHiresEnd;
        FILE* pipe = popen(command.str().c_str(), "r");
        if (pipe == nullptr) return values;
        char line[4096];
        // Just the first output line is used: the time, which is read and dropped, then the
        // components until a number fails to parse.
        if (std::fgets(line, sizeof line, pipe) != nullptr) {
            std::istringstream in(line);
            double time = 0.0;
            in >> time;
            for (double v; in >> v;) values.push_back(v);
        }
        pclose(pipe);
        return values;
    }();
    return reference;
}

double largestRelativeError(const double* y)
{
    const std::vector<double>& reference = hiresReference();
    // Without a complete reference the counter shows NaN rather than a made-up error; the timing
    // remains valid.
    if (reference.size() != 8) return std::nan("");
    double worst = 0.0;
    for (int i = 0; i < 8; ++i)
        worst = std::max(worst, std::fabs(y[i] - reference[static_cast<std::size_t>(i)]) /
                                    std::fabs(reference[static_cast<std::size_t>(i)]));
    return worst;
}

// HIRES as generated code writes a model: the derivatives into ldr, the residues d - ldr.
class HiresModel : public INTEG_simula {
public:
    HiresModel()
    {
        // Sizes and arrays are set before getSolver is called at the end of the constructor.
        nUnknowns = nStates = 8;
        dyn = allocReals(8);
        der = allocReals(8);
        ldr = allocReals(8);
        res = allocReals(8);
        TOLERANCE = 1e-10;
        getSolver();
    }
    // Puts the model back to time 0 with its initial states and derivatives. It also clears the
    // count, so the evaluations reported at the end are those of the last iteration alone.
    void start()
    {
        const daeproblems::Problem p = daeproblems::hiresStart();
        TIME = 0.0;
        std::copy(p.y0.begin(), p.y0.end(), dyn);
        std::copy(p.yp0.begin(), p.yp0.end(), der);
        rateEvaluations = 0;
    }
    void fres(double*, double* x, double* d, double* r) override
    {
        // Counts each residue call, so those spent on a finite-difference Jacobian are included.
        ++rateEvaluations;
        daeproblems::hiresRates(x, ldr);
        // Zero when the trial derivative matches the rate: d = 2.5 against a rate of 2 leaves 0.5.
        for (int i = 0; i < 8; ++i) r[i] = d[i] - ldr[i];
    }
    long rateEvaluations = 0;
};

void BM_AdamsMoultonHires(benchmark::State& state)
{
    const int index = static_cast<int>(state.range(0));
    const int steps = static_cast<int>(state.range(1));
    // 3218 steps give h of about 0.1 and 32181 steps about 0.01.
    const double h = kHiresEnd / steps;
    HiresModel model;
    std::unique_ptr<INTEG_method> method(baseMethodExemplar().create(index, model.getSolver(), &model));
    for (auto _ : state) {
        state.PauseTiming();
        model.start();
        // Follows start because the method object outlives the iteration and has to begin again
        // from time 0; both calls lie outside the timed part.
        method->restart(0.0);
        state.ResumeTiming();
        for (int i = 1; i <= steps; ++i) {
            int status = 0;
            std::string reason;
            // The last target is the end time itself, as steps·h may differ from it by rounding
            // and the reference is taken exactly there.
            method->integrateTo(&model.TIME, i == steps ? kHiresEnd : i * h, &status, &reason);
        }
    }
    state.counters["error"] = largestRelativeError(model.dyn);
    state.counters["evaluations"] = static_cast<double>(model.rateEvaluations);
    state.SetLabel(index == 8 ? "AM1" : "AM2");
}
// The arguments are the method index and the number of steps; the step counts must match those of
// BM_GslImplicitHires for the rows to be comparable.
BENCHMARK(BM_AdamsMoultonHires)
    ->Args({8, 3218})
    ->Args({8, 32181})
    ->Args({9, 3218})
    ->Args({9, 32181})
    ->Unit(benchmark::kMillisecond);

long g_hiresCalls = 0;

int hiresFunction(double, const double y[], double f[], void*)
{
    // Counts rate evaluations only; calls of the analytic Jacobian are not included.
    ++g_hiresCalls;
    daeproblems::hiresRates(y, f);
    return GSL_SUCCESS;
}

int hiresJacobian(double, const double y[], double* dfdy, double dfdt[], void*)
{
    // GSL expects the Jacobian row by row: element i·8 + j is the derivative of rate i by y[j].
    const auto at = [dfdy](int i, int j) -> double& { return dfdy[i * 8 + j]; };
    for (int i = 0; i < 8; ++i) {
        // The rates do not depend on time, so dfdt is zero. The matrix is cleared as well because
        // only its nonzero entries are assigned below.
        dfdt[i] = 0.0;
        for (int j = 0; j < 8; ++j) at(i, j) = 0.0;
    }
    at(0, 0) = -1.71;
    at(0, 1) = 0.43;
    at(0, 2) = 8.32;
    at(1, 0) = 1.71;
    at(1, 1) = -8.75;
    at(2, 2) = -10.03;
    at(2, 3) = 0.43;
    at(2, 4) = 0.035;
    at(3, 1) = 8.32;
    at(3, 2) = 1.71;
    at(3, 3) = -1.12;
    at(4, 4) = -1.745;
    at(4, 5) = 0.43;
    at(4, 6) = 0.43;
    at(5, 3) = 0.69;
    at(5, 4) = 1.71;
    // The product 280·y[5]·y[7] makes these entries depend on the state. With y[5] = 0.1 and y[7]
    // = 0.005 this one is -1.4 - 0.43 = -1.83 and the one by y[7] is -28.
    at(5, 5) = -280.0 * y[7] - 0.43;
    at(5, 6) = 0.69;
    at(5, 7) = -280.0 * y[5];
    at(6, 5) = 280.0 * y[7];
    at(6, 6) = -1.81;
    at(6, 7) = 280.0 * y[5];
    // Rates 6 and 7 are opposite, so row 7 is copied with its sign changed; row 6 must be complete
    // by then.
    for (int j = 0; j < 8; ++j) at(7, j) = -at(6, j);
    return GSL_SUCCESS;
}

void BM_GslImplicitHires(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0));
    const int steps = static_cast<int>(state.range(1));
    const double h = kHiresEnd / steps;
    gsl_set_error_handler_off();
    const gsl_odeiv2_step_type* type = order == 1 ? gsl_odeiv2_step_rk1imp : gsl_odeiv2_step_rk2imp;
    gsl_odeiv2_system system{&hiresFunction, &hiresJacobian, 8, nullptr};
    // The implicit steppers work through a driver; its tolerances take no part in fixed steps.
    gsl_odeiv2_driver* driver = gsl_odeiv2_driver_alloc_y_new(&system, type, h, 1e-8, 1e-8);
    double y[8], error[8];
    std::string failure;
    for (auto _ : state) {
        state.PauseTiming();
        const daeproblems::Problem p = daeproblems::hiresStart();
        std::copy(p.y0.begin(), p.y0.end(), y);
        // Clears what the stepper kept from the previous run, so each iteration starts from the
        // initial state alone.
        gsl_odeiv2_driver_reset(driver);
        g_hiresCalls = 0;
        state.ResumeTiming();
        double t = 0.0;
        for (int i = 1; i <= steps; ++i) {
            // Targets are computed from i rather than by adding h, so rounding does not build up,
            // and the last one is exactly the end time.
            const double next = i == steps ? kHiresEnd : i * h;
            // The null pointers mean that no derivatives are handed in or asked for. The error
            // array must be supplied, although fixed steps make no use of the estimate.
            if (gsl_odeiv2_step_apply(driver->s, t, next - t, y, error, nullptr, nullptr,
                                      &system) != GSL_SUCCESS) {
                failure = "the GSL stepper failed at t = " + std::to_string(t);
                state.SkipWithError(failure.c_str());
                break;
            }
            t = next;
        }
    }
    state.counters["error"] = largestRelativeError(y);
    state.counters["evaluations"] = static_cast<double>(g_hiresCalls);
    state.SetLabel(order == 1 ? "rk1imp" : "rk2imp");
    gsl_odeiv2_driver_free(driver);
}
BENCHMARK(BM_GslImplicitHires)
    ->Args({1, 3218})
    ->Args({1, 32181})
    ->Args({2, 3218})
    ->Args({2, 32181})
    ->Unit(benchmark::kMillisecond);

}  // namespace
