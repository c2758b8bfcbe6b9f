// The steady solve end to end on a model whose residues are a published test problem: the
// hybrid method (SMETHOD 2) beside cminpack's hybrd called as HYBRD1 runs it and scipy's
// root(method='hybr') with the same tolerance and step-bound factor, also from harder starts
// and at other sizes, the Newton-Raphson method (SMETHOD 1) within TOLERANCE, the failures
// (204, an unknown SMETHOD, the throw switch), frozen states, the model without unknowns, the
// counters, and a solve of model code nested inside the global Newton solve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "HYBRD_problems.h"
#include "HYBRD_system.h"
#include "reference_outcomes.h"
#include "core/ERROR_INFO.h"
#include "kernel/INTEG_simula.h"
#include "nonlinear/HYBRD_bridge.h"
#include "solver/INTEG_interfaceFresAlg.h"
#include "solver/INTEG_solver.h"
#include "solver_fixture.h"
#include "steady_model.h"

namespace {

using hybrdtest::difference;
using hybrdtest::Outcome;
using hybrdtest::Problem;
using Vector = std::vector<double>;
using steadytest::steady;
using steadytest::SteadyRun;
using steadytest::SystemModel;

// These are the values the model's status and CODE_STATUS are compared with after a run; a solve
// that fails has to end in 11 whatever the method or the reason.
const int kSteadyOk = 8;
const int kSteadyNok = 11;

// The steady runs and the scipy outcomes are paired by position in this list, so its order decides
// which reference belongs to which problem.
const std::vector<std::string> kProblems = {"rosenbrock",     "powell_badly_scaled", "wood",
                                            "helical_valley", "broyden_tridiagonal", "discrete_boundary_value"};

TEST(SteadySolve, HybridMethodEndsAtTheRootOfCminpackAndScipy)
{
    // The reference request below spells this tolerance out again as text. Both have to change
    // together, otherwise the roots and counts of two different settings are compared.
    const double tol = 1e-10;
    std::vector<Problem> list;
    for (const auto& name : kProblems) list.push_back(hybrdtest::problemNamed(name));
    const auto scipy = hybrdtest::referenceOutcomes("1e-10 0.1", list, false);
    // An assertion, not an expectation, because the loop indexes scipy with the positions of list
    // and would read past its end if outcomes were lacking.
    ASSERT_EQ(scipy.size(), list.size());

    std::printf("%-28s | %-14s | %-14s | %-14s | %s\n", "problem (n)", "steady st/ev", "hybrd inf/ev",
                "scipy st/ev", "difference to hybrd, scipy");
    for (std::size_t k = 0; k < list.size(); ++k) {
        const Problem& p = list[k];
        SCOPED_TRACE(p.name);
        SystemModel model(p.n, [f = p.f](int n, const double* x, double* r) { f(n, x, r); });
        model.SMETHOD = 2;
        model.TOLERANCE = tol;
        // With the extra call active, the last residue call of a steady solve is one made in a
        // mode of its own. It has no counterpart in the references, so it is switched off before
        // evaluation counts are compared.
        model.eSetActivateExtraResCall(false);
        const Vector start = p.start(p.n);
        std::copy(start.begin(), start.end(), model.dyn);
        const int before = model.iterations;
        const SteadyRun run = steady(model);
        const Vector mine(model.dyn, model.dyn + p.n);
        const Outcome reference = hybrdtest::cminpackAsHybrd1(p, start, tol);
        const Outcome& s = scipy[k];
        const double dr = difference(mine, reference.x), ds = difference(mine, s.x);
        std::printf("%-24s(%2d) | %4d %9d | %4d %9d | %4d %9d | %.1e %.1e\n", p.name.c_str(), p.n, run.status,
                    model.evaluations, reference.info, reference.nfev, s.info, s.nfev, dr, ds);
        EXPECT_EQ(run.status, kSteadyOk);
        EXPECT_EQ(run.code, 1);
        EXPECT_LE(dr, 1e-8);
        EXPECT_LE(ds, 1e-8);
        // the same method with the same settings: evaluations of the same order as cminpack's
        // (the initial step bound and the difference step follow rules of their own)
        EXPECT_LE(model.evaluations, 2 * reference.nfev + 10);
        // The hybrid method has to feed the model's iteration counter too; the counter is compared
        // with its value before the run, so nothing here depends on how many iterations the solve
        // needs.
        EXPECT_GT(model.iterations, before);
        EXPECT_EQ(model.CODE_STATUS, kSteadyOk);
        // The pointer is global, so it must be null again once the solve is over; one left set
        // would outlive the model of this turn of the loop.
        EXPECT_EQ(s_hybrdResidueInterface, nullptr);
    }
}

// Largest |f(x)| of the problem at x.
double largestResidue(const Problem& p, const Vector& x)
{
    // The result array takes its size from x while the function is told p.n, so x must hold p.n
    // values. The value returned is the maximum norm: residues of 1e-9 and -3e-9 give 3e-9. The
    // residues are computed afresh from the point, independent of what either solver reports about
    // itself.
    Vector f(x.size());
    p.f(p.n, x.data(), f.data());
    double largest = 0.0;
    for (double v : f) largest = std::max(largest, std::fabs(v));
    return largest;
}

TEST(SteadySolve, HybridMethodAndCminpackFromHarderStartsBothConvergeOrBothFail)
{
    // The published problems from 10 and 100 times their standard start, chebyquad of 7 and 9
    // unknowns, Freudenstein-Roth, and the problems of any size at 30 unknowns. A root is a
    // point whose residues are all within 1e-8 (cminpack's step test may stop a little short of
    // the residue test, and at Powell's singular root it ends with 4 or 5 at the root).
    enum Expect { SameRoot, AnotherRoot, NoRoot };
    // One run of both solvers: n replaces the size the problem comes with, and scale multiplies
    // every component of its start.
    struct Row {
        const char* problem;
        int n;
        double scale;
        // SameRoot asks both solvers to converge to points within 1e-8 of each other. AnotherRoot
        // asks both to converge but leaves the distance unchecked. NoRoot asks both to stay above
        // the residue limit and the steady run to end with its failure status.
        Expect expect;
    };
    const Row rows[] = {
        {"rosenbrock", 2, 10, SameRoot},
        {"rosenbrock", 2, 100, SameRoot},
        {"powell_singular", 4, 10, SameRoot},
        {"powell_singular", 4, 100, SameRoot},
        {"powell_badly_scaled", 2, 10, SameRoot},
        {"powell_badly_scaled", 2, 100, NoRoot},
        {"wood", 4, 10, SameRoot},
        {"wood", 4, 100, SameRoot},
        {"helical_valley", 3, 10, SameRoot},
        {"helical_valley", 3, 100, SameRoot},
        {"chebyquad", 5, 10, SameRoot},
        // The roots of chebyquad come in permutations of one another.
        {"chebyquad", 5, 100, AnotherRoot},
        {"brown_almost_linear", 10, 10, SameRoot},
        {"brown_almost_linear", 10, 100, SameRoot},
        {"discrete_boundary_value", 10, 10, SameRoot},
        {"discrete_boundary_value", 10, 100, SameRoot},
        {"discrete_integral_equation", 10, 10, SameRoot},
        {"discrete_integral_equation", 10, 100, SameRoot},
        {"trigonometric", 10, 10, NoRoot},
        {"trigonometric", 10, 100, NoRoot},
        {"variably_dimensioned", 10, 10, SameRoot},
        {"variably_dimensioned", 10, 100, SameRoot},
        {"broyden_tridiagonal", 10, 10, SameRoot},
        {"broyden_tridiagonal", 10, 100, SameRoot},
        {"broyden_banded", 10, 10, SameRoot},
        {"broyden_banded", 10, 100, SameRoot},
        {"chebyquad", 7, 1, SameRoot},
        {"chebyquad", 9, 1, SameRoot},
        {"freudenstein_roth", 2, 1, NoRoot},
        // (1, ..., 1) and (a, ..., a, a^(1-n)) are both roots.
        {"brown_almost_linear", 30, 1, AnotherRoot},
        {"discrete_boundary_value", 30, 1, SameRoot},
        {"discrete_integral_equation", 30, 1, SameRoot},
        {"trigonometric", 30, 1, SameRoot},
        {"variably_dimensioned", 30, 1, SameRoot},
        {"broyden_tridiagonal", 30, 1, SameRoot},
        {"broyden_banded", 30, 1, SameRoot},
    };
    const double tol = 1e-10;
    std::printf("%-28s %3s %5s | %-20s | %-20s | %s\n", "problem", "n", "start", "steady st/ev/|f|",
                "hybrd inf/ev/|f|", "difference");
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.problem) + " n " + std::to_string(row.n) + " start x" +
                     std::to_string(static_cast<int>(row.scale)));
        // Taken as a copy because the row writes its own n into it; the start and the residue
        // function are then both used with that size.
        Problem p = std::string(row.problem) == "freudenstein_roth" ? hybrdtest::freudensteinRoth()
                                                                     : hybrdtest::problemNamed(row.problem);
        p.n = row.n;
        Vector start = p.start(p.n);
        // Scaling moves the start along its own direction, so a component that is 0 stays 0 at any
        // factor.
        for (double& v : start) v *= row.scale;
        SystemModel model(p.n, [f = p.f](int n, const double* x, double* r) { f(n, x, r); });
        model.SMETHOD = 2;
        model.TOLERANCE = tol;
        model.eSetActivateExtraResCall(false);
        std::copy(start.begin(), start.end(), model.dyn);
        const SteadyRun run = steady(model);
        const Vector mine(model.dyn, model.dyn + p.n);
        const Outcome reference = hybrdtest::cminpackAsHybrd1(p, start, tol);
        const double mineResidue = largestResidue(p, mine), referenceResidue = largestResidue(p, reference.x);
        const double d = difference(mine, reference.x);
        std::printf("%-28s %3d %5g | %3d %6d %9.1e | %3d %6d %9.1e | %.1e\n", row.problem, p.n, row.scale,
                    run.status, model.evaluations, mineResidue, reference.info, reference.nfev, referenceResidue,
                    d);
        // The expected outcome is pinned in both directions. For powell_badly_scaled at 100 times
        // its start converges is false, so the status must be 11 and both residues above 1e-8; a
        // solver that began to find the root there would fail the test just as one that lost a
        // root elsewhere.
        const bool converges = row.expect != NoRoot;
        EXPECT_EQ(run.status, converges ? kSteadyOk : kSteadyNok);
        EXPECT_EQ(mineResidue <= 1e-8, converges);
        EXPECT_EQ(referenceResidue <= 1e-8, converges);
        if (row.expect == SameRoot) {
            EXPECT_LE(d, 1e-8);
        }
        // The bound holds for the failing rows too, so giving up must not cost far more than it
        // costs cminpack. With 40 reference evaluations it allows 90; the added 10 leaves room in
        // short solves, where 5 evaluations allow 20.
        EXPECT_LE(model.evaluations, 2 * reference.nfev + 10);
    }
}

