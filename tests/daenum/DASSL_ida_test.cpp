// DDASSL beside SUNDIALS IDA (a program written directly against libsundials-ida) on the same
// residuals at equal scalar tolerances, both stopping exactly at every output time: the solutions
// agree within the tolerance, and the counts (steps, residual and Jacobian evaluations, error-test
// and convergence failures) lie in the same range. The two codes choose steps differently, so
// counts are compared as ranges, not equal.
#include "DAE_problems.h"
#include "DASSL_harness.h"
#include "IDA_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct DasslRun {
    std::vector<std::vector<double>> y;
    long nst, nre, nje, netf, ncfn;
};

template <class F>
DasslRun runDassl(const daeproblems::Problem& p, F residual, const std::vector<double>& times,
                  double rtol, double atol, const dasslharness::Options& options)
{
    dasslharness::Harness h(options, [residual](double t, const double* y, const double* yp,
                                                double* f, int& /*ires*/) { residual(t, y, yp, f); });
    h.y = p.y0;
    h.yp = p.yp0;
    h.rtol = rtol;
    h.atol = atol;
    DasslRun run;
    const int idid = h.integrateThrough(times, run.y);
    EXPECT_TRUE(idid == 2 || idid == 3) << "IDID " << idid << " at t = " << h.t;
    run.nst = h.nst();
    run.nre = h.nre();
    run.nje = h.nje();
    run.netf = h.netf();
    run.ncfn = h.ncfn();
    return run;
}

// The counts side by side (shown in the test output), and each within a factor of the other's
// (small failure counts within an absolute margin).
void compareCounts(const std::string& name, const DasslRun& d, const idarunner::Counts& i)
{
    std::printf("%-24s %8s %8s %8s %8s %8s\n", name.c_str(), "NST", "NRE", "NJE", "NETF", "NCFN");
    std::printf("%-24s %8ld %8ld %8ld %8ld %8ld\n", "  DDASSL", d.nst, d.nre, d.nje, d.netf, d.ncfn);
    std::printf("%-24s %8ld %8ld %8ld %8ld %8ld\n", "  IDA", i.nst, i.nre, i.nje, i.netf, i.ncfn);
    auto inRange = [](long ours, long theirs, double factor) {
        return ours <= factor * theirs && theirs <= factor * ours;
    };
    EXPECT_TRUE(inRange(d.nst, i.nst, 2.0)) << name << " NST";
    EXPECT_TRUE(inRange(d.nre, i.nre, 2.5)) << name << " NRE";
    EXPECT_TRUE(inRange(d.nje, i.nje, 4.0)) << name << " NJE";
    EXPECT_LE(d.netf, 4 * i.netf + 10) << name << " NETF";
    EXPECT_LE(d.ncfn, 4 * i.ncfn + 10) << name << " NCFN";
}

TEST(DasslBesideIda, Robertson)
{
    const double rtol = 1e-8;
    const double atol = 1e-14;
    std::vector<double> times;
    for (int k = 0; k <= 10; ++k) {
        times.push_back(0.4 * std::pow(10.0, k));
    }
    const auto p = daeproblems::robertsonStart();
    const DasslRun ours = runDassl(p, daeproblems::robertson, times, rtol, atol, {3});
    const idarunner::Result ida =
        idarunner::run(3, daeproblems::robertson, p.y0, p.yp0, times, rtol, atol);
    ASSERT_TRUE(ida.ok) << ida.flag;
    ASSERT_EQ(ours.y.size(), times.size());
    for (std::size_t k = 0; k < times.size(); ++k) {
        for (int i : {0, 1, 2}) {
            const double ref = ida.y[k][i];
            EXPECT_LE(std::fabs(ours.y[k][i] - ref), 1e-4 * std::fabs(ref))
                << "y" << i + 1 << " at " << times[k];
        }
    }
    compareCounts("Robertson", ours, ida.counts);
}

