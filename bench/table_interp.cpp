// Table interpolation beside GSL, one call per iteration, ns per call:
// - 1-D: interp1D and interpHist1D (LINEAR, SPLINE, AKIMA) at 10, 100 and 10^4 nodes on random
//   and on monotone queries, beside gsl_interp_eval with an accelerator (linear, natural
//   cspline, akima);
// - 2-D: interp2D LINEAR, SPLINE and AKIMA on 10x10, 100x100 and 1000x1000 grids at random
//   points, beside gsl_interp2d bilinear and gsl_spline2d bicubic (GSL has no 2-D Akima; its
//   bicubic is the peer of both cubic methods).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include <gsl/gsl_interp.h>
#include <gsl/gsl_interp2d.h>
#include <gsl/gsl_spline2d.h>

#include "tables/INTEG_table.h"

namespace {

// Draws 1024 query points before each timed loop and cycles through them, one interpolation per
// iteration, giving the runtime's tables and GSL the same nodes, values and queries. Line and Grid
// build the data and fill the table, and the shared functions interp1D, gsl1D, interp2D and gsl2D
// run the loops, with the GSL initialisation outside the timing. The count must stay a power of
// two, because the loops wrap with the mask kQueries - 1.
const std::size_t kQueries = 1024;

// Uneven but strictly increasing: the sines of neighbouring k differ by less than 0.96, so the
// spacing stays between about 0.71 and 1.29. The axis starts 0, 1.25, 2.27.
std::vector<double> nodes(std::size_t n)
{
    std::vector<double> x(n);
    for (std::size_t k = 0; k < n; ++k) x[k] = static_cast<double>(k) + 0.3 * std::sin(static_cast<double>(k));
    return x;
}

double f1(double x) { return std::cos(0.1 * x) + 0.01 * x; }
double f2(double x, double y) { return std::cos(0.1 * x) * std::sin(0.07 * y) + 0.01 * x * y; }

// Queries over the whole axis: random, or a sweep in small steps (as a transient moves).
std::vector<double> queries(const std::vector<double>& x, bool monotone, unsigned seed)
{
    std::vector<double> q(kQueries);
    if (monotone) {
        // Midpoints of 1024 equal slices, so both ends of the axis are left out. On 10 nodes a
        // step is about 0.009, far less than a cell; on 10,000 nodes it is about 9.8, so each
        // query passes several cells.
        for (std::size_t k = 0; k < kQueries; ++k)
            q[k] = x.front() + (x.back() - x.front()) * (static_cast<double>(k) + 0.5) / static_cast<double>(kQueries);
    } else {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> where(x.front(), x.back());
        for (double& v : q) v = where(random);
    }
    return q;
}

struct Line {
    explicit Line(std::size_t n) : x(nodes(n))
    {
        for (double a : x) y.push_back(f1(a));
        table.fillData("B", static_cast<int>(n), x.data(), 0, nullptr, 0, nullptr, static_cast<int>(n), y.data());
    }
    // Declared before table, so the arrays outlive it.
    std::vector<double> x, y;
    INTEG_table table;
};

void interp1D(benchmark::State& state, int method, bool history)
{
    Line line(static_cast<std::size_t>(state.range(0)));
    const std::vector<double> q = queries(line.x, state.range(1) != 0, 1);
    // Lives across iterations, so each interpHist1D call gets cell as the previous call left it;
    // interp1D is given no such state.
    int cell = -1;
    std::size_t k = 0;
    for (auto _ : state) {
        // The mask acts as k % 1024: after query 1023 comes query 0, which in a monotone sweep
        // jumps from the end of the axis back to its start.
        const double x = q[k++ & (kQueries - 1)];
        benchmark::DoNotOptimize(history ? line.table.interpHist1D(method, method, x, &cell, nullptr)
                                         : line.table.interp1D(method, method, x, nullptr));
    }
}
void BM_Interp1D_Linear(benchmark::State& state) { interp1D(state, INTEG_table::LINEAR, false); }
void BM_Interp1D_Spline(benchmark::State& state) { interp1D(state, INTEG_table::SPLINE, false); }
void BM_Interp1D_Akima(benchmark::State& state) { interp1D(state, INTEG_table::AKIMA, false); }
void BM_InterpHist1D_Linear(benchmark::State& state) { interp1D(state, INTEG_table::LINEAR, true); }
void BM_InterpHist1D_Spline(benchmark::State& state) { interp1D(state, INTEG_table::SPLINE, true); }

void gsl1D(benchmark::State& state, const gsl_interp_type* type)
{
    Line line(static_cast<std::size_t>(state.range(0)));
    const std::vector<double> q = queries(line.x, state.range(1) != 0, 1);
    gsl_interp* interp = gsl_interp_alloc(type, line.x.size());
    // gsl_interp keeps no copy of the arrays, so the evaluation must be handed the same x and y as
    // this call.
    gsl_interp_init(interp, line.x.data(), line.y.data(), line.x.size());
    // Remembers the last cell found; GSL searches again only when a query falls outside it, which
    // favours the monotone sweep.
    gsl_interp_accel* accel = gsl_interp_accel_alloc();
    std::size_t k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(gsl_interp_eval(interp, line.x.data(), line.y.data(), q[k++ & (kQueries - 1)], accel));
    gsl_interp_accel_free(accel);
    gsl_interp_free(interp);
}
void BM_Gsl1D_Linear(benchmark::State& state) { gsl1D(state, gsl_interp_linear); }
void BM_Gsl1D_Cspline(benchmark::State& state) { gsl1D(state, gsl_interp_cspline); }
void BM_Gsl1D_Akima(benchmark::State& state) { gsl1D(state, gsl_interp_akima); }

// Arguments: node count, then 0 for random and 1 for monotone queries.
void sizes1D(benchmark::internal::Benchmark* b)
{
    for (int monotone : {0, 1})
        for (int n : {10, 100, 10000}) b->Args({n, monotone});
}

struct Grid {
    explicit Grid(std::size_t n) : x(nodes(n)), y(nodes(n))
    {
        // The runtime stores X slowest; GSL wants z[j*nx + i], X fastest.
        v.resize(n * n);
        gslValues.resize(n * n);
        // With n = 10, i = 2 and j = 3 the same value goes to v[23] and gslValues[32]. f2 is not
        // symmetric in x and y, so swapping the layouts would give a different surface.
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j) v[i * n + j] = gslValues[j * n + i] = f2(x[i], y[j]);
        table.fillData("G", static_cast<int>(n), x.data(), static_cast<int>(n), y.data(), 0, nullptr,
                       static_cast<int>(n * n), v.data());
        // Both axes have identical nodes, so equal seeds would make qx equal to qy and put every
        // point on the diagonal.
        qx = queries(x, false, 2);
        qy = queries(y, false, 3);
    }
    std::vector<double> x, y, v, gslValues, qx, qy;
    INTEG_table table;
};