TEST(SteadySolve, NewtonMethodEndsWithinTolerance)
{
    for (const auto& name : {"rosenbrock", "helical_valley", "broyden_tridiagonal", "discrete_boundary_value"}) {
        const Problem& p = hybrdtest::problemNamed(name);
        SCOPED_TRACE(p.name);
        SystemModel model(p.n, [f = p.f](int n, const double* x, double* r) { f(n, x, r); });
        model.SMETHOD = 1;
        model.TOLTYPE = 2;
        model.TOLERANCE = 1e-9;
        const Vector start = p.start(p.n);
        std::copy(start.begin(), start.end(), model.dyn);
        const SteadyRun run = steady(model);
        EXPECT_EQ(run.status, kSteadyOk);
        EXPECT_EQ(run.code, 1);
        // The point is judged by calling the problem's function directly on it, so the check does
        // not rest on the residues the solver kept.
        Vector r(static_cast<std::size_t>(p.n));
        p.f(p.n, model.dyn, r.data());
        for (double v : r) EXPECT_LE(std::fabs(v), 1e-9);
        // the stamp took the solve's counts; the model's counters are its own again
        const INTEG_calculation_stamp& stamp = model.getSolver()->calcStamp();
        EXPECT_GT(stamp.residues, 0);
        EXPECT_GE(stamp.jacobians, 1);
        // The two are equal because the counter started this solve at 0; from any other start it
        // would end at that start plus validIterations.
        EXPECT_EQ(model.iterations, stamp.validIterations);
    }
}

