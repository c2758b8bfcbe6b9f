// The iteration matrix by differences (dense and banded) against the analytic
// dF/dY + CJ*dF/dY', its callbacks (status, hook, nonlinearity test, sparsity collection,
// counts), the nonlinearity measure, and the consistent initial derivatives.
#include "DASSL_harness.h"
#include "daenum/DASSL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A small nonlinear DAE with a full iteration matrix:
//   F1 = y1' + y1^2 - y2 y3,  F2 = y2' - y1 + 3 y2^3,  F3 = y1 + 2 y2 - exp(y3).
void smallDae(double /*t*/, const double* y, const double* yp, double* f)
{
    f[0] = yp[0] + y[0] * y[0] - y[1] * y[2];
    f[1] = yp[1] - y[0] + 3.0 * y[1] * y[1] * y[1];
    f[2] = y[0] + 2.0 * y[1] - std::exp(y[2]);
}

// Its iteration matrix, column after column.
std::vector<double> smallDaeMatrix(const double* y, double cj)
{
    return {2.0 * y[0] + cj, -1.0,  1.0,  -y[2], cj + 9.0 * y[1] * y[1], 2.0,
            -y[1],           0.0, -std::exp(y[2])};
}

struct JacobianCall {
    int neq;
    std::vector<double> y, yp, delta, wt, e, wm;
    std::vector<int> iwm;
    double x = 0.5;
    double cj = 20.0;
    double h = 0.05;
    double uround = std::ldexp(1.0, -52);
    int ier = -1;
    int ires = -1;
    int ntemp = 0;

    JacobianCall(int n, int mtype, int lenwm)
        : neq(n),
          y(static_cast<std::size_t>(n)),
          yp(static_cast<std::size_t>(n)),
          delta(static_cast<std::size_t>(n)),
          wt(static_cast<std::size_t>(n), 1e-6),
          e(static_cast<std::size_t>(n)),
          wm(static_cast<std::size_t>(lenwm), -99.0),
          iwm(static_cast<std::size_t>(20 + n), 0)
    {
        iwm[3] = mtype;
    }
    void run(dasslharness::Harness& host)
    {
        DDAJAC(&neq, &x, y.data(), yp.data(), delta.data(), &cj, &h, &ier, wt.data(), e.data(),
               wm.data(), iwm.data(), dasslResidual, &ires, &uround, nullptr, host.rpar.data(),
               host.ipar.data(), &ntemp);
    }
};

dasslharness::Residual wrap(void (*f)(double, const double*, const double*, double*))
{
    return [f](double t, const double* y, const double* yp, double* d, int&) { f(t, y, yp, d); };
}

TEST(DasslJacobian, DenseDifferencesMatchTheAnalyticMatrix)
{
    dasslharness::Harness host({3}, wrap(smallDae));
    host.ipar[5] = 1;  // collect the matrix before it is factorised
    JacobianCall c(3, 2, 9);
    c.y = {0.7, -0.4, 0.2};
    c.yp = {0.3, -1.0, 0.0};
    smallDae(c.x, c.y.data(), c.yp.data(), c.delta.data());
    const std::vector<double> y0 = c.y;
    const std::vector<double> yp0 = c.yp;
    c.run(host);
    EXPECT_EQ(c.ier, 0);
    EXPECT_EQ(c.ires, 0);
    EXPECT_EQ(c.y, y0) << "Y and YPRIME come back unchanged";
    EXPECT_EQ(c.yp, yp0);
    const std::vector<double> exact = smallDaeMatrix(c.y.data(), c.cj);
    ASSERT_EQ(host.collected.size(), 9u);
    for (int k = 0; k < 9; ++k) {
        EXPECT_NEAR(host.collected[k], exact[k], 1e-6 * (1.0 + std::fabs(exact[k]))) << k;
    }
    // The factors solve G x = b.
    std::vector<double> b = {1.0, 2.0, 3.0};
    std::vector<double> x = b;
    DDASLV(&c.neq, x.data(), c.wm.data(), c.iwm.data());
    for (int i = 0; i < 3; ++i) {
        double gx = 0.0;
        for (int j = 0; j < 3; ++j) {
            gx += exact[j * 3 + i] * x[j];
        }
        EXPECT_NEAR(gx, b[i], 1e-5);
    }
    EXPECT_EQ(host.residualCalls, 3) << "one residual per column";
    EXPECT_EQ(host.ipar[1], 1) << "IPAR(2) counts the matrix";
    EXPECT_EQ(host.lastState, 2) << "the Jacobian status stays in place";
}