TEST(DasslBesideIda, ConvergenceFailuresOfAStiffCubicWhoseTargetJumps)
{
    // y' = -k (y^3 - s(t)) with s jumping from 1 to 1000 at t = 1: the corrector starts from the
    // old equilibrium, and Newton on the stiff cubic needs more than four corrections to get
    // from 1 to 10, so attempts across the jump fail to converge in both codes.
    const double k = 1e4;
    const auto residual = [k](double t, const double* y, const double* yp, double* f) {
        const double target = t < 1.0 ? 1.0 : 1000.0;
        f[0] = yp[0] + k * (y[0] * y[0] * y[0] - target);
    };
    const daeproblems::Problem p{1, {1.0}, {0.0}};
    const std::vector<double> times = {0.5, 1.0, 2.0, 3.0};
    const double rtol = 1e-6;
    const double atol = 1e-8;
    const DasslRun ours = runDassl(p, residual, times, rtol, atol, {1});
    const idarunner::Result ida = idarunner::run(1, residual, p.y0, p.yp0, times, rtol, atol);
    ASSERT_TRUE(ida.ok) << ida.flag;
    ASSERT_EQ(ours.y.size(), times.size());
    EXPECT_NEAR(ours.y.back()[0], 10.0, 1e-5);
    EXPECT_NEAR(ours.y.back()[0], ida.y.back()[0], 1e-5);
    ASSERT_GT(ida.counts.ncfn, 0);
    EXPECT_GT(ours.ncfn, 0);
    EXPECT_LE(ours.ncfn, 2 * ida.counts.ncfn);
    EXPECT_LE(ida.counts.ncfn, 2 * ours.ncfn);
    compareCounts("cubic with a jump", ours, ida.counts);
}

TEST(DasslBesideIda, AkzoNobel)
{
    const double rtol = 1e-8;
    const double atol = 1e-12;
    const std::vector<double> times = {10.0, 60.0, 180.0};
    const auto p = daeproblems::akzoStart();
    const DasslRun ours = runDassl(p, daeproblems::akzo, times, rtol, atol, {6});
    const idarunner::Result ida =
        idarunner::run(6, daeproblems::akzo, p.y0, p.yp0, times, rtol, atol);
    ASSERT_TRUE(ida.ok) << ida.flag;
    ASSERT_EQ(ours.y.size(), times.size());
    for (std::size_t k = 0; k < times.size(); ++k) {
        for (int i = 0; i < 6; ++i) {
            const double ref = ida.y[k][i];
            EXPECT_LE(std::fabs(ours.y[k][i] - ref), 5e-5 * std::fabs(ref) + 100 * atol)
                << "y" << i + 1 << " at " << times[k];
        }
    }
    compareCounts("Akzo Nobel", ours, ida.counts);
}

TEST(DasslBesideIda, BandedHeatEquation)
{
    const double rtol = 1e-6;
    const double atol = 1e-8;
    const std::vector<double> times = {0.01, 0.05, 0.1};
    for (int n : {100, 1000, 10000}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        const daeproblems::Heat1D heat{n};
        const auto residual = [&heat](double t, const double* y, const double* yp, double* f) {
            heat.residual(t, y, yp, f);
        };
        const auto p = heat.start();
        dasslharness::Options options;
        options.neq = n;
        options.banded = true;
        options.ml = 1;
        options.mu = 1;
        const DasslRun ours = runDassl(p, residual, times, rtol, atol, options);
        const idarunner::Result ida =
            idarunner::run(n, residual, p.y0, p.yp0, times, rtol, atol, 1, 1);
        ASSERT_TRUE(ida.ok) << ida.flag;
        ASSERT_EQ(ours.y.size(), times.size());
        for (std::size_t k = 0; k < times.size(); ++k) {
            const double scale = std::exp(-heat.decay() * times[k]);
            double worstIda = 0.0;
            double worstOurs = 0.0;
            double worstApart = 0.0;
            for (int i = 0; i < n; ++i) {
                const double exact = heat.exact(i, times[k]);
                worstOurs = std::max(worstOurs, std::fabs(ours.y[k][i] - exact));
                worstIda = std::max(worstIda, std::fabs(ida.y[k][i] - exact));
                worstApart = std::max(worstApart, std::fabs(ours.y[k][i] - ida.y[k][i]));
            }
            // Global errors of a few hundred times the local tolerance, relative to the peak.
            EXPECT_LE(worstOurs, 500 * (rtol * scale + atol)) << "t = " << times[k];
            EXPECT_LE(worstIda, 500 * (rtol * scale + atol)) << "t = " << times[k];
            EXPECT_LE(worstApart, 500 * (rtol * scale + atol)) << "t = " << times[k];
        }
        compareCounts("heat 1-D n = " + std::to_string(n), ours, ida.counts);
    }
}

}  // namespace