TEST(SteadySolve, IterationCounterEndsAtItsStartPlusTheSolvesIterations)
{
    SystemModel model(2, [](int, const double* x, double* r) {
        r[0] = x[0] * x[0] - 4.0;
        r[1] = x[1] - 3.0;
    });
    // A calculation that is not silent opens its log section, which starts the counters from 0.
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent" : "not silent");
        // The second pass reuses the model, whose unknowns are then at the root of the first.
        // Moving x[0] back from 2 to 1 gives the solver work to do, which the check for more than
        // 0 iterations relies on.
        model.dyn[0] = 1.0;
        model.iterations = 100;
        ASSERT_EQ(steady(model, silent).status, kSteadyOk);
        const int solved = model.getSolver()->calcStamp().validIterations;
        EXPECT_GT(solved, 0);
        // If a solve takes 5 iterations, the silent one ends at 105, because the 100 set above is
        // kept and added to, and the other one at 5, because the 100 is dropped when its log
        // section opens.
        EXPECT_EQ(model.iterations, (silent ? 100 : 0) + solved);
    }
}

TEST(SteadySolve, FailuresEndSteadyNok)
{
    // x^2 + 1 = 0 has no real root
    const auto noRoot = [](int, const double* x, double* r) { r[0] = x[0] * x[0] + 1.0; };
    struct Case {
        const char* what;
        int smethod;
        bool silent;
        // Whether 204 also appears among the model's results. The calculation stamp carries it in
        // each of the cases; only the Newton-Raphson run that is not silent is expected to add it
        // to the results as well.
        bool reports204;
    };
    const std::vector<Case> cases = {
        {"Newton-Raphson", 1, false, true},
        {"Newton-Raphson, silent", 1, true, false},
        {"hybrid method", 2, false, false},
        {"unknown method", 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SystemModel model(1, noRoot);
        model.SMETHOD = c.smethod;
        // At 0 the derivative 2x vanishes, so the start is kept away from it. From 0.5 a full
        // Newton step leads to 0.5 - 1.25 / 1 = -0.75, and the next one to about 0.29: the points
        // jump about 0 without settling.
        model.dyn[0] = 0.5;
        model.setSilentMode(c.silent);
        const SteadyRun run = steady(model, c.silent);
        EXPECT_EQ(run.status, kSteadyNok);
        EXPECT_EQ(model.getSolver()->calcStamp().result.errorCode(), 204);
        bool reported = false;
        for (const auto& r : model.results) reported = reported || r.code == 204;
        EXPECT_EQ(reported, c.reports204);
        // the kill point of the solve is released whatever happened
        EXPECT_EQ(model.eKillpointId(), DBL_MIN);
        // The residue x^2 + 1 cannot fall below 1, its value at x = 0, so the hybrid method ends
        // for lack of progress, and its message has to reach the text of the run.
        if (c.smethod == 2) {
            EXPECT_NE(run.text.find("not making good progress"), std::string::npos) << run.text;
        }
    }
}

TEST(SteadySolve, ThrowSwitchRaisesTheGlobalSystemsNumber)
{
    SystemModel model(1, [](int, const double* x, double* r) { r[0] = x[0] * x[0] + 1.0; });
    model.SMETHOD = 2;
    model.throwOnBoxFailure = true;
    try {
        steady(model);
        // Reached only when steady returns normally; without this line a switch that no longer
        // throws would skip the handler and its check unnoticed.
        ADD_FAILURE() << "no throw";
    } catch (const INTEG_simula::EXCEPT_residues& e) {
        // The global system goes by -1, which keeps it apart from the numbers that model code
        // gives its own boxes.
        EXPECT_EQ(e.code, -1);
    }
    // The exception leaves the solve early, yet the failure has to be noted and the kill point
    // released on that path as well.
    EXPECT_TRUE(model.noConvergenceSeen);
    EXPECT_EQ(model.eKillpointId(), DBL_MIN);
}

TEST(SteadySolve, FrozenStateSolvesItsDerivative)
{
    // unknowns: state 0 (frozen: its derivative), state 1, algebraic 2
    SystemModel model(
        3,
        [](int, const double* u, double* r) {
            r[0] = u[0] - 5.0;
            r[1] = u[1] - 6.0;
            r[2] = u[2] - u[0];
        },
        2);
    // Freezing state 0 puts its derivative in the first slot of the unknowns, so u[0] above is
    // der[0] and no longer dyn[0]. The residues then give der[0] = 5, dyn[1] = 6 and, through u[2]
    // - u[0], dyn[2] = 5.
    model.frozenStates[0] = 1;
    model.TOLTYPE = 2;
    model.TOLERANCE = 1e-12;
    model.dyn[0] = 1.25;
    // A value other than 0, so that the check at the end shows the solve reset it.
    model.der[1] = 9.0;
    ASSERT_EQ(steady(model).status, kSteadyOk);
    // Compared exactly: a frozen state is no unknown of the solve, so its value must not move by
    // even a rounding error.
    EXPECT_EQ(model.dyn[0], 1.25);
    EXPECT_NEAR(model.der[0], 5.0, 1e-9);
    EXPECT_NEAR(model.dyn[1], 6.0, 1e-9);
    EXPECT_NEAR(model.dyn[2], 5.0, 1e-9);
    // a state that is not frozen starts the solve with its derivative at 0
    EXPECT_EQ(model.der[1], 0.0);
}

TEST(SteadySolve, ModelWithoutUnknowns)
{
    // With nothing to solve the residue function must not be called at all, and the run still
    // counts as a success with all its counts at 0.
    SystemModel model(0, [](int, const double*, double*) {});
    const SteadyRun run = steady(model);
    EXPECT_EQ(run.status, kSteadyOk);
    EXPECT_EQ(model.evaluations, 0);
    const INTEG_calculation_stamp& stamp = model.getSolver()->calcStamp();
    EXPECT_EQ(stamp.residues, 0);
    EXPECT_EQ(stamp.jacobians, 0);
    EXPECT_EQ(model.CODE_STATUS, kSteadyOk);
}

TEST(SteadySolve, ExtraEvaluationRunsInItsOwnMode)
{
    SystemModel model(1, [](int, const double* x, double* r) { r[0] = x[0] - 2.0; });
    INTEG_solver* solver = model.getSolver();
    std::vector<int> modes;
    // The hook runs during a residue evaluation and notes the mode current at that moment, so the
    // last entry belongs to the last evaluation of the solve.
    model.inside = [&] { modes.push_back(solver->getResidueCallMode()); };
    ASSERT_EQ(steady(model).status, kSteadyOk);
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.back(), INTEG_solver::extraEvaluationMode);
    // The mode is set only for the duration of the extra call; left in place, it would make later
    // residue calls look like extra ones.
    EXPECT_EQ(solver->getResidueCallMode(), 0);

    model.eSetActivateExtraResCall(false);
    // Emptied so that the last entry comes from the second solve. That solve starts at the root
    // the first one left and still has to evaluate the residues at least once.
    modes.clear();
    ASSERT_EQ(steady(model).status, kSteadyOk);
    ASSERT_FALSE(modes.empty());
    EXPECT_NE(modes.back(), INTEG_solver::extraEvaluationMode);
}

