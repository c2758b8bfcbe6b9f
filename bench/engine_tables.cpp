// The engine-table routines beside GSL: J00010P within one interval and across intervals,
// AKIMAMETHODP (which prepares the table on every call) and gsl_interp_akima prepared once or
// per call, at 10, 100 and 10^4 points; J00015 beside gsl_interp2d_bilinear.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gsl/gsl_interp.h>
#include <gsl/gsl_interp2d.h>

#include "tables/ENG_engineTables.h"

namespace {

struct Curve {
    std::vector<double> x, y;
};

// Builds unevenly spaced abscissas that still strictly increase: the sine term changes by less
// than 0.29 between neighbours, so each step is above 0.7. The first three are 0, about 1.252 and
// about 2.273.
Curve curve(std::size_t n)
{
    Curve c;
    for (std::size_t k = 0; k < n; ++k) {
        c.x.push_back(static_cast<double>(k) + 0.3 * std::sin(static_cast<double>(k)));
        c.y.push_back(std::cos(0.1 * static_cast<double>(k)) + 0.01 * static_cast<double>(k));
    }
    return c;
}

// Points in one interval near the middle, or spread over the whole table.
std::vector<double> points(const Curve& c, bool oneInterval)
{
    // The fixed seed makes each benchmark of the same table size and spread evaluate the same
    // sequence of points.
    std::mt19937 random(3);
    const std::size_t mid = c.x.size() / 2;
    // Reading x[mid + 1] needs a curve of at least three points. With n = 10, mid is 5 and the
    // single interval runs from x[5] to x[6].
    std::uniform_real_distribution<double> where(oneInterval ? c.x[mid] : c.x.front(), oneInterval ? c.x[mid + 1] : c.x.back());
    // The count is a power of two, so callers can cycle through the points with "& 1023" instead
    // of a division.
    std::vector<double> p(1024);
    for (double& v : p) v = where(random);
    return p;
}

// Holds one table in the flat layout passed to J00010P: n abscissas, n ordinates, then n + 10 more
// slots, of which the last two are set. The arrays belong to the object and not to a call, so
// anything the routine stores in them is there for the next evaluation.
struct EngineTable1D {
    std::vector<double> tab;
    std::int32_t itab[8] = {};
    std::int32_t L = 0;
    std::int32_t lflag[2] = {-1, -1};

