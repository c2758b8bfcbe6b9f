// DDASSL beside SUNDIALS IDA on the same residuals at equal scalar tolerances, in one binary:
// Robertson, Akzo Nobel and the banded 1-D heat equation (n = 100 .. 10,000). DDASSL runs in the
// runtime's call mode (one step per call, stop time = output time); IDA stops at the same output
// times. Wall time per whole integration, with the counts (steps, residual and matrix
// evaluations, error-test and convergence failures) as counters.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "DAE_problems.h"
#include "DASSL_harness.h"
#include "IDA_runner.h"

namespace {

struct Case {
    daeproblems::Problem start;
    idarunner::Residual residual;
    std::vector<double> times;
    double rtol, atol;
    int ml = -1, mu = -1;
};

Case robertson()
{
    std::vector<double> times;
    for (int k = 0; k <= 10; ++k) {
        times.push_back(0.4 * std::pow(10.0, k));
    }
    return {daeproblems::robertsonStart(), daeproblems::robertson, times, 1e-8, 1e-14};
}

Case akzo() { return {daeproblems::akzoStart(), daeproblems::akzo, {180.0}, 1e-8, 1e-12}; }

Case heat(int n)
{
    const daeproblems::Heat1D h{n};
    return {h.start(),
            [h](double t, const double* y, const double* yp, double* f) { h.residual(t, y, yp, f); },
            {0.01, 0.05, 0.1}, 1e-6, 1e-8, 1, 1};
}

void setCounts(benchmark::State& state, long nst, long nre, long nje, long netf, long ncfn)
{
    state.counters["NST"] = static_cast<double>(nst);
    state.counters["NRE"] = static_cast<double>(nre);
    state.counters["NJE"] = static_cast<double>(nje);
    state.counters["NETF"] = static_cast<double>(netf);
    state.counters["NCFN"] = static_cast<double>(ncfn);
}

void runDassl(benchmark::State& state, const Case& c)
{
    for (auto _ : state) {
        dasslharness::Options o;
        o.neq = c.start.neq;
        o.banded = c.ml >= 0;
        o.ml = c.ml;
        o.mu = c.mu;
        dasslharness::Harness h(o, [&c](double t, const double* y, const double* yp, double* f,
                                        int&) { c.residual(t, y, yp, f); });
        h.y = c.start.y0;
        h.yp = c.start.yp0;
        h.rtol = c.rtol;
        h.atol = c.atol;
        std::vector<std::vector<double>> rows;
        if (h.integrateThrough(c.times, rows) < 0) {
            state.SkipWithError("DDASSL failed");
            return;
        }
        benchmark::DoNotOptimize(rows.data());
        setCounts(state, h.nst(), h.nre(), h.nje(), h.netf(), h.ncfn());
    }
}

void runIda(benchmark::State& state, const Case& c)
{
    for (auto _ : state) {
        const idarunner::Result r = idarunner::run(c.start.neq, c.residual, c.start.y0, c.start.yp0,
                                                   c.times, c.rtol, c.atol, c.ml, c.mu);
        if (!r.ok) {
            state.SkipWithError("IDA failed");
            return;
        }
        benchmark::DoNotOptimize(r.y.data());
        setCounts(state, r.counts.nst, r.counts.nre, r.counts.nje, r.counts.netf, r.counts.ncfn);
    }
}

void BM_Robertson_DDASSL(benchmark::State& s) { runDassl(s, robertson()); }
void BM_Robertson_IDA(benchmark::State& s) { runIda(s, robertson()); }
void BM_AkzoNobel_DDASSL(benchmark::State& s) { runDassl(s, akzo()); }
void BM_AkzoNobel_IDA(benchmark::State& s) { runIda(s, akzo()); }
void BM_Heat1D_DDASSL(benchmark::State& s) { runDassl(s, heat(static_cast<int>(s.range(0)))); }
void BM_Heat1D_IDA(benchmark::State& s) { runIda(s, heat(static_cast<int>(s.range(0)))); }

BENCHMARK(BM_Robertson_DDASSL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Robertson_IDA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AkzoNobel_DDASSL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AkzoNobel_IDA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Heat1D_DDASSL)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Heat1D_IDA)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