class SquareRootSystem : public INTEG_interfaceFresAlg {
public:
    bool isEmpty() override { return false; }
    void callResidues(int*, double* x, double* r, int*) override { r[0] = x[0] * x[0] - 2.0; }
};

TEST(SteadySolve, NestedSolveLeavesTheOuterSolveIntact)
{
    SystemModel model(2, [](int, const double* x, double* r) {
        r[0] = x[0] - 1.5;
        r[1] = x[1] * x[1] - 9.0;
    });
    INTEG_solver* solver = model.getSolver();
    // Started at 1 because the derivative of x^2 - 9 is 0 at x = 0; from the positive side the
    // solve is expected at 3, not at the other root -3.
    model.dyn[1] = 1.0;
    int nested = 0;
    bool intact = true;
    model.inside = [&] {
        INTEG_NewtonRaphson* outer = solver->currentNewton;
        const int base = solver->boxBaseIndex;
        // An evaluation made while no Newton solve is running has no outer solve to disturb, so it
        // is passed over and not counted as nested.
        if (outer == nullptr) return;
        // model code solves a system of its own inside fres
        SquareRootSystem system;
        double x = 1.0, r = 0.0;
        int code = 0;
        std::string text;
        const bool ok = solver->solveExternalSystem(&system, 1, &x, &r, &code, 3, text);
        ++nested;
        // The flag collects the result of each nested solve, so a single bad one keeps it false.
        // Beside the root it checks that the outer solver and the base index are back in place,
        // since the outer solve goes on with both as soon as this evaluation returns.
        intact = intact && ok && std::fabs(x - std::sqrt(2.0)) < 1e-6 && solver->currentNewton == outer &&
                 solver->boxBaseIndex == base;
    };
    const SteadyRun run = steady(model);
    EXPECT_EQ(run.status, kSteadyOk);
    // Without this the flag could stay true merely because no nested solve ever ran.
    EXPECT_GT(nested, 0);
    EXPECT_TRUE(intact);
    EXPECT_NEAR(model.dyn[1], 3.0, 1e-9);
    EXPECT_EQ(solver->currentNewton, nullptr);
}

