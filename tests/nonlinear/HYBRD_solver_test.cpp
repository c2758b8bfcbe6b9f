// The hybrid Powell driver: refused input, a start at an exact root, stops asked for by the
// residue routine, every termination code, the monitor and what it may change, and the
// iteration itself step for step beside cminpack's where the two are meant to agree.
#include <cminpack.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "HYBRD_problems.h"
#include "HYBRD_system.h"
#include "nonlinear/HYBRD.h"

namespace {

using hybrdtest::cminpackResidues;
using hybrdtest::RecordingSystem;
using hybrdtest::runHybrd1;
using Vector = std::vector<double>;

// f = A (x - root), exact in floating point at x = root.
RecordingSystem::Function linearSystem(Vector root)
{
    return [root](int n, const double* x, double* f) {
        for (int i = 0; i < n; ++i) {
            double sum = 0.0;
            for (int j = 0; j < n; ++j) {
                const double a = i == j ? 4.0 : 1.0 / (1.0 + i + 2.0 * j);
                sum += a * (x[j] - root[static_cast<std::size_t>(j)]);
            }
            f[i] = sum;
        }
    };
}

TEST(HybridSolver, ImproperInputIsRefusedAndTouchesNothing)
{
    struct Case {
        const char* what;
        int n;
        double tol;
        int lwaOffset;  // added to n(3n+13)/2
        int info;
    };
    const Case cases[] = {
        {"n = 0", 0, 1e-10, 0, 0},
        {"n < 0", -3, 1e-10, 0, 0},
        {"negative tol", 3, -1e-12, 0, 0},
        {"work array one short", 3, 1e-10, -1, 0},
        {"work array exactly long enough", 3, 1e-10, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSystem system(linearSystem({1.0, 2.0, 3.0}));
        Vector x = {0.5, 0.5, 0.5}, fvec = {-1.0, -1.0, -1.0};
        const Vector x0 = x, fvec0 = fvec;
        const int n = c.n;
        const int lwa = static_cast<int>(hybrdWorkSize(std::max(n, 0))) + c.lwaOffset;
        Vector wa(static_cast<std::size_t>(std::max(lwa, 1)), 7.0);
        const Vector wa0 = wa;
        int info = 99, iterations = -77;
        const int nprint = 0;
        HYBRD1(RecordingSystem::residues, &n, x.data(), fvec.data(), &c.tol, &info, wa.data(), &lwa, &nprint, nullptr,
               &iterations);
        EXPECT_EQ(info, c.info);
        if (c.info == 0) {
            EXPECT_EQ(system.count(), 0);
            EXPECT_EQ(x, x0);
            EXPECT_EQ(fvec, fvec0);
            EXPECT_EQ(wa, wa0);
            EXPECT_EQ(iterations, -77);
        } else {
            EXPECT_GT(system.count(), 0);
            for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(x[k], k + 1.0, 1e-9);
        }
    }
    EXPECT_EQ(hybrdWorkSize(3), 33);
    EXPECT_EQ(hybrdWorkSize(0), 0);
    EXPECT_EQ(hybrdWorkSize(2147483647), 6917529035157274619LL);  // no overflow for any int
}

TEST(HybridSolver, StartAtAnExactRootEndsAfterOneJacobianAndOneNullStep)
{
    for (const Vector& root : {Vector{1.0, -2.0, 3.0, 0.25}, Vector{0.0, 0.0, 0.0, 0.0}}) {
        SCOPED_TRACE(root[0] == 0.0 ? "root at the origin" : "root away from the origin");
        RecordingSystem system(linearSystem(root));
        const auto run = runHybrd1(root, 1e-10);
        EXPECT_EQ(run.info, 1);
        EXPECT_EQ(system.count(), static_cast<int>(root.size()) + 2);
        EXPECT_EQ(run.x, root);
        EXPECT_EQ(run.fvec, Vector(root.size(), 0.0));
        EXPECT_EQ(run.iterations, 0);
        // The last evaluation is the trial step, of length zero.
        EXPECT_EQ(system.evaluations().back().x, root);
        EXPECT_EQ(system.evaluations().back().iflag, 1);
    }
}

TEST(HybridSolver, StopAskedForByTheResidueRoutineEndsAtOnceWithItsValue)
{
    const Vector start = {0.2, 0.7, -0.4};
    const int n = 3;
    struct Case {
        const char* what;
        int at;  // evaluation number
        int value;
    };
    // Evaluation 1 is the start point, 2..n+1 the columns of the first Jacobian, n+2 the first
    // trial step.
    const Case cases[] = {{"first evaluation", 1, -5},
                          {"first Jacobian column", 2, -3},
                          {"last Jacobian column", n + 1, -1},
                          {"first trial step", n + 2, -7},
                          {"a later trial step", n + 4, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSystem system([](int, const double* x, double* f) {
            f[0] = x[0] * x[0] + x[1] - 1.0;
            f[1] = std::sin(x[1]) + x[2];
            f[2] = x[0] * x[2] + 2.0 * x[2] - 0.5;
        });
        system.stopAt(c.at, c.value);
        const auto run = runHybrd1(start, 1e-10);
        EXPECT_EQ(run.info, c.value);
        EXPECT_EQ(system.count(), c.at) << "nothing is evaluated after the stop";
        if (c.at == 1) {
            EXPECT_EQ(run.iterations, -77) << "the counter is set only after a good first evaluation";
        } else {
            EXPECT_GE(run.iterations, 0);
        }
        const auto& stopped = system.evaluations().back();
        if (c.at >= 2 && c.at <= n + 1) {
            EXPECT_EQ(stopped.iflag, 2);
        }
        if (stopped.iflag == 2) {
            // As published, the component being perturbed stays perturbed: x is the stopped
            // evaluation's point, fvec the residues of the point before the perturbation.
            EXPECT_EQ(run.x, stopped.x);
            Vector unperturbed = run.x;
            const std::size_t column = static_cast<std::size_t>(c.at - 2) % static_cast<std::size_t>(n);
            if (c.at <= n + 1) {
                unperturbed[column] = start[column];
                EXPECT_NE(run.x, start);
            }
            if (c.at <= n + 1) {
                EXPECT_EQ(run.fvec, system.at(unperturbed));
            }
        } else {
            // x and fvec are the last accepted point and its residues.
            EXPECT_EQ(run.fvec, system.at(run.x));
            if (c.at <= n + 2) {
                EXPECT_EQ(run.x, start);
            }
        }
    }
}

// What the monitor saw, and what it does to fnorm.
struct MonitorLog {
    std::vector<int> iterations;
    std::vector<double> fnorms;
    std::vector<int> evaluationsSeen;  // evaluations made when it was called
    int replaceAt = 0;                 // at this iteration count, write replaceWith to fnorm
    double replaceWith = 0.0;
};
MonitorLog* g_monitor = nullptr;

void monitor(int* iterations, double* fnorm)
{
    g_monitor->iterations.push_back(*iterations);
    g_monitor->fnorms.push_back(*fnorm);
    g_monitor->evaluationsSeen.push_back(RecordingSystem::current()->count());
    if (*iterations == g_monitor->replaceAt) *fnorm = g_monitor->replaceWith;
}

// The progress counters of a finished solve, recomputed from what it evaluated: each trial step
// (an evaluation with iflag 1 after the first), whether it directly followed a Jacobian, and its
// actual reduction against the last accepted point, which the monitor tells.
struct Progress {
    int trials = 0;
    int firstWeakRun = 0;      // number of the trial at which 20 weak steps in a row were first seen
    int firstSlowJacobian = 0;  // the trial at which 10 Jacobians without a good step were first seen
    bool bothAtOnce = false;
};

Progress progressOf(const RecordingSystem& system, const std::vector<int>& accepted)
{
    Progress p;
    const auto& e = system.evaluations();
    const int n = static_cast<int>(e.front().x.size());
    double fnorm = ENORM(&n, e.front().f.data());
    int nslow1 = 0, nslow2 = 0;
    for (std::size_t k = 1; k < e.size(); ++k) {
        if (e[k].iflag != 1) continue;
        ++p.trials;
        const double fnorm1 = ENORM(&n, e[k].f.data());
        const double actred = fnorm1 < fnorm ? 1.0 - (fnorm1 / fnorm) * (fnorm1 / fnorm) : -1.0;
        nslow1 = actred >= 0.001 ? 0 : nslow1 + 1;
        if (e[k - 1].iflag == 2) ++nslow2;
        if (actred >= 0.1) nslow2 = 0;
        if (nslow1 == 20 && p.firstWeakRun == 0) p.firstWeakRun = p.trials;
        if (nslow2 == 10 && p.firstSlowJacobian == 0) {
            p.firstSlowJacobian = p.trials;
            p.bothAtOnce = nslow1 == 20;
        }
        if (std::find(accepted.begin(), accepted.end(), static_cast<int>(k) + 1) != accepted.end()) fnorm = fnorm1;
    }
    return p;
}

// f = (e^x + 1, y^2 + 1) has no root and no direction of good progress.
void noRootAnywhere(int, const double* x, double* f)
{
    f[0] = std::exp(x[0]) + 1.0;
    f[1] = x[1] * x[1] + 1.0;
}

TEST(HybridSolver, EveryTerminationCode)
{
    using hybrdtest::problemNamed;
    const auto fromProblem = [](const hybrdtest::Problem& p) {
        return [f = p.f](int n, const double* x, double* out) { f(n, x, out); };
    };
    struct Case {
        const char* what;
        RecordingSystem::Function f;
        Vector start;
        double tol;
        int info;
        bool atRoot;
    };
    const auto &rosenbrock = problemNamed("rosenbrock"), &helical = problemNamed("helical_valley"),
               &trig = problemNamed("trigonometric");
    const std::vector<Case> cases = {
        {"converged", fromProblem(rosenbrock), rosenbrock.start(2), 1e-12, 1, true},
        // With tol 0 only an exactly zero residue after 20 weak steps converges.
        {"tol 0, exact zero reached", fromProblem(rosenbrock), rosenbrock.start(2), 0.0, 1, true},
        {"tol 0, no exact zero: no further progress", fromProblem(helical), helical.start(3), 0.0, 4, true},
        {"weak steps far from a root", fromProblem(trig), trig.start(10), 1e-10, 2, false},
        {"Jacobians without a good step", noRootAnywhere, {1.0, 1.0}, 1e-10, 3, false},
        // Each step halves x: the residue shrinks for ever and the evaluations run out.
        {"evaluation limit", [](int, const double* x, double* f) { f[0] = x[0] * x[0]; }, {1.0}, 0.0, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSystem system(c.f);
        MonitorLog log;
        g_monitor = &log;
        const auto run = runHybrd1(c.start, c.tol, 2, monitor);
        g_monitor = nullptr;
        EXPECT_EQ(run.info, c.info);
        EXPECT_EQ(run.fvec, system.at(run.x)) << "x and fvec are the last accepted point";
        EXPECT_EQ(static_cast<int>(log.iterations.size()), run.iterations);
        const int n = static_cast<int>(c.start.size());
        if (c.info == 6) {
            EXPECT_EQ(system.count(), 200 * (n + 1));
        } else {
            EXPECT_LT(system.count(), 200 * (n + 1));
        }
        if (c.atRoot) {
            EXPECT_LT(ENORM(&n, run.fvec.data()), 1e-11);
        }
        if (c.info == 1 && c.tol == 0.0) {
            EXPECT_EQ(ENORM(&n, run.fvec.data()), 0.0);
        }

        // The counters end the solve the first time they reach their limits, and only then.
        const Progress p = progressOf(system, log.evaluationsSeen);
        if (c.info == 2 || (c.info == 1 && c.tol == 0.0)) {
            EXPECT_EQ(p.firstWeakRun, p.trials);
        } else {
            EXPECT_EQ(p.firstWeakRun, 0);
        }
        if (c.info == 3) {
            EXPECT_EQ(p.firstSlowJacobian, p.trials);
            EXPECT_FALSE(p.bothAtOnce);
        } else if (c.info != 2) {
            EXPECT_EQ(p.firstSlowJacobian, 0);
        }
    }
}

TEST(HybridSolver, MonitorSeesEveryAcceptedStepOnlyFromNprintTwo)
{
    const auto& wood = hybrdtest::problemNamed("wood");
    for (int nprint : {0, 1, 2, 5}) {
        SCOPED_TRACE("nprint " + std::to_string(nprint));
        RecordingSystem system([&wood](int n, const double* x, double* f) { wood.f(n, x, f); });
        MonitorLog log;
        g_monitor = &log;
        const auto run = runHybrd1(wood.start(4), 1e-12, nprint, monitor);
        EXPECT_EQ(run.info, 1);
        if (nprint < 2) {
            EXPECT_TRUE(log.iterations.empty());
            continue;
        }
        ASSERT_EQ(static_cast<int>(log.iterations.size()), run.iterations);
        for (std::size_t k = 0; k < log.iterations.size(); ++k) {
            EXPECT_EQ(log.iterations[k], static_cast<int>(k) + 1) << "counted before the call";
            // The accepted point is the trial just evaluated; fnorm is its residue norm.
            const auto& accepted = system.evaluations()[static_cast<std::size_t>(log.evaluationsSeen[k]) - 1];
            const int n = 4;
            EXPECT_EQ(log.fnorms[k], ENORM(&n, accepted.f.data()));
            EXPECT_EQ(accepted.iflag, 1);
        }
        EXPECT_EQ(log.fnorms.back(), ENORM(&wood.n, run.fvec.data()));
    }
    // No monitor given: nothing is called.
    RecordingSystem system([&wood](int n, const double* x, double* f) { wood.f(n, x, f); });
    EXPECT_EQ(runHybrd1(wood.start(4), 1e-12, 2, nullptr).info, 1);
    g_monitor = nullptr;
}

TEST(HybridSolver, FnormLeftByTheMonitorDecidesTheTerminationTests)
{
    // One unknown, f = d + 0.3 d^2 with d = x - root, from root + 0.5: the first trial step is
    // accepted, and there the monitor replaces fnorm. A replacement below the true norm makes
    // every later trial fail, so the step bound halves each time; in one dimension each trial
    // step is as long as the bound, which the test reads off the trial points.
    struct Case {
        const char* what;
        double root, tol, fnorm;
        int info;
        int trialsAfter;  // -1: ends by the step bound (checked below)
    };
    const Case cases[] = {
        {"fnorm 0", 0.03, 1e-6, 0.0, 1, 0},
        {"below tol and tol*xnorm", 3.0, 0.01, 0.005, 1, 0},
        // xnorm ~ 0.477: fnorm < tol but above tol*xnorm goes on, until 20 weak steps in a row
        // end it (fnorm <= tol: converged) ...
        {"below tol, above tol*xnorm, small tol", 0.03, 1e-6, 0.8e-6, 1, 20},
        // ... or until the step bound is down to tol^2 * xnorm.
        {"below tol, above tol*xnorm, step bound", 0.03, 0.01, 0.005, 4, -1},
        {"below tol, above tol*xnorm, larger tol", 0.03, 0.1, 0.05, 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double root = c.root;
        RecordingSystem system([root](int, const double* x, double* f) {
            const double d = x[0] - root;
            f[0] = d + 0.3 * d * d;
        });
        MonitorLog log;
        log.replaceAt = 1;
        log.replaceWith = c.fnorm;
        g_monitor = &log;
        const auto run = runHybrd1({root + 0.5}, c.tol, 2, monitor);
        g_monitor = nullptr;
        EXPECT_EQ(run.info, c.info);
        EXPECT_EQ(run.iterations, 1);
        ASSERT_EQ(log.evaluationsSeen.size(), 1u);
        const auto& e = system.evaluations();
        const double accepted = e[static_cast<std::size_t>(log.evaluationsSeen[0]) - 1].x[0];
        EXPECT_EQ(run.x[0], accepted);
        std::vector<double> steps;  // trial step lengths after the accepted one
        for (std::size_t k = static_cast<std::size_t>(log.evaluationsSeen[0]); k < e.size(); ++k) {
            if (e[k].iflag == 1) steps.push_back(std::fabs(e[k].x[0] - accepted));
        }
        if (c.trialsAfter >= 0) {
            EXPECT_EQ(static_cast<int>(steps.size()), c.trialsAfter);
            continue;
        }
        // After the last failed trial the bound is half its length: at most tol^2 * xnorm for
        // the first time.
        ASSERT_GE(steps.size(), 2u);
        const double limit = c.tol * c.tol * std::fabs(accepted);
        EXPECT_LE(0.5 * steps.back(), limit);
        EXPECT_GT(0.5 * steps[steps.size() - 2], limit);
        EXPECT_LT(static_cast<int>(steps.size()), 20);
    }
}

TEST(HybridSolver, InitialStepBoundOfAStartNearTheOrigin)
{
    // f = x - 1: the first trial step goes toward the root as far as the bound allows, which is
    // factor * xnorm = 0.1 * |x0|, or 0.1 itself where that product is below sqrt(epsmch).
    struct Case {
        double x0, bound;
    };
    for (const Case& c : {Case{0.0, 0.1}, Case{1e-8, 0.1}, Case{-1e-12, 0.1}, Case{1e-6, 1e-7}, Case{-2.0, 0.2}}) {
        SCOPED_TRACE("x0 " + std::to_string(c.x0));
        RecordingSystem system([](int, const double* x, double* f) { f[0] = x[0] - 1.0; });
        runHybrd1({c.x0}, 1e-10);
        ASSERT_GE(system.count(), 3);
        const auto& trial = system.evaluations()[2];
        ASSERT_EQ(trial.iflag, 1);
        EXPECT_NEAR(trial.x[0] - c.x0, c.bound, 1e-12 * c.bound);
    }
}

TEST(HybridSolver, IterationFollowsCminpackStepForStepWhereTheRulesAgree)
{
    // The two differ in their termination tests, the initial step bound of a start near the
    // origin and the difference step of components below 1. Shifted so that every point has
    // components above 1, and with epsfcn 1e-10 (the same eps in both), the problems take the
    // same path until the first of the two stops.
    const double shift = 10.0, xtol = 1e-12, epsfcn = 1e-10;
    for (const auto& p : hybrdtest::problems()) {
        if (p.name == "trigonometric") continue;
        for (int mode : {1, 2}) {
            SCOPED_TRACE(p.name + " mode " + std::to_string(mode));
            const int n = p.n;
            const auto shifted = [&p, shift](int count, const double* x, double* f) {
                Vector y(x, x + count);
                for (double& v : y) v -= shift;
                p.f(count, y.data(), f);
            };
            Vector start = p.start(n);
            for (double& v : start) v += shift;
            const int maxfev = 200 * (n + 1), band = n - 1, lr = n * (n + 1) / 2, nprint = 0;
            const double factor = 0.1;
            const auto nn = static_cast<std::size_t>(n);
            Vector fjac(nn * nn), r(static_cast<std::size_t>(lr)), qtf(nn), w1(nn), w2(nn), w3(nn), w4(nn);

            RecordingSystem ours(shifted);
            Vector x = start, fvec(nn), diag(nn, 1.0);
            int info = 0, nfev = 0, iterations = 0;
            HYBRD(RecordingSystem::residues, &n, x.data(), fvec.data(), &xtol, &maxfev, &band, &band, &epsfcn,
                  diag.data(), &mode, &factor, &nprint, &info, &nfev, fjac.data(), &n, r.data(), &lr, qtf.data(),
                  w1.data(), w2.data(), w3.data(), w4.data(), nullptr, &iterations);
            const auto ourPath = ours.evaluations();
            EXPECT_EQ(nfev, ours.count());

            RecordingSystem theirs(shifted);
            Vector y = start, gvec(nn), diagTheirs(nn, 1.0);
            int theirNfev = 0;
            hybrd(cminpackResidues, nullptr, n, y.data(), gvec.data(), xtol, maxfev, band, band, epsfcn,
                  diagTheirs.data(), mode, factor, nprint, &theirNfev, fjac.data(), n, r.data(), lr, qtf.data(),
                  w1.data(), w2.data(), w3.data(), w4.data());
            const auto& theirPath = theirs.evaluations();

            const std::size_t common = std::min(ourPath.size(), theirPath.size());
            EXPECT_GE(common, nn + 5) << "ours " << ourPath.size() << ", cminpack " << theirPath.size();
            for (std::size_t k = 0; k < common; ++k) {
                ASSERT_EQ(ourPath[k].iflag, theirPath[k].iflag) << "evaluation " << k + 1;
                for (std::size_t i = 0; i < nn; ++i) {
                    ASSERT_GE(std::fabs(theirPath[k].x[i]), 1.0) << "the rules differ below 1";
                    ASSERT_NEAR(ourPath[k].x[i], theirPath[k].x[i], 1e-10 * std::fabs(theirPath[k].x[i]))
                        << "evaluation " << k + 1 << " component " << i + 1;
                }
            }
            if (mode == 1) {
                for (std::size_t i = 0; i < nn; ++i) EXPECT_NEAR(diag[i], diagTheirs[i], 1e-10 * diagTheirs[i]);
            }
        }
    }
}

}  // namespace