    explicit EngineTable1D(const Curve& c)
    {
        const auto n = static_cast<std::int32_t>(c.x.size());
        // For n = 10 the length is 40: abscissas at 0 to 9, ordinates at 10 to 19, zeros at 20 to
        // 37 and the two extreme values at 38 and 39.
        L = 3 * n + 10;
        tab.assign(static_cast<std::size_t>(L), 0.0);
        std::copy(c.x.begin(), c.x.end(), tab.begin());
        std::copy(c.y.begin(), c.y.end(), tab.begin() + n);
        tab[static_cast<std::size_t>(L - 2)] = -1e300;
        tab[static_cast<std::size_t>(L - 1)] = 1e300;
        itab[0] = n;
    }
    // Returns the sum of value and slope so that both results are used, matching the GSL
    // benchmarks, which add the derivative to the value. The status variables are set afresh for
    // each call, while the table arrays carry over.
    double eval(double x)
    {
        double y = 0.0, dydx = 0.0;
        std::int32_t lintab = -1, lindom = -1, iok = 0;
        J00010P(&x, &y, &dydx, &lintab, &lindom, &iok, "BENCH ", 6, itab, &L, lflag, tab.data());
        return y + dydx;
    }
};

void BM_J00010P(benchmark::State& state, bool oneInterval)
{
    const Curve c = curve(static_cast<std::size_t>(state.range(0)));
    const std::vector<double> p = points(c, oneInterval);
    EngineTable1D table(c);
    std::size_t k = 0;
    // k keeps counting and only its low ten bits select the point, so after point 1023 the
    // sequence starts again at 0.
    for (auto _ : state) benchmark::DoNotOptimize(table.eval(p[k++ & 1023]));
}
void BM_J00010P_OneInterval(benchmark::State& state) { BM_J00010P(state, true); }
void BM_J00010P_AcrossIntervals(benchmark::State& state) { BM_J00010P(state, false); }

void BM_GslAkima_PreparedOnce(benchmark::State& state)
{
    const Curve c = curve(static_cast<std::size_t>(state.range(0)));
    const std::vector<double> p = points(c, false);
    // The Akima type needs at least five points, which the smallest size here, 10, satisfies.
    gsl_interp* interp = gsl_interp_alloc(gsl_interp_akima, c.x.size());
    gsl_interp_accel* accel = gsl_interp_accel_alloc();
    // Init computes the coefficients for exactly these arrays, but the interpolator does not keep
    // the arrays themselves, so every evaluation must be given the same x and y again.
    gsl_interp_init(interp, c.x.data(), c.y.data(), c.x.size());
    std::size_t k = 0;
    for (auto _ : state) {
        const double x = p[k++ & 1023];
        // The accelerator remembers the last interval found. The derivative call at the same x
        // therefore reuses the interval of the value call, or the other way round, since the order
        // of the two operands is unspecified.
        benchmark::DoNotOptimize(gsl_interp_eval(interp, c.x.data(), c.y.data(), x, accel) +
                                 gsl_interp_eval_deriv(interp, c.x.data(), c.y.data(), x, accel));
    }
    gsl_interp_accel_free(accel);
    gsl_interp_free(interp);
}

void BM_AKIMAMETHODP(benchmark::State& state)
{
    const Curve c = curve(static_cast<std::size_t>(state.range(0)));
    const std::vector<double> p = points(c, false);
    const auto n = static_cast<std::int32_t>(c.x.size());
    std::size_t k = 0;
    for (auto _ : state) {
        double dydx = 0.0;
        // Only the plain arrays go in, with no table or flags kept by the caller between calls.
        // The slope is added so that it counts as used, like the value.
        benchmark::DoNotOptimize(AKIMAMETHODP(c.x.data(), c.y.data(), &n, &p[k++ & 1023], &dydx) + dydx);
    }
}

void BM_GslAkima_PreparedPerCall(benchmark::State& state)
{
    const Curve c = curve(static_cast<std::size_t>(state.range(0)));
    const std::vector<double> p = points(c, false);
    std::size_t k = 0;
    for (auto _ : state) {
        const double x = p[k++ & 1023];
        // Allocation, preparation and release all belong to the timed work here, unlike in the
        // prepared-once variant.
        gsl_interp* interp = gsl_interp_alloc(gsl_interp_akima, c.x.size());
        gsl_interp_init(interp, c.x.data(), c.y.data(), c.x.size());
        // With a null accelerator GSL finds the interval by bisection, once for the value and
        // again for the derivative.
        benchmark::DoNotOptimize(gsl_interp_eval(interp, c.x.data(), c.y.data(), x, nullptr) +
                                 gsl_interp_eval_deriv(interp, c.x.data(), c.y.data(), x, nullptr));
        gsl_interp_free(interp);
    }
}

// A 2-D grid of n × n values and points spread over it.
struct Surface {
    // v holds the values with a2 running fastest: the value at (a1[i], a2[j]) is v[i * n + j].
    // p1[k] and p2[k] together form one query point.
    std::vector<double> a1, a2, v;
    std::vector<double> p1, p2;
};

Surface surface(std::size_t n)
{
    Surface s;
    for (std::size_t k = 0; k < n; ++k) {
        s.a1.push_back(static_cast<double>(k));
        s.a2.push_back(0.5 * static_cast<double>(k));
    }
    // For n = 10, the node a1 = 3, a2 = 1 has i = 3 and j = 2, so its value sin(0.6) * cos(0.3)
    // lands at index 32.
    for (double u : s.a1)
        for (double w : s.a2) s.v.push_back(std::sin(0.2 * u) * std::cos(0.3 * w));
    std::mt19937 random(9);
    std::uniform_real_distribution<double> in1(s.a1.front(), s.a1.back()), in2(s.a2.front(), s.a2.back());
    for (int k = 0; k < 1024; ++k) {
        s.p1.push_back(in1(random));
        s.p2.push_back(in2(random));
    }
    return s;
}

void BM_J00015(benchmark::State& state)
{
    const Surface s = surface(static_cast<std::size_t>(state.range(0)));
    const auto n = static_cast<std::int32_t>(s.a1.size());
    // The length covers n² values, two axes of n and 40 further slots. For n = 10 it is 160: a1 at
    // 0 to 9, a2 at 10 to 19 and the values at 20 to 119. The size n is entered in itab twice, at
    // 0 and 7.
    std::int32_t L = n * n + 2 * n + 40, itab[10] = {n, 0, 0, 0, 0, 0, 0, n, 0, 0}, lflag[2] = {-1, -1};
    std::vector<double> tab(static_cast<std::size_t>(L), 0.0);
    std::copy(s.a1.begin(), s.a1.end(), tab.begin());
    std::copy(s.a2.begin(), s.a2.end(), tab.begin() + n);
    std::copy(s.v.begin(), s.v.end(), tab.begin() + 2 * n);
    // The last four slots form two low and high pairs, at L-4 and L-3 and at L-2 and L-1.
    tab[static_cast<std::size_t>(L - 4)] = tab[static_cast<std::size_t>(L - 2)] = -1e300;
    tab[static_cast<std::size_t>(L - 3)] = tab[static_cast<std::size_t>(L - 1)] = 1e300;
    std::size_t k = 0;
    for (auto _ : state) {
        const std::size_t i = k++ & 1023;
        double z = 0.0, d1 = 0.0, d2 = 0.0;
        std::int32_t lintab = -1, lindom = -1, iok = 0;
        J00015(&s.p1[i], &s.p2[i], &z, &d1, &d2, &lintab, &lindom, &iok, "BENCH ", 6, itab, &L, lflag, tab.data());
        benchmark::DoNotOptimize(z + d1 + d2);
    }
}

void BM_GslBilinear(benchmark::State& state)
{
    const Surface s = surface(static_cast<std::size_t>(state.range(0)));
    const std::size_t n = s.a1.size();
    // GSL stores z(x_i, y_j) at i + j·nx: x is the second axis here, y the first.
    gsl_interp2d* interp = gsl_interp2d_alloc(gsl_interp2d_bilinear, n, n);
    // Each axis has its own accelerator, because the remembered interval index is only useful for
    // the array it was found in.
    gsl_interp_accel* xa = gsl_interp_accel_alloc();
    gsl_interp_accel* ya = gsl_interp_accel_alloc();
    gsl_interp2d_init(interp, s.a2.data(), s.a1.data(), s.v.data(), n, n);
    std::size_t k = 0;
    for (auto _ : state) {
        const std::size_t i = k++ & 1023;
        // The coordinates must swap along with the axes. For n = 10, a1 reaches 9 but a2 only 4.5,
        // so an unswapped point could fall outside the grid.
        const double x = s.p2[i], y = s.p1[i];
        benchmark::DoNotOptimize(gsl_interp2d_eval(interp, s.a2.data(), s.a1.data(), s.v.data(), x, y, xa, ya) +
                                 gsl_interp2d_eval_deriv_x(interp, s.a2.data(), s.a1.data(), s.v.data(), x, y, xa, ya) +
                                 gsl_interp2d_eval_deriv_y(interp, s.a2.data(), s.a1.data(), s.v.data(), x, y, xa, ya));
    }
    gsl_interp_accel_free(ya);
    gsl_interp_accel_free(xa);
    gsl_interp2d_free(interp);
}

}  // namespace

BENCHMARK(BM_J00010P_OneInterval)->Arg(10)->Arg(100)->Arg(10000);
BENCHMARK(BM_J00010P_AcrossIntervals)->Arg(10)->Arg(100)->Arg(10000);
BENCHMARK(BM_GslAkima_PreparedOnce)->Arg(10)->Arg(100)->Arg(10000);
BENCHMARK(BM_AKIMAMETHODP)->Arg(10)->Arg(100)->Arg(10000);
BENCHMARK(BM_GslAkima_PreparedPerCall)->Arg(10)->Arg(100)->Arg(10000);
// The surfaces stop at 100 points per axis because storage grows with n²: 10,000 per axis would
// need 10^8 doubles, or 800 MB, for the values alone.
BENCHMARK(BM_J00015)->Arg(10)->Arg(100);
BENCHMARK(BM_GslBilinear)->Arg(10)->Arg(100);