TEST(SteadySolve, ExternalSystemOfModelCode)
{
    SystemModel model(1, [](int, const double* x, double* r) { r[0] = x[0]; });
    INTEG_solver* solver = model.getSolver();
    SquareRootSystem system;
    struct Case {
        const char* what;
        int smethod;
        double start;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"Newton from 1", 1, 1.0, true},
        {"hybrid from 1", 2, 1.0, true},
        {"unknown method", 5, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The model's SMETHOD also selects the method for systems handed over by model code; an
        // unknown number has to make the call return false.
        model.SMETHOD = c.smethod;
        double x = c.start, r = 0.0;
        int code = 0;
        std::string text;
        EXPECT_EQ(solver->solveExternalSystem(&system, 1, &x, &r, &code, 0, text), c.ok);
        if (c.ok) {
            EXPECT_NEAR(x, std::sqrt(2.0), 1e-6);
        }
    }
}

TEST(SteadySolve, ModelCodeSolveRecordsTheFirstFailedForcedBox)
{
    SystemModel model(1, [](int, const double* x, double* r) { r[0] = x[0]; });
    model.getSolver();
    model.nBoxes = 3;
    // Indexed by box number, hence 4 entries for boxes 1 to 3, with entry 0 not belonging to any
    // of them. Boxes 2 and 3 are forced; the last check below relies on box 1 not being so.
    model.forcedBox = model.allocInts(4);
    model.forcedBox[2] = 1;
    model.forcedBox[3] = 1;
    SquareRootSystem good;
    class NoRoot : public INTEG_interfaceFresAlg {
    public:
        bool isEmpty() override { return false; }
        void callResidues(int*, double* x, double* r, int*) override { r[0] = x[0] * x[0] + 1.0; }
    } bad;
    double x = 1.0, r = 0.0;
    int code = 0;
    std::string message = "untouched";
    EXPECT_TRUE(model.solveSteady(&good, 1, &x, &r, &code, 2, &message));
    EXPECT_NEAR(x, std::sqrt(2.0), 1e-6);
    EXPECT_FALSE(model.externalSolveActive);
    // The value -1 stands for no failure recorded; box 2 is forced, but a solve that succeeds must
    // leave no record.
    EXPECT_EQ(model.firstFailedBox, -1);

    // box 2 fails while forced: recorded; a later failure of box 3 does not replace it
    x = 0.5;
    EXPECT_FALSE(model.solveSteady(&bad, 1, &x, &r, &code, 2, &message));
    EXPECT_EQ(model.firstFailedBox, 2);
    EXPECT_FALSE(message.empty());
    // x is both start and result, so each solve needs its start set again after the one before has
    // moved it.
    x = 0.5;
    EXPECT_FALSE(model.solveSteady(&bad, 1, &x, &r, &code, 3, nullptr));
    EXPECT_EQ(model.firstFailedBox, 2);
    // a box that is not forced is not recorded
    model.firstFailedBox = -1;
    x = 0.5;
    // The solve fails just as the earlier ones did, and only the entry of box 1 in forcedBox makes
    // the difference. The message pointer may be null when the caller does not want the text.
    EXPECT_FALSE(model.solveSteady(&bad, 1, &x, &r, &code, 1, nullptr));
    EXPECT_EQ(model.firstFailedBox, -1);
    // The mark has to be cleared after a failed solve just as after the successful one above.
    EXPECT_FALSE(model.externalSolveActive);
}

}  // namespace