void interp2D(benchmark::State& state, int method)
{
    Grid grid(static_cast<std::size_t>(state.range(0)));
    std::size_t k = 0;
    for (auto _ : state) {
        // Taken once per iteration, so that both coordinates belong to the same query.
        const std::size_t at = k++ & (kQueries - 1);
        benchmark::DoNotOptimize(grid.table.interp2D(method, method, grid.qx[at], grid.qy[at], nullptr, nullptr));
    }
}
void BM_Interp2D_Linear(benchmark::State& state) { interp2D(state, INTEG_table::LINEAR); }
void BM_Interp2D_Spline(benchmark::State& state) { interp2D(state, INTEG_table::SPLINE); }
void BM_Interp2D_Akima(benchmark::State& state) { interp2D(state, INTEG_table::AKIMA); }

void gsl2D(benchmark::State& state, const gsl_interp2d_type* type)
{
    Grid grid(static_cast<std::size_t>(state.range(0)));
    const std::size_t n = grid.x.size();
    gsl_spline2d* spline = gsl_spline2d_alloc(type, n, n);
    gsl_spline2d_init(spline, grid.x.data(), grid.y.data(), grid.gslValues.data(), n, n);
    // One accelerator per axis, because each caches a cell index that is valid for its own axis
    // only.
    gsl_interp_accel* ax = gsl_interp_accel_alloc();
    gsl_interp_accel* ay = gsl_interp_accel_alloc();
    std::size_t k = 0;
    for (auto _ : state) {
        const std::size_t at = k++ & (kQueries - 1);
        benchmark::DoNotOptimize(gsl_spline2d_eval(spline, grid.qx[at], grid.qy[at], ax, ay));
    }
    gsl_interp_accel_free(ay);
    gsl_interp_accel_free(ax);
    gsl_spline2d_free(spline);
}
void BM_Gsl2D_Bilinear(benchmark::State& state) { gsl2D(state, gsl_interp2d_bilinear); }
void BM_Gsl2D_Bicubic(benchmark::State& state) { gsl2D(state, gsl_interp2d_bicubic); }

void sizes2D(benchmark::internal::Benchmark* b)
{
    for (int n : {10, 100, 1000}) b->Arg(n);
}

}  // namespace

// Registered method by method, the GSL peer after the runtime's variants, so that rows to compare
// stand together in the report.
BENCHMARK(BM_Interp1D_Linear)->Apply(sizes1D);
BENCHMARK(BM_InterpHist1D_Linear)->Apply(sizes1D);
BENCHMARK(BM_Gsl1D_Linear)->Apply(sizes1D);
BENCHMARK(BM_Interp1D_Spline)->Apply(sizes1D);
BENCHMARK(BM_InterpHist1D_Spline)->Apply(sizes1D);
BENCHMARK(BM_Gsl1D_Cspline)->Apply(sizes1D);
BENCHMARK(BM_Interp1D_Akima)->Apply(sizes1D);
BENCHMARK(BM_Gsl1D_Akima)->Apply(sizes1D);
BENCHMARK(BM_Interp2D_Linear)->Apply(sizes2D);
BENCHMARK(BM_Gsl2D_Bilinear)->Apply(sizes2D);
BENCHMARK(BM_Interp2D_Spline)->Apply(sizes2D);
BENCHMARK(BM_Interp2D_Akima)->Apply(sizes2D);
BENCHMARK(BM_Gsl2D_Bicubic)->Apply(sizes2D);