TEST(DasslJacobian, IncrementFollowsTheSignOfHTimesYprime)
{
    // The residual records how far each perturbed component moved.
    std::vector<double> moved;
    const std::vector<double> base = {2.0, 2.0, 2.0, 2.0};
    dasslharness::Harness host({4}, [&](double, const double* y, const double*, double* f, int&) {
        for (int i = 0; i < 4; ++i) {
            f[i] = y[i];
            if (y[i] != base[static_cast<std::size_t>(i)]) {
                moved.push_back(y[i] - base[static_cast<std::size_t>(i)]);
            }
        }
    });
    JacobianCall c(4, 2, 16);
    c.y = base;
    c.yp = {1.0, -1.0, 0.0, -0.0};
    c.h = 0.1;
    c.run(host);
    ASSERT_EQ(moved.size(), 4u);
    EXPECT_GT(moved[0], 0.0);
    EXPECT_LT(moved[1], 0.0);
    EXPECT_GT(moved[2], 0.0) << "a zero product counts as positive";
    EXPECT_GT(moved[3], 0.0);
    // sqrt(uround) * max(|y|, |h y'|, |wt|), not rounded to a representable difference.
    EXPECT_NEAR(moved[0], 2.0 * std::sqrt(c.uround), 1e-15);
}

TEST(DasslJacobian, BandedDifferencesEqualTheDenseMatrixWithFewerResiduals)
{
    // A tridiagonal nonlinear system: F_i = y_i' + y_i^2 - y_{i-1} + 0.5 y_{i+1}^3.
    constexpr int n = 11;
    const auto tri = [](double, const double* y, const double* yp, double* f, int&) {
        for (int i = 0; i < n; ++i) {
            f[i] = yp[i] + y[i] * y[i] - (i > 0 ? y[i - 1] : 0.0) +
                   (i + 1 < n ? 0.5 * std::pow(y[i + 1], 3) : 0.0);
        }
    };
    const int ml = 1;
    const int mu = 1;
    const int meband = 2 * ml + mu + 1;
    const int mband = ml + mu + 1;
    const int msave = n / mband + 1;
    dasslharness::Harness host({n}, tri);
    JacobianCall band(n, 5, meband * n + 2 * msave);
    band.iwm[0] = ml;
    band.iwm[1] = mu;
    band.ntemp = meband * n + 1;
    JacobianCall dense(n, 2, n * n);
    for (int i = 0; i < n; ++i) {
        band.y[static_cast<std::size_t>(i)] = dense.y[static_cast<std::size_t>(i)] = 0.1 * (i + 1);
        band.yp[static_cast<std::size_t>(i)] = dense.yp[static_cast<std::size_t>(i)] = -0.2 * i;
    }
    int ires = 0;
    tri(0.0, band.y.data(), band.yp.data(), band.delta.data(), ires);
    dense.delta = band.delta;

    band.run(host);
    EXPECT_EQ(host.residualCalls, mband) << "one residual per group of columns";
    EXPECT_EQ(host.lastState, 3) << "a banded factorisation passes the increment status";
    dense.run(host);
    EXPECT_EQ(band.ier, 0);
    EXPECT_EQ(dense.ier, 0);
    std::vector<double> xb(static_cast<std::size_t>(n), 1.0);
    std::vector<double> xd = xb;
    DDASLV(&band.neq, xb.data(), band.wm.data(), band.iwm.data());
    DDASLV(&dense.neq, xd.data(), dense.wm.data(), dense.iwm.data());
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(xb[static_cast<std::size_t>(i)], xd[static_cast<std::size_t>(i)], 1e-12);
    }
    EXPECT_TRUE(host.collected.empty()) << "only asked for with IPAR(6) = 1";
}

