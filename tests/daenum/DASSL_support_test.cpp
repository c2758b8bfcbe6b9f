// Weights, the weighted norm with its worst component, the Newton convergence test,
// interpolation inside the last step, and the solve dispatch with its sparse-mode flag.
#include "DASSL_harness.h"
#include "daenum/DASSL.h"
#include "daenum/DASSL_newton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(DasslSupport, WeightedNormAndWorstComponent)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> v, wt;
        double norm;
        int worst;  // -1: IPAR(1) keeps what it held
    };
    const Case cases[] = {
        {{3.0, -4.0}, {1.0, 1.0}, std::sqrt(12.5), 1},
        {{0.0, 0.0, 0.0}, {1.0, 2.0, 3.0}, 0.0, -1},
        {{2.0, -2.0, 1.0}, {1.0, 1.0, 1.0}, 1.7320508075688772, 0},  // tie: the lower index
        {{1.0, 8.0}, {1.0, 2.0}, std::sqrt((1.0 + 16.0) / 2.0), 1},
        {{nan, 1.0}, {1.0, 1.0}, nan, 1},  // NaN never becomes the maximum
        {{nan, nan}, {1.0, 1.0}, nan, -1},  // ... and a vector of NaNs has no norm, not 0
        {{0.0, nan}, {1.0, 1.0}, nan, -1},
        {{}, {}, 0.0, -1},
    };
    for (const Case& c : cases) {
        int neq = static_cast<int>(c.v.size());
        int ipar[6] = {-7, 0, 0, 0, 0, 0};
        const double norm = DDANRM(&neq, c.v.data(), c.wt.data(), nullptr, ipar);
        SCOPED_TRACE("neq " + std::to_string(neq));
        if (std::isnan(c.norm)) {
            EXPECT_TRUE(std::isnan(norm));
        } else {
            EXPECT_NEAR(norm, c.norm, 1e-15 * (1.0 + c.norm));
        }
        EXPECT_EQ(ipar[0], c.worst == -1 ? -7 : c.worst);
    }
    // Large values do not overflow: the ratios are scaled by the largest before squaring.
    int two = 2;
    const double big[2] = {1e300, 1e300};
    const double one[2] = {1.0, 1.0};
    int ipar[6] = {};
    EXPECT_DOUBLE_EQ(DDANRM(&two, big, one, nullptr, ipar), 1e300);
}

TEST(DasslSupport, NewtonTestGivesUpOnCorrectionsThatAreNotFinite)
{
    using daenum::NewtonTest;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<double> corrections;  // weighted norms, in order
        NewtonTest outcome;
        std::size_t at;  // the correction (from 1) that decides
    };
    const Case cases[] = {
        {{1.0, 0.5, 0.1}, NewtonTest::Converged, 3},  // rate sqrt(0.1): s = 0.46
        {{1.0, 0.95}, NewtonTest::Diverging, 2},
        {{nan}, NewtonTest::Diverging, 1},
        {{1.0, nan}, NewtonTest::Diverging, 2},
        // An infinite first correction would give a rate of 0 to any finite second one.
        {{inf, 1.0}, NewtonTest::Diverging, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.corrections));
        double oldnrm = 0.0;
        double s = 100.0;
        NewtonTest outcome = NewtonTest::Continue;
        std::size_t at = 0;
        while (outcome == NewtonTest::Continue && at < c.corrections.size()) {
            outcome = daenum::newtonConvergence(c.corrections[at], 1e-12, static_cast<int>(at),
                                                oldnrm, s);
            ++at;
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(at, c.at);
    }
}

TEST(DasslSupport, WeightsFromScalarOrVectorTolerances)
{
    int neq = 3;
    const double rtol[3] = {0.1, 0.2, 0.3};
    const double atol[3] = {1.0, 2.0, 3.0};
    const double y[3] = {10.0, -10.0, 0.0};
    double wt[3];
    const int scalar = 0;
    DDAWTS(&neq, &scalar, rtol, atol, y, wt, nullptr, nullptr);
    EXPECT_EQ(std::vector<double>(wt, wt + 3), (std::vector<double>{2.0, 2.0, 1.0}));
    const int vector = 1;
    DDAWTS(&neq, &vector, rtol, atol, y, wt, nullptr, nullptr);
    EXPECT_EQ(std::vector<double>(wt, wt + 3), (std::vector<double>{2.0, 4.0, 3.0}));
}

