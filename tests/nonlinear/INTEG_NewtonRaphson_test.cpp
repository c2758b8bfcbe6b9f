// The Newton-Raphson solver's iteration: refused settings, the empty system, the convergence
// tests by tolerance type, the Jacobian's difference steps, the per-unknown step limits, the
// evaluation limits and the residue function's stop, the null rows and columns, and the result
// texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "newton_system.h"
#include "nonlinear/INTEG_NewtonRaphson.h"
#include "solver_fixture.h"

namespace {

using newtontest::RecordingResidues;
using Vector = std::vector<double>;

// The value is 2^-26, about 1.49e-8, which is the square root of the double precision epsilon
// 2^-52. ldexp gives it exactly, so it can stand in exact comparisons.
const double kTwoPow26 = std::ldexp(1.0, -26);

// The Rosenbrock function as two residues with root (1, 1). The usual start (-1.2, 1) gives f =
// (2.2, -4.4).
void rosenbrock(int, const double* x, double* f)
{
    f[0] = 1.0 - x[0];
    f[1] = 10.0 * (x[1] - x[0] * x[0]);
}

// A separable system with the root x_i = i + 1.
void squares(int n, const double* x, double* f)
{
    for (int i = 0; i < n; ++i) f[i] = x[i] * x[i] - (i + 1.0) * (i + 1.0);
}

// The status starts at -99, a value that no test expects, so a solve that never writes it is
// noticed.
struct Outcome {
    bool ok = false;
    int status = -99;
    Vector x, f;
};

// The start vector is taken by value because the solve overwrites it with the point it ends at.
// The residues are filled with -7 beforehand so that an f left unwritten stands out. The solver
// keeps the plain pointer to the residues after the return, so a later solve has to set it again,
// as this function does.
Outcome solveWith(INTEG_NewtonRaphson& newton, RecordingResidues& residues, Vector x, int box = -1)
{
    newton.m_functor = &residues;
    Outcome run;
    run.x = std::move(x);
    run.f.assign(run.x.size(), -7.0);
    run.ok = newton.solve(run.x.data(), run.f.data(), &run.status, box);
    return run;
}

TEST(NewtonSettings, RefusedBeforeAnyEvaluation)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(INTEG_solver_info&)> change;
    };
    // Two kinds of limit are covered. The relative steps and the tolerance are refused when
    // negative, while the absolute steps must be greater than 0, a condition that NaN fails as
    // well. Bad values sit on either the first or the second unknown, so a check of element 0
    // alone would not pass.
    const std::vector<Case> cases = {
        {"negative NL_DX_REL", [](INTEG_solver_info& i) { i.dxRel[1] = -1e-8; }},
        {"negative NL_STEP_REL", [](INTEG_solver_info& i) { i.stepRel[0] = -1.0; }},
        {"negative local tolerance", [](INTEG_solver_info& i) { i.resTol[1] = -1e-6; }},
        {"zero NL_DX_ABS", [](INTEG_solver_info& i) { i.dxAbs[0] = 0.0; }},
        {"NaN NL_DX_ABS", [nan](INTEG_solver_info& i) { i.dxAbs[1] = nan; }},
        {"zero NL_STEP_ABS", [](INTEG_solver_info& i) { i.stepAbs[1] = 0.0; }},
        {"NaN NL_STEP_ABS", [nan](INTEG_solver_info& i) { i.stepAbs[0] = nan; }},
        {"negative MAXBROYDEN", [](INTEG_solver_info& i) { i.maxBroyden = -1; }},
        {"zero MAXITER", [](INTEG_solver_info& i) { i.maxIter = 0; }},
        {"zero MAXJACEVAL", [](INTEG_solver_info& i) { i.maxJacEval = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        INTEG_solver_info info;
        // The settings are filled anew for each case, so that exactly one of them is wrong at a
        // time.
        newtontest::fillDefaults(info, 2);
        c.change(info);
        INTEG_NewtonRaphson newton(info, nullptr);
        RecordingResidues residues(rosenbrock);
        const Outcome run = solveWith(newton, residues, {-1.2, 1.0});
        EXPECT_FALSE(run.ok);
        // A refusal is status 0, without a single residue call and with the start point left as it
        // was.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(residues.count(), 0);
        EXPECT_EQ(run.x, (Vector{-1.2, 1.0}));
    }

    // NaN is not below 0: it passes the three "not negative" tests.
    INTEG_solver_info info;
    newtontest::fillDefaults(info, 2);
    info.dxRel[0] = nan;
    info.stepRel[1] = nan;
    info.resTol[0] = nan;
    INTEG_NewtonRaphson newton(info, nullptr);
    RecordingResidues residues(rosenbrock);
    // The outcome is dropped on purpose: with NaN in the settings nothing is claimed about the
    // result, just that the solve got past the checks and called the residues.
    solveWith(newton, residues, {-1.2, 1.0});
    EXPECT_GT(residues.count(), 0);
}

TEST(NewtonSettings, LayoutThatDoesNotAddUpIsRefused)
{
    INTEG_solver_info info;
    newtontest::fillDefaults(info, 3);
    struct Case {
        const char* what;
        int globals;
        std::vector<int> unknowns, equations;
    };
    // For n = 3 the global unknowns plus those of the points must add up to 3, and the equations
    // of the points alone must do so too. The first case has 1 + 1 = 2 unknowns; the second has 3
    // + 0 unknowns but 2 equations; the third has no point to hold equations.
    const std::vector<Case> cases = {
        {"unknowns short of n", 1, {1}, {3}},
        {"equations short of n", 3, {0}, {2}},
        {"no point", 3, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        INTEG_mp_info layout(3);
        layout.nGlobalUnknowns = c.globals;
        layout.nPoints = static_cast<int>(c.unknowns.size());
        layout.pointUnknowns = c.unknowns;
        layout.pointEquations = c.equations;
        INTEG_NewtonRaphson newton(info, nullptr);
        // The constructor has already accepted the settings; init then puts the faulty layout in
        // place, and the refusal shows up in the solve.
        newton.init(info, layout, nullptr);
        RecordingResidues residues(squares);
        const Outcome run = solveWith(newton, residues, {1.0, 1.0, 1.0});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(residues.count(), 0);
    }
}

TEST(NewtonSolve, EmptySystemMakesExactlyOneCall)
{
    INTEG_solver_info info;
    newtontest::fillDefaults(info, 0);
    INTEG_NewtonRaphson newton(info, nullptr);
    RecordingResidues residues(squares);
    newton.m_functor = &residues;
    int status = -5;
    // Null pointers are allowed for x and f when there are no unknowns. The residue function is
    // still called once, so model code that hangs on it runs, and the result counts as converged.
    EXPECT_TRUE(newton.solve(nullptr, nullptr, &status, -1));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(residues.count(), 1);
}

TEST(NewtonSolve, ConvergenceByToleranceType)
{
    struct Case {
        const char* what;
        int tolType;
        Vector start;
        int status;
        // Evaluations: exactly `evaluations` when `exact`, else at least that many.
        int evaluations;
        bool exact;
    };
    // The count 1 + 3 + 1 stands for the start point, one Jacobian column for each of the three
    // unknowns and one trial point. It is the least a solve can need once it does not stop at the
    // start. The start 3 + 1e-12 leaves a residue of about 6e-12, which is tiny but not 0, so
    // RELTOL_DELTA iterates there.
    const std::vector<Case> cases = {
        {"RELTOL never stops at the start", 1, {1.0, 2.0, 3.0}, 1, 1 + 3 + 1, false},
        {"ABSTOL stops at an exact start", 2, {1.0, 2.0, 3.0}, 1, 1, true},
        {"FRACTOL stops at an exact start", 3, {1.0, 2.0, 3.0}, 1, 1, true},
        {"RELTOL_DELTA stops when the residues are 0", 4, {1.0, 2.0, 3.0}, 1, 1, true},
        {"RELTOL_DELTA iterates otherwise", 4, {1.0, 2.0, 3.0 + 1e-12}, 1, 1 + 3 + 1, false},
        {"unknown type takes the start", 7, {5.0, 5.0, 5.0}, 1, 1, true},
        {"RELTOL from afar", 1, {3.0, 0.5, 9.0}, 1, 1 + 3 + 1, false},
        {"ABSTOL from afar", 2, {3.0, 0.5, 9.0}, 1, 1 + 3 + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        INTEG_solver_info info;
        newtontest::fillDefaults(info, 3, 1e-10, c.tolType);
        INTEG_NewtonRaphson newton(info, nullptr);
        RecordingResidues residues(squares);
        const Outcome run = solveWith(newton, residues, c.start);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.ok, c.status == 1);
        if (c.exact) {
            EXPECT_EQ(residues.count(), c.evaluations);
        } else {
            EXPECT_GE(residues.count(), c.evaluations);
        }
        // The solver's own counter includes the calls made for Jacobian columns, so it must agree
        // with the number the function saw.
        EXPECT_EQ(newton.getResiduesEvals(), residues.count());
        // The unknown type returns the start (5, 5, 5) as converged although its residues are 24,
        // 21 and 16, so the root is not checked for it.
        if (c.tolType != 7) {
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(run.x[i], i + 1.0, 1e-9);
            }
        }
        // f holds the residues of the point returned.
        Vector expected(3);
        squares(3, run.x.data(), expected.data());
        // The comparison is exact because the same function is applied to the same x. It would
        // fail if f came from a rejected trial or from a Jacobian column.
        EXPECT_EQ(run.f, expected);
    }
}

TEST(NewtonSolve, MaxFevalIsRaisedToTheMinimum)
{
    INTEG_solver_info info;
    newtontest::fillDefaults(info, 4);
    info.maxFEval = 3;
    INTEG_NewtonRaphson newton(info, nullptr);
    // The minimum is 200 (n + 1), so 1000 for n = 4. The requested 3 is lifted to it, while 5000
    // below is already larger and is kept.
    EXPECT_EQ(newton.m_maxFEval, 200 * 5);
    info.maxFEval = 5000;
    INTEG_NewtonRaphson generous(info, nullptr);
    EXPECT_EQ(generous.m_maxFEval, 5000);
}

TEST(NewtonJacobian, DifferenceStepNeverBelowTwoPowMinus26)
{
    struct Case {
        double x, dxAbs, dxRel, step;
    };
    // The expected step is the largest of 2^-26, NL_DX_ABS and |x| times the relative step, with
    // the relative step itself at least 2^-26. For x = 100 and NL_DX_REL = 1e-9 that gives 100 *
    // 2^-26, about 1.49e-6. For x = -4 the step is +1, so the column is taken at -3: the sign of x
    // does not turn the step. At x = 0 the relative part vanishes.
    const std::vector<Case> cases = {
        {1.0, 1e-12, 0.0, kTwoPow26},
        {1.0, 1e-3, 1e-8, 1e-3},
        {100.0, 1e-12, 1e-3, 100.0 * 1e-3},
        // a relative step below 2^-26 counts as 2^-26
        {100.0, 1e-12, 1e-9, 100.0 * kTwoPow26},
        {-4.0, 1e-12, 0.25, 4.0 * 0.25},
        {0.0, 1e-30, 0.5, kTwoPow26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " NL_DX_ABS " << c.dxAbs << " NL_DX_REL " << c.dxRel);
        testsupport::SolverModel model;
        INTEG_solver* solver = model.getSolver();
        INTEG_solver_info info;
        newtontest::fillDefaults(info, 2);
        // the second unknown keeps the defaults
        info.dxAbs[0] = c.dxAbs;
        info.dxRel[0] = c.dxRel;
        // One Jacobian and one iteration are enough, since the first three evaluations are the
        // ones looked at. Whether the solve converges is not checked.
        info.maxJacEval = 1;
        info.maxIter = 1;
        INTEG_NewtonRaphson newton(info, solver);
        RecordingResidues residues([](int, const double* x, double* f) {
            f[0] = x[0] * x[0] + x[1] - 3.0;
            f[1] = x[0] - x[1] * x[1] + 7.0;
        },
                                   solver);
        solveWith(newton, residues, {c.x, 2.0});
        ASSERT_GE(residues.count(), 3);
        const auto& start = residues.evaluations[0];
        const auto& column0 = residues.evaluations[1];
        const auto& column1 = residues.evaluations[2];
        // Mode 1 marks an evaluation at a point of the iteration, mode 2 one for a Jacobian
        // column.
        EXPECT_EQ(start.mode, 1);
        EXPECT_EQ(column0.mode, 2);
        EXPECT_EQ(column1.mode, 2);
        // The comparison is exact, so the expected value has to be formed as the same sum x +
        // step. Subtracting x again would bring in rounding.
        EXPECT_EQ(column0.x[0], c.x + c.step);
        EXPECT_EQ(column0.x[1], 2.0);
        // The first unknown is back at its start value before the second is moved, so each column
        // differs from the start point in one unknown.
        EXPECT_EQ(column1.x[0], c.x);
        // With the default steps of 1.5e-8 the relative part 2 * 1.5e-8 = 3e-8 is the largest of
        // the three.
        EXPECT_EQ(column1.x[1], 2.0 + std::max({kTwoPow26, 1.5e-8, 2.0 * 1.5e-8}));
        // the state code is back after the solve
        EXPECT_EQ(solver->getResidueCallMode(), 0);
    }
}

TEST(NewtonSteps, PerUnknownLimitsHold)
{
    const double huge = DBL_MAX;
    struct Case {
        const char* what;
        Vector stepAbs, stepRel;
    };
    // A relative limit above 1e10 counts as switched off, which is why DBL_MAX can stand for "no
    // limit" and why 2e10 in the last case leaves just the absolute 0.1.
    const std::vector<Case> cases = {
        {"absolute limit", {0.05, 0.2}, {huge, huge}},
        {"relative limit", {huge, huge}, {0.1, 0.3}},
        {"relative limit under an absolute cap", {0.02, 0.5}, {0.2, 0.2}},
        {"relative above 1e10 is off", {0.1, 0.1}, {2e10, 2e10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        INTEG_solver_info info;
        newtontest::fillDefaults(info, 2);
        // The checks below read the trace records, so the solve runs with tracing on.
        info.debugLevel = 2;
        for (int j = 0; j < 2; ++j) {
            info.stepAbs[j] = c.stepAbs[j];
            info.stepRel[j] = c.stepRel[j];
        }
        INTEG_NewtonRaphson newton(info, nullptr);
        RecordingResidues residues(squares);
        const Outcome run = solveWith(newton, residues, {3.0, 0.5});
        EXPECT_EQ(run.status, 1);
        EXPECT_NEAR(run.x[0], 1.0, 1e-8);
        EXPECT_NEAR(run.x[1], 2.0, 1e-8);
        ASSERT_GT(newton.m_records.size(), 2u);
        // Each trial point stays within the limits around the accepted point it started from.
        Vector base = newton.m_records[0].x;
        bool limited = false;
        for (std::size_t k = 1; k < newton.m_records.size(); ++k) {
            const INTEG_debug_info& record = newton.m_records[k];
            for (int j = 0; j < 2; ++j) {
                const double stepRel = c.stepRel[j], stepAbs = c.stepAbs[j];
                double limit = stepAbs;
                // This rebuilds the limit independently of the solver. In the third case from (3,
                // 0.5) the first unknown has 3 * 0.2 = 0.6, capped to 0.02, and the second has 0.5
                // * 0.2 = 0.1, which is below its cap of 0.5. A relative limit of 0, from an
                // unknown at 0, falls back to the absolute one, as the unknown could not move
                // otherwise.
                if (stepRel <= 1e10) {
                    limit = std::fabs(base[j]) * stepRel;
                    if (limit == 0.0 || limit > stepAbs) limit = stepAbs;
                }
                const double step = std::fabs(record.x[j] - base[j]);
                // The small factor allows for the rounding in x + step and in the difference taken
                // here.
                EXPECT_LE(step, limit * (1.0 + 1e-12)) << "record " << k << " unknown " << j;
            }
            // A scale below 1 means the whole step was shortened, and the limiter is the index of
            // the unknown that forced it. An unshortened step has -1 there.
            if (record.stepScale < 1.0) {
                limited = true;
                EXPECT_GE(record.stepLimiter, 0);
                EXPECT_LE(record.stepLimiter, 1);
            } else {
                EXPECT_EQ(record.stepLimiter, -1);
            }
            // After a rejected trial the next one starts from the same point again, so the base
            // moves on just with accepted records.
            if (record.valid != 0) base = record.x;
        }
        // Without at least one shortened step the bounds above could hold by chance and would
        // prove nothing about the limits.
        EXPECT_TRUE(limited);
    }
}

TEST(NewtonSteps, UnknownAtZeroIsLimitedByTheAbsoluteStep)
{
    INTEG_solver_info info;
    newtontest::fillDefaults(info, 1);
    info.debugLevel = 2;
    info.stepAbs[0] = 0.05;
    info.stepRel[0] = 0.1;
    INTEG_NewtonRaphson newton(info, nullptr);
    RecordingResidues residues([](int, const double* x, double* f) { f[0] = x[0] - 10.0; });
    solveWith(newton, residues, {0.0});
    ASSERT_GE(newton.m_records.size(), 3u);
    // From 0 the relative limit is 0, so the absolute one holds on the first step (the trust
    // region allows 0.1 there); from then on 10 % of |x|.
    EXPECT_DOUBLE_EQ(newton.m_records[1].x[0], 0.05);
    // The scale is measured against the step the trust region allows, 0.05 / 0.1 = 0.5, not
    // against the full Newton step of 10.
    EXPECT_DOUBLE_EQ(newton.m_records[1].stepScale, 0.5);
    EXPECT_EQ(newton.m_records[1].stepLimiter, 0);
    // The bounds below take 0.05 as the new base, which holds only if this trial was accepted.
    // From there the relative limit is 0.05 * 0.1 = 0.005, so the next point is at most 0.055.
    ASSERT_EQ(newton.m_records[1].valid, 1);
    EXPECT_LE(newton.m_records[2].x[0], 0.05 * 1.1 + 1e-15);
    EXPECT_GT(newton.m_records[2].x[0], 0.05);
}

TEST(NewtonLimits, EndCodesAndTheResidueFunctionsStop)
{
    struct Case {
        const char* what;
        std::function<void(INTEG_solver_info&)> change;
        int stopAt, stopValue;
        int status;
        // evaluations made (0: not checked)
        int evaluations;
    };
    // With MAXITER = 2 the count is the start, two columns and two trials, so the second iteration
    // manages without a new Jacobian. MAXBROYDEN = 0 forces a new Jacobian per iteration, so a
    // limit of 1 is met quickly. The stop at evaluation 2 is seen after column 2, hence 3
    // evaluations, and evaluation 4 is the first trial.
    const std::vector<Case> cases = {
        {"MAXITER", [](INTEG_solver_info& i) { i.maxIter = 2; }, 0, 0, 5, 1 + 2 + 2},
        {"MAXJACEVAL", [](INTEG_solver_info& i) { i.maxJacEval = 1; i.maxBroyden = 0; }, 0, 0, 7, 0},
        {"stop at the start", [](INTEG_solver_info&) {}, 1, -3, -3, 1},
        // the Jacobian does not look at the flag between its columns
        {"stop in the Jacobian", [](INTEG_solver_info&) {}, 2, -4, -4, 3},
        {"stop at a trial", [](INTEG_solver_info&) {}, 4, -9, -9, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        INTEG_solver_info info;
        newtontest::fillDefaults(info, 2);
        c.change(info);
        INTEG_NewtonRaphson newton(info, nullptr);
        RecordingResidues residues(rosenbrock);
        residues.stopAt = c.stopAt;
        residues.stopValue = c.stopValue;
        const Outcome run = solveWith(newton, residues, {-1.2, 1.0});
        EXPECT_FALSE(run.ok);
        // A negative value set by the residue function comes back unchanged as the status and is
        // also kept in m_info.
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(newton.m_info, c.status);
        if (c.evaluations > 0) {
            EXPECT_EQ(residues.count(), c.evaluations);
        }
    }

    // no root: the solve ends without convergence and says so
    INTEG_solver_info info;
    newtontest::fillDefaults(info, 1);
    INTEG_NewtonRaphson newton(info, nullptr);
    // x^2 + 1 is smallest at 0, where it is still 1. The solver is expected to settle there and to
    // end with one of the codes 2 to 7; which of them is left open, because it depends on the
    // limit that is reached first.
    RecordingResidues residues([](int, const double* x, double* f) { f[0] = x[0] * x[0] + 1.0; });
    const Outcome run = solveWith(newton, residues, {3.0});
    EXPECT_FALSE(run.ok);
    EXPECT_GE(run.status, 2);
    EXPECT_LE(run.status, 7);
    EXPECT_NEAR(run.x[0], 0.0, 1e-3);
}

TEST(NewtonSolve, BroydenUpdatesOnlyWhenAllowed)
{
    for (int maxBroyden : {0, 60}) {
        SCOPED_TRACE(maxBroyden);
        INTEG_solver_info info;
        newtontest::fillDefaults(info, 2);
        info.maxBroyden = maxBroyden;
        INTEG_NewtonRaphson newton(info, nullptr);
        RecordingResidues residues(rosenbrock);
        const Outcome run = solveWith(newton, residues, {-1.2, 1.0});
        EXPECT_EQ(run.status, 1);
        if (maxBroyden == 0) {
            EXPECT_EQ(newton.m_nBroyden, 0);
            EXPECT_EQ(newton.m_iterBroyden, 0);
            // Without updates each iteration needs its own Jacobian, so the two counters are
            // equal. With updates allowed some iterations reuse the old one, and fewer Jacobians
            // than iterations are taken.
            EXPECT_EQ(newton.m_nJacEval, newton.m_iter);
        } else {
            EXPECT_GT(newton.m_nBroyden, 0);
            EXPECT_LT(newton.m_nJacEval, newton.m_iter);
        }
        // The two counters split the iterations by the origin of their Jacobian, freshly evaluated
        // or updated, and must add up to the total in both settings.
        EXPECT_EQ(newton.m_iterJac + newton.m_iterBroyden, newton.m_iter);
        EXPECT_LE(newton.m_validIter, newton.m_iter);
        EXPECT_EQ(newton.getJacobianEvals(), newton.m_nJacEval);
        EXPECT_LT(newton.m_convRatio, 1.0);
    }
}

TEST(NewtonSolve, SecondSolveKeepsCountingEvaluations)
{
    INTEG_solver_info info;
    newtontest::fillDefaults(info, 2);
    info.debugLevel = 2;
    INTEG_NewtonRaphson newton(info, nullptr);
    RecordingResidues residues(rosenbrock);
    solveWith(newton, residues, {-1.2, 1.0});
    const int first = newton.getResiduesEvals();
    const std::size_t records = newton.m_records.size();
    // The same residues object serves both solves, so its count runs on and can be compared with
    // the solver's total.
    const Outcome again = solveWith(newton, residues, {0.5, 0.5});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(newton.getResiduesEvals(), residues.count());
    EXPECT_GT(newton.getResiduesEvals(), first);
    EXPECT_GT(newton.m_records.size(), records);
    // The records of the first solve stay in the list, so its length says nothing about how many
    // iterations the last solve took.
    EXPECT_LT(newton.getIterations(), static_cast<int>(newton.m_records.size()) - 1);
}

TEST(NewtonSingular, NullRowAndColumnAreReportedAndTheSolveGoesOn)
{
    testsupport::SolverModel model;
    INTEG_solver* solver = model.getSolver();
    INTEG_solver_info info;
    newtontest::fillDefaults(info, 3);
    info.unkNames[1] = "ENGINE.SPEED";
    INTEG_NewtonRaphson newton(info, solver);
    // X2 acts on no residue, residue 3 depends on no unknown
    RecordingResidues residues([](int, const double* x, double* f) {
        f[0] = x[0] - 1.0;
        f[1] = x[2] * x[2] - 4.0;
        f[2] = 0.0;
    });
    const Outcome run = solveWith(newton, residues, {3.0, 5.0, 3.0});
    ASSERT_FALSE(model.results.empty());
    // The first report is examined because it comes from the Jacobian at the start point,
    // iteration 0. Its rows are named after unknowns and its columns after residues, so "Row 2" is
    // the unknown ENGINE.SPEED and "Column 3" the third residue.
    const auto& report = model.results.front();
    EXPECT_EQ(report.code, 267);
    EXPECT_NE(report.message.find("Detected singular Jacobian matrix (Global box,Iteration 0, Row 2[ENGINE.SPEED] "
                                  "is null, Column 3[Residue(3)] is null). This can lead to either convergence "
                                  "problems or wrong results, even when converging (See log file)"),
              std::string::npos)
        << report.message;
    EXPECT_EQ(run.status, 1);
    // The second unknown is left out of these checks, as no residue determines its value.
    EXPECT_NEAR(run.x[0], 1.0, 1e-9);
    EXPECT_NEAR(run.x[2], 2.0, 1e-9);
}

TEST(NewtonSingular, ReportDetailAndLabels)
{
    testsupport::SolverModel model;
    INTEG_solver* solver = model.getSolver();
    INTEG_solver_info info;
    newtontest::fillDefaults(info, 3);
    info.unkNames[0] = "";
    INTEG_NewtonRaphson newton(info, solver);
    struct Case {
        int box, iteration;
        std::vector<bool> rows, columns;
        std::string texts;
    };
    // Positions in the flags count from 0 and in the text from 1, and rows are listed before
    // columns. Box -1 is written as "Global box", while 0 and 7 appear as plain numbers; this
    // differs from the trace heading, where box 0 is the global system.
    const std::vector<Case> cases = {
        {-1, 4, {true, false, true}, {false, false, false},
         "(Global box,Iteration 4, Row 1[] is null, Row 3[X3] is null)"},
        {0, 0, {false, false, false}, {false, true, false}, "(0,Iteration 0, Column 2[Residue(2)] is null)"},
        {7, 12, {false, true, false}, {true, false, false},
         "(7,Iteration 12, Row 2[X2] is null, Column 1[Residue(1)] is null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts);
        model.results.clear();
        // The flags are set by hand and the report is called directly, so no solve is needed to
        // reach a given pattern.
        newton.m_nullRow = c.rows;
        newton.m_nullColumn = c.columns;
        newton.reportSingularJacobian(c.box, c.iteration);
        ASSERT_EQ(model.results.size(), 1u);
        EXPECT_NE(model.results[0].message.find("Detected singular Jacobian matrix " + c.texts + "."), std::string::npos)
            << model.results[0].message;
    }

    // a detail longer than 1000 characters is cut
    INTEG_solver_info wide;
    newtontest::fillDefaults(wide, 200);
    INTEG_NewtonRaphson many(wide, solver);
    // An entry such as " Row 1[X1] is null," takes 19 characters or more, so 200 of them go far
    // beyond 1000.
    many.m_nullRow.assign(200, true);
    model.results.clear();
    many.reportSingularJacobian(-1, 1);
    ASSERT_EQ(model.results.size(), 1u);
    const std::string& message = model.results[0].message;
    const std::size_t open = message.find("(Global box,Iteration 1,");
    // The first closing bracket ends the detail because just rows are flagged. A column label such
    // as Residue(1) has a bracket of its own and would end the search too early.
    const std::size_t close = message.find(")", open);
    ASSERT_NE(open, std::string::npos);
    // The limit applies to the detail alone: the box and iteration in front and the closing
    // bracket come on top of the 1000 characters.
    EXPECT_EQ(close - (open + std::string("(Global box,Iteration 1,").size()), 1000u);
}

TEST(NewtonTexts, EveryResultCode)
{
    INTEG_solver_info info;
    newtontest::fillDefaults(info, 2);
    info.maxIter = 50;
    // The text for code 6 names the limit in force, not the one asked for: 10 is raised to 200 *
    // (2 + 1) = 600. The limits 50 and 7 appear as set.
    info.maxFEval = 10;
    info.maxJacEval = 7;
    INTEG_NewtonRaphson newton(info, nullptr);
    const std::string advice = "Check whether the step limitation imposed in unknowns is too strict (internal error code: ";
    struct Case {
        int code, iflag;
        std::string text;
    };
    // A negative m_iflag decides before the code is looked at: code 12 is an unknown problem with
    // flag 0 but a residue failure with flag -1. Code -1 with flag 0 therefore also counts as
    // unknown.
    const std::vector<Case> cases = {
        {0, 0, "Wrong solver control parameters: Take a look to the solver configuration values (internal error code: 0)"},
        {1, 0, "Convergence reached."},
        {2, 0,
         "Convergence not reached: Iteration is not making good progress as measured by the improvement from the last "
         "20 iterations trials. " + advice + "2)"},
        {3, 0,
         "Convergence not reached: Iteration is not making good progress as measured by the improvement from the last "
         "30 Jacobian evaluations. " + advice + "3)"},
        {4, 0,
         "Convergence not reached: The step reduction that would be applied is too small (No further improvement is "
         "possible).) (internal error code: 4)"},
        {5, 0,
         "Convergence not reached: Maximum number of iterations reached (50).\nRecommendation: You can try to increase "
         "MAXITER. " + advice + "5)"},
        {6, 0,
         "Convergence not reached: Maximum number of residues evaluations reached (600).\nRecommendation: You can try "
         "to increase MAXFVAL. " + advice + "6)"},
        {7, 0,
         "Convergence not reached: Maximum number of Jacobian evaluations reached (7).\nRecommendation: You can try to "
         "increase MAXJACEVAL. " + advice + "7)"},
        {-3, -3, "Execution terminated due to problems in residues evaluation. (internal error code: -3)"},
        {-1, 0, "Convergence not reached: Unknown problem. (internal error code: -1)"},
        {12, 0, "Convergence not reached: Unknown problem. (internal error code: 12)"},
        {12, -1, "Execution terminated due to problems in residues evaluation. (internal error code: 12)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        newton.m_iflag = c.iflag;
        EXPECT_EQ(newton.resultText(c.code), c.text);
    }
}

}  // namespace

namespace {

// Model code that writes a model value in its residues: with the snapshot every Jacobian column
// starts from the model's values at the point the Jacobian is taken at, not from those the
// previous column left.
TEST(NewtonSnapshot, JacobianColumnsStartFromTheSavedModelValues)
{
    // The run without the snapshot is the counterpart: it shows that the value does change between
    // columns, so the first run cannot pass by accident.
    for (bool saveModelState : {true, false}) {
        SCOPED_TRACE(saveModelState);
        testsupport::SolverModel model;
        INTEG_solver* solver = model.getSolver();
        model.nUnkR = 1;
        model.unkR = INTEG_simula::allocReals(1);
        model.unkR[0] = -1.0;
        INTEG_solver_info info;
        newtontest::fillDefaults(info, 2);
        info.saveModelState = saveModelState;
        INTEG_NewtonRaphson newton(info, solver);
        std::vector<std::pair<int, double>> seen;
        RecordingResidues residues(
            [&](int, const double* x, double* f) {
                // The model value is noted before it is overwritten, so it is what the previous
                // call left or what the solver put back. One entry is added per call, which keeps
                // the indices equal to those of residues.evaluations.
                seen.emplace_back(solver->getResidueCallMode(), model.unkR[0]);
                model.unkR[0] = 1000.0 * x[0];
                f[0] = x[0] * x[0] - 4.0;
                f[1] = x[1] - x[0];
            },
            solver);
        const Outcome run = solveWith(newton, residues, {3.0, 1.0});
        EXPECT_EQ(run.status, 1);
        int secondColumns = 0;
        for (std::size_t k = 1; k < seen.size(); ++k) {
            // With two unknowns, two calls in a row with mode 2 are the first and the second
            // column of one Jacobian.
            if (seen[k].first != 2 || seen[k - 1].first != 2) continue;
            // the second column of a Jacobian: x[0] is back at the point of the Jacobian
            ++secondColumns;
            // At the point x[0] = 3 the value is 3000. The first column is taken at 3 + 4.5e-8 and
            // leaves about 3000.000045; the snapshot brings 3000 back before the second column,
            // and without it the changed value is still there.
            const double atPoint = 1000.0 * residues.evaluations[k].x[0];
            if (saveModelState) {
                EXPECT_EQ(seen[k].second, atPoint) << k;
            } else {
                EXPECT_NE(seen[k].second, atPoint) << k;
            }
        }
        // If no pair of columns were found, the loop would check nothing and the test would pass
        // empty.
        EXPECT_GE(secondColumns, 1);
    }
}

}  // namespace