TEST(DasslJacobian, NonlinearityCheckCallbacksAndScratch)
{
    // F1 = y1' - y1^20 is strongly nonlinear in y1; F2 = y2' + y2 is linear.
    const auto f = [](double, const double* y, const double* yp, double* r, int&) {
        r[0] = yp[0] - std::pow(y[0], 20);
        r[1] = yp[1] + y[1];
    };
    dasslharness::Harness host({2}, f);
    host.ipar[2] = 1;      // the two-sided check
    host.ipar[4] = 1;      // the Jacobian hook
    host.rpar[1] = 1e-8;   // report threshold, far above the roundoff of the linear entry
    JacobianCall c(2, 2, 4);
    c.y = {1.5, 0.25};
    c.yp = {std::pow(1.5, 20) + 0.1, -0.2};  // F1 small, so its differences can be measured
    int ires = 0;
    f(0.0, c.y.data(), c.yp.data(), c.delta.data(), ires);
    c.run(host);
    EXPECT_EQ(c.ier, 0);
    EXPECT_EQ(host.residualCalls, 4) << "a forward and a backward residual per column";
    EXPECT_EQ(host.saveStateCalls, 2) << "one saved state per backward evaluation";
    EXPECT_EQ(host.restoreStateCalls, 4) << "restored after the check of every row";
    EXPECT_EQ(host.jacobianHookCalls, 1);
    // Only the entry (row 1, column 1) is nonlinear; its measure from the forward, current and
    // backward residuals of column 1.
    ASSERT_EQ(host.nonlinearities.size(), 1u);
    EXPECT_EQ(host.nonlinearities[0].col, 1);
    EXPECT_EQ(host.nonlinearities[0].row, 1);
    EXPECT_EQ(host.nonlinearities[0].x, c.x);
    const double d1 = std::fabs(c.h * c.yp[0]) * std::sqrt(c.uround);
    const double ef = (c.yp[0] + c.cj * d1) - std::pow(1.5 + d1, 20);
    const double eb = (c.yp[0] - c.cj * d1) - std::pow(1.5 - d1, 20);
    EXPECT_NEAR(host.nonlinearities[0].measure,
                std::fabs(c.delta[0] - (ef + eb) * 0.5) / std::fabs(ef - eb),
                1e-6 * host.nonlinearities[0].measure);
    // The scratch holds Y and YPRIME again, then the backward residual of the last column.
    const std::size_t p = static_cast<std::size_t>(host.ipar[3]);
    EXPECT_EQ(host.rpar[p], 1.5);
    EXPECT_EQ(host.rpar[p + 1], 0.25);
    EXPECT_EQ(host.rpar[p + 2], c.yp[0]);
    EXPECT_EQ(host.rpar[p + 3], -0.2);
    const double del = -std::max({0.25, std::fabs(c.h * -0.2), 1e-6}) * std::sqrt(c.uround);
    EXPECT_DOUBLE_EQ(host.rpar[p + 5], (-0.2 - c.cj * del) + (0.25 - del));
}

TEST(DasslJacobian, CountsTypeThreeRefusedPointsAndZeroPivots)
{
    dasslharness::Harness host({2}, [](double, const double* y, const double* yp, double* f,
                                       int& ires) {
        f[0] = yp[0] + y[1];
        f[1] = yp[0] + y[1];  // the same equation twice: singular
        if (y[0] > 1.0) {
            ires = -1;
        }
    });
    // Type 3: nothing formed, IER 0, WM untouched, but the evaluation is counted.
    JacobianCall none(2, 3, 4);
    none.run(host);
    EXPECT_EQ(none.ier, 0);
    EXPECT_EQ(none.wm, std::vector<double>(4, -99.0));
    EXPECT_EQ(host.ipar[1], 1);

    // A zero pivot: IER names its column.
    JacobianCall singular(2, 2, 4);
    singular.y = {0.5, 0.0};
    singular.run(host);
    EXPECT_EQ(singular.ires, 0);
    EXPECT_EQ(singular.ier, 2);
    EXPECT_EQ(host.ipar[1], 2);

    // A refused point ends the evaluation before the factorisation.
    JacobianCall refused(2, 2, 4);
    refused.y = {1.0, 0.0};
    refused.run(host);
    EXPECT_EQ(refused.ires, -1);
    EXPECT_EQ(refused.ier, 0);
    EXPECT_EQ(host.ipar[1], 3);
}

TEST(DasslJacobian, NonlinearityMeasure)
{
    struct Case {
        int flag;
        double eb, d, ef, thresh;
        bool reported;
    };
    // EF - EB must exceed 1e-6 (single precision) times |D|; the measure must exceed THRESH.
    const Case cases[] = {
        {1, 0.0, 1.0, 2.0, 0.1, false},       // linear: D is the mean, measure 0
        {1, 0.0, 1.5, 2.0, 0.2, true},        // measure 0.25
        {1, 0.0, 1.5, 2.0, 0.25, false},      // equal to the threshold: not reported
        {0, 0.0, 1.5, 2.0, 0.0, false},       // check switched off
        {1, 1.0, 1e6, 1.0 + 0.999999e-6 * 1e6, 0.0, false},  // difference too small to measure
    };
    for (const Case& c : cases) {
        dasslharness::Harness host({1}, [](double, const double*, const double*, double*, int&) {});
        const double x = 3.0;
        const int col = 4;
        const int row = 5;
        DDANLCHK(&c.flag, &c.eb, &c.d, &c.ef, &x, &col, &row, &c.thresh);
        ASSERT_EQ(host.nonlinearities.size(), c.reported ? 1u : 0u) << c.d << " " << c.thresh;
        if (c.reported) {
            EXPECT_EQ(host.nonlinearities[0].col, 4);
            EXPECT_EQ(host.nonlinearities[0].row, 5);
            EXPECT_NEAR(host.nonlinearities[0].measure, 0.25, 1e-12);
        }
    }
}