TEST(DasslSupport, InterpolationInsideTheLastStep)
{
    // Two components, order 3: PHI holds four columns, PSI four step sums.
    const int neq = 2;
    const int kold = 3;
    const double phi[8] = {1.0, -2.0, 0.5, 0.25, -0.1, 0.2, 0.02, -0.03};
    const double psi[4] = {0.1, 0.25, 0.45, 0.7};
    const double x = 2.0;
    double y[2], yp[2];

    // At X itself: the solution is PHI(.,1) and the derivative the sum of PHI(.,J)/PSI(J-1).
    DDATRP(&x, &x, y, yp, &neq, &kold, phi, psi);
    EXPECT_EQ(y[0], 1.0);
    EXPECT_EQ(y[1], -2.0);
    EXPECT_NEAR(yp[0], 0.5 / 0.1 - 0.1 / 0.25 + 0.02 / 0.45, 1e-13);
    EXPECT_NEAR(yp[1], 0.25 / 0.1 + 0.2 / 0.25 - 0.03 / 0.45, 1e-13);

    // Inside the step the derivative is the derivative of the interpolated solution.
    for (double xout : {1.95, 1.9, 1.83}) {
        const double d = 1e-6;
        double ya[2], yb[2], ypa[2];
        const double xa = xout + d;
        const double xb = xout - d;
        DDATRP(&x, &xout, y, yp, &neq, &kold, phi, psi);
        DDATRP(&x, &xa, ya, ypa, &neq, &kold, phi, psi);
        DDATRP(&x, &xb, yb, ypa, &neq, &kold, phi, psi);
        for (int i = 0; i < neq; ++i) {
            EXPECT_NEAR(yp[i], (ya[i] - yb[i]) / (2 * d), 1e-6 * (1.0 + std::fabs(yp[i])));
        }
    }
    // Order 0: the value of PHI(.,1) everywhere and a zero derivative.
    const int zero = 0;
    const double xout = 1.5;
    DDATRP(&x, &xout, y, yp, &neq, &zero, phi, psi);
    EXPECT_EQ(y[0], 1.0);
    EXPECT_EQ(yp[0], 0.0);
    EXPECT_EQ(yp[1], 0.0);
}

TEST(DasslSupport, SolveDispatchAndTheSparseModeFlag)
{
    dasslharness::Harness host({2}, [](double, const double*, const double*, double*, int&) {});
    // A factored 2 x 2 dense matrix [[4, 1], [2, 3]].
    int n = 2;
    double wm[8] = {4.0, 2.0, 1.0, 3.0};
    int iwm[24] = {};
    int info = 0;
    DGEFA(wm, &n, &n, iwm + 20, &info);
    ASSERT_EQ(info, 0);

    struct Case {
        int mtype;
        std::vector<double> expected;
    };
    // x of [[4, 1], [2, 3]] x = (5, 5) is (1, 1); type 3 leaves the right-hand side alone; a
    // type outside 1 .. 5 solves densely.
    const Case cases[] = {{2, {1.0, 1.0}}, {1, {1.0, 1.0}}, {3, {5.0, 5.0}}, {9, {1.0, 1.0}}};
    for (const Case& c : cases) {
        iwm[3] = c.mtype;
        double delta[2] = {5.0, 5.0};
        DDASLV(&n, delta, wm, iwm);
        EXPECT_NEAR(delta[0], c.expected[0], 1e-15) << "MTYPE " << c.mtype;
        EXPECT_NEAR(delta[1], c.expected[1], 1e-15) << "MTYPE " << c.mtype;
    }
    EXPECT_EQ(host.useSparseCalls, 1) << "asked once, then remembered";

    // Banded: tridiagonal [[2, 1, 0], [1, 2, 1], [0, 1, 2]] in band form, x = (1, 1, 1).
    int n3 = 3;
    const int ml = 1;
    const int mu = 1;
    const int lda = 4;
    double band[12] = {0, 0, 2, 1, 0, 1, 2, 1, 0, 1, 2, 0};
    int ibw[24] = {ml, mu, 0, 5};
    DGBFA(band, &lda, &n3, &ml, &mu, ibw + 20, &info);
    double rhs[3] = {3.0, 4.0, 3.0};
    DDASLV(&n3, rhs, band, ibw);
    for (double v : rhs) {
        EXPECT_NEAR(v, 1.0, 1e-15);
    }

    // After a reset the flag is asked again; in sparse mode the dense factors are not used.
    DDARESET();
    dasslharness::Options sparse;
    sparse.neq = 2;
    sparse.sparse = true;
    dasslharness::Harness sparseHost(sparse,
                                     [](double, const double*, const double*, double*, int&) {});
    iwm[3] = 2;
    double delta[2] = {5.0, 5.0};
    DDASLV(&n, delta, wm, iwm);
    EXPECT_EQ(sparseHost.useSparseCalls, 1);
    EXPECT_EQ(delta[0], 5.0);
}

}  // namespace
