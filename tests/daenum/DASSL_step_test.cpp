// The BDF step as the model sees it: the start phase, the iteration matrix forced by the
// inequality flag, corrector failures raised by it, step-reduction reports, the
// non-negativity constraint, and residuals that turn NaN or infinite.
#include "DASSL_harness.h"
#include "daenum/DASSL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

using dasslharness::Harness;

void decay(double, const double* y, const double* yp, double* f, int&)
{
    f[0] = yp[0] + y[0];
    f[1] = yp[1] + 2.0 * y[1];
}

TEST(DasslStep, StartPhaseRaisesTheOrderAndDoublesTheStep)
{
    Harness h({2}, decay);
    h.y = {1.0, 1.0};
    h.yp = {-1.0, -2.0};
    h.rtol = 1e-4;
    h.atol = 1e-4;
    int steps = 0;
    double lastHold = 0.0;
    bool phaseEnded = false;
    while (h.call(10.0) == 1 && steps < 40) {
        ++steps;
        const int kold = h.iwork[7];
        const int phase = h.iwork[5];
        const double hold = h.rwork[6];
        if (!phaseEnded && h.netf() == 0 && h.ncfn() == 0) {
            EXPECT_EQ(kold, steps) << "order " << steps << " on step " << steps;
            if (steps > 1) {
                EXPECT_EQ(hold, 2.0 * lastHold);
            }
        }
        if (phase == 1) {
            phaseEnded = true;
        } else {
            EXPECT_FALSE(phaseEnded) << "the start phase never comes back";
        }
        lastHold = hold;
    }
    EXPECT_TRUE(phaseEnded);
    EXPECT_LE(h.iwork[7], 5);
}