TEST(DasslJacobian, InitialDerivativesOfAnInconsistentStart)
{
    // Robertson with YPRIME = 0: DDAINI must find the consistent derivatives.
    const auto rob = [](double, const double* y, const double* yp, double* f, int&) {
        f[0] = yp[0] + 0.04 * y[0] - 1e4 * y[1] * y[2];
        f[1] = yp[1] - 0.04 * y[0] + 1e4 * y[1] * y[2] + 3e7 * y[1] * y[1];
        f[2] = (y[0] - 1.0) + y[1] + y[2];
    };
    dasslharness::Harness host({3}, rob);
    host.y = {1.0, 0.0, 0.0};
    host.yp = {0.0, 0.0, 0.0};
    host.rtol = 1e-6;
    host.atol = 1e-10;
    host.info[10] = 1;  // INFO(11): compute YPRIME at the start
    const int idid = host.integrateTo(1e-3);
    EXPECT_EQ(idid, 3);
    EXPECT_EQ(host.t, 1e-3);
    // Against the consistent start's solution.
    dasslharness::Harness ref({3}, rob);
    ref.y = {1.0, 0.0, 0.0};
    ref.yp = {-0.04, 0.04, 0.0};
    ref.rtol = 1e-6;
    ref.atol = 1e-10;
    ASSERT_EQ(ref.integrateTo(1e-3), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(host.y[static_cast<std::size_t>(i)], ref.y[static_cast<std::size_t>(i)],
                    1e-5 * std::fabs(ref.y[static_cast<std::size_t>(i)]) + 1e-9);
    }

    // DDAINI alone: X advances by the step it used and the residual vanishes there.
    dasslharness::Harness direct({3}, rob);
    const int neq = 3;
    double x = 0.0;
    std::vector<double> y = {1.0, 0.0, 0.0};
    std::vector<double> yp = {0.0, 0.0, 0.0};
    double h = 1e-4;
    std::vector<double> wt = {1e-6, 1e-10, 1e-10};
    std::vector<double> phi(3 * 6), delta(3), e(3), wm(9);
    std::vector<int> iwm(30, 0);
    iwm[3] = 2;
    const double hmin = 1e-15;
    const double uround = std::ldexp(1.0, -52);
    const int nonneg = 0;
    const int ntemp = 10;
    int result = 0;
    DDAINI(&x, y.data(), yp.data(), &neq, dasslResidual, nullptr, &h, wt.data(), &result,
           direct.rpar.data(), direct.ipar.data(), phi.data(), delta.data(), e.data(), wm.data(),
           iwm.data(), &hmin, &uround, &nonneg, &ntemp);
    EXPECT_EQ(result, 1);
    EXPECT_GT(h, 0.0);
    EXPECT_EQ(x, h);
    int ires = 0;
    rob(x, y.data(), yp.data(), delta.data(), ires);
    EXPECT_NEAR(delta[2], 0.0, 1e-14) << "the constraint holds at the new point";
    // One backward Euler step: the solution there within the local tolerance.
    dasslharness::Harness there({3}, rob);
    there.y = {1.0, 0.0, 0.0};
    there.yp = {-0.04, 0.04, 0.0};
    there.rtol = 1e-10;
    there.atol = 1e-14;
    ASSERT_EQ(there.integrateTo(x), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(y[static_cast<std::size_t>(i)], there.y[static_cast<std::size_t>(i)],
                    10 * wt[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(phi[0], 1.0) << "PHI(.,1) receives the input Y";
    EXPECT_GE(iwm[12], 1) << "the matrix was formed";
}

TEST(DasslJacobian, InitialDerivativesFailureRestoresTheStart)
{
    dasslharness::Harness host({1}, [](double, const double* y, const double* yp, double* f,
                                       int& ires) {
        f[0] = yp[0] + y[0];
        ires = -2;
    });
    const int neq = 1;
    double x = 1.0;
    double y = 3.0;
    double yp = 7.0;
    double h = 0.01;
    const double wt = 1e-6;
    std::vector<double> phi(6), delta(1), e(1), wm(1);
    std::vector<int> iwm(30, 0);
    iwm[3] = 2;
    const double hmin = 1e-14;
    const double uround = std::ldexp(1.0, -52);
    const int nonneg = 0;
    const int ntemp = 2;
    int idid = 0;
    DDAINI(&x, &y, &yp, &neq, dasslResidual, nullptr, &h, &wt, &idid, host.rpar.data(),
           host.ipar.data(), phi.data(), delta.data(), e.data(), wm.data(), iwm.data(), &hmin,
           &uround, &nonneg, &ntemp);
    EXPECT_EQ(idid, -12);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 3.0);
    EXPECT_EQ(yp, 7.0);
}

}  // namespace