TEST(DasslStep, InequalityFlagAfterTheFirstResidualForcesANewMatrix)
{
    // Reference run: the matrix evaluations after each call.
    std::vector<int> nje;
    {
        Harness a({2}, decay);
        a.y = {1.0, 1.0};
        a.yp = {-1.0, -2.0};
        while (a.call(5.0) == 1) {
            nje.push_back(a.nje());
        }
    }
    // The first call after the second that reused the matrix.
    std::size_t call = 0;
    for (std::size_t i = 2; i < nje.size(); ++i) {
        if (nje[i] == nje[i - 1]) {
            call = i;
            break;
        }
    }
    ASSERT_GT(call, 0u);

    Harness b({2}, decay);
    b.y = {1.0, 1.0};
    b.yp = {-1.0, -2.0};
    bool raised = false;
    std::size_t calls = 0;
    b.residualHook = [&](double, int&) {
        if (!raised && calls == call && b.lastState == 1) {
            b.inequalityRaised = true;
            raised = true;
        }
    };
    for (calls = 0; calls <= call; ++calls) {
        ASSERT_EQ(b.call(5.0), 1);
        if (calls < call) {
            EXPECT_EQ(b.nje(), nje[calls]) << "same run up to there";
        }
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(b.nje(), nje[call] + 1) << "one matrix more, forced by the flag";
}

TEST(DasslStep, InequalityFlagDuringTheCorrectorFailsTheAttempt)
{
    Harness h({2}, decay);
    h.y = {1.0, 1.0};
    h.yp = {0.0, 0.0};  // inconsistent: the corrector needs more than one iteration
    h.rtol = 1e-9;
    h.atol = 1e-9;
    h.residualHook = [&](double, int&) {
        if (h.lastState == 3) {
            h.inequalityRaised = true;
        }
    };
    EXPECT_EQ(h.call(1.0), -10);
    EXPECT_EQ(h.ncfn(), 10);
    ASSERT_EQ(h.reductions.size(), 9u) << "a report for every retried attempt";
    for (const auto& r : h.reductions) {
        EXPECT_EQ(r.r, 0.25);
        EXPECT_EQ(r.t, 0.0) << "reported at the restored time";
        EXPECT_EQ(r.worst, 1) << "the second component dominates the corrections";
    }
    EXPECT_EQ(h.rwork[2], 1e-3 / std::pow(4.0, 10)) << "H/4 per failure";
}

TEST(DasslStep, ErrorTestFailuresReduceStepAndOrder)
{
    // An algebraic unknown that jumps: every step across the jump fails the error test.
    Harness h({1}, [](double t, const double* y, const double*, double* f, int&) {
        f[0] = y[0] - (t < 0.5 ? 0.0 : 1.0);
    });
    h.y = {0.0};
    h.yp = {0.0};
    EXPECT_EQ(h.integrateTo(1.0), -6);
    ASSERT_GE(h.reductions.size(), 3u);
    EXPECT_GT(h.netf(), 3);
    // First failure of a call: 0.9 (2 EST + 1e-4)^(-1/(K+1)) clamped to [0.25, 0.9]; then 0.25.
    for (const auto& r : h.reductions) {
        EXPECT_GE(r.r, 0.25);
        EXPECT_LE(r.r, 0.9);
        EXPECT_LT(r.t, 0.5);
        EXPECT_EQ(r.worst, 0);
    }
    EXPECT_EQ(h.reductions.back().r, 0.25);
    EXPECT_EQ(h.iwork[6], 1) << "order 1 after the third failure";
}

TEST(DasslStep, NonNegativeSolutionsWhenAsked)
{
    // y' = -y - 0.5 from 1 crosses zero at ln 3 = 1.0986; held at zero the constrained solution
    // creeps on in tiny steps, so the run stops soon after.
    const auto f = [](double, const double* y, const double* yp, double* r, int&) {
        r[0] = yp[0] + y[0] + 0.5;
    };
    double lowest[2] = {0.0, 0.0};
    long failures[2] = {0, 0};
    for (int nonneg : {0, 1}) {
        Harness h({1}, f);
        h.y = {1.0};
        h.yp = {-1.5};
        h.rtol = 1e-6;
        h.atol = 1e-6;
        h.info[9] = nonneg;
        int idid = 1;
        while (idid == 1) {
            idid = h.call(1.15);
            lowest[nonneg] = std::min(lowest[nonneg], h.y[0]);
        }
        failures[nonneg] = h.ncfn();
        if (nonneg == 0) {
            EXPECT_EQ(idid, 3);
            EXPECT_NEAR(h.y[0], 1.5 * std::exp(-1.15) - 0.5, 1e-5);
        }
    }
    EXPECT_LT(lowest[0], -0.02);
    EXPECT_GE(lowest[1], -1e-6) << "accepted values stay within the tolerance of zero";
    EXPECT_GT(failures[1], failures[0]) << "negative iterates fail as corrector failures";
}

TEST(DasslStep, ResidualThatTurnsNonFiniteNeverGivesAnAcceptedStep)
{
    // Three coupled decays y' = A y: the dense solve spreads a bad residual component over every
    // correction. From t = 0.5 on the residual is spoiled as each row says; no step may end past
    // 0.5, and the run ends with the corrector's failure (ten corrector failures in one call,
    // IRES >= 0, fewer than three error-test failures) with Y as the unspoiled run has it there.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::function<void(double* f)> spoil;
    };
    const Case unspoiled{"unspoiled", [](double*) {}};
    const Case cases[] = {
        {"NaN in one component", [nan](double* f) { f[1] = nan; }},
        {"infinity in one component", [inf](double* f) { f[1] = inf; }},
        {"NaN in every component", [nan](double* f) { f[0] = f[1] = f[2] = nan; }},
    };
    const auto run = [](const Case& c, double tout) {
        const auto residual = [&c](double t, const double* y, const double* yp, double* f, int&) {
            f[0] = yp[0] - (-y[0] + 0.5 * y[1]);
            f[1] = yp[1] - (0.5 * y[0] - 2.0 * y[1] + 0.5 * y[2]);
            f[2] = yp[2] - (0.5 * y[1] - 3.0 * y[2]);
            if (t > 0.5) c.spoil(f);
        };
        auto h = std::make_unique<Harness>(dasslharness::Options{3}, residual);
        h->y = {1.0, 1.0, 1.0};
        h->yp = {-0.5, -1.0, -2.5};
        h->rtol = 1e-6;
        h->atol = 1e-8;
        h->integrateTo(tout);
        return h;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto h = run(c, 1.0);
        EXPECT_EQ(h->idid, -7);
        EXPECT_LE(h->t, 0.5);
        EXPECT_GT(h->t, 0.5 - 1e-9);
        EXPECT_GT(h->ncfn(), 0) << "the attempts past 0.5 fail in the corrector";
        const auto clean = run(unspoiled, h->t);
        ASSERT_EQ(clean->idid, 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(h->y[i], clean->y[i], 1e-5 * std::fabs(clean->y[i])) << "y" << i + 1;
        }
    }
}

}  // namespace
